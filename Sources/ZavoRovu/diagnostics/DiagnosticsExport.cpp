/*
 * Builds the whole report in the constructor as one JSON document, which text and write then only
 * print and store. Display identifiers pass through a single salted hash, so the same display
 * carries the same digest in the display list, the Docks and the settings. Events are filtered by
 * kind and reduced to a few parsed numbers and flags, so their free text does not reach the
 * output. Optional facts that are absent or unreadable leave their key out.
 */
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ZavoRovu/diagnostics/DiagnosticText.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/Sha256.h"
#include "ZavoRovu/foundation/RawValues.h"
#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace zavorovu {

namespace {

using json = nlohmann::json;

json placementJson(const Placement& placement) {
    return json{{"edge", std::string(rawValue(placement.edge))},
                {"alignment", placement.alignment},
                {"gap", placement.gap},
                {"x", placement.x},
                {"y", placement.y},
                {"offset", placement.offset},
                {"topPadding", placement.topPadding},
                {"rightPadding", placement.rightPadding},
                {"bottomPadding", placement.bottomPadding},
                {"leftPadding", placement.leftPadding}};
}

// Tells a missing detail from an empty one; the readers below turn both into no value.
std::optional<std::string> detail(const DiagnosticEvent& event, const char* key) {
    const auto found = event.details.find(key);
    if (found == event.details.end()) return std::nullopt;
    return found->second;
}

// An exact text match. A preference that is not set matches nothing, so the caller's choice of
// value and negation decides the default.
bool isPreference(const AppConfig& config, const char* key, const char* value) {
    const auto found = config.preferences.find(key);
    return found != config.preferences.end() && found->second == value;
}

const char* trashText(DiagnosticsExport::TrashReadAccess access) {
    switch (access) {
        case DiagnosticsExport::TrashReadAccess::readable: return "readable";
        case DiagnosticsExport::TrashReadAccess::unreadable: return "unreadable";
        // Leaves the switch for the shared return, which also covers a value outside the
        // enumerators.
        case DiagnosticsExport::TrashReadAccess::notChecked: break;
    }
    return "notChecked";
}

}  // namespace

// The same salt and identifier give the same digest, which lets a reader match displays within one
// report. With another salt the digests differ, so two reports cannot be matched that way.
std::string DiagnosticsExport::digest(const Uuid& salt, const std::string& identifier) {
    Sha256 sha;
    sha.add(salt.text());
    sha.add(":");
    sha.add(identifier);
    return sha.hex();
}

std::optional<std::int64_t> DiagnosticsExport::readCount(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus.
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A sign alone leaves nothing to read. Eighteen digits always fit in 64 bits, so the
    // conversion cannot overflow; longer text is refused even if it is mostly leading zeros.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" converts to 12 and is
    // refused only because the end was not reached.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) value = -value;
    // Checked after the sign is applied: "-0" gives 0 and passes, while "-1" and "4097" do not.
    if (value < 0 || value > maximumCount) return std::nullopt;
    return value;
}

std::optional<bool> DiagnosticsExport::readTruth(const std::optional<std::string>& text) {
    // An empty optional compares unequal to any text, so a missing detail falls through to no
    // value. Other spellings, such as "True" or "1", do too.
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

DiagnosticsExport::DiagnosticsExport(const Versions& versions, const std::vector<DisplayInput>& displays,
                                     const AppConfig& config, const Permissions& permissions,
                                     const std::vector<DiagnosticEvent>& events, bool systemDockRecoveryPending,
                                     const Uuid& salt) {
    // Every display identifier below must go through this one function: a raw one would expose the
    // name, and another salt would break the match between sections.
    const auto hash = [&salt](const std::string& identifier) { return digest(salt, identifier); };
    json& report = json_;
    report["schemaVersion"] = schemaVersion;
    report["appVersion"] = versions.app;
    report["appBuild"] = versions.build;
    report["macOSVersion"] = versions.system;
    report["displayCount"] = static_cast<std::int64_t>(displays.size());

    json displayList = json::array();
    for (const DisplayInput& display : displays) {
        // Without a reported mode the pixel size is derived from points: 1440 x 900 at scale 2
        // gives 2880 x 1800. Rounding matters for fractional scales, where a plain cast would cut
        // off the fraction.
        const auto pixels =
            display.pixels.value_or(std::pair{static_cast<std::int64_t>(std::round(display.frame.w * display.scale)),
                                              static_cast<std::int64_t>(std::round(display.frame.h * display.scale))});
        displayList.push_back(json{{"id", hash(display.id)},
                                   {"primary", display.primary},
                                   {"xPoints", display.frame.x},
                                   {"yPoints", display.frame.y},
                                   {"widthPoints", display.frame.w},
                                   {"heightPoints", display.frame.h},
                                   {"widthPixels", pixels.first},
                                   {"heightPixels", pixels.second},
                                   {"scale", display.scale}});
    }
    report["displays"] = std::move(displayList);

    json dockList = json::array();
    for (const DockConfig& dock : config.docks) {
        json ids = json::array();
        bool mirrors = false;
        for (const std::string& id : dock.displayIDs) {
            // The marker for all displays is not an identifier, so it sets a flag and is not
            // hashed into a digest that matches no display.
            if (id == DockConfig::allDisplays)
                mirrors = true;
            else
                ids.push_back(hash(id));
        }
        json byDisplay = json::object();
        // The keys are identifiers as well, so they are hashed like the values in the ID list.
        for (const auto& [id, placement] : dock.screenPlacements) byDisplay[hash(id)] = placementJson(placement);
        const DockBehavior& behavior = dock.behavior;
        // usesPrimaryDisplay looks at the configured list, not the hashed one: a Dock holding just
        // the all-displays marker has no IDs here, yet reports false there and true for
        // mirrorsDisplays. For displayMode, autoHide wins over reserveSpace, so with both set the
        // mode is "automatic" while reservesSpace still reports true.
        json record{{"enabled", dock.enabled},
                    {"displayIDs", std::move(ids)},
                    {"usesPrimaryDisplay", dock.displayIDs.empty()},
                    {"mirrorsDisplays", mirrors},
                    {"placement", placementJson(dock.placement)},
                    {"placementsByDisplay", std::move(byDisplay)},
                    {"displayMode", behavior.autoHide       ? "automatic"
                                    : behavior.reserveSpace ? "persistent"
                                                            : "floating"},
                    {"hideDelay", behavior.hideDelay},
                    {"revealDelay", behavior.revealDelay},
                    {"hidesInFullscreen", behavior.hideFullscreen},
                    {"hidesOnWindowOverlap", behavior.hideWindowOverlap},
                    {"showOnAllSpaces", behavior.allSpaces},
                    {"reservesSpace", behavior.reserveSpace},
                    {"iconSize", dock.style.iconSize},
                    {"magnification", dock.style.magnification},
                    {"magnificationScale", dock.style.magnificationScale},
                    {"badges", behavior.badges}};
        // The first running-apps item decides. Without one the key is left out, which differs from
        // false: false means the item exists but its option is missing or not "true".
        for (const DockItem& item : dock.items) {
            if (item.kind != ItemKind::runningApps) continue;
            const auto option = item.options.find(std::string(DockItem::displayOnlyOption));
            record["runningAppsFromThisDisplayOnly"] = option != item.options.end() && option->second == "true";
            break;
        }
        dockList.push_back(std::move(record));
    }
    report["docks"] = std::move(dockList);

    // showRunningIndicators is on unless the preference says "false"; the other preference flags
    // written here are off unless it says "true".
    json settings{{"itemsMode", config.itemsMode == ItemsMode::separate ? "separate" : "shared"},
                  {"windowPlacement", config.bringWindowsToClickedDisplay()},
                  {"previews", isPreference(config, "windowPreviews", "true")},
                  {"showRunningIndicators", !isPreference(config, "runningIndicators", "false")},
                  {"peekOnDisplayEntry", isPreference(config, "peekOnDisplayEntry", "true")},
                  {"showFullTrashIcon", isPreference(config, "showTrashFullIcon", "true")},
                  {"hidesSystemDock", isPreference(config, "deepHideNativeDock", "true")},
                  {"systemDockRecoveryPending", systemDockRecoveryPending}};
    // An absent or empty preference leaves the key out, so a digest of empty text never looks like
    // a real display.
    if (const auto lock = config.preferences.find("macOSDockLockDisplay");
        lock != config.preferences.end() && !lock->second.empty())
        settings["systemDockLockDisplayID"] = hash(lock->second);
    report["settings"] = std::move(settings);

    report["permissions"] = json{{"windowControl", permissions.windowControl},
                                 {"eventPosting", permissions.eventPosting},
                                 {"screenRecording", permissions.screenRecording},
                                 {"trashReadAccess", trashText(permissions.trashReadAccess)}};

    // A list of what may pass, so a new event kind stays out of the report until it is added here.
    static constexpr std::string_view kinds[] = {"launch", "configuration", "presentation", "wake",
                                                 "presentation-suspended"};
    std::vector<json> lines;
    for (const DiagnosticEvent& event : events) {
        if (std::find(std::begin(kinds), std::end(kinds), event.kind) == std::end(kinds)) continue;
        json line{{"at", diagnosticText::timestamp(event.date)}, {"kind", event.kind}};
        // The detail names of the ledger differ from those of the report: "docks" becomes
        // dockCount, "screens" displayCount, "overview" missionControl and "allHidden"
        // allDocksHidden. A value that does not parse drops its key but keeps the line.
        if (const auto count = readCount(detail(event, "docks"))) line["dockCount"] = *count;
        if (const auto count = readCount(detail(event, "screens"))) line["displayCount"] = *count;
        if (const auto truth = readTruth(detail(event, "overview"))) line["missionControl"] = *truth;
        if (const auto truth = readTruth(detail(event, "allHidden"))) line["allDocksHidden"] = *truth;
        lines.push_back(std::move(line));
    }
    // The limit counts lines after the kind filter, so ignored events take no room. With 130 lines
    // the first 30 are skipped and the last 100 stay; up to 100, nothing is skipped.
    const std::size_t skipped = lines.size() > maximumLogLines ? lines.size() - maximumLogLines : 0;
    report["logLines"] = json(std::vector<json>(lines.begin() + static_cast<std::ptrdiff_t>(skipped), lines.end()));
}

std::string DiagnosticsExport::text() const { return json_.dump(2) + "\n"; }

void DiagnosticsExport::write(const std::string& path) const {
    // Mode 0644 lets the owner write the report and everyone read it. The text is complete before
    // the replacement starts.
    StorageFiles(FileSystem::system(), UuidGenerator::system()).writeReplacing(path, text(), 0644);
}

}  // namespace zavorovu
