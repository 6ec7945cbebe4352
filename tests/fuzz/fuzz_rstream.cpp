// Fuzz target: the record-stream reader (rdc of a .strm file).
//
// The input is the content of a stream, read by rdc into an online file and
// into position lists, both with the correction of Doppler jumps; when its
// first byte is odd, a whole block of records at position 0 comes before it,
// so that the correction (made from the second block on) has work to do.
// The online file must hold a point per record, and the lists the same
// positions, line by line, as the file's scan.
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "r-temp.h"

namespace {

// The bytes of a file in the scratch directory ("" when there is none).
std::string Slurp(const std::string& name)
{
    std::string s;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The scan as the lists would hold it: one "%6i\n" line per point.
std::string AsList(const std::vector<double>& v)
{
    std::string s;
    char l[32];
    for (double d : v) {
        std::snprintf(l, sizeof l, "%6i\n", static_cast<int>(d));
        s += l;
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::InScratch here;
    fuzz::Silence quiet;
    fuzz::ClearScratch();
    std::string bytes;
    if (size > 0 && (data[0] & 1)) {
        const std::string zero(kStreamRecordBytes, '\0');
        bytes = "HEADHEAD";
        for (int r = 0; r < kStreamRecords; ++r)
            bytes += zero;
    }
    bytes.append(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile("s.strm", bytes);

    // The most records that the bytes can hold.
    const std::size_t blocks =
        bytes.size() / (kStreamHeadBytes + std::size_t(kStreamRecords) * kStreamRecordBytes);
    const std::size_t most = blocks * kStreamRecords + bytes.size() / kStreamRecordBytes;

    {
        fuzz::Typed typed("s 0 y y\n");
        if (!typed.Run(NR_Stream::Stream2DoppChop))
            fuzz::Fail("rdc asked more than typed");
    }
    if (NOlm::MOM.size() != 1)
        fuzz::Fail("rdc to an online file added " + std::to_string(NOlm::MOM.size()) + " files");
    const COld scan_file = *NOlm::MOM[0].D();
    if (scan_file.nScan() != 1 || scan_file.VS[0].y.size() > most)
        fuzz::Fail("the online file does not hold one scan of the records");
    fuzz::CheckRoundTrip(0, "rdc");

    {
        fuzz::Typed typed("s 0 y n\n");
        if (!typed.Run(NR_Stream::Stream2DoppChop))
            fuzz::Fail("rdc asked more than typed");
    }
    if (!NOlm::MOM.empty())
        fuzz::Fail("rdc to position lists added a file");
    const CScan& s = scan_file.VS[0];
    std::vector<double> x;
    s.x.AsVec(&x);
    if (Slurp("s.dopp") != AsList(s.y))
        fuzz::Fail("the Doppler list differs from the online file");
    if (Slurp("s.chop") != AsList(x))
        fuzz::Fail("the chopper list differs from the online file");
    fuzz::ResetRegistry();
    return 0;
}
