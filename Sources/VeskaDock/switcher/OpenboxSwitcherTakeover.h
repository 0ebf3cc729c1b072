#pragma once

#include <functional>
#include <optional>
#include <string>

#include "VeskaDock/switcher/SwitcherController.h"

namespace veskadock {

// openbox's own window cycling is its Alt+Tab keybinds in its rc.xml: the takeover keeps
// the file as it was beside it, writes it without those keybinds and has openbox read it
// again; giving back writes the kept copy back. The kept copy is the recovery flag: while
// it exists the binding is off, and whoever finds it after a crash gives it back.
class OpenboxSwitcherTakeover final : public SystemSwitcherTakeover {
public:
    // openbox reads its settings again; false when it could not be told.
    using Reconfigure = std::function<bool()>;

    static constexpr const char* keptSuffix = ".wharfline-kept";

    OpenboxSwitcherTakeover(std::string configFile, Reconfigure reconfigure);

    bool disable() override;
    bool restore() override;
    // Whether the binding was left off.
    bool off() const;

    // The settings without the keybinds of Alt+Tab and Alt+Shift+Tab.
    static std::string withoutCycling(const std::string& settings);
    // Gives the kept copy back, if there is one; true when nothing is left off.
    static bool restore(const std::string& configFile, const Reconfigure& reconfigure);
    // The settings file of the openbox that runs on `display`: the one it was started
    // with (`named`, its _OB_CONFIG_FILE), else rc.xml in its XDG_CONFIG_HOME (or
    // ~/.config) when that file exists; none without such an openbox. Reads /proc.
    static std::optional<std::string> configFile(const std::optional<std::string>& named, const std::string& display);
    // `openbox --reconfigure`.
    static bool reconfigureOpenbox();

private:
    std::string configFile_;
    Reconfigure reconfigure_;
};

}  // namespace veskadock
