// Text, number, file-name and time utilities used by every unit.
//
// strg turns a value into its text; namespace mystd holds the number parsers
// (with the "m" exponent notation: 5m3 is 0.005), the splitters of words,
// lines and file names, file-name globbing, line reading, rounding and a few
// time and terminal helpers.  Nothing here keeps state and nothing throws:
// failures come back as return codes (and, for the number parsers, a message
// on standard output).
#pragma once

#include <concepts>
#include <cstdio>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Value to text.
std::string strg(const unsigned int& v);  // "%u"
std::string strg(const int& v);           // "%d"
std::string strg(const unsigned long& v); // "%lu" (sizes, so that they are not ambiguous)
std::string strg(const long& v);          // "%ld"
std::string strg(const unsigned long long& v);
std::string strg(const long long& v);
std::string strg(const double& v);      // "%g"
std::string strg(const bool& v);        // "y" or "n"
std::string strg(const char& v);        // that one character
std::string strg(const std::string& v); // the string itself
std::string strg(const char* v);        // the text itself (not a bool)

// Every type with a text form of its own (CCoord, CList, CRange, CLimits ...):
// its str().
template <class T>
requires requires(const T& t)
{
    {
        t.str()
        } -> std::convertible_to<std::string>;
}
std::string strg(const T& v) { return v.str(); }

namespace mystd {

inline constexpr double pi = 3.141592653589793;

// ---------------------------------------------------------------------------
// Number parsing (on the readers of numread.h).  Results: 0 read (value
// stored); -1 empty text; -2 bad first character; -9 nothing readable (also a
// value that does not fit).  On failure the target is unchanged and a message
// is printed.  Text after the number is ignored.

// Decimal integer ("+7", "-12", "12abc" gives 12); first character one of
// "+-0123456789"; a value outside the int range is refused (-9).
int any2int(std::string_view inp, int* val);

// Floating-point number as strtod reads it, also mantissa "m" exponent =
// mantissa * 10^-exponent (5m3 = 0.005, 1m-2 = 100; the exponent a decimal
// int); first character one of "+-0123456789.".
int any2dbl(std::string_view inp, double* val);

// Splits a text into numbers separated by runs of ",", blank, tab, newline.
// V is cleared first.  An item that is not wholly one number as strtod reads
// it is skipped, or, when force is set, reported and -1 returned at once.  With nmax > 0 reading
// stops once V holds nmax values.  Result 0 otherwise.
int str2vec(std::string_view inp, std::vector<double>* V, unsigned nmax = 0, bool force = false);

// ---------------------------------------------------------------------------
// Splitting.  The input is taken by value, so an output may be the input's own
// variable (string_extract_word(rest, &word, &rest)).

// out1 = text before the first newline, out2 = text after it (or whole text, "").
void string_extract_line(std::string in, std::string* out1, std::string* out2);

// out1 = first word (with its leading blanks and tabs; or the text between a
// leading pair of backquotes), out2 = the rest without leading blanks and tabs.
void string_extract_word(std::string in, std::string* out1, std::string* out2);

// ---------------------------------------------------------------------------
// File names.

// dir/name.ext -> fdir "dir/", fshort "name", fext "ext".  Null outputs skipped.
void fname_divide(std::string fname, std::string* fdir, std::string* fshort, std::string* fext);

// Expands a file-name pattern (pre + "/" + text when pre is not empty; "." + ext
// appended when text has no extension of its own) with wildcards and "~".
// Appends the matches to flong and their short names (no directory, no
// "." + ext) to fshort when given.  Returns the size of flong afterwards.
int glob_file_list(std::string text, std::string pre, std::string ext, std::vector<std::string>* flong,
                   std::vector<std::string>* fshort = nullptr);

// Number of matches; fname gets the first when there is one.
int glob_one_file(std::string text, std::string pre, std::string ext, std::string* fname);

// Opens the one file the pattern matches (fname gets its name); null when
// there is no match, several matches, or the file cannot be opened. For
// reading (mode "r" or "rb") it opens through fopen_regular.
FILE* glob_fopen(std::string text, std::string pre, std::string ext, const char* mod, std::string* fname);

// Opens the named file for reading ("r"; the same for binary files) when it
// is a regular file. Every reader of a named file opens it through here: a
// fifo, a device, a directory or a socket is refused without blocking (the
// open does not wait for a writer, and the type is checked on the opened
// file itself, so nothing can be swapped in between). Null when refused,
// and then *why, when given, holds the reason: "not a regular file", or the
// system's text for a file that cannot be opened ("No such file or
// directory" ...). Prints nothing: each reader words its own message.
FILE* fopen_regular(const std::string& path, std::string* why = nullptr);

// The reason fopen_regular gives for a fifo, a device, a directory or a
// socket.
inline constexpr const char* not_regular = "not a regular file";

// An open file that is closed when it goes out of scope.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A file written beside the file it is to replace, its target, which takes
// the target's place only when complete: a failed or abandoned writing
// leaves the target as it was and nothing else behind. A symbolic link as
// target is written through, as opening it would; the new file gets the
// mode of the file it replaces, or that of a new file. Prints nothing: each
// caller words its own message.
class ReplacingFile {
  public:
    explicit ReplacingFile(std::string target) : target_(std::move(target)) {}
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const std::string& target() const { return target_; }
    // Makes the new file; false when the target is there but is no regular
    // file that may be written, or no new file can be made beside it.
    bool open();
    // The new file, open for writing (null before open and after close).
    FILE* file() const { return f_; }
    // Writes out, syncs and closes the new file: false when any write
    // failed.
    bool close();
    // The closed new file takes the target's place (the directory entry
    // made durable too); false when it cannot.
    bool commit();
    // Removes the new file, when there is one.
    void discard();

  private:
    std::string target_;
    std::string path_; // the target, its symbolic links resolved
    std::string tmp_;  // the new file while it is not in place
    FILE* f_ = nullptr;
};

// Reads one line into s (newline consumed, not stored).  Returns the length, or
// -1 at the end of input (s then holds the characters of an unterminated last
// line).
int freadln(FILE* fd, std::string* s);
int freadln(std::istream* f, std::string* s);

// The longest line that the readers of named files and of the standard input
// take: 16 MiB (16777216 characters). The a01 and i96 readers, the table
// reader, the include files of the macro engine and the input channel refuse
// a longer line with a message, so that a file or a stream without line ends
// cannot fill the memory.
inline constexpr std::size_t max_line = std::size_t(1) << 24;

// freadln with a bound: the same for a line of at most max characters; -2
// when the line is longer (s then holds its first max characters, and the
// rest of the line is left unread).
int freadln(FILE* fd, std::string* s, std::size_t max);

// ---------------------------------------------------------------------------
// Texts that the data files carry.

// Whether s holds a tab, a line end or another control character (a byte
// below 32, or 127). Names and units of coordinates and parameters never hold
// one: the a01 writer separates name and unit by a tab and ends each line,
// and a text with a control character is typed by mistake.
bool has_control(std::string_view s);

// s with each control character shown as an escape (\t, \n, \r, \xNN), for
// messages about such texts.
std::string visible(std::string_view s);

// ---------------------------------------------------------------------------
// Numbers.

double dnint(double x); // floor(x + 0.5)
int nint(double x);     // dnint(x) as int; saturates at the int range, NaN gives 0

// val rounded to `digits` significant digits (0 when val is 0 or digits <= 0).
double round(double val, double digits);

// -1 empty, 1 when some element differs from the first, else 0 and *val = it.
int get_const(std::vector<double>* V, double* val);

// Inserts val into the ascending V unless it is there already.
void merge(std::vector<double>* V, double val);

// Keeps the first element and each later one that differs from the last kept
// one by more than tolabs (tolrel is accepted and not used).
void unique(std::vector<double>* V, double tolabs, double tolrel);

// ---------------------------------------------------------------------------
// Processes.

// The program ignores SIGXFSZ (called once at start-up): a write past the
// file-size limit (ulimit -f) then fails with EFBIG and takes the path of
// every failed write instead of ending the run.
void ignore_size_limit_signal();

// In a child the program has forked, before exec: the signals the program
// ignores get their default dispositions back (SIGXFSZ).
void child_signal_defaults();

// Runs cmd through /bin/sh -c as system() does (the program ignores SIGINT
// and SIGQUIT and holds back SIGCHLD while it runs), the shell starting
// with the default dispositions of child_signal_defaults. The status of
// waitpid, or -1 when the shell could not be started.
int run_shell(const std::string& cmd);

// Whether the program may run shell commands: "x" and the scripts of "fts"
// and "ftts". True in the program; when false (a harness that feeds the
// command loop typed input), they ask what they always ask, then print
// "! shell commands are disabled" and run nothing.
extern bool shell_allowed;

// ---------------------------------------------------------------------------
// Time and terminal.

double justnow();                                 // wall-clock seconds since the epoch
std::string myasctime(double time, int offs = 0); // asctime text (24 chars) from offs on
void ssleep(double sec);                          // sleeps sec seconds (a signal ends it early)
void bell();                                      // BEL to standard output, not flushed

} // namespace mystd
