// Opening named files for reading: only regular files, never waiting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
        const char* why;  // null: opens
    };
    const Case cases[] = {
        {file, nullptr},
        {dir / "link.a01", nullptr},
        {fifo, "not a regular file"},  // no writer: a plain open would wait for ever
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
    EXPECT_EQ(mystd::fopen_regular(fifo), nullptr);  // the reason is optional
}

} // namespace
