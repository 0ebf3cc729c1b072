/*
 * Turns the configuration and a SwitcherStatus into what the switcher rows show, and converts the
 * preview delay between seconds and stored text. The functions keep no state. switcherSelection()
 * and switcherNotes() read the same stored key, and steppedDelay() has to run before
 * shortestText() for the text to land on a 0.05 step.
 */
#include "VeskaDock/settings/GeneralPaneRules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock::GeneralPaneRules {

using zavorovu::L;
using zavorovu::LF;
namespace prefs = zavorovu::AppPreferences;

namespace {

const std::optional<std::string> stored(const zavorovu::AppConfig& config, const std::string& key) {
    const auto found = config.preferences.find(key);
    if (found == config.preferences.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// A waiting takeover wins over the stored value: with option stored and pendingCommand set, the
// picker shows command.
std::string switcherSelection(const zavorovu::AppConfig& config, const SwitcherStatus& status) {
    if (status.pendingCommand) return "command";
    const std::optional<std::string> value = stored(config, "displaySwitcher");
    if (!value) return "off";
    if (*value == "command" || *value == "option") return *value;
    return {};
}

std::vector<Note> switcherNotes(const SwitcherInputs& inputs) {
    std::vector<Note> notes;
    const bool off = !stored(inputs.config, "displaySwitcher");
    if (inputs.status.pendingCommand && !inputs.accessibility)
        notes.push_back(
            {Note::Kind::permission, L("Replacing Alt+Tab needs permission"),
             LF("%@. Until then, the window manager keeps its own Alt+Tab.", LF("Needs %@", inputs.permissionName))});
    if (inputs.status.unavailable)
        notes.push_back(
            {Note::Kind::unavailable, L("The window manager’s Alt+Tab can’t be replaced here"),
             inputs.status.takeover
                 ? LF("The switcher takes %@ alongside it.", {inputs.status.optionKeys})
                 : LF("Turn the window manager’s own Alt+Tab off in its settings, then choose this again. Until then "
                      "the switcher takes %@.",
                      {inputs.status.optionKeys})});
    // The combination named is Alt+Tab for command, but optionKeys for option, or for command once
    // it is unavailable. With nothing stored there is no such note, even while a takeover waits.
    if (inputs.status.taken && !off)
        notes.push_back({Note::Kind::taken, L("Shortcut taken"),
                         LF("Another program holds %@. Quit it, or choose Off.",
                            {switcherSelection(inputs.config, inputs.status) == "command" && !inputs.status.unavailable
                                 ? std::string("Alt+Tab")
                                 : inputs.status.optionKeys})});
    if (!off || inputs.status.pendingCommand)
        notes.push_back({Note::Kind::contents, L("Window contents in the switcher"),
                         L("The cards show what each window holds. Contents stay in memory and are never saved.")});
    return notes;
}

// 0.57 * 20 is about 11.4, which rounds to 11 and gives 0.55; 0.58 goes to 12 and gives 0.6.
double steppedDelay(double seconds) { return std::round(seconds * 20) / 20; }

// The search also stops at e and n, so an exponent, inf or nan gets no ".0" appended.
std::string shortestText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // A whole number keeps one fraction digit, as a decimal reads.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Reads through the same function as the live preference, so its limits and fallback stay in one
// place.
double boundedDelay(const std::string& text) { return prefs::windowPreviewDelay({{"windowPreviewDelay", text}}); }

}  // namespace veskadock::GeneralPaneRules
