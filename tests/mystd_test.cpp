// Tests of the text, number, file-name and time utilities.
#include "mystd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/disk.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// NaN is unequal to everything, itself included, so results that may be NaN are tested with
// std::isnan.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A value type with a text form of its own, as the coordinate and list types have.
struct WithStr {
    // The class has no base and no conversion to text, so strg can only get its text through this
    // member.
    std::string str() const { return "text form"; }
};

// A fresh directory holding the named files (each "x\n"; a name ending in
// "/" is a directory); removed afterwards.
class TempDir : public support::ScratchDir {
  public:
    // Entries are made in the order given, so a directory has to come before the files inside it.
    // A name must not be empty, because its last character is looked at.
    explicit TempDir(const std::vector<std::string>& files) : ScratchDir("mystd_test")
    {
        for (const auto& f : files) {
            if (f.back() == '/')
                MakeDir(f);
            else
                Write(f, "x\n");
        }
    }
    // The reference is good only while this object lives.
    const std::string& dir() const { return path(); }
};

} // namespace

TEST(Strg, EachTypeHasItsTextForm)
{
    EXPECT_EQ(strg(4000000000u), "4000000000");
    EXPECT_EQ(strg(-12), "-12");
    EXPECT_EQ(strg(std::vector<int>(3).size()), "3");
    // Six significant digits are kept, so this text does not read back as the same number.
    EXPECT_EQ(strg(1234567.0), "1.23457e+06");
    EXPECT_EQ(strg(0.5), "0.5");
    EXPECT_EQ(strg(true), "y");
    EXPECT_EQ(strg(false), "n");
    EXPECT_EQ(strg('q'), "q");
    EXPECT_EQ(strg(std::string("abc")), "abc");
    EXPECT_EQ(strg("lit"), "lit"); // a literal is text, not a bool
    EXPECT_EQ(strg(WithStr{}), "text form");
}

// The number after "m" is a decimal exponent with its sign turned: 5m3 is 5 / 1000 = 0.005, and
// 1m-2 is 1 * 100. Code 0 means read, -1 empty, -2 a first character that cannot begin a number,
// and -9 a good beginning that still gives no usable number.
TEST(Any2Dbl, ReadsPlainAndMExponentNumbers)
{
    struct Case {
        const char* in;
        int code;
        double val;
    };
    // Reading stops quietly at trailing text, and an "m" without digits after it counts as
    // exponent 0. Overflow gives infinity and underflow 0, both with code 0. Zero stays zero
    // whatever the exponent, where 0 times infinity would be NaN. In 1e-300m-320 the factor 1e320
    // does not fit a double although the result 1e20 does, so it cannot be applied in a single
    // step.
    const Case cases[] = {
        {"5m3", 0, 0.005},
        {"25m1", 0, 2.5},
        {"1m-2", 0, 100},
        {"1e2m1", 0, 10},
        {"5m 3", 0, 0.005},
        {"5m+3x", 0, 0.005},
        {"3m", 0, 3},
        {"3mx", 0, 3},
        {"2.5x", 0, 2.5},
        {"1e-3", 0, 1e-3},
        {"-.5", 0, -0.5},
        {"7.", 0, 7},
        {"+4", 0, 4},
        {"1e", 0, 1},
        {"0x10", 0, 16},
        {"0m-400", 0, 0},
        {"1e400", 0, kInf},
        {"-inf", 0, -kInf},
        {"1e-400", 0, 0},
        {"1m400", 0, 0},
        {"1m-400", 0, kInf},
        {"1e-300m-320", 0, 1e20},
        {"", -1, 0},
        {"m3", -2, 0},
        {" 5", -2, 0},
        {"x", -2, 0},
        {"-", -9, 0},
        {".", -9, 0},
        {"+-5", -9, 0},
        {"- 5", -9, 0},
        {"5m99999999999", -9, 0},
    };
    for (const Case& c : cases) {
        // No case expects -777, so finding it afterwards proves that the target was not written.
        double v = -777;
        // The readers complain on standard output. Each capture has to be ended before the next
        // one starts, since googletest allows only one at a time.
        CaptureStdout();
        int code = mystd::any2dbl(c.in, &v);
        std::string out = GetCapturedStdout();
        EXPECT_EQ(code, c.code) << c.in;
        if (c.code == 0) {
            // Allows a few units in the last place, as scaling by a power of ten may round; equal
            // infinities also pass.
            EXPECT_DOUBLE_EQ(v, c.val) << c.in;
            EXPECT_EQ(out, "") << c.in;
        } else {
            EXPECT_EQ(v, -777) << "target changed on failure: " << c.in;
        }
    }
}

// Powers of ten up to 1e22 are exact doubles, so one division by them rounds once and gives the
// double nearest to the decimal value. Multiplying by an inexact 0.001 could miss it, hence
// EXPECT_EQ and not the tolerant comparison.
TEST(Any2Dbl, MExponentIsExactWherePowersOfTenAre)
{
    double v;
    ASSERT_EQ(mystd::any2dbl("5m3", &v), 0);
    EXPECT_EQ(v, 0.005);
    ASSERT_EQ(mystd::any2dbl("123m2", &v), 0);
    EXPECT_EQ(v, 1.23);
}

// The sign is needed: a text that starts with "n" is refused for its first character.
TEST(Any2Dbl, ReadsNaN)
{
    double v = 0;
    EXPECT_EQ(mystd::any2dbl("-nan", &v), 0);
    EXPECT_TRUE(std::isnan(v));
}

TEST(Any2Int, ReadsDecimalIntegersAndRefusesWhatDoesNotFit)
{
    struct Case {
        const char* in;
        int code;
        int val;
    };
    // Reading is decimal and stops at the first character that does not belong: "0x1A" gives 0,
    // where any2dbl reads hex, and "1.5" gives 1 without rounding. A leading point is refused,
    // unlike in any2dbl. The limits of int themselves are accepted, and one step beyond them gives
    // -9.
    const Case cases[] = {
        {"+7", 0, 7},
        {"-12", 0, -12},
        {"12abc", 0, 12},
        {"1.5", 0, 1},
        {"007", 0, 7},
        {"0x1A", 0, 0},
        {"2147483647", 0, INT_MAX},
        {"-2147483648", 0, INT_MIN},
        {"", -1, 0},
        {"x7", -2, 0},
        {".5", -2, 0},
        {"-", -9, 0},
        {"+", -9, 0},
        {"+-5", -9, 0},
        {"2147483648", -9, 0},
        {"-2147483649", -9, 0},
        {"99999999999999999999999", -9, 0},
    };
    for (const Case& c : cases) {
        int v = -777;
        CaptureStdout();
        int code = mystd::any2int(c.in, &v);
        // The text is dropped here, but the call is still needed to end the capture.
        GetCapturedStdout();
        EXPECT_EQ(code, c.code) << c.in;
        // Covers both outcomes: the value on success, the untouched marker on failure.
        EXPECT_EQ(v, c.code == 0 ? c.val : -777) << c.in;
    }
}

TEST(NumberParsers, MessagesOnFailure)
{
    struct Case {
        bool dbl;
        const char* in;
        const char* msg;
    };
    // A number out of range gives the same message as a lone sign, so only the input tells them
    // apart. The -2 message names the position and quotes the whole text.
    const Case cases[] = {
        {false, "", "expecting integer, found empty input\n"},
        {false, "x7", "expecting integer, found bad char[0] in [x7]\n"},
        {false, "-", "expecting integer, sscanf failed\n"},
        {false, "4294967296", "expecting integer, sscanf failed\n"},
        {true, "", "expecting double, found empty input\n"},
        {true, "m3", "expecting double, found bad char[0] in [m3]\n"},
        {true, "-", "expecting double, sscanf failed\n"},
    };
    for (const Case& c : cases) {
        // These may stay unset, because every input here fails and neither variable is read.
        int i;
        double d;
        CaptureStdout();
        if (c.dbl)
            mystd::any2dbl(c.in, &d);
        else
            mystd::any2int(c.in, &i);
        EXPECT_EQ(GetCapturedStdout(), c.msg) << c.in;
    }
}

TEST(Str2vec, SplitsOnRunsOfSeparators)
{
    struct Case {
        const char* in;
        unsigned nmax;
        std::vector<double> want;
    };
    // An nmax of 0 sets no limit. An item must be a number as a whole: "1.5x" is dropped, whereas
    // any2dbl would read its leading 1.5. Separators in a row count as one, so they give no empty
    // items.
    const Case cases[] = {
        {" 1, 2\t3\n", 0, {1, 2, 3}},
        {"1,a,2", 0, {1, 2}},
        {"1.5x 2", 0, {2}},
        {"1 2 3", 2, {1, 2}},
        {"", 0, {}},
        {"  \t", 0, {}},
        {"-1e3,,, .5", 0, {-1000, 0.5}},
    };
    for (const Case& c : cases) {
        // Starts with a value in it, to show that the result replaces the old content and is not
        // appended, even when nothing is read.
        std::vector<double> V{99};
        CaptureStdout();
        EXPECT_EQ(mystd::str2vec(c.in, &V, c.nmax, false), 0) << c.in;
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(V, c.want) << c.in;
    }
}

// The position counts characters from 0: in "1,a,2" the "a" is at 2. Values before the bad item
// stay in the vector, and the 2 after it is not read.
TEST(Str2vec, ForceReportsTheFirstInvalidItem)
{
    std::vector<double> V;
    CaptureStdout();
    EXPECT_EQ(mystd::str2vec("1,a,2", &V, 0, true), -1);
    EXPECT_EQ(GetCapturedStdout(), "! str2vec: invalid value [a] at pos 2 in [1,a,2]\n");
    EXPECT_EQ(V, std::vector<double>{1});

    CaptureStdout();
    EXPECT_EQ(mystd::str2vec(" 1, 2\t3\n", &V, 0, true), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(V, (std::vector<double>{1, 2, 3}));
}

TEST(Split, ExtractLine)
{
    struct Case {
        const char* in;
        const char* first;
        const char* rest;
    };
    // The newline belongs to neither part. A text of one empty line and an empty text give the
    // same result, so a caller that must tell them apart has to look at the input.
    const Case cases[] = {
        {"ab\ncd\nef", "ab", "cd\nef"},
        {"ab", "ab", ""},
        {"\n", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that an output which should become empty is seen to be cleared.
        std::string a = "junk", b = "junk";
        mystd::string_extract_line(c.in, &a, &b);
        EXPECT_EQ(a, c.first) << c.in;
        EXPECT_EQ(b, c.rest) << c.in;
    }
}

TEST(Split, ExtractWord)
{
    struct Case {
        const char* in;
        const char* word;
        const char* rest;
    };
    // A backquote quotes only as the very first character; the word then runs to the next
    // backquote, or to the end if there is none. Otherwise leading blanks stay with the word and
    // the blanks after it are dropped. A newline ends a word but is not consumed, so it begins the
    // rest, and the next word taken from that rest starts with it.
    const Case cases[] = {
        {"`a b` c", "a b", "c"},   {"`ab", "ab", ""},          {"`ab`", "ab", ""},
        {"``  x", "", "x"},        {"  ab  cd", "  ab", "cd"}, {"ab\t\tcd ef", "ab", "cd ef"},
        {"ab", "ab", ""},          {"ab \t ", "ab", ""},       {"ab\ncd", "ab", "\ncd"},
        {"\nab cd", "\nab", "cd"}, {"   ", "   ", ""},         {"", "", ""},
        {" a`b` c", " a`b`", "c"},
    };
    for (const Case& c : cases) {
        std::string a = "junk", b = "junk";
        mystd::string_extract_word(c.in, &a, &b);
        EXPECT_EQ(a, c.word) << c.in;
        EXPECT_EQ(b, c.rest) << c.in;
    }
}

// Callers peel words or lines off one variable in a loop. This works only if both parts are taken
// from the input before the variable holding it is overwritten.
TEST(Split, OutputMayBeTheInputsOwnVariable)
{
    std::string rest = "one two three", word;
    mystd::string_extract_word(rest, &word, &rest);
    EXPECT_EQ(word, "one");
    EXPECT_EQ(rest, "two three");
    std::string line;
    rest = "a\nb";
    mystd::string_extract_line(rest, &line, &rest);
    EXPECT_EQ(line, "a");
    EXPECT_EQ(rest, "b");
}

TEST(FileNames, Divide)
{
    struct Case {
        const char* in;
        const char* dir;
        const char* shrt;
        const char* ext;
    };
    // Only a dot after the last slash starts the extension, so the one in "e.f" is ignored; of
    // several dots the last one counts. The directory keeps its slash and the extension loses its
    // dot. A name such as ".rc" is all extension, with an empty short name.
    const Case cases[] = {
        {"/d/e.f/name.y08", "/d/e.f/", "name", "y08"},
        {"/d/e.f/name", "/d/e.f/", "name", ""},
        {"dir/.rc", "dir/", "", "rc"},
        {"a.b.c", "", "a.b", "c"},
        {"name", "", "name", ""},
        {"dir/", "dir/", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        std::string d = "junk", s = "junk", e = "junk";
        mystd::fname_divide(c.in, &d, &s, &e);
        EXPECT_EQ(d, c.dir) << c.in;
        EXPECT_EQ(s, c.shrt) << c.in;
        EXPECT_EQ(e, c.ext) << c.in;
    }
    std::string e;
    mystd::fname_divide("x/y.z", nullptr, nullptr, &e); // null outputs are skipped
    EXPECT_EQ(e, "z");
}

TEST(FileNames, GlobAppliesTheDefaultExtensionAndGivesShortNames)
{
    // "x" exists with two extensions, so a search for the bare name shows whether the default one
    // is applied.
    TempDir t({"x.y08", "x.a01", "run1.y08", "run2.y08", "run3.a01", "sub.d/", "sub.d/q.y08", "sub.d/q"});
    const std::string& d = t.dir();
    struct Case {
        const char* text;
        bool pre; // pass the directory as pre instead of prefixing text
        const char* ext;
        std::vector<std::string> shorts;
    };
    // The default extension is added only when the text has none of its own. Short names lose the
    // default extension but keep another one, as "x.a01" does, so the two files stay distinct;
    // with an empty default the extension is dropped in any case. A dot in the directory part, as
    // in "sub.d/q", is not an extension.
    const Case cases[] = {
        {"x", true, "y08", {"x"}},
        {"x.a01", true, "y08", {"x.a01"}},
        {"run*", true, "y08", {"run1", "run2"}},
        {"run*.a01", true, "y08", {"run3.a01"}},
        {"run?.*", true, "", {"run1", "run2", "run3"}},
        {"sub.d/q", true, "y08", {"q"}},
        {"./x", true, "y08", {"x"}},
        {"nothing*", true, "y08", {}},
        {"run[12]", false, "y08", {"run1", "run2"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> flong, fshort;
        std::string text = c.pre ? c.text : d + "/" + c.text;
        // The return value is the number of matches, and both lists must have that length.
        int n = mystd::glob_file_list(text, c.pre ? d : "", c.ext, &flong, &fshort);
        EXPECT_EQ(n, (int)c.shorts.size()) << c.text;
        EXPECT_EQ(fshort, c.shorts) << c.text;
        ASSERT_EQ(flong.size(), fshort.size());
        // rfind from position 0 can match only at the start, so this tests that each long name
        // begins with the directory.
        for (std::size_t i = 0; i < flong.size(); ++i)
            EXPECT_EQ(flong[i].rfind(d + "/", 0), 0u) << flong[i];
    }
    std::vector<std::string> flong;
    mystd::glob_file_list("x", d, "y08", &flong);
    EXPECT_EQ(flong, std::vector<std::string>{d + "/x.y08"});
}

TEST(FileNames, GlobExpandsTheTilde)
{
    TempDir t({"home.y08"});
    // The value is copied before setenv, which may make the pointer from getenv invalid. After
    // that the pointer serves only to tell whether the variable was set.
    const char* old = std::getenv("HOME");
    std::string saved = old ? old : "";
    setenv("HOME", t.dir().c_str(), 1);
    std::vector<std::string> flong, fshort;
    int n = mystd::glob_file_list("~/home", "", "y08", &flong, &fshort);
    // The environment belongs to the whole process, so it is put back before anything is checked.
    // A variable that was not set is removed, as an empty one would not be the same.
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(flong, std::vector<std::string>{t.dir() + "/home.y08"});
    EXPECT_EQ(fshort, std::vector<std::string>{"home"});
}

TEST(FileNames, GlobOneFileAndFopen)
{
    TempDir t({"a1.y08", "a2.y08", "b.y08"});
    const std::string& d = t.dir();
    std::string name = "unchanged";
    // Several matches are not an error here: the count is returned and the first name in sorted
    // order is stored. With no match the name is left alone.
    EXPECT_EQ(mystd::glob_one_file("a*", d, "y08", &name), 2);
    EXPECT_EQ(name, d + "/a1.y08");
    name = "unchanged";
    EXPECT_EQ(mystd::glob_one_file("c*", d, "y08", &name), 0);
    EXPECT_EQ(name, "unchanged");

    // Unlike glob_one_file, this opens nothing unless exactly one file matches, and it stores the
    // name only then.
    EXPECT_EQ(mystd::glob_fopen("a*", d, "y08", "r", &name), nullptr); // two matches
    EXPECT_EQ(mystd::glob_fopen("c", d, "y08", "r", &name), nullptr);  // none
    EXPECT_EQ(name, "unchanged");
    FILE* f = mystd::glob_fopen("b", d, "y08", "r", &name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(name, d + "/b.y08");
    std::string line;
    // The result is the length without the newline, so "x\n" gives 1.
    EXPECT_EQ(mystd::freadln(f, &line), 1);
    EXPECT_EQ(line, "x");
    std::fclose(f);
    // The name is optional.
    f = mystd::glob_fopen("b", d, "y08", "r", nullptr);
    EXPECT_NE(f, nullptr);
    if (f)
        std::fclose(f);
    // read as every named file: a fifo is refused at once
    ASSERT_EQ(::mkfifo((d + "/p.y08").c_str(), 0600), 0);
    // The fifo has no writer, so an ordinary open for reading would block the test here.
    EXPECT_EQ(mystd::glob_fopen("p", d, "y08", "r", &name), nullptr);
}

TEST(Freadln, BothOverloadsReadLinesAlike)
{
    const std::string path = std::string(TOVRA2_TEST_DATA) + "/mystd_lines.txt";
    // -1 means that the end was reached, but the text may still hold a last line without a
    // newline, so a caller must look at the text before stopping. An empty line gives 0. The
    // carriage return is kept and counted: it is the sixteenth character of the third line.
    const std::vector<std::pair<int, std::string>> want = {
        {10, "first line"}, {0, ""}, {16, "with\ttab \xff byte\r"}, {-1, "last without newline"}, {-1, ""},
    };
    // Each overload reads through its own handle, so the two move through the same file in step.
    FILE* fd = std::fopen(path.c_str(), "r");
    ASSERT_NE(fd, nullptr);
    std::ifstream is(path);
    ASSERT_TRUE(is.good());
    for (const auto& [n, text] : want) {
        std::string a = "junk", b = "junk";
        EXPECT_EQ(mystd::freadln(fd, &a), n) << text;
        EXPECT_EQ(a, text);
        EXPECT_EQ(mystd::freadln(&is, &b), n) << text;
        EXPECT_EQ(b, text);
    }
    std::fclose(fd);
}

TEST(Freadln, BoundedReadRefusesOnlyLinesBeyondTheBound)
{
    support::ScratchDir dir("mystd_test");
    struct Case {
        const char* text;
        std::vector<std::pair<int, std::string>> reads; // result and text of each read
    };
    // The bound is 4 characters, not counting the newline, so "abcd" still fits. For "abcde" the
    // first read gives -2 with "abcd", and the next one returns the remaining "e" as a line of
    // length 1.
    const Case cases[] = {
        {"abcd\nab\n", {{4, "abcd"}, {2, "ab"}, {-1, ""}}},
        {"abcd", {{-1, "abcd"}}},                           // at the bound, at the end
        {"abcde\nx\n", {{-2, "abcd"}, {1, "e"}, {1, "x"}}}, // the rest stays to be read
        {"\n\n", {{0, ""}, {0, ""}, {-1, ""}}},
    };
    for (const Case& c : cases) {
        FILE* f = std::fopen(dir.Write("l.txt", c.text).c_str(), "r");
        ASSERT_NE(f, nullptr);
        for (const auto& [n, text] : c.reads) {
            std::string s = "junk";
            EXPECT_EQ(mystd::freadln(f, &s, 4), n) << c.text;
            EXPECT_EQ(s, text) << c.text;
        }
        std::fclose(f);
    }
}

TEST(TextChecks, ControlCharactersAreFoundAndShown)
{
    struct Case {
        std::string text;
        bool control;
        std::string shown;
    };
    // Tab, newline and carriage return are shown as letter escapes, other control characters as
    // two upper-case hex digits. The text with a zero byte needs its length given, since the
    // literal would otherwise end at that byte.
    const Case cases[] = {
        {"energy (meV)", false, "energy (meV)"},
        {"", false, ""},
        {"\xc2\xb5s \xff", false, "\xc2\xb5s \xff"}, // bytes above 127 are text
        {"u\tv", true, "u\\tv"},
        {"a\nb\r", true, "a\\nb\\r"},
        {std::string("x\0y", 3), true, "x\\x00y"},
        {"\x1b[1m\x7f", true, "\\x1B[1m\\x7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mystd::has_control(c.text), c.control) << c.shown;
        EXPECT_EQ(mystd::visible(c.text), c.shown);
    }
}

TEST(Numbers, DnintAndNint)
{
    struct Case {
        double x;
        double d;
        int n;
    };
    // Halves go up, not away from zero: 2.5 gives 3 but -2.5 gives -2, where std::round would give
    // -3. nint holds values beyond int at its limits, because converting them directly is
    // undefined.
    const Case cases[] = {
        {2.5, 3, 3},           {-2.5, -2, -2},          {2.49, 2, 2},          {-0.6, -1, -1},
        {1e12, 1e12, INT_MAX}, {-1e12, -1e12, INT_MIN}, {kInf, kInf, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mystd::dnint(c.x), c.d) << c.x;
        EXPECT_EQ(mystd::nint(c.x), c.n) << c.x;
    }
    // NaN has no nearest integer, and a plain conversion would be undefined, so 0 is the agreed
    // result.
    EXPECT_EQ(mystd::nint(kNaN), 0);
}

TEST(Numbers, RoundToSignificantDigits)
{
    struct Case {
        double val, digits, want;
    };
    // Digits may be fractional: at 2.5, 1234.5678 keeps three digits (1230) and 987 only two
    // (990). With no digits or fewer the result is 0. Rounding may carry into a new place, as
    // 99.96 does on its way to 100.
    const Case cases[] = {
        {1234.5678, 3, 1230},
        {0.012345, 2, 0.012},
        {-0.0456, 1, -0.05},
        {987, 2.5, 990},
        {1234.5678, 2.5, 1230},
        {3.3, 2.5, 3.3},
        {5, 0, 0},
        {5, -1, 0},
        {0, 3, 0},
        {99.96, 3, 100},
        {1e300, 2, 1e300},
        {kInf, 3, kInf},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(mystd::round(c.val, c.digits), c.want) << c.val << " to " << c.digits;
    EXPECT_EQ(mystd::round(1234.5678, 3), 1230);    // whole numbers come out exact
    EXPECT_EQ(mystd::round(4.9e-324, 3), 4.9e-324); // no NaN where the scale overflows
}

// Returns -1 for an empty vector, 0 when all values are equal and 1 when they differ. The value is
// stored only with 0, and the pointer for it may be null.
TEST(Numbers, GetConst)
{
    double v = -1;
    std::vector<double> V;
    EXPECT_EQ(mystd::get_const(&V, &v), -1);
    V = {2, 2, 2};
    EXPECT_EQ(mystd::get_const(&V, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(mystd::get_const(&V, nullptr), 0);
    V = {2, 2, 3};
    v = -1;
    EXPECT_EQ(mystd::get_const(&V, &v), 1);
    EXPECT_EQ(v, -1);
    V = {2, kNaN};
    EXPECT_EQ(mystd::get_const(&V, &v), 1);
    // Two NaNs count as different, so a vector of nothing but NaN is not constant.
    V = {kNaN, kNaN};
    EXPECT_EQ(mystd::get_const(&V, &v), 1);
}

TEST(Numbers, MergeKeepsAscendingOrderWithoutRepeats)
{
    std::vector<double> V;
    // Each call relies on the order left by the one before: 3, 1 and 2 become {1, 2, 3}, the
    // second 3 is dropped, 0.5 goes to the front, 4 to the end, and the second 1 is dropped.
    for (double x : {3.0, 1.0, 2.0, 3.0, 0.5, 4.0, 1.0})
        mystd::merge(&V, x);
    EXPECT_EQ(V, (std::vector<double>{0.5, 1, 2, 3, 4}));
}

TEST(Numbers, UniqueDropsNearRepeats)
{
    struct Case {
        std::vector<double> in;
        double tolabs;
        std::vector<double> want;
    };
    // In the last case 1.05 and 1.1 lie within 0.12 of the kept 1 and go. 1.15 is 0.15 away from
    // it and stays, although it is only 0.05 from its dropped neighbour.
    const Case cases[] = {
        {{1, 1, 2, 2, 3}, 1e-180, {1, 2, 3}},
        {{}, 1e-180, {}},
        {{1, 1.05, 1.1, 1.15, 2}, 0.12, {1, 1.15, 2}}, // measured from the last kept one
    };
    for (const Case& c : cases) {
        std::vector<double> V = c.in;
        mystd::unique(&V, c.tolabs, 1e-20);
        EXPECT_EQ(V, c.want);
    }
}

TEST(Time, AsctimeForm)
{
    const double t = 1700000000.7; // truncated to whole seconds
    std::time_t tt = 1700000000;
    // asctime ends its 24 characters with a newline, which the comparisons below cut off. Both
    // sides use local time, so the zone of the machine does not matter.
    std::string ref = std::asctime(std::localtime(&tt));
    std::string s = mystd::myasctime(t, 0);
    EXPECT_EQ(s.size(), 24u);
    EXPECT_EQ(s, ref.substr(0, 24));
    // The second argument is the number of leading characters to skip: 4 removes the weekday and
    // its blank and leaves 20. A start at or beyond the end gives an empty text, a negative one
    // counts as 0.
    EXPECT_EQ(mystd::myasctime(t, 4), ref.substr(4, 20));
    EXPECT_EQ(mystd::myasctime(t, 24), "");
    EXPECT_EQ(mystd::myasctime(t, 1000), "");
    EXPECT_EQ(mystd::myasctime(t, -3), s);
    EXPECT_EQ(mystd::myasctime(mystd::justnow()).size(), 24u);
    EXPECT_EQ(mystd::myasctime(kNaN).size(), 24u); // an impossible time still gives a stamp
}

TEST(Time, JustnowIsWholeSeconds)
{
    double t = mystd::justnow();
    EXPECT_EQ(t, std::floor(t));
    // The lower bound shows that the time counts seconds from the epoch, not from the start of the
    // program.
    EXPECT_GT(t, 1.6e9);
}

// Times that are no times return at once; a real time is waited for.
TEST(Time, SsleepReturnsOnTimesThatAreNoTimes)
{
    using Clock = std::chrono::steady_clock;
    // A steady clock is used because the system time may be set during the test.
    const Clock::time_point t0 = Clock::now();
    mystd::ssleep(0);
    mystd::ssleep(-5);
    mystd::ssleep(kNaN);
    const Clock::time_point t1 = Clock::now();
    mystd::ssleep(0.001);
    const Clock::time_point t2 = Clock::now();
    // The limit is generous so that a busy machine does not fail the test. The real wait has only
    // a lower limit, since a sleep may last longer than asked.
    EXPECT_LT(std::chrono::duration<double>(t1 - t0).count(), 0.5);
    EXPECT_GE(std::chrono::duration<double>(t2 - t1).count(), 0.001);
}

TEST(Terminal, BellIsOneBelCharacter)
{
    CaptureStdout();
    mystd::bell();
    // The character may still sit in the stdio buffer; flushing sends it to the captured output.
    std::fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "\a");
}

// The fast number reader must accept exactly what the C library's reader
// accepts: random texts over the characters of number syntax, compared with
// strtod (without the "m" form, which strtod does not know).
TEST(NumberParsers, AgreeWithTheCLibraryOnRandomTexts)
{
    // Fixed texts for forms that random ones of at most eight characters seldom or never reach:
    // hex exponents cut short, incomplete "infinity" and "nan(", overflow, underflow, and the
    // smallest subnormal and normal doubles.
    std::vector<std::string> texts = {
        "0x1p3",
        "0x.8",
        "0x1.8p-1x",
        "0x",
        "0xg",
        "-0x10",
        "0x1p",
        "1e+",
        "1e-5e",
        ".e1",
        "1.e1",
        "inf",
        "-Infinity",
        "infinit",
        "+INFx",
        "nan(12)",
        "nan(",
        "NaN)",
        "1e999",
        "-1e-999",
        "0x1p99999",
        "4.9e-324",
        "2.2250738585072014e-308",
        "123456789012345678901234567890",
    };
    // The point is listed twice, so it is drawn twice as often as a digit. Comma and newline are
    // left out, which leaves blank and tab as the only separators.
    const std::string alphabet = "0123456789..eE+-xXpPaAfFinINty()_ \t";
    // A fixed seed makes a run repeatable with the same C library.
    std::srand(12345);
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        for (int len = 1 + std::rand() % 8; len > 0; --len)
            s += alphabet[std::rand() % alphabet.size()];
        texts.push_back(s);
    }
    std::string bad; // the texts read differently, one per line
    CaptureStdout(); // the parsers' complaints are not looked at here
    for (const std::string& s : texts) {
        char* end;
        double ref = std::strtod(s.c_str(), &end);
        // strtod skips leading blanks and reads a bare "inf" or "nan", while any2dbl refuses both
        // by their first character. So " 5" counts as unreadable here although strtod would give
        // 5.
        bool ref_ok = end != s.c_str() && std::string("+-0123456789.").find(s[0]) != std::string::npos;
        double v = -777;
        int code = mystd::any2dbl(s, &v);
        // Success must agree first; values are compared only when both sides read a number, with
        // NaN handled apart because it never equals itself.
        bool same = (code == 0) == ref_ok;
        if (same && ref_ok)
            same = std::isnan(ref) ? std::isnan(v) : v == ref;
        // As one item (no separators inside): valid exactly when strtod reads all of it.
        if (s.find_first_of(" \t") == std::string::npos) {
            std::vector<double> V;
            // The first-character rule of any2dbl does not hold for items: "inf" must give one
            // value here. An item read only in part, such as "5x", must give none.
            mystd::str2vec(s, &V, 0, false);
            same = same && V.size() == (end != s.c_str() && *end == '\0' ? 1u : 0u);
        }
        if (!same)
            bad += "[" + s + "]\n";
    }
    // Ends the capture before the expectation, so that its report reaches the real output.
    GetCapturedStdout();
    EXPECT_EQ(bad, "");
}
