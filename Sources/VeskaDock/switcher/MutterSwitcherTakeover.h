#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VeskaDock/switcher/SwitcherController.h"

namespace veskadock {

// GNOME's window manager cycles windows on the keys of its gsettings schema
// "org.gnome.desktop.wm.keybindings": the takeover empties those of them that are bound,
// noting their values in a file of its own; giving back sets only the keys still empty
// back to their noted values, so that whatever the user set meanwhile stands. The note
// is the recovery flag: while it exists the binding is off.
class MutterSwitcherTakeover final : public SystemSwitcherTakeover {
public:
    // The keys as the gsettings tool reads and writes them, values in its text form
    // ("['<Alt>Tab']").
    struct Settings {
        std::function<std::optional<std::string>(const std::string& key)> get;
        std::function<bool(const std::string& key, const std::string& value)> set;
        // Every key of the window manager's keybinding schemas with its value.
        std::function<std::vector<std::pair<std::string, std::string>>()> all;
    };

    static constexpr const char* schema = "org.gnome.desktop.wm.keybindings";
    static constexpr const char* emptyList = "[]";

    // switch-applications, switch-windows, switch-group and their -backward forms.
    static const std::vector<std::string>& cyclingKeys();

    MutterSwitcherTakeover(std::string record, Settings settings);

    bool disable() override;
    bool restore() override;
    bool off() const override;
    bool binds(platform::ModifierFlags modifiers, const std::string& key) const override;

    // Gives the noted keys back, if any are noted; true when nothing is left off.
    static bool restore(const std::string& record, const Settings& settings);
    // Whether a value binds nothing ("[]", "@as []").
    static bool empty(const std::string& value);
    // Whether one of the values binds the combination: modifiers as the application
    // names them, the key by its X key symbol's name.
    static bool bindsIn(const std::vector<std::string>& values, platform::ModifierFlags modifiers,
                        const std::string& key);
    static std::string recordText(const std::map<std::string, std::string>& values);
    static std::optional<std::map<std::string, std::string>> parseRecord(const std::string& text);
    // Through the gsettings tool, on the session bus of the environment.
    static Settings gsettings();

private:
    std::string record_;
    Settings settings_;
};

}  // namespace veskadock
