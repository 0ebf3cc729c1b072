/*
 * Runs the X11 accessibility layer against live client processes and a window manager, and checks
 * what it reads, changes and announces about their windows. The fixture builds a tracker of client
 * windows on an X connection and the accessibility object on that tracker. A test opens windows
 * through a test client, waits until the tracker has them, and then addresses them by elements
 * made of a process id and an encoded window id. Changes reach the tracker some time after the
 * call that asked for them, so tests poll for a new state before asserting what depends on it.
 * Observers are checked through lists that their callbacks append to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/X11Accessibility.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::ClientWindow;
using x11::ClientWindows;
using x11::ElementPart;
using x11::encodeReference;
using x11::X11Accessibility;
using x11::XcbConnection;

// The usual limit for an accessibility call, in seconds; the stalled-server test passes a shorter
// one and compares it with a measured duration in seconds.
constexpr double timeout = 2.0;

// googletest builds a new fixture for each test, so no tracked window or observer is carried over
// from one test to the next through these members.
class X11AccessibilityTest : public testing::Test {
protected:
    // Each member is constructed from the one declared before it, and C++ destroys them in
    // reverse, so the order of these three declarations has to stay.
    XcbConnection connection;
    ClientWindows clients{connection};
    X11Accessibility accessibility{clients};

    // Folds a failed call and a value of another type into an empty optional. An empty optional
    // equals neither true nor false, so a comparison such as `read<bool>(...) == false` cannot
    // pass because the read failed.
    template <class T>
    std::optional<T> read(const ax::Element& element, std::string_view name) {
        const auto result = accessibility.attribute(element, name, timeout);
        if (!result.ok()) return std::nullopt;
        if (const auto* value = ax::as<T>(result.value())) return *value;
        return std::nullopt;
    }
    // For tests where the kind of failure matters, which `read` drops.
    ax::Error errorOf(const ax::Element& element, std::string_view name) {
        return accessibility.attribute(element, name, timeout).error();
    }
    // Waits until the tracker has the window mapped and decorated.
    std::optional<ClientWindow> shown(xcb_window_t id) {
        waitUntil([&] {
            const auto window = clients.window(id);
            // A frame taller than its content shows that the window manager has added its
            // decoration. A window opened 240 high passes once its frame is higher than that;
            // sizes taken earlier would still change.
            return window && window->mapped && window->frame.h > window->contentFrame.h;
        });
        // Asks the tracker again rather than keeping the value seen in the wait, so the caller
        // gets the latest state, or nothing when the window is not tracked.
        return clients.window(id);
    }
};

// Builds the handle from its two parts without asking the accessibility object for it. Nothing
// here checks that the window exists or belongs to the client, which is why other tests can make
// mismatched handles the same way.
ax::Element windowElement(const X11TestClient& client, xcb_window_t window) {
    return ax::Element(client.pid(), encodeReference(window));
}

// Reads one client's windows attribute by attribute, then tries handles and arguments that have to
// be refused. Later steps rely on the positions given to the first two windows.
TEST_F(X11AccessibilityTest, ReadsAnApplicationsWindowsWithTheirRolesTitlesAndFrames) {
    X11TestClient client("ax-client");
    const xcb_window_t main = client.open("main", 320, 240, "Main window");
    client.command("move main 100 100");
    const xcb_window_t dialog = client.open("dialog", 200, 150, "A dialog", "dialog");
    // Keeps the windows apart: the main window starts at x 100 and asks for a width of 320, while
    // the dialog starts at 900. The lookups by position further down depend on this.
    client.command("move dialog 900 100");
    ASSERT_TRUE(shown(main) && shown(dialog));
    const ax::Element application = accessibility.applicationElement(client.pid());
    const ax::Element mainWindow = windowElement(client, main);
    const ax::Element dialogWindow = windowElement(client, dialog);

    // Front to back: the dialog came last.
    EXPECT_TRUE(waitUntil([&] {
        // Comparing the whole list checks the stacking order and also that the application reports
        // no further window.
        return read<std::vector<ax::Element>>(application, ax::attribute::windows) ==
               std::vector<ax::Element>{dialogWindow, mainWindow};
    }));
    EXPECT_EQ(read<std::string>(application, ax::attribute::role), std::string(ax::role::application));
    // The application's title is the name the client was started with, not the title of one of its
    // windows.
    EXPECT_EQ(read<std::string>(application, ax::attribute::title), "ax-client");
    // Polled because a window can be mapped and decorated before the tracker learns that it is
    // active.
    EXPECT_TRUE(waitUntil([&] { return read<bool>(application, ax::attribute::frontmost) == true; }));
    EXPECT_EQ(read<bool>(application, ax::attribute::hidden), false);

    EXPECT_EQ(read<std::string>(mainWindow, ax::attribute::role), std::string(ax::role::window));
    EXPECT_EQ(read<std::string>(mainWindow, ax::attribute::subrole), std::string(ax::subrole::standardWindow));
    EXPECT_EQ(read<std::string>(dialogWindow, ax::attribute::subrole), std::string(ax::subrole::dialog));
    EXPECT_EQ(read<std::string>(mainWindow, ax::attribute::title), "Main window");
    EXPECT_EQ(read<std::string>(dialogWindow, ax::attribute::title), "A dialog");
    // The application calls from its background queues.
    auto fromWorker = std::async(std::launch::async, [&] {
        return accessibility.attribute(dialogWindow, ax::attribute::title, timeout).optional();
    });
    // A wait of zero seconds merely asks whether the worker is done, so this thread keeps going
    // through `waitUntil` instead of blocking in `get()`. If the assertion fails, the destructor
    // of the future still waits for the worker before the test ends.
    ASSERT_TRUE(waitUntil([&] { return fromWorker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(fromWorker.get(), std::optional(ax::Value{std::string("A dialog")}));
    EXPECT_EQ(read<ax::Element>(mainWindow, ax::attribute::parent), application);
    EXPECT_EQ(read<bool>(mainWindow, ax::attribute::minimized), false);
    EXPECT_EQ(read<bool>(mainWindow, ax::attribute::modal), false);
    // A modal dialog has the same subrole as a plain dialog; the modal attribute is what tells
    // them apart.
    const xcb_window_t modal = client.open("modal", 200, 120, "A modal dialog", "modal");
    ASSERT_TRUE(shown(modal));
    EXPECT_EQ(read<bool>(windowElement(client, modal), ax::attribute::modal), true);
    EXPECT_EQ(read<std::string>(windowElement(client, modal), ax::attribute::subrole),
              std::string(ax::subrole::dialog));
    client.command("close modal");
    // Its position was never set, so the modal dialog might cover the main window. It has to be
    // gone before the lookups by position below, which expect the main window in front.
    ASSERT_TRUE(waitUntil([&] { return !clients.window(modal); }));
    EXPECT_EQ(read<bool>(mainWindow, ax::attribute::fullScreen), false);
    // Two different failures: document and url are known attributes for which this window has
    // nothing to give, while the made-up name is not an attribute at all.
    EXPECT_EQ(errorOf(mainWindow, ax::attribute::document), ax::Error::noValue);
    EXPECT_EQ(errorOf(mainWindow, ax::attribute::url), ax::Error::noValue);
    EXPECT_EQ(errorOf(mainWindow, "AXNoSuchAttribute"), ax::Error::attributeUnsupported);

    // The frame with its decoration, in window-server space.
    EXPECT_TRUE(
        waitUntil([&] { return clients.window(main)->frame.x == 100 && clients.window(main)->frame.y == 100; }));
    // A copy taken once the move has arrived, so that the size and the test point below come from
    // one consistent state.
    const ClientWindow tracked = *clients.window(main);
    EXPECT_EQ(read<ax::Point>(mainWindow, ax::attribute::position), (ax::Point{100, 100}));
    // The size reported is that of the frame, not of the 320 by 240 area the client asked for; the
    // next check shows that the decoration adds to the height.
    EXPECT_EQ(read<ax::Size>(mainWindow, ax::attribute::size), (ax::Size{tracked.frame.w, tracked.frame.h}));
    EXPECT_GT(tracked.frame.h, 240);
    // The window number is the X window id itself. An application element stands for no single
    // window, so asking it for a number is an illegal argument.
    EXPECT_EQ(accessibility.windowNumber(mainWindow, timeout).optional(), std::optional<std::uint32_t>(main));
    EXPECT_EQ(accessibility.windowNumber(application, timeout).error(), ax::Error::illegalArgument);

    const auto close = read<ax::Element>(mainWindow, ax::attribute::closeButton);
    const auto minimize = read<ax::Element>(mainWindow, ax::attribute::minimizeButton);
    ASSERT_TRUE(close && minimize);
    // Both buttons carry the same process and window, so the part encoded in the reference has to
    // make them different elements.
    EXPECT_NE(*close, *minimize);
    EXPECT_EQ(read<std::string>(*close, ax::attribute::role), std::string(ax::role::button));
    EXPECT_EQ(read<std::string>(*close, ax::attribute::subrole), std::string(ax::subrole::closeButton));
    EXPECT_EQ(read<std::string>(*minimize, ax::attribute::subrole), std::string(ax::subrole::minimizeButton));
    EXPECT_EQ(read<ax::Element>(*close, ax::attribute::parent), mainWindow);
    EXPECT_EQ(accessibility.actionNames(*close, timeout).optional(),
              std::optional(std::vector<std::string>{"AXPress"}));
    EXPECT_EQ(accessibility.actionNames(mainWindow, timeout).optional(),
              std::optional(std::vector<std::string>{"AXRaise"}));

    const auto names = accessibility.attributeNames(mainWindow, timeout);
    ASSERT_TRUE(names.ok());
    // Checks that these names are present and leaves the rest of the list open, so a new attribute
    // does not break the test.
    for (const auto name : {ax::attribute::minimized, ax::attribute::position, ax::attribute::closeButton})
        EXPECT_NE(std::find(names->begin(), names->end(), name), names->end()) << name;
    EXPECT_EQ(accessibility.isAttributeSettable(mainWindow, ax::attribute::position, timeout).optional(), true);
    // A known attribute that cannot be set gives a successful answer of false; an unknown name
    // gives an error instead.
    EXPECT_EQ(accessibility.isAttributeSettable(mainWindow, ax::attribute::title, timeout).optional(), false);
    EXPECT_EQ(accessibility.isAttributeSettable(mainWindow, "AXNoSuchAttribute", timeout).error(),
              ax::Error::attributeUnsupported);
    EXPECT_EQ(accessibility.isAttributeSettable(application, ax::attribute::hidden, timeout).optional(), true);

    // The frontmost window holding a point, for the desktop and for the application.
    const ax::Point insideMain{tracked.frame.x + 20, tracked.frame.y + tracked.frame.h / 2};
    // With the frame at 100,100 and more than 240 high, the point is x 120 and y beyond 220:
    // inside the main window and far left of the dialog at 900.
    EXPECT_EQ(accessibility.elementAtPosition(accessibility.systemWideElement(), insideMain, timeout).optional(),
              mainWindow);
    EXPECT_EQ(accessibility.elementAtPosition(application, insideMain, timeout).optional(), mainWindow);
    // No window of this client reaches that corner: the dialog, the one furthest right, starts at
    // 900,100 and asks for 200 by 150.
    EXPECT_EQ(accessibility.elementAtPosition(application, ax::Point{1900, 1070}, timeout).error(), ax::Error::noValue);
    EXPECT_EQ(read<std::string>(accessibility.systemWideElement(), ax::attribute::role), "AXSystemWide");

    // Handles that name no window of this process, and calls without time.
    X11TestClient other("ax-other");
    const xcb_window_t foreign = other.open("foreign", 200, 100, "Foreign");
    ASSERT_TRUE(shown(foreign));
    // The window exists and is tracked; only the process id in the handle is wrong. A reference
    // therefore counts only together with the process that owns its window, and the same holds for
    // a button of that window.
    EXPECT_EQ(errorOf(ax::Element(client.pid(), encodeReference(foreign)), ax::attribute::role),
              ax::Error::invalidUIElement);
    EXPECT_EQ(
        errorOf(ax::Element(client.pid(), encodeReference(foreign, ElementPart::closeButton)), ax::attribute::role),
        ax::Error::invalidUIElement);
    // The root is a valid X window but not a client's window, so it is refused like a foreign one.
    EXPECT_EQ(errorOf(ax::Element(client.pid(), encodeReference(connection.root())), ax::attribute::role),
              ax::Error::invalidUIElement);
    EXPECT_EQ(accessibility
                  .elementAtPosition(
                      application,
                      ax::Point{clients.window(foreign)->frame.x + 5, clients.window(foreign)->frame.y + 5}, timeout)
                  .error(),
              ax::Error::noValue)
        << "another process's window is no element of this application";
    // A time-out of zero is refused as a bad argument. It is not reported as `cannotComplete`, the
    // error of a call whose time ran out.
    EXPECT_EQ(accessibility.attribute(mainWindow, ax::attribute::role, 0).error(), ax::Error::illegalArgument);
    EXPECT_EQ(accessibility.attribute(ax::Element(), ax::attribute::role, timeout).error(), ax::Error::illegalArgument);
    EXPECT_TRUE(accessibility.isProcessTrusted());
    EXPECT_TRUE(accessibility.checkTrust(true));
}

// Success from a setter or an action does not mean that the window has changed yet, so the new
// state is polled for after it. The steps build on one another: position and size set early are
// checked again after later changes.
TEST_F(X11AccessibilityTest, DrivesWindowsThroughTheWindowManager) {
    X11TestClient client("ax-driven");
    const xcb_window_t main = client.open("main", 320, 240, "Main");
    ASSERT_TRUE(shown(main));
    const ax::Element application = accessibility.applicationElement(client.pid());
    const ax::Element mainWindow = windowElement(client, main);
    // Returns an optional, so the waits below compare with true or false explicitly and a failed
    // read satisfies neither.
    const auto minimized = [&] { return read<bool>(mainWindow, ax::attribute::minimized); };

    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::minimized, ax::Value{true}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return minimized() == true; }));
    // This client's only window is iconified now, so the hidden attribute cannot simply mean that
    // all windows of an application are down.
    EXPECT_EQ(read<bool>(application, ax::attribute::hidden), false) << "minimized, which is not hidden";
    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::minimized, ax::Value{false}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return minimized() == false; }));
    EXPECT_EQ(read<bool>(application, ax::attribute::hidden), false);

    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::position, ax::Value{ax::Point{300, 200}}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] {
        return read<ax::Point>(mainWindow, ax::attribute::position) == ax::Point{300, 200};
    })) << clients.window(main)->frame.x
        << "," << clients.window(main)->frame.y;
    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::size, ax::Value{ax::Size{500, 400}}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] {
        // The size set is that of the frame, just as the size read is. With the decoration inside
        // the 400, the client's own area ends up lower than that.
        return read<ax::Size>(mainWindow, ax::attribute::size) == ax::Size{500, 400};
    })) << clients.window(main)->frame.w
        << "x" << clients.window(main)->frame.h;
    EXPECT_EQ(read<ax::Point>(mainWindow, ax::attribute::position), (ax::Point{300, 200}))
        << "resizing kept the corner";

    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::fullScreen, ax::Value{true}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return read<bool>(mainWindow, ax::attribute::fullScreen) == true; }));
    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::fullScreen, ax::Value{false}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] {
        // State and size are polled together because the window manager may drop the full-screen
        // state before the old size is back. The 500 by 400 set above is what has to return.
        return read<bool>(mainWindow, ax::attribute::fullScreen) == false &&
               read<ax::Size>(mainWindow, ax::attribute::size) == ax::Size{500, 400};
    }));

    // Raising activates: the window becomes the focused one of the frontmost application.
    const xcb_window_t second = client.open("second", 200, 150, "Second");
    ASSERT_TRUE(shown(second));
    const ax::Element secondWindow = windowElement(client, second);
    // Waits for the new window to take the focus before raising the other one. Otherwise its
    // activation could arrive after the raise and undo it.
    EXPECT_TRUE(waitUntil([&] { return read<bool>(secondWindow, ax::attribute::focused) == true; }));
    EXPECT_EQ(accessibility.performAction(mainWindow, ax::action::raise, timeout), ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return read<bool>(mainWindow, ax::attribute::main) == true; }));
    // Once the main attribute has changed, these two are read without a wait, so the focused
    // window of the application and the focus of each window have to change together.
    EXPECT_EQ(read<ax::Element>(application, ax::attribute::focusedWindow), mainWindow);
    EXPECT_EQ(read<bool>(secondWindow, ax::attribute::focused), false);
    EXPECT_TRUE(waitUntil([&] {
        return read<std::vector<ax::Element>>(application, ax::attribute::windows) ==
               std::vector<ax::Element>{mainWindow, secondWindow};
    }));

    // The buttons minimize and close.
    const auto minimizeButton = read<ax::Element>(secondWindow, ax::attribute::minimizeButton);
    ASSERT_TRUE(minimizeButton);
    EXPECT_EQ(accessibility.performAction(*minimizeButton, ax::action::press, timeout), ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return read<bool>(secondWindow, ax::attribute::minimized) == true; }));
    // The window is minimized at this point; its close button still has to be readable and has to
    // work.
    const auto closeButton = read<ax::Element>(secondWindow, ax::attribute::closeButton);
    ASSERT_TRUE(closeButton);
    EXPECT_EQ(accessibility.performAction(*closeButton, ax::action::press, timeout), ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return !clients.window(second); }));
    EXPECT_EQ(errorOf(secondWindow, ax::attribute::role), ax::Error::invalidUIElement);
    // The test still holds the button's handle after its window has closed. Pressing it must fail
    // as the window's own handle does, not act on something else.
    EXPECT_EQ(accessibility.performAction(*closeButton, ax::action::press, timeout), ax::Error::invalidUIElement);
    EXPECT_EQ(read<std::vector<ax::Element>>(application, ax::attribute::windows),
              std::vector<ax::Element>{mainWindow});

    // Changes the element does not take.
    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::minimized, ax::Value{1.0}, timeout),
              ax::Error::illegalArgument);
    EXPECT_EQ(accessibility.setAttribute(mainWindow, ax::attribute::title, ax::Value{std::string("No")}, timeout),
              ax::Error::attributeUnsupported);
    EXPECT_EQ(accessibility.performAction(mainWindow, ax::action::press, timeout), ax::Error::actionUnsupported);
}

// X11 knows no hidden application, only iconified windows: what was hidden reads as
// hidden, not as minimized, and showing the application again leaves down the window the
// user minimized.
TEST_F(X11AccessibilityTest, HidesAndShowsAnApplicationApartFromItsMinimizedWindows) {
    X11TestClient client("ax-hidden");
    const xcb_window_t first = client.open("first", 240, 160, "First");
    const xcb_window_t second = client.open("second", 240, 160, "Second");
    const xcb_window_t down = client.open("down", 240, 160, "Down");
    ASSERT_TRUE(shown(first) && shown(second) && shown(down));
    const ax::Element application = accessibility.applicationElement(client.pid());
    const xcb_atom_t hidden = connection.ewmh()->_NET_WM_STATE_HIDDEN;
    // Asks for the window manager's own state, which hidden and minimized windows both carry,
    // whereas `minimized` asks the accessibility layer, which must tell them apart. The window has
    // to be tracked, as the result is dereferenced unchecked.
    const auto iconified = [&](xcb_window_t window) { return clients.window(window)->hasState(hidden); };
    const auto minimized = [&](xcb_window_t window) {
        return read<bool>(windowElement(client, window), ax::attribute::minimized);
    };
    ASSERT_EQ(client.command("minimize down"), "ok");
    // The window has to count as minimized before the application is hidden. Otherwise hiding
    // could find it still up and treat it as one of the windows to bring back later.
    ASSERT_TRUE(waitUntil([&] { return minimized(down) == true; }));
    EXPECT_EQ(read<bool>(application, ax::attribute::hidden), false) << "a minimized window hides nothing";

    EXPECT_EQ(accessibility.setAttribute(application, ax::attribute::hidden, ax::Value{true}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return read<bool>(application, ax::attribute::hidden) == true; }));
    // Read without a wait: the application counts as hidden only when its last window is down.
    // From here `first` is iconified but not minimized, while `down` is both.
    EXPECT_TRUE(iconified(first) && iconified(second));
    EXPECT_EQ(minimized(first), false) << "hidden, not minimized";
    EXPECT_EQ(minimized(second), false);
    EXPECT_EQ(minimized(down), true);

    EXPECT_EQ(accessibility.setAttribute(application, ax::attribute::hidden, ax::Value{false}, timeout),
              ax::Error::success);
    // Waits for both windows, since the application may stop reading as hidden when the first of
    // them is back.
    EXPECT_TRUE(waitUntil([&] { return !iconified(first) && !iconified(second); }));
    EXPECT_EQ(read<bool>(application, ax::attribute::hidden), false);
    EXPECT_TRUE(iconified(down)) << "the window the user minimized stays down";
    EXPECT_EQ(minimized(down), true);
}

// One call of an observer's callback, stored as copies because the callback receives references.
struct Heard {
    ax::Element element;
    std::string notification;
};

// Looks for the pair anywhere in the list, so a test does not depend on the order in which
// different notifications arrive. It stays true once heard, so a repeat needs `count`.
bool has(const std::vector<Heard>& heard, const ax::Element& element, std::string_view notification) {
    return std::any_of(heard.begin(), heard.end(),
                       [&](const Heard& each) { return each.element == element && each.notification == notification; });
}

// Tells one notification from two, which is needed to catch duplicates and to wait for a second
// occurrence while the first is still in the list.
std::size_t count(const std::vector<Heard>& heard, const ax::Element& element, std::string_view notification) {
    return static_cast<std::size_t>(std::count_if(heard.begin(), heard.end(), [&](const Heard& each) {
        return each.element == element && each.notification == notification;
    }));
}

TEST_F(X11AccessibilityTest, AnObserverHearsTheWindowsOfItsProcessOnly) {
    X11TestClient client("ax-observed");
    X11TestClient other("ax-unobserved");
    const xcb_window_t first = client.open("first", 240, 160, "First");
    ASSERT_TRUE(shown(first));
    const ax::Element application = accessibility.applicationElement(client.pid());

    // The callback holds a reference to this list, so it is declared before the observer and
    // outlives it. It has no lock: callbacks are expected on the thread that runs the test.
    std::vector<Heard> heard;
    auto created = accessibility.createObserver(client.pid(), [&](const ax::Element& element, const std::string& name) {
        heard.push_back({element, name});
    });
    ASSERT_TRUE(created.ok());
    const auto observer = created.value();
    EXPECT_EQ(observer->pid(), client.pid());
    // Registered on the application element alone, yet the entries awaited below name windows: a
    // registration on an application covers its windows, including those opened later.
    for (const auto name : {ax::notification::windowCreated, ax::notification::titleChanged,
                            ax::notification::windowMiniaturized, ax::notification::elementDestroyed})
        EXPECT_EQ(observer->addNotification(application, name, timeout), ax::Error::success) << name;
    // Registered on the window as well: still heard once.
    EXPECT_EQ(observer->addNotification(windowElement(client, first), ax::notification::titleChanged, timeout),
              ax::Error::success);
    // A second registration, an unsupported notification and the removal of one never added each
    // get their own error, so a caller can tell them apart.
    EXPECT_EQ(observer->addNotification(application, ax::notification::windowCreated, timeout),
              ax::Error::notificationAlreadyRegistered);
    EXPECT_EQ(observer->addNotification(application, ax::notification::exposeShowAllWindows, timeout),
              ax::Error::notificationUnsupported);
    EXPECT_EQ(observer->removeNotification(application, ax::notification::moved, timeout),
              ax::Error::notificationNotRegistered);
    EXPECT_EQ(observer->addNotification(accessibility.applicationElement(other.pid()), ax::notification::windowCreated,
                                        timeout),
              ax::Error::illegalArgument)
        << "an observer hears one process";
    // Refused for want of time, so `moved` must stay unregistered; the loop over the list below
    // checks that none was heard.
    EXPECT_EQ(observer->addNotification(application, ax::notification::moved, 0), ax::Error::illegalArgument);

    // What the other client does comes first; by the time ours is heard, its would have been.
    const xcb_window_t foreign = other.open("foreign", 200, 100, "Foreign");
    other.command("title foreign Renamed");
    other.command("minimize foreign");
    const xcb_window_t second = client.open("second", 200, 150, "Second");
    const ax::Element secondWindow = windowElement(client, second);
    EXPECT_TRUE(waitUntil([&] { return has(heard, secondWindow, ax::notification::windowCreated); }));

    client.command("title first Renamed");
    const ax::Element firstWindow = windowElement(client, first);
    EXPECT_TRUE(waitUntil([&] { return has(heard, firstWindow, ax::notification::titleChanged); }));
    client.command("minimize second");
    EXPECT_TRUE(waitUntil([&] { return has(heard, secondWindow, ax::notification::windowMiniaturized); }));
    client.command("close second");
    EXPECT_TRUE(waitUntil([&] { return has(heard, secondWindow, ax::notification::elementDestroyed); }));
    EXPECT_EQ(errorOf(secondWindow, ax::attribute::role), ax::Error::invalidUIElement);

    EXPECT_EQ(count(heard, firstWindow, ax::notification::titleChanged), 1u);
    EXPECT_EQ(count(heard, secondWindow, ax::notification::windowCreated), 1u);
    for (const auto& each : heard) {
        EXPECT_EQ(each.element.pid(), client.pid()) << each.notification;
        // The process id alone would not do: a foreign window wrongly reported under this client's
        // id would pass the check above.
        EXPECT_NE(each.element.reference(), encodeReference(foreign)) << each.notification;
        EXPECT_NE(each.notification, std::string(ax::notification::moved)) << "not registered";
    }

    // After invalidation nothing more arrives, while another observer still hears.
    std::vector<Heard> witness;
    // That nothing arrives cannot be waited for. The second observer marks the moment: once it has
    // heard the new title, the invalidated one would have had its turn too.
    auto second_observer =
        accessibility.createObserver(client.pid(), [&](const ax::Element& element, const std::string& name) {
            witness.push_back({element, name});
        });
    ASSERT_TRUE(second_observer.ok());
    ASSERT_EQ(second_observer.value()->addNotification(application, ax::notification::titleChanged, timeout),
              ax::Error::success);
    observer->invalidate();
    // Taken after invalidating and before the next title change, so any growth of the list comes
    // from a callback that should no longer run.
    const std::size_t before = heard.size();
    client.command("title first Again");
    EXPECT_TRUE(waitUntil([&] { return has(witness, firstWindow, ax::notification::titleChanged); }));
    EXPECT_EQ(heard.size(), before) << "an invalidated observer heard " << heard.back().notification;
    // The notification is a supported one and the application still runs, so the error has to
    // speak of the observer and not of the element.
    EXPECT_EQ(observer->addNotification(application, ax::notification::moved, timeout),
              ax::Error::invalidUIElementObserver);
}

TEST_F(X11AccessibilityTest, AnObserverHearsGeometryFocusAndHiding) {
    X11TestClient client("ax-geometry");
    // Two windows are needed here: raising one has to move the focus from the other, and hiding
    // has to take both down while sending a single notification.
    const xcb_window_t first = client.open("first", 240, 160, "First");
    const xcb_window_t second = client.open("second", 240, 160, "Second");
    ASSERT_TRUE(shown(first) && shown(second));
    const ax::Element application = accessibility.applicationElement(client.pid());
    const ax::Element firstWindow = windowElement(client, first);

    std::vector<Heard> heard;
    const auto observer = accessibility
                              .createObserver(client.pid(),
                                              [&](const ax::Element& element, const std::string& name) {
                                                  heard.push_back({element, name});
                                              })
                              .value();
    // `windowDeminiaturized` is registered to prove that it does not come: without the
    // registration, its absence after showing the application would mean nothing.
    for (const auto name : {ax::notification::moved, ax::notification::resized, ax::notification::focusedWindowChanged,
                            ax::notification::mainWindowChanged, ax::notification::windowDeminiaturized,
                            ax::notification::applicationHidden, ax::notification::applicationShown})
        ASSERT_EQ(observer->addNotification(application, name, timeout), ax::Error::success) << name;

    client.command("move first 150 120");
    EXPECT_TRUE(waitUntil([&] { return has(heard, firstWindow, ax::notification::moved); }));
    client.command("resize first 300 200");
    EXPECT_TRUE(waitUntil([&] { return has(heard, firstWindow, ax::notification::resized); }));

    // Opening windows moves the focus as well. Only when the second is known to be active does
    // raising the first make a change that an observer can hear.
    EXPECT_TRUE(waitUntil([&] { return clients.activeWindow() == second; }));
    ASSERT_EQ(accessibility.performAction(firstWindow, ax::action::raise, timeout), ax::Error::success);
    EXPECT_TRUE(waitUntil([&] {
        // Both notifications name the window that gained the focus, not the application they were
        // registered on.
        return has(heard, firstWindow, ax::notification::focusedWindowChanged) &&
               has(heard, firstWindow, ax::notification::mainWindowChanged);
    }));

    ASSERT_EQ(accessibility.setAttribute(application, ax::attribute::hidden, ax::Value{true}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return has(heard, application, ax::notification::applicationHidden); }));
    EXPECT_EQ(count(heard, application, ax::notification::applicationHidden), 1u)
        << "hidden once, when the last window went";
    ASSERT_EQ(accessibility.setAttribute(application, ax::attribute::hidden, ax::Value{false}, timeout),
              ax::Error::success);
    EXPECT_TRUE(waitUntil([&] { return has(heard, application, ax::notification::applicationShown); }));
    EXPECT_FALSE(has(heard, firstWindow, ax::notification::windowDeminiaturized)) << "it was hidden, not minimized";

    // A window the user shows again by itself shows the application.
    const xcb_atom_t iconic = connection.ewmh()->_NET_WM_STATE_HIDDEN;
    // One window coming back is enough for `applicationShown`, so the second may still be down
    // when it is heard. Both have to be up before the application is hidden again.
    ASSERT_TRUE(waitUntil(
        [&] { return !clients.window(first)->hasState(iconic) && !clients.window(second)->hasState(iconic); }));
    ASSERT_EQ(accessibility.setAttribute(application, ax::attribute::hidden, ax::Value{true}, timeout),
              ax::Error::success);
    // The entry from the first round is still in the list, so `has` would be true at once; the
    // second one is awaited by number.
    EXPECT_TRUE(waitUntil([&] { return count(heard, application, ax::notification::applicationHidden) == 2; }));
    // As a taskbar would: the client itself may not have heard yet that it went down.
    connection.sendRootMessage(first, connection.ewmh()->_NET_ACTIVE_WINDOW, 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
    // Only the first window was activated, and that alone has to announce the application as
    // shown.
    EXPECT_TRUE(waitUntil([&] { return count(heard, application, ax::notification::applicationShown) == 2; }));
}

TEST_F(X11AccessibilityTest, ElementsOfAKilledClientFail) {
    auto client = std::make_unique<X11TestClient>("ax-killed");
    const std::int32_t pid = client->pid();
    const xcb_window_t window = client->open("main", 240, 160, "Main");
    ASSERT_TRUE(shown(window));
    const ax::Element application = accessibility.applicationElement(pid);
    const ax::Element element(pid, encodeReference(window));
    // Fetched while the window lives, so that there is a button handle to try after the client is
    // gone.
    const auto close = read<ax::Element>(element, ax::attribute::closeButton);
    ASSERT_TRUE(close);

    std::vector<Heard> heard;
    const auto observer = accessibility
                              .createObserver(pid,
                                              [&](const ax::Element& each, const std::string& name) {
                                                  heard.push_back({each, name});
                                              })
                              .value();
    ASSERT_EQ(observer->addNotification(application, ax::notification::elementDestroyed, timeout), ax::Error::success);

    client->kill();
    EXPECT_TRUE(waitUntil([&] { return !clients.window(window); }));
    // The window's handle is compared with the element in the notification, so the observer must
    // still name the window after it has gone.
    EXPECT_TRUE(waitUntil([&] { return has(heard, element, ax::notification::elementDestroyed); }))
        << "the windows of a process that quit go away";
    // The application's handle has to fail as well as those of the window and its button, even
    // though it names no window.
    for (const auto& each : {application, element, *close})
        EXPECT_EQ(errorOf(each, ax::attribute::role), ax::Error::invalidUIElement)
            << each.pid() << "." << each.reference();
    EXPECT_EQ(accessibility.performAction(*close, ax::action::press, timeout), ax::Error::invalidUIElement);
    // The observer itself is still valid here, so the error concerns the element. After
    // `invalidate` the same call gives `invalidUIElementObserver` instead.
    EXPECT_EQ(observer->addNotification(application, ax::notification::windowCreated, timeout),
              ax::Error::invalidUIElement);
}

// The owner of a window is read from a property that can change while the window stays open. To
// the observers this must look like a window destroyed in one process and created in the other.
TEST_F(X11AccessibilityTest, AWindowThatNamesAnotherProcessMovesOver) {
    X11TestClient client("ax-first-owner");
    X11TestClient other("ax-second-owner");
    const xcb_window_t window = client.open("main", 240, 160, "Main");
    ASSERT_TRUE(shown(window));
    std::vector<Heard> lost, gained;
    const auto losing = accessibility
                            .createObserver(client.pid(),
                                            [&](const ax::Element& element, const std::string& name) {
                                                lost.push_back({element, name});
                                            })
                            .value();
    const auto gaining = accessibility
                             .createObserver(other.pid(),
                                             [&](const ax::Element& element, const std::string& name) {
                                                 gained.push_back({element, name});
                                             })
                             .value();
    // Each observer registers just its own half of the move, and two are needed because an
    // observer hears one process.
    ASSERT_EQ(losing->addNotification(accessibility.applicationElement(client.pid()),
                                      ax::notification::elementDestroyed, timeout),
              ax::Error::success);
    ASSERT_EQ(gaining->addNotification(accessibility.applicationElement(other.pid()), ax::notification::windowCreated,
                                       timeout),
              ax::Error::success);

    const auto pid = static_cast<std::uint32_t>(other.pid());
    // X lets a client write properties on windows of others, so the test can change the owner from
    // its own connection. The value is 32 bits wide to match the format given in the request.
    xcb_change_property(connection.raw(), XCB_PROP_MODE_REPLACE, window, connection.ewmh()->_NET_WM_PID,
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    // xcb buffers requests; without the flush the change might never leave this process and the
    // wait below would run out.
    connection.flush();
    // The two handles share one reference and differ in the process id. Afterwards the old one
    // must fail although the window itself still exists.
    const ax::Element before(client.pid(), encodeReference(window));
    const ax::Element after(other.pid(), encodeReference(window));
    EXPECT_TRUE(waitUntil([&] {
        return has(lost, before, ax::notification::elementDestroyed) &&
               has(gained, after, ax::notification::windowCreated);
    }));
    EXPECT_EQ(errorOf(before, ax::attribute::role), ax::Error::invalidUIElement);
    EXPECT_EQ(read<std::string>(after, ax::attribute::role), std::string(ax::role::window));
}

TEST_F(X11AccessibilityTest, AServerThatDoesNotAnswerCostsTheTimeOut) {
    X11TestClient client("ax-stalled");
    const xcb_window_t window = client.open("main", 240, 160, "Main");
    ASSERT_TRUE(shown(window));
    const ax::Element element = windowElement(client, window);
    const ax::Element application = accessibility.applicationElement(client.pid());

    // While another connection holds the server, ours gets no answers.
    XcbConnection holder;
    // A server grab makes the X server leave the requests of other connections unprocessed until
    // it is released.
    xcb_grab_server(holder.raw());
    // Waits until the server has handled the grab, so that the calls timed below cannot slip in
    // ahead of it.
    ASSERT_TRUE(holder.sync());
    // Short enough to leave room below the limit of 1.5 seconds checked in the loop, which the
    // usual 2.0 would exceed.
    const double shortTimeout = 0.2;
    for (const auto& each : {element, application}) {
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(accessibility.attribute(each, ax::attribute::role, shortTimeout).error(), ax::Error::cannotComplete);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // The lower bound shows that the call really waited for the server, and did not give up
        // early or answer from what the tracker already knew.
        EXPECT_GE(took, shortTimeout);
        EXPECT_LT(took, 1.5) << "the call outlasted its time-out";
    }
    EXPECT_EQ(accessibility.setAttribute(element, ax::attribute::minimized, ax::Value{true}, shortTimeout),
              ax::Error::cannotComplete);
    xcb_ungrab_server(holder.raw());
    ASSERT_TRUE(holder.sync());

    // The connection has to stay usable: calls that ran out of time must not keep a later one from
    // getting its answer.
    EXPECT_EQ(read<std::string>(element, ax::attribute::role), std::string(ax::role::window));
}

}  // namespace
}  // namespace platform::test
