// Fuzz target: the i96 reader (fl of an i96 file).
//
// The input is the content of an i96 file that the load command reads.
// Every file it adds must survive the round trip: its y08 text passes the
// y08 check, and written in a01 and read back it gives the same bytes from
// the second writing on.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LoadWithFl("in.i96", data, size);
    return 0;
}
