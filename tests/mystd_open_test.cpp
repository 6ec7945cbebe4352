// Opening named files for reading (only regular files, never waiting) and
// replacing files safely.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mystd.h"
#include "support/disk.h"

namespace {

TEST(FopenRegular, OpensRegularFilesAndRefusesEverythingElseAtOnce)
{
    support::ScratchDir dir("fopen_regular");
    const std::string file = dir.Write("data.a01", "ASCII-01 KMo\n");
    const std::string fifo = dir / "pipe.a01";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link.a01").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.a01").c_str()), 0);

    struct Case {
        std::string path;
        const char* why; // null: opens
    };
    const Case cases[] = {
        {file, nullptr},
        {dir / "link.a01", nullptr},
        {fifo, "not a regular file"}, // no writer: a plain open would wait for ever
        {dir / "zero.a01", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {dir.path(), "not a regular file"},
        {dir / "missing.a01", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string why = "unchanged";
        FILE* f = mystd::fopen_regular(c.path, &why);
        if (!c.why) {
            ASSERT_NE(f, nullptr) << c.path << ": " << why;
            char buf[16] = {};
            EXPECT_NE(std::fgets(buf, sizeof buf, f), nullptr) << c.path;
            EXPECT_STREQ(buf, "ASCII-01 KMo\n");
            std::fclose(f);
            EXPECT_EQ(why, "unchanged") << c.path;
        } else {
            EXPECT_EQ(f, nullptr) << c.path;
            if (f)
                std::fclose(f);
            EXPECT_EQ(why, c.why) << c.path;
        }
    }
    EXPECT_EQ(mystd::fopen_regular(fifo), nullptr); // the reason is optional
}

} // namespace

// A file replaced only when its new content is complete: the target stays as
// it was until commit, a symbolic link is written through, the mode is kept,
// and nothing is left behind whatever happens.
TEST(ReplacingFile, TakesTheTargetsPlaceOnlyWhenCommitted)
{
    support::ScratchDir dir("replacing_file");
    const std::string old = dir.Write("list.dopp", "old\n");
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(old.c_str(), (dir / "link.dopp").c_str()), 0);
    auto entries = [&dir] { return support::Names(dir.path()); };
    const std::vector<std::string> before = entries();
    auto mode = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };

    for (const std::string& target : {old, dir / "link.dopp"}) {
        SCOPED_TRACE(target);
        {
            // Written, closed, but not committed: the target as it was, no
            // new file left.
            mystd::ReplacingFile f(target);
            ASSERT_TRUE(f.open());
            std::fputs("new\n", f.file());
            EXPECT_TRUE(f.close());
        }
        EXPECT_EQ(support::Slurp(old), "old\n");
        EXPECT_EQ(entries(), before);
        mystd::ReplacingFile f(target);
        ASSERT_TRUE(f.open());
        std::fputs("new\n", f.file());
        ASSERT_TRUE(f.close());
        ASSERT_TRUE(f.commit());
        EXPECT_EQ(support::Slurp(old), "new\n");
        EXPECT_EQ(mode(old), 0640u);
        EXPECT_EQ(entries(), before); // the link is still a link
        support::Spit(old, "old\n");
    }

    // A new target gets the mode of a new file; what is not a regular file
    // that may be written is refused.
    const mode_t mask = ::umask(022);
    mystd::ReplacingFile fresh(dir / "new.chop");
    ASSERT_TRUE(fresh.open());
    ASSERT_TRUE(fresh.close() && fresh.commit());
    EXPECT_EQ(mode(dir / "new.chop"), 0644u);
    ::umask(mask);
    ASSERT_EQ(::chmod(old.c_str(), 0440), 0);
    for (const std::string& target : {dir.path(), std::string("/dev/null"), old}) {
        mystd::ReplacingFile f(target);
        EXPECT_EQ(::geteuid() == 0 && target == old, f.open()) << target; // root may write anything
    }
    EXPECT_EQ(support::Slurp(old), "old\n");
}
