// Runs inputs of a fuzz target once each, without libFuzzer, so that the
// seed corpus and every input a fuzzer found run with the test suite: each
// argument is a file, or a folder whose files are run in name order.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> Inputs(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    if (!S_ISDIR(st.st_mode))
        return {path};
    std::vector<std::string> files;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(path + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // All inputs are read first: a target may change the working directory.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (int a = 1; a < argc; ++a) {
        const std::vector<std::string> files = Inputs(argv[a]);
        if (files.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", argv[a]);
            return 1;
        }
        for (const std::string& f : files) {
            std::ifstream in(f, std::ios::binary);
            inputs.emplace_back(f, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    for (const auto& [name, data] : inputs) {
        std::fprintf(stderr, "input %s\n", name.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    std::fprintf(stderr, "%zu inputs ran\n", inputs.size());
    return 0;
}
