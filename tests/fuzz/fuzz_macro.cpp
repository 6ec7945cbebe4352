// Fuzz target: the input channel and its macro expander.
//
// The input is typed text: its lines are read one by one through the
// channel, which expands their macro calls (definitions, includes of the
// scratch directory's macro files, the listing, questions answered from the
// text that follows, comments, the echo switch; \w reads its argument but
// does not wait), until the text ends. Texts that could name a file outside
// the scratch directory are skipped.
#include <string>

#include "fuzz_support.h"

namespace {

// Include files for \i: one beside the working directory, one in ~/mac.
void WriteIncludes()
{
    mkdir("mac", 0700);
    fuzz::WriteFile("m.mac", "\\d m1 one\n\\d m2 \\m1 two\n\\! included\n\\i n\nafter\n");
    fuzz::WriteFile("mac/n.mac", "\\d n1 \\\\m1\n\\v 0\nn-line \\y\n");
    fuzz::WriteFile("self.mac", "\\i self\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (!fuzz::TypedText(data, size, &text))
        return 0;
    fuzz::InScratch here;
    static const bool written = (WriteIncludes(), true);
    (void)written;
    fuzz::Silence quiet;
    fuzz::Typed typed(text);
    // A bound on the lines taken, for texts that include themselves line by
    // line without end.
    for (int n = 0; n < 10000; ++n)
        if (!typed.Run([] { NRead::readln("> "); }))
            break;
    NRead::exemac("\\l");
    return 0;
}
