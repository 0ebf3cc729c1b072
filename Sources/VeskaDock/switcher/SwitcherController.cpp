/*
 * Runs the window switcher from the hot key that opens it to the action that ends it. open()
 * builds a SwitcherState from the window list, takes the keyboard and shows the panel. Keys,
 * polled modifiers and clicks then change a copy of that state, which apply() publishes into
 * model_ before perform() carries out its effect. close() drops the state and gives the keyboard
 * back, so what an action needs is copied out first. Pictures, titles and timers answer later
 * through a weak handle to self_. Between openings, a change of front application refreshes the
 * one just left.
 */
#include "VeskaDock/switcher/SwitcherController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "Platform/InputMethod.h"
#include "Platform/KeyCodes.h"
#include "Platform/Permissions.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "Platform/SleepWake.h"
#include "Platform/WindowCapture.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherFlight.h"
#include "VeskaDock/switcher/SwitcherGeometry.h"
#include "VeskaDock/switcher/SwitcherInventory.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDock/switcher/SwitcherSearchText.h"
#include "VeskaDock/switcher/SwitcherSnapshot.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/PreferenceKeys.h"

#include <QString>

namespace veskadock {

namespace {

// The main row's digits 1 to 9 by key code.
std::optional<int> digit(std::int64_t keyCode) {
    // The codes follow the keys' positions, not the digits' values: 5 is 23 while 6 is 22, and 9
    // is 25 while 7 is 26. So this has to stay a table; subtracting a base from the code would mix
    // digits up. Zero is not among them and gives nullopt like any other key.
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

// Holds how often the note about window contents has been up. contentsNotesShown() reads it,
// close() raises it and turnOnContents() sets it to the limit.
const std::string notesKey{zavorovu::PreferenceKeys::displaySwitcherContentsNotes};

// A decimal count with an optional sign; 0 for anything else.
int count(const std::optional<std::string>& text) {
    // The whole text must be a number: "12" gives 12 and "-5" gives -5, while "12x", "+" and an
    // empty or absent text give 0.
    if (!text || text->empty()) return 0;
    std::size_t index = (*text)[0] == '+' || (*text)[0] == '-' ? 1 : 0;
    if (index == text->size()) return 0;
    long long value = 0;
    for (; index < text->size(); ++index) {
        const char c = (*text)[index];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Checked after each digit, so `value` stays far from overflowing a long long and the
        // result fits an int. "2000000000" passes the bound at its last digit and gives 0, not a
        // clipped number.
        if (value > 1'000'000'000) return 0;
    }
    return static_cast<int>((*text)[0] == '-' ? -value : value);
}

// `text` with a dead key's combining mark on its first letter, composed where Unicode
// has the accented letter ("e" and U+0301 give "é").
std::string composedText(const std::string& text, const std::string& mark) {
    // Without a mark the text goes back as it came, not normalized either.
    if (mark.empty()) return text;
    const QString typed = QString::fromStdString(text);
    if (typed.isEmpty()) return text;
    // QString counts UTF-16 units, so a first letter outside the basic plane takes two. Putting
    // the mark after one unit would split the surrogate pair.
    const int first = typed.at(0).isHighSurrogate() && typed.size() > 1 ? 2 : 1;
    // The mark goes directly after the first letter because a combining mark belongs to the
    // character before it: "ea" with U+0301 becomes "éa", not "eá".
    return (typed.left(first) + QString::fromStdString(mark) + typed.mid(first))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

// Moves the selection by `step` cards, round the ends.
void wrap(SwitcherState& state, int step) {
    const int count = static_cast<int>(state.items().size());
    // An empty list would make the remainder below a division by zero.
    if (count == 0) return;
    // C++ gives a negative remainder for a negative number, hence the added count and the second
    // remainder. With 5 cards, selection 0 and step -1: -1 % 5 is -1, plus 5 is 4. From 4 with
    // step 1, 5 % 5 gives 0.
    state.selection = ((state.selection + step) % count + count) % count;
}

}  // namespace

// `motion_` is built from environment_.scheduler, since the parameter has been moved from by then.
// Members are initialized in the order of their declaration, so environment_ has to be declared
// ahead of motion_.
SwitcherController::SwitcherController(Environment environment)
    : environment_(std::move(environment)), motion_(environment_.scheduler, model_, [this] {
          // Redraws the panel when the motion asks for it. The callback holds `this` directly,
          // unlike the others here, as motion_ is a member and ends with the controller.
          if (open_) environment_.panel.update(model_);
      }) {
    model_.wallpapers = environment_.wallpapers;
    status_.takeover = environment_.takeover != nullptr;
}

SwitcherController::~SwitcherController() { stop(); }

// Arms the subscriptions and timers that lead to an opening. A second call does nothing until
// stop() has cleared started_, so nothing is subscribed twice.
void SwitcherController::start() {
    if (environment_.backgroundTest || started_) return;
    started_ = true;
    // A crash left the desktop's switcher off: give it back before anything is armed,
    // whatever the preference says; arming the takeover turns it off again.
    if (environment_.takeover && environment_.takeover->off()) environment_.takeover->restore();
    // The callbacks below get a weak handle to self_ instead of `this`: one that fires after the
    // controller is gone fails to lock it and does nothing.
    std::weak_ptr<SwitcherController*> weak = self_;
    presses_ = environment_.platform.globalHotKeys().onPressed([weak](platform::HotKeyID id) {
        // The subscription hears of hot keys in general; the signature picks out the switcher's
        // own.
        if (id.signature != signature) return;
        auto self = weak.lock();
        // While open the held keyboard brings the same Tab itself.
        if (!self || ((*self)->open_ && (*self)->environment_.platform.keyboardGrab().held())) return;
        (*self)->hotKey(id.id);
    });
    platform::Workspace& workspace = environment_.platform.workspace();
    // Seeds the front application, so that the first activation already knows which one was left.
    // Without it applicationActivated() would skip that first change.
    if (const auto front = workspace.frontmostApplication()) lastFrontPID_ = front->pid();
    activations_ = workspace.subscribe(
        platform::WorkspaceEvent::didActivateApplication, [weak](const platform::RunningApplicationPtr& application) {
            if (auto self = weak.lock())
                (*self)->applicationActivated(application ? std::optional(application->pid()) : std::nullopt);
        });
    wakes_ = environment_.platform.sleepWake().observe(platform::SleepWakeEvent::didWake, [weak] {
        // Goes through a delay, not straight to prewarm(), and so also through the check of
        // registered_ made when the timer fires.
        if (auto self = weak.lock()) (*self)->schedulePrewarm(wakePrewarmDelay);
    });
    coach_ = environment_.scheduler.after(coachDelay, "switcher.coach", [weak] {
        if (auto self = weak.lock()) (*self)->offerCoachMark();
    });
}

// close() has to come first: it gives the keyboard back but also arms the release_ timer, which is
// cancelled further down. The other way round that timer would still fire after the stop. Clearing
// started_ lets start() run again.
void SwitcherController::stop() {
    close();
    unregisterHotKeys();
    disarmCommand();
    presses_.cancel();
    activations_.cancel();
    wakes_.cancel();
    coach_.cancel();
    prewarm_.cancel();
    pendingBackgroundRefresh_.cancel();
    release_.cancel();
    started_ = false;
    applied_.reset();
}

// One key has two roles. While closed it opens the switcher, backwards for backwardID; while open
// it steps the selection by one card in the same direction.
void SwitcherController::hotKey(std::uint32_t id) {
    if (!open_) {
        open(id == backwardID);
        return;
    }
    if (!model_.state) return;
    SwitcherState state = *model_.state;
    if (state.items().empty()) return;
    wrap(state, id == backwardID ? -1 : 1);
    apply(std::move(state), SwitcherEffect::of(SwitcherEffect::Kind::render));
}

// Gives the screens as the switcher's displays, in the window server's coordinates, so that they
// can be compared with window bounds. With no screen or no coordinate flip there is nothing to
// measure against and the result is nullopt.
std::optional<std::vector<SwitcherDisplay>> SwitcherController::displays() const {
    platform::Platform& platform = environment_.platform;
    const std::vector<platform::Screen> screens = platform.displays().screens();
    const auto flip = platform.displays().coordinateFlip();
    if (screens.empty() || !flip) return std::nullopt;
    std::vector<SwitcherInventory::Screen> rows;
    for (const platform::Screen& screen : screens) {
        // A display goes by its identity where one can be had, otherwise by its screen number as
        // text.
        std::optional<std::string> id = environment_.identity ? environment_.identity(screen) : std::nullopt;
        rows.push_back({id ? *id : std::to_string(screen.number), screen.name,
                        SwitcherInventory::isBuiltInOutput(screen.name), flip->windowServerRect(screen.frame),
                        flip->windowServerRect(screen.visibleFrame)});
    }
    return SwitcherInventory::displays(rows);
}

// Reads windows, applications and pointer afresh and puts them together into a new state, changing
// nothing in the controller. It gives nullopt when the displays cannot be read or the pointer's
// display cannot be found, and open() then shows nothing.
std::optional<SwitcherState> SwitcherController::read() const {
    platform::Platform& platform = environment_.platform;
    const auto flip = platform.displays().coordinateFlip();
    std::optional<std::vector<SwitcherDisplay>> displays = this->displays();
    if (!displays || !flip) return std::nullopt;
    const std::int32_t own = platform.workspace().ownProcessIdentifier();
    const auto list = platform.windowServer().windowList({.onScreenOnly = true, .excludeDesktopElements = true});
    // A list that could not be read counts as an empty one, so the opening goes on with hidden and
    // minimized windows if there are any.
    const std::vector<SwitcherInventory::Row> onScreen =
        list ? SwitcherInventory::onScreenRows(*list, own) : std::vector<SwitcherInventory::Row>{};
    SwitcherInventory::ApplicationTable applications;
    std::set<std::int32_t> hiddenPids;
    for (const auto& application : platform.workspace().runningApplications())
        if (application) {
            applications.emplace(
                application->pid(),
                SwitcherInventory::Application{application->localizedName().value_or(""),
                                               application->activationPolicy() == platform::ActivationPolicy::regular});
            // Gathered in the same pass as the table, to pick the hidden applications' windows out
            // of the runtime list below.
            if (application->isHidden()) hiddenPids.insert(application->pid());
        }
    // Hidden applications' windows and minimized windows, which the on-screen list lacks.
    std::vector<SwitcherInventory::Row> hidden;
    std::vector<WindowInfo> minimized;
    if (const std::optional<RuntimeWindows> runtime =
            environment_.runtimeWindows ? environment_.runtimeWindows() : std::nullopt) {
        hidden = SwitcherInventory::hiddenRows(runtime->all, hiddenPids);
        minimized = runtime->minimized;
    }
    // The titles read at earlier openings stand in until this opening's read.
    const std::map<std::uint32_t, std::string> noTitles;
    *displays = SwitcherInventory::assemble(std::move(*displays), onScreen, hidden, minimized, applications,
                                            environment_.titles ? environment_.titles->titles() : noTitles);
    // The pointer goes through the same flip as the screens' rectangles in displays(); unflipped
    // it could be matched with the wrong display.
    const auto pointer = flip->windowServerPoint(platform.pointerInput().location());
    const auto here = SwitcherInventory::pointerDisplay(*displays, pointer);
    if (!here) return std::nullopt;
    // Points into the vector inside `displays`, so it is good only until that vector is moved into
    // the state at the end.
    const SwitcherDisplay* display = nullptr;
    for (const SwitcherDisplay& candidate : *displays)
        if (candidate.id == *here) display = &candidate;
    if (!display) return std::nullopt;
    // The size is copied out before the move below, not read through `display` in the same
    // expression, where the vector might already have been moved from.
    const SwitcherSize screen{display->desk.w, display->desk.h};
    return SwitcherState(std::move(*displays), *here, SwitcherFeatures::all(), screen);
}

// Asked anew at each use, so a permission given or taken away while the switcher runs counts at
// the next picture, title or note.
bool SwitcherController::captureAllowed() const {
    return !environment_.backgroundTest && environment_.platform.windowCapture().accessAllowed();
}

int SwitcherController::contentsNotesShown() const {
    return environment_.preference ? count(environment_.preference(notesKey)) : 0;
}

// Reads the state, takes the keyboard, fills the model and shows the panel, in that order, then
// starts the slower reads. Being open already, it leaves the running switcher as it is; hotKey()
// does the stepping then.
void SwitcherController::open(bool backwards) {
    if (environment_.backgroundTest || open_) return;
    // The platform announces no change of trust: a takeover waiting for it reads it anew
    // each time the user reaches for the switcher.
    if (status_.pendingCommand) accessibilityChanged(environment_.platform.accessibility().isProcessTrusted());
    std::optional<SwitcherState> state = read();
    if (!state) return;
    // Numbers of the windows that read() found. rememberedMinimized() leaves these out, so a
    // window does not get two cards.
    std::set<std::uint32_t> known;
    for (const SwitcherDisplay& display : state->displays)
        for (const SwitcherWindow& window : display.windows) known.insert(window.id);
    state->addMinimized(rememberedMinimized(known));
    const int count = static_cast<int>(state->items().size());
    if (count > 0) {
        const auto strip = SwitcherStripGeometry::layout(count, state->maxInnerWidth);
        // Kept after closing: refreshInBackground() takes its pictures at the size the cards had
        // here. With no cards there is no layout and the earlier size stands.
        lastCardSize_ = {strip.cardWidth, strip.thumbHeight};
    }
    // Opening backwards should land on the last card. Of five cards, a selection at 1 steps to 0
    // and is then moved to 4; one at 0 wraps to 4 by itself. A single card stays at 0.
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
    // Nothing of this opening is in the model or on the screen yet, so a refused grab can simply
    // return.
    if (grabbed != platform::KeyboardGrabResult::grabbed) return;
    const SwitcherDisplay* display = state->display(state->here);
    // Copied by value, because `display` points into `state`, which is moved into the model before
    // the panel is shown.
    const zavorovu::Rect frame = display ? display->desk : zavorovu::Rect{};
    const bool allowed = captureAllowed();
    model_.dark = environment_.platform.appearance().current().dark;
    model_.reduceMotion = environment_.platform.workspace().accessibilityDisplayShouldReduceMotion();
    // Starts from the pictures kept in the thumbnail cache, for windows found by this reading
    // alone, so cards have something to show until new captures arrive. Without the permission it
    // stays empty.
    model_.thumbnails.clear();
    if (allowed && environment_.thumbnails)
        for (const auto& [id, image] : environment_.thumbnails->images())
            if (known.contains(id)) model_.thumbnails.emplace(id, image);
    model_.closing.clear();
    model_.hoverArmed = false;
    // The note is for someone without the permission who has seen it fewer than contentsNoteLimit
    // times; close() does the counting.
    model_.contentsNote = !allowed && contentsNotesShown() < contentsNoteLimit;
    motion_.prepareOpening();
    model_.state = std::move(*state);
    hoverOrigin_.reset();
    sticky_ = false;
    pendingMark_.clear();
    // Set once the model is filled. Key events, the poll and the callbacks of the reads check it
    // first, and panel.show() and the motion come after it.
    open_ = true;
    // close() measures from here whether the note was up long enough to count.
    openedAt_ = environment_.scheduler.uptime();
    // The timer of the last closing may still be waiting to let the panel go.
    release_.cancel();
    environment_.panel.show(model_, frame);
    motion_.open();
    // Reading the held modifiers at an interval notices that Alt was let go even when no key event
    // told of it.
    poll_ = environment_.scheduler.every(modifierPoll, "switcher.modifiers", [weak] {
        if (auto self = weak.lock()) (*self)->poll();
    });
    // A quick tap: Alt is already up, so the selection is taken at once, with nothing read.
    if (!environment_.platform.keyboardGrab().heldModifiers().contains(triggerModifiers())) {
        commitSelection();
        return;
    }
    refreshContent();
}

// Starts two independent reads for the state now shown: pictures of the cards' windows, then
// titles and minimized windows. Both answer through callbacks, possibly after the user has moved
// on. It also runs after a slide and a cross-fade, when other cards may be showing.
void SwitcherController::refreshContent() {
    if (!model_.state) return;
    const SwitcherState& current = *model_.state;
    std::weak_ptr<SwitcherController*> weak = self_;
    const std::vector<SwitcherItem> items = current.items();
    if (environment_.thumbnails && captureAllowed() && !items.empty()) {
        // The selected window first.
        std::vector<SwitcherWindow> windows;
        const std::optional<SwitcherItem> selected = current.selected();
        if (selected && selected->window) windows.push_back(*selected->window);
        for (const SwitcherItem& item : items)
            if (item.window && !(selected && selected->window && selected->window->id == item.window->id))
                windows.push_back(*item.window);
        // The same layout call as in open(), with the present number of items, so the pictures are
        // asked for at the size of the cards.
        const auto strip = SwitcherStripGeometry::layout(static_cast<int>(items.size()), current.maxInnerWidth);
        // Pictures are first gathered in heldThumbnails_ and shown together, instead of redrawing
        // the panel for each. The flag is set before capture() so that a picture arriving at once
        // is held too.
        holdingThumbnails_ = true;
        heldThumbnails_.clear();
        environment_.thumbnails->capture(
            windows, {strip.cardWidth, strip.thumbHeight}, SwitcherThumbnails::openMinimumAge,
            SwitcherThumbnails::openParallel,
            [weak](std::uint32_t window, const QImage& image) {
                auto self = weak.lock();
                // A capture can end after the switcher has closed; its picture is then dropped
                // here.
                if (!self || !(*self)->open_) return;
                SwitcherController& controller = **self;
                if (controller.holdingThumbnails_) {
                    controller.heldThumbnails_[window] = image;
                    return;
                }
                // Asked before the assignment, which would make every window look known. A
                // window's first picture is announced to the motion; a newer one just replaces the
                // old.
                const bool arrived = !controller.model_.thumbnails.contains(window);
                controller.model_.thumbnails[window] = image;
                if (arrived) controller.motion_.capturesArrived({window});
                controller.environment_.panel.update(controller.model_);
            },
            [weak] {
                if (auto self = weak.lock()) (*self)->releaseHeldThumbnails();
            });
        // Bounds the wait: the held pictures come out at the end of the capture or after
        // thumbnailHold, whichever is first. Later ones go straight to the panel.
        holdTimer_ = environment_.scheduler.after(thumbnailHold, "switcher.thumbnails.hold", [weak] {
            if (auto self = weak.lock()) (*self)->releaseHeldThumbnails();
        });
    }
    if (!environment_.titles) return;
    const std::int32_t own = environment_.platform.workspace().ownProcessIdentifier();
    std::vector<std::int32_t> pids;
    // Adds a process once, keeping the order of first sight, and leaves out our own.
    const auto add = [&pids, own](std::int32_t pid) {
        if (pid != own && std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
    };
    for (const SwitcherDisplay& display : current.displays)
        for (const SwitcherWindow& window : display.windows) add(window.pid);
    // Off-screen windows of applications that are not hidden: minimized ones among them.
    if (const std::optional<RuntimeWindows> runtime =
            environment_.runtimeWindows ? environment_.runtimeWindows() : std::nullopt) {
        std::set<std::int32_t> hidden;
        for (const auto& application : environment_.platform.workspace().runningApplications())
            if (application && application->isHidden()) hidden.insert(application->pid());
        for (const WindowInfo& window : runtime->all)
            if (!window.onScreen && !hidden.contains(window.pid)) add(window.pid);
    }
    // The processes asked about travel with the callback: rememberMinimized() needs them to tell
    // an application with no minimized windows left from one that was not asked.
    const std::set<std::int32_t> scanned(pids.begin(), pids.end());
    environment_.titles->refresh(pids, [weak, scanned](const auto& titles, const auto& minimized) {
        auto self = weak.lock();
        if (!self || !(*self)->open_ || !(*self)->model_.state) return;
        SwitcherController& controller = **self;
        // Copied from the model when the answer arrives, not when it was asked for, so keys
        // pressed meanwhile are not undone.
        SwitcherState state = *controller.model_.state;
        // With window contents the window list's own titles stand.
        if (!controller.captureAllowed()) state.updateTitles(titles);
        std::map<std::int32_t, std::string> names;
        for (const auto& application : controller.environment_.platform.workspace().runningApplications())
            if (application && application->activationPolicy() == platform::ActivationPolicy::regular)
                names.emplace(application->pid(), application->localizedName().value_or(""));
        std::vector<SwitcherWindow> windows;
        for (const SwitcherTitleReader::Minimized& found : minimized) {
            const auto name = names.find(found.pid);
            // A window whose application is gone or is not a regular one gets no card.
            if (name == names.end()) continue;
            SwitcherWindow window;
            window.id = found.id;
            window.pid = found.pid;
            window.bounds = found.bounds;
            // An untitled window goes by its application's name.
            window.title = found.title.empty() ? name->second : found.title;
            window.appName = name->second;
            window.state = SwitcherWindowState::minimized;
            windows.push_back(std::move(window));
        }
        controller.rememberMinimized(minimized, scanned);
        state.addMinimized(windows);
        controller.publish(std::move(state));
    });
}

// Reached both from the end of the capture and from the hold timer. The first to come clears the
// flag and the second finds nothing to do.
void SwitcherController::releaseHeldThumbnails() {
    if (!holdingThumbnails_) return;
    holdingThumbnails_ = false;
    holdTimer_.cancel();
    if (open_ && !heldThumbnails_.empty()) {
        std::vector<std::uint32_t> arrived;
        for (auto& [id, image] : heldThumbnails_) {
            // Has to come before the assignment in the next line, after which the window would be
            // found and the motion would hear of no arrivals.
            if (!model_.thumbnails.contains(id)) arrived.push_back(id);
            model_.thumbnails[id] = std::move(image);
        }
        motion_.capturesArrived(arrived);
        environment_.panel.update(model_);
    }
    // Also reached when the switcher has closed meanwhile: the held pictures are then dropped
    // unshown.
    heldThumbnails_.clear();
}

// Replaces what was known of the scanned processes with what the scan found, leaving the others
// alone. With window 7 of process 100 and window 8 of process 200 known, a scan of 100 that finds
// window 9 leaves 8 and 9.
void SwitcherController::rememberMinimized(const std::vector<SwitcherTitleReader::Minimized>& minimized,
                                           const std::set<std::int32_t>& scanned) {
    std::erase_if(knownMinimized_, [&](const auto& entry) { return scanned.contains(entry.second.pid); });
    for (const SwitcherTitleReader::Minimized& window : minimized) knownMinimized_[window.id] = window;
    if (knownMinimized_.size() <= minimizedLimit) return;
    // Past the cap the newest read alone stays, all of it; of a number read twice, the
    // last entry.
    knownMinimized_.clear();
    for (const SwitcherTitleReader::Minimized& window : minimized) knownMinimized_[window.id] = window;
}

// Gives cards for windows found minimized earlier, so an opening need not wait for the new scan.
// Entries that the window list no longer bears out are forgotten on the way.
std::vector<SwitcherWindow> SwitcherController::rememberedMinimized(const std::set<std::uint32_t>& known) {
    if (knownMinimized_.empty()) return {};
    platform::Platform& platform = environment_.platform;
    // Asked without the on-screen filter, since minimized windows are missing from the filtered
    // list.
    const auto list = platform.windowServer().windowList({});
    std::set<std::uint32_t> stillMinimized;
    // An entry that does not say whether it is on screen counts as off screen and stays. If the
    // list could not be read, it is taken as empty and all the remembered windows are forgotten
    // below.
    for (const platform::WindowListEntry& entry : list.value_or(std::vector<platform::WindowListEntry>{}))
        if (entry.number && knownMinimized_.contains(*entry.number) && entry.onScreen != true)
            stillMinimized.insert(*entry.number);
    std::erase_if(knownMinimized_, [&](const auto& entry) { return !stillMinimized.contains(entry.first); });
    std::map<std::int32_t, std::string> names;
    // Windows of hidden applications are left out of the result but stay in knownMinimized_, so
    // they can come back at a later opening.
    for (const auto& application : platform.workspace().runningApplications())
        if (application && application->activationPolicy() == platform::ActivationPolicy::regular &&
            !application->isHidden())
            names.emplace(application->pid(), application->localizedName().value_or(""));
    std::vector<SwitcherWindow> windows;
    for (const auto& [id, found] : knownMinimized_) {
        if (known.contains(id)) continue;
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
    return windows;
}

// Refreshes the application that was left, not the one that came forward, after a short delay.
void SwitcherController::applicationActivated(std::optional<std::int32_t> pid) {
    const std::optional<std::int32_t> previous = lastFrontPID_;
    // Updated ahead of the checks below, so the front application is followed even while the
    // switcher is open or background refreshing is off.
    lastFrontPID_ = pid;
    if (!previous || (pid && *pid == *previous) ||
        *previous == environment_.platform.workspace().ownProcessIdentifier() || !refreshesInBackground() || open_)
        return;
    std::weak_ptr<SwitcherController*> weak = self_;
    // A quick run through applications refreshes the last one left. Going from A to B plans a
    // refresh of A; going on to C within the delay drops it and plans one of B.
    pendingBackgroundRefresh_.cancel();
    pendingBackgroundRefresh_ =
        environment_.scheduler.after(backgroundRefreshDelay, "switcher.background", [weak, left = *previous] {
            if (auto self = weak.lock()) (*self)->refreshInBackground(left);
        });
}

void SwitcherController::refreshInBackground(std::int32_t pid) {
    // Asked again, because the setting may have changed or the switcher opened during the delay.
    // The same goes for the application, which may have quit or been hidden.
    if (!refreshesInBackground() || open_) return;
    platform::Platform& platform = environment_.platform;
    const auto application = platform.workspace().runningApplication(pid);
    if (!application || application->isTerminated() || application->isHidden() ||
        application->activationPolicy() != platform::ActivationPolicy::regular)
        return;
    if (environment_.thumbnails && captureAllowed()) {
        const auto list = platform.windowServer().windowList({.onScreenOnly = true, .excludeDesktopElements = true});
        std::vector<SwitcherWindow> windows;
        if (list)
            for (const SwitcherInventory::Row& row :
                 SwitcherInventory::onScreenRows(*list, platform.workspace().ownProcessIdentifier()))
                if (row.pid == pid) {
                    SwitcherWindow window;
                    window.id = row.id;
                    window.pid = pid;
                    window.bounds = row.bounds;
                    windows.push_back(std::move(window));
                }
        // The list may be empty, when the application has no window on screen.
        environment_.thumbnails->refreshInBackground(windows, lastCardSize_);
    }
    if (!environment_.titles) return;
    std::weak_ptr<SwitcherController*> weak = self_;
    environment_.titles->refreshInBackground(pid, [weak, pid](const auto& minimized) {
        // Naming just this process keeps the remembered windows of the others. An empty answer
        // clears what was known of this one.
        if (auto self = weak.lock()) (*self)->rememberMinimized(minimized, {pid});
    });
}

void SwitcherController::schedulePrewarm(double delay) {
    std::weak_ptr<SwitcherController*> weak = self_;
    prewarm_ = environment_.scheduler.after(delay, "switcher.prewarm", [weak] {
        auto self = weak.lock();
        // Looked up when the timer fires, not when it is set: hot keys given up during the delay
        // make the prewarming needless.
        if (self && (*self)->registered_) (*self)->prewarm();
    });
}

// Lets the panel prepare itself on a made-up state with one window, so that work is not left to
// the first opening.
void SwitcherController::prewarm() {
    if (open_) return;
    std::optional<std::vector<SwitcherDisplay>> displays = this->displays();
    if (!displays || displays->empty()) return;
    SwitcherDisplay& first = displays->front();
    SwitcherWindow placeholder;
    placeholder.pid = environment_.platform.workspace().ownProcessIdentifier();
    placeholder.title = "Wharfline";
    placeholder.appName = "Wharfline";
    // Inset by 200 on each side: a desk of 1440 by 900 gives a window of 1040 by 500.
    placeholder.bounds = {first.desk.x + 200, first.desk.y + 200, first.desk.w - 400, first.desk.h - 400};
    first.windows = {placeholder};
    // `first` refers into `displays`, so the frame and the id are copied before the vector is
    // moved into the state.
    const zavorovu::Rect frame = first.desk;
    const std::string here = first.id;
    const SwitcherSize screen{frame.w, frame.h};
    // A copy, so the made-up window does not get into the model that the real openings use.
    SwitcherViewModel model = model_;
    model.state = SwitcherState(std::move(*displays), here, SwitcherFeatures::all(), screen);
    environment_.panel.prewarm(model, frame);
}

void SwitcherController::poll() {
    if (!open_) return;
    modifiersChanged(environment_.platform.keyboardGrab().heldModifiers());
}

void SwitcherController::keyEvent(const platform::KeyEvent& event) {
    if (!open_) return;
    // The modifiers of a release are those before it: a released Alt is read anew.
    if (!event.pressed && event.keyCode < 0) poll();
    // open_ is asked again because the poll above may have committed the selection and closed the
    // switcher.
    if (inputContext_ && open_ && model_.state && model_.state->mode == SwitcherMode::search) {
        // The input method has the first word on every key while the search is typed in.
        std::weak_ptr<SwitcherController*> weak = self_;
        // The answer may come later, so the event is copied into the callback. If the switcher has
        // closed by then, ownKey() drops it.
        inputContext_->offer(event, [weak, event](bool taken) {
            if (auto self = weak.lock(); self && !taken) (*self)->ownKey(event);
        });
        return;
    }
    ownKey(event);
}

// Lets presses through to key(). A key without a code still counts if it carries text, as it can
// be typed into the search; one with neither is ignored.
void SwitcherController::ownKey(const platform::KeyEvent& event) {
    if (!open_ || !event.pressed) return;
    if (event.keyCode < 0 && event.text.empty()) return;
    key(event.keyCode, event.modifiers, event.text, event.dead);
}

void SwitcherController::openInputMethod() {
    std::weak_ptr<SwitcherController*> weak = self_;
    inputContext_ = environment_.platform.inputMethod().open({
        .commit =
            [weak](const std::string& text) {
                if (auto self = weak.lock()) (*self)->commitComposed(text);
            },
        .preedit =
            [weak](const platform::Preedit& preedit) {
                if (auto self = weak.lock()) (*self)->showComposing(preedit);
            },
    });
}

// Clears the unfinished text along with the context, or it would stay in the search field after
// the search has ended.
void SwitcherController::closeInputMethod() {
    inputContext_.reset();
    model_.preedit = {};
    model_.preeditCaret = 0;
}

// Takes finished text from the input method and puts it in at the caret, the same way as typed
// letters. Text that arrives after the search has ended is dropped.
void SwitcherController::commitComposed(const std::string& text) {
    if (!open_ || !model_.state || model_.state->mode != SwitcherMode::search) return;
    SwitcherSearchText edit = SwitcherSearchText::at(model_.state->query, model_.caret);
    edit.insert(text);
    editQuery(std::move(edit));
}

void SwitcherController::showComposing(const platform::Preedit& preedit) {
    if (!open_ || !model_.state || model_.state->mode != SwitcherMode::search) return;
    // An unchanged report causes no redraw.
    if (model_.preedit == preedit.text && model_.preeditCaret == preedit.caret) return;
    model_.preedit = preedit.text;
    // The caret is held within the text: position 9 in a text of 4 bytes becomes 4.
    model_.preeditCaret = std::min(preedit.caret, preedit.text.size());
    environment_.panel.update(model_);
}
// Turns a key into a changed copy of the state and an effect. An open display picker takes the key
// first, then the search field, then the commands of the strip and the map. Branches that return
// without apply() leave the model's selection and mode alone.
void SwitcherController::key(std::int64_t keyCode, platform::ModifierFlags modifiers, const std::string& text,
                             bool dead) {
    if (!open_ || !model_.state) return;
    using Kind = SwitcherEffect::Kind;
    SwitcherState state = *model_.state;
    const bool shift = modifiers.contains(platform::Modifier::shift);
    SwitcherEffect effect = SwitcherEffect::of(Kind::none);
    if (state.sendPick) {
        const std::optional<int> number = digit(keyCode);
        std::optional<std::string> target;
        // Our own display is not a target, so its number acts like a wrong key: the picker closes
        // and nothing is sent.
        if (number)
            for (const SwitcherDisplay& display : state.displays)
                if (display.number == *number && display.id != state.here) {
                    target = display.id;
                    break;
                }
        if (target) {
            effect = state.send(target);
        } else {
            // A key that names no target is used up by closing the picker and does not run its
            // usual command.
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
        // Strip: by rows; map: between the cards as drawn; search: over the strip's grid.
        const SwitcherCenters centers = state.mode == SwitcherMode::strip ? SwitcherCenters{}
                                        : state.mode == SwitcherMode::map ? SwitcherLayout::mapCenters(state)
                                                                          : state.stripCenters();
        // Taken by value, so the spatial search starts from the card selected before the move,
        // whatever state.arrow() does to the selection.
        const int from = state.selection;
        return state.arrow(direction, [&](SwitcherArrow a) { return SwitcherSpatial::target(from, centers, a); });
    };
    const auto enterSearch = [&] {
        // From here on letting go of Alt no longer commits, as hands leave it to type. It is set
        // even where searching is not available.
        sticky_ = true;
        if (!state.features.has(SwitcherFeature::search)) return SwitcherEffect::of(Kind::none);
        state.mode = SwitcherMode::search;
        state.sendPick = false;
        state.query.clear();
        model_.caret = 0;
        // The old selection was an index into another list.
        state.selection = 0;
        openInputMethod();
        return SwitcherEffect::of(Kind::crossFade);
    };
    if (state.mode == SwitcherMode::search) {
        switch (keyCode) {
            case 36:
            case 76: effect = shift ? state.bring() : state.commit(); break;
            case tabKey: effect = tab(); break;
            case 53:
                // Leaves the search and not the switcher; the same key closes it from the strip.
                // sticky_ stays set, so Alt being up does not commit the selection at once.
                closeInputMethod();
                state.mode = SwitcherMode::strip;
                state.view = state.here;
                state.query.clear();
                state.selection = 0;
                effect = SwitcherEffect::of(Kind::crossFade);
                break;
            case 125: effect = arrow(SwitcherArrow::down); break;
            case 126: effect = arrow(SwitcherArrow::up); break;
            default: {
                // The held keyboard types into the search field through its layout; a dead
                // key's mark goes onto the next letter.
                SwitcherSearchText edit = SwitcherSearchText::at(state.query, model_.caret);
                const bool command = modifiers.contains(platform::Modifier::command);
                // A waiting accent is given up when the caret moves or text is deleted, or it
                // would land on a letter typed somewhere else.
                if (keyCode == backspaceKey || keyCode == forwardDeleteKey || keyCode == 123 || keyCode == 124 ||
                    keyCode == homeKey || keyCode == endKey)
                    pendingMark_.clear();
                if (keyCode == backspaceKey) {
                    edit.backspace();
                } else if (keyCode == forwardDeleteKey) {
                    edit.deleteForward();
                } else if (keyCode == 123) {
                    edit.left();
                } else if (keyCode == 124) {
                    edit.right();
                } else if (keyCode == homeKey) {
                    edit.home();
                } else if (keyCode == endKey) {
                    edit.end();
                } else if ((keyCode == vKey && command) || (keyCode == insertKey && shift)) {
                    // Ctrl+V and Shift+Insert paste what the clipboard holds as text.
                    const std::optional<std::string> pasted =
                        environment_.clipboardText ? environment_.clipboardText() : std::nullopt;
                    // With no text on the clipboard the key is used up with no change.
                    if (!pasted) return;
                    edit.insert(*pasted);
                } else if (dead) {
                    // The mark waits for the next letter and nothing is shown for it yet.
                    pendingMark_ = text;
                    return;
                } else if (command) {
                    // Reached after the paste check above, so Ctrl+V still works while other
                    // shortcuts do not type their letter.
                    return;
                } else if (!text.empty() && static_cast<unsigned char>(text.front()) >= 0x20) {
                    // Control characters below 0x20 are kept out. The cast in the check matters
                    // for UTF-8: "é" starts with byte 0xC3, 195 as unsigned but negative as a
                    // signed char, which would be refused. Taking the mark also empties it, so one
                    // accent goes onto one letter.
                    edit.insert(composedText(text, std::exchange(pendingMark_, {})));
                } else if (const auto symbol = platform::x11KeySym(keyCode);
                           text.empty() && symbol && *symbol >= 0x20 && *symbol < 0x7f) {
                    // Reached by keys that came without text. The symbol was checked to be
                    // printable ASCII, so it fits one char.
                    char typed = static_cast<char>(*symbol);
                    // The symbol does not carry Shift, so letters are raised here: 'a' is 97, less
                    // 97 plus 65 gives 'A'. Digits and signs stay as they are.
                    if (shift && typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
                    edit.insert(std::string(1, typed));
                } else {
                    return;
                }
                // editQuery() copies the model's state itself and publishes it, so the local
                // `state` and `effect` are dropped by the return.
                editQuery(std::move(edit));
                return;
            }
        }
        apply(std::move(state), effect);
        return;
    }
    switch (keyCode) {
        case 0: effect = state.toggleMap(); break;
        // No display is given here, while the picker above and pickTarget() pass the chosen one.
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
            // Digits jump to a card here; with the picker open they were taken as display numbers
            // before this point. Any other key leaves the effect at none.
            if (const auto number = digit(keyCode)) effect = state.jump(*number);
            break;
    }
    apply(std::move(state), effect);
}

// Commits the selection once the trigger modifiers are up. It holds back in the search, in the
// display picker and after sticky_ is set, where the hands have to be free of Alt.
void SwitcherController::modifiersChanged(platform::ModifierFlags modifiers) {
    if (!open_ || sticky_ || !model_.state) return;
    if (model_.state->sendPick || model_.state->mode == SwitcherMode::search) return;
    if (modifiers.contains(triggerModifiers())) return;
    commitSelection();
}

// Puts a new state into the model and shows it. The parameter is a value, so callers can hand over
// a changed copy of the very state replaced here.
void SwitcherController::publish(SwitcherState state) {
    const std::optional<SwitcherState> before = std::move(model_.state);
    model_.state = std::move(state);
    // After the assignment: the motion gets the old state as an argument while the model already
    // holds the new one.
    if (open_) motion_.follow(before);
    if (open_) environment_.panel.update(model_);
}

// The one path for a changed state with an effect: the state is shown first, then the effect acts
// on it.
void SwitcherController::apply(SwitcherState state, const SwitcherEffect& effect) {
    // Has to precede publish(), because it hands the motion the outgoing state, which is still in
    // the model at this point.
    if (effect.kind == SwitcherEffect::Kind::slide) motion_.slide(effect.direction, model_.state);
    publish(std::move(state));
    if (model_.state && model_.state->mode == SwitcherMode::map) loadWallpapers();
    // Last, since it may close the switcher and so clear the state that the lines above use.
    perform(effect);
}

void SwitcherController::loadWallpapers() {
    if (!environment_.wallpapers || !model_.state) return;
    std::weak_ptr<SwitcherController*> weak = self_;
    environment_.wallpapers->load(model_.state->displays, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Counted even while closed; only the redraw needs an open panel.
        ++(*self)->model_.wallpaperTick;
        if ((*self)->open_) (*self)->environment_.panel.update((*self)->model_);
    });
}

void SwitcherController::commitSelection() {
    if (!model_.state) {
        close();
        return;
    }
    SwitcherState state = *model_.state;
    const SwitcherEffect effect = state.commit();
    publish(std::move(state));
    perform(effect);
}

// Carries out an effect after its state has been published. Commit, bring, send and dismiss end
// the switcher, the others leave it open.
void SwitcherController::perform(const SwitcherEffect& effect) {
    using Kind = SwitcherEffect::Kind;
    std::weak_ptr<SwitcherController*> weak = self_;
    switch (effect.kind) {
        case Kind::commit: {
            // Ahead of close(), which clears the state that the toast is made from.
            if (model_.state && effect.item) commitToast(*model_.state, *effect.item);
            close();
            // An item without a window ends the switcher with nothing to switch to.
            if (!effect.item || !effect.item->window || !environment_.switchTo) return;
            const SwitcherWindow window = *effect.item->window;
            auto log = environment_.log;
            // The coroutine goes on after this block has ended, so it captures nothing: captures
            // live in the lambda object, which is gone by then, while parameters are kept in the
            // coroutine's own frame. The workspace is passed by reference and has to outlive the
            // task.
            auto run = [](platform::Task<WindowActionResult> task, SwitcherWindow window,
                          platform::Workspace& workspace,
                          std::function<void(const ActivationLogMessage&)> log) -> platform::Task<void> {
                const WindowActionResult result = co_await std::move(task);
                // The window could not be keyed: its application comes forward at least.
                if (result.kind == WindowActionResult::Kind::failed)
                    if (const auto application = workspace.runningApplication(window.pid);
                        application && !application->isTerminated())
                        workspace.activate(*application, {});
                // Logged for a failed switch as well, with the result's text.
                if (log) log(ActivationLogMessage::switcherSwitch(window.pid, window.id, result.text()));
            };
            platform::start(environment_.scheduler, run(environment_.switchTo(window), window,
                                                        environment_.platform.workspace(), std::move(log)));
            return;
        }
        case Kind::quit: {
            if (!effect.item || !effect.item->window) return;
            const SwitcherWindow window = *effect.item->window;
            const auto application = environment_.platform.workspace().runningApplication(window.pid);
            if (!application) return;
            environment_.platform.workspace().terminate(*application);
            if (model_.state) {
                SwitcherState state = *model_.state;
                // The application's cards go at once, without waiting for it to end. The switcher
                // stays open on what is left.
                state.remove(window.pid);
                publish(std::move(state));
            }
            if (environment_.toast) environment_.toast->show(zavorovu::LF("Quit %@", {window.appName}));
            return;
        }
        case Kind::closeWindow: {
            if (!effect.item || !effect.item->window) return;
            const SwitcherWindow window = *effect.item->window;
            // The card is marked as closing and stays in the state while runClose() works; the
            // mark is cleared at the next opening if not before.
            model_.closing.insert(window.id);
            motion_.closeCards();
            if (open_) environment_.panel.update(model_);
            platform::start(environment_.scheduler, runClose(weak, window));
            return;
        }
        case Kind::bring:
        case Kind::send: {
            if (!effect.item || !effect.item->window || !model_.state) return;
            const SwitcherState& state = *model_.state;
            const bool bringing = effect.kind == Kind::bring;
            // Bringing goes from the item's display to ours, sending from ours to the chosen one.
            // If either is not in the state, nothing happens and the switcher stays open.
            const SwitcherDisplay* from = state.display(bringing ? effect.item->display : state.here);
            const SwitcherDisplay* to = state.display(bringing ? state.here : effect.to);
            if (!from || !to) return;
            const SwitcherWindow window = *effect.item->window;
            // Copies, because `from` and `to` point into the model's state, which close() clears
            // before the move begins.
            const SwitcherDisplay source = *from;
            const SwitcherDisplay target = *to;
            const bool reduceMotion = model_.reduceMotion;
            close();
            if (bringing)
                bring(window, source, target, reduceMotion);
            else
                send(window, source, target, reduceMotion);
            return;
        }
        case Kind::slide: refreshContent(); return;
        case Kind::crossFade:
            motion_.crossFade();
            refreshContent();
            return;
        case Kind::dismiss: close(); return;
        case Kind::bump: motion_.bump(effect.direction); return;
        case Kind::none:
        // publish() has already redrawn the panel for these.
        case Kind::render: return;
    }
}

// Ends an opening from any point; a second call does nothing. The work under way is cancelled,
// then the keyboard is given back and the panel hidden.
void SwitcherController::close() {
    if (!open_) return;
    // Cleared first, so a callback set off by the steps below finds the switcher closed and stays
    // out.
    open_ = false;
    // A note that stayed up long enough counts as shown once more.
    if (!captureAllowed() && model_.contentsNote &&
        environment_.scheduler.uptime() - openedAt_ >= contentsNoteMinimum && environment_.setPreference)
        environment_.setPreference(notesKey, std::to_string(contentsNotesShown() + 1));
    poll_.cancel();
    holdTimer_.cancel();
    closeInputMethod();
    if (environment_.thumbnails) environment_.thumbnails->cancel();
    if (environment_.titles) environment_.titles->cancel();
    // After the cancelling above, pictures still held belong to no opening and are dropped.
    holdingThumbnails_ = false;
    heldThumbnails_.clear();
    environment_.platform.keyboardGrab().release();
    environment_.panel.hide();
    motion_.stop();
    // References and pointers into the state end here, so callers that go on after close() work on
    // copies.
    model_.state.reset();
    std::weak_ptr<SwitcherController*> weak = self_;
    // The panel is kept for keepTime, so an opening soon after finds it ready; open() then cancels
    // this timer.
    release_ = environment_.scheduler.after(keepTime, "switcher.release", [weak] {
        if (auto self = weak.lock()) (*self)->release();
    });
}

void SwitcherController::release() {
    if (open_) return;
    environment_.panel.release();
    // Pictures the cache has let go of since stay no longer for the panel's sake.
    model_.thumbnails.clear();
    if (environment_.released) environment_.released();
}

// The state carries the displays' places as they were at opening, so it is dropped instead of
// being fitted to the new screens.
void SwitcherController::screensChanged() { close(); }

// Moves the selection with no effect to carry out. `index` counts in the state's items(), as in
// activate().
void SwitcherController::select(int index) {
    if (!open_ || !model_.state || model_.state->selection == index) return;
    SwitcherState state = *model_.state;
    state.selection = index;
    publish(std::move(state));
}

void SwitcherController::activate(int index, bool bringHere) {
    if (!open_ || !model_.state) return;
    SwitcherState state = *model_.state;
    if (state.sendPick) {
        // The click only closes the picker.
        state.sendPick = false;
        publish(std::move(state));
        return;
    }
    state.selection = index;
    const std::optional<SwitcherItem> selected = state.selected();
    // Bringing makes sense for a window on another display; one that is already here is committed
    // as by a plain click. With no item selected, the choice is left to state.bring().
    const bool elsewhere = !selected || selected->display != state.here;
    const SwitcherEffect effect = bringHere && elsewhere ? state.bring() : state.commit();
    apply(std::move(state), effect);
}

void SwitcherController::dismiss() { close(); }

void SwitcherController::turnOnContents() {
    // The note is not offered again.
    if (environment_.setPreference) environment_.setPreference(notesKey, std::to_string(contentsNoteLimit));
    // Comes before the request, so the keyboard is no longer held when the permission is asked
    // for.
    close();
    if (environment_.requestCapture) environment_.requestCapture();
}

// The text comes without a caret, so the caret goes to its end, counted in bytes.
void SwitcherController::queryChanged(const std::string& text) { editQuery({text, text.size()}); }

void SwitcherController::editQuery(SwitcherSearchText edit) {
    if (!open_ || !model_.state || model_.state->mode != SwitcherMode::search) return;
    // With the same text only the caret can have moved: the panel is redrawn, while the selection
    // stays where it is.
    if (model_.state->query == edit.text) {
        if (model_.caret == edit.caret) return;
        model_.caret = edit.caret;
        environment_.panel.update(model_);
        return;
    }
    // Set before apply(), whose redraw then shows the new text and caret together.
    model_.caret = edit.caret;
    SwitcherState state = *model_.state;
    state.query = std::move(edit.text);
    // A new query gives another list, in which the old index would point at an unrelated card; the
    // first match is taken instead.
    state.selection = 0;
    apply(std::move(state), SwitcherEffect::of(SwitcherEffect::Kind::render));
}

// The click's counterpart to a digit in the display picker: both end in state.send() with the
// chosen display.
void SwitcherController::pickTarget(const std::string& display) {
    if (!open_ || !model_.state) return;
    SwitcherState state = *model_.state;
    const SwitcherEffect effect = state.send(display);
    apply(std::move(state), effect);
}

// Arms hovering once the pointer has really moved, as the panel may open right under a pointer at
// rest.
void SwitcherController::pointerMoved(zavorovu::Point location) {
    if (!open_ || model_.hoverArmed) return;
    if (!hoverOrigin_) {
        // The first report only sets the origin, which open() clears for each opening.
        hoverOrigin_ = location;
        return;
    }
    // Measured in a straight line from the origin, so small trembling back and forth does not add
    // up. A move of 3 across and 4 down counts as 5, and the distance has to be exceeded, not just
    // reached.
    if (std::hypot(location.x - hoverOrigin_->x, location.y - hoverOrigin_->y) > hoverDistance)
        model_.hoverArmed = true;
}

}  // namespace veskadock
