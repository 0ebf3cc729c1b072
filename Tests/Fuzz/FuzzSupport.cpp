// Linked into every fuzz target: libFuzzer calls this once before the first input, and
// so does the corpus replay.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The process's own home and freedesktop folders, as every test process has, so that
// nothing a target reaches (the toolkit included) writes into the user's files.
class PrivateHome {
public:
    PrivateHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wharfline-fuzz-home.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("no private home folder");
            std::abort();
        }
        path_ = pattern;
        ::setenv("HOME", path_.c_str(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const std::string folder = path_ + "/" + variable;
            std::filesystem::create_directories(folder);
            ::setenv(variable, folder.c_str(), 1);
        }
    }
    ~PrivateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const PrivateHome home;
    return 0;
}
