/*
 * Keeps a list of displays, answers queries from it and turns edits into reconfigurations. Most
 * scripting methods hand an edit to change, which applies it to a copy of the layout or to the
 * open batch; commit then compares old and new screens to find the flags and sends them through
 * run and deliver. The first entry of the list is the primary display, so its order matters. The
 * layout mutex is never held while a callback runs, because a callback may query the displays
 * again. Screen-parameter observers are told through the scheduler instead.
 */
#include "Platform/sim/SimDisplays.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <tuple>

namespace platform::sim {

namespace {

std::string decimal(DisplayNumber display) { return std::to_string(display); }

bool isEmpty(const zavorovu::Rect& rect) { return rect.w == 0 && rect.h == 0; }

// Leaves the position out, since commit reports that separately as moved.
bool sameMode(const Screen& a, const Screen& b) {
    return a.frame.w == b.frame.w && a.frame.h == b.frame.h && a.backingScale == b.backingScale &&
           a.maximumFramesPerSecond == b.maximumFramesPerSecond;
}

// The union of the frames, as the set of distinct rectangles that make it up.
std::vector<zavorovu::Rect> shape(const std::vector<Screen>& screens) {
    std::vector<zavorovu::Rect> frames;
    for (const auto& screen : screens) frames.push_back(screen.frame);
    const auto less = [](const zavorovu::Rect& a, const zavorovu::Rect& b) {
        return std::tie(a.x, a.y, a.w, a.h) < std::tie(b.x, b.y, b.w, b.h);
    };
    // Sorting and dropping duplicates makes the result independent of display order and of
    // mirroring: two displays that share one frame count as a single rectangle, so swapping their
    // order isn't a change of shape.
    std::sort(frames.begin(), frames.end(), less);
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

const Screen* findScreen(const std::vector<Screen>& screens, DisplayNumber display) {
    for (const auto& screen : screens)
        if (screen.number == display) return &screen;
    return nullptr;
}

}  // namespace

SimDisplays::SimDisplays(ManualScheduler& scheduler, CallLog& log) : scheduler_(scheduler), log_(log) {}

SimDisplays::~SimDisplays() = default;

void SimDisplays::record(std::string name, std::string argument) const {
    log_.record("Displays", std::move(name), std::move(argument));
}

// The interface.

std::vector<Screen> SimDisplays::screens() const {
    record("screens");
    std::lock_guard lock(mutex_);
    return present(layout_);
}

std::optional<GlobalCoordinates> SimDisplays::globalCoordinates() const {
    record("globalCoordinates");
    std::lock_guard lock(mutex_);
    const auto screens = present(layout_);
    // The first screen is the primary one, whose frame the flip is built from; with no screens
    // there is nothing to build it from.
    if (screens.empty()) return std::nullopt;
    return GlobalCoordinates(CoordinateFlip::forPrimaryFrame(screens.front().frame), RootOffset(rootOrigin_));
}

void SimDisplays::setRootOrigin(zavorovu::Point origin) {
    {
        std::lock_guard lock(mutex_);
        // The root origin isn't part of the layout, so it takes effect at once even inside a
        // batch. Setting the same value again posts no notice.
        if (rootOrigin_ == origin) return;
        rootOrigin_ = origin;
    }
    notifyParameterObservers();
}

std::vector<DisplayNumber> SimDisplays::onlineDisplays() const {
    record("onlineDisplays");
    std::lock_guard lock(mutex_);
    std::vector<DisplayNumber> online;
    for (const auto& entry : layout_)
        if (entry.online) online.push_back(entry.screen.number);
    return online;
}

bool SimDisplays::isOnline(DisplayNumber display) const {
    record("isOnline", decimal(display));
    std::lock_guard lock(mutex_);
    const auto* entry = find(layout_, display);
    return entry && entry->online;
}

bool SimDisplays::isInMirrorSet(DisplayNumber display) const {
    record("isInMirrorSet", decimal(display));
    std::lock_guard lock(mutex_);
    const auto* entry = find(layout_, display);
    if (!entry) return false;
    // Both sides of a mirroring count: a display that shows another's picture, and one whose
    // picture is shown elsewhere.
    if (entry->mirrorOf) return true;
    return std::any_of(layout_.begin(), layout_.end(), [&](const Entry& other) { return other.mirrorOf == display; });
}

std::optional<DisplayNumber> SimDisplays::mirrorsDisplay(DisplayNumber display) const {
    record("mirrorsDisplay", decimal(display));
    std::lock_guard lock(mutex_);
    const auto* entry = find(layout_, display);
    return entry ? entry->mirrorOf : std::nullopt;
}

DisplayNumber SimDisplays::primaryDisplayInMirrorSet(DisplayNumber display) const {
    record("primaryDisplayInMirrorSet", decimal(display));
    std::lock_guard lock(mutex_);
    // Follows the links to the end: if 3 mirrors 2 and 2 mirrors 1, the answer for 3 is 1. A
    // display that mirrors nothing, or an unknown number, is returned as given.
    DisplayNumber primary = display;
    // Mirror sets form no cycles (mirror() refuses them), so the walk ends.
    while (const auto* entry = find(layout_, primary)) {
        if (!entry->mirrorOf) break;
        primary = *entry->mirrorOf;
    }
    return primary;
}

Cancellable SimDisplays::addReconfigurationCallback(ReconfigurationCallback callback) {
    record("addReconfigurationCallback");
    // The attempt is in the log even when it fails; the caller then gets an empty Cancellable and
    // the callback isn't kept. Callbacks registered earlier are unaffected.
    if (failRegistrations_) return {};
    return callbacks_.add(std::move(callback), [this] { record("removeReconfigurationCallback"); });
}

Cancellable SimDisplays::addScreenParametersObserver(std::function<void()> observer) {
    record("addScreenParametersObserver");
    return parameterObservers_->add(std::move(observer), [this] { record("removeScreenParametersObserver"); });
}

// Scripting.

DisplayNumber SimDisplays::addDisplay(Screen screen) {
    DisplayNumber number = screen.number;
    change([&](Layout& layout) {
        // Automatic numbers skip those taken by hand: with 1 and 2 connected, the counter moves
        // from 1 to 3, hands out 3 and stands at 4. It never goes back, so the number of a removed
        // display isn't handed out again automatically.
        if (number == 0) {
            while (find(layout, nextNumber_)) ++nextNumber_;
            number = nextNumber_++;
        } else if (find(layout, number)) {
            throw std::invalid_argument("display " + decimal(number) + " is already connected");
        }
        Entry entry;
        entry.screen = std::move(screen);
        entry.screen.number = number;
        if (entry.screen.name.empty()) entry.screen.name = "Display " + decimal(number);
        // The visible frame is stored as distances from the edges, so it follows later moves and
        // mode changes. A frame at (0, 0) of 1920 by 1080 with a visible frame at (0, 40) of 1920
        // by 1015 gives bottom 40, top 25 and zero at the sides.
        if (!isEmpty(entry.screen.visibleFrame)) {
            const auto& frame = entry.screen.frame;
            const auto& visible = entry.screen.visibleFrame;
            entry.insets = {visible.minX() - frame.minX(), visible.minY() - frame.minY(), frame.maxX() - visible.maxX(),
                            frame.maxY() - visible.maxY()};
        }
        layout.push_back(std::move(entry));
    });
    return number;
}

void SimDisplays::removeDisplay(DisplayNumber display) {
    change([&](Layout& layout) {
        // Called only for its exception when the number is unknown; erase_if would silently do
        // nothing. If the primary display goes, the next in the list takes its place.
        entry(layout, display);
        std::erase_if(layout, [&](const Entry& e) { return e.screen.number == display; });
    });
}

void SimDisplays::moveDisplay(DisplayNumber display, zavorovu::Point origin) {
    change([&](Layout& layout) {
        // Moving the primary display really moves the others, because commit shifts everything
        // back: with a second display at x 1920, placing the primary at x 100 leaves it at 0 and
        // the second at 1820. For a mirroring display this changes its own stored frame, which
        // shows only once it is unmirrored.
        auto& frame = entry(layout, display).screen.frame;
        frame.x = origin.x;
        frame.y = origin.y;
    });
}

void SimDisplays::setMode(DisplayNumber display, double width, double height, double backingScale,
                          std::optional<int> maximumFramesPerSecond) {
    change([&](Layout& layout) {
        auto& screen = entry(layout, display).screen;
        screen.frame.w = width;
        screen.frame.h = height;
        screen.backingScale = backingScale;
        // Without a given rate the display keeps the one it had.
        if (maximumFramesPerSecond) screen.maximumFramesPerSecond = *maximumFramesPerSecond;
    });
}

void SimDisplays::setPrimary(DisplayNumber display) {
    change([&](Layout& layout) {
        // The chosen entry goes to the front and the others keep their order: choosing the third
        // of 1, 2, 3 gives 3, 1, 2. The frames are left to commit, which moves the origin to the
        // new primary.
        const auto chosen = layout.begin() + (&entry(layout, display) - layout.data());
        std::rotate(layout.begin(), chosen, chosen + 1);
    });
}

void SimDisplays::mirror(DisplayNumber display, DisplayNumber source) {
    change([&](Layout& layout) {
        auto& mirroring = entry(layout, display);
        // Looked up only so that an unknown source throws before any link is made.
        entry(layout, source);
        // Walks from the source along its links and refuses if it meets the display itself. If 2
        // mirrors 1, asking 1 to mirror 2 walks 2, then 1, and throws. The loops in present and
        // primaryDisplayInMirrorSet rely on this to end.
        for (DisplayNumber walk = source;;) {
            if (walk == display) throw std::invalid_argument("display " + decimal(display) + " cannot mirror itself");
            const auto* next = find(layout, walk);
            if (!next || !next->mirrorOf) break;
            walk = *next->mirrorOf;
        }
        mirroring.mirrorOf = source;
    });
}

void SimDisplays::unmirror(DisplayNumber display) {
    change([&](Layout& layout) { entry(layout, display).mirrorOf.reset(); });
}

void SimDisplays::reconfigure(const std::function<void()>& changes) {
    // A nested call joins the outer batch, so only the outermost one commits.
    if (batch_) {
        changes();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Edits go to this copy until the end. Queries made inside the batch still read the layout
        // as it was before.
        batch_ = layout_;
    }
    try {
        changes();
    } catch (...) {
        // A throw discards the whole batch; the visible layout was never touched, and no callback
        // has gone out.
        batch_.reset();
        throw;
    }
    Layout next = std::move(*batch_);
    // The batch is closed before committing, so a callback that changes the displays starts a
    // reconfiguration of its own instead of writing into this one.
    batch_.reset();
    commit(std::move(next), Notice::reconfiguration);
}

void SimDisplays::setVisibleInsets(DisplayNumber display, Insets insets) {
    change([&](Layout& layout) { entry(layout, display).insets = insets; });
}

void SimDisplays::setName(DisplayNumber display, std::string name) {
    change([&](Layout& layout) { entry(layout, display).screen.name = std::move(name); });
}

void SimDisplays::setTopSafeAreaInset(DisplayNumber display, double inset) {
    change([&](Layout& layout) { entry(layout, display).screen.topSafeAreaInset = inset; });
}

void SimDisplays::setUuid(DisplayNumber display, std::optional<zavorovu::Uuid> uuid) {
    change([&](Layout& layout) { entry(layout, display).screen.uuid = uuid; }, Notice::none);
}

void SimDisplays::setUnit(DisplayNumber display, std::uint32_t unit) {
    change([&](Layout& layout) { entry(layout, display).screen.unit = unit; }, Notice::none);
}

void SimDisplays::setOnline(DisplayNumber display, bool online) {
    change([&](Layout& layout) { entry(layout, display).online = online; }, Notice::none);
}

void SimDisplays::sendCallbacks(const std::vector<std::pair<DisplayNumber, DisplayChanges>>& callbacks) {
    // Goes through run, so the chosen callback thread applies here too. The flags are sent exactly
    // as given, with no begin-configuration added.
    run([&] {
        for (const auto& [display, changes] : callbacks) deliver(display, changes);
    });
}

std::vector<SimDisplays::Delivery> SimDisplays::deliveries() const {
    std::lock_guard lock(deliveriesMutex_);
    return deliveries_;
}

// The model.

std::vector<Screen> SimDisplays::present(const Layout& layout) {
    std::vector<Screen> screens;
    for (const auto& entry : layout) {
        Screen screen = entry.screen;
        // Finds the display at the end of the mirror chain, whose frame is the one shown. The
        // entry's own frame stays stored and returns when the mirroring ends.
        const Entry* source = &entry;
        while (source->mirrorOf) {
            const auto* next = find(layout, *source->mirrorOf);
            if (!next) break;
            source = next;
        }
        screen.frame = source->screen.frame;
        const auto& frame = screen.frame;
        // The display's own insets are applied to the frame it shows, even when that frame comes
        // from its source.
        screen.visibleFrame = {frame.x + entry.insets.left, frame.y + entry.insets.bottom,
                               frame.w - entry.insets.left - entry.insets.right,
                               frame.h - entry.insets.bottom - entry.insets.top};
        screens.push_back(std::move(screen));
    }
    return screens;
}

const SimDisplays::Entry* SimDisplays::find(const Layout& layout, DisplayNumber display) {
    for (const auto& entry : layout)
        if (entry.screen.number == display) return &entry;
    return nullptr;
}

// Unlike find, this throws for an unknown number, which stops an edit before anything is
// committed.
SimDisplays::Entry& SimDisplays::entry(Layout& layout, DisplayNumber display) const {
    for (auto& entry : layout)
        if (entry.screen.number == display) return entry;
    throw std::invalid_argument("no display " + decimal(display));
}

void SimDisplays::change(const std::function<void(Layout&)>& edit, Notice notice) {
    // Inside a batch the notice is not used; reconfigure commits all the edits together as a
    // reconfiguration.
    if (batch_) {
        edit(*batch_);
        return;
    }
    Layout next;
    {
        std::lock_guard lock(mutex_);
        next = layout_;
    }
    // The edit works on a copy, so if it throws, the current layout stays as it was.
    edit(next);
    commit(std::move(next), notice);
}

// Puts the new layout in order, compares it with the current one, and installs it between the
// begin and end callbacks. All flags are worked out before the first callback runs.
void SimDisplays::commit(Layout next, Notice notice) {
    // A display whose source went away shows its own picture again.
    for (auto& entry : next)
        if (entry.mirrorOf && !find(next, *entry.mirrorOf)) entry.mirrorOf.reset();
    // The primary display's bottom-left corner stays the origin.
    if (!next.empty()) {
        // Uses the frame as shown, so a primary display that mirrors another is measured by its
        // source's frame. Every stored frame is then shifted alike, which keeps the displays'
        // places relative to each other.
        const auto primary = present(next).front().frame;
        if (primary.x != 0 || primary.y != 0)
            for (auto& entry : next) {
                entry.screen.frame.x -= primary.x;
                entry.screen.frame.y -= primary.y;
            }
    }

    std::vector<Screen> before;
    Layout previous;
    {
        std::lock_guard lock(mutex_);
        // The entries are kept beside the screens because the mirror links are read from them
        // below.
        previous = layout_;
        before = present(layout_);
    }
    const std::vector<Screen> after = present(next);
    if (notice == Notice::none) {
        std::lock_guard lock(mutex_);
        layout_ = std::move(next);
        return;
    }

    // Zero stands for no primary. No display has that number, since addDisplay replaces it, so the
    // first display ever added is reported as becoming the main one.
    const DisplayNumber primaryBefore = before.empty() ? 0 : before.front().number;
    const DisplayNumber primaryAfter = after.empty() ? 0 : after.front().number;
    const bool shapeChanged = shape(before) != shape(after);
    std::vector<std::pair<DisplayNumber, DisplayChanges>> ends;
    for (const auto& now : after) {
        DisplayChanges changes;
        const auto* was = findScreen(before, now.number);
        const auto* entryBefore = find(previous, now.number);
        const auto* entryAfter = find(next, now.number);
        // Only one of these branches applies: a display that is added, or starts or stops
        // mirroring, isn't also reported as moved or given a new mode, even if its frame differs.
        if (!was) {
            changes |= DisplayChange::added;
        } else if (entryBefore->mirrorOf != entryAfter->mirrorOf) {
            changes |= entryAfter->mirrorOf ? DisplayChange::mirror : DisplayChange::unmirror;
        } else {
            if (was->frame.x != now.frame.x || was->frame.y != now.frame.y) changes |= DisplayChange::moved;
            if (!sameMode(*was, now)) changes |= DisplayChange::setMode;
        }
        // Set for the display that gains the primary role and for the one that loses it. With 1 at
        // x 0 and 2 at x 1920, making 2 primary puts 2 at 0 and 1 at -1920, so both get moved, set
        // main and desktop shape changed.
        if ((now.number == primaryAfter) != (now.number == primaryBefore)) changes |= DisplayChange::setMain;
        // A change of shape alone doesn't bring in a display that is otherwise untouched.
        if (shapeChanged && !changes.isEmpty()) changes |= DisplayChange::desktopShapeChanged;
        if (!changes.isEmpty()) ends.emplace_back(now.number, changes);
    }
    // Removed displays come after the remaining ones, and they too get a begin and an end
    // callback.
    for (const auto& was : before)
        if (!findScreen(after, was.number)) {
            DisplayChanges changes = DisplayChange::removed;
            if (was.number == primaryBefore) changes |= DisplayChange::setMain;
            if (shapeChanged) changes |= DisplayChange::desktopShapeChanged;
            ends.emplace_back(was.number, changes);
        }

    // During the begin callbacks queries still give the old layout, and during the end callbacks
    // the new one. The lock covers just the swap; holding it longer would deadlock a callback that
    // asks for the screens.
    run([&] {
        for (const auto& [display, changes] : ends) deliver(display, DisplayChange::beginConfiguration);
        {
            std::lock_guard lock(mutex_);
            layout_ = std::move(next);
        }
        for (const auto& [display, changes] : ends) deliver(display, changes);
    });
    // Compares whole screens, so a new name or new insets reach these observers although they
    // produce no reconfiguration callback.
    if (before != after) notifyParameterObservers();
}

void SimDisplays::notifyParameterObservers() {
    // The task holds a weak pointer and not the sim itself, and locking it keeps the list alive
    // while the observers run. Notices aren't merged: two changes post two.
    scheduler_.post("screen parameters", [observers = std::weak_ptr(parameterObservers_)] {
        if (auto alive = observers.lock())
            alive->forEach([](const std::function<void()>& observer) {
                observer();
                return true;
            });
    });
}

void SimDisplays::run(const std::function<void()>& sequence) {
    if (callbackThread_ == CallbackThread::caller) {
        sequence();
        return;
    }
    // An exception that escaped a thread's function would end the process, so it is carried over
    // and thrown again in the caller. The join comes first, which makes the sequence complete on
    // either setting before run returns.
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            sequence();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

void SimDisplays::deliver(DisplayNumber display, DisplayChanges changes) {
    {
        // Recorded before the callbacks are called, so a delivery is listed even with nobody
        // registered. The lock is released first, which lets a callback read the deliveries.
        std::lock_guard lock(deliveriesMutex_);
        deliveries_.push_back({display, changes, std::this_thread::get_id(), scheduler_.uptime()});
    }
    callbacks_.forEach([&](const ReconfigurationCallback& callback) {
        callback(display, changes);
        return true;
    });
}

}  // namespace platform::sim
