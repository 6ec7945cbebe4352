// The command table, its matcher and one turn of the command loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "list.h"
#include "olm.h"
#include "range.h"
#include "readln.h"

namespace {

using NCommands::Command;
using NCommands::Find;
using NCommands::Match;

struct MatchCase {
    const char* typed;
    const char* row;   // the word of the row expected to match; null: none
    Match match;       // how that row matches
    const char* rest;  // what the row passes on
};

TEST(CommandsFind, WordsReachTheirRowWithTheRightRest)
{
    const MatchCase cases[] = {
        {"cx", "cx", Match::Drop2, ""},
        {"cx+", "cx", Match::Drop2, "+"},
        {"cx-", "cx", Match::Drop2, "-"},
        {"cxanything", "cx", Match::Drop2, "anything"},
        {"csf", "cs", Match::Drop2, "f"},
        {"ecz0", "ec", Match::Drop2, "z0"},
        {"ecz1", "ec", Match::Drop2, "z1"},
        {"ec", "ec", Match::Drop2, ""},
        {"op0", "op", Match::Drop1, "p0"},
        {"op2", "op", Match::Drop1, "p2"},
        {"ofi", "of", Match::Drop1, "fi"},
        {"ofac", "of", Match::Drop1, "fac"},
        {"ox", "o", Match::OXYZ, "x"},
        {"oy", "o", Match::OXYZ, "y"},
        {"oz0", "o", Match::OXYZ, "z0"},
        {"oz+1", "o", Match::OXYZ, "z+1"},
        {"oz+", "oz+", Match::Exact, ""},
        {"o", "o", Match::Exact, ""},
        {"oi", "oi", Match::Exact, ""},
        {"oixy", "oixy", Match::Exact, ""},
        {"cyli", "cyli", Match::Exact, ""},
        {"ms*", "ms*", Match::Exact, ""},
        {"mz-", "mz-", Match::Exact, ""},
        {"rx!t", "rx!t", Match::Exact, ""},
        {".", ".", Match::Exact, ""},
        {"qui", "qui", Match::Exact, ""},
        {"quit", "quit", Match::Exact, ""},
        // words that match nothing
        {"oq", nullptr, Match::Exact, ""},
        {"Cc", nullptr, Match::Exact, ""},
        {"fl2", nullptr, Match::Exact, ""},
        {"cy", nullptr, Match::Exact, ""},
        {"_ps", nullptr, Match::Exact, ""},
        {"qu", nullptr, Match::Exact, ""},
        {"quitt", nullptr, Match::Exact, ""},
        {"", nullptr, Match::Exact, ""},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string("typed [") + c.typed + "]");
        std::string rest = "untouched";
        const Command* row = Find(c.typed, &rest);
        if (!c.row) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->word, c.row);
        EXPECT_EQ(row->match, c.match);
        EXPECT_EQ(rest, c.rest);
    }
}

// A word that an earlier row swallows could never be typed: every exact row
// and every family must be reached by its own word.
TEST(CommandsFind, NoRowIsShadowedByAnEarlierOne)
{
    for (const Command& c : NCommands::Table()) {
        if (c.match == Match::OXYZ)
            continue;  // its word "o" is the help word; reached through ox, oy, oz
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Find(c.word), &c);
    }
}

TEST(CommandsHelp, HelpWordsHaveTextsOthersNot)
{
    for (const char* w : {"h", "?", "c", "d", "e", "f", "g", "m", "o", "r", "rold", "_"}) {
        SCOPED_TRACE(w);
        ASSERT_NE(NCommands::HelpText(w), nullptr);
        EXPECT_GT(std::strlen(NCommands::HelpText(w)), 0u);
    }
    for (const char* w : {"qui", "fc", "x", "t", "cx", "hh"})
        EXPECT_EQ(NCommands::HelpText(w), nullptr) << w;
    EXPECT_STREQ(NCommands::HelpText("?"), NCommands::HelpText("h"));
    EXPECT_STRNE(NCommands::HelpText("rold"), NCommands::HelpText("r"));
    // A help row carries a text, never also a handler.
    for (const Command& c : NCommands::Table())
        EXPECT_FALSE(c.help && c.handler) << c.word;
}

// The loop's state: the selection, its undo and the overwrite flag, over a
// registry of three small data files.
class CommandsTurn : public ::testing::Test {
  protected:
    void SetUp() override
    {
        NOlm::MOM.clear();
        COld f;
        f.name = "f";
        for (int i = 0; i < 3; ++i)
            NOlm::OloAdd(&f);
        NOlm::FSel = CList("-", CLimits(1));
        NOlm::FSelOld = CList("-", CLimits(1));
        NOlm::overwrite = false;
        NRead::clear();
    }
    void TearDown() override
    {
        NOlm::MOM.clear();
        NOlm::FSel = CList("-", CLimits(1));
        NOlm::FSelOld = CList("-", CLimits(1));
        NOlm::overwrite = false;
    }
    static std::string Run(const std::string& cmd)
    {
        testing::internal::CaptureStdout();
        NCommands::Turn(cmd);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(CommandsTurn, PromptShowsTheSelectionOrAQuestionMark)
{
    EXPECT_EQ(NCommands::Prompt(), "? > ");
    Run("0-2");
    EXPECT_EQ(NCommands::Prompt(), "0-2 > ");
    Run("2,0");
    EXPECT_EQ(NCommands::Prompt(), "2,0 > ");
}

TEST_F(CommandsTurn, SelectionWordsAndOneLevelOfUndo)
{
    Run("1");
    Run("*");
    EXPECT_EQ(NOlm::FSel.str(), "*");
    EXPECT_EQ(NOlm::FSel.n(), 3u);
    Run("-");
    EXPECT_EQ(NOlm::FSel.str(), "1");
    Run("-");
    EXPECT_EQ(NOlm::FSel.n(), 0u);
    EXPECT_EQ(NCommands::Prompt(), "? > ");
}

TEST_F(CommandsTurn, InvalidSelectionKeepsTheSelectionAndDropsPendingInput)
{
    Run("0,2");
    NRead::halfline = "fc more";
    NRead::stack = "next line";
    const std::string out = Run("3");
    EXPECT_NE(out.find("out of bounds"), std::string::npos) << out;
    EXPECT_EQ(NOlm::FSel.str(), "0,2");
    EXPECT_FALSE(NRead::nonempty());
    EXPECT_TRUE(NRead::stack.empty());
    Run("-");  // the undo still holds what came before "0,2"
    EXPECT_EQ(NOlm::FSel.n(), 0u);
}

TEST_F(CommandsTurn, SelectionWithoutFilesBecomesEmpty)
{
    NOlm::MOM.clear();
    const std::string out = Run("0");
    EXPECT_NE(out.find("!!! initializing CList(0) with invalid limits"), std::string::npos) << out;
    EXPECT_EQ(NOlm::FSel.n(), 0u);
}

TEST_F(CommandsTurn, OverwriteFlagLastsUntilTheNextOtherWord)
{
    struct Step {
        const char* word;
        bool flag_after;
    };
    const Step steps[] = {
        {"=", true},    {"-", true},   {"0", true}, {"9", true},  // 9: invalid selection
        {"=1", true},   {"fc", false}, {"=h", false}, {"=", true},
        {"oq", false},  {"=", true},   {"xx", false}, {"=", true},
        {"t", false},   {"=-", true},  {"=*", true},  {"=rold", false},
    };
    for (const Step& s : steps) {
        Run(s.word);
        EXPECT_EQ(NOlm::overwrite, s.flag_after) << "after [" << s.word << "]";
    }
}

TEST_F(CommandsTurn, AnswersOfTheLoop)
{
    struct Case {
        const char* word;
        const char* printed;  // the whole output, or its start for "t"
        bool exact;
    };
    const Case cases[] = {
        {"oq", "! invalid command [oq]\n\a", true},
        {"", "! invalid command []\n\a", true},
        {"_ps", "! invalid command [_ps]\n\a", true},
        {"?", "Commands by initial letter:\n", false},
        {"rold", "read old/internal TAKS data files:\n", false},
        {"t", "total time now ", false},
    };
    for (const Case& c : cases) {
        const std::string out = Run(c.word);
        if (c.exact)
            EXPECT_EQ(out, c.printed) << "word [" << c.word << "]";
        else
            EXPECT_EQ(out.rfind(c.printed, 0), 0u) << "word [" << c.word << "]: " << out;
    }
}

// Rows whose command is not built yet say so with the word as typed (less a
// leading "="), and the overwrite flag is cleared after them as after any
// command.
TEST_F(CommandsTurn, RowsWithoutHandlerSaySo)
{
    for (const Command& c : NCommands::Table()) {
        if (c.handler || c.help)
            continue;
        const std::string word = c.match == Match::OXYZ ? "oz9"
                                 : c.match == Match::Exact ? c.word
                                                           : std::string(c.word) + "q";
        EXPECT_EQ(Run("=" + word), "!! not implemented yet: " + word + "\n");
        EXPECT_FALSE(NOlm::overwrite) << word;
    }
}

TEST_F(CommandsTurn, BoundFileCommandsRun)
{
    Run("0,1");
    Run("fc");
    EXPECT_EQ(NOlm::MOM.size(), 5u);
    EXPECT_EQ(NOlm::FSel.n(), 4u);
    Run("3-4");
    Run("fdel");
    EXPECT_EQ(NOlm::MOM.size(), 3u);
}

// With the shell disabled (as the fuzz harness runs the loop), "x" and the
// table scripts of "fts" and "ftts" take their answer and run nothing.
TEST_F(CommandsTurn, DisabledShellRunsNothing)
{
    const std::string marker = testing::TempDir() + "commands_test_shell_ran";
    std::remove(marker.c_str());
    NCommands::shell_allowed = false;
    struct Case {
        const char* word;
        const char* printed;
    };
    const Case cases[] = {
        {"x", "! shell commands are disabled\n"},
        {"fts", "Script must write to /ramdisk/tab\n! shell commands are disabled\n"},
        {"ftts", "Script must write to /ramdisk/tab\n! shell commands are disabled\n"},
    };
    for (const Case& c : cases) {
        NRead::halfline = "`touch " + marker + "`";
        EXPECT_EQ(Run(c.word), c.printed) << c.word;
        EXPECT_FALSE(NRead::nonempty()) << c.word << ": the answer was not taken";
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << c.word << " ran the shell";
    }
    NCommands::shell_allowed = true;
}

TEST_F(CommandsTurn, QuitEndsWithStatusZero)
{
    EXPECT_EXIT(NCommands::Turn("quit"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(NCommands::Turn("qui"), testing::ExitedWithCode(0), "");
}

}  // namespace
