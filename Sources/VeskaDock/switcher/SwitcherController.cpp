#include "VeskaDock/switcher/SwitcherController.h"

#include <algorithm>
#include <map>

#include "Platform/Displays.h"
#include "Platform/KeyCodes.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherInventory.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

constexpr int badAccess = 10;

// The main row's digits 1 to 9 by key code.
std::optional<int> digit(std::int64_t keyCode) {
    switch (keyCode) {
        case 18: return 1;
        case 19: return 2;
        case 20: return 3;
        case 21: return 4;
        case 23: return 5;
        case 22: return 6;
        case 26: return 7;
        case 28: return 8;
        case 25: return 9;
        default: return std::nullopt;
    }
}

platform::Modifier triggerModifier(SwitcherTrigger trigger) {
    // The takeover holds the window manager's own Alt+Tab, so both triggers are on Alt.
    (void)trigger;
    return platform::Modifier::option;
}

void wrap(SwitcherState& state, int step) {
    const int count = static_cast<int>(state.items().size());
    if (count == 0) return;
    state.selection = ((state.selection + step) % count + count) % count;
}

}  // namespace

std::optional<SwitcherTrigger> switcherTrigger(const std::optional<std::string>& preference) {
    if (preference == "option") return SwitcherTrigger::option;
    if (preference == "command") return SwitcherTrigger::command;
    return std::nullopt;
}

SwitcherController::SwitcherController(Environment environment) : environment_(std::move(environment)) {}

SwitcherController::~SwitcherController() { stop(); }

void SwitcherController::start() {
    if (environment_.backgroundTest || started_) return;
    started_ = true;
    // A crash left the desktop's switcher off: give it back before anything is armed,
    // whatever the preference says; arming the takeover turns it off again.
    if (environment_.takeover && environment_.takeover->off()) environment_.takeover->restore();
    std::weak_ptr<SwitcherController*> weak = self_;
    presses_ = environment_.platform.globalHotKeys().onPressed([weak](platform::HotKeyID id) {
        if (id.signature != signature) return;
        auto self = weak.lock();
        // While open the held keyboard brings the same Tab itself.
        if (!self || ((*self)->open_ && (*self)->environment_.platform.keyboardGrab().held())) return;
        (*self)->hotKey(id.id);
    });
}

void SwitcherController::stop() {
    close();
    unregisterHotKeys();
    disarmCommand();
    presses_.cancel();
    started_ = false;
    applied_.reset();
}

void SwitcherController::apply(const std::optional<std::string>& preference) {
    if (environment_.backgroundTest) return;
    const std::optional<SwitcherTrigger> wanted = switcherTrigger(preference);
    // The same trigger again changes nothing, a stand-in Alt+Tab included.
    if (applied_ && *applied_ == wanted) return;
    applied_ = wanted;
    close();
    unregisterHotKeys();
    disarmCommand();
    status_.unavailable = false;
    status_.taken = false;
    if (!wanted) return;
    if (*wanted == SwitcherTrigger::command) {
        if (armCommand()) {
            trigger_ = SwitcherTrigger::command;
            registered_ = SwitcherTrigger::command;
            return;
        }
        status_.unavailable = true;
    }
    trigger_ = SwitcherTrigger::option;
    if (armOption()) registered_ = SwitcherTrigger::option;
}

bool SwitcherController::armOption(bool logTaken) {
    using platform::Modifier;
    const std::pair<std::uint32_t, platform::ModifierFlags> table[] = {
        {forwardID, platform::ModifierFlags(Modifier::option)},
        {backwardID, Modifier::option | Modifier::shift},
    };
    for (const auto& [id, modifiers] : table) {
        if (std::find(hotKeys_.begin(), hotKeys_.end(), id) != hotKeys_.end()) continue;
        if (environment_.platform.globalHotKeys().registerHotKey({signature, id}, {tabKey, modifiers})) {
            hotKeys_.push_back(id);
            continue;
        }
        if (!logTaken) continue;
        status_.taken = true;
        if (environment_.log) environment_.log(ActivationLogMessage::switcherShortcutTaken(badAccess));
    }
    return !hotKeys_.empty();
}

bool SwitcherController::armCommand() {
    if (!environment_.takeover) return false;
    // A binding that did not go off is a failed arming; whatever went off comes back.
    if (!environment_.takeover->disable()) {
        environment_.takeover->restore();
        return false;
    }
    commandArmed_ = true;
    armOption(false);
    if (hotKeys_.size() < 2) {
        // Until the window manager has read its settings again it still holds the keys.
        std::weak_ptr<SwitcherController*> weak = self_;
        retry_ = environment_.scheduler.after(grabRetry, "switcher.grab", [weak] {
            if (auto self = weak.lock()) (*self)->retryGrabs(grabRetries - 1);
        });
    }
    return true;
}

void SwitcherController::retryGrabs(int left) {
    if (!commandArmed_) return;
    if (armOption(left == 0) && hotKeys_.size() == 2) return;
    if (left == 0) return;
    std::weak_ptr<SwitcherController*> weak = self_;
    retry_ = environment_.scheduler.after(grabRetry, "switcher.grab", [weak, left] {
        if (auto self = weak.lock()) (*self)->retryGrabs(left - 1);
    });
}

void SwitcherController::disarmCommand() {
    retry_.cancel();
    if (!commandArmed_) return;
    commandArmed_ = false;
    environment_.takeover->restore();
}

void SwitcherController::unregisterHotKeys() {
    for (const std::uint32_t id : hotKeys_) environment_.platform.globalHotKeys().unregisterHotKey({signature, id});
    hotKeys_.clear();
    registered_.reset();
}

void SwitcherController::hotKey(std::uint32_t id) {
    if (!open_) {
        open(id == backwardID);
        return;
    }
    if (!state_) return;
    SwitcherState state = *state_;
    if (state.items().empty()) return;
    wrap(state, id == backwardID ? -1 : 1);
    apply(std::move(state), SwitcherEffect::of(SwitcherEffect::Kind::render));
}

std::optional<SwitcherState> SwitcherController::read() const {
    platform::Platform& platform = environment_.platform;
    const std::vector<platform::Screen> screens = platform.displays().screens();
    const auto flip = platform.displays().coordinateFlip();
    if (screens.empty() || !flip) return std::nullopt;
    std::vector<SwitcherInventory::Screen> rows;
    for (const platform::Screen& screen : screens) {
        std::optional<std::string> id = environment_.identity ? environment_.identity(screen) : std::nullopt;
        rows.push_back({id ? *id : std::to_string(screen.number), screen.name,
                        SwitcherInventory::isBuiltInOutput(screen.name), flip->windowServerRect(screen.frame),
                        flip->windowServerRect(screen.visibleFrame)});
    }
    std::vector<SwitcherDisplay> displays = SwitcherInventory::displays(rows);
    const std::int32_t own = platform.workspace().ownProcessIdentifier();
    const auto list = platform.windowServer().windowList({.onScreenOnly = true, .excludeDesktopElements = true});
    const std::vector<SwitcherInventory::Row> onScreen =
        list ? SwitcherInventory::onScreenRows(*list, own) : std::vector<SwitcherInventory::Row>{};
    SwitcherInventory::ApplicationTable applications;
    for (const auto& application : platform.workspace().runningApplications())
        if (application)
            applications.emplace(
                application->pid(),
                SwitcherInventory::Application{application->localizedName().value_or(""),
                                               application->activationPolicy() == platform::ActivationPolicy::regular});
    displays = SwitcherInventory::assemble(std::move(displays), onScreen, {}, {}, applications, {});
    const auto pointer = flip->windowServerPoint(platform.pointerInput().location());
    const auto here = SwitcherInventory::pointerDisplay(displays, pointer);
    if (!here) return std::nullopt;
    const SwitcherDisplay* display = nullptr;
    for (const SwitcherDisplay& candidate : displays)
        if (candidate.id == *here) display = &candidate;
    if (!display) return std::nullopt;
    const SwitcherSize screen{display->desk.w, display->desk.h};
    return SwitcherState(std::move(displays), *here, SwitcherFeatures::all(), screen);
}

void SwitcherController::open(bool backwards) {
    if (environment_.backgroundTest || open_) return;
    std::optional<SwitcherState> state = read();
    if (!state) return;
    const int count = static_cast<int>(state->items().size());
    if (backwards && count > 0) {
        wrap(*state, -1);
        if (state->selection == 0) state->selection = count - 1;
    }
    // The keys and Alt's release come to us while open; a keyboard someone else holds
    // (a locker, a password prompt) is secure input: no switcher then.
    std::weak_ptr<SwitcherController*> weak = self_;
    const auto grabbed = environment_.platform.keyboardGrab().grab([weak](const platform::KeyEvent& event) {
        if (auto self = weak.lock()) (*self)->keyEvent(event);
    });
    if (grabbed != platform::KeyboardGrabResult::grabbed) return;
    const SwitcherDisplay* display = state->display(state->here);
    const zavorovu::Rect frame = display ? display->desk : zavorovu::Rect{};
    sticky_ = false;
    open_ = true;
    state_ = std::move(*state);
    environment_.panel.show(*state_, frame);
    poll_ = environment_.scheduler.every(modifierPoll, "switcher.modifiers", [weak] {
        if (auto self = weak.lock()) (*self)->poll();
    });
    // A quick tap: Alt is already up, so the selection is taken at once, with nothing read.
    if (!environment_.platform.keyboardGrab().heldModifiers().contains(triggerModifier(trigger_))) {
        commitSelection();
        return;
    }
    refreshContent();
}

void SwitcherController::refreshContent() {
    if (!environment_.titles || !state_) return;
    const std::int32_t own = environment_.platform.workspace().ownProcessIdentifier();
    std::vector<std::int32_t> pids;
    for (const SwitcherDisplay& display : state_->displays)
        for (const SwitcherWindow& window : display.windows)
            if (window.pid != own && std::find(pids.begin(), pids.end(), window.pid) == pids.end())
                pids.push_back(window.pid);
    std::weak_ptr<SwitcherController*> weak = self_;
    environment_.titles->refresh(pids, [weak](const auto& titles, const auto& minimized) {
        auto self = weak.lock();
        if (!self || !(*self)->open_ || !(*self)->state_) return;
        SwitcherController& controller = **self;
        SwitcherState state = *controller.state_;
        state.updateTitles(titles);
        std::map<std::int32_t, std::string> names;
        for (const auto& application : controller.environment_.platform.workspace().runningApplications())
            if (application && application->activationPolicy() == platform::ActivationPolicy::regular)
                names.emplace(application->pid(), application->localizedName().value_or(""));
        std::vector<SwitcherWindow> windows;
        for (const SwitcherTitleReader::Minimized& found : minimized) {
            const auto name = names.find(found.pid);
            if (name == names.end()) continue;
            SwitcherWindow window;
            window.id = found.id;
            window.pid = found.pid;
            window.bounds = found.bounds;
            window.title = found.title.empty() ? name->second : found.title;
            window.appName = name->second;
            window.state = SwitcherWindowState::minimized;
            windows.push_back(std::move(window));
        }
        state.addMinimized(windows);
        controller.publish(std::move(state));
    });
}

void SwitcherController::poll() {
    if (!open_) return;
    modifiersChanged(environment_.platform.keyboardGrab().heldModifiers());
}

void SwitcherController::keyEvent(const platform::KeyEvent& event) {
    if (!open_) return;
    if (!event.pressed) {
        // The modifiers of a release are those before it: a released Alt is read anew.
        if (event.keyCode < 0) poll();
        return;
    }
    if (event.keyCode < 0) return;
    key(event.keyCode, event.modifiers);
}

void SwitcherController::key(std::int64_t keyCode, platform::ModifierFlags modifiers) {
    if (!open_ || !state_) return;
    using Kind = SwitcherEffect::Kind;
    SwitcherState state = *state_;
    const bool shift = modifiers.contains(platform::Modifier::shift);
    SwitcherEffect effect = SwitcherEffect::of(Kind::none);
    if (state.sendPick) {
        const std::optional<int> number = digit(keyCode);
        std::optional<std::string> target;
        if (number)
            for (const SwitcherDisplay& display : state.displays)
                if (display.number == *number && display.id != state.here) {
                    target = display.id;
                    break;
                }
        if (target) {
            effect = state.send(target);
        } else {
            state.sendPick = false;
            effect = SwitcherEffect::of(Kind::render);
        }
        apply(std::move(state), effect);
        return;
    }
    const auto tab = [&] {
        if (state.items().empty()) return SwitcherEffect::of(Kind::none);
        wrap(state, shift ? -1 : 1);
        return SwitcherEffect::of(Kind::render);
    };
    const auto arrow = [&](SwitcherArrow direction) {
        const SwitcherCenters centers = state.mode == SwitcherMode::strip ? SwitcherCenters{} : state.stripCenters();
        const int from = state.selection;
        return state.arrow(direction, [&](SwitcherArrow a) { return SwitcherSpatial::target(from, centers, a); });
    };
    const auto enterSearch = [&] {
        sticky_ = true;
        if (!state.features.has(SwitcherFeature::search)) return SwitcherEffect::of(Kind::none);
        state.mode = SwitcherMode::search;
        state.sendPick = false;
        state.query.clear();
        state.selection = 0;
        return SwitcherEffect::of(Kind::crossFade);
    };
    if (state.mode == SwitcherMode::search) {
        switch (keyCode) {
            case 36:
            case 76: effect = shift ? state.bring() : state.commit(); break;
            case tabKey: effect = tab(); break;
            case 53:
                state.mode = SwitcherMode::strip;
                state.view = state.here;
                state.query.clear();
                state.selection = 0;
                effect = SwitcherEffect::of(Kind::crossFade);
                break;
            case 125: effect = arrow(SwitcherArrow::down); break;
            case 126: effect = arrow(SwitcherArrow::up); break;
            default: return;
        }
        apply(std::move(state), effect);
        return;
    }
    switch (keyCode) {
        case 0: effect = state.toggleMap(); break;
        case 1: effect = state.send(std::nullopt); break;
        case 11: effect = state.bring(); break;
        case 12: effect = state.quitSelectedApp(); break;
        case 13: effect = state.closeSelectedWindow(); break;
        case 36:
        case 76: effect = shift ? state.bring() : state.commit(); break;
        case 44: effect = enterSearch(); break;
        case tabKey: effect = tab(); break;
        case 53: effect = SwitcherEffect::of(Kind::dismiss); break;
        case 123: effect = arrow(SwitcherArrow::left); break;
        case 124: effect = arrow(SwitcherArrow::right); break;
        case 125: effect = arrow(SwitcherArrow::down); break;
        case 126: effect = arrow(SwitcherArrow::up); break;
        default:
            if (const auto number = digit(keyCode)) effect = state.jump(*number);
            break;
    }
    apply(std::move(state), effect);
}

void SwitcherController::modifiersChanged(platform::ModifierFlags modifiers) {
    if (!open_ || sticky_ || !state_) return;
    if (state_->sendPick || state_->mode == SwitcherMode::search) return;
    if (modifiers.contains(triggerModifier(trigger_))) return;
    commitSelection();
}

void SwitcherController::publish(SwitcherState state) {
    state_ = std::move(state);
    if (open_) environment_.panel.update(*state_);
}

void SwitcherController::apply(SwitcherState state, const SwitcherEffect& effect) {
    publish(std::move(state));
    perform(effect);
}

void SwitcherController::commitSelection() {
    if (!state_) {
        close();
        return;
    }
    SwitcherState state = *state_;
    const SwitcherEffect effect = state.commit();
    publish(std::move(state));
    perform(effect);
}

void SwitcherController::perform(const SwitcherEffect& effect) {
    using Kind = SwitcherEffect::Kind;
    switch (effect.kind) {
        case Kind::commit: {
            if (state_ && effect.item) commitToast(*state_, *effect.item);
            close();
            if (!effect.item || !effect.item->window || !environment_.switchTo) return;
            const SwitcherWindow window = *effect.item->window;
            auto log = environment_.log;
            auto run = [](platform::Task<WindowActionResult> task, SwitcherWindow window,
                          std::function<void(const ActivationLogMessage&)> log) -> platform::Task<void> {
                const WindowActionResult result = co_await std::move(task);
                if (log) log(ActivationLogMessage::switcherSwitch(window.pid, window.id, result.text()));
            };
            platform::start(environment_.scheduler, run(environment_.switchTo(window), window, std::move(log)));
            return;
        }
        case Kind::quit: {
            if (!effect.item || !effect.item->window) return;
            const SwitcherWindow window = *effect.item->window;
            const auto application = environment_.platform.workspace().runningApplication(window.pid);
            if (!application) return;
            environment_.platform.workspace().terminate(*application);
            if (state_) {
                SwitcherState state = *state_;
                state.remove(window.pid);
                publish(std::move(state));
            }
            if (environment_.toast) environment_.toast->show(zavorovu::LF("Quit %@", {window.appName}));
            return;
        }
        case Kind::closeWindow:
        case Kind::bring:
        case Kind::send:
            // Closing, quitting and moving windows come with their toasts.
            return;
        case Kind::dismiss: close(); return;
        case Kind::bump:
        case Kind::slide:
        case Kind::none:
        case Kind::render:
        case Kind::crossFade: return;
    }
}

void SwitcherController::commitToast(const SwitcherState& state, const SwitcherItem& item) {
    if (!environment_.toast || !item.window) return;
    const SwitcherWindow& window = *item.window;
    const std::string title = window.title.empty() ? window.appName : window.title;
    if (item.display != state.here) {
        const SwitcherDisplay* display = state.display(item.display);
        environment_.toast->show(
            zavorovu::LF("Switched to \u201c%@\u201d on %@", {title, display ? display->shortName : ""}));
    } else if (window.state == SwitcherWindowState::minimized) {
        environment_.toast->show(zavorovu::LF("Restored \u201c%@\u201d", {title}));
    } else if (window.state == SwitcherWindowState::hidden) {
        environment_.toast->show(zavorovu::LF("Showed \u201c%@\u201d", {title}));
    }
}

void SwitcherController::close() {
    if (!open_) return;
    open_ = false;
    poll_.cancel();
    if (environment_.titles) environment_.titles->cancel();
    environment_.platform.keyboardGrab().release();
    environment_.panel.hide();
    state_.reset();
}

}  // namespace veskadock
