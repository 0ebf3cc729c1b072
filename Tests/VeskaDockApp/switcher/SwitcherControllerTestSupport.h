#pragma once

// The switcher's controller on the simulated desktop, with a panel, a takeover and flights
// that record what they are asked.

#include "VeskaDock/switcher/SwitcherController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherFlight.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "VeskaDock/switcher/SwitcherSnapshot.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"

namespace veskadock {

using platform::HotKey;
using platform::Modifier;
using platform::ModifierFlags;
using platform::sim::Desktop;

constexpr std::int64_t tab = 48;
constexpr std::int64_t escape = 53;
constexpr std::int64_t slash = 44;

const HotKey altTab{tab, ModifierFlags(Modifier::option)};
const HotKey altShiftTab{tab, Modifier::option | Modifier::shift};

// What the panel was asked to show, as the user would see it.
struct RecordingPanel final : SwitcherPanel {
    // Holds a value while the panel counts as open: hide() empties it, but leaves `model` and the
    // counters as they were. An update() fills it too, so only `shows` tells that the panel was
    // really opened.
    std::optional<SwitcherState> shown;
    SwitcherViewModel model;
    int shows = 0;
    int updates = 0;
    std::optional<SwitcherViewModel> prewarmed;
    void show(const SwitcherViewModel& next, const zavorovu::Rect&) override {
        model = next;
        shown = next.state;
        ++shows;
    }
    void update(const SwitcherViewModel& next) override {
        model = next;
        shown = next.state;
        ++updates;
    }
    void hide() override { shown.reset(); }
    // Kept apart from `shown`, so a prewarmed panel does not look like an open one.
    void prewarm(const SwitcherViewModel& next, const zavorovu::Rect&) override { prewarmed = next; }
    // Empty in three cases: the panel is closed, nothing is selected, or the selected item has no
    // window.
    std::optional<std::string> selectedTitle() const {
        if (!shown) return std::nullopt;
        const auto item = shown->selected();
        return item && item->window ? std::optional(item->window->title) : std::nullopt;
    }
};

// The desktop's switcher as a flag of its own; each step can be made to fail.
struct FakeTakeover final : SystemSwitcherTakeover {
    // True while the desktop's own switcher has its keys; off() is the opposite.
    bool bindingOn = true;
    bool disableFails = false;
    bool restoreFails = false;
    std::vector<std::string> steps;
    bool disable() override {
        // Noted before the outcome is decided, so a failed attempt appears in `steps` as well,
        // while `bindingOn` stays unchanged.
        steps.push_back("disable");
        if (disableFails) return false;
        bindingOn = false;
        return true;
    }
    bool restore() override {
        steps.push_back("restore");
        // Runs after the step is noted and before the binding returns. The callback therefore
        // still sees the old `bindingOn`, and if it sets `restoreFails` that takes effect in this
        // same call.
        if (onRestore) onRestore();
        if (restoreFails) return false;
        bindingOn = true;
        return true;
    }
    bool off() const override { return !bindingOn; }
    std::vector<std::pair<ModifierFlags, std::string>> bound;
    std::function<void()> onRestore;
    bool binds(ModifierFlags modifiers, const std::string& key) const override {
        // Modifiers and key must both match exactly.
        return std::find(bound.begin(), bound.end(), std::pair(modifiers, key)) != bound.end();
    }
};

// The overlays of the moves between displays, each with what was asked of it.
struct RecordingFlights final : SwitcherFlights {
    // Shared by the list in `made` and the flight handed to the controller, so a test can still
    // read it after the controller has destroyed the flight.
    struct Flight {
        zavorovu::Rect frame{};
        bool image = false;
        std::vector<std::string> steps{};
        std::optional<zavorovu::Rect> from{};
        std::optional<zavorovu::Rect> to{};
        double duration = 0;
        bool gone = false;
    };
    struct Made final : SwitcherFlight {
        std::shared_ptr<Flight> record;
        explicit Made(std::shared_ptr<Flight> made) : record(std::move(made)) {}
        // The only sign that the overlay has been let go; `gone` stays false as long as its owner
        // keeps it.
        ~Made() override { record->gone = true; }
        void orderFront() override { record->steps.push_back("front"); }
        void fly(const zavorovu::Rect& from, const zavorovu::Rect& to, double duration,
                 SwitcherTiming timing) override {
            // Any timing other than easeOut is noted as "fly in".
            record->steps.push_back(timing == SwitcherTiming::easeOut ? "fly out" : "fly in");
            record->from = from;
            record->to = to;
            record->duration = duration;
        }
        void fade(double duration) override {
            record->steps.push_back("fade");
            // Overwrites the duration of an earlier fly(), so the field holds that of the latest
            // step.
            record->duration = duration;
        }
    };
    std::vector<std::shared_ptr<Flight>> made;
    std::unique_ptr<SwitcherFlight> create(const zavorovu::Rect& frame, std::optional<QImage> image) override {
        // Only whether there was a picture is recorded, not the picture.
        made.push_back(std::make_shared<Flight>(Flight{frame, image.has_value()}));
        return std::make_unique<Made>(made.back());
    }
};

class SwitcherControllerTest : public ::testing::Test {
protected:
    // The members below are handed to one another by reference, so their order is also the order
    // of construction. `controller` is the last and is destroyed first, while everything it uses
    // still exists.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop{scheduler};
    RecordingPanel panel;
    struct Surface final : SwitcherToastSurface {
        std::optional<std::string> shown;
        // Outlives hide(), so a test can call the action of a toast that has already gone.
        std::function<void()> undo;
        void show(const std::string& message, std::function<void()> action, const zavorovu::Rect&) override {
            shown = message;
            undo = std::move(action);
        }
        void hide() override { shown.reset(); }
    } surface;
    SwitcherToast toast{scheduler, desktop.displays(), desktop.pointer(), surface};
    // In this mode jobs stay queued until drain() is called.
    platform::InlineSerialQueue foreground{scheduler, "switcher-titles", platform::InlineSerialQueue::Mode::onDrain};
    platform::InlineSerialQueue background{scheduler, "switcher-background",
                                           platform::InlineSerialQueue::Mode::onDrain};
    SwitcherTitleReader titles{desktop.accessibility(), foreground, background};
    // Owns the capture queues that `thumbnails` gets as bare pointers. Declared before it, so the
    // queues outlive it.
    std::vector<std::unique_ptr<platform::InlineSerialQueue>> lanes;
    std::unique_ptr<SwitcherThumbnails> thumbnails;
    platform::InlineSerialQueue snapshots{scheduler, "switcher-snapshot", platform::InlineSerialQueue::Mode::onDrain};
    SwitcherSnapshot snapshot{desktop.windowCapture(), snapshots, false};
    std::unique_ptr<WindowActions> actions =
        test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), "/");
    SwitcherMoves moves{*actions, desktop.workspace(), desktop.accessibility(), desktop.pointer(), desktop.displays()};
    RecordingFlights flights;
    platform::InlineSerialQueue pictures{scheduler, "switcher-wallpapers", platform::InlineSerialQueue::Mode::onDrain};
    SwitcherWallpapers wallpapers{desktop.desktopPictures(), pictures};
    std::map<std::string, std::string> preferences;
    struct Coach {
        bool aboveOrBelow = false;
        std::function<void()> primary;
    };
    std::optional<Coach> coach;
    int captureRequests = 0;
    std::uint32_t folded = 0;
    FakeTakeover takeover;
    // What the running-application model knows; none: no model.
    std::function<std::optional<RuntimeWindows>()> runtimeWindows;
    // What the controller's owner hands the moves to keep; none: nothing.
    std::function<std::shared_ptr<void>()> hold;
    // What the clipboard holds as text.
    std::optional<std::string> clipboard;
    // Told when what an opening built has gone.
    std::function<void()> released;
    // The panel the controller draws on; none: the recording one.
    SwitcherPanel* drawnOn = nullptr;
    std::vector<std::string> logged;
    std::vector<std::uint32_t> focused;
    // Read when the focus coroutine runs, so a test can change it after make().
    WindowActionResult focusResult = WindowActionResult::performed();
    platform::Platform platform{desktop.platformServices()};
    std::unique_ptr<SwitcherController> controller;

    SwitcherControllerTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 900}});
        const auto editor = desktop.launch({"/usr/share/applications/editor.desktop", std::nullopt, "Editor"});
        const auto mail = desktop.launch({"/usr/share/applications/mail.desktop", std::nullopt, "Mail"});
        // Front to back: Inbox, Draft, Notes.
        desktop.openWindow({.pid = editor->pid(), .title = "Notes", .bounds = {40, 40, 600, 400}});
        desktop.openWindow({.pid = editor->pid(), .title = "Draft", .bounds = {60, 60, 600, 400}});
        desktop.openWindow({.pid = mail->pid(), .title = "Inbox", .bounds = {80, 80, 600, 400}});
        // Opened last but minimized at once, so it is not part of the front-to-back order given
        // above.
        folded = desktop.openWindow({.pid = mail->pid(), .title = "Archive", .bounds = {90, 90, 600, 400}});
        desktop.minimize(folded);
        desktop.setTrusted(true);
        desktop.pointer().moveTo({300, 300});
        // Runs what the setup left pending, so a controller built later does not start among those
        // events.
        scheduler.runPending();
    }

    // `drawnOn`, `thumbnails` and the takeover are read once, here, so they must be set, and
    // makeThumbnails() called, beforehand. The callbacks look up `preferences`, `runtimeWindows`,
    // `hold`, `clipboard` and `released` each time they run, so those may change later.
    void make(bool withTakeover = false) {
        controller = std::make_unique<SwitcherController>(SwitcherController::Environment{
            platform,
            scheduler,
            false,
            [this](const ActivationLogMessage& message) { logged.push_back(message.text()); },
            drawnOn ? *drawnOn : panel,
            [this](SwitcherWindow window) -> platform::Task<WindowActionResult> {
                // Noted before the result is returned, so a focus that fails is listed too.
                focused.push_back(window.id);
                co_return focusResult;
            },
            {},
            withTakeover ? &takeover : nullptr,
            &toast,
            &titles,
            thumbnails.get(),
            &moves,
            &snapshot,
            &flights,
            &wallpapers,
            [this](const std::string& key) -> std::optional<std::string> {
                // A missing key gives no value, which differs from a stored empty string.
                const auto found = preferences.find(key);
                return found == preferences.end() ? std::nullopt : std::optional(found->second);
            },
            [this](const std::string& key, std::optional<std::string> value) {
                // Writing no value removes the key, so a later read finds it missing.
                if (value)
                    preferences[key] = *value;
                else
                    preferences.erase(key);
            },
            [] { return false; },
            [this](bool aboveOrBelow, std::function<void()> primary) {
                // The action is kept so a test can press the coach's button itself; a second
                // request replaces the first.
                coach = Coach{aboveOrBelow, std::move(primary)};
                return true;
            },
            [this] { ++captureRequests; },
            [this] { return runtimeWindows ? runtimeWindows() : std::nullopt; },
            [this] { return hold ? hold() : nullptr; },
            [this] { return clipboard; },
            [this] {
                if (released) released();
            }});
        // Comes after the assignment. When make() is called twice, the new controller is built
        // first, then the old one is destroyed, and only then does the new one start.
        controller->start();
    }
    void makeThumbnails() {
        std::vector<platform::SerialQueue*> open;
        std::vector<platform::SerialQueue*> later;
        for (int index = 0; index < 6; ++index) {
            // Six queues, split by index: 0 to 3 go to `open`, 4 and 5 to `later`.
            lanes.push_back(std::make_unique<platform::InlineSerialQueue>(scheduler, "switcher-capture",
                                                                          platform::InlineSerialQueue::Mode::onDrain));
            (index < 4 ? open : later).push_back(lanes.back().get());
        }
        thumbnails = std::make_unique<SwitcherThumbnails>(desktop.windowCapture(), scheduler, open, later, false);
    }
    // Every queued job and delivery, until nothing is left.
    void settle(double seconds = 0) {
        // A bound on the rounds keeps work that queues itself again from hanging the test.
        for (int round = 0; round < 200; ++round) {
            bool any = scheduler.pendingCount() > 0;
            for (auto* queue : queues()) {
                // Looked at before draining, so the loop ends only after a round that began with
                // nothing waiting. A job whose delivery queues another job is therefore picked up
                // in the next round.
                any = any || queue->queuedCount() > 0;
                queue->drain();
            }
            scheduler.runPending();
            if (!any) break;
        }
        if (seconds > 0) {
            // Time moves only after the queues are empty. The inner call has no seconds to pass,
            // so it settles what the timers started and does not recurse further.
            scheduler.advance(seconds);
            settle();
        }
    }
    std::vector<platform::InlineSerialQueue*> queues() {
        // settle() drains just these queues; those for titles and wallpapers are not in the list.
        std::vector<platform::InlineSerialQueue*> all{&snapshots};
        for (const auto& lane : lanes) all.push_back(lane.get());
        return all;
    }
    // Needs make() first. The modifiers are held before the key is pressed, as the switcher polls
    // them and would take their absence for a release. A failed assertion leaves only this
    // function, and the test goes on.
    void openHeld() {
        holdTrigger();
        desktop.hotKeys().press(triggerKey());
        ASSERT_TRUE(controller->isOpen());
    }
    // Zero stands for a closed panel, no selection, or an item without a window.
    std::uint32_t selectedID() const {
        const auto item = panel.shown ? panel.shown->selected() : std::nullopt;
        return item && item->window ? item->window->id : 0;
    }

    // The combination in force, Alt+Tab while none is.
    HotKey triggerKey(bool shift = false) const {
        // Works before make() as well, falling back to Alt+Tab. With shift, that fallback equals
        // `altShiftTab`.
        const auto held = controller ? controller->held() : std::nullopt;
        const HotKey key = held ? HotKey{held->keyCode, held->modifiers} : altTab;
        return shift ? HotKey{key.keyCode, key.modifiers | Modifier::shift} : key;
    }
    void holdTrigger(bool shift = false) { desktop.keyboardGrab().setHeldModifiers(triggerKey(shift).modifiers); }
    void releaseTrigger() {
        desktop.keyboardGrab().setHeldModifiers({});
        // Letting go is noticed by polling, so time has to move by one interval before the
        // controller can react.
        scheduler.advance(SwitcherController::modifierPoll);
        scheduler.runPending();
    }
    std::string titleOf(std::uint32_t id) {
        // Asks for the list as it is now. A failed request counts as an empty list, and an unknown
        // window or one without a name gives an empty title.
        const auto list = desktop.windowServer().windowList({});
        for (const auto& entry : list.value_or(std::vector<platform::WindowListEntry>{}))
            if (entry.number == id) return entry.name.value_or("");
        return {};
    }
    std::vector<std::string> focusedTitles() {
        // In the order of focusing, repeats included. Titles are looked up at this moment, so a
        // window renamed since then appears under its new name.
        std::vector<std::string> titles;
        for (const std::uint32_t id : focused) titles.push_back(titleOf(id));
        return titles;
    }
};

}  // namespace veskadock
