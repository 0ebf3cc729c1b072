#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// The command line and environment a process was started with, as bytes. Passed in
// where they matter, so that tests choose them and never see the real ones.
struct LaunchEnvironment {
    std::vector<std::string> arguments;  // program name first
    using Variables = std::map<std::string, std::string, std::less<>>;
    Variables variables;
    // The working directory, which relative paths given at launch are taken from; "/"
    // when it cannot be told.
    std::string workingDirectory = "/";
    // The home folder of the user's account, for a launch without an absolute $HOME.
    std::optional<std::string> accountHome = std::nullopt;

    std::optional<std::string> variable(std::string_view name) const;
    bool hasArgument(std::string_view argument) const;
    // The argument right after the first `option`, when there is one.
    std::optional<std::string> optionValue(std::string_view option) const;
    // The home folder: an absolute $HOME, else the account's, else "/".
    std::string homeFolder() const;
    // A base folder of the freedesktop layout as the start of a longer path (no trailing
    // "/"; the root is ""): the variable (e.g. "XDG_CONFIG_HOME") when it is absolute,
    // relative values being invalid, else `underHome` (e.g. ".config") in the home folder.
    std::string baseFolder(std::string_view variable, std::string_view underHome) const;

    // This process's: argv from /proc/self/cmdline and the working directory, both read
    // through `fileSystem` (none, and "/", when they cannot be read), the "name=value"
    // entries of `environment`, a list ending with a null pointer as `environ` is
    // (entries without a name are left out), and the account's home folder from the
    // user database.
    static LaunchEnvironment read(zavorovu::FileSystem& fileSystem, char** environment);
};

}  // namespace veskadock
