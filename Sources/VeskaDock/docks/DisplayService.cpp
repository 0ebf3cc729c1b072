/*
 * Reads the screens, gives them identities and publishes the resulting list, along with the
 * desktop Spaces and a time stamp. Platform callbacks lead either to an immediate refresh() or to
 * a delayed one held in a single slot, where a newer request replaces the older. A reconfiguration
 * raises a flag that the next publication lowers, even if the list came out the same. With a
 * reader function in place of the environment, only the list is published and no platform event is
 * followed.
 */
#include "VeskaDock/docks/DisplayService.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "Platform/SleepWake.h"
#include "Platform/Workspace.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "VeskaDock/store/Published.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

std::string decimal(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

}  // namespace

DisplayService::DisplayService(DisplayServiceEnvironment environment, QObject* parent)
    : QObject(parent), scheduler_(environment.scheduler), environment_(std::move(environment)) {
    // The list is filled before any callback is registered, so the first event already finds a
    // published state.
    refresh();
    start();
}

DisplayService::DisplayService(Reader readDisplays, platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler), readDisplays_(std::move(readDisplays)) {
    // start() is not called here: it dereferences the environment, which this constructor leaves
    // empty.
    refresh();
}

DisplayService::~DisplayService() {
    // A callback still running on another thread finishes inside the cancellation; what
    // it forwarded finds the service gone.
    reconfigurationCallback_.cancel();
    observers_.clear();
    self_.reset();
}

void DisplayService::start() {
    const DisplayServiceEnvironment& environment = *environment_;
    const std::weak_ptr<DisplayService*> weak = self_;
    // Wraps an action so that it ignores the event's arguments and runs only while the service
    // exists.
    const auto whileAlive = [weak](auto action) {
        return [weak, action](auto&&...) {
            if (const auto self = weak.lock()) action(**self);
        };
    };

    observers_.emplace_back(environment.displays.addScreenParametersObserver(
        whileAlive([](DisplayService& service) { service.refresh(); })));

    if (!environment.backgroundTest) {
        platform::Scheduler& scheduler = scheduler_;
        // Copied into the callback together with the scheduler reference, so a call on another
        // thread touches no member of the service. The id is that of the constructing thread,
        // which therefore has to be the main one.
        const std::thread::id mainThread = mainThread_;
        // The platform may call from any thread; there only forward to the main thread.
        platform::Cancellable registration = environment.displays.addReconfigurationCallback(
            [weak, &scheduler, mainThread](DisplayNumber display, platform::DisplayChanges changes) {
                const auto handle = [weak, display, changes] {
                    if (const auto self = weak.lock()) (**self).handleReconfiguration(display, changes);
                };
                // On the main thread the event is handled before the callback returns, so the
                // reconfiguration flag is up at once; posting would delay it.
                if (std::this_thread::get_id() == mainThread)
                    handle();
                else
                    scheduler.post("displays.reconfiguration", handle);
            });
        // Asked before the move, while the handle is still here; it records whether the
        // registration took hold.
        reconfigurationCallbackRegistered_ = registration.isPending();
        reconfigurationCallback_ = std::move(registration);
    }

    observers_.emplace_back(
        environment.workspace.subscribe(platform::WorkspaceEvent::activeSpaceDidChange,
                                        whileAlive([](DisplayService& service) { service.refreshSpaces(); })));
    observers_.emplace_back(environment.sleepWake.observe(
        platform::SleepWakeEvent::screensDidWake, whileAlive([](DisplayService& service) { service.schedule(); })));
}

void DisplayService::refresh() {
    // An immediate read makes a waiting one needless, the reconfiguration fallback included.
    work_.cancel();
    if (readDisplays_) {
        publish(readDisplays_());
        return;
    }
    publish(readScreens());
    veskadock::publish(*this, lastEvent_, environment_->timeOfDay(), &DisplayService::lastEventChanged);
    refreshSpaces();
}

std::vector<DisplayInfo> DisplayService::readScreens() {
    const DisplayServiceEnvironment& environment = *environment_;
    const std::vector<platform::Screen> screens = environment.displays.screens();
    const SystemDockReservation::State dock = environment.readSystemDock();
    // Identities are refreshed over the whole set of screens before any single one is looked up
    // below.
    environment.identities.refreshIdentities(screens);

    std::vector<DisplayInfo> list;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const platform::Screen& screen = screens[index];
        auto id = environment.identities.identity(screen);
        // A display with neither an identity nor a UUID cannot be named by a Dock.
        if (!id) continue;
        // The primary mark follows the position in the platform's list, not in this one: if screen
        // 0 is skipped for want of an identity, no other display is marked in its place.
        list.push_back(DisplayInfo{std::move(*id), screen.name, screen.frame,
                                   SystemDockReservation::usable(screen.visibleFrame, screen.frame, dock),
                                   screen.backingScale, screen.number, index == 0});
    }
    return list;
}

void DisplayService::publish(std::vector<DisplayInfo> displays) {
    displays = presentationDisplays(std::move(displays));
    // An unchanged list is not assigned again, unless a reconfiguration began: then
    // whoever waits for its end hears of it once.
    if (!isReconfiguring_ && displays == displays_) return;
    // Up while the hook runs, even for a change without a reconfiguration, and down again before
    // the signal, so those who hear displaysChanged find the reconfiguration over.
    isReconfiguring_ = true;
    if (onDisplaysChanging_) onDisplaysChanging_(displays);
    isReconfiguring_ = false;
    veskadock::publish(*this, displays_, std::move(displays), &DisplayService::displaysChanged);
}

void DisplayService::refreshSpaces() {
    std::vector<SpaceName> named;
    if (environment_) {
        const std::vector<std::uint64_t> ids = environment_->spaces.list();
        // Numbered from 1 in list order, followed by the id: for ids 7 and 12 the second entry is
        // formatted with 2 and 12. Without an environment an empty list is published.
        for (std::size_t index = 0; index < ids.size(); ++index)
            named.push_back({ids[index], zavorovu::LF("桌面 %@ · %@", decimal(index + 1), decimal(ids[index]))});
    }
    veskadock::publish(*this, spaces_, std::move(named), &DisplayService::spacesChanged);
}

void DisplayService::schedule() {
    // Each call restarts the delay: callbacks at 0, 0.1 and 0.2 s lead to one refresh at 0.45 s.
    work_ = scheduler_.after(refreshDelay, "displays.refresh", [this] { refresh(); });
}

void DisplayService::handleReconfiguration(DisplayNumber display, platform::DisplayChanges changes) {
    if (changes.contains(platform::DisplayChange::beginConfiguration)) {
        // The end of the reconfiguration schedules the refresh; should it never be
        // reported, this one ends the reconfiguration all the same.
        work_ =
            scheduler_.after(reconfigurationFallbackDelay, "displays.reconfiguration fallback", [this] { refresh(); });
        isReconfiguring_ = true;
    } else {
        schedule();
    }
    if (onDisplayConfigurationEvent_) onDisplayConfigurationEvent_(display);
}

// Asks the source anew instead of using the published list, which can lag behind by the refresh
// delay.
bool DisplayService::canPresent(DisplayNumber display, bool checkScreens) const {
    if (readDisplays_) {
        const std::vector<DisplayInfo> listed = presentationDisplays(readDisplays_());
        return std::any_of(listed.begin(), listed.end(),
                           [&](const DisplayInfo& entry) { return entry.number == display; });
    }
    const platform::Displays& displays = environment_->displays;
    if (checkScreens) {
        const std::vector<platform::Screen> screens = displays.screens();
        const bool listed = std::any_of(screens.begin(), screens.end(),
                                        [&](const platform::Screen& screen) { return screen.number == display; });
        // A display can be online and still be absent from the screens, so the stricter check
        // comes in addition to the one below.
        if (!listed) return false;
    }
    return displays.isOnline(display) && !displays.mirrorsDisplay(display);
}

std::optional<platform::Screen> DisplayService::screen(const std::string& id) const {
    // Only displays in the published list are resolved, so a screen that has just appeared yields
    // nothing until a refresh has published it. With a reader there is no platform screen to
    // return.
    const bool published =
        std::any_of(displays_.begin(), displays_.end(), [&](const DisplayInfo& entry) { return entry.id == id; });
    if (!published || !environment_) return std::nullopt;
    std::optional<platform::Screen> found;
    for (const platform::Screen& screen : environment_->displays.screens()) {
        if (environment_->identities.identity(screen) != id) continue;
        // Two screens of one identity: neither is the one meant.
        if (found) return std::nullopt;
        found = screen;
    }
    // Empty when the published display has gone from the platform's screens since the last
    // refresh.
    return found;
}

}  // namespace veskadock
