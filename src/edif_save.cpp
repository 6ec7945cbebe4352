// edif_save.cpp: the save and export dialogue (fs, fsa, fe1, fe2).
//
// Each selected file is written to a temporary file beside its target,
// which replaces the target only once the whole file is written and closed;
// a failed save leaves the file on disk as it was and the online file
// marked as before.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "asi.h"
#include "edif.h"
#include "olm.h"

namespace {

void cannot_write(const std::string& fname) { std::printf("! cannot write to file %s\n", fname.c_str()); }

// Whether CEle::Save takes this format for this kind of file.
bool writable(const CEle& e, const std::string& fmt)
{
    if (fmt == "y08" || fmt == "a01")
        return true;
    return e.isD() && (fmt == "csv" || fmt == "tab");
}

// The directory part of path, with its final slash ("" for none).
std::string dir_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode new files get: 0666 less the process's umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes e in fmt to fd and closes it; true when everything was written and
// closed. A nonzero code of the writer other than a failed write has been
// reported by the writer itself.
bool write_and_close(CEle* e, const std::string& fmt, FILE* fd, bool sync, const std::string& fname)
{
    const int rc = e->Save(fd, fmt);
    bool ok = rc == 0 && std::fflush(fd) == 0 && !std::ferror(fd);
    if (ok && sync && fsync(fileno(fd)) != 0)
        ok = false;
    if (std::fclose(fd) != 0)
        ok = false;
    if (!ok && (rc == 0 || rc == CEle::WriteFailed))
        cannot_write(fname);
    return ok;
}

// Saves one file under the name fname; true on success. The online file's
// on-disk mark is what it was before unless the save succeeded.
bool save_to(CEle* e, const std::string& fmt, const std::string& fname, bool exists)
{
    COlo* f = e->P();
    const bool was_on_disk = f->as_on_disk;

    // A symbolic link is written through, as opening it would.
    std::string path = fname;
    struct stat st {};
    if (exists) {
        if (char* real = realpath(fname.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
        if (stat(path.c_str(), &st) != 0)
            exists = false;
    }

    // A device or a pipe cannot be replaced: it is written directly.
    if (exists && !S_ISREG(st.st_mode)) {
        FILE* fd = std::fopen(path.c_str(), "w");
        if (!fd) {
            cannot_write(fname);
            return false;
        }
        const bool ok = write_and_close(e, fmt, fd, false, fname);
        if (!ok)
            f->as_on_disk = was_on_disk;
        return ok;
    }
    // A file that may not be written stays as it is.
    if (exists && access(path.c_str(), W_OK) != 0) {
        cannot_write(fname);
        return false;
    }

    std::string tmp = dir_of(path) + "." + base_of(path) + ".XXXXXX";
    const int tfd = mkstemp(tmp.data());
    if (tfd < 0) {
        cannot_write(fname);
        return false;
    }
    // The new file gets the mode of the file it replaces, or that of a new
    // file.
    (void)fchmod(tfd, exists ? (st.st_mode & 07777) : new_file_mode());
    FILE* fd = fdopen(tfd, "w");
    if (!fd) {
        close(tfd);
        unlink(tmp.c_str());
        cannot_write(fname);
        return false;
    }
    bool ok = write_and_close(e, fmt, fd, true, fname);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        cannot_write(fname);
        ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        f->as_on_disk = was_on_disk;
        return false;
    }
    // Make the new directory entry durable too; nothing depends on it.
    const std::string dir = dir_of(path).empty() ? std::string(".") : dir_of(path);
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        (void)fsync(dfd);
        close(dfd);
    }
    return true;
}

// The dialogue for one selected file; false ends the dialogue.
bool save_one(CEle* e, const std::string& fmt)
{
    COlo* f = e->P();
    const std::string answer = wask("Save as (." + fmt + ")", f->name);
    if (answer.empty())
        return false;
    if (fmt == "a01")
        f->name = answer;
    const std::string fname = answer + "." + fmt;

    // Refused formats are refused before anything is opened.
    if (!writable(*e, fmt)) {
        std::printf("CEle::Save> unknown format\n");
        return false;
    }
    // Any entry of that name counts, also one that cannot be read.
    struct stat st {};
    const bool exists = lstat(fname.c_str(), &st) == 0;
    if (exists && !bask("Overwrite ?"))
        return false;
    return save_to(e, fmt, fname, exists);
}

} // namespace

void NEdif::Save(const std::string& fmt)
{
    NOlm::IterateEle it;
    while (CEle* e = it())
        if (!save_one(e, fmt))
            return;
}
