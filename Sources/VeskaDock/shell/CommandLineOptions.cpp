/*
 * Sorts a command line into run, help, version or wrong by holding dashed arguments against a few
 * fixed spellings and two constant tables, and builds the text that help prints. The walk goes
 * once from left to right, and an option marked as taking a value swallows the argument after it.
 * The first mistake ends the walk and outranks a help or version request met earlier. Option
 * values are checked or stepped over but not returned, so a Reading tells only what the line asks
 * for and whether it is acceptable.
 */
#include "VeskaDock/shell/CommandLineOptions.h"

#include <algorithm>
#include <array>

namespace veskadock {

namespace {

struct Option {
    std::string_view name;
    // When true, the value is the whole next argument. A name with its value attached, such as
    // --data-dir=/srv, equals no entry and is refused as unknown.
    bool takesValue;
};

// Ours. "--hover-trace=" is the one option written with its value in one argument.
constexpr std::array ownOptions{
    Option{"--background-launch", false},
    Option{"--background-test", false},
    Option{"--data-dir", true},
    Option{"--display-dock-backend-check", false},
    Option{"--display-lifecycle-review", false},
    Option{"--display-review", false},
    Option{"--ui-review", false},
};
constexpr std::string_view hoverTracePrefix = "--hover-trace=";

// Qt's own, which QApplication takes from the command line (a session manager restores
// with -session, for one).
constexpr std::array qtOptions{
    Option{"-display", true},         Option{"-geometry", true},
    Option{"-platform", true},        Option{"-platformpluginpath", true},
    Option{"-platformtheme", true},   Option{"-plugin", true},
    Option{"-qwindowgeometry", true}, Option{"-qwindowicon", true},
    Option{"-qwindowtitle", true},    Option{"-reverse", false},
    Option{"-session", true},         Option{"-style", true},
    Option{"-stylesheet", true},      Option{"-widgetcount", false},
};

// A template because the two tables differ in length. The pointer leads into a table with static
// storage, so it stays valid for the whole run; null means that no entry equals the argument
// exactly.
template <std::size_t count>
const Option* lookUp(const std::array<Option, count>& options, std::string_view argument) {
    const auto found =
        std::find_if(options.begin(), options.end(), [&](const Option& option) { return option.name == argument; });
    return found == options.end() ? nullptr : &*found;
}

const Option* find(std::string_view argument) {
    if (const Option* own = lookUp(ownOptions, argument)) return own;
    return lookUp(qtOptions, argument);
}

}  // namespace

CommandLineOptions::Reading CommandLineOptions::read(const std::vector<std::string>& arguments) {
    Reading reading;
    // Builds a fresh Reading, so a help or version request noted earlier in the walk is dropped.
    auto wrong = [](std::string problem) { return Reading{Request::wrong, std::move(problem)}; };
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // An empty argument is skipped here too, while a lone "-" goes on and ends as an unknown
        // option.
        if (!argument.starts_with('-')) continue;
        if (argument == "--help" || argument == "-h") {
            reading.request = Request::help;
            continue;
        }
        if (argument == "--version") {
            // Help wins in either order: after --help the request is no longer run and stays as it
            // is, and a --help that follows --version overwrites it.
            if (reading.request == Request::run) reading.request = Request::version;
            continue;
        }
        // Has to come before the table lookup, which compares whole names and would refuse this
        // form. The path is not looked at, so an empty one passes.
        if (argument.starts_with(hoverTracePrefix)) continue;
        const Option* option = find(argument);
        if (!option) return wrong("unknown option " + argument + " (see --help)");
        if (!option->takesValue) continue;
        if (index + 1 >= arguments.size()) return wrong(argument + " needs a value (see --help)");
        // Steps past the value so that the loop does not take it for an option: in "-style --help"
        // the second word is the style, and the request stays run.
        const std::string& value = arguments[++index];
        // A relative folder would be taken from wherever the process happened to start.
        if (argument == "--data-dir" && !value.starts_with('/'))
            return wrong("--data-dir needs an absolute path, not " + value);
    }
    return reading;
}

std::string CommandLineOptions::help(std::string_view program) {
    std::string text;
    text += "Usage: ";
    text += program;
    text += " [OPTION...] [wharfline:URL...]\n";
    // A raw literal, so line breaks and indentation are printed exactly as they stand here, and
    // the last line feed before the closing delimiter ends the output.
    text += R"(Puts Docks of applications, files, folders and links on the displays of an X11 desktop.
One instance runs per session: a later start hands its URLs to the running one (or
shows its settings window) and ends.

Options:
  --data-dir DIR           keep the Docks, settings and backups in DIR (an absolute path)
                           instead of $XDG_DATA_HOME/Wharfline (~/.local/share/Wharfline)
  --background-launch      start without the welcome window, as the login item does
  --background-test        run the logic headless for a check, touching nothing of the
                           desktop; needs VESKADOCK_DATA_DIR
  --display-dock-backend-check
                           with --background-test: check the Dock windows' backend and
                           print one PASS or FAIL line per check
  --display-review, --display-lifecycle-review, --ui-review
                           with --background-test: also run the Dock windows' presentation,
                           follow displays coming and going, or show the user interface
                           (--ui-review needs VESKADOCK_ALLOW_VISIBLE_REVIEW=1)
  --hover-trace=PATH       write how smoothly the magnification's frames came to PATH,
                           <version>-live-hover.json in the "artifacts" folder beside the
                           folder of the executable
  -h, --help               print this text and exit
  --version                print the version and exit
Qt's own options (-display, -session, -platform, ...) are passed to Qt.

URLs:
  wharfline://show, wharfline://hide, wharfline://toggle
                           show, hide or toggle every Dock, or the one named by ?dock=NAME
  wharfline://manager      open the settings window

Environment:
  DISPLAY                  the X server to use (an X11 display is needed, XWayland serves)
  VESKADOCK_DATA_DIR       the data folder (an absolute path); wins over --data-dir
  XDG_DATA_HOME            where the default data folder lies
  VESKADOCK_ALLOW_VISIBLE_REVIEW
                           set to 1 to allow --ui-review
  LANGUAGE, LC_ALL, LC_MESSAGES, LANG
                           the language of the texts (simplified Chinese or English)

To stop it, choose Quit in its status menu or send it SIGTERM.
)";
    return text;
}

}  // namespace veskadock
