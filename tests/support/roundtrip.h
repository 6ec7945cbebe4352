// The round trip of a data file through the program's own formats, for the
// property test and the fuzz targets: its y08 text must pass the y08 check,
// and written in a01, read back and written again it must give the same
// bytes from the second writing on (each a01 writing only adds its own
// "saved as" line to the history). The first reading may move nearly
// equidistant x values onto the linear grid and takes the file's name from
// the file name.
//
// The checks return "" when they hold, else what broke. Files are read
// back through the a01 reader from files in a directory the caller names;
// the files read back are appended to the registry.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "file_io.h"
#include "olm.h"
#include "stdout_memory.h"

namespace roundtrip {

inline bool SameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether a name or unit is text that every writer carries: no tab, line
// end or other control character (in a01 a tab splits a name from its
// unit). Such names are to be refused where they are typed.
inline bool PlainText(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

inline bool PlainNames(const COlo& f)
{
    bool ok =
        PlainText(f.xco.name) && PlainText(f.xco.unit) && PlainText(f.yco.name) && PlainText(f.yco.unit);
    for (const CCoord& c : f.ZCo)
        ok = ok && PlainText(c.name) && PlainText(c.unit);
    for (const CParam& p : f.RPar)
        ok = ok && PlainText(p.Co.name) && PlainText(p.Co.unit);
    return ok;
}

// What every data file must hold: as many x as y values per scan and one z
// value per z coordinate.
inline std::string CheckData(const COld& d)
{
    for (std::size_t j = 0; j < d.VS.size(); ++j) {
        const CScan& s = d.VS[j];
        if (s.x.size() != s.y.size())
            return "scan " + std::to_string(j) + " has " + std::to_string(s.x.size()) + " x and " +
                   std::to_string(s.y.size()) + " y values";
        if (s.z.size() != d.ZCo.size())
            return "scan " + std::to_string(j) + " has " + std::to_string(s.z.size()) + " z values for " +
                   std::to_string(d.ZCo.size()) + " z coordinates";
    }
    return "";
}

// The text that CEle::Save writes for e in fmt; *rc its code.
inline std::string SaveText(CEle& e, const std::string& fmt, int* rc)
{
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    if (!f) {
        *rc = -100;
        return "";
    }
    *rc = e.Save(f, fmt);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

inline bool WriteText(const std::string& path, std::string_view text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Reads a01 text, written to the file path, through the reader: the number
// of the file added, or -1 when none was (the reason in *why).
inline long LoadA01(const std::string& text, const std::string& path, std::string* why)
{
    FILE* f = WriteText(path, text) ? std::fopen(path.c_str(), "r") : nullptr;
    if (!f) {
        *why = "cannot write and open " + path;
        return -1;
    }
    const std::size_t before = NOlm::MOM.size();
    try {
        NFileIO::Load_01(f, path);
    } catch (const std::exception& e) {
        *why = e.what();
    }
    std::fclose(f);
    return NOlm::MOM.size() == before + 1 ? static_cast<long>(before) : -1;
}

// Whether the y08 check accepts the text, written to the file path: it ends
// with "fine" and reports no error; what it printed in *out.
inline bool Y08Accepted(const std::string& text, const std::string& path, std::string* out)
{
    FILE* f = WriteText(path, text) ? std::fopen(path.c_str(), "r") : nullptr;
    if (!f) {
        *out = "cannot write and open " + path;
        return false;
    }
    {
        support::StdoutInMemory c;
        NFileIO::Load_08(f, path);
        *out = c.text();
    }
    std::fclose(f);
    const bool fine = out->size() >= 5 && out->compare(out->size() - 5, 5, "fine\n") == 0;
    return fine && out->find("yaml read error") == std::string::npos &&
           out->find("parser error") == std::string::npos;
}

// a01 text without the last "doc " line before the "x   " line (the line
// that the writing added); false when there is none.
inline bool DropLastDoc(const std::string& s, std::string* out)
{
    const std::size_t x = s.find("\nx   ");
    if (x == std::string::npos)
        return false;
    const std::size_t b = s.rfind("\ndoc ", x);
    if (b == std::string::npos)
        return false;
    *out = s.substr(0, b + 1) + s.substr(x + 1);
    return true;
}

// The files a check reads back leave the registry again when it ends, with
// the selection as it was: the check of every file of a large session
// would otherwise hold two copies of each at the end.
class KeepRegistry {
  public:
    KeepRegistry() : files_(NOlm::MOM.size()), sel_(NOlm::FSel), old_(NOlm::FSelOld) {}
    ~KeepRegistry()
    {
        while (NOlm::MOM.size() > files_)
            NOlm::MOM.pop_back();
        NOlm::FSel = sel_;
        NOlm::FSelOld = old_;
    }
    KeepRegistry(const KeepRegistry&) = delete;
    KeepRegistry& operator=(const KeepRegistry&) = delete;

  private:
    std::size_t files_;
    CList sel_, old_;
};

// The round trip of data file k of the registry, with the scratch files in
// dir: "" when it holds. The a01 texts of the three writings go to
// texts[0..2] when texts is given. The registry is left as it was.
inline std::string Check(unsigned k, const std::string& dir, std::string* texts = nullptr)
{
    KeepRegistry keep;
    std::string local[3];
    std::string* t = texts ? texts : local;
    CEle& e = NOlm::MOM[k];
    if (!e.isD())
        return "not a data file";
    std::string bad = CheckData(*e.D());
    if (!bad.empty())
        return bad;
    int rc = 0;
    const std::string y08 = SaveText(e, "y08", &rc);
    std::string out;
    if (rc != 0)
        return "the y08 save gave code " + std::to_string(rc);
    if (!Y08Accepted(y08, dir + "/check.y08", &out))
        return "the y08 check refuses the y08 text written:\n" + y08.substr(0, 3000) + "\nit said:\n" +
               out.substr(0, 2000);
    unsigned from = k;
    for (int n = 0; n < 3; ++n) {
        t[n] = SaveText(NOlm::MOM[from], "a01", &rc);
        if (rc != 0)
            return "a01 writing " + std::to_string(n + 1) + " gave code " + std::to_string(rc);
        if (n == 2)
            break;
        std::string why;
        const long next = LoadA01(t[n], dir + "/rt.a01", &why);
        if (next < 0)
            return "a01 writing " + std::to_string(n + 1) + " does not load (" + why + "):\n" +
                   t[n].substr(0, 3000);
        bad = CheckData(*NOlm::MOM[next].D());
        if (!bad.empty())
            return "read back: " + bad;
        from = static_cast<unsigned>(next);
    }
    std::string third;
    if (!DropLastDoc(t[2], &third) || third != t[1])
        return "the second and third a01 writing differ:\n--- second\n" + t[1].substr(0, 3000) +
               "\n--- third\n" + t[2].substr(0, 3000);
    return "";
}

} // namespace roundtrip
