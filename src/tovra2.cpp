// tovra2: an interactive shell for reducing and analysing spectra.
//
// main sets the program up and then runs the command loop for the rest of
// the run: it shows the file selection as the prompt, reads one command word
// and acts on it. The run ends through "qui", "quit" or the end of input.
#include <string>

#include "asi.h"
#include "commands.h"
#include "curve.h"
#include "dualplot.h"
#include "func.h"
#include "mystd.h"
#include "olm.h"
#include "readln.h"
#include "rng.h"

int main()
{
    // A quit routine for the end of input, so that it ends the run as "quit".
    NRead::set_quit_hook(NCommands::Quit);

    NOlm::KeepFreedMemory();

    // A save past the file-size limit fails as every failed save does,
    // with its message, instead of ending the run and losing the online
    // files.
    mystd::ignore_size_limit_signal();

    NFunctions::Register();

    NPlot::Open();

    // Only the macro directives of the start-up file take effect; the text it
    // expands to is not read as input.
    NRead::exemac("\\i ~/.t2rc");

    NRNG::init();

    NCurve::MakeFitting();

    NOlm::overwrite = false;
    NCommands::StartClock();

    for (;;) {
        const std::string cmd = wask(NCommands::Prompt());
        NCommands::Turn(cmd);
    }
}
