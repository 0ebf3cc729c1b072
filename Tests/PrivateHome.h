#pragma once

// Included once, by the main of each test executable: the process gets a home and
// freedesktop folders of its own before anything reads them, so that no test (nor the
// toolkit under it, which keeps its file dialogs' state in the user's configuration)
// writes into the user's files.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#ifdef QT_CORE_LIB
#include <QStandardPaths>
#endif

namespace wharfline::test {

inline constexpr const char* privateHomeFolders[][2] = {
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_STATE_HOME", "/.local/state"},
};

// The folder the process was given; removed when the process ends.
class PrivateHome {
public:
    PrivateHome() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "wharfline-test-home.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "no private home folder could be made under " << base << "\n";
            std::abort();
        }
        path_ = pattern;
        ::setenv("HOME", path_.c_str(), 1);
        for (const auto& [variable, underHome] : privateHomeFolders) {
            std::filesystem::create_directories(path_ + underHome);
            ::setenv(variable, (path_ + underHome).c_str(), 1);
        }
#ifdef QT_CORE_LIB
        // Qt's own files then go to a test folder of that home.
        QStandardPaths::setTestModeEnabled(true);
#endif
    }
    ~PrivateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    static const PrivateHome* current;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline const PrivateHome* PrivateHome::current = nullptr;

// Call first thing in main; the folder lives as long as the process.
inline void usePrivateHome() {
    static const PrivateHome home;
    PrivateHome::current = &home;
}

inline std::optional<std::string> accountHome() {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    return std::string(entry->pw_dir);
}

inline bool isUnder(const std::string& path, const std::string& folder) {
    const auto relative = std::filesystem::path(path).lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Named after the executable, whose build says which it is.
TEST(WHARFLINE_TEST_EXECUTABLE, RunsInAPrivateHome) {
    ASSERT_NE(PrivateHome::current, nullptr) << "the test main does not call usePrivateHome()";
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::string(home), PrivateHome::current->path());
    EXPECT_NE(std::optional<std::string>(home), accountHome());
    EXPECT_TRUE(isUnder(home, std::filesystem::temp_directory_path().string())) << home;
    EXPECT_TRUE(std::filesystem::is_directory(home)) << home;
    for (const auto& [variable, underHome] : privateHomeFolders) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_TRUE(isUnder(value, home)) << variable << "=" << value;
    }
#ifdef QT_CORE_LIB
    EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                QStandardPaths::GenericCacheLocation, QStandardPaths::AppConfigLocation}) {
        const std::string path = QStandardPaths::writableLocation(location).toStdString();
        EXPECT_TRUE(isUnder(path, home)) << path;
    }
#endif
}

}  // namespace wharfline::test
