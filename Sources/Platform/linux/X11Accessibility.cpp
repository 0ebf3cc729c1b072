/*
 * Answers accessibility calls about X clients from the ClientWindows view and turns changes of
 * that view into notifications. Calls that take an element start in resolve, which checks the
 * element and yields a Target; reads are answered from that Target and the view, while changes and
 * actions become messages to the root window, followed by a sync within the same time-out. In the
 * other direction, the signals of ClientWindows reach the on... handlers, which compare each
 * window with what known_ last held and call notify for the differences. Observers are held
 * weakly, and are detached when the service goes, so that clients may keep them longer.
 */
#include "Platform/linux/X11Accessibility.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <utility>

#include "Platform/linux/ProcessStat.h"
#include "Platform/linux/TextFiles.h"

namespace platform::x11 {

namespace {

// Process 0 keeps it apart from the elements of real processes. resolve has to compare with it
// before turning away pids of 0 or less.
const ax::Element systemWide(0, 1);

using SteadyClock = std::chrono::steady_clock;

// The time left of a call's time-out, shared by its round trips.
class Deadline {
public:
    // A negative time-out or NaN fails the comparison and counts as 0. Make the object before the
    // first round trip: with a time-out of 2 s and 0.5 s spent in resolve, left() has 1.5 s for
    // the sync.
    explicit Deadline(double timeout)
        : end_(SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                        std::chrono::duration<double>(timeout > 0 ? timeout : 0))) {}
    // Never negative: once the end has passed, callers get 0.
    double left() const { return std::max(0.0, std::chrono::duration<double>(end_ - SteadyClock::now()).count()); }

private:
    SteadyClock::time_point end_;
};

// EWMH: a request from a pager or taskbar, which the window manager obeys without
// second-guessing focus stealing.
constexpr std::uint32_t sourcePager = 2;
// ICCCM: the state WM_CHANGE_STATE asks for to minimize.
constexpr std::uint32_t iconicState = 3;
constexpr std::uint32_t northWestGravity = 1;

// Copies the characters, so the value does not depend on the storage behind the view.
ax::Value text(std::string_view value) { return ax::Value{std::string(value)}; }

std::vector<std::string> names(std::initializer_list<std::string_view> list) { return {list.begin(), list.end()}; }

// The right and bottom edges are outside: a frame at x 0 with width 100 holds 99.5 but not 100, so
// two windows side by side never both hold a point on their common edge.
bool contains(const zavorovu::Rect& rect, ax::Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The notifications the window manager's view lets us give. The ones of the system Dock's
// expose modes have nothing to come from here.
bool isSupported(std::string_view notification) {
    namespace n = ax::notification;
    // X11Observer::change turns down names that are not in this list. A name added here also needs
    // a notify call in one of the handlers below, or its registrations succeed and stay silent.
    for (const std::string_view supported :
         {n::windowCreated, n::focusedWindowChanged, n::mainWindowChanged, n::windowMiniaturized,
          n::windowDeminiaturized, n::elementDestroyed, n::moved, n::resized, n::titleChanged, n::applicationActivated,
          n::applicationDeactivated, n::applicationHidden, n::applicationShown})
        if (notification == supported) return true;
    return false;
}

// The kernel ends the name with a newline, which is cut off; without one, find gives npos and the
// whole text stays. An unreadable file gives an empty string, which the title attribute treats as
// no name.
std::string commandName(std::int32_t pid) {
    const std::string text = readTextFile("/proc/" + std::to_string(pid) + "/comm").value_or(std::string());
    return text.substr(0, text.find('\n'));
}

}  // namespace

// --- Observers

class X11Observer final : public ax::Observer {
public:
    // The start time goes with the pid because the system reuses pids: a later process with the
    // same number must not be taken for this one.
    X11Observer(X11Accessibility& service, std::int32_t pid, std::optional<std::uint64_t> startTime,
                ax::NotificationHandler handler)
        : service_(&service), pid_(pid), startTime_(startTime), handler_(std::move(handler)) {}

    std::int32_t pid() const override { return pid_; }
    ax::Error addNotification(const ax::Element& element, std::string_view notification, double timeout) override {
        return change(element, notification, timeout, true);
    }
    ax::Error removeNotification(const ax::Element& element, std::string_view notification, double timeout) override {
        return change(element, notification, timeout, false);
    }
    // Takes neither mutex, so a handler may call it on its own observer, and it does not wait for
    // a change() that is in a round trip.
    void invalidate() override { invalid_ = true; }

    // Whether a notification of process `pid` started at `current` (nothing: it has quit)
    // is for this observer's process.
    bool isOwnProcess(const std::optional<ProcessStat>& current) const {
        return !invalid_ && mayComeFrom(current, startTime_);
    }
    // A registration with reference 0, the application element, hears the notification for any
    // window of the process. The pid is not compared here; notify has already picked the observers
    // by it.
    bool hears(std::uint64_t reference, std::string_view notification) const {
        std::lock_guard lock(stateMutex_);
        const std::string name(notification);
        return registrations_.contains({reference, name}) || registrations_.contains({0, name});
    }
    // Main thread.
    void deliver(const ax::Element& element, const std::string& notification) const {
        // invalid_ is read again because a handler called earlier in the same notify may have
        // invalidated this observer. No mutex is held during the call, so the handler may call
        // back into the service.
        if (!invalid_ && handler_) handler_(element, notification);
    }
    // The service is going away; every later call fails.
    void detach() {
        // Waits for a change() in progress, which holds the same mutex while it uses service_.
        // Once this returns, the observer no longer touches the service.
        std::lock_guard lock(callMutex_);
        service_ = nullptr;
    }

private:
    ax::Error change(const ax::Element& element, std::string_view notification, double timeout, bool add) {
        // Held through the round trips, so registrations on one observer run one after another.
        // hears() takes only stateMutex_, which is locked at the very end, so notifications do not
        // wait for the server.
        std::lock_guard call(callMutex_);
        if (!service_ || invalid_) return ax::Error::invalidUIElementObserver;
        // Written as a negation so that NaN is refused too. The system-wide element fails the pid
        // test, since createObserver takes no pid of 0.
        if (!(timeout > 0) || element.isNull() || element.pid() != pid_) return ax::Error::illegalArgument;
        const auto target = service_->resolve(element, timeout);
        if (!target.ok()) return target.error();
        // Resolving shows that the element exists under this pid, not that the pid still belongs
        // to the process the observer was made for; the state and start time settle that.
        const auto current = readProcessStat(pid_);
        if (!current || !current->isRunning() || !isOwnProcess(current)) return ax::Error::invalidUIElement;
        // Tested after the element, so a dead element gives invalidUIElement even with an unknown
        // notification name.
        if (!isSupported(notification)) return ax::Error::notificationUnsupported;
        std::lock_guard lock(stateMutex_);
        // The pid can stay out of the key because it was found equal to pid_ above. The set
        // refuses duplicates, so adding the same pair twice reports notificationAlreadyRegistered,
        // and one removal is enough to end it.
        const std::pair<std::uint64_t, std::string> key{element.reference(), std::string(notification)};
        if (add)
            return registrations_.insert(key).second ? ax::Error::success : ax::Error::notificationAlreadyRegistered;
        return registrations_.erase(key) ? ax::Error::success : ax::Error::notificationNotRegistered;
    }

    std::mutex callMutex_;  // keeps the service from going away during a call
    // Guarded by callMutex_; null after detach().
    X11Accessibility* service_;
    const std::int32_t pid_;
    // The start time of the process it was made for; nothing when that had quit already.
    const std::optional<std::uint64_t> startTime_;
    const ax::NotificationHandler handler_;
    // Atomic because invalidate() sets it without a lock while other threads may be in change() or
    // deliver().
    std::atomic<bool> invalid_ = false;
    mutable std::mutex stateMutex_;
    // Element reference and notification name, guarded by stateMutex_.
    std::set<std::pair<std::uint64_t, std::string>> registrations_;
};

// --- The service

X11Accessibility::X11Accessibility(ClientWindows& windows) : windows_(windows), connection_(windows.connection()) {
    const auto hiddenState = connection_.ewmh()->_NET_WM_STATE_HIDDEN;
    // The present state is taken in before the signals are connected, so windows that are already
    // there are not announced as created and later changes have something to be compared with.
    for (const auto& window : windows_.windows()) known_[window.id] = knownOf(window);
    // First one entry for each process, then its state, so an application with many windows is
    // examined once.
    for (const auto& [id, known] : known_) hiddenApplications_[known.pid] = false;
    for (auto& [pid, hidden] : hiddenApplications_) hidden = isHiddenApplication(windows_.windowsOf(pid), hiddenState);
    // Seeding both means that a later signal naming the same window again announces neither an
    // activation nor a focus change.
    if (const auto active = windows_.window(windows_.activeWindow())) {
        activePid_ = active->pid;
        lastActive_[active->pid] = active->id;
    }

    // receiver_ is the context object of these connections: Qt runs the lambdas in its thread and
    // ends the connections when it is destroyed, which matters because they capture this.
    QObject::connect(&windows_, &ClientWindows::windowAdded, &receiver_,
                     [this](const ClientWindow& window) { onAdded(window); });
    QObject::connect(&windows_, &ClientWindows::windowRemoved, &receiver_,
                     [this](const ClientWindow& window) { onRemoved(window); });
    QObject::connect(&windows_, &ClientWindows::windowChanged, &receiver_,
                     [this](const ClientWindow& window, ClientChanges changes) { onChanged(window, changes); });
    // The signal's previous window is not needed: onActiveChanged compares processes, and
    // activePid_ remembers the last one.
    QObject::connect(&windows_, &ClientWindows::activeWindowChanged, &receiver_,
                     [this](xcb_window_t, xcb_window_t current) { onActiveChanged(current); });
}

X11Accessibility::~X11Accessibility() {
    // Strong references are collected under the lock and detached after it is released, since
    // detach() may have to wait for a round trip in another thread.
    std::vector<std::shared_ptr<X11Observer>> live;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& weak : observers_)
            if (auto observer = weak.lock()) live.push_back(std::move(observer));
        observers_.clear();
    }
    for (const auto& observer : live) observer->detach();
}

ax::Element X11Accessibility::systemWideElement() { return systemWide; }

// Cheap tests come first and the round trip last. The round trip is made even for attributes the
// view could answer alone, so that a dead window or a silent server gives an error instead of an
// old value.
ax::Result<X11Accessibility::Target> X11Accessibility::resolve(const ax::Element& element, double timeout) {
    if (!(timeout > 0) || element.isNull()) return ax::Error::illegalArgument;
    if (element == systemWide) return Target{};
    if (element.pid() <= 0) return ax::Error::invalidUIElement;
    Target target;
    target.pid = element.pid();
    // Reference 0 is the application itself. It needs a running process but no window, so an
    // application without windows still resolves; the sync only shows that the server answers in
    // time.
    if (element.reference() == 0) {
        const auto process = readProcessStat(element.pid());
        if (!process || !process->isRunning()) return ax::Error::invalidUIElement;
        if (!connection_.sync(timeout)) return ax::Error::cannotComplete;
        target.kind = Target::Kind::application;
        return target;
    }
    const auto reference = decodeReference(element.reference());
    if (!reference) return ax::Error::invalidUIElement;
    // The pid is compared as well because a window id can be reused by another client and a window
    // can change its process; elements made before that become invalid.
    const auto window = windows_.window(reference->window);
    if (!window || window->pid != element.pid()) return ax::Error::invalidUIElement;

    // The round trip that shows the window is still there reads what it may do.
    auto* ewmh = connection_.ewmh();
    // The length counts 32-bit units, so up to 1024 atoms are read. The 0 after the connection
    // leaves the property in place.
    const auto cookie =
        xcb_get_property(connection_.raw(), 0, window->id, ewmh->_NET_WM_ALLOWED_ACTIONS, XCB_ATOM_ATOM, 0, 1024);
    std::uint8_t error = 0;
    const auto allowed = connection_.reply<xcb_get_property_reply_t>(cookie.sequence, timeout, &error);
    // An X error, such as a bad window, says what went wrong with the element. No reply and no
    // error means that time ran out or the connection failed.
    if (!allowed) return error ? errorOfX(error) : ax::Error::cannotComplete;
    // A type of none means that the window manager does not set the property; both flags then keep
    // the defaults of Target. A property that is set but empty turns both off.
    if (allowed->type != XCB_ATOM_NONE) {
        const auto actions = XcbConnection::values32(allowed.get());
        target.minimizable = contains(actions, ewmh->_NET_WM_ACTION_MINIMIZE);
        target.fullScreenAllowed = contains(actions, ewmh->_NET_WM_ACTION_FULLSCREEN);
    }
    // A copy, so the rest of the call works on one state of the window even while the view moves
    // on.
    target.window = *window;
    switch (reference->part) {
        case ElementPart::window: target.kind = Target::Kind::window; break;
        case ElementPart::minimizeButton:
            // The minimize button exists only while minimizing is allowed, so an element obtained
            // earlier stops resolving when the permission goes.
            if (!target.minimizable) return ax::Error::invalidUIElement;
            target.kind = Target::Kind::minimizeButton;
            break;
        case ElementPart::closeButton: target.kind = Target::Kind::closeButton; break;
    }
    return target;
}

// --- Reading

ax::Result<ax::Value> X11Accessibility::attribute(const ax::Element& element, std::string_view name, double timeout) {
    const auto target = resolve(element, timeout);
    if (!target.ok()) return target.error();
    switch (target->kind) {
        case Target::Kind::systemWide:
            if (name == ax::attribute::role) return text("AXSystemWide");
            return ax::Error::attributeUnsupported;
        case Target::Kind::application: return applicationAttribute(target.value(), name);
        // Windows and both kinds of button; windowAttribute tells them apart.
        default: return windowAttribute(target.value(), name);
    }
}

ax::Result<ax::Value> X11Accessibility::applicationAttribute(const Target& target, std::string_view name) const {
    const auto windows = windows_.windowsOf(target.pid);
    const auto active = windows_.window(windows_.activeWindow());
    // The application is in front when it owns the active window; with no active window, no
    // application is.
    const bool frontmost = active && active->pid == target.pid;
    if (name == ax::attribute::role) return text(ax::role::application);
    if (name == ax::attribute::title) {
        // The class of the first window that has one, else the command name of the process, which
        // also serves applications without windows.
        for (const auto& window : windows)
            if (!window.className.empty()) return text(window.className);
        if (auto command = commandName(target.pid); !command.empty()) return text(command);
        return ax::Error::noValue;
    }
    if (name == ax::attribute::windows || name == ax::attribute::children) {
        std::vector<ax::Element> list;
        for (const auto& window : windows) list.emplace_back(target.pid, encodeReference(window.id));
        return ax::Value{std::move(list)};
    }
    if (name == ax::attribute::focusedWindow || name == ax::attribute::mainWindow) {
        // The last active window of an application in the background is not reported, although
        // lastActive_ remembers it.
        if (!frontmost) return ax::Error::noValue;
        return ax::Value{ax::Element(target.pid, encodeReference(active->id))};
    }
    if (name == ax::attribute::frontmost) return ax::Value{frontmost};
    // Worked out from the windows as they are now. hiddenApplications_ holds what was last
    // announced and is not consulted.
    if (name == ax::attribute::hidden)
        return ax::Value{isHiddenApplication(windows, connection_.ewmh()->_NET_WM_STATE_HIDDEN)};
    return ax::Error::attributeUnsupported;
}

ax::Result<ax::Value> X11Accessibility::windowAttribute(const Target& target, std::string_view name) const {
    const ClientWindow& window = target.window;
    const ax::Element windowElement(target.pid, encodeReference(window.id));
    // The button kinds are finished in this block, so everything below may take the target to be a
    // window.
    if (target.kind != Target::Kind::window) {
        const bool minimize = target.kind == Target::Kind::minimizeButton;
        if (name == ax::attribute::role) return text(ax::role::button);
        if (name == ax::attribute::subrole)
            return text(minimize ? ax::subrole::minimizeButton : ax::subrole::closeButton);
        if (name == ax::attribute::parent) return ax::Value{windowElement};
        return ax::Error::attributeUnsupported;
    }
    auto* ewmh = connection_.ewmh();
    // Made in advance but handed out only where target.minimizable holds, since resolve would
    // refuse it otherwise.
    const auto minimizeButton = ax::Element(target.pid, encodeReference(window.id, ElementPart::minimizeButton));
    const auto closeButton = ax::Element(target.pid, encodeReference(window.id, ElementPart::closeButton));
    if (name == ax::attribute::role) return text(ax::role::window);
    if (name == ax::attribute::subrole) return text(subroleOf(window.types, window.transientFor != 0, *ewmh));
    if (name == ax::attribute::title) return text(window.name);
    if (name == ax::attribute::parent) return ax::Value{ax::Element(target.pid, 0)};
    if (name == ax::attribute::children) {
        std::vector<ax::Element> list;
        if (target.minimizable) list.push_back(minimizeButton);
        list.push_back(closeButton);
        return ax::Value{std::move(list)};
    }
    // Position and size are those of the frame, decoration included; setWindowAttribute takes them
    // in the same terms, so a value that was read can be set again.
    if (name == ax::attribute::position) return ax::Value{ax::Point{window.frame.x, window.frame.y}};
    if (name == ax::attribute::size) return ax::Value{ax::Size{window.frame.w, window.frame.h}};
    // Not just the hidden state: a window that went down with its application has that too, and
    // must not pass for one the user minimized.
    if (name == ax::attribute::minimized) return ax::Value{window.isMinimized(ewmh->_NET_WM_STATE_HIDDEN)};
    if (name == ax::attribute::main || name == ax::attribute::focused)
        return ax::Value{windows_.activeWindow() == window.id};
    if (name == ax::attribute::fullScreen) return ax::Value{window.hasState(ewmh->_NET_WM_STATE_FULLSCREEN)};
    if (name == ax::attribute::modal) return ax::Value{window.hasState(ewmh->_NET_WM_STATE_MODAL)};
    // X has no standard property for a window's document.
    if (name == ax::attribute::document || name == ax::attribute::url) return ax::Error::noValue;
    if (name == ax::attribute::minimizeButton) {
        // The attribute is supported but has nothing to name here, hence noValue and not
        // attributeUnsupported.
        if (!target.minimizable) return ax::Error::noValue;
        return ax::Value{minimizeButton};
    }
    if (name == ax::attribute::closeButton) return ax::Value{closeButton};
    return ax::Error::attributeUnsupported;
}

// Has to list the same names that applicationAttribute and windowAttribute answer, because
// isAttributeSettable takes a name missing here for an unknown one. A listed name may still read
// as noValue, as document does.
std::vector<std::string> X11Accessibility::attributeNamesOf(const Target& target) const {
    namespace a = ax::attribute;
    switch (target.kind) {
        case Target::Kind::systemWide: return names({a::role});
        case Target::Kind::application:
            return names(
                {a::role, a::title, a::windows, a::children, a::focusedWindow, a::mainWindow, a::frontmost, a::hidden});
        case Target::Kind::window:
            return names({a::role, a::subrole, a::title, a::parent, a::children, a::position, a::size, a::minimized,
                          a::main, a::focused, a::fullScreen, a::modal, a::document, a::url, a::minimizeButton,
                          a::closeButton});
        case Target::Kind::minimizeButton:
        case Target::Kind::closeButton: return names({a::role, a::subrole, a::parent});
    }
    return {};
}

// setAttribute relies on this as its filter. The setters treat their last branch as the remaining
// names (frontmost; main and focused), so a name added here without a branch of its own there
// would activate a window.
bool X11Accessibility::settable(const Target& target, std::string_view name) const {
    switch (target.kind) {
        case Target::Kind::application: return name == ax::attribute::hidden || name == ax::attribute::frontmost;
        case Target::Kind::window:
            // Without permission to minimize, setting it to false is refused as well.
            if (name == ax::attribute::minimized) return target.minimizable;
            if (name == ax::attribute::fullScreen) return target.fullScreenAllowed;
            return name == ax::attribute::position || name == ax::attribute::size || name == ax::attribute::main ||
                   name == ax::attribute::focused;
        default: return false;
    }
}

// Also the test in performAction: an action missing here is refused there before the switch.
std::vector<std::string> X11Accessibility::actionNamesOf(const Target& target) const {
    switch (target.kind) {
        case Target::Kind::window: return names({ax::action::raise});
        case Target::Kind::minimizeButton:
        case Target::Kind::closeButton: return names({ax::action::press});
        default: return {};
    }
}

ax::Result<std::vector<std::string>> X11Accessibility::attributeNames(const ax::Element& element, double timeout) {
    const auto target = resolve(element, timeout);
    if (!target.ok()) return target.error();
    return attributeNamesOf(target.value());
}

ax::Result<bool> X11Accessibility::isAttributeSettable(const ax::Element& element, std::string_view name,
                                                       double timeout) {
    const auto target = resolve(element, timeout);
    if (!target.ok()) return target.error();
    if (settable(target.value(), name)) return true;
    // An attribute the element does not have is no more settable than it is readable.
    const auto known = attributeNamesOf(target.value());
    // For a window, title gives false, since it can be read but not set, while a name that is not
    // listed gives attributeUnsupported. setAttribute makes no such difference and answers
    // attributeUnsupported for both.
    if (std::find(known.begin(), known.end(), name) == known.end()) return ax::Error::attributeUnsupported;
    return false;
}

ax::Result<std::vector<std::string>> X11Accessibility::actionNames(const ax::Element& element, double timeout) {
    const auto target = resolve(element, timeout);
    if (!target.ok()) return target.error();
    return actionNamesOf(target.value());
}

ax::Result<ax::Element> X11Accessibility::elementAtPosition(const ax::Element& root, ax::Point point, double timeout) {
    const auto target = resolve(root, timeout);
    if (!target.ok()) return target.error();
    // A window or a button cannot be the root of a search.
    if (target->kind != Target::Kind::systemWide && target->kind != Target::Kind::application)
        return ax::Error::illegalArgument;
    const auto hiddenState = connection_.ewmh()->_NET_WM_STATE_HIDDEN;
    const auto desktop = windows_.currentDesktop();
    // The first match wins, so the result depends on the view listing the front window first.
    for (const auto& window : windows_.windows()) {
        // Below an application element, windows of other processes are passed over even where they
        // cover the point, so the result may be a window the user cannot see there. Windows
        // without a pid are passed over too, as no element for them would resolve.
        if (window.pid <= 0 || (target->kind == Target::Kind::application && window.pid != target->pid)) continue;
        // Minimized windows and those on other desktops keep their frames, so without this test
        // they would catch points on an empty part of the screen.
        if (!window.mapped || window.hasState(hiddenState) || !window.isOnDesktop(desktop)) continue;
        if (contains(window.frame, point)) return ax::Element(window.pid, encodeReference(window.id));
    }
    return ax::Error::noValue;
}

ax::Result<std::uint32_t> X11Accessibility::windowNumber(const ax::Element& window, double timeout) {
    const auto target = resolve(window, timeout);
    if (!target.ok()) return target.error();
    if (target->kind != Target::Kind::window) return ax::Error::illegalArgument;
    // The number is the X window id itself.
    return target->window.id;
}

// --- Changing

void X11Accessibility::activate(xcb_window_t window) {
    // The message carries the source, a time and the window active now. Activating is also how the
    // setters bring a minimized or concealed window back up.
    connection_.sendRootMessage(window, connection_.ewmh()->_NET_ACTIVE_WINDOW, sourcePager, XCB_CURRENT_TIME,
                                windows_.activeWindow());
}

void X11Accessibility::minimize(xcb_window_t window) {
    // The atom is looked up by name because it belongs to ICCCM and is not among the EWMH atoms of
    // the connection.
    connection_.sendRootMessage(window, connection_.atom("WM_CHANGE_STATE"), iconicState);
}

void X11Accessibility::changeState(xcb_window_t window, bool add, xcb_atom_t state) {
    // The 0 is the second property the message has room for, meaning none. Add and remove are used
    // rather than toggle, so a repeated request does no harm.
    connection_.sendRootMessage(window, connection_.ewmh()->_NET_WM_STATE,
                                add ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE, state, 0, sourcePager);
}

ax::Error X11Accessibility::setAttribute(const ax::Element& element, std::string_view name, const ax::Value& value,
                                         double timeout) {
    // Started before resolve, so both round trips together stay within the caller's time-out.
    const Deadline deadline(timeout);
    const auto target = resolve(element, timeout);
    if (!target.ok()) return target.error();
    if (!settable(target.value(), name)) return ax::Error::attributeUnsupported;
    // Only applications and windows get here: settable is false for the system-wide element and
    // the buttons.
    const ax::Error error = target->kind == Target::Kind::application
                                ? setApplicationAttribute(target.value(), name, value)
                                : setWindowAttribute(target.value(), name, value);
    if (error != ax::Error::success) return error;
    // The window manager has it once the server has handled what we sent.
    return connection_.sync(deadline.left()) ? ax::Error::success : ax::Error::cannotComplete;
}

ax::Error X11Accessibility::setApplicationAttribute(const Target& target, std::string_view name,
                                                    const ax::Value& value) {
    const auto* flag = ax::as<bool>(value);
    if (!flag) return ax::Error::illegalArgument;
    const auto hiddenState = connection_.ewmh()->_NET_WM_STATE_HIDDEN;
    const auto windows = windows_.windowsOf(target.pid);
    if (name == ax::attribute::hidden) {
        // With A and B showing and C minimized, hiding takes down A and B only; showing again
        // activates B and then A, and C stays down because it was never marked concealed.
        if (*flag) {
            // What the user minimized stays minimized, and does not come back with the rest.
            std::vector<xcb_window_t> shown;
            for (const auto& window : windows)
                if (!window.hasState(hiddenState)) shown.push_back(window.id);
            // Marked before the requests go out, so that when the windows come back with the
            // hidden state they are already known to have gone down with the application.
            windows_.conceal(shown);
            for (const xcb_window_t window : shown) minimize(window);
        } else {
            // Back to front, so the front one ends up in front and active.
            for (auto window = windows.rbegin(); window != windows.rend(); ++window)
                if (window->concealed) activate(window->id);
        }
    } else if (*flag && !windows.empty()) {
        // Frontmost with what shows; a minimized window stays down.
        const auto shown = std::find_if(windows.begin(), windows.end(),
                                        [&](const ClientWindow& window) { return !window.isMinimized(hiddenState); });
        // With every window minimized nothing is activated, and the call still succeeds, as it
        // does when frontmost is set to false.
        if (shown != windows.end()) activate(shown->id);
    }
    return ax::Error::success;
}

ax::Error X11Accessibility::setWindowAttribute(const Target& target, std::string_view name, const ax::Value& value) {
    const ClientWindow& window = target.window;
    auto* ewmh = connection_.ewmh();
    if (name == ax::attribute::position || name == ax::attribute::size) {
        // With north-west gravity the window manager places the frame's corner where asked;
        // the size it is given is the client's, without the decoration.
        std::uint32_t flags = northWestGravity | (sourcePager << 12);
        // Fields left at 0 are ignored by the window manager, because flags names only those that
        // are meant.
        std::int32_t x = 0, y = 0, width = 0, height = 0;
        // A place or size that is no number is never rounded into one.
        if (const auto* point = ax::as<ax::Point>(value);
            point && (!std::isfinite(point->x) || !std::isfinite(point->y)))
            return ax::Error::illegalArgument;
        if (const auto* size = ax::as<ax::Size>(value);
            size && (!std::isfinite(size->width) || !std::isfinite(size->height)))
            return ax::Error::illegalArgument;
        if (const auto* point = ax::as<ax::Point>(value); point && name == ax::attribute::position) {
            // The flags start as 0x2001: gravity 1 in the low byte and source 2 from bit 12. Bits
            // 8 and 9 for x and y make that 0x2301.
            flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
            // The message wants whole root coordinates, so the point is converted first and then
            // rounded to the nearest pixel.
            const auto root = connection_.rootPoint(*point);
            x = static_cast<std::int32_t>(std::lround(root.x));
            y = static_cast<std::int32_t>(std::lround(root.y));
        } else if (const auto* size = ax::as<ax::Size>(value); size && name == ax::attribute::size) {
            // Bits 10 and 11, for width and height: 0x2C01.
            flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
            // The decoration is taken off the size asked for: with a frame of 810 and contents of
            // 800, a width of 500 gives the client 490. A width of 5 would give -5 and is raised
            // to 1, since X has no windows of zero size.
            width = std::max(
                1, static_cast<std::int32_t>(std::lround(size->width - (window.frame.w - window.contentFrame.w))));
            height = std::max(
                1, static_cast<std::int32_t>(std::lround(size->height - (window.frame.h - window.contentFrame.h))));
        } else {
            // A value of the wrong type, such as a size given for the position.
            return ax::Error::illegalArgument;
        }
        // The casts keep the bits of negative coordinates, which occur left of or above the root's
        // origin: -20 travels as 4294967276 and is read back as signed.
        connection_.sendRootMessage(window.id, ewmh->_NET_MOVERESIZE_WINDOW, flags, static_cast<std::uint32_t>(x),
                                    static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height));
        return ax::Error::success;
    }
    const auto* flag = ax::as<bool>(value);
    if (!flag) return ax::Error::illegalArgument;
    const bool minimized = window.isMinimized(ewmh->_NET_WM_STATE_HIDDEN);
    if (name == ax::attribute::minimized) {
        // A window hidden with its application is down already: it stays down, minimized.
        if (*flag && window.concealed) windows_.reveal({window.id});
        // window is the copy made by resolve, so concealed still has its value from before the
        // reveal above, and no second request goes out for a window that is down already.
        if (*flag && !minimized && !window.concealed) minimize(window.id);
        // Coming back up also makes it the active window.
        if (!*flag && minimized) activate(window.id);
    } else if (name == ax::attribute::fullScreen) {
        // Nothing is sent when the window is already in the state asked for.
        if (*flag != window.hasState(ewmh->_NET_WM_STATE_FULLSCREEN))
            changeState(window.id, *flag, ewmh->_NET_WM_STATE_FULLSCREEN);
    } else if (*flag) {  // main, focused
        // Setting main or focused to false does nothing and succeeds: a window loses focus only
        // when another gets it.
        activate(window.id);
    }
    return ax::Error::success;
}

ax::Error X11Accessibility::performAction(const ax::Element& element, std::string_view action, double timeout) {
    const Deadline deadline(timeout);
    const auto target = resolve(element, timeout);
    if (!target.ok()) return target.error();
    const auto actions = actionNamesOf(target.value());
    // The system-wide element and applications have no actions, so they end here and the default
    // case below has nothing to do.
    if (std::find(actions.begin(), actions.end(), action) == actions.end()) return ax::Error::actionUnsupported;
    const ClientWindow& window = target->window;
    switch (target->kind) {
        case Target::Kind::window:
            // Raising leaves a minimized window where it is.
            if (!window.hasState(connection_.ewmh()->_NET_WM_STATE_HIDDEN)) activate(window.id);
            break;
        case Target::Kind::minimizeButton: minimize(window.id); break;
        case Target::Kind::closeButton:
            // Here the time comes before the source, the reverse of _NET_ACTIVE_WINDOW. It is a
            // request: the client may ask the user first or stay open, so success does not mean
            // that the window has closed.
            connection_.sendRootMessage(window.id, connection_.ewmh()->_NET_CLOSE_WINDOW, XCB_CURRENT_TIME,
                                        sourcePager);
            break;
        default: break;
    }
    // The message is already on its way, so cannotComplete does not mean that the action has no
    // effect.
    return connection_.sync(deadline.left()) ? ax::Error::success : ax::Error::cannotComplete;
}

// --- Notifications

ax::Result<std::shared_ptr<ax::Observer>> X11Accessibility::createObserver(std::int32_t pid,
                                                                           ax::NotificationHandler handler) {
    if (pid <= 0 || !handler) return ax::Error::illegalArgument;
    std::optional<std::uint64_t> startTime;
    // A process that is not running leaves the start time empty. The observer is still made, but
    // its registrations fail with invalidUIElement.
    if (const auto process = readProcessStat(pid); process && process->isRunning()) startTime = process->startTime;
    auto observer = std::make_shared<X11Observer>(*this, pid, startTime, std::move(handler));
    {
        std::lock_guard lock(observersMutex_);
        // Observers that clients have dropped are cleared out here and in notify, so the list does
        // not grow with each one made.
        std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
        // Stored as a weak pointer: the caller's pointer alone decides how long the observer
        // lives.
        observers_.push_back(observer);
    }
    return std::shared_ptr<ax::Observer>(std::move(observer));
}

void X11Accessibility::notify(std::int32_t pid, std::uint64_t reference, std::string_view notification) {
    // Windows whose client names no process have nobody to tell, and neither has the 0 that
    // onActiveChanged uses for no active process.
    if (pid <= 0) return;
    // Strong references keep the observers alive through their handlers, which run after the mutex
    // is released; a handler may therefore create another observer without a deadlock.
    std::vector<std::shared_ptr<X11Observer>> receivers;
    {
        std::lock_guard lock(observersMutex_);
        std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : observers_)
            if (auto observer = weak.lock(); observer && observer->pid() == pid)
                receivers.push_back(std::move(observer));
    }
    // Only an observer that asked for it is told: the process is read only then.
    std::erase_if(receivers, [&](const auto& receiver) { return !receiver->hears(reference, notification); });
    if (receivers.empty()) return;
    // Read once for all receivers, so they are judged by the same state of the process.
    const auto process = readProcessStat(pid);
    const ax::Element element(pid, reference);
    const std::string name(notification);
    for (const auto& receiver : receivers)
        if (receiver->isOwnProcess(process)) receiver->deliver(element, name);
}

void X11Accessibility::onAdded(const ClientWindow& window) {
    // Entered before updateHidden, which counts the windows in known_. A window that shows in a
    // hidden application thus gives windowCreated and then applicationShown.
    known_[window.id] = knownOf(window);
    notify(window.pid, encodeReference(window.id), ax::notification::windowCreated);
    updateHidden(window.pid);
}

void X11Accessibility::onRemoved(const ClientWindow& window) {
    const auto found = known_.find(window.id);
    // The pid last announced is preferred to the window's own, so that elementDestroyed goes to
    // the process that was told of the window.
    const std::int32_t pid = found != known_.end() ? found->second.pid : window.pid;
    if (found != known_.end()) known_.erase(found);
    // Forgotten so that a new window that gets the same id is announced as focused when it becomes
    // active.
    if (const auto last = lastActive_.find(pid); last != lastActive_.end() && last->second == window.id)
        lastActive_.erase(last);
    notify(pid, encodeReference(window.id), ax::notification::elementDestroyed);
    updateHidden(pid);
}

void X11Accessibility::onChanged(const ClientWindow& window, ClientChanges changes) {
    // A window not yet known is taken in as a new one. onAdded records its whole state, so there
    // is no single change left to report.
    auto found = known_.find(window.id);
    if (found == known_.end()) {
        onAdded(window);
        return;
    }
    Known& known = found->second;
    const auto reference = encodeReference(window.id);
    if (changes.contains(ClientChange::type) && known.pid != window.pid) {
        // A client that names its process late, or anew: the window moves over.
        const std::int32_t before = known.pid;
        // Set before updateHidden(before), which would otherwise still count the window for its
        // old process. The new process is brought up to date at the end of the method.
        known.pid = window.pid;
        notify(before, reference, ax::notification::elementDestroyed);
        updateHidden(before);
        notify(known.pid, reference, ax::notification::windowCreated);
    }
    const std::int32_t pid = known.pid;
    if (changes.contains(ClientChange::name)) notify(pid, reference, ax::notification::titleChanged);
    if (changes.contains(ClientChange::geometry)) {
        // The old frame is kept for the comparison while the new one is stored. From 0,0 800x600
        // to 10,0 800x500 gives both moved and resized; a geometry change that leaves the frame
        // alone gives neither.
        const zavorovu::Rect before = std::exchange(known.frame, window.frame);
        if (before.x != window.frame.x || before.y != window.frame.y) notify(pid, reference, ax::notification::moved);
        if (before.w != window.frame.w || before.h != window.frame.h) notify(pid, reference, ax::notification::resized);
    }
    const Known now = knownOf(window);
    const bool wasMinimized = known.minimized();
    // Both flags are taken over before minimized() is asked again. Asking in between would mix old
    // and new state and could announce a minimizing that did not take place.
    known.iconified = now.iconified;
    known.concealed = now.concealed;
    if (known.minimized() != wasMinimized)
        notify(pid, reference,
               known.minimized() ? ax::notification::windowMiniaturized : ax::notification::windowDeminiaturized);
    updateHidden(pid);
}

X11Accessibility::Known X11Accessibility::knownOf(const ClientWindow& window) const {
    return Known{window.pid, window.hasState(connection_.ewmh()->_NET_WM_STATE_HIDDEN), window.concealed, window.frame};
}

// Called after each change to known_ that may matter, and announces only a change of the answer.
void X11Accessibility::updateHidden(std::int32_t pid) {
    if (pid <= 0) return;
    bool any = false;
    bool all = true;
    bool concealed = false;
    for (const auto& [id, known] : known_) {
        if (known.pid != pid) continue;
        any = true;
        all = all && known.iconified;
        // A concealed mark alone is not enough: it is set before the window manager has taken the
        // window down.
        concealed = concealed || (known.iconified && known.concealed);
    }
    // All windows must be down and at least one of them concealed. One concealed and one minimized
    // window make a hidden application; two windows the user minimized do not.
    all = all && concealed;
    // The last window has gone: the entry is dropped without a notification, and a later window
    // starts afresh.
    if (!any) {
        hiddenApplications_.erase(pid);
        return;
    }
    // A new process starts as not hidden, so its first showing window announces nothing.
    bool& hidden = hiddenApplications_[pid];
    if (hidden == all) return;
    hidden = all;
    notify(pid, 0, all ? ax::notification::applicationHidden : ax::notification::applicationShown);
}

void X11Accessibility::onActiveChanged(xcb_window_t current) {
    std::int32_t pid = 0;
    // When the view has no such window, its last known process is used; failing that, pid stays 0,
    // for no active application.
    if (const auto window = windows_.window(current)) {
        pid = window->pid;
    } else if (const auto known = known_.find(current); known != known_.end()) {
        pid = known->second.pid;
    }
    // Stored before the notifications, so a handler that leads back here finds the new value.
    const std::int32_t previous = std::exchange(activePid_, pid);
    if (previous != pid) {
        notify(previous, 0, ax::notification::applicationDeactivated);
        notify(pid, 0, ax::notification::applicationActivated);
    }
    if (pid > 0 && current != 0) {
        // Kept for each process: going back to an application whose active window is the same as
        // before gives applicationActivated but no focus change. A new entry starts at 0, which
        // differs from any real window, so the first one is announced.
        auto& last = lastActive_[pid];
        if (last != current) {
            last = current;
            notify(pid, encodeReference(current), ax::notification::focusedWindowChanged);
            notify(pid, encodeReference(current), ax::notification::mainWindowChanged);
        }
    }
}

}  // namespace platform::x11
