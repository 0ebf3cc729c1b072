// The Exec line of a desktop entry, with the files and texts a launch fills in. A line
// that parses names a program, and that program is what every launch starts, whatever
// the targets hold; targets never change how the line is split into arguments; the
// arguments of a launch, quoted back into a line, read as the same arguments.
//
// Input: the line (which may hold NUL bytes, as a file may), then after NULs two
// targets, the icon and the name.

#include "Fuzz/FuzzSupport.h"
#include "Platform/linux/ExecLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using platform::x11::ExecLine;
using wharfline::fuzz::require;

using Commands = std::vector<std::vector<std::string>>;

std::vector<std::size_t> shapeOf(const Commands& commands) {
    std::vector<std::size_t> shape;
    for (const auto& argv : commands) shape.push_back(argv.size());
    return shape;
}

// One quoted word per argument, with the escapes the format has inside quotes.
std::string quoted(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& argument : argv) {
        if (!line.empty()) line += ' ';
        line += '"';
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
            if (c == '%') line += '%';
            line += c;
        }
        line += '"';
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 4);
    const auto parsed = ExecLine::parse(parts.main);
    if (!std::holds_alternative<ExecLine>(parsed)) return 0;
    const ExecLine& line = std::get<ExecLine>(parsed);
    const std::string program = line.program();
    require(!program.empty(), "a line that parses names a program");

    const std::string first(parts.extras[0]), second(parts.extras[1]);
    const std::vector<std::vector<std::string>> targetSets{{}, {first}, {first, second}};
    for (const auto& targets : targetSets) {
        const ExecLine::Arguments arguments{targets, std::string(parts.extras[2]), std::string(parts.extras[3]),
                                            "/entry.desktop"};
        const Commands commands = line.expand(arguments);
        require(commands.size() == 1 || commands.size() == targets.size(), "one launch, or one per target");
        for (const auto& argv : commands) {
            require(!argv.empty() && argv.front() == program, "every launch starts the line's program");
            // A program takes C strings: a NUL would cut its argument short.
            for (const std::string& argument : argv)
                require(argument.find('\0') == std::string::npos, "no argument holds a NUL");
        }
        // Targets of the same count, plain ones, split the line alike.
        const bool plain = !first.empty() && !second.empty();
        if (plain) {
            ExecLine::Arguments simple = arguments;
            for (std::size_t index = 0; index < simple.targets.size(); ++index)
                simple.targets[index] = "t" + std::to_string(index);
            require(shapeOf(line.expand(simple)) == shapeOf(commands), "targets never change how a line splits");
        }
    }

    const std::vector<std::string> bare = line.expand({}).front();
    const auto requoted = ExecLine::parse(quoted(bare));
    require(std::holds_alternative<ExecLine>(requoted), "quoted arguments parse");
    require(std::get<ExecLine>(requoted).expand({}) == Commands{bare}, "quoted arguments read as themselves");
    return 0;
}
