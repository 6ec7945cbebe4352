// Speed of writing and loading a large a01 file, beside plain loops over the
// same numbers measured in the same run.
//
//   bench_io [points]      (default 10^7)
//
// Writing: CEle::Save against a fprintf loop and a std::to_chars loop of the
// same layout. Reading: NFileIO::Load_01 against a fscanf loop and a
// std::from_chars loop over the same file, and the fast reader of separated
// numbers (NNumRead::ReadDoubles) over the same points in chunks. The last
// line gives the load speed as a ratio to the from_chars loop: "ratio 0.8".
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "file_io.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long FileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// Skips the head of the file up to the first point (after the "XY  " line).
bool SkipHead(FILE* f)
{
    std::string l;
    while (mystd::freadln(f, &l) >= 0)
        if (l.compare(0, 4, "XY  ") == 0)
            return true;
    return false;
}

double Checksum(const std::vector<double>& v)
{
    double s = 0;
    for (double d : v)
        s += d;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned n = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 10000000u;

    char tmpl[] = "/tmp/bench_io.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = tmpl;
    const std::string path = dir + "/big.a01", ref = dir + "/ref.a01";

    COld f;
    f.name = "big";
    f.xco = CCoord("x", "s");
    f.yco = CCoord("y", "");
    CScan s;
    for (unsigned i = 0; i < n; ++i)
        s.push_back(i * 0.001, std::sin(i * 0.37) * 1e3);
    f.VS.push_back(std::move(s));
    NOlm::OloAdd(&f);
    const CScan& sc = NOlm::MOM.back().D()->VS[0];

    // --- writing
    auto t0 = std::chrono::steady_clock::now();
    FILE* out = std::fopen(path.c_str(), "w");
    const int rc = out ? NOlm::MOM.back().Save(out, "a01") : -1;
    if (out)
        std::fclose(out);
    const double tSave = Seconds(t0);
    if (rc) {
        std::printf("saving failed (%d)\n", rc);
        return 1;
    }
    const double mb = FileSize(path) / 1e6;

    t0 = std::chrono::steady_clock::now();
    out = std::fopen(ref.c_str(), "w");
    for (unsigned i = 0; i < n; ++i)
        std::fprintf(out, "%20.15g %20.15g\n", sc.x[i], sc.y[i]);
    std::fclose(out);
    const double tPrintf = Seconds(t0);
    const double mbRef = FileSize(ref) / 1e6;

    t0 = std::chrono::steady_clock::now();
    {
        std::vector<char> buf;
        buf.reserve(size_t(1) << 20);
        out = std::fopen(ref.c_str(), "w");
        char num[64];
        for (unsigned i = 0; i < n; ++i) {
            for (double v : {sc.x[i], sc.y[i]}) {
                const auto r = std::to_chars(num, num + sizeof num, v, std::chars_format::general, 15);
                buf.insert(buf.end(), 20 - std::min<size_t>(20, r.ptr - num), ' ');
                buf.insert(buf.end(), num, r.ptr);
                buf.push_back(' ');
            }
            buf.back() = '\n';
            if (buf.size() > (size_t(1) << 20) - 64) {
                std::fwrite(buf.data(), 1, buf.size(), out);
                buf.clear();
            }
        }
        std::fwrite(buf.data(), 1, buf.size(), out);
        std::fclose(out);
    }
    const double tToChars = Seconds(t0);
    std::remove(ref.c_str());

    // --- reading, each from the page cache: one plain pass first
    {
        FILE* warm = std::fopen(path.c_str(), "r");
        std::vector<char> buf(size_t(1) << 20);
        while (std::fread(buf.data(), 1, buf.size(), warm) > 0)
            ;
        std::fclose(warm);
    }
    t0 = std::chrono::steady_clock::now();
    FILE* in = std::fopen(path.c_str(), "r");
    try {
        NFileIO::Load_01(in, path);
    } catch (const std::exception& e) {
        std::printf("loading failed: %s\n", e.what());
        return 1;
    }
    std::fclose(in);
    const double tLoad = Seconds(t0);
    const COld* back = NOlm::MOM.back().D();
    const bool same = back && back->nScan() == 1 && back->VS[0].y == sc.y;

    std::vector<double> xs, ys;
    xs.reserve(n);
    ys.reserve(n);
    t0 = std::chrono::steady_clock::now();
    in = std::fopen(path.c_str(), "r");
    SkipHead(in);
    for (double x, y; xs.size() < n && std::fscanf(in, "%lg %lg\n", &x, &y) == 2;) {
        xs.push_back(x);
        ys.push_back(y);
    }
    std::fclose(in);
    const double tScanf = Seconds(t0);
    const double sumScanf = Checksum(ys);

    xs.clear();
    ys.clear();
    t0 = std::chrono::steady_clock::now();
    {
        in = std::fopen(path.c_str(), "r");
        SkipHead(in);
        std::vector<char> buf(size_t(1) << 20);
        size_t len = 0;
        bool want_x = true;
        double x = 0;
        for (;;) {
            const size_t got = std::fread(buf.data() + len, 1, buf.size() - len, in);
            const bool eof = got == 0;
            len += got;
            const char* p = buf.data();
            const char* e = p + len;
            // whole lines only, until the end of the file
            const char* stop = e;
            if (!eof)
                if (const void* nl = memrchr(p, '\n', len))
                    stop = static_cast<const char*>(nl) + 1;
            while (p < stop && ys.size() < n) {
                while (p < stop && (*p == ' ' || *p == '\n'))
                    ++p;
                double v;
                const auto r = std::from_chars(p, stop, v);
                if (r.ec != std::errc())
                    break;
                p = r.ptr;
                if (want_x) {
                    x = v;
                } else {
                    xs.push_back(x);
                    ys.push_back(v);
                }
                want_x = !want_x;
            }
            len = static_cast<size_t>(e - stop);
            std::memmove(buf.data(), stop, len);
            if (eof || ys.size() >= n)
                break;
        }
        std::fclose(in);
    }
    const double tFromChars = Seconds(t0);
    const double sumFromChars = Checksum(ys);

    // The points as one list of numbers, read chunk by chunk: a number cut
    // by the end of a chunk is read again with the next one. The "eof" line
    // after them ends the reading.
    std::vector<double> all;
    all.reserve(2 * size_t(n));
    t0 = std::chrono::steady_clock::now();
    {
        in = std::fopen(path.c_str(), "r");
        SkipHead(in);
        std::vector<char> buf(size_t(1) << 20);
        size_t len = 0;
        for (;;) {
            const size_t got = std::fread(buf.data() + len, 1, buf.size() - len, in);
            len += got;
            const bool last = got == 0;
            const NNumRead::DoublesRead r = NNumRead::ReadDoubles(buf.data(), buf.data() + len, &all, !last);
            if (r.why != NNumRead::Stop::end || last || (r.stop == buf.data() && len == buf.size()))
                break;
            len = static_cast<size_t>(buf.data() + len - r.stop);
            std::memmove(buf.data(), r.stop, len);
        }
        std::fclose(in);
    }
    const double tReadDoubles = Seconds(t0);
    bool sameAll = all.size() == 2 * size_t(n);
    for (size_t i = 0; sameAll && i < n; ++i)
        sameAll = all[2 * i + 1] == sc.y[i];

    NOlm::MOM.clear();
    std::remove(path.c_str());
    rmdir(dir.c_str());

    std::printf("a01 file of %u points, %.1f MB\n", n, mb);
    std::printf("write  CEle::Save         %8.1f MB/s\n", mb / tSave);
    std::printf("write  fprintf loop       %8.1f MB/s\n", mbRef / tPrintf);
    std::printf("write  to_chars loop      %8.1f MB/s\n", mbRef / tToChars);
    std::printf("read   NFileIO::Load_01   %8.1f MB/s%s\n", mb / tLoad, same ? "" : "  (values differ!)");
    std::printf("read   fscanf loop        %8.1f MB/s\n", mb / tScanf);
    std::printf("read   from_chars loop    %8.1f MB/s%s\n", mb / tFromChars,
                sumFromChars == sumScanf ? "" : "  (values differ!)");
    std::printf("read   NNumRead::ReadDoubles %5.1f MB/s%s\n", mb / tReadDoubles,
                sameAll ? "" : "  (values differ!)");
    std::printf("ratio %.2g\n", tFromChars / tLoad);
    return same && sameAll ? 0 : 1;
}
