#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherController.h"

namespace veskadock {

// openbox's own window cycling is its Alt+Tab keybinds in its rc.xml: the takeover cuts
// those keybinds out, notes beside the file exactly what it cut, and has openbox read it
// again; giving back puts only the cut keybinds into the file as it is then, so that
// whatever the user changed meanwhile stays. The note is the recovery flag: while it
// exists the binding is off, and whoever finds it after a crash gives it back.
class OpenboxSwitcherTakeover final : public SystemSwitcherTakeover {
public:
    // openbox reads its settings again; false when it could not be told.
    using Reconfigure = std::function<bool()>;

    static constexpr const char* recordSuffix = ".wharfline-removed";

    // One keybind cut out: its text, its key and where it stood in the file left behind.
    struct Removal {
        std::size_t offset = 0;
        std::string key;
        std::string text;

        friend bool operator==(const Removal&, const Removal&) = default;
    };
    // What the takeover left: the file without the keybinds, and the keybinds.
    struct Cut {
        std::string written;
        std::vector<Removal> removed;

        friend bool operator==(const Cut&, const Cut&) = default;
    };

    OpenboxSwitcherTakeover(std::string configFile, Reconfigure reconfigure);

    bool disable() override;
    bool restore() override;
    bool off() const override;
    bool binds(platform::ModifierFlags modifiers, const std::string& key) const override;

    // The settings without the keybinds of Alt+Tab and Alt+Shift+Tab.
    static Cut withoutCycling(const std::string& settings);
    // `now` with the cut keybinds back: where they were when the file is still as the cut
    // left it, else before the end of its keyboard section; a key the file binds again is
    // left as the user bound it. None when the file has no place for them.
    static std::optional<std::string> withCyclingBack(const std::string& now, const Cut& cut);
    static std::string recordText(const Cut& cut);
    static std::optional<Cut> parseRecord(const std::string& text);
    // Whether `settings` binds the combination: modifiers as the application names them,
    // the key by its X key symbol's name.
    static bool bindsIn(const std::string& settings, platform::ModifierFlags modifiers, const std::string& key);
    // Gives the cut keybinds back, if any are noted; true when nothing is left off.
    static bool restore(const std::string& configFile, const Reconfigure& reconfigure);
    // A variable of the application's own environment.
    using Variable = std::function<std::optional<std::string>(const char*)>;
    // The settings file of the openbox that runs on `display`, when the window manager's
    // check window names it (`manager`): the one it was started with (`named`, its
    // _OB_CONFIG_FILE), else rc.xml in its XDG_CONFIG_HOME (or ~/.config) when that file
    // exists. `pid` is the one openbox names on the root window (_OPENBOX_PID): only that
    // process is read, and an openbox that names none shares `ours`. What an openbox that
    // ran before left on the root window counts for nothing once another manager runs.
    static std::optional<std::string> configFile(const std::optional<std::string>& manager,
                                                 const std::optional<std::string>& named, std::optional<long> pid,
                                                 const std::string& display, const Variable& ours);
    // `openbox --reconfigure`.
    static bool reconfigureOpenbox();

private:
    std::string configFile_;
    Reconfigure reconfigure_;
};

}  // namespace veskadock
