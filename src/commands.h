// The command words of the prompt and one turn of the command loop.
//
// The words live in one table of rows in comparison order. Every row follows
// one rule: a typed word matches when it begins with the row's word and, for
// an exact row, has nothing after it; the handler then receives the typed
// word without its first `drop` characters. An exact row drops the whole
// word (its handler receives an empty text); a prefix family drops what its
// row says ("cx+" passes "+" to the cx family, which drops 2; "oz0" passes
// "z0" to the oz family, which drops 1). Adding a command is adding a row.
#pragma once

#include <string>
#include <vector>

namespace NCommands {

// A command handler: gets the text its row passes on.
using Handler = void (*)(const std::string& rest);

struct Command {
    const char* word; // the whole word, or the prefix of a family
    bool family;      // a prefix family: any word that begins with word
    unsigned drop;    // leading characters of the typed word not passed on
    Handler handler;  // null while the command is not built: the loop says so
    const char* help; // a help word's text; such a row has no handler
};

// The three kinds of row.
constexpr Command Exact(const char* word, Handler h)
{
    return {word, false, static_cast<unsigned>(std::char_traits<char>::length(word)), h, nullptr};
}
constexpr Command Family(const char* prefix, unsigned drop, Handler h)
{
    return {prefix, true, drop, h, nullptr};
}
constexpr Command Help(const char* word, const char* text)
{
    return {word, false, static_cast<unsigned>(std::char_traits<char>::length(word)), nullptr, text};
}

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

} // namespace NCommands
