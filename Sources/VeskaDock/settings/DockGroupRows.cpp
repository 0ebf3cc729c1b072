/*
 * Decides which rows a Dock's settings group has and translates between stored settings and what
 * the controls show. rows builds the list in display order from the Dock, the configuration and
 * the state of the desktop, using the small predicates above it. The remaining functions are the
 * two directions of reading and writing a control, so a widget need not know the stored form.
 * Nothing is kept between calls.
 */
#include "VeskaDock/settings/DockGroupRows.h"

#include <cmath>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/PreferenceKeys.h"
#include "ZavoRovu/model/SettingValue.h"

namespace veskadock::DockGroupRows {

using zavorovu::L;
namespace keys = zavorovu::PreferenceKeys;
using Preferences = std::map<std::string, std::string>;

// Looks for runningApps items alone; a spaceApps group brings up no scope row. The pointer leads
// into the given Dock and lasts as long as its item list stays unchanged.
const zavorovu::DockItem* openApps(const zavorovu::DockConfig& dock) {
    for (const zavorovu::DockItem& item : dock.items)
        if (item.kind == zavorovu::ItemKind::runningApps) return &item;
    return nullptr;
}

// Concerns a Dock that is always shown, whereas showsPeek needs one that hides. The two therefore
// never hold together.
bool showsPermissionHint(const Inputs& inputs) { return !inputs.dock.behavior.autoHide && !inputs.accessibility; }

bool showsPeek(const Inputs& inputs) { return inputs.dock.behavior.autoHide && inputs.screenCount >= 2; }

// With separate lists, each display's settings stand for themselves, so even several Docks are
// spoken of singly. The choices of the scope row follow the same rule.
bool speaksOfOneDock(const zavorovu::AppConfig& config) {
    return config.itemsMode == zavorovu::ItemsMode::separate || config.docks.size() < 2;
}

// The order here is the order on screen. Callers compare whole lists to see whether the widgets
// must be rebuilt, so titles and subtitles count as well as the controls.
std::vector<Row> rows(const Inputs& inputs) {
    std::vector<Row> made;
    if (openApps(inputs.dock)) made.push_back({Control::scope, L("Open apps shown"), std::nullopt, true});
    made.push_back({Control::edge, L("Position"), std::nullopt, true});
    made.push_back({Control::size, L("Size"), std::nullopt, true});
    made.push_back({Control::glass, L("Glass effect"), std::nullopt, true});
    made.push_back({Control::magnification, L("Magnification"), std::nullopt, true});
    made.push_back({Control::indicators, L("Show indicators for open apps"), std::nullopt, true});
    made.push_back({Control::trashFull, L("Show when Trash is full"), std::nullopt, true});
    made.push_back({Control::autoHide, L("Automatically hide and show the Dock"), std::nullopt, true});
    const bool hint = showsPermissionHint(inputs);
    const bool peek = showsPeek(inputs);
    // The line under this row is wanted only if another row follows. At most one of the two below
    // can, so each of them ends the group and has no line.
    made.push_back({Control::hideFullscreen, L("Hide the Dock in full screen"), std::nullopt, hint || peek});
    if (peek)
        made.push_back({Control::peek, L("Show it when the pointer arrives"),
                        L("Move the pointer over from another display and the Dock peeks out for a moment. No need to "
                          "push against the edge."),
                        false});
    if (hint)
        made.push_back({Control::permission,
                        speaksOfOneDock(inputs.config) ? L("Keep windows clear of this Dock")
                                                       : L("Keep windows clear of your Docks"),
                        zavorovu::LF("Until you allow %@, maximized windows go under a Dock that is always shown.",
                                     inputs.permissionName),
                        false});
    return made;
}

double storedIconSize(double slider) { return std::round(slider); }

// Rounds to steps of 0.05: 1.37 becomes 27.4, then 27, and is stored as 1.35.
double storedMagnification(double slider) { return std::round(slider * 20) / 20; }

// Following the system is stored as no value at all, and shownGlass turns the missing value back
// into that choice.
std::optional<zavorovu::DockGlassEffect> storedGlass(zavorovu::DockGlassEffect chosen) {
    if (chosen == zavorovu::DockGlassEffect::system) return std::nullopt;
    return chosen;
}

zavorovu::DockGlassEffect shownGlass(const std::optional<zavorovu::DockGlassEffect>& stored) {
    return stored.value_or(zavorovu::DockGlassEffect::system);
}

bool scopeOn(const zavorovu::DockItem& item) {
    // A missing option, or any text other than "true", counts as off, which the scope row shows as
    // all displays.
    const auto found = item.options.find(std::string(zavorovu::DockItem::displayOnlyOption));
    return found != item.options.end() && found->second == "true";
}

// The three switches differ in what a missing preference means: indicators are on unless turned
// off, while the full Trash icon and peeking are off until turned on.
bool indicatorsOn(const Preferences& preferences) {
    return zavorovu::SettingValue::isOnUnlessFalse(preferences, keys::runningIndicators);
}
bool trashFullOn(const Preferences& preferences) {
    return zavorovu::SettingValue::isOnWhenTrue(preferences, keys::showTrashFullIcon);
}
bool peekOn(const Preferences& preferences) {
    return zavorovu::SettingValue::isOnWhenTrue(preferences, keys::peekOnDisplayEntry);
}

}  // namespace veskadock::DockGroupRows
