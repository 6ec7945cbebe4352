// Fuzz target: the command loop fed typed input.
//
// The input is what a user types: command words, their answers, macros.
// Each run starts in a fresh scratch directory (the working directory and
// HOME) holding a few files to load, include and read as tables, with no
// online files, the start-up macros unset except \pshead, the random
// numbers started anew, and plots going to the scratch directory only (no
// gnuplot is started). The remembered answers of the commands (their
// defaults) are kept from run to run. The shell is
// disabled, and texts that could name a file outside the scratch directory
// are skipped. Quitting and the end of the input return from the run.
// Every data file left in the registry, up to the first 200, must survive
// the round trip (its y08 text passes the y08 check; its a01 writings
// agree from the second on).
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "commands.h"
#include "dualplot.h"
#include "fuzz_support.h"
#include "mystd.h"
#include "rng.h"

namespace {

// The files every run finds: name in the scratch directory, contents.
std::vector<std::pair<std::string, std::string>>& Fixtures()
{
    static std::vector<std::pair<std::string, std::string>> files;
    return files;
}

void ReadFixtures()
{
    const std::pair<const char*, const char*> from[] = {{"a.a01", "load_good.a01"},
                                                        {"b.i96", "load_good.i96"},
                                                        {"c.y08", "load_good.y08"},
                                                        {"t.tab", "edif_blocks.tab"},
                                                        {"head.ps", "plot_head.ps"}};
    for (const auto& [name, source] : from) {
        std::ifstream in(std::string(TOVRA2_TEST_DATA) + "/" + source, std::ios::binary);
        if (!in)
            fuzz::Fail(std::string("cannot read the fixture ") + source);
        Fixtures().emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    Fixtures().emplace_back("m.mac", "\\d sel 0\n\\d ld fl a.a01\n");
}

void ResetPlot()
{
    NPlot::X = CAxis();
    NPlot::Y = CAxis();
    NPlot::maxpoints = 12000;
    if (NPlot::psout) {
        std::fclose(NPlot::psout);
        NPlot::psout = nullptr;
    }
    NPlot::ps_tmp = NPlot::RunDir() + "/pzo-fuzz.ps";
    NPlot::ps_fnum = 0;
    NPlot::ps_Doc.clear();
    NPlot::gp_fno = 0;
    NPlot::gp_fnames.clear();
}

bool IsQuit(const std::string& word)
{
    const std::string w = !word.empty() && word[0] == '=' ? word.substr(1) : word;
    return w == "qui" || w == "quit";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (!fuzz::TypedText(data, size, &text))
        return 0;
    static const bool once = [] {
        ReadFixtures();
        mystd::shell_allowed = false;
        return true;
    }();
    (void)once;
    NRNG::init(); // the same random numbers in every run

    fuzz::InScratch here;
    fuzz::Silence quiet;
    fuzz::ClearScratch({"tmp"});
    for (const auto& [name, contents] : Fixtures())
        fuzz::WriteFile(name, contents);
    ResetPlot();
    {
        fuzz::Typed typed(text);
        NRead::mmap.emplace("pshead", NRead::CMacro("head.ps", nullptr));
        // A bound on the turns, for input that a self-including file makes
        // without end.
        for (int turn = 0; turn < 5000; ++turn) {
            std::string cmd;
            if (!typed.Run([&cmd] { cmd = wask(NCommands::Prompt()); }) || IsQuit(cmd))
                break;
            if (!typed.Run([&cmd] { NCommands::Turn(cmd); }))
                break;
        }
    }
    // Every file the session left goes through the round trip, up to the
    // first kChecked: a session of thousands of files (msb of a file of
    // thousands of scans) would spend its time on the checks of copies of
    // one another.
    constexpr std::size_t kChecked = 200;
    const std::size_t left = std::min(NOlm::MOM.size(), kChecked);
    for (std::size_t k = 0; k < left; ++k)
        fuzz::CheckRoundTrip(static_cast<unsigned>(k), "command loop");
    fuzz::ResetRegistry();
    return 0;
}
