// taks_read.cpp: the reader of the spectrometer's raw XML files.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mystd.h"
#include "numread.h"
#include "parallel.h"
#include "taks.h"

namespace {

// Network access off; no external DTD, no entity substitution, no huge
// documents: libxml2's own limits of expansion, size and depth stay on.
constexpr int kParseOptions = XML_PARSE_NONET;

// Entity references within entity references: deeper chains are refused
// (libxml2 refuses far shorter ones while parsing).
constexpr unsigned kMaxEntityDepth = 64;
// Nodes visited to gather one text, entity contents counted each time they
// are visited.
constexpr std::size_t kMaxNodes = 10000000;

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

bool Is(const xmlChar* a, const char* b) { return xmlStrcmp(a, reinterpret_cast<const xmlChar*>(b)) == 0; }

// Messages of the reader: the root and format complaints go to standard
// error, the array complaints to standard output.
int ToErr(const char* msg)
{
    std::fprintf(stderr, "%s\n", msg);
    return -1;
}
int ToOut(const char* msg)
{
    std::printf("%s\n", msg);
    return -1;
}

// The text of a list of sibling nodes as xmlNodeListGetString gives it with
// entities replaced (text and CDATA contents; an entity reference by the
// text of its content; other nodes give nothing), without its unbounded
// expansion: a text that would grow beyond TaksRawFile::kMaxText, or need
// too many nodes or too deep a chain of references, is refused.
class TextOf {
  public:
    explicit TextOf(xmlDoc* doc) : doc_(doc) {}

    // True and the text in *out (a view of a lone text node itself, else of
    // an inner buffer, valid until the next call); false when refused.
    bool Get(xmlNode* first, std::string_view* out)
    {
        if (first && !first->next && (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE)) {
            *out = first->content ? std::string_view(reinterpret_cast<const char*>(first->content)) : "";
            return out->size() <= TaksRawFile::kMaxText;
        }
        buf_.clear();
        nodes_ = 0;
        if (!Append(first, 0))
            return false;
        *out = buf_;
        return true;
    }

  private:
    bool Append(xmlNode* n, unsigned depth)
    {
        if (depth > kMaxEntityDepth)
            return false;
        for (; n; n = n->next) {
            if (++nodes_ > kMaxNodes)
                return false;
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                if (!n->content)
                    continue;
                const std::size_t len = std::strlen(reinterpret_cast<const char*>(n->content));
                if (buf_.size() + len > TaksRawFile::kMaxText)
                    return false;
                buf_.append(reinterpret_cast<const char*>(n->content), len);
            } else if (n->type == XML_ENTITY_REF_NODE) {
                xmlEntity* ent = xmlGetDocEntity(doc_, n->name);
                if (ent && !Append(ent->children, depth + 1))
                    return false;
            }
        }
        return true;
    }

    xmlDoc* doc_;
    std::string buf_;
    std::size_t nodes_ = 0;
};

// strptime's reading of "%F %A %H:%M:%S" (date, weekday name, time of day)
// over the whole text (white space may follow), as local time; the weekday
// is not checked against the date.
bool ParseTime(const std::string& text, time_t* t)
{
    struct tm tm {};
    const char* end = ::strptime(text.c_str(), "%F %A %H:%M:%S", &tm);
    if (!end)
        return false;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end)
        return false;
    tm.tm_isdst = -1;  // daylight saving time as the date has it
    tm.tm_wday = -1;   // set by a successful mktime
    const time_t v = std::mktime(&tm);
    if (tm.tm_wday < 0)
        return false;
    *t = v;
    return true;
}

// At most 40 characters of the item that begins at p, up to the next
// separator.
std::string_view ItemAt(const char* p, const char* e)
{
    const char* q = p;
    while (q < e && q - p < 40 && !NNumRead::IsSpace(*q) && *q != ',')
        ++q;
    return {p, static_cast<std::size_t>(q - p)};
}

class Reader {
  public:
    Reader(xmlDoc* doc, TaksRawFile* f) : doc_(doc), f_(f), text_(doc) {}

    int Run()
    {
        xmlNode* root = xmlDocGetRootElement(doc_);
        if (!root)
            return ToErr("Data file has no root element.");
        if (!Is(root->name, "data"))
            return ToErr("Data file of the wrong type, root node != data");
        if (const int rc = Generation(root))
            return rc;

        f_->daq_time_step = 0;
        f_->incremental = true;
        f_->measured_until = -999;
        f_->temp0 = f_->temp1 = f_->final_setp = -1;
        for (xmlNode* n = root->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && Is(n->name, "par"))
                if (Parameter(n) < 0)
                    return -1;
        if (f_->daq_time_step == 0)
            return ToErr("Data file has no parameter \"daq_time_step\".");
        if (!(f_->daq_time_step > 0) || !std::isfinite(f_->daq_time_step))
            return ToErr("Data file has a parameter \"daq_time_step\" that is no positive number.");

        if (f_->maj_outform <= 2) {
            f_->angles.resize(19);
            for (unsigned j = 0; j < 19; ++j)
                f_->angles[j] = j;
        }
        for (xmlNode* n = root->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && Is(n->name, "array"))
                if (Array(n) < 0)
                    return -1;
        return CheckSlots();
    }

  private:
    // 1 and the value in *out when n has the attribute (or the document's
    // type declares a default for it), 0 when not, -1 after a message when
    // its text is too long.
    int Prop(xmlNode* n, const char* name, std::string* out)
    {
        xmlAttr* a = xmlHasProp(n, reinterpret_cast<const xmlChar*>(name));
        if (!a)
            return 0;
        if (a->type == XML_ATTRIBUTE_DECL) {
            const xmlChar* d = reinterpret_cast<xmlAttribute*>(a)->defaultValue;
            *out = d ? reinterpret_cast<const char*>(d) : "";
            return 1;
        }
        std::string_view v;
        if (!text_.Get(a->children, &v))
            return TooLong();
        *out = v;
        return 1;
    }

    static int TooLong() { return ToOut("!! XML text longer than 10000000 characters after entity replacement"); }

    int Generation(xmlNode* root)
    {
        std::string v;
        int has = Prop(root, "syntax", &v);
        if (has < 0)
            return -1;
        if (has) {
            if (v != "zoml 4.1")
                return ToErr("Recognition of new syntax not yet implemented");
            has = Prop(root, "generator", &v);
            if (has < 0)
                return -1;
            if (!has)
                return ToErr("Missing 'generator' information");
            if (v != "dvz 4.1")
                return ToErr("Recognition of new output not yet implemented");
            SetForm(4, 1);
            return 0;
        }
        has = Prop(root, "format", &v);
        if (has < 0)
            return -1;
        if (!has)  // an older file that names no format
            return ToErr("Old file has no format specification");
        if (v == "2007-04-12")
            SetForm(2, 0);
        else if (v == "2008-03-03")
            SetForm(3, 0);
        else
            return ToErr("Old file has unexpected format");
        return 0;
    }

    void SetForm(int maj, int min)
    {
        f_->maj_syntax = f_->maj_outform = maj;
        f_->min_syntax = f_->min_outform = min;
    }

    int Parameter(xmlNode* n)
    {
        std::string key, value;
        const int hk = Prop(n, "key", &key);
        if (hk < 0)
            return -1;
        const int hv = Prop(n, "value", &value);
        if (hv < 0)
            return -1;
        if (!hk || !hv)
            return 0;
        NNumRead::TextScan scan(value);
        if (key == "temp.temp0") {
            scan.Double(&f_->temp0);
        } else if (key == "temp.temp1") {
            scan.Double(&f_->temp1);
        } else if (key == "final_setp") {
            scan.Double(&f_->final_setp);
        } else if (key == "daq_time_step") {
            scan.Double(&f_->daq_time_step);
        } else if (key == "incremental" || key == "incremental save") {
            int i;
            if (scan.Int(&i))
                f_->incremental = i != 0;
        } else if (key == "measured_until") {
            if (!ParseTime(value, &f_->measured_until))
                std::printf("warning: measured_until [%.60s] is no time of the form YYYY-MM-DD weekday "
                            "HH:MM:SS, ignored\n",
                            value.c_str());
        }
        return 0;
    }

    // The numbers of the text of n into *out (replacing what it held); -1
    // after a message when an item is no number or the text is too long.
    int Numbers(xmlNode* n, std::vector<double>* out)
    {
        std::string_view text;
        if (!text_.Get(n->children, &text))
            return TooLong();
        out->clear();
        // Room for as many numbers as the text can hold (an item and a
        // separator each): pages not written to are never touched, while a
        // vector that grows would copy and fault in its values again and
        // again.
        out->reserve(text.size() / 2 + 1);
        const NNumRead::DoublesRead r = NNumRead::ReadDoublesInPieces(text, out);
        if (r.why == NNumRead::Stop::end)
            return 0;
        const std::string_view item = ItemAt(r.stop, text.data() + text.size());
        std::printf("!! array text: [%.*s] is %s\n", static_cast<int>(item.size()), item.data(),
                    r.why == NNumRead::Stop::out_of_range ? "out of range" : "not a number");
        return -1;
    }

    int Array(xmlNode* n)
    {
        std::string xaxis, contents, categ;
        const int hx = Prop(n, "xaxis", &xaxis);
        const int hc = hx < 0 ? 0 : Prop(n, "contents", &contents);
        const int hg = hx < 0 || hc < 0 ? 0 : Prop(n, "categorization", &categ);
        if (hx < 0 || hc < 0 || hg < 0)
            return -1;
        if (!hx && !hc)
            return ToOut("array has neither old axis nor new contents attribute");
        if (hx && hc)
            return ToOut("array has conflicting attributes: old axis and new contents");
        const bool histogram = hc && contents == "histogram" && hg;

        if (hx ? xaxis == "angle" : contents == "detector-info") {
            std::vector<double> v;
            if (Numbers(n, &v) < 0)
                return -1;
            const std::size_t step = hx ? 2 : 3;
            f_->angles.clear();
            for (std::size_t i = 0; i < v.size(); i += step)
                f_->angles.push_back(v[i]);
            return 0;
        }

        int slot;
        if (hx ? xaxis == "energy" : histogram && categ == "energy") {
            std::string half, phase;
            int hh = Prop(n, "halfspace", &half);
            if (hh == 0)
                hh = Prop(n, "Doppler_halfspace", &half);
            const int hp = hh < 0 ? 0 : Prop(n, "chopper_phase", &phase);
            if (hh < 0 || hp < 0)
                return -1;
            if (!hh || !hp)
                return ToOut("array with erg axis missing some attribute");
            slot = iaxisE_++;
            if (!(slot % 2 == 0 ? half == "left" : half == "right"))
                ToOut("unexpected halfspace in energy array");
            if (!(slot < 2 ? phase == "refl" : slot < 4 && phase == "open"))
                return ToOut("unexpected chopper_phase in energy array");
        } else if (hx ? xaxis == "chop_phase" : histogram && categ == "chopper_phase") {
            std::string range;
            const int hr = Prop(n, "energy_range", &range);
            if (hr < 0)
                return -1;
            if (!hr)
                return ToOut("array with cho axis missing energy_range");
            slot = iaxisP_++;
            if (!(slot == 4 ? range == "elast" : slot == 5 && range == "inela"))
                return ToOut("unexpected energy_range in chopper array");
        } else {
            return ToOut("unexpected array axis");
        }
        return Numbers(n, &f_->rawdata[slot]);
    }

    // Whether records r0 .. r1-1 of d (records of len numbers) have a finite
    // x and counts and times that are finite and not negative: one pass
    // without a branch per number.
    static bool Sound(const double* d, std::size_t len, std::size_t r0, std::size_t r1)
    {
        bool ok = true;
        for (std::size_t b = r0 * len; b < r1 * len; b += len) {
            ok &= std::fabs(d[b]) <= DBL_MAX;
            for (std::size_t k = 1; k < len; ++k)
                ok &= (d[b + k] >= 0) & (d[b + k] <= DBL_MAX);
        }
        return ok;
    }
    // The same for all of v, in pieces at the same time when it is large.
    static bool Sound(const std::vector<double>& v, std::size_t len)
    {
        const std::size_t nrec = v.size() / len;
        const std::size_t n = std::clamp<std::size_t>(v.size() >> 18, 1, NParallel::Threads());
        std::vector<char> ok(n);
        NParallel::ForEach(n, [&](std::size_t k) { ok[k] = Sound(v.data(), len, nrec * k / n, nrec * (k + 1) / n); });
        return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
    }

    // Every slot is made of whole records, with finite numbers, and counts
    // and times that are not negative.
    int CheckSlots() const
    {
        const std::size_t len = f_->RecordLength();
        const std::size_t nd = f_->nDet();
        for (unsigned s = 0; s < f_->rawdata.size(); ++s) {
            const std::vector<double>& v = f_->rawdata[s];
            if (v.size() % len) {
                std::printf("!! raw array %u: %zu numbers are not whole records of %zu\n", s, v.size(), len);
                return -1;
            }
            if (Sound(v, len))
                continue;
            for (std::size_t b = 0; b < v.size(); b += len) {
                for (std::size_t k = 0; k < len; ++k) {
                    const double x = v[b + k];
                    if (std::isfinite(x) && (k == 0 || x >= 0))
                        continue;
                    const char* what = k == 0 ? "x" : k <= nd ? "count" : "time";
                    std::printf("!! raw array %u, record %zu: %s %g is %s\n", s, b / len, what, x,
                                std::isfinite(x) ? "negative" : "not finite");
                    return -1;
                }
            }
        }
        return 0;
    }

    xmlDoc* doc_;
    TaksRawFile* f_;
    TextOf text_;
    int iaxisE_ = 0;  // the next energy slot
    int iaxisP_ = 4;  // the next chopper slot
};

}  // namespace

int TaksRawFile::ReadRaw(std::string fnam)
{
    std::string why;
    FILE* fp = mystd::fopen_regular(fnam, &why);
    if (!fp) {
        std::fprintf(stderr, "I/O warning : failed to load external entity \"%s\": %s\n", fnam.c_str(),
                     why.c_str());
        return 1;
    }
    Doc doc(xmlReadFd(fileno(fp), fnam.c_str(), nullptr, kParseOptions));
    std::fclose(fp);
    if (!doc)
        return 1;
    return Reader(doc.get(), this).Run();
}

int TaksRawFile::ReadRawMemory(const char* data, std::size_t size, const std::string& url)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        return 1;
    Doc doc(xmlReadMemory(data, static_cast<int>(size), url.c_str(), nullptr, kParseOptions));
    if (!doc)
        return 1;
    return Reader(doc.get(), this).Run();
}
