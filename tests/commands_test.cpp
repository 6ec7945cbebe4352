// The command table, its matcher and one turn of the command loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "coord.h"
#include "edif.h"
#include "list.h"
#include "mystd.h"
#include "olm.h"
#include "opr.h"
#include "range.h"
#include "readln.h"
#include "scan.h"
#include "support/capture.h"
#include "support/disk.h"
#include "support/files.h"
#include "support/fixture.h"

namespace {

using NCommands::Command;
using NCommands::Find;

struct MatchCase {
    const char* typed;
    const char* row;  // the word of the row expected to match; null: none
    bool family;      // whether that row is a prefix family
    const char* rest; // what the row passes on
};

TEST(CommandsFind, WordsReachTheirRowWithTheRightRest)
{
    const MatchCase cases[] = {
        {"cx", "cx", true, ""},
        {"cx+", "cx", true, "+"},
        {"cx-", "cx", true, "-"},
        {"cxanything", "cx", true, "anything"},
        {"csf", "cs", true, "f"},
        {"ecz0", "ec", true, "z0"},
        {"ecz1", "ec", true, "z1"},
        {"ec", "ec", true, ""},
        {"op0", "op", true, "p0"},
        {"op2", "op", true, "p2"},
        {"ofi", "of", true, "fi"},
        {"ofac", "of", true, "fac"},
        {"ox", "ox", true, "x"},
        {"oy", "oy", true, "y"},
        {"oz0", "oz", true, "z0"},
        {"oz", "oz", true, "z"},
        {"oz+1", "oz", true, "z+1"},
        {"oz+", "oz+", false, ""},
        {"o", "o", false, ""},
        {"oi", "oi", false, ""},
        {"oixy", "oixy", false, ""},
        {"cyli", "cyli", false, ""},
        {"ms*", "ms*", false, ""},
        {"mz-", "mz-", false, ""},
        {"rx!t", "rx!t", false, ""},
        {".", ".", false, ""},
        {"qui", "qui", false, ""},
        {"quit", "quit", false, ""},
        // words that match nothing
        {"oq", nullptr, false, ""},
        {"Cc", nullptr, false, ""},
        {"fl2", nullptr, false, ""},
        {"cy", nullptr, false, ""},
        {"_ps", nullptr, false, ""},
        {"qu", nullptr, false, ""},
        {"quitt", nullptr, false, ""},
        {"", nullptr, false, ""},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string("typed [") + c.typed + "]");
        std::string rest = "untouched";
        const Command* row = Find(c.typed, &rest);
        if (!c.row) {
            EXPECT_EQ(row, nullptr);
            EXPECT_EQ(rest, "untouched");
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->word, c.row);
        EXPECT_EQ(row->family, c.family);
        EXPECT_EQ(rest, c.rest);
    }
}

// The words whose handler takes what the word passes on call their handler
// directly; the whole o-x-y-z family goes to the pointwise operation.
TEST(CommandsFind, FamiliesCallTheirHandlers)
{
    for (const char* w : {"ox", "oy", "oz0", "oz+1"})
        EXPECT_EQ(Find(w)->handler, &NOperate::Pointwise) << w;
    EXPECT_NE(Find("oz+")->handler, &NOperate::Pointwise);
    EXPECT_EQ(Find("ecz0")->handler, &NEdif::EditCoord);
}

// Every row follows the one rule: an exact row drops its whole word and so
// passes nothing; a family drops at most its prefix, so that what it passes
// is the typed word's own end.
TEST(CommandsFind, EveryRowHasTheUniformForm)
{
    for (const Command& c : NCommands::Table()) {
        SCOPED_TRACE(c.word);
        const unsigned n = static_cast<unsigned>(std::strlen(c.word));
        ASSERT_GT(n, 0u);
        if (c.family) {
            EXPECT_GE(c.drop, 1u);
            EXPECT_LE(c.drop, n);
            EXPECT_EQ(c.help, nullptr);
        } else {
            EXPECT_EQ(c.drop, n);
        }
    }
}

// A row as a failure message names it: its place in the table and its word.
std::string RowName(const Command* c)
{
    if (!c)
        return "no row";
    const auto& table = NCommands::Table();
    return "row " + std::to_string(c - table.data()) + " \"" + c->word + "\"" +
           (c->family ? " (family)" : "");
}

// A word that an earlier row swallows could never be typed: every exact row
// and every family must be reached by its own word, and a family also by
// any longer word that no exact row of its own claims. A failure names the
// row that took the word.
TEST(CommandsFind, NoRowIsShadowedAndEveryFamilyIsReachable)
{
    for (const Command& c : NCommands::Table()) {
        EXPECT_EQ(RowName(Find(c.word)), RowName(&c)) << "typed: " << c.word;
        if (c.family) {
            const std::string longer = std::string(c.word) + "~9";
            std::string rest;
            EXPECT_EQ(RowName(Find(longer, &rest)), RowName(&c)) << "typed: " << longer;
            EXPECT_EQ(rest, std::string(c.word + c.drop) + "~9") << "typed: " << longer;
        }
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
class CommandsTurn : public support::OnlineFiles {
  protected:
    void SetUp() override
    {
        OnlineFiles::SetUp();
        for (int i = 0; i < 3; ++i)
            add(support::MakeData({.name = "f", .scans = 0}));
        NOlm::FSel = CList(); // none selected
    }
    static std::string Run(const std::string& cmd)
    {
        return support::Capture([&] { NCommands::Turn(cmd); }).out;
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
    Run("-"); // the undo still holds what came before "0,2"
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
        {"=", true},   {"-", true},   {"0", true},   {"9", true}, // 9: invalid selection
        {"=1", true},  {"fc", false}, {"=h", false}, {"=", true},  {"oq", false}, {"=", true},
        {"xx", false}, {"=", true},   {"t", false},  {"=-", true}, {"=*", true},  {"=rold", false},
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
        const char* printed; // the whole output, or its start for "t"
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

// Every command word is built: each row is a help word or has a handler.
TEST(CommandsTable, EveryCommandRowHasAHandler)
{
    for (const Command& c : NCommands::Table())
        EXPECT_TRUE(c.handler || c.help) << "row [" << c.word << "] has no handler";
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

// The rows that bind fixed arguments pass them on: each word prints what a
// direct call of its handler with those arguments prints.
TEST_F(CommandsTurn, BoundArgumentsReachTheHandlers)
{
    COld d;
    d.name = "d";
    d.ZCo = {CCoord("T", "K")};
    CScan s;
    s.push_back(1, 2);
    s.push_back(3, 4);
    s.z = {7};
    d.VS.push_back(s);
    add(d);
    Run("3");
    struct Case {
        const char* word;
        void (*direct)();
    };
    const Case cases[] = {
        {"dp", [] { NOperate::Show("xy"); }},
        {"dy", [] { NOperate::Show("y"); }},
        {"df", NEdif::Dir},
        {"dz", NEdif::DirZ},
        {"dn", NEdif::DirNumpar},
        {"dc", NEdif::DirCoord},
    };
    for (const Case& c : cases) {
        NRead::halfline = "1"; // the answer to "Show if"
        const std::string want = support::Capture(c.direct).out;
        NRead::halfline = "1";
        EXPECT_EQ(Run(c.word), want) << c.word;
    }
    NRead::halfline = "1";
    const std::string xy = Run("dp");
    NRead::halfline = "1";
    EXPECT_NE(xy, Run("dy"));
}

// "x" runs its line through the shell only while shell commands are
// allowed; otherwise the line is still taken, and nothing runs.
TEST_F(CommandsTurn, ShellRunsOnlyWhileAllowed)
{
    const support::ScratchDir dir("commands_test");
    ASSERT_FALSE(dir.path().empty());
    const std::string mark = dir / "ran";

    mystd::shell_allowed = false;
    NRead::halfline = "touch " + mark;
    EXPECT_EQ(Run("x"), "! shell commands are disabled\n");
    EXPECT_FALSE(NRead::nonempty());
    EXPECT_NE(access(mark.c_str(), F_OK), 0);

    mystd::shell_allowed = true;
    NRead::halfline = "touch " + mark;
    EXPECT_EQ(Run("x"), "");
    EXPECT_EQ(access(mark.c_str(), F_OK), 0);
}

// With the shell disabled (as the fuzz harness runs the loop), "x" and the
// table scripts of "fts" and "ftts" take their answer and run nothing.
TEST_F(CommandsTurn, DisabledShellRunsNothing)
{
    const std::string marker = testing::TempDir() + "commands_test_shell_ran";
    std::remove(marker.c_str());
    mystd::shell_allowed = false;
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
    mystd::shell_allowed = true;
}

TEST_F(CommandsTurn, QuitEndsWithStatusZero)
{
    EXPECT_EXIT(NCommands::Turn("quit"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(NCommands::Turn("qui"), testing::ExitedWithCode(0), "");
}

} // namespace
