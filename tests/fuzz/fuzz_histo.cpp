// Fuzz target: the histogram reader (rh).
//
// When the input's first byte is even, the input is the file. When it is
// odd, the next four bytes (little-endian) give the size of the file, up to
// a few bytes more than a whole histogram, and the rest of the input is
// repeated to fill it (zeros when there is no rest). A file longer than a
// histogram must be refused; any other gives 19 scans holding the whole
// channels of the file, the counts decoded low byte first.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "r-temp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::InScratch here;
    fuzz::Silence quiet;
    std::string bytes;
    if (size < 5 || !(data[0] & 1)) {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    } else {
        const std::uint32_t want = data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t(data[4]) << 24;
        const std::size_t n = want % (NR_Temp::kHistoBytes + 9);
        bytes.assign(reinterpret_cast<const char*>(data) + 5, size - 5);
        if (bytes.empty())
            bytes.push_back('\0');
        while (bytes.size() < n)
            bytes += bytes;
        bytes.resize(n);
    }
    fuzz::WriteFile("h", bytes);
    {
        fuzz::Typed typed("h\n");
        if (!typed.Run(NR_Temp::ReadHisto))
            fuzz::Fail("rh asked more than typed");
    }
    if (bytes.size() > std::size_t(NR_Temp::kHistoBytes)) {
        if (!NOlm::MOM.empty())
            fuzz::Fail("a file longer than a histogram was read");
        return 0;
    }
    if (NOlm::MOM.size() != 1 || NOlm::MOM[0].D()->nScan() != 19)
        fuzz::Fail("rh did not add one file of 19 scans");
    const COld& f = *NOlm::MOM[0].D();
    const std::size_t channels = bytes.size() / 4;
    auto count = [&bytes](std::size_t c) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * c;
        return double(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
    };
    for (std::size_t i = 0; i < 19; ++i) {
        const std::size_t first = i * kStreamRecords;
        const std::size_t n = channels > first ? std::min<std::size_t>(channels - first, kStreamRecords) : 0;
        const CScan& s = f.VS[i];
        if (s.y.size() != n || s.x.size() != n)
            fuzz::Fail("detector " + std::to_string(i) + " holds " + std::to_string(s.y.size()) +
                       " channels, not " + std::to_string(n));
        for (std::size_t c : {std::size_t(0), n / 2, n - 1})
            if (n > 0 && (s.y[c] != count(first + c) || s.x[c] != double(c)))
                fuzz::Fail("detector " + std::to_string(i) + " channel " + std::to_string(c) + " misread");
    }
    fuzz::ResetRegistry();
    return 0;
}
