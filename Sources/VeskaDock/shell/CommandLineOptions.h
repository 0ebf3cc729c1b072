#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskadock {

// The options the application takes, read before any display is opened, so that --help,
// --version and a mistyped option answer without an X server.
struct CommandLineOptions {
    enum class Request { run, help, version, wrong };

    struct Reading {
        Request request = Request::run;
        // For `wrong`: the line that names what was wrong, without a line feed.
        std::string problem;
    };

    // Exit status of a wrong command line, as command-line tools use it.
    static constexpr int usageStatus = 2;

    // `arguments` holds the program name first. Arguments that do not start with "-" are
    // URLs to open and are left to the URL commands.
    static Reading read(const std::vector<std::string>& arguments);

    // The text --help prints, ending with a line feed.
    static std::string help(std::string_view program);
};

}  // namespace veskadock
