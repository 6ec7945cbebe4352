// Fuzz target: the y08 structure check (fl of a y08 file).
//
// The input is the content of a y08 file that the load command checks; the
// check adds no file and must return on any text.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LoadWithFl("in.y08", data, size);
    return 0;
}
