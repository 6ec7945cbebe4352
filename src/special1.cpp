// The mosaic-crystal Monte-Carlo simulation (_km).
#include "special1.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "rng.h"
#include "scan.h"

namespace NSpecial {

Special1Answers special1_answers;

namespace {

// The length of the lattice vector of a mosaic block, and its square.
constexpr double kT = 1.872999;
constexpr double kT2 = 3.5081252540010004;
// The wave number of the outgoing beam at zero offset.
constexpr double kKf = 1.00195;
// The wave number per unit of chopper speed.
constexpr double kKvPerSpeed = 0.001587;

// The trace goes out in blocks of this size, never line by line.
constexpr size_t kBlock = size_t(1) << 18;
// Room for the longest line: an index and six numbers of at most 330
// characters each.
constexpr size_t kLineRoom = 8 * 330;

// The trace in blocks. A block that cannot be written (a full disk, the
// file-size limit) ends the trace: one message on the standard error, since
// the trace's own stream is what failed, and the simulation goes on without
// formatting lines that nobody receives.
class TraceBuffer {
  public:
    explicit TraceBuffer(FILE* f) : f_(f), buf_(f ? kBlock : 0)
    {
        // Only a failure of this trace counts, not an earlier one of the
        // stream.
        if (f_)
            std::clearerr(f_);
    }
    ~TraceBuffer() { flush(); }
    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    bool on() const { return f_ != nullptr; }
    // Where the next line goes, with room for kLineRoom characters.
    char* line()
    {
        if (n_ + kLineRoom > buf_.size())
            flush();
        return buf_.data() + n_;
    }
    void done(char* end) { n_ = static_cast<size_t>(end - buf_.data()); }
    void flush()
    {
        // An unbuffered stream may report a failed write only through its
        // error flag.
        if (f_ && n_ && (std::fwrite(buf_.data(), 1, n_, f_) != n_ || std::ferror(f_)))
            stop();
        n_ = 0;
    }
    // The end of the trace: what is buffered is written out.
    void finish()
    {
        flush();
        if (f_ && (std::fflush(f_) != 0 || std::ferror(f_)))
            stop();
    }

  private:
    void stop()
    {
        std::fprintf(stderr, "! cannot write the trace of _km (%s): it ends here\n", std::strerror(errno));
        f_ = nullptr;
    }

    FILE* f_;
    std::vector<char> buf_;
    size_t n_ = 0;
};

// The two digits of 0 to 99.
constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

// Writes the digits of n, right-aligned in at least width characters.
char* PutUnsigned(char* p, uint64_t n, int width)
{
    char tmp[24];
    int len = 0;
    do {
        tmp[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = len; i < width; ++i)
        *p++ = ' ';
    while (len)
        *p++ = tmp[--len];
    return p;
}

// The interference weight of a block of m cells along one axis for the
// mismatch qa: m (sin u / u)^2 with u = m qa, and m where u vanishes.
inline double BlockWeight(double m, double qa)
{
    const double u = m * qa;
    if (std::fabs(u) < 1e-20)
        return m;
    const double f = std::sin(u) / u;
    return m * (f * f);
}

void AskAll(Special1Answers* a)
{
    a->nMC = iask("# Monte-Carlo steps", a->nMC);
    a->nL = iask("# mosaic layers", a->nL);
    a->vel = dask("chopper speed", a->vel);
    a->mosa[0] = iask("mosaic size in x", a->mosa[0]);
    a->mosa[1] = iask("mosaic size in y", a->mosa[1]);
    a->mosa[2] = iask("mosaic size in z", a->mosa[2]);
    a->sx = dask("mosaic spread in x", a->sx);
    a->sy = dask("mosaic spread in y", a->sy);
    a->dx = dask("incoming divergence in x", a->dx);
    a->dy = dask("incoming divergence in y", a->dy);
    a->nX = iask("# outgoing x angles", a->nX);
    a->wX = dask("outgoing x angle spread", a->wX);
    a->nY = iask("# outgoing y angles", a->nY);
    a->wY = dask("outgoing y angle spread", a->wY);
}

} // namespace

SimulOut::SimulOut(double x, double y, double dE)
{
    const double c = kSimulCos, s = kSimulSin;
    afx = std::sin(x);
    afy = std::sin(y);
    afz = std::sqrt(1 - afx * afx - afy * afy);
    bfx = -c * afx + s * afz;
    bfy = afy;
    bfz = -s * afx - c * afz;
    kfE = dE + kKf;
    count = 0;
}

char* PutFixed12_7(char* p, double v)
{
    // The fast way rounds |v| * 1e7 to the nearest integer. Below 1e5 the
    // product is off by at most 2^-14 from its exact value, so only a
    // fraction within 2^-10 of one half could round the other way than the
    // exact decimal value does; those, and everything large or not finite,
    // go through the C library.
    const double a = std::fabs(v);
    if (a < 1e5) {
        const double pr = a * 1e7;
        const double fl = std::floor(pr);
        const double d = (pr - fl) - 0.5;
        if (std::fabs(d) > 0x1p-10) {
            const uint64_t n = static_cast<uint64_t>(fl) + (d > 0 ? 1 : 0);
            const uint32_t ip = static_cast<uint32_t>(n / 10000000);
            const uint32_t fp = static_cast<uint32_t>(n % 10000000);
            const bool neg = std::signbit(v);
            int nd = 1; // digits of the integer part (at most 6)
            for (uint32_t t = ip; t >= 10; t /= 10)
                ++nd;
            for (int i = neg + nd + 8; i < 12; ++i)
                *p++ = ' ';
            if (neg)
                *p++ = '-';
            for (int i = nd - 1, t = static_cast<int>(ip); i >= 0; --i, t /= 10)
                p[i] = static_cast<char>('0' + t % 10);
            p += nd;
            *p++ = '.';
            *p++ = static_cast<char>('0' + fp / 1000000);
            const uint32_t r = fp % 1000000;
            std::memcpy(p, kPairs + 2 * (r / 10000), 2);
            std::memcpy(p + 2, kPairs + 2 * (r / 100 % 100), 2);
            std::memcpy(p + 4, kPairs + 2 * (r % 100), 2);
            return p + 6;
        }
    }
    char tmp[400];
    const int len = std::snprintf(tmp, sizeof tmp, "%12.7f", v);
    std::memcpy(p, tmp, static_cast<size_t>(len));
    return p + len;
}

namespace {

// The lines of the trace: "kv = %f" first, then per layer one line per bin
// with the bin's number, kiE*bi - kfE*bf and the layer's lattice vector,
// and per step "%4i scattered %9.6g".
class SimulTrace {
  public:
    explicit SimulTrace(FILE* f) : tb_(f) {}

    bool on() const { return tb_.on(); }
    void Kv(double kv)
    {
        if (!tb_.on())
            return;
        char* l = tb_.line();
        tb_.done(l + std::sprintf(l, "kv = %f\n", kv));
    }
    // The lattice vector that ends every line of the layer: made once.
    void Layer(double tx, double ty, double tz)
    {
        if (!tb_.on())
            return;
        char* e = tail_;
        *e++ = ' ';
        for (double v : {tx, ty, tz}) {
            *e++ = ' ';
            e = PutFixed12_7(e, v);
        }
        *e++ = '\n';
        ntail_ = static_cast<size_t>(e - tail_);
    }
    void Bin(size_t k, double px, double py, double pz)
    {
        if (!tb_.on())
            return;
        char* e = PutUnsigned(tb_.line(), k, 3);
        for (double v : {px, py, pz}) {
            *e++ = ' ';
            e = PutFixed12_7(e, v);
        }
        std::memcpy(e, tail_, ntail_);
        tb_.done(e + ntail_);
    }
    void Step(int iMC, double scattered)
    {
        if (!tb_.on())
            return;
        char* l = tb_.line();
        tb_.done(l + std::sprintf(l, "%4i scattered %9.6g\n", iMC, scattered));
    }
    void Finish() { tb_.finish(); }

  private:
    TraceBuffer tb_;
    char tail_[4 * 330];
    size_t ntail_ = 0;
};

// The file "simul" without its scans: coordinates and r parameters.
COld SimulHead(const Special1Answers& P)
{
    COld f;
    f.name = "simul";
    f.xco = CCoord("kfx", "");
    f.yco = CCoord("cnts", "");
    f.ZCo = {CCoord("kfx", "")};
    f.RPar = {CParam("totMC", "", static_cast<double>(P.nMC) * P.nL),
              CParam("mosa-x", "", P.mosa[0]),
              CParam("mosa-y", "", P.mosa[1]),
              CParam("mosa-z", "", P.mosa[2]),
              CParam("diverg-x", "", P.dx),
              CParam("diverg-y", "", P.dy),
              CParam("speed", "m/s", P.vel),
              CParam("spread-x", "", P.sx),
              CParam("spread-y", "", P.sy)};
    return f;
}

// The bins, row by row of the nY vertical angles (0 to wY), each row nX
// horizontal angles (-wX to wX), into bins (room made for them).
void MakeBins(const Special1Answers& P, long long nX, long long nY, std::vector<SimulOut>* bins)
{
    for (long long jY = 0; jY < nY; ++jY)
        for (long long jX = 0; jX < nX; ++jX) {
            const double ax = nX >= 2 ? -P.wX + 2 * P.wX * jX / (nX - 1) : 0;
            const double ay = nY >= 2 ? jY * P.wY / (nY - 1) : 0;
            bins->emplace_back(ax, ay, 0);
        }
}

// One mosaic layer of a step: its draws (aix, aiy, tx, ty, in this order),
// and for every bin its trace line and weight, added with the weight wgt to
// the bin's count and to *scattered.
void ScatterLayer(const Special1Answers& P, double kv, double wgt, std::vector<SimulOut>* bins,
                  double* scattered, SimulTrace* trace)
{
    const double c = kSimulCos, s = kSimulSin;
    const double aix = NRNG::uniform(-P.dx, P.dx);
    const double aiy = NRNG::uniform(-P.dy, P.dy);
    const double aiz = std::sqrt(1 - aix * aix - aiy * aiy);
    const double bix = c * aix + s * aiz, biy = aiy, biz = -s * aix + c * aiz;
    const double tx = NRNG::gaussian(1, 4) * (P.sx * kT);
    const double ty = NRNG::gaussian(1, 4) * (P.sy * kT);
    const double tz = std::sqrt(kT2 - tx * tx - ty * ty);
    const double bkv = bix * kv;
    const double m0 = P.mosa[0], m1 = P.mosa[1], m2 = P.mosa[2];
    trace->Layer(tx, ty, tz);
    for (size_t k = 0; k < bins->size(); ++k) {
        SimulOut& b = (*bins)[k];
        const double kiE = std::sqrt(bkv * bkv + b.kfE * b.kfE + 2 * b.bfx * kv) - bkv;
        const double px = kiE * bix - b.kfE * b.bfx;
        const double py = kiE * biy - b.kfE * b.bfy;
        const double pz = kiE * biz - b.kfE * b.bfz;
        trace->Bin(k, px, py, pz);
        const double trans = BlockWeight(m0, px - tx) * BlockWeight(m1, py - ty) * BlockWeight(m2, pz - tz);
        b.count += wgt * trans;
        *scattered += wgt * trans;
    }
}

// The scans of the file: one per row of bins, z the row's vertical sine,
// the points (afx, count) of its bins. False when memory is short.
bool ScansOf(const std::vector<SimulOut>& bins, long long nX, long long nY, COld* f)
{
    try {
        f->VS.reserve(static_cast<size_t>(nY));
        for (long long j = 0; j < nY; ++j) {
            CScan sc;
            sc.z = {bins[j * nX].afy};
            for (long long i = 0; i < nX; ++i)
                sc.push_back(bins[j * nX + i].afx, bins[j * nX + i].count);
            f->VS.push_back(std::move(sc));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

int Simulate(const Special1Answers& P, FILE* trace, COld* out)
{
    // Without x or without y angles there are no bins and no scans. The
    // product of two ints fits in a long long.
    const bool any = P.nX > 0 && P.nY > 0;
    const long long nX = any ? P.nX : 0, nY = any ? P.nY : 0;
    if (nX * nY > NOlm::max_points) {
        std::printf("! %d x %d outgoing directions are too many: a file holds at most %lld points\n", P.nX,
                    P.nY, NOlm::max_points);
        return -1;
    }
    std::vector<SimulOut> bins;
    try {
        bins.reserve(static_cast<size_t>(nX * nY));
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for %d x %d outgoing directions\n", P.nX, P.nY);
        return -1;
    }
    SimulTrace tr(trace);
    const double kv = P.vel * kKvPerSpeed;
    tr.Kv(kv);
    COld f = SimulHead(P);
    MakeBins(P, nX, nY, &bins);

    for (int iMC = 0; iMC < P.nMC; ++iMC) {
        double scattered = 0;
        const double wgt = 1.0 / P.nMC / P.nL;
        // A layer draws its incoming direction and lattice vector also
        // without bins to scatter into, so that the generator's state after
        // a run depends on its steps and layers only.
        for (int iL = 0; iL < P.nL; ++iL)
            ScatterLayer(P, kv, wgt, &bins, &scattered, &tr);
        tr.Step(iMC, scattered);
    }
    tr.Finish();

    if (!ScansOf(bins, nX, nY, &f)) {
        std::printf("! not enough memory for %d x %d outgoing directions\n", P.nX, P.nY);
        return -1;
    }
    *out = std::move(f);
    return 0;
}

void SimulateTaks()
{
    Special1Answers& a = special1_answers;
    do
        AskAll(&a);
    while (iask("ok", 1) == 0);

    COld f;
    if (Simulate(a, stdout, &f))
        return;
    NOlm::SelNew();
    NOlm::OloAdd(std::move(f));
}

} // namespace NSpecial
