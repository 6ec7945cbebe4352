// Fuzz target: the readers of position lists (pzo of a .dopp list, rca of a
// .chop list).
//
// The input is the content of a list. What each command prints must be
// what the same reading gives with the C library's fscanf "%i".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "r-temp.h"

namespace {

// The listing of the jumps of the list file name, read with fscanf.
std::string Reference(const std::string& name, long long threshold, bool odd_column)
{
    std::string out;
    FILE* f = std::fopen(name.c_str(), "r");
    if (!f)
        fuzz::Fail("cannot open " + name);
    long long iold = 0;
    int ipos;
    char line[128];
    for (long long itim = 0; std::fscanf(f, "%i\n", &ipos) == 1; ++itim) {
        const long long diff = ipos - iold;
        if (itim > 0 && (diff > threshold || diff < -threshold)) {
            if (odd_column)
                std::snprintf(line, sizeof line, "%6lld  %5d %5lld %5lld\n", itim, ipos, diff,
                              (ipos | 1LL) - (iold | 1LL));
            else
                std::snprintf(line, sizeof line, "%6lld  %5d %5lld\n", itim, ipos, diff);
            out += line;
        }
        iold = ipos;
    }
    std::fclose(f);
    return out;
}

// What cmd prints after its two questions.
std::string Listing(void (*cmd)())
{
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    if (!mem)
        fuzz::Fail("no memory stream");
    FILE* saved = stdout;
    stdout = mem;
    {
        fuzz::Typed typed("l\n0\n");
        if (!typed.Run(cmd))
            fuzz::Fail("the list command asked more than typed");
    }
    std::fflush(mem);
    stdout = saved;
    std::fclose(mem);
    std::string s(buf, len);
    std::free(buf);
    const std::string prompt = "(0: read all) [0] ? ";
    const std::size_t at = s.find(prompt);
    if (at == std::string::npos)
        fuzz::Fail("no question for the number of points");
    return s.substr(at + prompt.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::InScratch here;
    fuzz::Silence quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile("l.dopp", text);
    fuzz::WriteFile("l.chop", text);
    if (Listing(NR_Temp::AnalyseDopp) != Reference("l.dopp", 4, true))
        fuzz::Fail("pzo differs from fscanf");
    if (Listing(NR_Temp::AnalyseChop) != Reference("l.chop", 1, false))
        fuzz::Fail("rca differs from fscanf");
    fuzz::ResetRegistry();
    return 0;
}
