// taks_read.cpp: the reader of the spectrometer's raw XML files.
//
// The file is read as a stream of parse events (libxml2's SAX2 interface),
// not as a document tree: the text of an array goes to the number readers as
// it arrives, and only the numbers are kept. While the parser goes on, the
// other pieces of the task read the numbers of the text it has handed on, a
// unit each, and append them to their arrays in the order of the text. A
// unit ends just after a separator, and the last item of a batch of text,
// which may go on, is carried over into the next batch, so no item is cut.
//
// What the file holds is judged once the parse has ended, in the order of
// the checks below (root, generation, parameters, arrays, records), so that
// the messages and the result are those of a reader that held the whole
// document first.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <climits>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mystd.h"
#include "numread.h"
#include "parallel.h"
#include "taks.h"

namespace {

// Network access off, no external DTD, no entity substitution; documents
// and text nodes of any size. That is safe because no entity can be
// declared (the parse stops at the first declaration), so no reference can
// grow; the nesting of elements is bounded here.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_HUGE;
constexpr unsigned kMaxDepth = 256;

// Array text handed on to the number readers at a time, and the most text
// of one unit that a piece reads.
constexpr std::size_t kBatch = std::size_t(1) << 20;
constexpr std::size_t kUnit = std::size_t(1) << 17;

bool IsSeparator(char c) { return c == ',' || NNumRead::IsSpace(c); }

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

// The attributes of an element that the reader asks for, by name: the first
// of a name, the file's own before the defaults that its document type
// declares (as xmlHasProp finds them). With entities not substituted the
// parser hands an "&" of a value on as "&#38;"; it is turned back here.
class Attrs {
  public:
    void Set(const xmlChar** at, int n)
    {
        v_.clear();
        for (int i = 0; i < n; ++i, at += 5) {
            std::string value;
            const char* p = reinterpret_cast<const char*>(at[3]);
            const char* e = reinterpret_cast<const char*>(at[4]);
            value.reserve(static_cast<std::size_t>(e - p));
            for (; p < e; ++p) {
                value += *p;
                if (*p == '&' && e - p >= 5 && std::memcmp(p, "&#38;", 5) == 0)
                    p += 4;
            }
            v_.emplace_back(reinterpret_cast<const char*>(at[0]), std::move(value));
        }
    }
    bool Get(const char* name, std::string* out) const
    {
        for (const auto& [k, v] : v_)
            if (k == name) {
                *out = v;
                return true;
            }
        return false;
    }

  private:
    std::vector<std::pair<std::string, std::string>> v_;
};

// An array element: its attributes, and the numbers of its text up to the
// first item that is no number (why and item tell of that one).
struct ArrayText {
    Attrs attrs;
    std::vector<double> numbers;
    NNumRead::Stop why = NNumRead::Stop::end;
    std::string item;  // at most 40 characters of the item at which reading stopped
    bool handed_on = false;  // some of its text was handed on to the readers (the parser's)
};

struct Par {
    std::string key, value;
};

// Array text that the parser gathered, cut into units, and what the
// readers made of each unit.
struct Batch {
    struct Seg {
        ArrayText* a;
        std::size_t b, e;  // in text
    };
    struct Unit {
        ArrayText* a;
        std::size_t b, e;
    };
    struct Read {
        std::vector<double> v;
        NNumRead::Stop why = NNumRead::Stop::end;
        std::string item;
    };
    std::string text;
    std::vector<Seg> segs;
    std::vector<Unit> units;
    std::vector<Read> read;  // one per unit; the vectors keep their room from batch to batch
    std::size_t taken = 0;    // units a piece has taken to read
    std::size_t pending = 0;  // units not read yet

    void Reset()
    {
        text.clear();
        segs.clear();
        units.clear();
    }
};

// The parse of one file into its root, parameters and arrays, with the
// numbers of the arrays read by the pieces of one NParallel::ForEach: piece
// 0 parses, and hands the array text on a batch at a time; every piece
// (piece 0 once the parse has ended) reads the units of the batches handed
// on and appends the numbers of each batch, once all its units are read, to
// their arrays, batch after batch. The parser never waits for the others, so
// the pieces may also run one after the other.
class Stream {
  public:
    // size: the bytes of the input, when known (else 0); batch: the array
    // text handed on at a time (0: the reader's own size).
    Stream(const std::string& url, std::size_t size, std::size_t batch)
        : url_(url), size_(size), batch_(batch ? batch : kBatch)
    {
        ctxt_ = xmlNewParserCtxt();
        xmlSAXHandler* sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(xmlSAXHandler)));
        if (!ctxt_ || !sax) {
            xmlFree(sax);
            if (ctxt_)
                xmlFreeParserCtxt(ctxt_);
            throw std::bad_alloc();
        }
        std::memset(sax, 0, sizeof *sax);
        sax->initialized = XML_SAX2_MAGIC;
        sax->startElementNs = StartElement;
        sax->endElementNs = EndElement;
        sax->characters = Characters;
        sax->cdataBlock = Characters;
        sax->ignorableWhitespace = Characters;
        sax->entityDecl = EntityDecl;
        sax->unparsedEntityDecl = UnparsedEntityDecl;
        sax->warning = xmlParserWarning;
        sax->error = xmlParserError;
        sax->fatalError = xmlParserError;
        xmlFree(ctxt_->sax);
        ctxt_->sax = sax;
        ctxt_->_private = this;
    }
    ~Stream()
    {
        if (ctxt_->myDoc)  // made by the parser for a declared entity
            xmlFreeDoc(ctxt_->myDoc);
        xmlFreeParserCtxt(ctxt_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Parses the file open as fd, or the text [data, data + size) when fd is
    // negative, the numbers of the arrays read on the way:
    //   0  parsed; the contents are below;
    //   1  not well-formed, or nested too deep (a message on standard
    //      error);
    //  -1  an entity is declared (a message on standard error).
    // std::bad_alloc when the memory is short.
    int Run(int fd, const char* data);

    bool has_root = false;
    std::string root_name;
    Attrs root;
    std::vector<Par> pars;
    std::vector<std::unique_ptr<ArrayText>> arrays;

  private:
    static Stream* Of(void* ctx) { return static_cast<Stream*>(static_cast<xmlParserCtxt*>(ctx)->_private); }

    // Stops the parse for good.
    void Stop(bool* flag)
    {
        *flag = true;
        xmlStopParser(ctxt_);
    }

    // The callbacks of the parser, which never let an exception through it.
    static void StartElement(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                             int nattr, int, const xmlChar** attrs)
    {
        Stream* s = Of(ctx);
        try {
            s->Start(reinterpret_cast<const char*>(name), attrs, nattr);
        } catch (...) {
            s->Stop(&s->no_memory_);
        }
    }
    static void EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Stream* s = Of(ctx);
        if (s->depth_-- == 2)
            s->current_ = nullptr;
    }
    static void Characters(void* ctx, const xmlChar* ch, int len)
    {
        Stream* s = Of(ctx);
        if (!s->current_ || s->depth_ != 2)
            return;
        try {
            s->Text(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
        } catch (...) {
            s->Stop(&s->no_memory_);
        }
    }
    static void EntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        Stream* s = Of(ctx);
        s->Stop(&s->entities_);
    }
    static void UnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Stream* s = Of(ctx);
        s->Stop(&s->entities_);
    }

    void Start(const char* name, const xmlChar** attrs, int nattr)
    {
        if (++depth_ > kMaxDepth) {
            Stop(&too_deep_);
            return;
        }
        if (depth_ == 1) {
            has_root = true;
            root_name = name;
            root.Set(attrs, nattr);
        } else if (depth_ == 2) {
            if (std::strcmp(name, "par") == 0) {
                Attrs a;
                a.Set(attrs, nattr);
                Par p;
                if (a.Get("key", &p.key) && a.Get("value", &p.value))
                    pars.push_back(std::move(p));
            } else if (std::strcmp(name, "array") == 0) {
                arrays.push_back(std::make_unique<ArrayText>());
                arrays.back()->attrs.Set(attrs, nattr);
                current_ = arrays.back().get();
            }
        }
    }

    void Text(const char* p, std::size_t n)
    {
        if (!filling_)
            filling_ = TakeBatch();
        Batch& b = *filling_;
        if (b.segs.empty() || b.segs.back().a != current_)
            b.segs.push_back({current_, b.text.size(), b.text.size()});
        b.text.append(p, n);
        b.segs.back().e = b.text.size();
        if (b.text.size() >= batch_)
            HandOn(true);
    }

    // An empty batch: one whose numbers were appended, or a new one.
    Batch* TakeBatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!spare_.empty()) {
                Batch* b = spare_.back();
                spare_.pop_back();
                return b;
            }
        }
        auto b = std::make_unique<Batch>();
        b->text.reserve(batch_ + 64);
        std::lock_guard<std::mutex> lock(m_);
        all_.push_back(std::move(b));
        return all_.back().get();
    }

    // The batch being filled cut into units and handed on; with open, the
    // last item of the array being read may go on, and moves to a new batch.
    void HandOn(bool open);

    // The work of every piece: reading units, appending batches; back when
    // the parse has ended and every batch is appended, or the work is
    // dropped.
    void Work();
    static void ReadUnit(Batch* b, std::size_t u);
    static void Append(Batch* b);

    xmlParserCtxt* ctxt_;
    std::string url_;
    std::size_t size_;
    std::size_t batch_;
    unsigned depth_ = 0;
    ArrayText* current_ = nullptr;  // the array whose element is open
    Batch* filling_ = nullptr;      // the batch the parser gathers into
    bool entities_ = false, too_deep_ = false, no_memory_ = false;

    // Shared by the pieces, under m_.
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Batch>> all_;  // every batch made
    std::vector<Batch*> spare_;                // batches free to fill
    std::deque<Batch*> queue_;                 // handed on, to be appended in this order
    std::size_t reading_ = 0;                  // the first batch of queue_ with units not taken
    bool parsed_ = false;                      // the parser hands on no more
    bool appending_ = false;                   // a piece appends queue_'s first batch
    bool drop_ = false;                        // nothing more is to be read
};

// What the unit list of a batch needs: how many units are not read yet.
void Stream::HandOn(bool open)
{
    Batch* b = filling_;
    filling_ = nullptr;
    const char* t = b->text.data();
    Batch* next = nullptr;
    for (std::size_t i = 0; i < b->segs.size(); ++i) {
        const Batch::Seg& g = b->segs[i];
        std::size_t e = g.e;
        if (open && i + 1 == b->segs.size() && g.a == current_) {
            while (e > g.b && !IsSeparator(t[e - 1]))
                --e;
            if (e < g.e) {
                next = TakeBatch();
                next->segs.push_back({g.a, 0, g.e - e});
                next->text.assign(t + e, g.e - e);
            }
        }
        // An array met for the first time whose text is long: room for as
        // many numbers as the rest of the input can hold (an item and a
        // separator each), made here on the calling thread, where the
        // memory of vectors dropped before is at hand (a thread allocates
        // from an arena of its own). Pages never written to are never
        // touched, while a vector that grows copies its values again and
        // again.
        ArrayText* a = g.a;
        if (!a->handed_on) {
            a->handed_on = true;
            const std::size_t done = static_cast<std::size_t>(std::max(0L, xmlByteConsumed(ctxt_)));
            if (g.e - g.b >= kUnit && size_ > done) {
                try {
                    a->numbers.reserve((size_ - done + g.e - g.b) / 2 + 1);
                } catch (const std::bad_alloc&) {
                }
            }
        }
        for (std::size_t u = g.b; u < e;) {
            std::size_t ue = u + kUnit;
            if (ue >= e) {
                ue = e;
            } else {
                while (ue < e && !IsSeparator(t[ue]))
                    ++ue;
                ue += ue < e;
            }
            b->units.push_back({a, u, ue});
            u = ue;
        }
    }
    if (b->read.size() < b->units.size())
        b->read.resize(b->units.size());
    for (std::size_t u = 0; u < b->units.size(); ++u)
        b->read[u].v.reserve((b->units[u].e - b->units[u].b) / 2 + 1);
    b->pending = b->units.size();
    b->taken = 0;
    filling_ = next;
    {
        std::lock_guard<std::mutex> lock(m_);
        queue_.push_back(b);
    }
    cv_.notify_all();
}

void Stream::ReadUnit(Batch* b, std::size_t u)
{
    const char* t = b->text.data();
    const Batch::Unit& unit = b->units[u];
    Batch::Read& r = b->read[u];
    r.v.clear();
    const NNumRead::DoublesRead got = NNumRead::ReadDoubles(t + unit.b, t + unit.e, &r.v);
    r.why = got.why;
    if (got.why != NNumRead::Stop::end)
        r.item = ItemAt(got.stop, t + unit.e);
}

// The numbers of b's units to their arrays, in order, up to the first item
// of an array that is no number.
void Stream::Append(Batch* b)
{
    for (std::size_t u = 0; u < b->units.size(); ++u) {
        ArrayText* a = b->units[u].a;
        if (a->why != NNumRead::Stop::end)
            continue;
        const Batch::Read& r = b->read[u];
        a->numbers.insert(a->numbers.end(), r.v.begin(), r.v.end());
        if (r.why != NNumRead::Stop::end) {
            a->why = r.why;
            a->item = r.item;
        }
    }
}

void Stream::Work()
{
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        if (drop_)
            return;
        if (!appending_ && !queue_.empty() && queue_.front()->pending == 0) {
            Batch* b = queue_.front();
            queue_.pop_front();
            reading_ -= reading_ > 0;  // (a batch without units may go before its turn to be read)
            appending_ = true;
            lock.unlock();
            Append(b);
            b->Reset();
            lock.lock();
            appending_ = false;
            spare_.push_back(b);
            cv_.notify_all();
            continue;
        }
        while (reading_ < queue_.size() && queue_[reading_]->taken == queue_[reading_]->units.size())
            ++reading_;
        if (reading_ < queue_.size()) {
            Batch* b = queue_[reading_];
            const std::size_t u = b->taken++;
            lock.unlock();
            ReadUnit(b, u);
            lock.lock();
            if (--b->pending == 0)
                cv_.notify_all();
            continue;
        }
        if (parsed_ && queue_.empty())
            return;
        cv_.wait(lock);
    }
}

int Stream::Run(int fd, const char* data)
{
    auto piece = [&](std::size_t k) {
        try {
            if (k == 0) {
                xmlDoc* doc = fd >= 0 ? xmlCtxtReadFd(ctxt_, fd, url_.c_str(), nullptr, kParseOptions)
                                      : xmlCtxtReadMemory(ctxt_, data, static_cast<int>(size_), url_.c_str(),
                                                          nullptr, kParseOptions);
                if (doc)  // no document is built; should one come, it goes
                    xmlFreeDoc(doc);
                const bool whole = ctxt_->wellFormed && !entities_ && !too_deep_ && !no_memory_;
                if (whole && filling_)
                    HandOn(false);
                {
                    std::lock_guard<std::mutex> lock(m_);
                    parsed_ = true;
                    drop_ = drop_ || !whole;
                }
                cv_.notify_all();
            }
            Work();
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(m_);
                drop_ = true;
                parsed_ = true;
            }
            cv_.notify_all();
            if (k == 0)
                xmlStopParser(ctxt_);
            throw;
        }
    };
    NParallel::ForEach(NParallel::Threads(), piece);
    if (no_memory_)
        throw std::bad_alloc();
    if (entities_) {
        std::fprintf(stderr, "Data file declares entities in its document type; raw data files have none.\n");
        return -1;
    }
    if (too_deep_) {
        std::fprintf(stderr, "Data file nests elements deeper than %u levels.\n", kMaxDepth);
        return 1;
    }
    return ctxt_->wellFormed ? 0 : 1;
}

// What a parsed file holds, judged and stored into a TaksRawFile.
class Judge {
  public:
    Judge(Stream* s, TaksRawFile* f) : s_(s), f_(f) {}

    int Run()
    {
        if (!s_->has_root)
            return ToErr("Data file has no root element.");
        if (s_->root_name != "data")
            return ToErr("Data file of the wrong type, root node != data");
        if (const int rc = Generation(s_->root))
            return rc;

        f_->daq_time_step = 0;
        f_->incremental = true;
        f_->measured_until = -999;
        f_->temp0 = f_->temp1 = f_->final_setp = -1;
        for (const Par& p : s_->pars)
            Parameter(p);
        if (f_->daq_time_step == 0)
            return ToErr("Data file has no parameter \"daq_time_step\".");
        if (!(f_->daq_time_step > 0) || !std::isfinite(f_->daq_time_step))
            return ToErr("Data file has a parameter \"daq_time_step\" that is no positive number.");

        if (f_->maj_outform <= 2) {
            f_->angles.resize(19);
            for (unsigned j = 0; j < 19; ++j)
                f_->angles[j] = j;
        }
        for (const std::unique_ptr<ArrayText>& a : s_->arrays)
            if (Array(a.get()) < 0)
                return -1;
        return CheckSlots();
    }

  private:
    int Generation(const Attrs& root)
    {
        std::string v;
        if (root.Get("syntax", &v)) {
            if (v != "zoml 4.1")
                return ToErr("Recognition of new syntax not yet implemented");
            if (!root.Get("generator", &v))
                return ToErr("Missing 'generator' information");
            if (v != "dvz 4.1")
                return ToErr("Recognition of new output not yet implemented");
            SetForm(4, 1);
            return 0;
        }
        if (!root.Get("format", &v))  // an older file that names no format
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

    void Parameter(const Par& p)
    {
        const std::string& key = p.key;
        const std::string& value = p.value;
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
    }

    // -1 after a message when the text of a is no run of numbers.
    static int Numbers(const ArrayText* a)
    {
        if (a->why == NNumRead::Stop::end)
            return 0;
        std::printf("!! array text: [%s] is %s\n", a->item.c_str(),
                    a->why == NNumRead::Stop::out_of_range ? "out of range" : "not a number");
        return -1;
    }

    int Array(ArrayText* a)
    {
        const Attrs& at = a->attrs;
        std::string xaxis, contents, categ;
        const bool hx = at.Get("xaxis", &xaxis);
        const bool hc = at.Get("contents", &contents);
        const bool hg = at.Get("categorization", &categ);
        if (!hx && !hc)
            return ToOut("array has neither old axis nor new contents attribute");
        if (hx && hc)
            return ToOut("array has conflicting attributes: old axis and new contents");
        const bool histogram = hc && contents == "histogram" && hg;

        if (hx ? xaxis == "angle" : contents == "detector-info") {
            if (Numbers(a) < 0)
                return -1;
            const std::size_t step = hx ? 2 : 3;
            f_->angles.clear();
            for (std::size_t i = 0; i < a->numbers.size(); i += step)
                f_->angles.push_back(a->numbers[i]);
            return 0;
        }

        int slot;
        if (hx ? xaxis == "energy" : histogram && categ == "energy") {
            std::string half, phase;
            const bool hh = at.Get("halfspace", &half) || at.Get("Doppler_halfspace", &half);
            const bool hp = at.Get("chopper_phase", &phase);
            if (!hh || !hp)
                return ToOut("array with erg axis missing some attribute");
            slot = iaxisE_++;
            if (!(slot % 2 == 0 ? half == "left" : half == "right"))
                ToOut("unexpected halfspace in energy array");
            if (!(slot < 2 ? phase == "refl" : slot < 4 && phase == "open"))
                return ToOut("unexpected chopper_phase in energy array");
        } else if (hx ? xaxis == "chop_phase" : histogram && categ == "chopper_phase") {
            std::string range;
            if (!at.Get("energy_range", &range))
                return ToOut("array with cho axis missing energy_range");
            slot = iaxisP_++;
            if (!(slot == 4 ? range == "elast" : slot == 5 && range == "inela"))
                return ToOut("unexpected energy_range in chopper array");
        } else {
            return ToOut("unexpected array axis");
        }
        if (Numbers(a) < 0)
            return -1;
        f_->rawdata[slot] = std::move(a->numbers);
        return 0;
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
    // The same for the whole records of v, in pieces at the same time when
    // they are many.
    static bool Sound(const std::vector<double>& v, std::size_t len)
    {
        const std::size_t nrec = v.size() / len;
        const std::size_t n = std::clamp<std::size_t>(v.size() >> 18, 1, NParallel::Threads());
        std::vector<char> ok(n);
        NParallel::ForEach(n, [&](std::size_t k) { ok[k] = Sound(v.data(), len, nrec * k / n, nrec * (k + 1) / n); });
        return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
    }

    // The whole records of every slot hold finite numbers, and counts and
    // times that are not negative; numbers after the last whole record (a
    // record that the acquisition did not finish) are named and left out.
    int CheckSlots() const
    {
        const std::size_t len = f_->RecordLength();
        const std::size_t nd = f_->nDet();
        for (unsigned s = 0; s < f_->rawdata.size(); ++s) {
            const std::vector<double>& v = f_->rawdata[s];
            const std::size_t whole = v.size() / len * len;
            if (whole < v.size())
                std::fprintf(stderr, "! raw array %u: %zu numbers after the last whole record of %zu, ignored\n", s,
                             v.size() - whole, len);
            if (Sound(v, len))
                continue;
            for (std::size_t b = 0; b < whole; b += len) {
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

    Stream* s_;
    TaksRawFile* f_;
    int iaxisE_ = 0;  // the next energy slot
    int iaxisP_ = 4;  // the next chopper slot
};

int Read(int fd, const char* data, std::size_t size, const std::string& url, std::size_t batch, TaksRawFile* f)
{
    Stream s(url, size, batch);
    if (const int rc = s.Run(fd, data))
        return rc;
    return Judge(&s, f).Run();
}

}  // namespace

int TaksRawFile::ReadRaw(std::string fnam)
{
    std::string why;
    mystd::FilePtr fp(mystd::fopen_regular(fnam, &why));
    if (!fp) {
        std::fprintf(stderr, "I/O warning : failed to load external entity \"%s\": %s\n", fnam.c_str(),
                     why.c_str());
        return 1;
    }
    struct stat st;
    const std::size_t size = fstat(fileno(fp.get()), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return Read(fileno(fp.get()), nullptr, size, fnam, 0, this);
}

int TaksRawFile::ReadRawMemory(const char* data, std::size_t size, const std::string& url, std::size_t batch)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        return 1;
    return Read(-1, data, size, url, batch, this);
}
