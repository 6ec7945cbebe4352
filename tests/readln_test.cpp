// Tests of the input channel and the macro engine.
#include "readln.h"

#include <gtest/gtest.h>
#include <readline/history.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mystd.h"
#include "support/disk.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Drives the static input channel NRead and checks what readln, readwd and exemac return, print
// and leave pending. The Readln fixture puts a string stream in place of the terminal and clears
// pending input before and after each test; type() supplies typed lines, while expand() calls the
// macro engine without the channel. Tree adds a temporary home and working directory for the
// include tests. A macro name keeps its first definition, so new tests should define names that
// are not yet in the table.
const std::string data_dir = TOVRA2_TEST_DATA;

struct EndOfInput {};
// Leaving by exception means that a read at the end of the input returns no value at all;
// EXPECT_THROW catches it and the test goes on.
void throw_end_of_input() { throw EndOfInput{}; }

// The channel reads the typed text of each test from a string; the end of
// that text throws EndOfInput instead of ending the program.
class Readln : public ::testing::Test {
  protected:
    // NRead works through a pointer to this stream, so it has to live as long as the source is
    // set.
    std::istringstream typed;

    void SetUp() override
    {
        NRead::initialize();
        NRead::clear();
        NRead::video = true;
        NRead::set_source(&typed);
        NRead::set_quit_hook(throw_end_of_input);
    }
    void TearDown() override
    {
        // The source is reset before the fixture and its stream are destroyed, so that NRead does
        // not keep a dangling pointer.
        NRead::set_source(nullptr);
        NRead::clear();
        NRead::video = true;
    }
    void type(const std::string& text)
    {
        // str() replaces the text but not the state of the stream: without clear(), an end-of-file
        // flag left by an earlier read would make the new text unreadable.
        typed.clear();
        typed.str(text);
    }
    static std::string expand(const std::string& text, std::string* printed = nullptr)
    {
        // GoogleTest allows one capture of stdout at a time, so expand() must not be called
        // between CaptureStdout and GetCapturedStdout of a test. Without a printed argument the
        // captured text is dropped.
        CaptureStdout();
        std::string out = NRead::exemac(text);
        std::string p = GetCapturedStdout();
        if (printed)
            *printed = p;
        return out;
    }
};

// A fresh directory tree for include files: <root>/work is the working
// directory and <root>/home the home directory while the test runs.
class Tree : public support::ScratchDir {
  public:
    // The base class is constructed first, so path() is ready when root is initialized from it.
    Tree() : ScratchDir("readln_test"), root(path())
    {
        // The directories have to exist before SetHome and Enter refer to them. home/mac is the
        // second place where include files are looked for.
        MakeDir("work");
        MakeDir("home/mac");
        SetHome("home");
        Enter("work");
    }
    // Writes a file, path relative to the root.
    void file(const std::string& rel, const std::string& text) const { Write(rel, text); }

    fs::path root;
};

// ---------------------------------------------------------------------------
// Reading lines and words.

TEST_F(Readln, CommandAndAnswerOnOneLineShowOnlyTheFirstPrompt)
{
    type("fl run12.a01\n");
    CaptureStdout();
    EXPECT_EQ(NRead::readwd("? > "), "fl");
    EXPECT_TRUE(NRead::nonempty());
    // readwd left the second word pending in halfline, so this read takes it without a prompt, and
    // the captured output holds the first prompt alone.
    EXPECT_EQ(NRead::readln("Load file(s) "), "run12.a01");
    EXPECT_FALSE(NRead::nonempty());
    EXPECT_EQ(GetCapturedStdout(), "? > ");
}

TEST_F(Readln, WordsAndBackquotedTexts)
{
    struct Case {
        std::string line;
        bool whole_line; // readln, else readwd
        std::string result, pending;
    };
    // A line that starts with a backquote yields the quoted text in both calls and leaves the rest
    // pending; a missing end quote extends it to the end of the line. Further on in the line
    // readln treats backquotes as plain text, while readwd stops at the blank before them. Leading
    // blanks stay part of the word.
    const std::vector<Case> cases = {
        {"`a b` c", true, "a b", "c"},
        {"`a b` c", false, "a b", "c"},
        {"x `a b` c", true, "x `a b` c", ""},
        {"x `a b` c", false, "x", "`a b` c"},
        {"`ab", true, "ab", ""},
        {"one  \t two three", false, "one", "two three"},
        {"  lead rest", false, "  lead", "rest"},
    };
    for (const Case& c : cases) {
        // Each line is split alike whether it is pending or typed; only the prompt differs.
        for (bool pending : {true, false}) {
            SCOPED_TRACE(c.line + (pending ? " (pending)" : " (typed)") +
                         (c.whole_line ? " readln" : " readwd"));
            // The row before may have left a rest such as "c" in halfline, which would be read in
            // place of the new line.
            NRead::clear();
            if (pending)
                NRead::halfline = c.line;
            else
                type(c.line + "\n");
            CaptureStdout();
            const std::string got = c.whole_line ? NRead::readln("Q ") : NRead::readwd("Q ");
            EXPECT_EQ(GetCapturedStdout(), pending ? "" : "Q ");
            EXPECT_EQ(got, c.result);
            EXPECT_EQ(NRead::halfline, c.pending);
        }
    }
}

TEST_F(Readln, EmptyLineIsAnEmptyAnswerAndGoesIntoTheHistory)
{
    type("marker\n\n");
    CaptureStdout();
    EXPECT_EQ(NRead::readln("Q "), "marker");
    EXPECT_EQ(NRead::readln("Q "), "");
    GetCapturedStdout();
    // The entries are dereferenced below, and history_get gives a null pointer for a position that
    // does not exist.
    ASSERT_GE(history_length, 2);
    // history_get counts from history_base, not from 0, so the last entry is at history_base +
    // history_length - 1. The marker shows that exactly one entry, the empty line, came after it.
    EXPECT_STREQ(history_get(history_base + history_length - 2)->line, "marker");
    EXPECT_STREQ(history_get(history_base + history_length - 1)->line, "");
}

TEST_F(Readln, LongPromptIsCutWhenShownButEchoedWhole)
{
    const std::string prompt(70, 'p');
    type("\\i " + data_dir + "/readln_lines.mac\n");
    CaptureStdout();
    EXPECT_EQ(NRead::readln(prompt), "first");
    EXPECT_EQ(NRead::readln(prompt), "second");
    // The typed line shows its prompt cut to 60 characters. The second answer comes from the
    // pending lines of the include file, and its echo repeats all 70 characters of the prompt.
    EXPECT_EQ(GetCapturedStdout(), std::string(60, 'p') + prompt + " < second\n");
}

TEST_F(Readln, PendingLinesAreEchoedUnlessTheEchoIsOff)
{
    const std::string incl = "\\i " + data_dir + "/readln_lines.mac\n";
    for (const std::string& pre : {std::string(), std::string("\\v 0 ")}) {
        SCOPED_TRACE(pre);
        // The pass with \v 0 switches the echo off, so the state is set anew for each pass.
        NRead::video = true;
        type(pre + incl);
        CaptureStdout();
        EXPECT_EQ(NRead::readwd("A > "), "first");
        EXPECT_EQ(NRead::readwd("B > "), "second");
        EXPECT_EQ(NRead::readln("C > "), "third");
        const std::string shown = GetCapturedStdout();
        // The first answer was typed, so it is not echoed and leaves only its prompt. With \v 0 in
        // front the echo is already off when the second and third lines are taken from the stack,
        // and these print nothing.
        EXPECT_EQ(shown, pre.empty() ? "A > B >  < second\nC >  < third\n" : "A > ");
        EXPECT_EQ(NRead::stack, "");
    }
}

TEST_F(Readln, ClearDropsPendingInputAndTheNextReadGoesToTheTerminal)
{
    type("\\i " + data_dir + "/readln_lines.mac\nfresh word\n");
    CaptureStdout();
    EXPECT_EQ(NRead::readwd("Q "), "first");
    EXPECT_FALSE(NRead::stack.empty());
    // Pending input sits in two places, the rest of a line in halfline and further lines in stack.
    // Both are filled here, so that clear() has to empty both; the prompt "R " then shows that the
    // next read went to the terminal.
    NRead::halfline = "left over";
    NRead::clear();
    EXPECT_FALSE(NRead::nonempty());
    EXPECT_EQ(NRead::readwd("R "), "fresh");
    EXPECT_EQ(GetCapturedStdout(), "Q R ");
}

TEST_F(Readln, EndOfInputEndsTheRunWhateverIsAsked)
{
    // A last line without a newline is still read; then the input is over.
    type("last");
    CaptureStdout();
    EXPECT_EQ(NRead::readln("Q "), "last");
    EXPECT_THROW(NRead::readln("Q "), EndOfInput);
    EXPECT_THROW(NRead::readwd("Q "), EndOfInput);
    // The answer to \a is read from the same source, so the end of the input reaches exemac as
    // well.
    EXPECT_THROW(NRead::exemac("\\a name"), EndOfInput);
    GetCapturedStdout();
}

TEST_F(Readln, UndefinedMacroDropsTheLineAndAllPendingLines)
{
    type("fl \\nosuch_a x\n\\i " + data_dir + "/readln_broken.mac\nnext\n");
    CaptureStdout();
    // The word before the undefined macro goes too: the answer is empty, not "fl".
    EXPECT_EQ(NRead::readwd("Q "), "");
    EXPECT_FALSE(NRead::nonempty());
    EXPECT_EQ(NRead::readln("Q "), "one");
    EXPECT_EQ(NRead::readln("Q "), "two");
    // The third line of the file calls an undefined macro: it, the fourth
    // line and everything else pending go.
    EXPECT_EQ(NRead::readln("Q "), "");
    EXPECT_EQ(NRead::stack, "");
    EXPECT_EQ(NRead::readln("Q "), "next");
    // Output in order: the prompt of the first line and its message, the prompt for the include
    // line, the echo of "two", the second message, the echo of the emptied answer, and the prompt
    // for "next", which is typed again.
    EXPECT_EQ(GetCapturedStdout(),
              "Q ! macro \\nosuch_a undefined\nQ Q  < two\n! macro \\nosuch undefined\nQ  < \nQ ");
}

TEST_F(Readln, DefinitionAloneGivesAnEmptyAnswer)
{
    type("\\d qdef1 5\n\\qdef1\n");
    CaptureStdout();
    // The line is used up by the definition, and the read returns empty instead of asking for
    // another line.
    EXPECT_EQ(NRead::readln("Q "), "");
    EXPECT_EQ(NRead::readln("Q "), "5");
    GetCapturedStdout();
}

// ---------------------------------------------------------------------------
// Expansion.

TEST_F(Readln, EscapesAndTextMacros)
{
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"no macros here", "no macros here"},
        {"\\", "\\EOL"},
        {"abc\\", "abc\\EOL"},
        {"a\\\nb\\y", "a\\EOL\nb\\y"},
        {"\\\\y", "\\y"},
        {"\\y z", "TESTz"},
        {"\\y\\ z", "TEST z"},
        {"a\\ b", "a b"},
        {"\\y\tz", "TEST\tz"},
        {"\\y(1)+\\y-\\y=\\y", "TEST(1)+TEST-TEST=TEST"},
        {"one \\y\n\\y", "one TEST\n\\y"}, // later lines are left alone
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string printed;
        EXPECT_EQ(expand(c.in, &printed), c.out);
        EXPECT_EQ(printed, "");
    }
}

TEST_F(Readln, BuiltinActions)
{
    struct Case {
        std::string in, out, printed;
    };
    // \! and \d use up their whole line, newline included, so expansion goes on with the line
    // after it: "next \y" becomes "next TEST". Wrong arguments of \v and \w cost a usage message
    // but not the rest of the text, whereas an undefined macro drops all of it.
    const std::vector<Case> cases = {
        {"\\! a note\nnext \\y", "next TEST", "\\! a note\n"},
        {"before \\! note", "before ", "\\! note\n"},
        {"\\d act_def1 the value\nafter", "after", ""},
        {"(\\act_def1)", "(the value)", ""},
        {"\\v sometimes rest", "rest", "!! usage: \\v 0 | 1 | off | on\n"},
        {"\\v", "", "!! usage: \\v 0 | 1 | off | on\n"},
        {"\\w soon", "", "!! usage: \\w <sec>\n"},
        {"\\w 0 go", "go", ""},
        {"\\w -1 go", "go", ""},
        {"x \\nosuch_b y\nmore", "", "! macro \\nosuch_b undefined\n"},
        // An undefined name in a built-in's argument drops everything, and
        // the built-in does not act on what is left.
        {"x \\v \\nosuch_c y", "", "! macro \\nosuch_c undefined\n"},
        {"\\d act_def2 \\nosuch_d", "", "! macro \\nosuch_d undefined\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string printed;
        EXPECT_EQ(expand(c.in, &printed), c.out);
        EXPECT_EQ(printed, c.printed);
    }
    // count() looks the name up without inserting it, as operator[] would.
    EXPECT_EQ(NRead::mmap.count("act_def2"), 0u);
}

TEST_F(Readln, EchoSwitch)
{
    struct Case {
        std::string word;
        bool before, after;
    };
    // An unknown word must leave the switch alone, so "2" is tried from both states.
    const std::vector<Case> cases = {
        {"0", true, false},  {"off", true, false}, {"1", false, true},
        {"on", false, true}, {"2", true, true},    {"2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        NRead::video = c.before;
        expand("\\v " + c.word);
        EXPECT_EQ(NRead::video, c.after);
    }
}

TEST_F(Readln, DefinitionsAreMadeOnceAndExpandedWhenMade)
{
    expand("\\d keep1 first");
    // The second definition has no effect; the name keeps its first text.
    expand("\\d keep1 second");
    EXPECT_EQ(expand("\\keep1"), "first");

    // Built-ins cannot be redefined.
    expand("\\d d other");
    expand("\\d y other");
    EXPECT_EQ(NRead::mmap.at("d").action, &NRead::mac_def);
    EXPECT_EQ(expand("\\y"), "TEST");

    // The value is expanded when it is defined; a doubled backslash stores a
    // call that is made when the macro is used.
    expand("\\d now1 (\\y)");
    EXPECT_EQ(NRead::mmap.at("now1").text, "(TEST)");
    // late2 does not exist yet at this point. That is no error, because the stored call is looked
    // up only when late1 is used.
    expand("\\d late1 [\\\\late2]");
    expand("\\d late2 L");
    EXPECT_EQ(NRead::mmap.at("late1").text, "[\\late2]");
    EXPECT_EQ(expand("\\late1"), "[L]");
}

TEST_F(Readln, ListShowsTheTableInNameOrder)
{
    expand("\\d lst_1 listed text");
    std::string printed;
    EXPECT_EQ(expand("\\l rest", &printed), "rest");
    std::istringstream lines(printed);
    std::string line, previous;
    std::vector<std::string> names;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.substr(0, 3), "   ");
        // The name starts after the three blanks of the indent and runs to the next blank: for
        // lst_1 that blank is at position 8, which gives a length of 8 - 3 = 5.
        names.push_back(line.substr(3, line.find(' ', 3) - 3));
    }
    ASSERT_FALSE(names.empty());
    // "!" comes before letters, digits and the underscore in ASCII, so it heads the sorted list.
    EXPECT_EQ(names.front(), "!");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(printed.find("   !            <build-in function>\n"), std::string::npos);
    EXPECT_NE(printed.find("   y            TEST\n"), std::string::npos);
    EXPECT_NE(printed.find("   lst_1        listed text\n"), std::string::npos);
}

TEST_F(Readln, AskReadsTheTerminalEvenWithInputPending)
{
    NRead::halfline = "pending words";
    type("typed answer\n");
    std::string printed;
    // \a takes "who" as the name to show and swallows the blank after it, so the typed answer is
    // joined directly to "tail".
    EXPECT_EQ(expand("x \\a who tail", &printed), "x typed answertail");
    EXPECT_EQ(printed, "* -> macro input request \"who\": ");
    EXPECT_EQ(NRead::halfline, "pending words");
    // The answer also goes into the line history, like a line read by readln.
    EXPECT_STREQ(history_get(history_base + history_length - 1)->line, "typed answer");
}

TEST_F(Readln, ValuesOfMacros)
{
    expand("\\d val_hex 0x1f");
    expand("\\d val_mixed 12.5abc");
    expand("\\d val_huge 99999999999");
    expand("\\d val_word abc");
    expand("\\d val_oct 010");
    struct Case {
        std::string in;
        int irc;
        int ival;
        int drc;
        double dval;
    };
    // iofmac goes by the prefix of the number, so 010 is octal 8, while dofmac reads it as decimal
    // 10. Text after the number is ignored, and 99999999999 fails as an int but fits a double.
    const std::vector<Case> cases = {
        {"\\val_hex", 0, 31, 0, 31},
        {"\\val_mixed", 0, 12, 0, 12.5},
        {"\\val_huge", -1, -7, 0, 99999999999.0},
        {"\\val_word", -1, -7, -1, -7},
        {"\\val_oct", 0, 8, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // -7 is no result of any row, so finding it again proves that a failed conversion left the
        // variable alone.
        int i = -7;
        double d = -7;
        EXPECT_EQ(NRead::iofmac(c.in, &i), c.irc);
        EXPECT_EQ(i, c.ival);
        EXPECT_EQ(NRead::dofmac(c.in, &d), c.drc);
        EXPECT_EQ(d, c.dval);
    }
    std::string s = "old";
    CaptureStdout();
    EXPECT_EQ(NRead::wofmac("\\val_missing", &s), -1);
    EXPECT_EQ(GetCapturedStdout(), "! macro \\val_missing undefined\n");
    // On an undefined macro wofmac empties its target, whereas iofmac and dofmac keep the old
    // value when the text is no number.
    EXPECT_EQ(s, "");
    EXPECT_EQ(NRead::wofmac("\\val_word", &s), 0);
    EXPECT_EQ(s, "abc");
}

// ---------------------------------------------------------------------------
// Include files.

TEST_F(Readln, IncludeSearchOrder)
{
    struct Case {
        std::string what;
        // As a file contains its own path, the expanded text tells which of several candidates was
        // included.
        std::vector<std::string> files; // relative to the tree; each holds its own path
        std::string name;
        std::string found;
    };
    // The order is the name as given, the name with .mac, then both again in ~/mac. A pattern
    // counts only with a single match: a* fits a1.mac and a2.mac, so the search moves on and finds
    // home/mac/alone.
    const std::vector<Case> cases = {
        {"as given", {"work/inc.txt", "work/inc.txt.mac", "home/mac/inc.txt"}, "inc.txt", "work/inc.txt"},
        {"with extension", {"work/inc.mac", "home/mac/inc"}, "inc", "work/inc.mac"},
        {"in ~/mac", {"home/mac/inc", "home/mac/inc.mac"}, "inc", "home/mac/inc"},
        {"in ~/mac with extension", {"home/mac/inc.mac"}, "inc", "home/mac/inc.mac"},
        {"with a tilde", {"home/t.mac"}, "~/t", "home/t.mac"},
        {"two matches do not count",
         {"work/a1.mac", "work/a2.mac", "home/mac/alone"},
         "a*",
         "home/mac/alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each row keeps the files of earlier rows out of the search.
        Tree t;
        for (const std::string& f : c.files)
            t.file(f, f + "\n");
        std::string printed;
        EXPECT_EQ(expand("\\i " + c.name + " after", &printed), c.found + "\nafter");
        EXPECT_EQ(printed, "");
    }
    // The backquotes around the path are not part of the file name.
    EXPECT_EQ(expand("\\i `" + data_dir + "/readln_lines.mac`"), "first\nsecond\nthird\n");
}

TEST_F(Readln, IncludeRefusals)
{
    Tree t;
    fs::create_directory(t.root / "work" / "adir");
    // Opening a pipe for reading normally blocks until a writer appears, so the include has to
    // refuse it without waiting.
    ASSERT_EQ(mkfifo((t.root / "work" / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string name, printed;
    };
    std::vector<Case> cases = {
        {"nothere", "!! cannot locate include file [nothere]\n"},
        {"adir", "!! not a regular file, cannot include [adir]\n"},
        {"pipe", "!! not a regular file, cannot include [pipe]\n"},
        {"/dev/zero", "!! not a regular file, cannot include [/dev/zero]\n"},
        {"long", "!! line longer than 16777216 characters, cannot include [long.mac]\n"},
    };
    // The second line is one character over the bound. The whole file is refused, although its
    // first line alone would be acceptable.
    t.file("work/long.mac", "\\d a 1\n" + std::string(mystd::max_line + 1, 'x') + "\n");
    // Root may read a file whatever its mode, so the case of a file that cannot be opened is added
    // only for other users.
    if (geteuid() != 0) {
        t.file("work/secret.mac", "x\n");
        chmod((t.root / "work" / "secret.mac").c_str(), 0);
        cases.push_back({"secret", "!! cannot open include file [secret.mac]\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        // A refused include contributes nothing, but the text after its name is kept; the second
        // call without that text checks the message.
        EXPECT_EQ(expand("\\i " + c.name + " rest"), "rest");
        expand("\\i " + c.name, &printed);
        EXPECT_EQ(printed, c.printed);
    }
}

// An include file comes in as it is, its last line also without a line end;
// a line at the bound of the readers is taken.
TEST_F(Readln, IncludeKeepsTheFileAsItIs)
{
    Tree t;
    const std::string at(mystd::max_line, 'a');
    t.file("work/at.mac", "one\r\n\n" + at + "\nlast");
    // The \i call swallows the blank after the name, and the last line has no line end, so "rest"
    // follows "last" directly.
    EXPECT_EQ(expand("\\i at rest"), "one\r\n\n" + at + "\nlastrest");
}

TEST_F(Readln, StartUpFileRunsItsLeadingDirectivesOnly)
{
    Tree t;
    // Each directive uses up its line and the next one is then expanded, so su_two already sees
    // su_one and becomes "2 1". "fl something" leaves text, which ends the expansion before
    // su_three is defined.
    t.file("home/.t2rc", "\\d su_one 1\n"
                         "\\! setting up\n"
                         "\\d su_two 2 \\su_one\n"
                         "fl something\n"
                         "\\d su_three 3\n");
    std::string printed;
    expand("\\i ~/.t2rc", &printed);
    EXPECT_EQ(printed, "\\! setting up\n");
    EXPECT_EQ(NRead::mmap.at("su_two").text, "2 1");
    EXPECT_EQ(NRead::mmap.count("su_three"), 0u);

    // An included file that ends with a newline ends the expansion with it.
    t.file("home/.t2rc", "\\i more2\n\\d su_after 1\n");
    t.file("home/mac/more2.mac", "\\d su_inner 1\n");
    expand("\\i ~/.t2rc");
    EXPECT_EQ(NRead::mmap.count("su_inner"), 1u);
    EXPECT_EQ(NRead::mmap.count("su_after"), 0u);

    fs::remove(t.root / "home" / ".t2rc");
    expand("\\i ~/.t2rc", &printed);
    // The message shows the name as it was written, with the tilde.
    EXPECT_EQ(printed, "!! cannot locate include file [~/.t2rc]\n");
}

TEST_F(Readln, ExpansionThatFeedsItselfStopsWithAMessage)
{
    Tree t;
    t.file("work/self.mac", "\\i self\n");
    t.file("work/ping.mac", "\\i pong\n");
    t.file("work/pong.mac", "\\i ping\n");
    // The calls are stored with a doubled backslash: a single one would be expanded during the
    // definition, when the macro does not exist yet. The loops cover a bare self call, one that
    // adds text each time, one with a built-in in between, and a pair calling each other.
    expand("\\d loop_tail \\\\loop_tail");
    expand("\\d loop_out x\\\\loop_out");
    expand("\\d loop_arg \\\\v 1 \\\\loop_arg");
    expand("\\d loop_a \\\\loop_b");
    expand("\\d loop_b \\\\loop_a");
    for (const std::string in : {"\\loop_tail", "a \\loop_out\\ b", "\\loop_arg", "\\loop_a\nnext",
                                 "\\i self", "\\i ping", "\\d loop_def \\loop_tail"}) {
        SCOPED_TRACE(in);
        std::string printed;
        EXPECT_EQ(expand(in, &printed), "");
        // rfind with position 0 can match only at the start, so this tests for a prefix; the macro
        // name after it differs from row to row.
        EXPECT_EQ(printed.rfind("!! macro expansion nested too deeply at \\", 0), 0u) << printed;
        // One line end means one message for the whole loop, not one for each level.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    }
    // A definition whose value cannot be expanded is not made at all.
    EXPECT_EQ(NRead::mmap.count("loop_def"), 0u);

    // Through the channel the text being expanded goes, pending lines included.
    type("\\loop_tail\nnext\n");
    CaptureStdout();
    EXPECT_EQ(NRead::readln("Q "), "");
    EXPECT_EQ(NRead::stack, "");
    // The failed expansion leaves nothing on the stack, and the channel goes on with the next
    // typed line.
    EXPECT_EQ(NRead::readln("Q "), "next");
    GetCapturedStdout();
}

TEST_F(Readln, LongButFiniteExpansionsAreNotCutShort)
{
    Tree t;
    // A chain of macros, each calling the next.
    expand("\\d chain_0 end");
    // Each link stores a call of the one before, so \chain_30 passes through 30 further macros
    // before it reaches "end"; the guard against loops must allow this depth.
    for (int k = 1; k <= 30; ++k)
        expand("\\d chain_" + std::to_string(k) + " \\\\chain_" + std::to_string(k - 1));
    EXPECT_EQ(expand("\\chain_30"), "end");

    // Many calls on one line, and many definitions in one file.
    std::string line, defs, expect;
    for (int k = 0; k < 500; ++k) {
        line += "\\y\\ ";
        expect += "TEST ";
        defs += "\\d many_" + std::to_string(k) + " \\y\n";
    }
    EXPECT_EQ(expand(line), expect);
    t.file("work/many.mac", defs);
    std::string printed;
    expand("\\i many", &printed);
    EXPECT_EQ(printed, "");
    // The last definition is looked up because it would be the first to go missing if the file
    // were cut short.
    EXPECT_EQ(NRead::mmap.at("many_499").text, "TEST");
}

} // namespace
