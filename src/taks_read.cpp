// taks_read.cpp: the reader of the spectrometer's raw XML files.
//
// The file is read into memory and parsed there, in place, as a stream of
// parse events (libxml2's SAX2 interface): no document tree is built, and
// the text of an array, which the parser hands on as it meets it, is not
// copied. A text that is not well-formed as parsed in place (a file cut
// short, or one whose encoding libxml2 converts, which it does not do in
// place) is parsed again from libxml2's own buffer, as it reads a file, so
// that the result and libxml2's messages are those of its own reading. While
// the parser goes on, the other pieces of one NParallel::ForEach work on the
// text it has handed on, in three stages:
//
//  - units: a batch of text is cut into units that end just after a
//    separator, and every piece reads the numbers of any unit;
//  - the batch: once all its units are read, one piece at a time takes the
//    batches in order and keeps the numbers of each array as they were read
//    (a vector per unit), so that the records of every slot are known in
//    the order of the text;
//  - blocks: the new whole records of a slot are cut into blocks, and every
//    piece checks the records of any block and makes the rates of the files
//    the command asked for (the quotients count / time, NTaksRates).
//
// The rates need the record layout, which depends on the number of
// detectors: a slot takes that of the last angle array before it (19, or
// what the object held, without one). What the file holds is judged once
// the parse has ended, in the order of the checks below (root, generation,
// parameters, arrays, records), so that the messages and the result are
// those of a reader that held the whole document first; the layout of the
// whole file is known then. Where a slot's layout was not that of the file
// (an angle array after it), its records are checked and its rates made
// once more, from the numbers held, in blocks at the same time.
//
// Text that the parser hands on from a buffer of its own (character
// references, sections, a file beyond 2 GB read a piece at a time, a
// converted encoding) is copied into the batch. The last item of a batch,
// which may go on in the next text, is carried into the next batch, and a
// batch is handed on only when it holds a separator, so that no item is
// cut and no byte is copied more than twice: the reading stays linear in
// the length of the text, whatever its items.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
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
#include "taks_rates.h"

namespace {

using NTaksRates::Layout;
using NTaksRates::Records;
using NTaksRates::Runs;
using NTaksRates::Span;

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

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Zero bytes after a text parsed in place. libxml2 (2.9) moves the start of
// an input that is not its own wrongly when it shrinks it, which it does
// only within 500 bytes of the input's end: the parser stops at the first
// zero byte, so it never comes near the end.
constexpr std::size_t kTail = 1024;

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
    tm.tm_isdst = -1; // daylight saving time as the date has it
    tm.tm_wday = -1;  // set by a successful mktime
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

// The generation that the root's attributes name, into maj and min: null,
// or the message that refuses the file.
const char* Generation(const Attrs& root, int* maj, int* min)
{
    std::string v;
    if (root.Get("syntax", &v)) {
        if (v != "zoml 4.1")
            return "Recognition of new syntax not yet implemented";
        if (!root.Get("generator", &v))
            return "Missing 'generator' information";
        if (v != "dvz 4.1")
            return "Recognition of new output not yet implemented";
        *maj = 4;
        *min = 1;
        return nullptr;
    }
    if (!root.Get("format", &v)) // an older file that names no format
        return "Old file has no format specification";
    if (v == "2007-04-12") {
        *maj = 2;
        *min = 0;
    } else if (v == "2008-03-03") {
        *maj = 3;
        *min = 0;
    } else {
        return "Old file has unexpected format";
    }
    return nullptr;
}

// What an array is, by its attributes.
struct Kind {
    enum What { refused, angle, raw } what = refused; // raw: the array of a raw slot
    int slot = -1;
    std::size_t step = 0;          // angle arrays: every step-th number is an angle
    bool odd_halfspace = false;    // an energy array whose halfspace is not that of its slot
    const char* refusal = nullptr; // why the file is refused at this array
};

// The kind of the array with the attributes at; the energy and chopper
// arrays take the next slot of their counters.
Kind Classify(const Attrs& at, int* iaxisE, int* iaxisP)
{
    Kind k;
    std::string xaxis, contents, categ;
    const bool hx = at.Get("xaxis", &xaxis);
    const bool hc = at.Get("contents", &contents);
    const bool hg = at.Get("categorization", &categ);
    if (!hx && !hc) {
        k.refusal = "array has neither old axis nor new contents attribute";
        return k;
    }
    if (hx && hc) {
        k.refusal = "array has conflicting attributes: old axis and new contents";
        return k;
    }
    const bool histogram = hc && contents == "histogram" && hg;
    if (hx ? xaxis == "angle" : contents == "detector-info") {
        k.what = Kind::angle;
        k.step = hx ? 2 : 3;
        return k;
    }
    if (hx ? xaxis == "energy" : histogram && categ == "energy") {
        std::string half, phase;
        const bool hh = at.Get("halfspace", &half) || at.Get("Doppler_halfspace", &half);
        const bool hp = at.Get("chopper_phase", &phase);
        if (!hh || !hp) {
            k.refusal = "array with erg axis missing some attribute";
            return k;
        }
        k.slot = (*iaxisE)++;
        k.odd_halfspace = !(k.slot % 2 == 0 ? half == "left" : half == "right");
        if (!(k.slot < 2 ? phase == "refl" : k.slot < 4 && phase == "open")) {
            k.refusal = "unexpected chopper_phase in energy array";
            return k;
        }
    } else if (hx ? xaxis == "chop_phase" : histogram && categ == "chopper_phase") {
        std::string range;
        if (!at.Get("energy_range", &range)) {
            k.refusal = "array with cho axis missing energy_range";
            return k;
        }
        k.slot = (*iaxisP)++;
        if (!(k.slot == 4 ? range == "elast" : k.slot == 5 && range == "inela")) {
            k.refusal = "unexpected energy_range in chopper array";
            return k;
        }
    } else {
        k.refusal = "unexpected array axis";
        return k;
    }
    k.what = Kind::raw;
    return k;
}

// An array element: its kind, and the numbers of its text up to the first
// item that is no number (why and item tell of that one).
struct ArrayText {
    Kind kind;
    // Set by the parser when the element begins:
    const ArrayText* angles_before = nullptr; // the last angle array before this one
    const ArrayText* partner = nullptr;       // the first slot of the pair that this one ends

    // The numbers, in the order of the text, as the units were read: chunk
    // c holds the numbers from starts[c] on.
    std::vector<std::vector<double>> chunks;
    std::vector<std::size_t> starts;
    std::size_t count = 0;
    NNumRead::Stop why = NNumRead::Stop::end;
    std::string item; // at most 40 characters of the item at which reading stopped

    // The records of a slot: the layout taken with its first numbers, the
    // records handed to blocks, the first unsound one (once the work ended).
    bool laid = false;
    Layout layout;
    std::size_t blocked = 0;
    std::size_t unsound = kNone;

    // Number i.
    double At(std::size_t i) const
    {
        const std::size_t c =
            static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
        return chunks[c][i - starts[c]];
    }
    // The spans of numbers [from, to).
    std::vector<Span> Spans(std::size_t from, std::size_t to) const
    {
        std::vector<Span> v;
        std::size_t c =
            static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin()) -
            1;
        for (std::size_t i = from; i < to; ++c) {
            const std::size_t b = i - starts[c];
            const std::size_t n = std::min(chunks[c].size() - b, to - i);
            v.push_back({chunks[c].data() + b, n});
            i += n;
        }
        return v;
    }
    // All numbers in one vector; the chunks go.
    std::vector<double> Take()
    {
        std::vector<double> v;
        v.reserve(count);
        for (std::vector<double>& c : chunks) {
            v.insert(v.end(), c.begin(), c.end());
            std::vector<double>().swap(c);
        }
        Drop();
        return v;
    }
    void Drop()
    {
        std::vector<std::vector<double>>().swap(chunks);
        starts.clear();
    }
};

// Records [r0, r1) of a slot: their check and the runs of the rates made
// from them, alone (single) and, for the second slot of a pair, with the
// same records of the first (average, records r0 .. pr1-1).
struct Block {
    ArrayText* a;
    std::size_t r0, r1, pr1;
    std::vector<Span> own, first;
    bool single = false;
    std::size_t unsound = kNone;
    Runs single_runs, average_runs;
};

struct Par {
    std::string key, value;
};

// Array text that the parser gathered, cut into units, and what the
// readers made of each unit.
struct Batch {
    // A piece of the text of one array: in the input (p) or copied into
    // text (from at). The pieces of an array in a batch follow each other
    // with a separator at the end of one or at the start of the next, so no
    // item is cut; sep: the bytes of the piece up to its last separator
    // (0: none).
    struct Seg {
        ArrayText* a;
        const char* p;
        std::size_t at, n, sep;
    };
    struct Unit {
        ArrayText* a;
        const char* b;
        const char* e;
    };
    struct Read {
        std::vector<double> v;
        NNumRead::Stop why = NNumRead::Stop::end;
        std::string item;
    };
    std::string text;
    std::vector<Seg> segs;
    std::size_t bytes = 0; // of all pieces
    std::vector<Unit> units;
    std::vector<Read> read;  // one per unit
    std::size_t taken = 0;   // units a piece has taken to read
    std::size_t pending = 0; // units not read yet

    const char* Of(const Seg& g) const { return g.p ? g.p : text.data() + g.at; }
    void Reset()
    {
        text.clear();
        segs.clear();
        units.clear();
        bytes = 0;
    }
};

// Where the parser reads the file from.
struct Input {
    int fd = -1;                // an open file, read by libxml2 a piece at a time
    const char* data = nullptr; // else the text in memory (kTail zero bytes after it, unless stream)
    std::size_t size = 0;
    bool stream = false; // read by libxml2 a piece at a time all the same
};

// The parse of one file into its root, parameters and arrays, with the
// numbers of the arrays read, their records checked and the rates made by
// the pieces of one NParallel::ForEach: piece 0 parses, and hands the array
// text on a batch at a time; every piece (piece 0 once the parse has ended)
// reads units, takes batches in order and works on blocks. The parser
// never waits for the others, so the pieces may also run one after the
// other.
class Stream {
  public:
    // batch: the array text handed on at a time (0: the reader's own size);
    // want: the rate files to make (null: none); held_nd: the detectors of
    // the object read into, for files with a time per detector and no angle
    // array.
    Stream(const std::string& url, std::size_t batch, const std::array<bool, 8>* want, std::size_t held_nd)
        : url_(url), batch_(batch ? batch : kBatch), held_nd_(held_nd)
    {
        if (want)
            want_ = *want;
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
        if (ctxt_->myDoc) // made by the parser for a declared entity
            xmlFreeDoc(ctxt_->myDoc);
        xmlFreeParserCtxt(ctxt_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Parses the input, the numbers of the arrays read on the way:
    //   0  parsed; the contents are below;
    //   1  not well-formed, or nested too deep (a message on standard
    //      error);
    //  -1  an entity is declared (a message on standard error);
    //   2  (a text in memory parsed in place) not well-formed as parsed in
    //      place: to be parsed again from libxml2's own buffer, in a Stream
    //      of its own (nothing was printed; that parse says why). So is a
    //      text whose encoding libxml2 converts: libxml2 (2.9) converts an
    //      input that is not its own only as far as its first buffer goes.
    // std::bad_alloc when the memory is short.
    static constexpr int kAgain = 2;
    int Run(const Input& in);

    bool has_root = false;
    std::string root_name;
    Attrs root;
    std::vector<Par> pars;
    std::vector<std::unique_ptr<ArrayText>> arrays;
    // Whether two slots took different layouts, so that the layout of
    // one of them is not the file's.
    bool layouts_differ = false;

    // The runs of the rates of file o, in order.
    std::vector<const Runs*> RunsOf(int o) const
    {
        std::vector<const Runs*> v;
        for (const std::unique_ptr<Block>& k : blocks_) {
            const int s = k->a->kind.slot;
            if (o < 6 ? s == o && k->single : s == 2 * (o - 6) + 1 && k->pr1 > k->r0)
                v.push_back(o < 6 ? &k->single_runs : &k->average_runs);
        }
        return v;
    }
    // The blocks go, with the runs of their rates; the numbers stay.
    void DropBlocks() { std::vector<std::unique_ptr<Block>>().swap(blocks_); }
    // Where the layout taken while reading is not l, the file's: every slot
    // laid out with l, its records checked and its rates made again from
    // the numbers held, in blocks at the same time (not from a piece).
    void LayOutAgain(const Layout& l);

  private:
    static Stream* Of(void* ctx) { return static_cast<Stream*>(static_cast<xmlParserCtxt*>(ctx)->_private); }

    // Stops the parse for good.
    void Stop(bool* flag)
    {
        *flag = true;
        xmlStopParser(ctxt_);
    }

    void Parse(const Input& in);
    // Prints what libxml2 reported while it parsed, unless the text is to be
    // parsed again.
    void Report();

    // The callbacks of the parser, which never let an exception through it.
    static void StartElement(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                             const xmlChar**, int nattr, int, const xmlChar** attrs)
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
        if (!s->current_ || s->depth_ != 2 || len <= 0)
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

    void Start(const char* name, const xmlChar** attrs, int nattr);
    void Text(const char* p, std::size_t n);
    void Put(const char* p, std::size_t n, bool stable);
    // Moves the last item of the batch's last piece, which lies in the input,
    // into the batch's text.
    static void CopyLastItem(Batch* b);

    // An empty batch: one whose numbers were taken, or a new one.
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
        std::lock_guard<std::mutex> lock(m_);
        all_.push_back(std::move(b));
        return all_.back().get();
    }

    // The batch being filled cut into units and handed on; with open, the
    // last item of the array being read may go on, and moves to a new batch.
    void HandOn(bool open);

    // The work of every piece: reading units, taking batches, working on
    // blocks; back when the parse has ended and every batch and block is
    // done, or the work is dropped.
    void Work();
    static void ReadUnit(Batch* b, std::size_t u);
    // The numbers of b's units to their arrays, in order; the new blocks.
    std::vector<Block*> TakeNumbers(Batch* b);
    void Lay(ArrayText* a);
    void NewBlocks(ArrayText* a, std::vector<Block*>* out);
    static void WorkOn(Block* k);
    // The first unsound record of every slot, from its blocks.
    void NoteUnsound();
    bool Done() const
    {
        return parsed_ && queue_.empty() && !consuming_ && blocks_todo_.empty() && computing_ == 0;
    }
    // Wakes pieces that wait, for work of so many tasks.
    void Wake(std::size_t work);

    xmlParserCtxt* ctxt_;
    std::string url_;
    std::size_t batch_;
    std::array<bool, 8> want_{};
    std::size_t held_nd_;
    // The input's text, where it stays in place for the whole parse.
    std::uintptr_t stable_b_ = 0, stable_e_ = 0;

    // The parser's.
    unsigned depth_ = 0;
    ArrayText* current_ = nullptr; // the array whose element is open
    Batch* filling_ = nullptr;     // the batch the parser gathers into
    bool entities_ = false, too_deep_ = false, no_memory_ = false;
    bool again_ = false; // parsed in place, to be parsed again from libxml2's buffer
    std::string held_;   // what libxml2 reported meanwhile
    xmlGenericErrorFunc report_ = nullptr;
    void* report_to_ = nullptr;
    int iaxisE_ = 0, iaxisP_ = 4; // the next energy and chopper slots
    const ArrayText* last_angles_ = nullptr;
    std::array<const ArrayText*, 6> slot_arrays_{};
    Layout base_; // the layout of a slot without an angle array before it

    // Kept by the piece that takes the batches (one at a time).
    std::vector<std::unique_ptr<Block>> blocks_;
    bool laid_any_ = false;
    Layout first_layout_;

    // Shared by the pieces, under m_.
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Batch>> all_; // every batch made
    std::vector<Batch*> spare_;               // batches free to fill
    std::deque<Batch*> queue_;                // handed on, to be taken in this order
    std::size_t reading_ = 0;                 // the first batch of queue_ with units not taken
    std::deque<Block*> blocks_todo_;          // blocks not taken yet
    std::size_t computing_ = 0;               // blocks being worked on
    std::size_t waiting_ = 0;                 // pieces waiting for work
    bool parsed_ = false;                     // the parser hands on no more
    bool consuming_ = false;                  // a piece takes queue_'s first batch
    bool drop_ = false;                       // nothing more is to be done
};

void Stream::Start(const char* name, const xmlChar** attrs, int nattr)
{
    if (++depth_ > kMaxDepth) {
        Stop(&too_deep_);
        return;
    }
    if (depth_ == 1) {
        has_root = true;
        root_name = name;
        root.Set(attrs, nattr);
        int maj = 0, min = 0;
        Generation(root, &maj, &min);
        base_.perdet = maj > 2;
        base_.nd = maj <= 2 ? 19 : held_nd_;
        return;
    }
    if (depth_ != 2)
        return;
    Attrs a;
    if (std::strcmp(name, "par") == 0) {
        a.Set(attrs, nattr);
        Par p;
        if (a.Get("key", &p.key) && a.Get("value", &p.value))
            pars.push_back(std::move(p));
    } else if (std::strcmp(name, "array") == 0) {
        a.Set(attrs, nattr);
        auto t = std::make_unique<ArrayText>();
        t->kind = Classify(a, &iaxisE_, &iaxisP_);
        t->angles_before = last_angles_;
        const int s = t->kind.slot;
        if (t->kind.what == Kind::raw) {
            slot_arrays_[s] = t.get();
            if (s == 1 || s == 3)
                t->partner = slot_arrays_[s - 1];
        }
        if (t->kind.what == Kind::angle)
            last_angles_ = t.get();
        // The text of an array that refuses the file is not needed.
        current_ = t->kind.what == Kind::refused ? nullptr : t.get();
        arrays.push_back(std::move(t));
    }
}

void Stream::Text(const char* p, std::size_t n)
{
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    if (!(at >= stable_b_ && at < stable_e_ && n <= stable_e_ - at)) {
        Put(p, n, false);
        return;
    }
    // Text in place may be long: it is handed on a batch at a time, so that
    // the readers begin while the rest is cut.
    while (n > 0) {
        const std::size_t have = filling_ ? filling_->bytes : 0;
        const std::size_t k = std::min(n, have < batch_ ? batch_ - have : batch_);
        Put(p, k, true);
        p += k;
        n -= k;
    }
}

// The last separator of [p + from, p + n) as the bytes up to it: sep when
// there is none.
std::size_t LastSeparator(const char* p, std::size_t from, std::size_t n, std::size_t sep)
{
    for (std::size_t i = n; i > from; --i)
        if (IsSeparator(p[i - 1]))
            return i;
    return sep;
}

void Stream::CopyLastItem(Batch* b)
{
    Batch::Seg& g = b->segs.back();
    ArrayText* a = g.a;
    const std::size_t tail = g.n - g.sep;
    const std::size_t at = b->text.size();
    b->text.append(g.p + g.sep, tail);
    g.n = g.sep;
    if (g.n == 0)
        b->segs.pop_back();
    b->segs.push_back({a, nullptr, at, tail, 0});
}

void Stream::Put(const char* p, std::size_t n, bool stable)
{
    if (!filling_)
        filling_ = TakeBatch();
    Batch& b = *filling_;
    b.bytes += n;
    Batch::Seg* last = !b.segs.empty() && b.segs.back().a == current_ ? &b.segs.back() : nullptr;
    if (last && stable && last->p && last->p + last->n == p) {
        // The text goes on where it stands.
        const std::size_t was = last->n;
        last->n += n;
        last->sep = LastSeparator(last->p, was, last->n, last->sep);
    } else {
        if (last && last->n > 0 && !IsSeparator(b.Of(*last)[last->n - 1]) && !IsSeparator(*p)) {
            // An item goes on in this text: its two parts are joined in the
            // batch's text (an item that is not in place is copied once).
            if (last->p)
                CopyLastItem(&b);
            std::size_t head = 0;
            while (head < n && !IsSeparator(p[head]))
                ++head;
            b.text.append(p, head);
            b.segs.back().n += head;
            p += head;
            n -= head;
            last = &b.segs.back();
        }
        if (n > 0) {
            if (stable) {
                b.segs.push_back({current_, p, 0, n, 0});
            } else if (last && !last->p) {
                b.text.append(p, n);
                last->n += n;
            } else {
                b.segs.push_back({current_, nullptr, b.text.size(), n, 0});
                b.text.append(p, n);
            }
            Batch::Seg& g = b.segs.back();
            g.sep = LastSeparator(b.Of(g), g.n - n, g.n, g.sep);
        }
    }
    if (b.bytes >= batch_)
        HandOn(true);
}

void Stream::HandOn(bool open)
{
    Batch* b = filling_;
    Batch* next = nullptr;
    if (open && !b->segs.empty() && b->segs.back().a == current_) {
        Batch::Seg& g = b->segs.back();
        if (g.sep < g.n) {
            // A batch of one item that grows is handed on once the item ends.
            if (b->segs.size() == 1 && g.sep == 0)
                return;
            next = TakeBatch();
            const std::size_t tail = g.n - g.sep;
            if (g.p) {
                next->segs.push_back({g.a, g.p + g.sep, 0, tail, 0});
            } else {
                next->segs.push_back({g.a, nullptr, 0, tail, 0});
                next->text.assign(b->text.data() + g.at + g.sep, tail);
            }
            next->bytes = tail;
            g.n = g.sep;
            b->bytes -= tail;
            if (g.n == 0)
                b->segs.pop_back();
        }
    }
    filling_ = next;
    for (const Batch::Seg& g : b->segs) {
        const char* t = b->Of(g);
        const char* e = t + g.n;
        for (const char* u = t; u < e;) {
            const char* ue = u + std::min<std::size_t>(kUnit, static_cast<std::size_t>(e - u));
            if (ue < e) {
                while (ue < e && !IsSeparator(*ue))
                    ++ue;
                ue += ue < e;
            }
            b->units.push_back({g.a, u, ue});
            u = ue;
        }
    }
    // Room for the numbers of every unit (an item and a separator each), made
    // here on the parser's thread, where the memory of vectors dropped before
    // is at hand (a thread allocates from an arena of its own). Pages never
    // written to are never touched.
    if (b->read.size() < b->units.size())
        b->read.resize(b->units.size());
    for (std::size_t u = 0; u < b->units.size(); ++u) {
        Batch::Read& r = b->read[u];
        r.v.clear();
        r.v.reserve(static_cast<std::size_t>(b->units[u].e - b->units[u].b) / 2 + 1);
    }
    const std::size_t units = b->units.size(); // (b is the pieces' once handed on)
    b->pending = units;
    b->taken = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        queue_.push_back(b);
    }
    Wake(units);
}

void Stream::ReadUnit(Batch* b, std::size_t u)
{
    const Batch::Unit& unit = b->units[u];
    Batch::Read& r = b->read[u];
    const NNumRead::DoublesRead got = NNumRead::ReadDoubles(unit.b, unit.e, &r.v);
    r.why = got.why;
    if (got.why != NNumRead::Stop::end)
        r.item = ItemAt(got.stop, unit.e);
}

// The layout of a slot as its first numbers come: that of the last angle
// array before it, whose numbers have all been taken by now.
void Stream::Lay(ArrayText* a)
{
    a->laid = true;
    a->layout = base_;
    if (const ArrayText* g = a->angles_before)
        a->layout.nd = (g->count + g->kind.step - 1) / g->kind.step;
    if (!laid_any_)
        first_layout_ = a->layout;
    else if (!(a->layout == first_layout_))
        layouts_differ = true;
    laid_any_ = true;
}

void Stream::NewBlocks(ArrayText* a, std::vector<Block*>* out)
{
    if (a->why != NNumRead::Stop::end || layouts_differ)
        return; // the file is refused, or the slots are laid out again after the parse
    const std::size_t len = a->layout.Len();
    const std::size_t whole = a->count / len;
    const int s = a->kind.slot;
    const bool single = want_[s];
    const ArrayText* p = (s == 1 || s == 3) && want_[6 + s / 2] ? a->partner : nullptr;
    const std::size_t pwhole = p && p->why == NNumRead::Stop::end ? p->count / len : 0;
    const std::size_t per = NTaksRates::BlockRecords(len);
    for (std::size_t r0 = a->blocked; r0 < whole;) {
        auto k = std::make_unique<Block>();
        k->a = a;
        k->r0 = r0;
        k->r1 = std::min(whole, r0 + per);
        k->pr1 = std::clamp(pwhole, r0, k->r1);
        k->own = a->Spans(r0 * len, k->r1 * len);
        if (k->pr1 > r0)
            k->first = p->Spans(r0 * len, k->pr1 * len);
        k->single = single;
        r0 = k->r1;
        out->push_back(k.get());
        blocks_.push_back(std::move(k));
    }
    a->blocked = whole;
}

std::vector<Block*> Stream::TakeNumbers(Batch* b)
{
    std::vector<Block*> made;
    ArrayText* last = nullptr;
    auto blocks_of = [&](ArrayText* a) {
        if (a && a->kind.what == Kind::raw)
            NewBlocks(a, &made);
    };
    for (std::size_t u = 0; u < b->units.size(); ++u) {
        ArrayText* a = b->units[u].a;
        if (a != last) {
            blocks_of(last);
            last = a;
        }
        if (a->why != NNumRead::Stop::end)
            continue;
        Batch::Read& r = b->read[u];
        if (a->kind.what == Kind::raw && !a->laid)
            Lay(a);
        if (!r.v.empty()) {
            a->starts.push_back(a->count);
            a->count += r.v.size();
            a->chunks.push_back(std::move(r.v));
            r.v = {};
        }
        if (r.why != NNumRead::Stop::end) {
            a->why = r.why;
            a->item = r.item;
        }
    }
    blocks_of(last);
    return made;
}

void Stream::WorkOn(Block* k)
{
    const Layout& l = k->a->layout;
    const std::size_t len = l.Len(), n = k->r1 - k->r0;
    const std::size_t bad = NTaksRates::FirstUnsound(Records(k->own.data(), len), n, len);
    if (bad < n) {
        k->unsound = k->r0 + bad; // the file is refused: no rates
        return;
    }
    if (k->single)
        NTaksRates::Compute(l, Records(k->own.data(), len), nullptr, n, &k->single_runs);
    if (k->pr1 > k->r0) {
        Records second(k->own.data(), len);
        NTaksRates::Compute(l, Records(k->first.data(), len), &second, k->pr1 - k->r0, &k->average_runs);
    }
}

void Stream::Work()
{
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        if (drop_)
            return;
        if (!consuming_ && !queue_.empty() && queue_.front()->pending == 0) {
            Batch* b = queue_.front();
            queue_.pop_front();
            reading_ -= reading_ > 0; // (a batch without units may go before its turn to be read)
            consuming_ = true;
            lock.unlock();
            const std::vector<Block*> made = TakeNumbers(b);
            b->Reset();
            lock.lock();
            consuming_ = false;
            spare_.push_back(b);
            blocks_todo_.insert(blocks_todo_.end(), made.begin(), made.end());
            Wake(Done() ? waiting_ : made.size());
            continue;
        }
        if (!blocks_todo_.empty()) {
            Block* k = blocks_todo_.front();
            blocks_todo_.pop_front();
            ++computing_;
            lock.unlock();
            WorkOn(k);
            lock.lock();
            --computing_;
            if (Done())
                Wake(waiting_);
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
            --b->pending; // the piece that ends a batch goes on to take it, when it is the first
            continue;
        }
        if (Done())
            return;
        ++waiting_;
        cv_.wait(lock);
        --waiting_;
    }
}

void Stream::Wake(std::size_t work)
{
    if (work == 0)
        return;
    if (work == 1)
        cv_.notify_one();
    else
        cv_.notify_all();
}

// libxml2's read of a text in memory a piece at a time, as from a file.
struct MemoryReader {
    const char* p;
    std::size_t left;
    static int Read(void* ctx, char* buf, int len)
    {
        MemoryReader* m = static_cast<MemoryReader*>(ctx);
        const std::size_t n = std::min(m->left, static_cast<std::size_t>(std::max(len, 0)));
        if (n > 0)
            std::memcpy(buf, m->p, n);
        m->p += n;
        m->left -= n;
        return static_cast<int>(n);
    }
    static int Close(void*) { return 0; }
};

// What libxml2 reports while it parses, held until the parse has ended and
// it is known whether it stands.
void Hold(void* ctx, const char* fmt, ...)
{
    std::string* held = static_cast<std::string*>(ctx);
    char small[512];
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        held->append(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
        const std::size_t at = held->size();
        held->resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(held->data() + at, static_cast<std::size_t>(n) + 1, fmt, again);
        held->resize(at + static_cast<std::size_t>(n));
    }
    va_end(again);
    va_end(ap);
}

void Stream::Parse(const Input& in)
{
    // libxml2's messages (on this thread, the calling thread) are held while
    // it parses, and printed once the pieces have ended.
    report_ = xmlGenericError;
    report_to_ = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(&held_, Hold);
    xmlDoc* doc = nullptr;
    if (in.fd >= 0) {
        doc = xmlCtxtReadFd(ctxt_, in.fd, url_.c_str(), nullptr, kParseOptions);
    } else if (in.stream) {
        MemoryReader m{in.data, in.size};
        doc = xmlCtxtReadIO(ctxt_, MemoryReader::Read, MemoryReader::Close, &m, url_.c_str(), nullptr,
                            kParseOptions);
    } else {
        // As xmlCtxtReadMemory, but over the text where it stands: the
        // parser reads it without a copy, and the text it hands on lies in
        // it.
        xmlCtxtReset(ctxt_);
        xmlParserInputBuffer* buf = xmlParserInputBufferCreateStatic(
            in.data, static_cast<int>(in.size + kTail), XML_CHAR_ENCODING_NONE);
        xmlParserInput* input = buf ? xmlNewIOInputStream(ctxt_, buf, XML_CHAR_ENCODING_NONE) : nullptr;
        if (!input) {
            if (buf)
                xmlFreeParserInputBuffer(buf);
            xmlSetGenericErrorFunc(report_to_, report_);
            throw std::bad_alloc();
        }
        inputPush(ctxt_, input);
        xmlCtxtUseOptions(ctxt_, kParseOptions);
        if (!input->filename)
            input->filename =
                reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url_.c_str())));
        stable_b_ = reinterpret_cast<std::uintptr_t>(in.data);
        stable_e_ = stable_b_ + in.size;
        xmlParseDocument(ctxt_);
        doc = ctxt_->myDoc;
        ctxt_->myDoc = nullptr;
        again_ = !ctxt_->wellFormed && !entities_ && !too_deep_ && !no_memory_;
    }
    xmlSetGenericErrorFunc(report_to_, report_);
    if (doc) // no document is built; should one come, it goes
        xmlFreeDoc(doc);
}

void Stream::Report()
{
    if (!again_ && !held_.empty() && report_)
        report_(report_to_, "%s", held_.c_str());
    held_.clear();
}

int Stream::Run(const Input& in)
{
    auto piece = [&](std::size_t k) {
        try {
            if (k == 0) {
                Parse(in);
                const bool whole = ctxt_->wellFormed && !entities_ && !too_deep_ && !no_memory_ && !again_;
                current_ = nullptr;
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
    // A piece for every batch that the input can hold: a small file is read
    // on this thread alone.
    const std::size_t pieces = in.fd >= 0
                                   ? NParallel::Threads()
                                   : std::clamp<std::size_t>(in.size / kBatch + 1, 1, NParallel::Threads());
    try {
        NParallel::ForEach(pieces, piece);
    } catch (...) {
        Report();
        throw;
    }
    Report();
    if (no_memory_)
        throw std::bad_alloc();
    if (again_)
        return kAgain;
    if (entities_) {
        std::fprintf(stderr, "Data file declares entities in its document type; raw data files have none.\n");
        return -1;
    }
    if (too_deep_) {
        std::fprintf(stderr, "Data file nests elements deeper than %u levels.\n", kMaxDepth);
        return 1;
    }
    if (!ctxt_->wellFormed)
        return 1;
    NoteUnsound();
    return 0;
}

void Stream::NoteUnsound()
{
    for (const std::unique_ptr<Block>& k : blocks_)
        if (k->unsound != kNone)
            k->a->unsound = std::min(k->a->unsound, k->unsound);
}

void Stream::LayOutAgain(const Layout& l)
{
    bool held = !layouts_differ;
    for (const std::unique_ptr<ArrayText>& a : arrays)
        if (a->laid && !(a->layout == l))
            held = false;
    if (held)
        return;
    DropBlocks();
    layouts_differ = false;
    std::vector<Block*> todo;
    for (const std::unique_ptr<ArrayText>& a : arrays) {
        if (!a->laid)
            continue;
        a->layout = l;
        a->blocked = 0;
        a->unsound = kNone;
        NewBlocks(a.get(), &todo);
    }
    NParallel::ForEach(todo.size(), [&](std::size_t k) { WorkOn(todo[k]); });
    NoteUnsound();
}

// What a parsed file holds, judged and stored into a TaksRawFile, and the
// rates made while it was read, when they hold.
class Judge {
  public:
    Judge(Stream* s, TaksRawFile* f, TaksRates* rates) : s_(s), f_(f), rates_(rates) {}

    int Run()
    {
        if (!s_->has_root)
            return ToErr("Data file has no root element.");
        if (s_->root_name != "data")
            return ToErr("Data file of the wrong type, root node != data");
        int maj = 0, min = 0;
        if (const char* refusal = Generation(s_->root, &maj, &min))
            return ToErr(refusal);
        f_->maj_syntax = f_->maj_outform = maj;
        f_->min_syntax = f_->min_outform = min;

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
        Keep();
        return CheckSlots();
    }

    // Whether the rates made while reading are the file's (its slots are
    // then left empty).
    bool Made() const { return made_; }
    const std::array<ArrayText*, 6>& Slots() const { return slot_; }

  private:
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
        const Kind& k = a->kind;
        if (k.odd_halfspace)
            ToOut("unexpected halfspace in energy array");
        if (k.refusal)
            return ToOut(k.refusal);
        if (Numbers(a) < 0)
            return -1;
        if (k.what == Kind::angle) {
            f_->angles.clear();
            for (std::size_t c = 0; c < a->chunks.size(); ++c) {
                const std::size_t s = a->starts[c];
                for (std::size_t i = (s + k.step - 1) / k.step * k.step; i < s + a->chunks[c].size();
                     i += k.step)
                    f_->angles.push_back(a->chunks[c][i - s]);
            }
            return 0;
        }
        slot_[k.slot] = a;
        return 0;
    }

    // Checks the records and makes the rates again where the layout taken
    // while reading is not the file's, and keeps the slots when the rates
    // are not made.
    void Keep()
    {
        s_->LayOutAgain({f_->nDet(), f_->TimePerDetector()});
        // The files must come from this file's slots alone (a slot it does
        // not fill keeps what it held).
        made_ = rates_ != nullptr;
        for (int o = 0; made_ && o < 8; ++o) {
            if (!rates_->want[o])
                continue;
            const int s0 = o < 6 ? o : 2 * (o - 6), s1 = o < 6 ? o : s0 + 1;
            for (int s = s0; s <= s1; ++s)
                if (!slot_[s] && !f_->rawdata[s].empty())
                    made_ = false;
        }
        if (rates_)
            for (int s = 0; s < 6; ++s)
                rates_->slot_sizes[s] = slot_[s] ? slot_[s]->count : f_->rawdata[s].size();
        if (!made_)
            s_->DropBlocks(); // (their rates, before the numbers are joined)
        for (int s = 0; s < 6; ++s) {
            if (!slot_[s])
                continue;
            if (made_)
                std::vector<double>().swap(f_->rawdata[s]);
            else
                f_->rawdata[s] = slot_[s]->Take();
        }
    }

    // The whole records of every slot hold finite numbers, and counts and
    // times that are not negative; numbers after the last whole record (a
    // record that the acquisition did not finish) are named and left out.
    // The slots that the file fills were checked in blocks; the others are
    // checked here.
    int CheckSlots() const
    {
        const std::size_t len = f_->RecordLength();
        const std::size_t nd = f_->nDet();
        for (unsigned s = 0; s < f_->rawdata.size(); ++s) {
            const ArrayText* a = slot_[s];
            const std::vector<double>& v = f_->rawdata[s];
            const std::size_t size = a ? a->count : v.size();
            const std::size_t whole = size / len;
            if (whole * len < size)
                std::fprintf(stderr,
                             "! raw array %u: %zu numbers after the last whole record of %zu, ignored\n", s,
                             size - whole * len, len);
            const Span all{v.data(), v.size()};
            const std::size_t r = a ? a->unsound : NTaksRates::FirstUnsound(Records(&all, len), whole, len);
            if (r == kNone || r == whole)
                continue;
            for (std::size_t k = 0; k < len; ++k) {
                // The numbers are in the slot unless the rates were made.
                const double x = a && made_ ? a->At(r * len + k) : v[r * len + k];
                if (std::isfinite(x) && (k == 0 || x >= 0))
                    continue;
                const char* what = k == 0 ? "x" : k <= nd ? "count" : "time";
                std::printf("!! raw array %u, record %zu: %s %g is %s\n", s, r, what, x,
                            std::isfinite(x) ? "negative" : "not finite");
                return -1;
            }
        }
        return 0;
    }

    Stream* s_;
    TaksRawFile* f_;
    TaksRates* rates_;
    std::array<ArrayText*, 6> slot_{};
    bool made_ = false;
};

int Read(const Input& in, std::unique_ptr<char[]>* text, const std::string& url, std::size_t batch,
         TaksRawFile* f, TaksRates* rates)
{
    if (rates) {
        rates->made = false;
        for (std::vector<CScan>& v : rates->files)
            v.clear();
    }
    auto stream = std::make_unique<Stream>(url, batch, rates ? &rates->want : nullptr, f->nDet());
    int rc = stream->Run(in);
    if (rc == Stream::kAgain) {
        Input again = in;
        again.stream = true;
        stream = std::make_unique<Stream>(url, batch, rates ? &rates->want : nullptr, f->nDet());
        rc = stream->Run(again);
    }
    if (text)
        text->reset(); // the text is read
    if (rc)
        return rc;
    Stream& s = *stream;
    Judge judge(&s, f, rates);
    if (const int r = judge.Run())
        return r;
    if (!judge.Made())
        return 0;
    for (ArrayText* a : judge.Slots())
        if (a)
            a->Drop();
    const Layout l{f->nDet(), f->TimePerDetector()};
    for (int o = 0; o < 8; ++o) {
        if (!rates->want[o])
            continue;
        rates->files[o].assign(l.nd, CScan());
        NTaksRates::Append(l, f->daq_time_step, s.RunsOf(o), rates->files[o].data());
    }
    rates->made = true;
    return 0;
}

// The bytes of the open file fd, of size bytes, read in pieces at the same
// time into memory with a zero byte after them. False when the file cannot
// be read so (then libxml2 reads it from fd and reports what fails); a file
// that got shorter meanwhile ends where it ended.
bool ReadWhole(int fd, std::size_t size, std::unique_ptr<char[]>* text, std::size_t* got)
{
    std::unique_ptr<char[]> buf(new char[size + kTail]);
    const std::size_t n = std::clamp<std::size_t>(size >> 20, 1, NParallel::Threads());
    std::vector<std::size_t> end(n);
    std::vector<char> failed(n, 0);
    NParallel::ForEach(n, [&](std::size_t k) {
        std::size_t at = size * k / n;
        const std::size_t e = size * (k + 1) / n;
        while (at < e) {
            const ssize_t r = ::pread(fd, buf.get() + at, e - at, static_cast<off_t>(at));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                failed[k] = 1;
                break;
            }
            if (r == 0)
                break;
            at += static_cast<std::size_t>(r);
        }
        end[k] = at;
    });
    std::size_t len = size;
    for (std::size_t k = 0; k < n; ++k) {
        if (failed[k])
            return false;
        if (end[k] < size * (k + 1) / n) {
            len = end[k];
            break;
        }
    }
    std::memset(buf.get() + len, 0, kTail);
    *text = std::move(buf);
    *got = len;
    return true;
}

} // namespace

int TaksRawFile::ReadRaw(std::string fnam) { return ReadRaw(std::move(fnam), nullptr); }

int TaksRawFile::ReadRaw(std::string fnam, TaksRates* rates)
{
    std::string why;
    mystd::FilePtr fp(mystd::fopen_regular(fnam, &why));
    if (!fp) {
        std::fprintf(stderr, "I/O warning : failed to load external entity \"%s\": %s\n", fnam.c_str(),
                     why.c_str());
        return 1;
    }
    const int fd = fileno(fp.get());
    struct stat st;
    Input in;
    std::unique_ptr<char[]> text;
    if (fstat(fd, &st) == 0 && st.st_size >= 0 &&
        static_cast<unsigned long long>(st.st_size) <= INT_MAX - kTail &&
        ReadWhole(fd, static_cast<std::size_t>(st.st_size), &text, &in.size)) {
        in.data = text.get();
    } else {
        in.fd = fd;
    }
    return Read(in, &text, fnam, 0, this, rates);
}

int TaksRawFile::ReadRawMemory(const char* data, std::size_t size, const std::string& url, std::size_t batch,
                               bool stream, TaksRates* rates)
{
    if (size >= static_cast<std::size_t>(INT_MAX))
        return 1;
    Input in;
    in.size = size;
    in.stream = stream || size > INT_MAX - kTail;
    std::unique_ptr<char[]> text;
    if (in.stream) {
        in.data = data;
    } else {
        text.reset(new char[size + kTail]);
        if (size > 0)
            std::memcpy(text.get(), data, size);
        std::memset(text.get() + size, 0, kTail);
        in.data = text.get();
    }
    return Read(in, &text, url, batch, this, rates);
}

void TaksRates::MakeFrom(const TaksRawFile& f)
{
    const NTaksRates::Layout l{f.nDet(), f.TimePerDetector()};
    for (int s = 0; s < 6; ++s)
        slot_sizes[s] = f.rawdata[s].size();
    for (int o = 0; o < 8; ++o) {
        files[o].clear();
        if (!want[o])
            continue;
        files[o].assign(l.nd, CScan());
        if (o < 6)
            NTaksRates::FromSlots(l, f.daq_time_step, f.rawdata[o], nullptr, files[o].data());
        else
            NTaksRates::FromSlots(l, f.daq_time_step, f.rawdata[2 * (o - 6)], &f.rawdata[2 * (o - 6) + 1],
                                  files[o].data());
    }
}
