// Shared pieces of the fuzz targets: a private scratch directory, the
// program's console silenced, the registry and the input channel reset
// between runs, a memory budget, and the round trip that every data file a
// run leaves must survive.
//
// Include this header from exactly one file of each target: it defines the
// global operator new and delete.
//
// Every check that fails ends the process through abort() after printing
// what broke on the standard error, so that libFuzzer keeps the input as a
// crash. Set TOVRA2_FUZZ_VERBOSE=1 to see the program's own output when a
// saved input is run again.
#pragma once

#include <dirent.h>
#include <readline/history.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "func.h"
#include "mystd.h"
#include "olm.h"
#include "readln.h"
#include "../support/roundtrip.h"
#include "../support/state.h"
#include "../support/stdout_memory.h"

// ---------------------------------------------------------------------------
// Memory budget: the targets run as on a machine with this much memory, so
// that a typed or stored count that asks for more meets std::bad_alloc, as
// it would on a small machine, instead of the sanitizer's out-of-memory
// report (which never throws). Allocations are plain malloc, which the
// sanitizer still watches for overflows and leaks. The count is atomic,
// since large tasks run in pieces on threads.
namespace fuzz {
inline std::atomic<std::size_t> live_bytes = 0;
inline constexpr std::size_t kMemoryBudget = std::size_t(128) << 20;

inline void* Allocate(std::size_t n, std::size_t align, bool nothrow)
{
    void* p = nullptr;
    if (n <= kMemoryBudget - std::min(live_bytes.load(), kMemoryBudget)) {
        if (align <= alignof(std::max_align_t))
            p = std::malloc(n ? n : 1);
        else
            p = std::aligned_alloc(align, ((n ? n : 1) + align - 1) / align * align);
    }
    if (!p) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    live_bytes += malloc_usable_size(p);
    return p;
}

inline void Release(void* p) noexcept
{
    if (!p)
        return;
    const std::size_t n = malloc_usable_size(p);
    std::size_t live = live_bytes.load();
    while (!live_bytes.compare_exchange_weak(live, live - std::min(live, n)))
        ;
    std::free(p);
}
} // namespace fuzz

void* operator new(std::size_t n) { return fuzz::Allocate(n, 0, false); }
void* operator new[](std::size_t n) { return fuzz::Allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return fuzz::Allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return fuzz::Allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return fuzz::Allocate(n, std::size_t(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return fuzz::Allocate(n, std::size_t(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return fuzz::Allocate(n, std::size_t(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return fuzz::Allocate(n, std::size_t(a), true);
}
void operator delete(void* p) noexcept { fuzz::Release(p); }
void operator delete[](void* p) noexcept { fuzz::Release(p); }
void operator delete(void* p, std::size_t) noexcept { fuzz::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { fuzz::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { fuzz::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { fuzz::Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { fuzz::Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { fuzz::Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { fuzz::Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { fuzz::Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { fuzz::Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { fuzz::Release(p); }

namespace fuzz {

// ---------------------------------------------------------------------------
// Failures

[[noreturn]] inline void Fail(const std::string& what)
{
    std::fflush(nullptr);
    const std::string m = "fuzz check failed: " + what + "\n";
    const ssize_t w = ::write(2, m.data(), m.size());
    (void)w;
    std::abort();
}

// ---------------------------------------------------------------------------
// The scratch directory: made once per process under $TMPDIR (or /tmp) and
// removed with what is in it when the process ends normally. The targets
// make it their working directory and their HOME.

inline void RemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            std::vector<std::string> names;
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(d);
            for (const std::string& n : names)
                RemoveTree(path + "/" + n);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

inline std::string& ScratchPath()
{
    static std::string path;
    return path;
}

inline void RemoveScratch()
{
    if (!ScratchPath().empty())
        RemoveTree(ScratchPath());
}

// Makes the scratch directory (with a subdirectory tmp for temporary
// files) and points HOME and TMPDIR there.
inline const std::string& Scratch()
{
    std::string& path = ScratchPath();
    if (!path.empty())
        return path;
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base == '/' ? base : "/tmp") + "/tovra2-fuzz-XXXXXX";
    if (!mkdtemp(templ.data()))
        Fail("cannot make a scratch directory");
    path = templ;
    mkdir((path + "/tmp").c_str(), 0700);
    setenv("HOME", path.c_str(), 1);
    setenv("TMPDIR", (path + "/tmp").c_str(), 1);
    setenv("LOGNAME", "fuzz", 1);
    std::atexit(RemoveScratch);
    return path;
}

// The scratch directory is the working directory while an InScratch
// lives (a run of a target), so that the names the program is given stay
// in it; afterwards the working directory is what it was, so that libFuzzer
// finds its corpus under relative names.
class InScratch {
  public:
    InScratch() : back_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (back_ < 0 || chdir(Scratch().c_str()) != 0)
            Fail("cannot enter the scratch directory");
    }
    ~InScratch()
    {
        if (fchdir(back_) != 0)
            Fail("cannot return from the scratch directory");
        ::close(back_);
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

  private:
    int back_;
};

// Removes everything in the scratch directory except the entries named in
// keep.
inline void ClearScratch(const std::vector<std::string>& keep = {"tmp"})
{
    DIR* d = opendir(Scratch().c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        bool kept = false;
        for (const std::string& k : keep)
            kept = kept || n == k;
        if (!kept)
            names.push_back(n);
    }
    closedir(d);
    for (const std::string& n : names)
        RemoveTree(Scratch() + "/" + n);
}

// Writes data into the scratch file name (relative to the scratch
// directory).
inline void WriteFile(const std::string& name, std::string_view data)
{
    FILE* f = std::fopen((Scratch() + "/" + name).c_str(), "wb");
    if (!f)
        Fail("cannot write scratch file " + name);
    if (!data.empty())
        std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Whether a typed text keeps every file name it may give inside the
// scratch directory: no directory separators, no home directory, no parent.
inline bool StaysInScratch(std::string_view text)
{
    return text.find('/') == std::string_view::npos && text.find('~') == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

// ---------------------------------------------------------------------------
// Console output. While a Silence lives the program's stdout and stderr
// streams write into nothing (the file descriptors stay, so libFuzzer and
// the sanitizers still report); with TOVRA2_FUZZ_VERBOSE set they stay.

inline bool Verbose()
{
    static const bool v = std::getenv("TOVRA2_FUZZ_VERBOSE") != nullptr;
    return v;
}

class Silence : public support::ConsoleToNull {
  public:
    Silence() : ConsoleToNull(Verbose()) {}
};

// ---------------------------------------------------------------------------
// State between runs

// The end of the typed input: the channel's quit hook throws it, so that the
// end of input returns from the target instead of ending the process. It is
// not derived from std::exception, which the load command catches.
struct EndOfInput {};

[[noreturn]] inline void ThrowEndOfInput() { throw EndOfInput{}; }

// No online files, no selection, and the dialogues' remembered answers as
// at start-up, so that no run depends on the one before it.
inline void ResetRegistry()
{
    support::ResetRegistry();
    support::ResetAnswers();
}

// A built-in \w that reads its word but does not sleep.
inline std::string NoWait(std::string r)
{
    std::string word, rest;
    mystd::string_extract_word(std::move(r), &word, &rest);
    return rest;
}

// Pending input dropped, the history emptied, the macro table as at
// start-up (with \w that does not wait), the echo on, and input from in.
inline void ResetInput(std::istream* in)
{
    NRead::clear();
    clear_history();
    NRead::mmap.clear();
    NRead::initialized = false;
    NRead::initialize();
    NRead::mmap.at("w").action = NoWait;
    NRead::video = true;
    NRead::set_source(in);
    NRead::set_quit_hook(ThrowEndOfInput);
}

// Sets the program up once: functions registered, scratch directory made.
inline void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Scratch();
    NFunctions::Register();
}

// The input of a target fed typed text: false when the text could name a
// file outside the scratch directory (the input is skipped); else the text
// in *text and the program set up.
inline bool TypedText(const uint8_t* data, std::size_t size, std::string* text)
{
    text->assign(reinterpret_cast<const char*>(data), size);
    if (!StaysInScratch(*text))
        return false;
    SetUpOnce();
    return true;
}

// ---------------------------------------------------------------------------
// Checks over online files

// The round trip (roundtrip.h) of online file k; ends the process when it
// breaks, and when a name or unit holds what the writers cannot carry (a
// tab or another control character, refused wherever names are typed or
// read). Curve files and large files (whose texts would not fit the memory
// budget) are left out.
inline void CheckRoundTrip(unsigned k, const char* where)
{
    CEle& e = NOlm::MOM[k];
    if (!roundtrip::PlainNames(*e.P()))
        Fail(std::string(where) + ": a name or unit holds a tab or another control character");
    if (!e.isD())
        return;
    std::size_t points = 0;
    for (const CScan& s : e.D()->VS)
        points += s.y.size() + s.z.size() + 1;
    if (points > 20000)
        return;
    const std::string bad = roundtrip::Check(k, Scratch());
    if (!bad.empty())
        Fail(std::string(where) + ": " + bad);
}

// Typed answers for the questions of one command: the channel reads them
// from text, and the end of the text returns here instead of ending the
// run. The registry and the input channel are reset first.
class Typed {
  public:
    explicit Typed(const std::string& text) : in_(text)
    {
        ResetRegistry();
        ResetInput(&in_);
    }
    ~Typed() { NRead::set_source(nullptr); }
    Typed(const Typed&) = delete;
    Typed& operator=(const Typed&) = delete;

    // Runs f (a command); false when it met the end of the typed text, or
    // ran out of the memory budget where the program does not catch it (the
    // program would end there, as it does when memory runs out).
    template <class F> bool Run(F f)
    {
        try {
            f();
        } catch (const EndOfInput&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

  private:
    std::istringstream in_;
};

// The target of a reader: the input becomes the scratch file name, which
// the command fl loads; every file it adds is checked and goes through the
// round trip. The registry is left empty.
inline void LoadWithFl(const std::string& name, const uint8_t* data, std::size_t size)
{
    SetUpOnce();
    InScratch here;
    Silence quiet;
    WriteFile(name, std::string_view(reinterpret_cast<const char*>(data), size));
    {
        Typed typed(name + "\n");
        typed.Run(NFile::Load);
    }
    const std::size_t added = NOlm::MOM.size();
    for (std::size_t k = 0; k < added; ++k)
        CheckRoundTrip(static_cast<unsigned>(k), name.c_str());
    ResetRegistry();
}

} // namespace fuzz
