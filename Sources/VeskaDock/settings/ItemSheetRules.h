#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskaDock/store/ItemEditorRequest.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// What the settings sheet of one Dock item shows and how its controls read and write the
// item. Pure.
namespace ItemSheetRules {

enum class Control { address, show, dimMinimized, viewAs, sortBy, reverse, location };

struct Row {
    Control control = Control::location;
    std::string title;
    bool divider = false;
    friend bool operator==(const Row&, const Row&) = default;
};

const zavorovu::DockConfig* dock(const zavorovu::AppConfig& config, const ItemEditorRequest& request);
const zavorovu::DockItem* item(const zavorovu::AppConfig& config, const ItemEditorRequest& request);

// The heading: "Item" once the item is gone; a folder's display name comes from
// `displayName` (of its path).
std::string heading(const zavorovu::DockItem* item, const std::function<std::string(const std::string&)>& displayName);

// The rows of the item's kind, in order.
std::vector<Row> rows(const zavorovu::DockItem& item);

// An option as its picker shows it: the stored text (known or not), else the default.
std::string option(const zavorovu::DockItem* item, std::string_view key, std::string_view fallback);
// A switch: on only when the option is exactly "true".
bool flag(const zavorovu::DockItem* item, std::string_view key);
// The layout a stack shows when it stores none.
std::string defaultLayout(const zavorovu::DockItem& item);

// The picker entries: value and label key.
struct Choice {
    std::string value;
    std::string label;
};
std::vector<Choice> layoutChoices();
std::vector<Choice> sortChoices();

// A path with the home folder written as "~".
std::string abbreviated(const std::string& path, const std::string& home);

// Why a link target is refused, or none when it is taken: web, mail and file addresses
// only, so a link never opens some other program's scheme.
std::optional<std::string> linkTargetRefusal(std::string_view target);

}  // namespace ItemSheetRules

}  // namespace veskadock
