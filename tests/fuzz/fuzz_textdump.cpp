// Fuzz target: the readers of the text dumps (ra0, ra0t, ra0d, rc0, rc0d,
// rx!, rx!t, rx0, rx0t).
//
// The input is a dump and, after its first zero byte, the earlier dump that
// the difference readers subtract. Each reader runs on it; every file added
// must have the reader's layout and survive the round trip: its y08 text
// passes the y08 check, and written in a01 and read back it gives the same
// bytes from the second writing on.
#include <functional>
#include <string>

#include "fuzz_support.h"
#include "r-temp.h"

namespace {

struct Reader {
    const char* name;
    std::function<void()> run;
    bool diff;
    unsigned scans; // of each energy file (the chopper files have 38)
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::InScratch here;
    fuzz::Silence quiet;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = in.find('\0');
    fuzz::WriteFile("d", in.substr(0, zero));
    fuzz::WriteFile("e", zero == std::string_view::npos ? std::string_view() : in.substr(zero + 1));

    const Reader readers[] = {
        {"ra0", [] { NR_Temp::ReadAcq0(false, false); }, false, 19},
        {"ra0t", [] { NR_Temp::ReadAcq0(false, true); }, false, 38},
        {"ra0d", [] { NR_Temp::ReadAcq0(true, false); }, true, 19},
        {"rc0", [] { NR_Temp::ReadCho0(false); }, false, 38},
        {"rc0d", [] { NR_Temp::ReadCho0(true); }, true, 38},
        {"rx!", [] { NR_Temp::ReadPreX0(false); }, false, 38},
        {"rx!t", [] { NR_Temp::ReadPreX0(true); }, false, 76},
        {"rx0", [] { NR_Temp::ReadPreX01(false); }, false, 19},
        {"rx0t", [] { NR_Temp::ReadPreX01(true); }, false, 19},
    };
    for (const Reader& r : readers) {
        {
            fuzz::Typed typed(r.diff ? "d e\n" : "d\n");
            if (!typed.Run(r.run))
                fuzz::Fail(std::string(r.name) + " asked more than typed");
        }
        const std::size_t added = NOlm::MOM.size();
        for (std::size_t k = 0; k < added; ++k) {
            const COld& f = *NOlm::MOM[k].D();
            const bool chopper = f.xco.name == "phase";
            if (f.nScan() != (chopper ? 38 : r.scans) || f.RPar.size() != 1 ||
                f.RPar[0].Co.name != "eff. acquisition time")
                fuzz::Fail(std::string(r.name) + ": file " + std::to_string(k) +
                           " has not the reader's layout");
            fuzz::CheckRoundTrip(static_cast<unsigned>(k), r.name);
        }
        fuzz::ResetRegistry();
    }
    return 0;
}
