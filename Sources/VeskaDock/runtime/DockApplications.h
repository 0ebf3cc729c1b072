#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/runtime/RunningApplicationInstances.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/rules/AppVisibility.h"
#include "ZavoRovu/rules/Rect.h"

// The rules that decide which running applications a Dock shows and what the configured
// Docks need the runtime model to sample; the runtime service applies them to its state.
namespace veskadock::DockApplications {

using Application = RunningApplicationInstances::Application;
using Options = std::map<std::string, std::string>;

// What the enabled Docks of a configuration need sampled.
struct ConfigurationNeeds {
    // A running-applications group limited to its display or to the current Space.
    bool usesWindowScopedItems = false;
    // Some item dims applications whose windows are all minimized.
    bool needsMinimizedSampling = false;
    // Some item can show a live clock or calendar icon.
    bool needsClockUpdates = false;

    friend bool operator==(const ConfigurationNeeds&, const ConfigurationNeeds&) = default;
};

enum class LiveIconKind { none, calendar, clock };

// The live icon an item draws: only an application item without a custom icon and not
// switched off by its "liveIcon" option, by the last component of its target.
LiveIconKind liveIconKind(const zavorovu::DockItem& item);

// Over the enabled Docks only; `running` is the inventory, whose clock or calendar
// application makes a running-applications group show a live icon.
ConfigurationNeeds configurationNeeds(const zavorovu::AppConfig& config, const std::vector<Application>& running);

// The poll interval for a configured sampling interval: 10 s to an hour; anything that
// is not a number polls every 10 s.
double pollInterval(double samplingInterval);

// The running applications a group may show, in index order, before the window test:
// live or departing ones whose bundle identifier is not excluded (by the preference's
// set or the item's own option) and whose path is not among the item's excluded paths.
std::vector<Application> candidates(const std::vector<Application>& ordered, const DepartingApplications& departing,
                                    const std::set<std::string>& excludedApps, const Options& options);

// A screen's frame (screen space) in window-server space, flipped at the top of the
// first screen (0 when there is none).
zavorovu::Rect windowServerFrame(const zavorovu::Rect& screen, const std::optional<zavorovu::Rect>& firstScreen);

// The candidates with a window overlapping `screen` (window-server space) by a positive
// area, in candidate order; with no screen, those with any window.
std::vector<Application> visible(const std::vector<Application>& candidates,
                                 const std::vector<zavorovu::WindowPresence>& windows,
                                 const std::optional<zavorovu::Rect>& screen);

}  // namespace veskadock::DockApplications
