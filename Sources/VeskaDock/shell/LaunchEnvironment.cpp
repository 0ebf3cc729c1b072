/*
 * Copies the process's arguments, environment, working directory and account home once in `read`,
 * and answers later lookups from that copy alone. The folder lookups form a chain: `baseFolder`
 * falls back to `homeFolder`, which falls back to the account's home and then to "/". Failures
 * while reading lead to empty or default values.
 */
#include "VeskaDock/shell/LaunchEnvironment.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>

#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {

namespace {

// The link the kernel keeps to the working directory; a directory that was removed
// since reads with a suffix, and is then no directory at that path.
std::string workingDirectoryOf(zavorovu::FileSystem& fileSystem) {
    try {
        const std::string path = fileSystem.readSymbolicLink(AT_FDCWD, "/proc/self/cwd");
        if (!path.starts_with('/')) return "/";
        const zavorovu::FileStatus named = fileSystem.status(AT_FDCWD, path, 0);
        const zavorovu::FileStatus current = fileSystem.status(AT_FDCWD, ".", 0);
        // Matching device and inode proves that the path leads to the directory the process is in,
        // and not to another that merely has the same text, such as one really named "work
        // (deleted)".
        if (named.device != current.device || named.inode != current.inode) return "/";
        return path;
    } catch (const std::exception&) {
        return "/";
    }
}

std::optional<std::string> accountHomeOf(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives status 0 and a null `found`, so both are checked. The strings
    // of `entry` point into `buffer`, hence the copy before returning.
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> LaunchEnvironment::variable(std::string_view name) const {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

bool LaunchEnvironment::hasArgument(std::string_view argument) const {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

std::string LaunchEnvironment::homeFolder() const {
    if (auto home = variable("HOME"); home && home->starts_with('/')) return *home;
    if (accountHome && accountHome->starts_with('/')) return *accountHome;
    return "/";
}

std::string LaunchEnvironment::baseFolder(std::string_view name, std::string_view underHome) const {
    // Even a lone "/" is stripped, to "": with the home folder "/", ".config" gives "/.config" and
    // not "//.config".
    auto prefix = [](std::string path) {
        while (path.ends_with('/')) path.pop_back();
        return path;
    };
    if (auto value = variable(name); value && value->starts_with('/')) return prefix(*value);
    return prefix(homeFolder()) + "/" + std::string(underHome);
}

std::optional<std::string> LaunchEnvironment::optionValue(std::string_view option) const {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    // An option that comes last has no value. Whatever follows it otherwise is taken as the value,
    // even another option.
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

LaunchEnvironment LaunchEnvironment::read(zavorovu::FileSystem& fileSystem, char** environment) {
    LaunchEnvironment launch;
    // argv is a run of NUL-terminated byte strings.
    std::string bytes;
    try {
        zavorovu::FileDescriptor cmdline = zavorovu::openFile(fileSystem, AT_FDCWD, "/proc/self/cmdline", O_RDONLY);
        bytes = zavorovu::readUpTo(fileSystem, cmdline.get(), static_cast<std::size_t>(-1));
    } catch (const std::exception&) {
        bytes.clear();
    }
    std::size_t start = 0;
    // Empty arguments are kept: the bytes "a", NUL, NUL, "b", NUL give "a", "" and "b". The final
    // NUL adds no extra argument, and a last run without one still counts.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        launch.arguments.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        // The first "=" splits, so "A=b=c" gives `A` the value "b=c". `emplace` does not
        // overwrite: of repeated names the first entry stays.
        launch.variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    launch.workingDirectory = workingDirectoryOf(fileSystem);
    launch.accountHome = accountHomeOf(getuid());
    return launch;
}

}  // namespace veskadock
