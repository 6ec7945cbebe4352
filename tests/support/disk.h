// Files on disk for tests: reading a file whole, the fixtures of tests/data,
// and scratch directories that are removed with everything in them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace support {

// The bytes of the file at path ("" when it cannot be read).
inline std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Writes bytes to the file at path, replacing it.
inline void Spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in the directory dir, sorted.
inline std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// The path of a fixture in tests/data, and its bytes.
inline std::string DataPath(const std::string& name) { return std::string(TOVRA2_TEST_DATA) + "/" + name; }
inline std::string DataFile(const std::string& name) { return Slurp(DataPath(name)); }

// A fresh directory under $TMPDIR (or /tmp) for the life of the object;
// removed afterwards with all it holds. Enter() makes it the working
// directory and SetHome() the home directory until the object ends.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& tag = "tovra2_test")
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + ".XXXXXX";
        if (::mkdtemp(tmpl.data()))
            path_ = tmpl;
        else
            ADD_FAILURE() << "cannot make a directory like " << tmpl;
    }
    ~ScratchDir()
    {
        if (!old_cwd_.empty() && ::chdir(old_cwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << old_cwd_;
        if (home_set_) {
            if (had_home_)
                ::setenv("HOME", old_home_.c_str(), 1);
            else
                ::unsetenv("HOME");
        }
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of rel inside the directory.
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Writes bytes to rel (its directories made as needed); returns its path.
    std::string Write(const std::string& rel, const std::string& bytes) const
    {
        if (path_.empty())
            return "";
        const std::string p = *this / rel;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
        Spit(p, bytes);
        return p;
    }
    // Makes the directory rel (and those above it); returns its path.
    std::string MakeDir(const std::string& rel) const
    {
        if (path_.empty())
            return "";
        const std::string p = *this / rel;
        std::error_code ec;
        std::filesystem::create_directories(p, ec);
        return p;
    }

    // The working directory is rel inside this one ("" for itself).
    void Enter(const std::string& rel = "")
    {
        if (path_.empty())
            return;
        if (old_cwd_.empty()) {
            std::error_code ec;
            old_cwd_ = std::filesystem::current_path(ec).string();
        }
        const std::string p = rel.empty() ? path_ : *this / rel;
        if (::chdir(p.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << p;
    }
    // HOME is rel inside this directory ("" for itself).
    void SetHome(const std::string& rel = "")
    {
        if (path_.empty())
            return;
        if (!home_set_) {
            const char* h = std::getenv("HOME");
            had_home_ = h != nullptr;
            old_home_ = h ? h : "";
            home_set_ = true;
        }
        ::setenv("HOME", (rel.empty() ? path_ : *this / rel).c_str(), 1);
    }

  private:
    std::string path_;
    std::string old_cwd_;
    std::string old_home_;
    bool home_set_ = false;
    bool had_home_ = false;
};

} // namespace support
