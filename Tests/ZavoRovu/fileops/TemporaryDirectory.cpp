/*
 * Gives tests a directory of their own and small helpers to fill and inspect it by path. The
 * constructor creates it under TMPDIR or /tmp, and the destructor restores permissions before it
 * deletes the tree.
 */
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zavorovu::test {

TemporaryDirectory::TemporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp needs the six X at the end and overwrites them in place, so the string must be
    // writable.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fileops-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Resolved, so that paths the engine resolves compare equal.
    path_ = std::filesystem::canonical(pattern).string();
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // Make everything removable first (tests take permissions away).
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so links are ruled out first; otherwise the permissions of a
        // target outside the tree could change. The iterator enters a directory only on its next
        // increment, when the owner already has access.
        if (!it->is_symlink(ignored) && it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

void writeTextFile(const std::string& path, const std::string& bytes, unsigned mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that an error in the final flush is noticed too.
    out.close();
    ASSERT_TRUE(out) << "cannot write " << path;
    ::chmod(path.c_str(), mode);
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeDirectoryAt(const std::string& path, unsigned mode) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << "cannot create " << path;
}

bool pathExists(const std::string& path) {
    struct stat record {};
    // lstat does not follow links, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &record) == 0;
}

std::vector<std::string> directoryNames(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zavorovu::test
