// The input channel and the macro engine.
#include "readln.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mystd.h"
#include "numread.h"

namespace NRead {

std::string halfline;
std::string stack;
bool video = true;
bool initialized = false;
CMMap mmap;

CMacro::CMacro(const std::string& text_in, mac_fct* action_in) : text(text_in), action(action_in) {}

} // namespace NRead

namespace {

constexpr std::size_t npos = std::string::npos;

// The routine that ends the run at the end of input, and the test input.
void (*quit_hook)() = nullptr;
std::istream* source = nullptr;

// The characters that end a macro name.
constexpr const char* name_end = " \n\t\\{}[]()=+-";

// Deepest nesting of macro calls within one expansion: text macros inside
// text macros, include files inside include files, and the arguments of
// built-ins.  Deeper means a macro or file that expands itself.
constexpr std::size_t max_nesting = 100;

// Most macro calls, and longest text, within one expansion.  Macros whose
// texts call others twice would otherwise double the text at every level of
// nesting and never end.
constexpr std::size_t max_calls = 100000;
constexpr std::size_t max_text = std::size_t(16) << 20;

// Set by \i to the length of the file contents at the front of its result,
// so that the expansion knows how far the included text reaches.
std::size_t included_length = npos;

void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

bool reading_terminal() { return source == nullptr && isatty(STDIN_FILENO); }

// One line of a non-terminal input without its newline; false at the end.
// A last line without a newline still counts as a line. A line longer than
// mystd::max_line is dropped with a message, and the next one is read.
bool read_plain_line(std::string* line)
{
    if (source)
        return static_cast<bool>(std::getline(*source, *line));
    line->clear();
    bool dropping = false;
    std::string part;
    for (;;) {
        errno = 0;
        const int n = mystd::freadln(stdin, &part, mystd::max_line - line->size());
        if (!dropping)
            line->append(part);
        if (n == -2 || (dropping && n >= 0)) {
            if (!dropping)
                std::printf("! input line longer than %zu characters dropped\n", mystd::max_line);
            dropping = n == -2;
            line->clear();
            continue;
        }
        if (n >= 0)
            return true;
        if (std::ferror(stdin) && errno == EINTR) {
            std::clearerr(stdin);
            continue;
        }
        return !line->empty();
    }
}

// Makes the next line current: the terminal's when nothing is pending, else
// the first pending line, which is echoed.
void fetch_line(const std::string& prompt)
{
    if (!NRead::initialized)
        NRead::initialize();
    const bool interactive = NRead::stack.empty();
    std::string text;
    text.swap(NRead::stack);
    if (interactive)
        text = NRead::readline_interface(prompt);
    text = NRead::scan_macro(std::move(text));
    mystd::string_extract_line(std::move(text), &NRead::halfline, &NRead::stack);
    if (!interactive && NRead::video)
        put(prompt + " < " + NRead::halfline + "\n");
}

// One expansion.  The text still to be scanned is kept whole, so the ends of
// nested pieces (the text of a text macro, the contents of an include file)
// are kept as distances from the end of the text: a piece is left when no
// more than that many characters remain.  Each open piece, and each built-in
// whose argument is being expanded, counts as one level of nesting.
class Expansion {
  public:
    // Expands the first line of text; "" when the expansion was dropped.
    std::string run(std::string text, std::vector<std::size_t> ends, std::size_t level);

    bool dropped = false;

  private:
    std::size_t calls = 0;

    std::string drop(const std::string& message)
    {
        put(message);
        dropped = true;
        return {};
    }
};

std::string Expansion::run(std::string rem, std::vector<std::size_t> ends, std::size_t level)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t bs = rem.find('\\', pos);
        const std::size_t nl = rem.find('\n', pos);
        if (bs == npos || (nl != npos && nl < bs)) {
            out.append(rem, pos, npos);
            return out;
        }
        out.append(rem, pos, bs - pos);
        const std::size_t left = rem.size() - bs;
        while (!ends.empty() && ends.back() >= left)
            ends.pop_back();

        if (bs + 1 == rem.size()) {
            out += "\\EOL";
            return out;
        }
        const char c = rem[bs + 1];
        if (c == '\n') {
            out += "\\EOL";
            out.append(rem, bs + 1, npos);
            return out;
        }
        if (c == ' ' || c == '\\') {
            out += c;
            pos = bs + 2;
            continue;
        }

        std::size_t ne = rem.find_first_of(name_end, bs + 1);
        if (ne == npos)
            ne = rem.size();
        const std::string name = rem.substr(bs + 1, ne - bs - 1);
        std::size_t r1 = ne;
        while (r1 < rem.size() && rem[r1] == ' ')
            ++r1;
        const std::size_t tail = rem.size() - r1;
        // Pieces that end within the call end together with what replaces it.
        for (auto& e : ends)
            e = std::min(e, tail);

        const auto it = NRead::mmap.find(name);
        if (it == NRead::mmap.end())
            return drop("! macro \\" + name + " undefined\n");
        if (level + ends.size() + 1 > max_nesting)
            return drop("!! macro expansion nested too deeply at \\" + name + ", text dropped\n");
        if (++calls > max_calls || out.size() + rem.size() > max_text)
            return drop("!! macro expansion too long at \\" + name + ", text dropped\n");
        const NRead::CMacro macro = it->second;

        if (macro.action == nullptr) {
            ends.push_back(tail);
            rem = macro.text + rem.substr(r1);
            pos = 0;
            continue;
        }

        std::string arg = rem.substr(r1);
        const std::size_t arg_nl = arg.find('\n');
        // The lines after the call's line come back from the action unchanged
        // (or are consumed); pieces that end on the call's line are taken to
        // last to its end.
        const std::size_t after_line = arg_nl == npos ? 0 : arg.size() - arg_nl - 1;
        arg = run(std::move(arg), ends, level + 1);
        if (dropped)
            return {};
        included_length = npos;
        rem = macro.action(std::move(arg));
        pos = 0;
        for (auto& e : ends)
            e = std::min(e, after_line);
        if (included_length != npos) {
            const std::size_t after = rem.size() - std::min(included_length, rem.size());
            included_length = npos;
            for (auto& e : ends)
                e = std::min(e, after);
            ends.push_back(after);
            if (level + ends.size() > max_nesting)
                return drop("!! macro expansion nested too deeply at \\" + name + ", text dropped\n");
        }
    }
}

} // namespace

namespace NRead {

// ---------------------------------------------------------------------------
// Reading.

std::string readline_interface(std::string prompt)
{
    const std::string shown = prompt.substr(0, 60);
    std::string line;
    if (!reading_terminal()) {
        put(shown);
        std::fflush(stdout);
        if (!read_plain_line(&line))
            end_of_input();
    } else {
        std::fflush(stdout);
        char* l = ::readline(shown.c_str());
        if (l == nullptr)
            end_of_input();
        line = l;
        std::free(l);
    }
    add_history(line.c_str());
    return line;
}

std::string readln(const std::string& prompt)
{
    if (halfline.empty())
        fetch_line(prompt);
    if (!halfline.empty() && halfline[0] == '`')
        return readwd(prompt);
    std::string line;
    line.swap(halfline);
    return line;
}

std::string readwd(const std::string& prompt)
{
    if (halfline.empty())
        fetch_line(prompt);
    std::string word;
    mystd::string_extract_word(halfline, &word, &halfline);
    return word;
}

bool nonempty() { return !halfline.empty(); }

void clear()
{
    halfline.clear();
    stack.clear();
}

void initialize()
{
    if (initialized)
        return;
    using_history();
    mmap.emplace("!", CMacro("", mac_comment));
    mmap.emplace("a", CMacro("", mac_ask));
    mmap.emplace("d", CMacro("", mac_def));
    mmap.emplace("i", CMacro("", mac_incl));
    mmap.emplace("l", CMacro("", mac_list));
    mmap.emplace("v", CMacro("", mac_video));
    mmap.emplace("w", CMacro("", mac_wait));
    mmap.emplace("y", CMacro("TEST", nullptr));
    initialized = true;
}

void set_quit_hook(void (*quit)()) { quit_hook = quit; }

void end_of_input()
{
    std::fflush(stdout);
    if (quit_hook)
        quit_hook();
    std::exit(0);
}

void set_source(std::istream* in) { source = in; }

// ---------------------------------------------------------------------------
// Macro engine.

std::string scan_macro(std::string text)
{
    Expansion x;
    std::string out = x.run(std::move(text), {}, 0);
    return x.dropped ? std::string() : out;
}

std::string exemac(const std::string& in)
{
    if (!initialized)
        initialize();
    return scan_macro(in);
}

std::string exemac(const char* in) { return exemac(std::string(in)); }

int wofmac(const std::string& in, std::string* out)
{
    *out = exemac(in);
    return out->empty() ? -1 : 0;
}

int dofmac(const std::string& in, double* out)
{
    const std::string s = exemac(in);
    // strtod's reading: a number at the start, anything after it ignored
    return NNumRead::Strtod(s.data(), s.data() + s.size(), out) ? 0 : -1;
}

int iofmac(const std::string& in, int* out)
{
    const std::string s = exemac(in);
    // strtol's reading in base 0 (0x hexadecimal, a leading 0 octal); a
    // value beyond the range of an int is refused
    const char* e = s.data() + s.size();
    return NNumRead::ReadInteger(NNumRead::SkipSpace(s.data(), e), e, 0).ToInt(out) ? 0 : -1;
}

std::string mac_comment(std::string r)
{
    std::string line, rest;
    mystd::string_extract_line(std::move(r), &line, &rest);
    put("\\! " + line + "\n");
    return rest;
}

std::string mac_ask(std::string r)
{
    std::string name, rest;
    mystd::string_extract_word(std::move(r), &name, &rest);
    return readline_interface("* -> macro input request \"" + name + "\": ") + rest;
}

std::string mac_def(std::string r)
{
    std::string name, rest, value;
    mystd::string_extract_word(std::move(r), &name, &rest);
    mystd::string_extract_line(std::move(rest), &value, &rest);
    mmap.emplace(name, CMacro(value, nullptr));
    return rest;
}

std::string mac_incl(std::string r)
{
    std::string name, rest;
    mystd::string_extract_word(std::move(r), &name, &rest);

    struct Search {
        const char* dir;
        const char* ext;
    };
    static constexpr Search searches[] = {{"", ""}, {"", "mac"}, {"~/mac", ""}, {"~/mac", "mac"}};
    std::string path;
    bool found = false;
    for (const Search& s : searches) {
        if (mystd::glob_one_file(name, s.dir, s.ext, &path) == 1) {
            found = true;
            break;
        }
    }
    if (!found) {
        put("!! cannot locate include file [" + name + "]\n");
        return rest;
    }

    // Only a regular file is read, so that a fifo or a device cannot hang
    // the program.
    std::string why;
    FILE* f = mystd::fopen_regular(path, &why);
    if (!f) {
        put(why == mystd::not_regular ? "!! not a regular file, cannot include [" + path + "]\n"
                                      : "!! cannot open include file [" + path + "]\n");
        return rest;
    }
    // The file as it is, line by line, each line within the bound.
    std::string contents, line;
    int n;
    while ((n = mystd::freadln(f, &line, mystd::max_line)) >= 0) {
        contents += line;
        contents += '\n';
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (n == -2) {
        put("!! line longer than " + strg(mystd::max_line) + " characters, cannot include [" + path + "]\n");
        return rest;
    }
    if (failed) {
        put("!! cannot open include file [" + path + "]\n");
        return rest;
    }
    contents += line;
    included_length = contents.size();
    return contents + rest;
}

std::string mac_list(std::string r)
{
    for (const auto& [name, macro] : mmap) {
        const char* text = macro.action ? "<build-in function>" : macro.text.c_str();
        std::printf("   %-12s %s\n", name.c_str(), text);
    }
    return r;
}

std::string mac_video(std::string r)
{
    std::string word, rest;
    mystd::string_extract_word(std::move(r), &word, &rest);
    if (word == "0" || word == "off")
        video = false;
    else if (word == "1" || word == "on")
        video = true;
    else
        put("!! usage: \\v 0 | 1 | off | on\n");
    return rest;
}

std::string mac_wait(std::string r)
{
    std::string word, rest;
    mystd::string_extract_word(std::move(r), &word, &rest);
    double sec;
    if (!NNumRead::Strtod(word.data(), word.data() + word.size(), &sec))
        put("!! usage: \\w <sec>\n");
    else
        mystd::ssleep(sec);
    return rest;
}

} // namespace NRead
