// The command words, their help texts, and one turn of the command loop.
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <span>

#include "asi.h"
#include "calc.h"
#include "curve.h"
#include "dualplot.h"
#include "edif.h"
#include "file_io.h"
#include "list.h"
#include "manip.h"
#include "mystd.h"
#include "olm.h"
#include "opr.h"
#include "r-temp.h"
#include "readln.h"
#include "special1.h"
#include "special2.h"
#include "taks.h"

namespace {

using NCommands::Command;
using NCommands::Exact;
using NCommands::Family;
using NCommands::Help;

// ---------------------------------------------------------------------------
// Handlers that bind fixed arguments.

// A fixed text as a template argument.
template <std::size_t N> struct Text {
    char s[N];
    constexpr Text(const char (&t)[N]) { std::copy_n(t, N, s); }
};

template <class T> constexpr const T& arg(const T& a) { return a; }
template <std::size_t N> constexpr const char* arg(const Text<N>& t) { return t.s; }

// A handler that calls F with the fixed arguments A (a Text passes its
// characters); the rest of the typed word is not used.
template <auto F, auto... A> void call(const std::string&) { F(arg(A)...); }

// A member of the one fit object with the fixed arguments A.
template <auto M, auto... A> void fit(const std::string&) { (NCurve::Fitting().*M)(arg(A)...); }
// A member of the fit object that takes the rest of the typed word.
template <auto M> void fit_rest(const std::string& rest) { (NCurve::Fitting().*M)(rest); }

// "gx", "gy": the range dialogue of axis A.
template <CAxis* A, Text Q> void ask_range(const std::string&) { A->Ask(Q.s); }

// ---------------------------------------------------------------------------
// The loop's own words.

clock_t clock_start = 0;

// "ga", "gxa", "gya": the named axes back to automatic range.
template <bool X, bool Y> void auto_range(const std::string&)
{
    if (X)
        NPlot::X.R = CRange();
    if (Y)
        NPlot::Y.R = CRange();
}

// "pp": both axes to automatic range, then a new plot.
void plot_auto(const std::string& rest)
{
    auto_range<true, true>(rest);
    NEdif::Plot(false);
}

// "t"
void show_time(const std::string&)
{
    // The difference is taken in the clock's own type, then scaled to seconds.
    const clock_t used = clock() - clock_start;
    const double time_total = static_cast<double>(used) / 1e6;
    std::printf("total time now %g\n", time_total);
}

// "x"
void run_shell(const std::string&)
{
    const std::string sh_cmd = sask("shell command");
    if (!mystd::shell_allowed) {
        std::printf("! shell commands are disabled\n");
        return;
    }
    // What the program printed so far must come before the shell's output.
    std::fflush(stdout);
    const int status = mystd::run_shell(sh_cmd);
    (void)status; // the command's own exit status is not the program's concern
}

// "qui", "quit"
void quit_run(const std::string&) { NCommands::Quit(); }

// ---------------------------------------------------------------------------
// The rows, group by group, each help text beside its group's rows. A row
// whose handler is null stands for a command that is not built yet.

const char* const kHelpH = "Commands by initial letter:\n"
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

const char* const kHelpC = "Curves:\n"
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

// Help, and group c: curves and fits. The c rows call members of the one
// fit object made at start-up, as does the op family below.
const Command kCurves[] = {
    Help("h", kHelpH),
    Help("?", kHelpH),
    Help("c", kHelpC),
    Exact("cc", fit<&CFitting::Create>),
    Exact("cf", fit<&CFitting::Fit>),
    Exact("ci", fit<&CFitting::GetPar>),
    Exact("cp", fit<&CFitting::ShowPar>),
    Family("cx", 2, fit_rest<&CFitting::SetFixed>),
    Exact("cyli", fit<&CFitting::SetProperties, Text("yli")>),
    Exact("cylg", fit<&CFitting::SetProperties, Text("ylg")>),
    Family("cs", 2, fit_rest<&CFitting::SetSetup>),
};

const char* const kHelpD = "Show directory:\n"
                           "  df   on-line files\n"
                           "  dz   z-values\n"
                           "  dp   x|y-values\n"
                           "  dy   y-values\n"
                           "  dn   numeric parameters\n"
                           "  dc   coordinate names and units\n";

const Command kDirectory[] = {
    Help("d", kHelpD),
    Exact("df", call<NEdif::Dir>),
    Exact("dz", call<NEdif::DirZ>),
    Exact("dp", call<NOperate::Show, Text("xy")>),
    Exact("dy", call<NOperate::Show, Text("y")>),
    Exact("dn", call<NEdif::DirNumpar>),
    Exact("dc", call<NEdif::DirCoord>),
};

const char* const kHelpE = "Edit text parameters:\n"
                           "  en   numeric parameters\n"
                           "  ecx  x coordinate name and unit (similarly ecy, ecz0, ..)\n"
                           "  ed   documentation lines\n";

const Command kEdit[] = {
    Help("e", kHelpE),
    Exact("en", call<NEdif::EditNumpar>),
    Family("ec", 2, NEdif::EditCoord),
    Exact("ed", call<NEdif::EditDoc>),
};

const char* const kHelpF = "File operations:\n"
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

const Command kFiles[] = {
    Help("f", kHelpF),
    Exact("fl", call<NFile::Load>),
    Exact("fs", call<NEdif::Save, Text("y08")>),
    Exact("fsa", call<NEdif::Save, Text("a01")>),
    Exact("fe1", call<NEdif::Save, Text("csv")>),
    Exact("fe2", call<NEdif::Save, Text("tab")>),
    Exact("fc", call<NOlm::OlfCopy>),
    Exact("fdel", call<NOlm::OlfDel>),
    Exact("fm", call<NEdif::MakeGrid>),
    Exact("fr", call<NEdif::ReadIn>),
    Exact("ft", call<NEdif::ReadTab, false, false>), // multiblock, fromscript
    Exact("ftt", call<NEdif::ReadTab, true, false>),
    Exact("fts", call<NEdif::ReadTab, false, true>),
    Exact("ftts", call<NEdif::ReadTab, true, true>),
};

const char* const kHelpG = "Graphic commands:\n"
                           "  gx   set x range\n"
                           "  gy   set y range\n"
                           "  ga, gxa, gya auto-ranges\n"
                           "  gs   set auxiliary parameters\n"
                           "  gf   plot to .ps file\n"
                           "  gd   dialog (within gnuplot)\n"
                           "  p    plot\n"
                           "  pp   plot with new autoranges\n"
                           "  a    add to plot\n";

// Group g: graphics, and the plot words.
const Command kGraphics[] = {
    Help("g", kHelpG),
    Exact("gx", ask_range<&NPlot::X, "Set x range">),
    Exact("gy", ask_range<&NPlot::Y, "Set y range">),
    Exact("ga", auto_range<true, true>),
    Exact("gxa", auto_range<true, false>),
    Exact("gya", auto_range<false, true>),
    Exact("gs", call<NPlot::Multiask>),
    Exact("gf", call<NPlot::Save>),
    Exact("gd", call<NPlot::Dialog>),
    Exact("p", call<NEdif::Plot, false>), // add
    Exact("pp", plot_auto),
    Exact("a", call<NEdif::Plot, true>),
};

const char* const kHelpM = "Manipulations on the data structure:\n"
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

const Command kManipulations[] = {
    Help("m", kHelpM),
    Exact("md", call<NOperate::Select, true>), // askdelete
    Exact("mr", call<NOperate::Select, false>),
    Exact("mpd", call<NManip::PtsDelete>),
    Exact("mpdb", call<NManip::PtsRetainEqui>),
    Exact("mpa", call<NManip::PtsAvge>),
    Exact("mpb", call<NManip::PtsBreak>),
    Exact("mpgw", call<NManip::PtsGroupWeighted>),
    Exact("mpo", call<NManip::PtsSort>),
    Exact("mpq", call<NManip::PtsAvgeEq>),
    Exact("msd", call<NManip::ScaDelete>),
    Exact("msa", call<NManip::ScaAvge>),
    Exact("msg", call<NManip::ScaGridSimplify>),
    Exact("msb", call<NManip::ScaBreak>),
    Exact("ms*", call<NManip::ScaSpawn>),
    Exact("msx", call<NManip::ScaExch>),
    Exact("mzx", call<NManip::ZExchange>),
    Exact("mz-", call<NManip::ZDelete>),
    Exact("msz", call<NManip::ScaZ>),
    Exact("mso", call<NManip::ScaSortByExpr>),
    Exact("msoz", call<NManip::ScaSortByZ>),
    Exact("mfj", call<NManip::FilMerge>),
    Exact("mfjp", call<NManip::FilMergePointwise>),
    Exact("mhm", call<NManip::HistoMake>),
};

const char* const kHelpO = "Operate:\n"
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

// Group o: operations. "oz+" comes before the oz family that would take it.
const Command kOperations[] = {
    Help("o", kHelpO),
    Exact("oz+", call<NOperate::NewZ>),
    Family("ox", 1, NOperate::Pointwise), // llabel: the word without "o"
    Family("oy", 1, NOperate::Pointwise),
    Family("oz", 1, NOperate::Pointwise),
    Family("op", 1, fit_rest<&CFitting::OprPar>),
    Family("of", 1, NFunctional::Opr), // cmd: the word without "o"
    Exact("oi", call<NOperate::Integral>),
    Exact("oixy", call<NOperate::IntXY>),
    Exact("oio", call<NIntOld::Opr>),
    Exact("oevv", call<NOperate::Eigen>),
    Exact("occ", call<NOperate::CalcCorrel>),
    Exact("ocd", call<NOperate::CalcCorrelDiff>),
    Exact("oad", call<NOperate::CalcAvgeDiff>),
};

const Command kTiming[] = {
    Exact("t", show_time),
};

const char* const kHelpR = "read TAKS data (rold for old/internal formats):\n"
                           "  rx   load energy spectra\n"
                           "  rx2  load also spectra for open state\n"
                           "  rx4  load also chopper histograms\n"
                           "  rx8  load spectra for two directions separately\n"
                           "  rxd  load only spectra for two directions\n"
                           "  rs   load series of energy spectra\n"
                           "  rs2  load also spectra for open state\n";
const char* const kHelpRold = "read old/internal TAKS data files:\n"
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

// Group r: raw instrument data.
const Command kRaw[] = {
    Help("r", kHelpR),
    Help("rold", kHelpRold),
    Exact("rx", call<NTAKS::ReadScan, 0>),
    Exact("rx2", call<NTAKS::ReadScan, 1>),
    Exact("rx4", call<NTAKS::ReadScan, 3>),
    Exact("rx8", call<NTAKS::ReadScan, 7>),
    Exact("rxd", call<NTAKS::ReadScan, 12>),
    Exact("rs", call<NTAKS::ReadSeries, 0>),
    Exact("rs2", call<NTAKS::ReadSeries, 1>),
    Exact("rdc", call<NR_Stream::Stream2DoppChop>),
    Exact("ra0", call<NR_Temp::ReadAcq0, false, false>),
    Exact("ra0t", call<NR_Temp::ReadAcq0, false, true>),
    Exact("ra0d", call<NR_Temp::ReadAcq0, true, false>),
    Exact("rc0", call<NR_Temp::ReadCho0, false>),
    Exact("rc0d", call<NR_Temp::ReadCho0, true>),
    Exact("rx!", call<NR_Temp::ReadPreX0, false>),
    Exact("rx!t", call<NR_Temp::ReadPreX0, true>),
    Exact("rx0", call<NR_Temp::ReadPreX01, false>),
    Exact("rx0t", call<NR_Temp::ReadPreX01, true>),
    Exact("pzo", call<NR_Temp::AnalyseDopp>),
    Exact("rca", call<NR_Temp::AnalyseChop>),
    Exact("rh", call<NR_Temp::ReadHisto>),
};

const char* const kHelpUnderscore = "Special programs\n"
                                    "_fc   cosine Fourier transform\n"
                                    "_ps   power spectrum\n"
                                    "_km   kirrand-moverlin\n";

// Shell, expressions and special programs.
const Command kSpecial[] = {
    Exact("x", run_shell),
    Exact(".", call<NCalc::Calculator>),
    Help("_", kHelpUnderscore),
    Exact("_fc", call<NSpecial::FourierCosine>),
    Exact("_km", call<NSpecial::SimulateTaks>),
};

// The end of the run, compared last.
const Command kExit[] = {
    Exact("qui", quit_run),
    Exact("quit", quit_run),
};

std::vector<Command> join(std::initializer_list<std::span<const Command>> groups)
{
    std::vector<Command> all;
    for (std::span<const Command> g : groups)
        all.insert(all.end(), g.begin(), g.end());
    return all;
}

const std::vector<Command> kTable = join({kCurves, kDirectory, kEdit, kFiles, kGraphics, kManipulations,
                                          kOperations, kTiming, kRaw, kSpecial, kExit});

// Whether row c matches word; *rest becomes what the row passes on.
bool Matches(const Command& c, const std::string& word, std::string* rest)
{
    const std::size_t n = std::char_traits<char>::length(c.word);
    if (word.size() < n || word.compare(0, n, c.word) != 0 || (!c.family && word.size() != n))
        return false;
    *rest = word.substr(c.drop);
    return true;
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

} // namespace

namespace NCommands {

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
        std::printf("! invalid command [%s]\n", cmd.c_str());
        mystd::bell();
    } else if (c->help) {
        std::printf("%s", c->help);
    } else if (c->handler) {
        c->handler(rest);
    } else {
        std::printf("!! not implemented yet: %s\n", cmd.c_str());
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
    std::fflush(stdout);
    std::exit(0);
}

} // namespace NCommands
