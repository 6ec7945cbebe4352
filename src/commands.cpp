// The command words, their help texts, and one turn of the command loop.
#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "asi.h"
#include "calc.h"
#include "dualplot.h"
#include "edif.h"
#include "file_io.h"
#include "list.h"
#include "mystd.h"
#include "olm.h"
#include "opr.h"
#include "readln.h"

namespace {

// Help texts, printed by the help words.
const char* const kHelpH =
    "Commands by initial letter:\n"
    "  a    add to plot\n"
    "  c    curves and fits\n"
    "  d    directory of online files\n"
    "  e    edit coordinate names and more\n"
    "  g    graphics setup\n"
    "  f    file operations\n"
    "  m    manipulations (reorganisation of data)\n"
    "  o    operations (arithmetic operations on data)\n"
    "  p    plot\n"
    "  r    TAKS\n"
    "  t    timing\n"
    "  x    execute shell command\n"
    "  .    evaluate expression(s)\n"
    "  _    special / temporary commands\n";
const char* const kHelpC =
    "Curves:\n"
    "  cc   create\n"
    "  cf   fit\n"
    "  ci   extract parameter\n"
    "  cp   print parameters\n"
    "  cx   toggle fixed (also: cx+ cx-)\n"
    "  cyli weight y lin\n"
    "  cylg weight y log\n"
    "Control fitting machinery:\n"
    "  csf  set gradient step factor\n"
    "  cse  set sqrt of differentiation step\n"
    "  csc  set number of calls\n"
    "  csp  set print frequency\n"
    "  csm  set fit metric\n";
const char* const kHelpD =
    "Show directory:\n"
    "  df   on-line files\n"
    "  dz   z-values\n"
    "  dp   x|y-values\n"
    "  dy   y-values\n"
    "  dn   numeric parameters\n"
    "  dc   coordinate names and units\n";
const char* const kHelpE =
    "Edit text parameters:\n"
    "  en   numeric parameters\n"
    "  ecx  x coordinate name and unit (similarly ecy, ecz0, ..)\n"
    "  ed   documentation lines\n";
const char* const kHelpF =
    "File operations:\n"
    "  fl   load from disk\n"
    "  fs   save to disk\n"
    "  fsa  save to disk (old a01 format)\n"
    "  fe1  export (scan -> tab-separated line)\n"
    "  fe2  export (as tab)\n"
    "  fc   copy\n"
    "  fdel delete\n"
    "  fm   make\n"
    "  fr   read in\n"
    "  ft   read tab\n"
    "  ftt  read multi block tab (blocks begin with z line, end with empty line)\n"
    "  fts  read tab from script\n"
    "  ftts read multi block tab from script\n";
const char* const kHelpG =
    "Graphic commands:\n"
    "  gx   set x range\n"
    "  gy   set y range\n"
    "  ga, gxa, gya auto-ranges\n"
    "  gs   set auxiliary parameters\n"
    "  gf   plot to .ps file\n"
    "  gd   dialog (within gnuplot)\n"
    "  p    plot\n"
    "  pp   plot with new autoranges\n"
    "  a    add to plot\n";
const char* const kHelpM =
    "Manipulations on the data structure:\n"
    "  md   generic delete\n"
    "  mr   generic retain\n"
    "  mpd  points: delete\n"
    "  mpdb         delete unless in block\n"
    "  mpa          average\n"
    "  mpb          break into scans\n"
    "  mpo          sort\n"
    "  mpq          average when x equal\n"
    "  mpgw         group y2 according to y0, weighted with y1\n"
    "  msd  scans:  delete\n"
    "  msa          average (msz preferred)\n"
    "  msg          simplify -> grid\n"
    "  msb          break into files\n"
    "  ms*          spawn scans\n"
    "  msx          z_max <-> x\n"
    "  msz          z manipulation\n"
    "  mso          sort\n"
    "  msoz         sort by z-values\n"
    "  mzx          exchange / rotate z coordinates\n"
    "  mz-          delete z coordinate\n"
    "  mfj  files:  merge (\"join\")\n"
    "  mfjp files:  merge pointwise\n"
    "  mhm  histogram make\n";
const char* const kHelpO =
    "Operate:\n"
    "  ox       on x\n"
    "  oy       on y\n"
    "  oz0,...  on z0,...\n"
    "  oz+,...  add new z value\n"
    "  op0,...  on p0,... (fit parameters)\n"
    "  of       functional operation\n"
    "  oi       integral operation through expression\n"
    "  oixy     choose two columns, save them as x and y\n"
    "  oio      integral operation through menu\n"
    "  oevv     calculate eigenvalues and eigenvectors\n"
    "  occ      calculate correlations (y vs y')\n"
    "  ocd      differentiate correlations\n"
    "  oad      average differences excluding values <0\n";
const char* const kHelpR =
    "read TAKS data (rold for old/internal formats):\n"
    "  rx   load energy spectra\n"
    "  rx2  load also spectra for open state\n"
    "  rx4  load also chopper histograms\n"
    "  rx8  load spectra for two directions separately\n"
    "  rxd  load only spectra for two directions\n"
    "  rs   load series of energy spectra\n"
    "  rs2  load also spectra for open state\n";
const char* const kHelpRold =
    "read old/internal TAKS data files:\n"
    "  rdc  load dopp, chop from stream\n"
    "  pzo  analyse dopp\n"
    "  rca  analyse chop\n"
    "  rs   load from stream\n"
    "  ra0  load from acquire v0\n"
    "  ra0t load from acquire v0, two directions separately\n"
    "  ra0d load from acquire v0, difference between two files\n"
    "  rc0  load chopper histogram from acquire v0\n"
    "  rc0d load chopper histogram difference\n"
    "  rx!  old load from xml v0\n"
    "  rx!t old load from xml v0, two directions separately\n"
    "  rx0  load from xml v0\n"
    "  rx0t load from xml v0, two directions separately\n"
    "  rh   load from Halvorst histogram\n";
const char* const kHelpUnderscore =
    "Special programs\n"
    "_fc   cosine Fourier transform\n"
    "_ps   power spectrum\n"
    "_km   kirrand-moverlin\n";
using NCommands::Command;
using NCommands::Match;

clock_t clock_start = 0;

void ShowTime(const std::string&)
{
    // The difference is taken in the clock's own type, then scaled to seconds.
    const clock_t used = clock() - clock_start;
    const double time_total = static_cast<double>(used) / 1e6;
    printf("total time now %g\n", time_total);
}

void RunShell(const std::string&)
{
    const std::string sh_cmd = sask("shell command");
    if (!NCommands::shell_allowed) {
        printf("! shell commands are disabled\n");
        return;
    }
    // What the program printed so far must come before the shell's output.
    fflush(stdout);
    const int status = system(sh_cmd.c_str());
    (void)status;  // the command's own exit status is not the program's concern
}

void QuitRun(const std::string&) { NCommands::Quit(); }

// The rows in comparison order. A row whose handler is null stands for a
// command that is not built yet.
const std::vector<Command> kTable = {
    // help and group c: curves and fits; these rows call members of the one
    // fit object made at start-up, as does the op family below
    {"h", Match::Exact, nullptr, kHelpH},
    {"?", Match::Exact, nullptr, kHelpH},
    {"c", Match::Exact, nullptr, kHelpC},
    {"cc", Match::Exact, nullptr},    // CFitting::Create
    {"cf", Match::Exact, nullptr},    // CFitting::Fit
    {"ci", Match::Exact, nullptr},    // CFitting::GetPar
    {"cp", Match::Exact, nullptr},    // CFitting::ShowPar
    {"cx", Match::Drop2, nullptr},    // CFitting::SetFixed (how)
    {"cyli", Match::Exact, nullptr},  // CFitting::SetProperties ("yli")
    {"cylg", Match::Exact, nullptr},  // CFitting::SetProperties ("ylg")
    {"cs", Match::Drop2, nullptr},    // CFitting::SetSetup (which)

    // group d: directory
    {"d", Match::Exact, nullptr, kHelpD},
    {"df", Match::Exact, [](const std::string&) { NEdif::Dir(); }},
    {"dz", Match::Exact, [](const std::string&) { NEdif::DirZ(); }},
    {"dp", Match::Exact, [](const std::string&) { NOperate::Show("xy"); }},
    {"dy", Match::Exact, [](const std::string&) { NOperate::Show("y"); }},
    {"dn", Match::Exact, [](const std::string&) { NEdif::DirNumpar(); }},
    {"dc", Match::Exact, [](const std::string&) { NEdif::DirCoord(); }},

    // group e: edit
    {"e", Match::Exact, nullptr, kHelpE},
    {"en", Match::Exact, [](const std::string&) { NEdif::EditNumpar(); }},
    {"ec", Match::Drop2, NEdif::EditCoord},
    {"ed", Match::Exact, [](const std::string&) { NEdif::EditDoc(); }},

    // group f: files
    {"f", Match::Exact, nullptr, kHelpF},
    {"fl", Match::Exact, [](const std::string&) { NFile::Load(); }},
    {"fs", Match::Exact, [](const std::string&) { NEdif::Save("y08"); }},
    {"fsa", Match::Exact, [](const std::string&) { NEdif::Save("a01"); }},
    {"fe1", Match::Exact, [](const std::string&) { NEdif::Save("csv"); }},
    {"fe2", Match::Exact, [](const std::string&) { NEdif::Save("tab"); }},
    {"fc", Match::Exact, [](const std::string&) { NOlm::OlfCopy(); }},
    {"fdel", Match::Exact, [](const std::string&) { NOlm::OlfDel(); }},
    {"fm", Match::Exact, [](const std::string&) { NEdif::MakeGrid(); }},
    {"fr", Match::Exact, [](const std::string&) { NEdif::ReadIn(); }},
    {"ft", Match::Exact, [](const std::string&) { NEdif::ReadTab(false, false); }},
    {"ftt", Match::Exact, [](const std::string&) { NEdif::ReadTab(true, false); }},
    {"fts", Match::Exact, [](const std::string&) { NEdif::ReadTab(false, true); }},
    {"ftts", Match::Exact, [](const std::string&) { NEdif::ReadTab(true, true); }},

    // group g: graphics, and the plot words
    {"g", Match::Exact, nullptr, kHelpG},
    {"gx", Match::Exact, [](const std::string&) { NPlot::X.Ask("Set x range"); }},
    {"gy", Match::Exact, [](const std::string&) { NPlot::Y.Ask("Set y range"); }},
    {"ga", Match::Exact, [](const std::string&) {
         NPlot::X.R = CRange();
         NPlot::Y.R = CRange();
     }},
    {"gxa", Match::Exact, [](const std::string&) { NPlot::X.R = CRange(); }},
    {"gya", Match::Exact, [](const std::string&) { NPlot::Y.R = CRange(); }},
    {"gs", Match::Exact, [](const std::string&) { NPlot::Multiask(); }},
    {"gf", Match::Exact, [](const std::string&) { NPlot::Save(); }},
    {"gd", Match::Exact, [](const std::string&) { NPlot::Dialog(); }},
    {"p", Match::Exact, [](const std::string&) { NEdif::Plot(false); }},
    {"pp", Match::Exact, [](const std::string&) {
         NPlot::X.R = CRange();
         NPlot::Y.R = CRange();
         NEdif::Plot(false);
     }},
    {"a", Match::Exact, [](const std::string&) { NEdif::Plot(true); }},

    // group m: manipulations
    {"m", Match::Exact, nullptr, kHelpM},
    {"md", Match::Exact, [](const std::string&) { NOperate::Select(true); }},
    {"mr", Match::Exact, [](const std::string&) { NOperate::Select(false); }},
    {"mpd", Match::Exact, nullptr},   // NManip::PtsDelete
    {"mpdb", Match::Exact, nullptr},  // NManip::PtsRetainEqui
    {"mpa", Match::Exact, nullptr},   // NManip::PtsAvge
    {"mpb", Match::Exact, nullptr},   // NManip::PtsBreak
    {"mpgw", Match::Exact, nullptr},  // NManip::PtsGroupWeighted
    {"mpo", Match::Exact, nullptr},   // NManip::PtsSort
    {"mpq", Match::Exact, nullptr},   // NManip::PtsAvgeEq
    {"msd", Match::Exact, nullptr},   // NManip::ScaDelete
    {"msa", Match::Exact, nullptr},   // NManip::ScaAvge
    {"msg", Match::Exact, nullptr},   // NManip::ScaGridSimplify
    {"msb", Match::Exact, nullptr},   // NManip::ScaBreak
    {"ms*", Match::Exact, nullptr},   // NManip::ScaSpawn
    {"msx", Match::Exact, nullptr},   // NManip::ScaExch
    {"mzx", Match::Exact, nullptr},   // NManip::ZExchange
    {"mz-", Match::Exact, nullptr},   // NManip::ZDelete
    {"msz", Match::Exact, nullptr},   // NManip::ScaZ
    {"mso", Match::Exact, nullptr},   // NManip::ScaSortByExpr
    {"msoz", Match::Exact, nullptr},  // NManip::ScaSortByZ
    {"mfj", Match::Exact, nullptr},   // NManip::FilMerge
    {"mfjp", Match::Exact, nullptr},  // NManip::FilMergePointwise
    {"mhm", Match::Exact, nullptr},   // NManip::HistoMake

    // group o: operations
    {"o", Match::Exact, nullptr, kHelpO},
    {"oz+", Match::Exact, [](const std::string&) { NOperate::NewZ(); }},
    {"o", Match::OXYZ, NOperate::Pointwise},  // llabel: the word without "o"
    {"op", Match::Drop1, nullptr},    // CFitting::OprPar (llabel)
    {"of", Match::Drop1, nullptr},    // NFunctional::Opr (cmd)
    {"oi", Match::Exact, nullptr},    // NOperate::Integral
    {"oixy", Match::Exact, nullptr},  // NOperate::IntXY
    {"oio", Match::Exact, nullptr},   // NIntOld::Opr
    {"oevv", Match::Exact, nullptr},  // NOperate::Eigen
    {"occ", Match::Exact, nullptr},   // NOperate::CalcCorrel
    {"ocd", Match::Exact, nullptr},   // NOperate::CalcCorrelDiff
    {"oad", Match::Exact, nullptr},   // NOperate::CalcAvgeDiff

    // timing
    {"t", Match::Exact, ShowTime},

    // group r: raw instrument data
    {"r", Match::Exact, nullptr, kHelpR},
    {"rold", Match::Exact, nullptr, kHelpRold},
    {"rx", Match::Exact, nullptr},    // NTAKS::ReadScan (0)
    {"rx2", Match::Exact, nullptr},   // NTAKS::ReadScan (1)
    {"rx4", Match::Exact, nullptr},   // NTAKS::ReadScan (3)
    {"rx8", Match::Exact, nullptr},   // NTAKS::ReadScan (7)
    {"rxd", Match::Exact, nullptr},   // NTAKS::ReadScan (12)
    {"rs", Match::Exact, nullptr},    // NTAKS::ReadSeries (0)
    {"rs2", Match::Exact, nullptr},   // NTAKS::ReadSeries (1)
    {"rdc", Match::Exact, nullptr},   // NR_Stream::Stream2DoppChop
    {"ra0", Match::Exact, nullptr},   // NR_Temp::ReadAcq0 (false, false)
    {"ra0t", Match::Exact, nullptr},  // NR_Temp::ReadAcq0 (false, true)
    {"ra0d", Match::Exact, nullptr},  // NR_Temp::ReadAcq0 (true, false)
    {"rc0", Match::Exact, nullptr},   // NR_Temp::ReadCho0 (false)
    {"rc0d", Match::Exact, nullptr},  // NR_Temp::ReadCho0 (true)
    {"rx!", Match::Exact, nullptr},   // NR_Temp::ReadPreX0 (false, false)
    {"rx!t", Match::Exact, nullptr},  // NR_Temp::ReadPreX0 (false, true)
    {"rx0", Match::Exact, nullptr},   // NR_Temp::ReadPreX01 (false)
    {"rx0t", Match::Exact, nullptr},  // NR_Temp::ReadPreX01 (true)
    {"pzo", Match::Exact, nullptr},   // NR_Temp::AnalyseDopp
    {"rca", Match::Exact, nullptr},   // NR_Temp::AnalyseChop
    {"rh", Match::Exact, nullptr},    // NR_Temp::ReadHisto

    // shell, expressions and special programs
    {"x", Match::Exact, RunShell},
    {".", Match::Exact, [](const std::string&) { NCalc::Calculator(); }},
    {"_", Match::Exact, nullptr, kHelpUnderscore},
    {"_fc", Match::Exact, nullptr},  // NSpecial::FourierCosine
    {"_km", Match::Exact, nullptr},  // NSpecial::SimulateTaks

    // the end of the run, compared last
    {"qui", Match::Exact, QuitRun},
    {"quit", Match::Exact, QuitRun},
};

bool Begins(const std::string& word, const char* two)
{
    return word.size() >= 2 && word[0] == two[0] && word[1] == two[1];
}

// Whether row c matches word; *rest becomes what the row passes on.
bool Matches(const Command& c, const std::string& word, std::string* rest)
{
    switch (c.match) {
    case Match::Exact:
        if (word != c.word)
            return false;
        rest->clear();
        return true;
    case Match::Drop2:
        if (!Begins(word, c.word))
            return false;
        *rest = word.substr(2);
        return true;
    case Match::Drop1:
        if (!Begins(word, c.word))
            return false;
        *rest = word.substr(1);
        return true;
    case Match::OXYZ:
        if (word.size() < 2 || word[0] != 'o' || (word[1] != 'x' && word[1] != 'y' && word[1] != 'z'))
            return false;
        *rest = word.substr(1);
        return true;
    }
    return false;
}

// A word beginning with "*" or a digit: the new file selection.
void Select(const std::string& cmd)
{
    // With no online files the count minus one wraps to the largest unsigned
    // value, which the list refuses as limits: the selection becomes empty.
    const unsigned icli = static_cast<unsigned>(NOlm::MOM.size()) - 1u;
    const CList FSelIn(cmd, 0u, icli);
    if (!FSelIn.semvalid()) {
        NRead::clear();
        return;
    }
    NOlm::SelNew();
    NOlm::FSel = FSelIn;
}

}  // namespace

namespace NCommands {

bool shell_allowed = true;

const std::vector<Command>& Table() { return kTable; }

const Command* Find(const std::string& word, std::string* rest)
{
    std::string passed;
    for (const Command& c : kTable) {
        if (Matches(c, word, &passed)) {
            if (rest)
                *rest = passed;
            return &c;
        }
    }
    return nullptr;
}

const char* HelpText(const std::string& word)
{
    const Command* c = Find(word);
    return c ? c->help : nullptr;
}

std::string Prompt()
{
    std::string prompt = NOlm::FSel.n() > 0 ? NOlm::FSel.str() : std::string("?");
    return prompt + " > ";
}

void Turn(std::string cmd)
{
    if (!cmd.empty() && cmd[0] == '=') {
        NOlm::overwrite = true;
        cmd.erase(0, 1);
        if (cmd.empty())
            return;
    }
    if (cmd == "-") {
        NOlm::SelPop();
        return;
    }
    if (!cmd.empty() && (cmd[0] == '*' || (cmd[0] >= '0' && cmd[0] <= '9'))) {
        Select(cmd);
        return;
    }

    std::string rest;
    const Command* c = Find(cmd, &rest);
    if (!c) {
        printf("! invalid command [%s]\n", cmd.c_str());
        mystd::bell();
    } else if (c->help) {
        fputs(c->help, stdout);
    } else if (c->handler) {
        c->handler(rest);
    } else {
        printf("!! not implemented yet: %s\n", cmd.c_str());
        // The answers typed ahead for this command must not run as
        // commands of their own.
        NRead::clear();
    }
    NOlm::overwrite = false;
}

void StartClock() { clock_start = clock(); }

void Quit()
{
    NPlot::Close();
    fflush(stdout);
    std::exit(0);
}

}  // namespace NCommands
