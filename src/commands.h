// The command words of the prompt and one turn of the command loop.
//
// The words live in one table of rows in comparison order: the word, how it
// is matched, and the handler that carries it out. A handler receives what
// its row passes on of the typed word (the rest of a prefix family, empty for
// an exact word); fixed arguments are bound inside the row's handler.
#pragma once

#include <string>
#include <vector>

namespace NCommands {

// How a row recognises a typed word.
enum class Match {
    Exact,  // the whole word; the handler receives an empty text
    Drop2,  // the word begins with the row's two characters; the handler
            // receives the word without them ("cx+" passes "+")
    Drop1,  // the word begins with the row's two characters; the handler
            // receives the word without its first character ("op0" passes "p0")
    OXYZ,   // "o" followed by x, y or z; the handler receives the word
            // without the "o" ("oz0" passes "z0"); the row's word is "o"
};

// A command handler: gets the text its row passes on.
using Handler = void (*)(const std::string& rest);

struct Command {
    const char* word;
    Match match;
    Handler handler;  // null while the command is not built: the loop says so
    const char* help = nullptr;  // a help word's text; such a row has no handler
};

// All rows, help words and the loop's own words included, in the order in
// which a typed word is compared with them; "qui" and "quit" come last.
const std::vector<Command>& Table();

// The first row that matches word, or null when none does. When a row
// matches and rest is not null, *rest becomes what the row passes on.
const Command* Find(const std::string& word, std::string* rest = nullptr);

// The help text printed by a help word ("h", "?", "c", "d", "e", "f", "g",
// "m", "o", "r", "rold", "_"), or null for any other word.
const char* HelpText(const std::string& word);

// The command prompt: the current selection as list text, or "?" when
// nothing is selected, followed by " > ".
std::string Prompt();

// Acts on one word read at the command prompt: a leading "=" sets the
// overwrite flag, "-" restores the previous selection, a word beginning with
// "*" or a digit becomes the selection (an invalid one discards all pending
// input), any other word is looked up in the table. The overwrite flag is
// cleared after every word except a lone "=", "-" and selection words.
void Turn(std::string cmd);

// Notes the processor clock from which the word "t" counts.
void StartClock();

// Ends the run as the words "qui" and "quit" do: exit status 0.
[[noreturn]] void Quit();

// Whether typed input may run shell commands: the word "x" and the table
// scripts of "fts" and "ftts". True in the program; when false they print
// "! shell commands are disabled" and run nothing (for harnesses that feed
// the loop untrusted input).
extern bool shell_allowed;

}  // namespace NCommands
