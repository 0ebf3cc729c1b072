#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// The rows of one Dock's settings group, which of them show and how their controls read
// and write the configuration. Pure.
namespace DockGroupRows {

enum class Control {
    scope,
    edge,
    size,
    glass,
    magnification,
    indicators,
    trashFull,
    autoHide,
    hideFullscreen,
    peek,
    permission,
};

struct Row {
    Control control = Control::edge;
    std::string title;
    std::optional<std::string> subtitle;
    // A line under the row.
    bool divider = true;
    friend bool operator==(const Row&, const Row&) = default;
};

struct Inputs {
    const zavorovu::DockConfig& dock;
    const zavorovu::AppConfig& config;
    // Whether the window-control permission is granted.
    bool accessibility = false;
    std::size_t screenCount = 1;
    // The desktop's own name of that permission.
    std::string permissionName;
};

// The first open-applications item of the Dock, the one the scope row changes.
const zavorovu::DockItem* openApps(const zavorovu::DockConfig& dock);
bool showsPermissionHint(const Inputs& inputs);
bool showsPeek(const Inputs& inputs);
// Whether the texts speak of one Dock (one list per display, or one Dock) or of all.
bool speaksOfOneDock(const zavorovu::AppConfig& config);

std::vector<Row> rows(const Inputs& inputs);

// Slider and picker values as they are stored.
double storedIconSize(double slider);
double storedMagnification(double slider);
std::optional<zavorovu::DockGlassEffect> storedGlass(zavorovu::DockGlassEffect chosen);
zavorovu::DockGlassEffect shownGlass(const std::optional<zavorovu::DockGlassEffect>& stored);
// Whether the scope row reads "only from this display".
bool scopeOn(const zavorovu::DockItem& item);

// The application-wide switches as the rows show them.
bool indicatorsOn(const std::map<std::string, std::string>& preferences);
bool trashFullOn(const std::map<std::string, std::string>& preferences);
bool peekOn(const std::map<std::string, std::string>& preferences);

}  // namespace DockGroupRows

}  // namespace veskadock
