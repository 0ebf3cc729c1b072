/*
 * Shows a strip of window pictures beside a hovered Dock icon and decides how long it stays.
 * hovered arms a delay, then show lists the application's windows on the queue, captures them one
 * after another and hands the result to present; a failed or empty run is repeated up to a last
 * attempt. Answers from the queue pass through stale, so a run whose hover has ended or been
 * replaced changes nothing on screen. While the strip is up, watchPointer runs at an interval and
 * closes it once the pointer has left the icon, the strip and the way between them for too long.
 * Timer and queue callbacks hold a weak pointer to life_ and do nothing once the controller is
 * gone.
 */
#include "VeskaDock/hover/WindowPreviewController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/WindowCapture.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Point;
using zavorovu::Rect;

namespace {

// Borders count as inside on all four sides. A NaN coordinate fails each comparison, so an unknown
// pointer position lies in no rectangle.
bool contains(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

// Rectangles that merely touch give 0. Spans of 0 to 100 and 80 to 200 overlap by 20; spans of 0
// to 50 and 80 to 200 give -30, which is why the signs are tested before multiplying.
double overlapArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

// The sign tells on which side of a the vector b lies, 0 meaning the same line; heading relies on
// this.
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// One run of listing and capturing, shared by its callbacks, while attempt_ points at the current
// run. Owner, screen and limit are copied at the start, so a late answer can be compared with what
// is hovered by then.
struct WindowPreviewController::Attempt {
    std::string owner;
    int number = 0;
    std::int32_t pid = 0;
    std::set<std::int32_t> pids;
    platform::Screen screen;
    Rect display;  // window-server space
    int limit = 1;
    bool cancelled = false;
    // Set when the list or any picture could not be had. The run still ends with what it
    // collected, but it is tried again and may not replace a fuller strip.
    bool hadFailure = false;
    std::vector<platform::CapturableWindow> order;
    // Index into order of the window to take after current; it moves on whether or not the capture
    // succeeds.
    std::size_t next = 0;
    platform::CapturableWindow current;
    std::vector<WindowPreview> collected;
};

WindowPreviewController::WindowPreviewController(Environment environment) : environment_(std::move(environment)) {}

// Releasing life_ turns off the callbacks still waiting in the queue or the scheduler, since they
// test it before they use this object.
WindowPreviewController::~WindowPreviewController() {
    if (attempt_) attempt_->cancelled = true;
    life_.reset();
}

double WindowPreviewController::now() const { return environment_.scheduler ? environment_.scheduler->uptime() : 0; }

// Without a source the position is NaN, which counts as outside of every rectangle instead of as
// the corner at 0, 0.
Point WindowPreviewController::pointer() const {
    return environment_.pointer ? environment_.pointer() : Point{std::nan(""), std::nan("")};
}

// Asked for once and then kept for the controller's lifetime.
double WindowPreviewController::titleLine() {
    if (!titleLine_) titleLine_ = environment_.titleLine ? environment_.titleLine() : 14.0;
    return *titleLine_;
}

void WindowPreviewController::log(const std::string& line) const {
    if (environment_.log) environment_.log(line);
}

std::optional<std::string> WindowPreviewController::instanceOf(std::int32_t pid) const {
    return environment_.instance ? environment_.instance(pid) : std::nullopt;
}

void WindowPreviewController::refresh(const std::map<std::string, std::string>& preferences) {
    namespace prefs = zavorovu::AppPreferences;
    showDelay_ = prefs::windowPreviewDelay(preferences);
    // The capture permission is read here and kept in active_, so a change of permission takes
    // effect at the next refresh. Switching off also closes a strip that is showing.
    active_ = prefs::windowPreviews(preferences) && !environment_.backgroundTest && environment_.capture &&
              environment_.queue && environment_.capture->accessAllowed();
    if (!active_) close();
}

// --- The hand-off from the name label ---

void WindowPreviewController::hovered(const std::string& key, std::int32_t pid, const Rect& icon, Edge edge,
                                      Reach reach, std::function<void()> hideName) {
    if (!active_) return;
    // The same item again, for example after its icon moved: the anchor is brought up to date and
    // the clocks start over, but the running capture or the open strip is left alone.
    if (owner_ && *owner_ == key && pid_ == pid) {
        icon_ = icon;
        edge_ = edge;
        reach_ = std::move(reach);
        outsideSince_.reset();
        aimOrigin_ = pointer();
        endAim();
        return;
    }
    // Has to come before the new values are stored, because it clears the owner, the reach and the
    // label callback of the previous item.
    close();
    owner_ = key;
    pid_ = pid;
    instance_ = instanceOf(pid);
    icon_ = icon;
    edge_ = edge;
    reach_ = std::move(reach);
    hideName_ = std::move(hideName);
    scheduleCapture(showDelay_, 0);
}

bool WindowPreviewController::showing(const std::string& key) const { return owner_ == key && panelShown(); }

// The pointer left the item. An open strip stays, for the pointer may be on its way to it, and
// watchPointer decides about closing; if nothing is shown yet, the whole hover is dropped.
void WindowPreviewController::released(const std::string& key) {
    if (owner_ != key) return;
    if (panelShown())
        cancelCapture();
    else
        close();
}

void WindowPreviewController::withdrawn(const std::string& scope) {
    // Keys begin with their scope and a slash. The slash keeps the scope "a1" from matching a key
    // such as "a10/x".
    if (owner_ && owner_->starts_with(scope + "/")) close();
}

// Tells whether the Dock of this scope should count p as its own: on the open strip, on the icon
// it was opened from, or in the corridor between the two.
bool WindowPreviewController::holdsDock(const std::string& scope, Point p) const {
    if (!owner_ || !owner_->starts_with(scope + "/") || !panelShown() || !panelFrame_) return false;
    return contains(*panelFrame_, p) || contains(presentedIcon_, p) ||
           inCorridor(p, *panelFrame_, presentedIcon_, dockFrame(), edge_);
}

// Tells whether another item, reached while a strip is open, should wait because the pointer seems
// to be crossing it on the way to the strip. On true the retry is kept and called after a wait; on
// false any earlier retry is dropped and the caller can go ahead.
bool WindowPreviewController::holdsAim(const std::string& key, std::function<void()> retry) {
    if (!owner_ || key == *owner_ || !panelShown() || !panelFrame_ || !aimOrigin_) {
        endAim();
        return false;
    }
    const Point p = pointer();
    const double t = now();
    // Set only when no aim is running, so crossing several icons in one movement does not extend
    // the allowance with each of them.
    if (!aimStarted_) aimStarted_ = t;
    const Rect panel = *panelFrame_;
    // On the strip itself the aim has succeeded, and neither the time nor the direction is tested.
    if (!contains(panel, p)) {
        if (t - *aimStarted_ > aimAllowance || !heading(p, *aimOrigin_, panel, edge_)) {
            endAim();
            return false;
        }
    }
    aimRetry_ = std::move(retry);
    if (!aimTimer_.isPending() && environment_.scheduler) {
        // Waits for what is left of the allowance, but at least 0.01 seconds, so an allowance
        // already used up does not ask for a zero or negative delay, and at most aimRetryLimit.
        const double wait = std::min(std::max(*aimStarted_ + aimAllowance - t, 0.01), aimRetryLimit);
        std::weak_ptr<int> life = life_;
        aimTimer_ = environment_.scheduler->after(wait, "window previews aim", [this, life] {
            if (life.expired()) return;
            aimTimer_.release();
            // The pointer arrived on the strip, so the item it crossed on the way is forgotten.
            if (panelShown() && panelFrame_ && contains(*panelFrame_, pointer())) return endAim();
            // Moved out before the call, because the retry may come back into holdsAim and store a
            // new one, which clearing afterwards would lose.
            std::function<void()> again = std::move(aimRetry_);
            aimRetry_ = nullptr;
            if (again) again();
        });
    }
    return true;
}

// Drops a waiting retry without calling it. aimOrigin_ stays, so a new aim can still be measured
// from it.
void WindowPreviewController::endAim() {
    aimTimer_.cancel();
    aimRetry_ = nullptr;
    aimStarted_.reset();
}

// --- Scheduling and closing ---

void WindowPreviewController::scheduleCapture(double delay, int attempt) {
    // A pending start is replaced, never left to run beside the new one.
    showTimer_.cancel();
    if (!environment_.scheduler) return;
    // The callback captures this, so it needs a way to notice that the controller is gone; the
    // weak pointer expires with life_.
    std::weak_ptr<int> life = life_;
    showTimer_ = environment_.scheduler->after(delay, "window previews show", [this, life, attempt] {
        if (life.expired()) return;
        showTimer_.release();
        show(attempt);
    });
}

// Work already on the queue is not interrupted. Its answer arrives later and is turned away by
// stale, since the run is marked cancelled and is no longer the current one. An open strip is
// untouched.
void WindowPreviewController::cancelCapture() {
    showTimer_.cancel();
    captureDeadline_.cancel();
    if (attempt_) attempt_->cancelled = true;
    attempt_.reset();
    pendingPreviews_.clear();
}

// Ends the hover altogether: capture, timers, strip and owner. The panel is only hidden and serves
// again for the next strip.
void WindowPreviewController::close() {
    cancelCapture();
    watchTimer_.cancel();
    shownPreviewIDs_.clear();
    shownPreviews_.clear();
    if (panel_) panel_->hide();
    panelFrame_.reset();
    layout_ = {};
    hovered_.reset();
    hideName_ = nullptr;
    owner_.reset();
    reach_ = {};
    outsideSince_.reset();
    aimOrigin_.reset();
    // Taken out before endAim, which would discard it. It is posted rather than called, so it runs
    // after the caller has finished; hovered, for one, stores its new owner right after this
    // close.
    std::function<void()> retry = std::move(aimRetry_);
    aimRetry_ = nullptr;
    endAim();
    if (retry && environment_.scheduler) {
        std::weak_ptr<int> life = life_;
        environment_.scheduler->post("window previews retry", [life, retry = std::move(retry)] {
            if (!life.expired()) retry();
        });
    }
}

// Handles a click on a picture. Title, frame and process are copied from the shown previews first,
// because close empties that list; the window is raised only after the strip is gone.
void WindowPreviewController::open(std::uint32_t window) {
    const std::int32_t pid = pid_;
    const std::optional<std::string> instance = instance_;
    Opened opened{pid, window, {}, {}};
    for (const WindowPreview& preview : shownPreviews_)
        if (preview.id == window) {
            opened.title = preview.title;
            opened.frame = preview.frame;
            // The strip can hold windows of several processes of one application, so the picture's
            // own process is preferred to the hovered one.
            if (preview.pid > 0) opened.pid = preview.pid;
        }
    close();
    // A process id the system gave to a later run is not the application that was hovered.
    if (instance && instanceOf(pid) != instance) {
        log("Window preview click for an application that is gone");
        return;
    }
    if (environment_.raise) environment_.raise(opened);
}

std::optional<Rect> WindowPreviewController::panelFrame() const { return panelShown() ? panelFrame_ : std::nullopt; }

// --- The capture attempts ---

std::optional<platform::Screen> WindowPreviewController::iconScreen() const {
    if (!environment_.screens) return std::nullopt;
    const std::vector<platform::Screen> screens = environment_.screens();
    // The right and upper borders are excluded below, so a centre on the line between two screens
    // belongs to one of them: with screens at 0 to 1440 and 1440 to 2880, x = 1440 is on the
    // second.
    const Point centre{icon_.midX(), icon_.midY()};
    for (const auto& screen : screens)
        if (centre.x >= screen.frame.minX() && centre.x < screen.frame.maxX() && centre.y >= screen.frame.minY() &&
            centre.y < screen.frame.maxY())
            return screen;
    // For an icon whose centre is on no screen, such as one partly slid off the edge, the screen
    // with the largest overlap is taken. Without any overlap there is no result.
    std::optional<platform::Screen> best;
    double largest = 0;
    for (const auto& screen : screens)
        if (const double area = overlapArea(screen.frame, icon_); area > largest) {
            largest = area;
            best = screen;
        }
    return best;
}

// Finds the part of the icon that is really drawn, so the strip can be placed against the visible
// artwork and not against transparent padding. An empty picture, or one without a pixel at least
// half opaque, gives the whole icon.
Rect WindowPreviewController::artworkFrame(const QImage& image, const Rect& icon, double inset) {
    if (image.isNull() || !(image.width() > 0) || !(image.height() > 0)) return icon;
    // The search runs on a reduced 64 x 64 copy, so its cost does not depend on the picture's size
    // and the result is exact to 1/64 of a side.
    constexpr int side = 64;
    const QImage alpha = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int firstRow = side, lastRow = -1, firstColumn = side, lastColumn = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (qAlpha(alpha.pixel(x, y)) >= 128) {
                firstRow = std::min(firstRow, y);
                lastRow = std::max(lastRow, y);
                firstColumn = std::min(firstColumn, x);
                lastColumn = std::max(lastColumn, x);
            }
    if (lastRow < 0) return icon;
    const Rect r{icon.x + inset * icon.w, icon.y + inset * icon.h, icon.w - 2 * inset * icon.w,
                 icon.h - 2 * inset * icon.h};
    // The picture is fitted into the icon with its proportions kept. A 128 x 128 picture in a 64 x
    // 64 icon at 0, 0 without inset has s = 0.5; opaque columns 4 to 59 and rows 8 to 55 then give
    // x 4, y 64 - 55 - 1 = 8, width 56 and height 48.
    const double s = std::min(r.w / image.width(), r.h / image.height());
    const double wf = image.width() * s, hf = image.height() * s;
    // Rows run down the picture, y up the screen.
    return {r.midX() - wf / 2 + wf * firstColumn / side, r.midY() - hf / 2 + hf * (side - lastRow - 1) / side,
            wf * (lastColumn + 1 - firstColumn) / side, hf * (lastRow + 1 - firstRow) / side};
}

// The item may cover more than the icon's rectangle, so its own test is asked as well, as long as
// there is an owner.
bool WindowPreviewController::isOverIcon(Point point) const {
    if (contains(icon_, point)) return true;
    return owner_ && reach_.overItem && reach_.overItem(point);
}

// Starts a capture run, number counting from 0. If the pointer has left the icon by now, or the
// screen or the coordinate conversion cannot be had, nothing starts and no retry is arranged.
void WindowPreviewController::show(int number) {
    if (!owner_ || !active_ || !isOverIcon(pointer())) return;
    const std::optional<platform::Screen> screen = iconScreen();
    const std::optional<platform::CoordinateFlip> flip =
        environment_.flip ? environment_.flip() : std::optional<platform::CoordinateFlip>();
    if (!screen || !flip || !environment_.queue || !environment_.capture) return;
    // Window frames in the list are in the window server's space, so the display is converted to
    // it before preferredWindowIndices compares the two.
    const Rect display = flip->windowServerRect(screen->frame);
    if (!(display.w > 0) || !(display.h > 0)) return;
    pendingPreviews_.clear();
    if (attempt_) attempt_->cancelled = true;
    auto run = std::make_shared<Attempt>();
    run->owner = *owner_;
    run->number = number;
    run->pid = pid_;
    run->pids = environment_.applicationPIDs ? environment_.applicationPIDs(pid_) : std::set<std::int32_t>{};
    // The hovered process belongs to the set even when nothing lists the application's other
    // processes.
    run->pids.insert(pid_);
    run->screen = *screen;
    run->display = display;
    // An open strip keeps its first anchor in present, so the room for pictures is measured from
    // there and not from where the icon is now.
    const Rect artwork = panelShown() ? presentedArtwork_ : icon_;
    run->limit = previewCount(availableWidth(screen->visibleFrame, artwork, edge_));
    attempt_ = run;
    // Started before the window list is requested, so the deadline covers a list that does not
    // come back as well as a slow picture.
    startCaptureDeadline(run);
    std::weak_ptr<int> life = life_;
    platform::WindowCapture* capture = environment_.capture;
    environment_.queue->async([capture] { return capture->capturableWindows(); },
                              [this, life, run](std::optional<std::vector<platform::CapturableWindow>> list) {
                                  if (!life.expired()) listed(run, std::move(list));
                              });
}

// Each callback of a run asks this before acting. A run is out of date when it was cancelled or
// replaced, when previews were switched off, when another item is hovered, or when the pointer is
// no longer over the icon, even if it has moved onto the strip.
bool WindowPreviewController::stale(const Attempt& attempt) const {
    return attempt.cancelled || attempt_.get() != &attempt || !active_ || owner_ != attempt.owner ||
           !isOverIcon(pointer());
}

void WindowPreviewController::listed(const std::shared_ptr<Attempt>& run,
                                     std::optional<std::vector<platform::CapturableWindow>> list) {
    if (stale(*run)) return;
    // No list at all is a failure, whereas a list without suitable windows ends the run normally
    // with no pictures; the flag keeps the two apart.
    if (!list) {
        log("Window list unavailable");
        run->hadFailure = true;
        return finish(run);
    }
    std::vector<platform::CapturableWindow> candidates;
    std::set<std::uint32_t> seen;
    for (auto& window : *list) {
        // Windows whose size scaled refuses are dropped here. captureNext and captured rely on
        // that, as they use its result without testing it.
        if (!run->pids.contains(window.pid) || window.level != 0 || !scaled(window.frame.w, window.frame.h)) continue;
        // A window number listed twice is taken once, so the strip does not show the same window
        // in two places.
        if (!seen.insert(window.number).second) continue;
        candidates.push_back(std::move(window));
    }
    std::vector<Rect> frames;
    for (const auto& window : candidates) frames.push_back(window.frame);
    for (const std::size_t index : preferredWindowIndices(frames, run->display))
        run->order.push_back(candidates[index]);
    if (run->order.empty()) return finish(run);
    captureNext(run);
}

// Takes one window per call; captured calls it again, which makes the loop. Only pictures obtained
// count towards the limit, so a window that fails is made up for by the next in order.
void WindowPreviewController::captureNext(const std::shared_ptr<Attempt>& run) {
    if (run->next >= run->order.size() || static_cast<int>(run->collected.size()) >= run->limit) return finish(run);
    run->current = run->order[run->next++];
    const std::optional<Scaled> size = scaled(run->current.frame.w, run->current.frame.h);
    std::weak_ptr<int> life = life_;
    platform::WindowCapture* capture = environment_.capture;
    environment_.queue->async([capture, window = run->current.number,
                               size = *size] { return capture->capture(window, size.pixelsWide, size.pixelsHigh); },
                              [this, life, run](QImage image) {
                                  if (!life.expired()) captured(run, std::move(image));
                              });
}

void WindowPreviewController::captured(const std::shared_ptr<Attempt>& run, QImage image) {
    if (stale(*run)) return;
    if (image.isNull()) {
        log("Window capture failed");
        run->hadFailure = true;
    } else {
        const Scaled size = *scaled(run->current.frame.w, run->current.frame.h);
        run->collected.push_back({run->current.number, run->current.title, std::move(image), size.width, size.height,
                                  run->current.frame, run->current.pid});
        // A copy for captureDidTimeOut, which can show these pictures if a later window hangs.
        pendingPreviews_ = run->collected;
        // The deadline starts over with each picture obtained, so many windows that each answer in
        // time do not run into it together.
        startCaptureDeadline(run);
    }
    captureNext(run);
}

// Ends a run that was not overtaken: shows what it got and arranges another attempt if it got
// nothing or something failed.
void WindowPreviewController::finish(const std::shared_ptr<Attempt>& run) {
    if (stale(*run)) return;
    captureDeadline_.cancel();
    pendingPreviews_.clear();
    attempt_.reset();
    log("Window preview attempt " + std::to_string(run->number + 1) + " returned " +
        std::to_string(run->collected.size()) + " images");
    // Worked out before the pictures are moved away in the next statement, after which collected
    // can no longer be relied on.
    const bool retry = (run->collected.empty() || run->hadFailure) && run->number < lastAttempt;
    updatePresented(std::move(run->collected), run->screen, run->hadFailure);
    if (retry) scheduleCapture(retryDelay, run->number + 1);
}

void WindowPreviewController::startCaptureDeadline(const std::shared_ptr<Attempt>& run) {
    captureDeadline_.cancel();
    if (!environment_.scheduler) return;
    std::weak_ptr<int> life = life_;
    // The timer does not keep the run alive; if the run is gone when the deadline comes, there is
    // nothing to time out.
    std::weak_ptr<Attempt> weak = run;
    captureDeadline_ = environment_.scheduler->after(captureDeadline, "window previews deadline", [this, life, weak] {
        if (life.expired()) return;
        captureDeadline_.release();
        if (const auto run = weak.lock()) captureDidTimeOut(run);
    });
}

void WindowPreviewController::captureDidTimeOut(const std::shared_ptr<Attempt>& run) {
    // Marks the run first, so the capture that is still out finds it stale when it answers and
    // does not continue it.
    run->cancelled = true;
    if (attempt_ == run) attempt_.reset();
    std::vector<WindowPreview> taken = std::move(pendingPreviews_);
    pendingPreviews_.clear();
    // The tests of stale without its first two, which this method has itself just made true.
    if (!active_ || owner_ != run->owner || !isOverIcon(pointer())) return;
    const std::optional<platform::Screen> screen = iconScreen();
    if (!screen) return;
    log("Window preview attempt " + std::to_string(run->number + 1) + " timed out");
    // What was collected so far counts as partial, so it can open a strip or replace one that is
    // no longer than itself, but not a longer one.
    updatePresented(std::move(taken), *screen, true);
    // The next attempt starts at once, without retryDelay, as the deadline has already been waited
    // out.
    if (run->number < lastAttempt) show(run->number + 1);
}

void WindowPreviewController::updatePresented(std::vector<WindowPreview> previews, const platform::Screen& screen,
                                              bool hadFailure) {
    std::vector<std::uint32_t> ids;
    for (const auto& preview : previews) ids.push_back(preview.id);
    // An empty result never closes a shown strip, and a partial one after a failure never
    // replaces a fuller one.
    if (ids.empty() || ids == shownPreviewIDs_) return;
    // With three pictures shown, two from a failed run are ignored, while three others from it
    // replace the strip. Two from a run without failure also replace it, as a window may have
    // closed.
    if (hadFailure && ids.size() < shownPreviewIDs_.size()) return;
    present(std::move(previews), screen);
    // present can return without a panel, and then the ids must not be noted, or the next equal
    // result would be taken for already shown.
    if (panelShown()) shownPreviewIDs_ = std::move(ids);
}

void WindowPreviewController::present(std::vector<WindowPreview> previews, const platform::Screen& screen) {
    // Made at the first strip and kept. If none can be made, nothing is shown and the next result
    // tries again.
    if (!panel_) {
        if (!environment_.makePanel) return;
        panel_ = environment_.makePanel();
        if (!panel_) return;
        std::weak_ptr<int> life = life_;
        panel_->open = [this, life](std::uint32_t window) {
            if (!life.expired()) open(window);
        };
    }
    std::vector<WindowPreviewStrip::Picture> pictures;
    for (const auto& preview : previews) pictures.push_back({preview.id, preview.width, preview.height});
    WindowPreviewStrip::Layout layout = WindowPreviewStrip::layout(pictures, titleLine());
    // An open panel keeps its anchor while the icon moves on under it.
    if (!panelShown()) {
        presentedIcon_ = icon_;
        presentedArtwork_ = artworkFrame(reach_.artwork ? reach_.artwork() : QImage(), icon_, 0);
    }
    const Rect frame = placement(presentedArtwork_, layout.width, layout.height, edge_, screen.visibleFrame);
    layout_ = std::move(layout);
    panelFrame_ = frame;
    shownPreviews_ = std::move(previews);
    // Forgotten along with the old layout, so the next tick of watchPointer tells the panel afresh
    // which picture is under the pointer.
    hovered_.reset();
    panel_->show(shownPreviews_, layout_, frame);
    // The name label is hidden only now that the strip is up, so it stays visible throughout the
    // delay and the capture.
    if (hideName_) hideName_();
    const Point p = pointer();
    // heading measures from a point on the Dock's side of the strip. A pointer already on the
    // strip or past its near side is no such point and leaves the origin as it was.
    if (!contains(frame, p) && beyondNearSide(p, frame, edge_)) aimOrigin_ = p;
    // A strip replaced while open keeps its running timer; close cancels it.
    if (!watchTimer_.isPending() && environment_.scheduler) {
        std::weak_ptr<int> life = life_;
        watchTimer_ = environment_.scheduler->every(watchInterval, "window previews watch", [this, life] {
            if (!life.expired()) watchPointer();
        });
    }
}

// Runs at each tick while a strip is open: updates the highlighted picture, keeps the starting
// point of an aim current and closes the strip when the pointer has been away too long.
void WindowPreviewController::watchPointer() {
    if (!panel_ || !panelFrame_) return;
    const Point p = pointer();
    const Rect panel = *panelFrame_;
    if (const auto under = WindowPreviewStrip::hovered(layout_, p, panel); under != hovered_) {
        hovered_ = under;
        panel_->setHovered(under);
    }
    const Rect icon = presentedIcon_;
    const bool inside =
        contains(panel, p) || contains(icon, p) || inCorridor(p, panel, icon, dockFrame(), edge_) || isOverIcon(p);
    if (inside) {
        outsideSince_.reset();
        if (contains(panel, p)) {
            aimOrigin_.reset();
        } else if (beyondNearSide(p, panel, edge_)) {
            // The origin follows the pointer as long as it is on the icon or in the corridor, so a
            // later aim is judged from the last such place and starts with a fresh allowance.
            aimOrigin_ = p;
            endAim();
        }
        return;
    }
    const double t = now();
    // While the pointer is crossing other icons towards the strip, the time outside does not
    // count, but only until the aim's allowance is used up.
    if (aimStarted_ && t - *aimStarted_ <= aimAllowance && aimOrigin_ && heading(p, *aimOrigin_, panel, edge_)) {
        outsideSince_.reset();
        return;
    }
    // The first tick outside only starts the clock; a later one closes the strip once the
    // allowance is exceeded. Coming back inside in between resets it.
    if (!outsideSince_)
        outsideSince_ = t;
    else if (t - *outsideSince_ > outsideAllowance)
        close();
}

// --- The rules ---

int WindowPreviewController::previewCount(double availableWidth) {
    const double fits = (availableWidth - sideAllowance) / tilePitch;
    if (!std::isfinite(fits) || fits < 1) return 1;
    // Compared before the conversion, because a double beyond the range of int must not be cast to
    // it.
    if (fits >= mostPreviews) return mostPreviews;
    return static_cast<int>(fits);
}

// Beside a vertical Dock the strip has only the room from the artwork, less the gap, to the far
// side of the usable area. Otherwise it may use the full width.
double WindowPreviewController::availableWidth(const Rect& usable, const Rect& artwork, Edge edge) {
    switch (edge) {
        case Edge::left: return usable.maxX() - (artwork.maxX() + panelGap);
        case Edge::right: return artwork.minX() - panelGap - usable.minX();
        default: return usable.w;
    }
}

std::optional<WindowPreviewController::Scaled> WindowPreviewController::scaled(double width, double height) {
    // Written as negated comparisons, in which anything but a size above 1 is refused; the finite
    // test rejects NaN and infinity before the divisions below.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 1) || !(height > 1) || width > largestWindow ||
        height > largestWindow)
        return std::nullopt;
    // The tighter limit decides: a window four times as wide and twice as high as a picture may be
    // gets 0.25. The 1.0 keeps small windows at their own size instead of enlarging them.
    const double s =
        std::min({WindowPreviewStrip::widestPicture / width, WindowPreviewStrip::pictureHeight / height, 1.0});
    // A hair above the product, so that 1000 x 0.236 x 2 counts as the 472 it is.
    const auto pixels = [s](double side) {
        return std::max(1, static_cast<int>(std::floor(side * s * pixelFactor + 1e-9)));
    };
    // The capture size is in whole pixels, pixelFactor times the layout size, while the layout
    // size keeps its fractions.
    return Scaled{pixels(width), pixels(height), width * s, height * s};
}

// Places the strip on the side of the artwork that faces away from the Dock's edge, centred on the
// artwork, then moves it into the usable area. y grows upwards, so under a Dock at the top the
// strip hangs below the artwork.
Rect WindowPreviewController::placement(const Rect& a, double w, double h, Edge edge, const Rect& u) {
    double x = 0;
    double y = 0;
    switch (edge) {
        case Edge::top:
            x = a.midX() - w / 2;
            y = a.minY() - panelGap - h;
            break;
        case Edge::left:
            x = a.maxX() + panelGap;
            y = a.midY() - h / 2;
            break;
        case Edge::right:
            x = a.minX() - panelGap - w;
            y = a.midY() - h / 2;
            break;
        case Edge::bottom:
        case Edge::floating:
            x = a.midX() - w / 2;
            y = a.maxY() + panelGap;
            break;
    }
    // The minimum edge wins when the panel is larger than the area allows.
    x = std::max(u.minX() + screenMargin, std::min(x, u.maxX() - w - screenMargin));
    y = std::max(u.minY() + screenMargin, std::min(y, u.maxY() - h - screenMargin));
    return {x, y, w, h};
}

// Tells whether p lies in the area that widens or narrows steadily from the icon's side to the
// strip's near side. At the bottom edge, with an icon at x 100 to 140, a near line at 50 and a
// strip at x 20 to 220 from y 80, the height 65 gives t = 0.5 and allows x from 60 to 180.
bool WindowPreviewController::inCorridor(Point p, const Rect& f, const Rect& i, const Rect& d, Edge edge) {
    const bool vertical = edge == Edge::left || edge == Edge::right;
    double nearLine = 0;
    double farLine = 0;
    switch (edge) {
        case Edge::top:
            // Of the icon's and the Dock's inner sides, the one farther from the strip is taken,
            // so the corridor starts without a gap whichever of the two reaches further out.
            nearLine = std::max(i.minY(), d.minY());
            farLine = f.maxY();
            break;
        case Edge::left:
            nearLine = std::min(i.maxX(), d.maxX());
            farLine = f.minX();
            break;
        case Edge::right:
            nearLine = std::max(i.minX(), d.minX());
            farLine = f.maxX();
            break;
        case Edge::bottom:
        case Edge::floating:
            nearLine = std::min(i.maxY(), d.maxY());
            farLine = f.minY();
            break;
    }
    // Without any distance between the lines the division below would be by zero; there is no
    // corridor then.
    if (nearLine == farLine) return false;
    const double along = vertical ? p.x : p.y;
    const double t = (along - nearLine) / (farLine - nearLine);
    // The negated form also turns away NaN, the position of an unknown pointer.
    if (!(t >= 0 && t <= 1)) return false;
    const double across = vertical ? p.y : p.x;
    const double iMin = vertical ? i.minY() : i.minX();
    const double iMax = vertical ? i.maxY() : i.maxX();
    const double fMin = vertical ? f.minY() : f.minX();
    const double fMax = vertical ? f.maxY() : f.maxX();
    const double lo = iMin + t * (fMin - iMin);
    const double hi = iMax + t * (fMax - iMax);
    return across >= lo && across <= hi;
}

// Strictly on the Dock's side of the line through the strip's near edge; a point on the line is
// not beyond it. Only one axis is compared, so the point may be far off to the side.
bool WindowPreviewController::beyondNearSide(Point p, const Rect& f, Edge edge) {
    switch (edge) {
        case Edge::top: return p.y > f.maxY();
        case Edge::left: return p.x < f.minX();
        case Edge::right: return p.x > f.maxX();
        case Edge::bottom:
        case Edge::floating: return p.y < f.minY();
    }
    return false;
}

// Tells whether point lies in the triangle between origin and the two corners of the strip's near
// side, which means that the pointer is moving towards the strip.
bool WindowPreviewController::heading(Point point, Point origin, const Rect& f, Edge edge) {
    Point p1;
    Point p2;
    switch (edge) {
        case Edge::top:
            p1 = {f.minX(), f.maxY()};
            p2 = {f.maxX(), f.maxY()};
            break;
        case Edge::left:
            p1 = {f.minX(), f.minY()};
            p2 = {f.minX(), f.maxY()};
            break;
        case Edge::right:
            p1 = {f.maxX(), f.minY()};
            p2 = {f.maxX(), f.maxY()};
            break;
        case Edge::bottom:
        case Edge::floating:
            p1 = {f.minX(), f.minY()};
            p2 = {f.maxX(), f.minY()};
            break;
    }
    // An unmoved pointer sits on the triangle's own corner and would pass the test below, so it is
    // ruled out here.
    if (!beyondNearSide(origin, f, edge) || point == origin) return false;
    // Inside, the three products do not differ in sign. With corners 0, 100 and 100, 100 and the
    // origin 50, 0, the point 50, 50 gives -2500, -5000 and -2500 and is inside; the point 0, 10
    // gives 4500 first and -9000 second and is outside. A zero means the point is on a side's line
    // and does not rule it out.
    const double c1 = cross(minus(p1, origin), minus(point, origin));
    const double c2 = cross(minus(p2, p1), minus(point, p1));
    const double c3 = cross(minus(origin, p2), minus(point, p2));
    const bool negative = c1 < 0 || c2 < 0 || c3 < 0;
    const bool positive = c1 > 0 || c2 > 0 || c3 > 0;
    return !(negative && positive);
}

// Windows that overlap the display come first, the others after them, each group in its listed
// order. If only frames 1 and 2 of three overlap, the result is 1, 2, 0, so the limit on pictures
// cuts off windows elsewhere first.
std::vector<std::size_t> WindowPreviewController::preferredWindowIndices(const std::vector<Rect>& frames,
                                                                         const Rect& display) {
    std::vector<std::size_t> on;
    std::vector<std::size_t> off;
    for (std::size_t i = 0; i < frames.size(); ++i) (overlapArea(frames[i], display) > 0 ? on : off).push_back(i);
    on.insert(on.end(), off.begin(), off.end());
    return on;
}

}  // namespace veskadock
