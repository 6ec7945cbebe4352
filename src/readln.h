// The input channel and the macro engine.
//
// Every command word and every answer of the program is read here.  Lines
// come from the terminal through GNU Readline (with history) or, when the
// standard input is not a terminal, are read plainly from it with the prompt
// printed as it is.  What a read does not consume stays pending: the rest of
// the current line (halfline) and further lines (stack) produced by macro
// expansion or include files.  Every line is macro-expanded when it becomes
// the current line; lines taken from the pending lines are echoed as
// prompt + " < " + line unless the echo is switched off with \v.
//
// Macros: a backslash followed by a name calls a macro.  Built-ins:
//   \! text     prints "\! text" (comment)      \l       lists the table
//   \a name     asks the user for a value        \v 0|1   echo off / on
//   \d name val defines a text macro             \w sec   waits
//   \i file     includes a file (searched as given, with ".mac", in ~/mac)
// "\ " is an escaped blank, "\\" one backslash, a backslash ending a line
// becomes "\EOL" (an explicitly empty answer).
#pragma once

#include <istream>
#include <map>
#include <string>

namespace NRead {

// ---------------------------------------------------------------------------
// Macro table.

// A built-in macro: takes the (already expanded) text after the call, returns
// the text that replaces the call and everything after it.
using mac_fct = std::string(std::string);

struct CMacro {
    std::string text;          // replacement text of a text macro ("" for a built-in)
    mac_fct* action = nullptr; // the action of a built-in (null for a text macro)

    CMacro(const std::string& text, mac_fct* action);
    CMacro(const CMacro&) = default;
    CMacro& operator=(const CMacro&) = default;
    ~CMacro() = default;
};

// Macro names (without the backslash) to entries, in byte order of the names.
using CMMap = std::map<std::string, CMacro>;

// ---------------------------------------------------------------------------
// State of the channel, one for the run.

extern std::string halfline; // unconsumed rest of the current line (no newline)
extern std::string stack;    // pending lines after the current one
extern bool video;           // echo lines taken from the pending lines
extern bool initialized;     // initialize has run
extern CMMap mmap;           // the macro table

// ---------------------------------------------------------------------------
// Reading.

// The rest of the current line, or the next line when nothing is pending; a
// pending line that begins with a backquote yields only its backquoted word.
std::string readln(const std::string& prompt);

// The next word; the rest of the line stays pending.
std::string readwd(const std::string& prompt);

// True while the current line holds unconsumed text.
bool nonempty();

// Discards all pending input: the next read goes to the terminal.
void clear();

// Sets the channel up (history, built-in macros); runs once, on first use.
void initialize();

// Reads one line from the terminal (prompt shown cut to 60 characters) and
// adds it to the history.  At the end of input it calls end_of_input.
std::string readline_interface(std::string prompt);

// ---------------------------------------------------------------------------
// End of input: the run ends as on "quit".

// Registers the routine that ends the run (the command loop's quit).  It is
// called when the input is exhausted, whatever question was being asked; it
// should not return.  Without one (or when it returns) the program flushes
// the standard output and exits with status 0.
void set_quit_hook(void (*quit)());

// Called by the channel at the end of input.
[[noreturn]] void end_of_input();

// ---------------------------------------------------------------------------
// Input source, for tests: with a stream set, lines are read from it instead
// of the terminal, the prompt printed on the standard output as for a piped
// input.  Null goes back to the standard input.
void set_source(std::istream* in);

// ---------------------------------------------------------------------------
// Macro engine.

// Expands the macro calls of the first line of text; later lines are handed
// on unchanged unless a built-in consumes them.  An undefined macro, or an
// expansion nested too deeply or grown too long, prints a message and gives "".
std::string scan_macro(std::string text);

// Sets the channel up on first use and returns scan_macro(in).  Nothing of
// the result is read as input.
std::string exemac(const std::string& in);
std::string exemac(const char* in);

// *out = exemac(in); -1 when that is empty, else 0.
int wofmac(const std::string& in, std::string* out);
// Expands in and reads a double ("%lf") / an int ("%i") from the start of the
// result: 0 when read (out set), else -1 (out unchanged).
int dofmac(const std::string& in, double* out);
int iofmac(const std::string& in, int* out);

// The built-in actions.
std::string mac_comment(std::string r); // \!
std::string mac_ask(std::string r);     // \a
std::string mac_def(std::string r);     // \d
std::string mac_incl(std::string r);    // \i
std::string mac_list(std::string r);    // \l
std::string mac_video(std::string r);   // \v
std::string mac_wait(std::string r);    // \w

} // namespace NRead
