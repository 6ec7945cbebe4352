// Fuzz target: the table reader (ft and ftt of a table file).
//
// The input is the content of a table file, read once as one block (ft)
// and once as blocks with header lines (ftt). Every file made must survive
// the round trip: its y08 text passes the y08 check, and written in a01 and
// read back it gives the same bytes from the second writing on.
#include "edif.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::InScratch here;
    fuzz::Silence quiet;
    fuzz::WriteFile("in.tab", std::string_view(reinterpret_cast<const char*>(data), size));
    for (bool multiblock : {false, true}) {
        {
            fuzz::Typed typed("in.tab\n");
            typed.Run([multiblock] { NEdif::ReadTab(multiblock, false); });
        }
        const std::size_t added = NOlm::MOM.size();
        for (std::size_t k = 0; k < added; ++k)
            fuzz::CheckRoundTrip(static_cast<unsigned>(k), multiblock ? "ftt" : "ft");
        fuzz::ResetRegistry();
    }
    return 0;
}
