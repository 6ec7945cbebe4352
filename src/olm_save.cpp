// olm_save.cpp: the file writers of the online files: the y08 and a01
// formats and the csv and tab exports (the header and body writers and
// CEle::Save).
#include "olm.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "mystd.h"

int err = 0;

static_assert(CEle::WriteFailed == 2, "scan blocks report a failed write as 2");

namespace {

// Output of the header and body writers: texts are collected and written to
// the file in large blocks; a failed write is remembered and later texts are
// dropped.
class Out {
  public:
    explicit Out(FILE* fd) : fd_(fd) { buf_.reserve(kBlock + 256); }

    Out& operator<<(std::string_view s)
    {
        buf_.append(s);
        if (buf_.size() >= kBlock)
            flush();
        return *this;
    }
    Out& operator<<(char c)
    {
        buf_ += c;
        return *this;
    }
    Out& operator<<(unsigned u)
    {
        char b[16];
        return *this << std::string_view(b,
                                         static_cast<std::size_t>(std::to_chars(b, b + sizeof b, u).ptr - b));
    }
    // printf's "%<width>.<prec>g", with more digits where needed to read
    // back as the same double (exact) or exactly so (not exact).
    Out& num(double v, int width, int prec, bool exact = true)
    {
        char b[64];
        return *this << std::string_view(b, FormatG(b, v, width, prec, exact));
    }
    // printf's "%g".
    Out& g(double v) { return num(v, 0, 6, false); }

    bool failed() const { return failed_; }
    // Writes what is left: 0, or CEle::WriteFailed.
    int finish()
    {
        flush();
        return failed_ ? CEle::WriteFailed : 0;
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;

    void flush()
    {
        if (!buf_.empty() && !failed_ && std::fwrite(buf_.data(), 1, buf_.size(), fd_) != buf_.size())
            failed_ = true;
        buf_.clear();
    }

    FILE* fd_;
    std::string buf_;
    bool failed_ = false;
};

// The code point of the UTF-8 sequence that starts at s[i], its length in
// *len; -1 (length 1) when no valid sequence starts there.
long utf8_at(std::string_view s, std::size_t i, std::size_t* len)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    *len = 1;
    if (c < 0x80)
        return c;
    int more;
    long cp, least;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3, cp = c & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    if (i + more >= s.size())
        return -1;
    for (int k = 1; k <= more; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    *len = static_cast<std::size_t>(more) + 1;
    return cp;
}

// Characters that YAML takes as they are inside a scalar on one line: no
// control characters, no line breaks, nothing a reader refuses.
bool yaml_char(long cp)
{
    return cp == 0x09 || (cp >= 0x20 && cp <= 0x7E) ||
           (cp >= 0xA0 && cp <= 0xD7FF && cp != 0x2028 && cp != 0x2029) ||
           (cp >= 0xE000 && cp <= 0xFFFD && cp != 0xFEFF) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool yaml_chars(std::string_view s)
{
    std::size_t len;
    for (std::size_t i = 0; i < s.size(); i += len)
        if (!yaml_char(utf8_at(s, i, &len)))
            return false;
    return true;
}

// s as a YAML double-quoted scalar. Bytes that are no valid UTF-8 are taken
// as Latin-1 characters.
std::string yaml_quoted(std::string_view s)
{
    std::string q = "\"";
    std::size_t len;
    char b[16];
    for (std::size_t i = 0; i < s.size(); i += len) {
        long cp = utf8_at(s, i, &len);
        if (cp < 0)
            cp = static_cast<unsigned char>(s[i]);
        switch (cp) {
        case '"': q += "\\\""; continue;
        case '\\': q += "\\\\"; continue;
        case '\t': q += "\\t"; continue;
        case '\n': q += "\\n"; continue;
        case '\r': q += "\\r"; continue;
        case 0x85: q += "\\N"; continue;
        case 0x2028: q += "\\L"; continue;
        case 0x2029: q += "\\P"; continue;
        default: break;
        }
        if (len > 1 ? yaml_char(cp) : (cp >= 0x20 && cp <= 0x7E)) {
            q.append(s.substr(i, len));
            continue;
        }
        if (cp <= 0xFF)
            std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned>(cp));
        else if (cp <= 0xFFFF)
            std::snprintf(b, sizeof b, "\\u%04X", static_cast<unsigned>(cp));
        else
            std::snprintf(b, sizeof b, "\\U%08X", static_cast<unsigned>(cp));
        q += b;
    }
    return q + '"';
}

// A text as the value of a y08 mapping entry: as it is, unless a YAML
// reader would take it for something else (an indicator, a comment, a
// nested mapping, stripped blanks, a bad character); then quoted. The empty
// text stays empty: the entry's value is then the empty scalar.
std::string y08_text(std::string_view s)
{
    if (s.empty())
        return std::string();
    bool plain = !std::strchr("-?:,[]{}#&*!|>'\"%@`", s.front()) && s.front() != ' ' && s.front() != '\t' &&
                 s.back() != ' ' && s.back() != '\t' && s.back() != ':';
    for (const char* bad : {": ", ":\t", " #", "\t#"})
        plain = plain && s.find(bad) == std::string_view::npos;
    return plain && yaml_chars(s) ? std::string(s) : yaml_quoted(s);
}

// An rpa value: "%20.15g", with more digits where needed to read back as
// the same double. The reader takes the value as one word, so a value wider
// than its 20 columns pushes the name to the right instead of losing digits.
void a01_rpa_value(Out& out, double v)
{
    char b[64];
    const unsigned n = FormatG(b, v, 20, 15, true);
    out << std::string_view(b, n);
}

} // namespace

int COlo::SaveHeader(FILE* fd, bool isdata)
{
    Out out(fd);
    out << "Meta:\n  format:  tovra/y08 for yaml1\n  type:    " << (isdata ? "data" : "curve")
        << "\n  history:\n    saved_as:  " << y08_text(name)
        << "\n    saved_at:  " << y08_text(mystd::myasctime(mystd::justnow(), 0)) << '\n';

    // The doc lines go into a literal block, which holds them as they are,
    // unless one of them holds a character such a block cannot carry or the
    // last one is empty (a literal block drops trailing empty lines); then
    // the same text goes into one double-quoted scalar.
    bool literal = lDoc.empty() || !lDoc.back().empty();
    for (const std::string& l : lDoc)
        literal = literal && yaml_chars(l);
    if (literal) {
        out << "Doc: |2\n";
        for (const std::string& l : lDoc)
            out << "  " << l << '\n';
    } else {
        std::string all;
        for (const std::string& l : lDoc)
            all += l + '\n';
        out << "Doc: " << yaml_quoted(all) << '\n';
    }

    out << "Coord:\n";
    out << "  x:\n    name: " << y08_text(xco.name) << "\n    unit: " << y08_text(xco.unit) << '\n';
    out << "  y:\n    name: " << y08_text(yco.name) << "\n    unit: " << y08_text(yco.unit) << '\n';
    for (unsigned k = 0; k < ZCo.size(); ++k)
        out << "  z" << k << ":\n    name: " << y08_text(ZCo[k].name)
            << "\n    unit: " << y08_text(ZCo[k].unit) << '\n';
    out << "Param:\n";
    for (const CParam& r : RPar) {
        out << "  -\n    name:  " << y08_text(r.Co.name) << "\n    unit:  " << y08_text(r.Co.unit)
            << "\n    value: ";
        out.num(r.val, 20, 15) << '\n';
    }
    return out.finish();
}

int COlo::SaveHeader_a01(FILE* fd)
{
    lDoc.push_back("saved as " + name + " on " + mystd::myasctime(mystd::justnow(), 0));
    Out out(fd);
    out << "fil " << name << '\n';
    for (const std::string& l : lDoc)
        out << "doc " << l << '\n';
    out << "x   " << xco.fstr() << '\n';
    out << "y   " << yco.fstr() << '\n';
    for (unsigned k = 0; k < ZCo.size(); ++k) {
        char b[24];
        std::snprintf(b, sizeof b, "z%-2u ", k);
        out << b << ZCo[k].fstr() << '\n';
    }
    for (const CParam& r : RPar) {
        out << "rpa ";
        a01_rpa_value(out, r.val);
        out << ' ' << r.Co.fstr() << '\n';
    }
    return out.finish();
}

int COld::SaveBody(FILE* fd, std::string fmt)
{
    Out out(fd);
    const unsigned nj = nScan();
    if (fmt == "y08" || fmt == "a01") {
        const bool y08 = fmt == "y08";
        if (y08)
            out << "# NofScans: " << nj << "\nScans:\n";
        else
            out << "#j  " << nj << '\n';
        for (unsigned j = 0; j < nj; ++j) {
            out << (y08 ? "  - # scan " : "scn ") << j << '\n';
            // The scan writes to the file itself: what is collected here
            // must go first.
            if (const int rc = out.finish())
                return rc;
            if (const int rc = VS[j].Save(fd, fmt))
                return rc;
        }
        return out.finish();
    }
    if (fmt == "csv") {
        for (unsigned j = 0; j < nj && !out.failed(); ++j) {
            const CScan& s = VS[j];
            const unsigned n = s.size();
            for (unsigned i = 0; i < n; ++i)
                out.g(s.y[i]) << '\t';
            out << '\n';
        }
        return out.finish();
    }
    if (fmt == "tab") {
        for (unsigned j = 0; j < nj && !out.failed(); ++j) {
            const CScan& s = VS[j];
            for (std::size_t k = 0; k < s.z.size(); ++k) {
                if (k)
                    out << '\t';
                out.g(s.z[k]);
            }
            out << '\n';
            const unsigned n = s.size();
            for (unsigned i = 0; i < n; ++i) {
                out.g(s.x[i]) << '\t';
                out.g(s.y[i]) << '\n';
            }
            out << '\n';
        }
        return out.finish();
    }
    return -1;
}

int COlc::SaveBody(FILE* fd)
{
    Out out(fd);
    out << "#j  " << nScan() << '\n';
    for (unsigned j = 0; j < nScan(); ++j) {
        out << "scn " << j << '\n';
        if (const int rc = out.finish())
            return rc;
        if (const int rc = VC[j].Save(fd))
            return rc;
    }
    return out.finish();
}

int CEle::Save(FILE* fd, std::string fmt)
{
    COlo* f = P();
    if (!f || (Typ != DATA && Typ != CURVE))
        bad_handle("Save");
    const bool y08 = fmt == "y08";
    if (y08 || fmt == "a01") {
        if (y08) {
            err = f->SaveHeader(fd, isD());
        } else {
            Out out(fd);
            out << "ASCII-01 KMo\n" << (isD() ? "typ D\n" : "typ C\n");
            if (const int rc = out.finish())
                return rc;
            err = f->SaveHeader_a01(fd);
        }
        if (err)
            return err;
        err = isD() ? D()->SaveBody(fd, fmt) : C()->SaveBody(fd);
        if (err)
            return err;
        if (!y08 && std::fwrite("eof\n", 1, 4, fd) != 4)
            return WriteFailed;
        // Only what has reached the file counts as saved.
        if (std::fflush(fd) != 0 || std::ferror(fd))
            return WriteFailed;
        f->as_on_disk = true;
        return 0;
    }
    if (isD() && (fmt == "csv" || fmt == "tab")) {
        err = D()->SaveBody(fd, fmt);
        if (!err && (std::fflush(fd) != 0 || std::ferror(fd)))
            return WriteFailed;
        return err;
    }
    std::printf("CEle::Save> unknown format\n");
    return -1;
}

int CEle::Load(FILE*, std::string)
{
    std::printf(" sorry, in oct07 KMo thought Ele::Load was obsolete\n");
    return -1;
}
