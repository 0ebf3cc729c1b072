#pragma once

#include <string>
#include <vector>

namespace zavorovu::test {

// A fresh directory under the build's temporary folder, removed with its contents.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Small helpers for fixtures, by path, aborting the test on failure.
void writeTextFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
std::string readTextFile(const std::string& path);
void makeDirectoryAt(const std::string& path, unsigned mode = 0755);
bool pathExists(const std::string& path);                          // lstat
std::vector<std::string> directoryNames(const std::string& path);  // sorted

}  // namespace zavorovu::test
