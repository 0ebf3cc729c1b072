/*
 * Gives the model tests shared data and tools for checking how configurations are coded, refused
 * and printed. The configuration builder draws its ids from the caller's generator, so a
 * sequential generator makes the result repeatable. Refusals are turned into plain text that an
 * equality check can compare. The locale guard changes state of the whole process until it is
 * destroyed, so its scope should enclose just the code under test.
 */
#pragma once

#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ConfigError.h"

#include <clocale>
#include <ostream>
#include <string>

namespace zavorovu::modeltest {

// A configuration that sets every kind, edge, items mode and optional field to
// something other than its default, so that a coding fault shows in a round trip.
inline AppConfig richConfiguration(UuidGenerator& uuids) {
    AppConfig config(uuids);
    config.itemsMode = ItemsMode::shared;
    config.launchAtLogin = true;
    config.reduceMotion = true;
    config.samplingInterval = 7.25;
    config.shortcutKeyCode = -1;
    // The comma, newline, quotes, backslash and non-ASCII characters exercise escaping and UTF-8
    // handling in the coder.
    config.preferences = {{"optionClick", "minimize"}, {"excludedApps", "a,b\nc"}, {"note", "\"quoted\" \\ \u00e9 ✓"}};

    const DockGlassEffect effects[] = {DockGlassEffect::system, DockGlassEffect::clear, DockGlassEffect::frosted};
    const DockDisplayMode modes[] = {DockDisplayMode::persistent, DockDisplayMode::automatic,
                                     DockDisplayMode::floating};
    std::size_t index = 0;
    // The running index varies the docks: even ones are enabled with "primary", odd ones are
    // disabled with "hide".
    for (Edge edge : allEdges) {
        DockConfig dock("Dock " + std::string(rawValue(edge)), uuids);
        dock.enabled = index % 2 == 0;
        dock.displayIDs = {"*", "37D8832A-2D66-02CA-B9F7-8F30A301B230"};
        dock.missingDisplay = index % 2 == 0 ? "primary" : "hide";
        dock.placement.edge = edge;
        dock.placement.alignment = 0.125 * static_cast<double>(index);
        dock.placement.gap = 9.5;
        dock.placement.x = 0.3;
        dock.placement.y = 0.7;
        dock.placement.offset = -12.5;
        dock.placement.topPadding = 1;
        dock.placement.rightPadding = 2;
        dock.placement.bottomPadding = 3;
        dock.placement.leftPadding = 4;
        // The copy inherits the gap, offset and paddings set above, so a screen entry carries a
        // full set of values, while "main" covers a default one.
        Placement other = dock.placement;
        other.edge = Edge::floating;
        other.x = 0.9;
        dock.screenPlacements = {{"37D8832A-2D66-02CA-B9F7-8F30A301B230", other}, {"main", Placement()}};
        dock.style.iconSize = 64;
        dock.style.spacing = 3.5;
        dock.style.tint = "#112233";
        // The bound keeps the lookup inside the three-element array, and later docks cover the
        // case of no glass effect.
        dock.style.glassEffect = index < 3 ? std::optional(effects[index]) : std::nullopt;
        dock.style.theme = "Custom";
        dock.style.magnification = true;
        dock.style.magnificationScale = 2.5;
        dock.style.vertical = edge == Edge::left;
        dock.style.fullWidth = true;
        dock.style.notch = edge == Edge::top;
        dock.style.thickness = 80;
        dock.style.effect = "stars";
        dock.style.labels = true;
        // The mode is not a single field: setDisplayMode writes autoHide, reserveSpace and level
        // together. The remainder wraps the index, so a fourth dock starts again at persistent.
        dock.behavior.setDisplayMode(modes[index % 3]);
        dock.behavior.hideDelay = 0.4;
        dock.behavior.collapse = true;
        dock.behavior.hoverToExpand = false;
        dock.behavior.collapseAnchor = "end";
        dock.behavior.collapseSymbol = "chevron.left";
        dock.behavior.hideFullscreen = true;
        dock.behavior.hideWindowOverlap = true;
        dock.behavior.allSpaces = false;
        // This is the largest unsigned 64-bit value. It would not survive a path through a signed
        // integer or a double, and the other docks leave the field unset.
        if (index == 1) dock.behavior.spaceID = 18446744073709551615ull;
        dock.behavior.bringToScreen = false;
        dock.behavior.activeSpaceOnly = true;
        dock.behavior.frontClick = "cycle";
        dock.behavior.shortcutKey = 40 + static_cast<std::int64_t>(index);
        dock.behavior.shortcutModifiers = 0x900;
        dock.behavior.shortcutLabel = "⌥⌘K";
        dock.behavior.badges = false;
        dock.behavior.badgeExclusions = {"com.example.mail", "com.example.chat"};
        dock.behavior.positionLocked = true;
        dock.behavior.handlePosition = "hidden";
        dock.behavior.floatingHandleVisible = false;
        dock.behavior.floatingHandleSide = "inward";
        dock.behavior.expandTrigger = "both";
        dock.behavior.expandUsing = "click";
        dock.behavior.extraHoverArea = 15;
        dock.behavior.revealMode = "near";
        dock.behavior.revealArea = "wide";
        dock.behavior.floatingRevealDistance = 40;
        dock.behavior.notchIdle = "show";
        dock.behavior.notchWidth = 180;
        dock.behavior.notchHeight = 32;
        dock.behavior.collapseText = "Apps";
        for (ItemKind kind : allItemKinds) {
            // Skipping unknown leaves 11 of the 12 kinds, so each dock holds 11 items.
            if (kind == ItemKind::unknown) continue;
            DockItem item(kind, "Item " + std::string(rawValue(kind)), "/Target/" + std::string(rawValue(kind)),
                          config.itemsMode, uuids);
            item.icon = "/Icons/custom.png";
            item.span = 2;
            item.showLabel = true;
            // Adding by key keeps the displayOnly entry that the constructor gives running-apps
            // items; assigning a new map would lose it.
            item.options["layout"] = "grid";
            item.files = {"/Users/me/a.txt", "/Users/me/b.txt"};
            dock.items.push_back(std::move(item));
        }
        config.docks.push_back(std::move(dock));
        ++index;
    }
    // Needs at least one dock. The copy brings along the ids of the last dock and its items, so
    // they are all replaced below to keep ids unique within the configuration.
    config.defaults = config.docks.back();
    config.defaults.id = uuids.next();
    for (auto& item : config.defaults.items) item.id = uuids.next();
    return config;
}

// The message of the ConfigError that `operation` throws, or "<accepted>".
template <typename Operation>
std::string refusalMessage(Operation&& operation) {
    // Only ConfigError is turned into text; an unrelated exception passes through and fails the
    // calling test.
    try {
        operation();
    } catch (const ConfigError& error) {
        return error.message();
    }
    return "<accepted>";
}

// Switches the process to a locale with a decimal comma while it lives, as the
// application's toolkit would from the environment.
class CommaLocale {
public:
    // A null name queries the locale without changing it. The result is copied into a string
    // because a later setlocale call may overwrite the returned buffer.
    CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        // The first locale installed on the machine wins. If none is, the process locale stays as
        // it was, so a test must ask active() before relying on the comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) break;
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    // A copy would restore the old locale a second time, possibly while another guard is still in
    // use.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Wrapping the comma in std::string compares the characters rather than two pointers.
    bool active() const { return std::localeconv()->decimal_point == std::string(","); }

private:
    std::string previous_;
};

}  // namespace zavorovu::modeltest

// Readable failure messages: records print as their JSON.
namespace zavorovu {

// GoogleTest finds PrintTo by argument-dependent lookup, so it must live in the namespace of the
// records. The constraint leaves types without a JSON encoding to GoogleTest's own printing.
template <typename Record>
requires requires(const Record& record) { encodeJson(record); }
void PrintTo(const Record& record, std::ostream* out) {
    // A record that cannot be encoded prints its error instead, so the exception does not hide the
    // comparison that failed.
    try {
        *out << encodeJson(record).dump();
    } catch (const ConfigCodingError& error) {
        *out << "<" << error.what() << ">";
    }
}

}  // namespace zavorovu
