#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// What the General pane shows, from the configuration and what the switcher reports.
// Qt-free.
namespace GeneralPaneRules {

// The switcher's state as its settings rows read it.
struct SwitcherStatus {
    // The takeover was chosen and waits for the window-control permission.
    bool pendingCommand = false;
    // The takeover could not be armed: Alt+Tab stands in.
    bool unavailable = false;
    // Neither grab of the combination was had: another program holds it.
    bool taken = false;
    // The window manager's own Alt+Tab can be turned off while the switcher holds it.
    bool takeover = false;
    // What "option" listens on ("Super+Tab").
    std::string optionKeys = "Super+Tab";

    friend bool operator==(const SwitcherStatus&, const SwitcherStatus&) = default;
};

// The picker's entries, in order; "off" stands for no preference.
inline constexpr const char* switcherChoices[] = {"command", "option", "off"};

// The entry the picker shows: "command" while it waits, else the stored value, "off"
// when absent; a foreign stored value selects nothing (empty).
std::string switcherSelection(const zavorovu::AppConfig& config, const SwitcherStatus& status);

struct Note {
    enum class Kind { permission, unavailable, taken, contents };
    Kind kind;
    std::string title;
    std::string subtitle;

    friend bool operator==(const Note&, const Note&) = default;
};

struct SwitcherInputs {
    const zavorovu::AppConfig& config;
    SwitcherStatus status;
    bool accessibility = false;
    std::string permissionName;
};

// The notes under the picker that stand in the way of the choice, in order.
std::vector<Note> switcherNotes(const SwitcherInputs& inputs);

// A slider position as stored: steps of 0.05, halves away from zero.
double steppedDelay(double seconds);
// The shortest decimal text that reads back as the same number ("0.55", "1.0").
std::string shortestText(double value);
// The delay the previews wait, as stored text read back: 0.1 to 1.5, 0.55 when unreadable.
double boundedDelay(const std::string& text);

}  // namespace GeneralPaneRules
}  // namespace veskadock
