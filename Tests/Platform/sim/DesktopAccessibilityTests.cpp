/*
 * Tests the accessibility side of the simulated Desktop: timing, scripted failures, trust, element
 * lifetime, window control, observers and the call record. A test opens windows through desktop,
 * acts on them through ax() as a client would, and compares the results with the desktop's own
 * state. Time is virtual, so a call moves the scheduler's clock by the time it takes instead of
 * waiting. Notifications are queued on that scheduler and reach observers only when runPending is
 * called, so a test must run it before it expects anything to be heard.
 */
#include "Platform/sim/Desktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using ax::Error;

// No finite time-out is long enough for this response time, so a call always ends by timing out.
constexpr double never = std::numeric_limits<double>::infinity();

// A notification as an observer heard it.
struct Heard {
    std::string element;
    std::string notification;
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failed comparison of
// Heard values as readable text.
void PrintTo(const Heard& heard, std::ostream* out) { *out << heard.element << " " << heard.notification; }

// Gives each test a fresh desktop with one running application. The members are built in the order
// declared: the desktop needs the scheduler and app needs the desktop, so they must not be
// reordered.
class DesktopAccessibilityTest : public ::testing::Test {
protected:
    Accessibility& ax() { return desktop.accessibility(); }
    ax::Element application() { return ax().applicationElement(app->pid()); }

    // Creates an observer that appends what it hears to into. The vector is held by reference and
    // must outlive the observer, which is why the tests declare it first. The callback also checks
    // that it runs on the thread that built the fixture.
    std::shared_ptr<ax::Observer> observe(std::int32_t pid, std::vector<Heard>& into) {
        auto created = ax().createObserver(pid, [this, &into](const ax::Element& element, const std::string& name) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            into.push_back({Desktop::describe(element), name});
        });
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return one.
        EXPECT_TRUE(created.ok());
        return created.value();
    }

    ManualScheduler scheduler{failTestOnReport()};
    Desktop desktop{scheduler};
    const std::thread::id mainThread = std::this_thread::get_id();
    const RunningApplicationPtr app =
        desktop.launch({"/usr/share/applications/editor.desktop", "org.example.Editor", "Editor"});
};

TEST_F(DesktopAccessibilityTest, ACallTakesTheResponseTimeOrFailsAfterItsTimeOut) {
    struct Case {
        double response;
        double timeout;
        Error error;
        double took;
    };
    // The time-out is inclusive: a response of 0.02 within 0.02 still succeeds. With 0.05 against
    // 0.02 the call gives up after 0.02, not after 0.05. A time-out of zero, below zero or not a
    // number is refused without moving the clock.
    const std::vector<Case> cases{
        {0.01, 0.02, Error::success, 0.01},
        {0.02, 0.02, Error::success, 0.02},
        {0.05, 0.02, Error::cannotComplete, 0.02},
        {never, 0.1, Error::cannotComplete, 0.1},
        {0.01, 0, Error::illegalArgument, 0},
        {0.01, -1, Error::illegalArgument, 0},
        {0.01, std::nan(""), Error::illegalArgument, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(::testing::Message() << "response " << each.response << ", time-out " << each.timeout);
        desktop.setResponseTime(app->pid(), each.response);
        // Clearing the record in each round leaves exactly one call to examine below.
        desktop.calls().clear();
        const double began = scheduler.uptime();
        const auto windows = ax().attribute(application(), ax::attribute::windows, each.timeout);
        EXPECT_EQ(windows.error(), each.error);
        EXPECT_DOUBLE_EQ(scheduler.uptime() - began, each.took);
        const auto calls = desktop.calls().calls();
        // Refused and timed-out calls are recorded too, so this holds for every case.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].argument, std::to_string(app->pid()) + " AXWindows");
        EXPECT_DOUBLE_EQ(calls[0].began, began);
        EXPECT_DOUBLE_EQ(calls[0].ended, began + each.took);
    }
}

TEST_F(DesktopAccessibilityTest, ResponseTimesCanDifferPerAttributeActionOrMember) {
    const auto window = desktop.windowElement(desktop.openWindow({.pid = app->pid()}));
    // This is the answer time of the whole process; the three lines below override it for one
    // attribute, one action and one member function, all through the same kind of name.
    desktop.setResponseTime(app->pid(), 0.001);
    desktop.setResponseTime(app->pid(), "AXMinimized", 0.3);
    desktop.setResponseTime(app->pid(), "AXRaise", 0.2);
    desktop.setResponseTime(app->pid(), "windowNumber", 0.05);

    struct Step {
        std::function<Error()> call;
        double took;
    };
    // AXMinimized would need 0.3 but is given only 0.1, so it fails after 0.1. AXPosition and
    // attributeNames have no time of their own and fall back to 0.001. The other two are allowed a
    // full second and take their own times.
    const std::vector<Step> steps{
        {[&] { return ax().attribute(window, ax::attribute::minimized, 0.1).error(); }, 0.1},
        {[&] { return ax().attribute(window, ax::attribute::position, 0.1).error(); }, 0.001},
        {[&] { return ax().performAction(window, ax::action::raise, 1); }, 0.2},
        {[&] { return ax().windowNumber(window, 1).error(); }, 0.05},
        {[&] { return ax().attributeNames(window, 1).error(); }, 0.001},
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(index);
        const double began = scheduler.uptime();
        const Error error = steps[index].call();
        EXPECT_EQ(error, index == 0 ? Error::cannotComplete : Error::success);
        EXPECT_DOUBLE_EQ(scheduler.uptime() - began, steps[index].took);
    }
}

// The shape of the budgeted reads of the runtime model: one element after another, each
// with a short time-out, until a deadline. A hung application spends the whole budget.
TEST_F(DesktopAccessibilityTest, AHungApplicationSpendsABudgetInTimeOuts) {
    // There must be more windows than the budget can pay for, so that the deadline ends the loop
    // and not the end of the list.
    for (int index = 0; index < 40; ++index) desktop.openWindow({.pid = app->pid()});
    const auto windows = ax().attribute(application(), ax::attribute::windows, 0.02);
    ASSERT_TRUE(windows.ok());
    // This points into the value held by windows, which therefore has to stay alive for the whole
    // loop.
    const auto* elements = ax::as<std::vector<ax::Element>>(windows.value());
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 40u);

    // The application hangs only after its windows have been listed, since the listing itself has
    // to succeed.
    desktop.setResponseTime(app->pid(), never);
    desktop.calls().clear();
    const double deadline = scheduler.uptime() + 0.35;
    int asked = 0;
    for (const auto& window : *elements) {
        // The deadline is checked before a call and not during it, so the loop can overrun by at
        // most one time-out.
        if (scheduler.uptime() >= deadline) break;
        EXPECT_EQ(ax().attribute(window, ax::attribute::minimized, 0.02).error(), Error::cannotComplete);
        ++asked;
    }
    // Seventeen time-outs of 0.02 end at 0.34, still before 0.35, so an eighteenth call starts and
    // ends at 0.36.
    EXPECT_EQ(asked, 18);
    const auto calls = desktop.calls().callsTo("Accessibility", "attribute");
    ASSERT_EQ(calls.size(), 18u);
    EXPECT_LT(calls.back().began, deadline);
    EXPECT_GE(calls.back().ended, deadline);
}

TEST_F(DesktopAccessibilityTest, ScriptedFailuresMatchWhatTheyNameAndRunOut) {
    const auto number = desktop.openWindow({.pid = app->pid(), .title = "Draft"});
    const auto window = desktop.windowElement(number);
    const auto other = desktop.windowElement(desktop.openWindow({.pid = app->pid(), .title = "Other"}));
    desktop.setResponseTime(app->pid(), 0.01);
    // Without a times value the failure is used up by one matching call. Here element, call and
    // name must all match, so reading the title of the other window does not consume it.
    desktop.scriptFailure({.element = window, .call = "attribute", .name = "AXTitle", .error = Error::noValue});
    // No action is named, so this matches each action on the process's elements, and it does not
    // run out.
    desktop.scriptFailure({.pid = app->pid(),
                           .call = "performAction",
                           .error = Error::failure,
                           .times = Desktop::AccessibilityFailure::always});
    // Only the name is given, so reading and setting the attribute both count. The read from the
    // other window takes the first of the two failures and the first set on this window takes the
    // second.
    desktop.scriptFailure({.name = "AXMinimized", .error = Error::cannotComplete, .times = 2});

    const double began = scheduler.uptime();
    EXPECT_EQ(ax().attribute(other, ax::attribute::title, 1).error(), Error::success) << "another element";
    EXPECT_EQ(ax().attribute(window, ax::attribute::title, 1).error(), Error::noValue);
    EXPECT_EQ(ax().attribute(window, ax::attribute::title, 1).error(), Error::success) << "it ran out";
    EXPECT_EQ(ax().performAction(window, ax::action::raise, 1), Error::failure);
    EXPECT_EQ(ax().performAction(other, ax::action::raise, 1), Error::failure);
    EXPECT_EQ(ax().attribute(other, ax::attribute::minimized, 1).error(), Error::cannotComplete);
    EXPECT_EQ(ax().setAttribute(window, ax::attribute::minimized, ax::Value{true}, 1), Error::cannotComplete);
    EXPECT_FALSE(desktop.window(number).minimized) << "a failed call changes nothing";
    EXPECT_EQ(ax().setAttribute(window, ax::attribute::minimized, ax::Value{true}, 1), Error::success);
    EXPECT_TRUE(desktop.window(number).minimized);
    // Eight calls were made since began, four of them failing through the scripts above and two
    // more succeeding before them and between them, and each took 0.01.
    EXPECT_DOUBLE_EQ(scheduler.uptime() - began, 8 * 0.01) << "failures still take the answering time";
}

TEST_F(DesktopAccessibilityTest, WithoutTrustEveryCallIsRefusedAtOnce) {
    const auto window = desktop.windowElement(desktop.openWindow({.pid = app->pid()}));
    // A second per answer would show on the clock if a refused call were to wait for the
    // application.
    desktop.setResponseTime(app->pid(), 1);
    desktop.setTrusted(false);
    EXPECT_FALSE(ax().isProcessTrusted());
    EXPECT_FALSE(ax().checkTrust(false));
    EXPECT_FALSE(ax().checkTrust(true));
    // Only checkTrust(true) asks the user; isProcessTrusted and checkTrust(false) just report.
    EXPECT_EQ(desktop.trustPrompts(), 1);

    const double began = scheduler.uptime();
    EXPECT_EQ(ax().attribute(window, ax::attribute::title, 2).error(), Error::apiDisabled);
    EXPECT_EQ(ax().setAttribute(window, ax::attribute::minimized, ax::Value{true}, 2), Error::apiDisabled);
    EXPECT_EQ(ax().performAction(window, ax::action::raise, 2), Error::apiDisabled);
    std::vector<Heard> heard;
    // Creating an observer works without trust; the refusal comes when a notification is added.
    const auto observer = observe(app->pid(), heard);
    EXPECT_EQ(observer->addNotification(application(), ax::notification::windowCreated, 2), Error::apiDisabled);
    // An exact comparison is right here, because nothing may have been added to the clock.
    EXPECT_EQ(scheduler.uptime(), began);

    desktop.setTrusted(true);
    EXPECT_TRUE(ax().checkTrust(true));
    EXPECT_EQ(desktop.trustPrompts(), 1) << "a trusted process does not ask";
}

TEST_F(DesktopAccessibilityTest, ElementsOfAQuitProcessStayDeadWhenItsPidComesBack) {
    const auto oldWindow = desktop.windowElement(desktop.openWindow({.pid = app->pid()}));
    // The new process takes over the old pid, so the pid alone cannot tell the two apart. The
    // assertion below makes sure the test really covers that situation.
    const auto relaunched = desktop.relaunch(app);
    const auto newWindow = desktop.windowElement(desktop.openWindow({.pid = relaunched->pid()}));
    ASSERT_EQ(relaunched->pid(), app->pid());

    // Window elements of the two processes differ although the pid is the same, so a held element
    // cannot start to act on a window of the new process.
    EXPECT_NE(oldWindow, newWindow);
    EXPECT_EQ(ax().attribute(oldWindow, ax::attribute::title, 1).error(), Error::invalidUIElement);
    const auto windows = ax().attribute(application(), ax::attribute::windows, 1);
    ASSERT_TRUE(windows.ok());
    EXPECT_EQ(*ax::as<std::vector<ax::Element>>(windows.value()), std::vector{newWindow})
        << "the application element names whichever process holds the pid now";

    desktop.quit(relaunched);
    // After the quit nobody holds the pid, so the application element is invalid. An empty element
    // is a different error, since it never named anything.
    EXPECT_EQ(ax().attribute(application(), ax::attribute::windows, 1).error(), Error::invalidUIElement);
    EXPECT_EQ(ax().attribute(ax::Element(), ax::attribute::windows, 1).error(), Error::illegalArgument);
}

TEST_F(DesktopAccessibilityTest, WindowElementsReadAndDriveTheirWindows) {
    // The opening order matters: back is opened before front, so front lies above it in the
    // stacking order the checks below rely on.
    const auto back = desktop.openWindow({.pid = app->pid(), .title = "Back", .bounds = {10, 20, 300, 200}});
    const auto front = desktop.openWindow({.pid = app->pid(),
                                           .bounds = {50, 60, 400, 300},
                                           .subrole = "AXDialog",
                                           .document = "/tmp/a.txt",
                                           .minimizable = false});
    const auto hiddenFromAccessibility = desktop.openWindow({.pid = app->pid(), .accessible = false});
    desktop.minimize(back);
    const auto backElement = desktop.windowElement(back);
    const auto frontElement = desktop.windowElement(front);

    const auto value = [&](const ax::Element& element, std::string_view name) {
        return ax().attribute(element, name, 1);
    };
    // The minimized window is still listed, behind the one in front, while the window opened with
    // accessible set to false is missing.
    EXPECT_EQ(value(application(), ax::attribute::windows).value(), (ax::Value{std::vector{frontElement, backElement}}))
        << "front to back, minimized windows included, " << hiddenFromAccessibility << " left out";
    EXPECT_EQ(value(application(), ax::attribute::focusedWindow).value(), ax::Value{frontElement});
    EXPECT_EQ(value(application(), ax::attribute::title).value(), ax::Value{std::string("Editor")});
    EXPECT_EQ(value(backElement, ax::attribute::title).value(), ax::Value{std::string("Back")});
    // A known attribute without a value answers noValue, whereas a name the element does not know
    // answers attributeUnsupported. Callers can tell the two apart.
    EXPECT_EQ(value(frontElement, ax::attribute::title).error(), Error::noValue);
    EXPECT_EQ(value(backElement, ax::attribute::document).error(), Error::noValue);
    EXPECT_EQ(value(frontElement, ax::attribute::document).value(), ax::Value{std::string("/tmp/a.txt")});
    EXPECT_EQ(value(frontElement, ax::attribute::subrole).value(), ax::Value{std::string("AXDialog")});
    EXPECT_EQ(value(backElement, ax::attribute::minimized).value(), ax::Value{true});
    EXPECT_EQ(value(backElement, ax::attribute::position).value(), (ax::Value{ax::Point{10, 20}}));
    EXPECT_EQ(value(backElement, ax::attribute::size).value(), (ax::Value{ax::Size{300, 200}}));
    // A window that cannot be minimized has no minimize button. For the same reason its minimized
    // attribute is not settable below, although it can still be read.
    EXPECT_EQ(value(frontElement, ax::attribute::minimizeButton).error(), Error::noValue);
    EXPECT_EQ(value(frontElement, "AXNoSuchThing").error(), Error::attributeUnsupported);
    EXPECT_EQ(ax().windowNumber(backElement, 1).value(), back);
    // Only a window has a window number, so the application element is a wrong argument rather
    // than an element without a value.
    EXPECT_EQ(ax().windowNumber(application(), 1).error(), Error::illegalArgument);

    EXPECT_EQ(ax().isAttributeSettable(backElement, ax::attribute::minimized, 1).value(), true);
    EXPECT_EQ(ax().isAttributeSettable(frontElement, ax::attribute::minimized, 1).value(), false);
    EXPECT_EQ(ax().isAttributeSettable(frontElement, ax::attribute::title, 1).value(), false);
    EXPECT_EQ(ax().isAttributeSettable(frontElement, "AXNoSuchThing", 1).error(), Error::attributeUnsupported);

    EXPECT_EQ(ax().setAttribute(backElement, ax::attribute::minimized, ax::Value{false}, 1), Error::success);
    EXPECT_FALSE(desktop.window(back).minimized);
    EXPECT_EQ(desktop.stackingOrder().front(), back) << "a restored window comes forward";
    // Position and size are set by separate calls, and each must leave the other alone: 0, 25 from
    // this one and 640 x 480 from the next give the bounds checked after them.
    EXPECT_EQ(ax().setAttribute(backElement, ax::attribute::position, ax::Value{ax::Point{0, 25}}, 1), Error::success);
    EXPECT_EQ(ax().setAttribute(backElement, ax::attribute::size, ax::Value{ax::Size{640, 480}}, 1), Error::success);
    EXPECT_EQ(desktop.window(back).bounds, (zavorovu::Rect{0, 25, 640, 480}));
    // A value of the wrong type for a settable attribute is illegalArgument, while setting an
    // attribute that is not settable is attributeUnsupported.
    EXPECT_EQ(ax().setAttribute(backElement, ax::attribute::size, ax::Value{true}, 1), Error::illegalArgument);
    EXPECT_EQ(ax().setAttribute(frontElement, ax::attribute::minimized, ax::Value{true}, 1),
              Error::attributeUnsupported);

    EXPECT_EQ(ax().performAction(frontElement, ax::action::raise, 1), Error::success);
    EXPECT_EQ(desktop.stackingOrder().front(), front);
    EXPECT_EQ(ax().performAction(frontElement, ax::action::press, 1), Error::actionUnsupported);
    // Pressing is an action of the button and not of the window, so the button's element is read
    // from the window first and the press sent to that.
    const auto button = value(backElement, ax::attribute::minimizeButton);
    ASSERT_TRUE(button.ok());
    EXPECT_EQ(ax().performAction(*ax::as<ax::Element>(button.value()), ax::action::press, 1), Error::success);
    EXPECT_TRUE(desktop.window(back).minimized);

    // The point lies in the bounds of both windows, but back is minimized by now, so the window in
    // front answers. The second point is outside every window and yields noValue.
    EXPECT_EQ(ax().elementAtPosition(ax().systemWideElement(), {60, 70}, 1).value(), frontElement);
    EXPECT_EQ(ax().elementAtPosition(application(), {5000, 5000}, 1).error(), Error::noValue);

    // Window numbers can be switched off as a whole, and then even a valid window element gets
    // notImplemented.
    desktop.setWindowNumbersAvailable(false);
    EXPECT_EQ(ax().windowNumber(frontElement, 1).error(), Error::notImplemented);
}

TEST_F(DesktopAccessibilityTest, ApplicationElementsHideAndActivate) {
    const auto element = application();
    // Hiding comes first so that the frontmost step has something to undo: making the application
    // frontmost must also show it again.
    EXPECT_EQ(ax().setAttribute(element, ax::attribute::hidden, ax::Value{true}, 1), Error::success);
    EXPECT_TRUE(app->isHidden());
    EXPECT_EQ(ax().setAttribute(element, ax::attribute::frontmost, ax::Value{true}, 1), Error::success);
    EXPECT_TRUE(app->isActive());
    EXPECT_FALSE(app->isHidden());
    EXPECT_EQ(ax().attribute(element, ax::attribute::frontmost, 1).value(), ax::Value{true});
}

TEST_F(DesktopAccessibilityTest, ObserversHearTheirRegistrationsOnTheMainThreadLater) {
    std::vector<Heard> heard;
    const auto observer = observe(app->pid(), heard);
    // This window is opened before any registration, so its creation is not among the
    // notifications expected later.
    const auto first = desktop.openWindow({.pid = app->pid()});
    const auto firstElement = desktop.windowElement(first);
    const std::string pid = std::to_string(app->pid());
    const std::string firstName = Desktop::describe(firstElement);

    EXPECT_EQ(observer->addNotification(application(), ax::notification::windowCreated, 1), Error::success);
    EXPECT_EQ(observer->addNotification(application(), ax::notification::windowMiniaturized, 1), Error::success);
    // The same notification is registered for the application and for this window, to show below
    // that one event matching both is heard only once.
    EXPECT_EQ(observer->addNotification(firstElement, ax::notification::windowMiniaturized, 1), Error::success);
    EXPECT_EQ(observer->addNotification(firstElement, ax::notification::moved, 1), Error::success);
    EXPECT_EQ(observer->addNotification(firstElement, ax::notification::moved, 1),
              Error::notificationAlreadyRegistered);
    EXPECT_EQ(observer->removeNotification(firstElement, ax::notification::resized, 1),
              Error::notificationNotRegistered);
    // The list is grouped by element and sorted by name, not by time of registration: AXMoved was
    // added last and still stands before AXWindowMiniaturized.
    EXPECT_EQ(desktop.registrations(app->pid()),
              (std::vector<Desktop::Registration>{{application(), "AXWindowCreated"},
                                                  {application(), "AXWindowMiniaturized"},
                                                  {firstElement, "AXMoved"},
                                                  {firstElement, "AXWindowMiniaturized"}}));

    const auto second = desktop.openWindow({.pid = app->pid()});
    desktop.minimize(first);
    desktop.minimize(second);
    desktop.setBounds(first, {1, 2, 400, 300});   // moved only
    desktop.setBounds(second, {1, 2, 400, 300});  // nobody listens to it moving
    EXPECT_TRUE(heard.empty()) << "nothing is delivered inside the change";
    // Delivery happens here, in the order in which the changes were made.
    scheduler.runPending();
    const std::string secondName = Desktop::describe(desktop.windowElement(second));
    EXPECT_EQ(heard, (std::vector<Heard>{{secondName, "AXWindowCreated"},
                                         {firstName, "AXWindowMiniaturized"},
                                         {secondName, "AXWindowMiniaturized"},
                                         {firstName, "AXMoved"}}))
        << "a registration on the application hears every window, once per observer";

    heard.clear();
    // Only the application's registration goes; the one on the first window stays and still
    // reports that window.
    EXPECT_EQ(observer->removeNotification(application(), ax::notification::windowMiniaturized, 1), Error::success);
    desktop.deminimize(first);
    desktop.minimize(first);
    // The creation is heard through the application. The minimizing is not, since this window has
    // no registration of its own.
    desktop.minimize(desktop.openWindow({.pid = app->pid()}));
    desktop.postNotification(firstElement, "AXMoved");
    scheduler.runPending();
    // One minimizing, one creation and the posted move. Restoring the first window adds nothing,
    // because nobody registered for it.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].notification, "AXWindowMiniaturized");
    EXPECT_EQ(heard[1].notification, "AXWindowCreated");
    EXPECT_EQ(heard[2], (Heard{firstName, "AXMoved"}));
}

TEST_F(DesktopAccessibilityTest, AnInvalidatedOrReleasedObserverDropsWhatIsOnItsWay) {
    std::vector<Heard> kept;
    std::vector<Heard> invalidated;
    std::vector<Heard> released;
    const auto keeps = observe(app->pid(), kept);
    const auto invalidates = observe(app->pid(), invalidated);
    auto releases = observe(app->pid(), released);
    // The braced list holds copies of the shared pointers, but only while the loop runs. After it,
    // releases is again the sole owner, so the reset below really destroys the observer.
    for (const auto& observer : {keeps, invalidates, releases})
        ASSERT_EQ(observer->addNotification(application(), ax::notification::windowCreated, 1), Error::success);
    EXPECT_EQ(desktop.observerCount(app->pid()), 3u);

    // The notification is queued for all three observers before two of them go away, so this tests
    // what happens to a delivery already on its way.
    desktop.openWindow({.pid = app->pid()});
    invalidates->invalidate();
    releases.reset();
    scheduler.runPending();
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_TRUE(invalidated.empty());
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(desktop.observerCount(app->pid()), 1u);
    // An invalidated observer remains a valid object that can be called, but it answers with an
    // error and takes no new registrations.
    EXPECT_EQ(invalidates->addNotification(application(), ax::notification::moved, 1), Error::invalidUIElementObserver);
}

TEST_F(DesktopAccessibilityTest, AnObserverOfAQuitProcessHearsNothingFromTheNextOneWithItsPid) {
    std::vector<Heard> heard;
    const auto observer = observe(app->pid(), heard);
    ASSERT_EQ(observer->addNotification(application(), ax::notification::windowCreated, 1), Error::success);
    // Registrations end with the process they were made for, so the window opened next under the
    // same pid is not heard.
    const auto relaunched = desktop.relaunch(app);
    desktop.openWindow({.pid = relaunched->pid()});
    scheduler.runPending();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(desktop.registrations(app->pid()).empty());

    const auto other = desktop.launch({"/opt/other.desktop", "org.example.Other", "Other"});
    // The element is valid, but it belongs to another process than the observer's.
    EXPECT_EQ(observer->addNotification(ax().applicationElement(other->pid()), ax::notification::windowCreated, 1),
              Error::illegalArgument)
        << "an observer watches one process";
    EXPECT_EQ(ax().createObserver(0, [](const ax::Element&, const std::string&) {}).error(), Error::illegalArgument);
}

TEST_F(DesktopAccessibilityTest, CustomTreesAnswerAndAnnounceTheirEnd) {
    // The system Dock's tile list, as its badge reader walks it.
    const auto dock = desktop.launch({"/opt/dock.desktop", "org.example.dock", "Dock"});
    const auto dockElement = ax().applicationElement(dock->pid());
    // Builds a list with one tile below the application element. Children and parent are not given
    // here; they follow from where an element is added.
    const auto list = desktop.addElement(dockElement, {.attributes = {{"AXRole", ax::Value{std::string("AXList")}}}});
    const auto tile =
        desktop.addElement(list, {.attributes = {{"AXSubrole", ax::Value{std::string("AXApplicationDockItem")}},
                                                 {"AXURL", ax::Value{ax::Url{"file:///opt/mail.desktop"}}},
                                                 {"AXStatusLabel", ax::Value{std::string("3")}}},
                                  .settable = {"AXSelected"},
                                  .actions = {"AXShowMenu"}});
    EXPECT_EQ(ax().attribute(dockElement, ax::attribute::children, 1).value(), ax::Value{std::vector{list}});
    EXPECT_EQ(ax().attribute(list, ax::attribute::children, 1).value(), ax::Value{std::vector{tile}});
    EXPECT_EQ(ax().attribute(tile, ax::attribute::url, 1).value(), ax::Value{ax::Url{"file:///opt/mail.desktop"}});
    EXPECT_EQ(ax().attribute(tile, ax::attribute::parent, 1).value(), ax::Value{list});
    // The names are sorted and include the derived AXChildren and AXParent. AXSelected is missing
    // because it may be set but has no value yet; setting it below gives it one.
    EXPECT_EQ(ax().attributeNames(tile, 1).value(),
              (std::vector<std::string>{"AXChildren", "AXParent", "AXStatusLabel", "AXSubrole", "AXURL"}));
    EXPECT_EQ(ax().setAttribute(tile, "AXSelected", ax::Value{true}, 1), Error::success);
    EXPECT_EQ(ax().attribute(tile, "AXSelected", 1).value(), ax::Value{true});
    // Having a value does not make an attribute settable; only the names listed under settable
    // are.
    EXPECT_EQ(ax().setAttribute(tile, "AXStatusLabel", ax::Value{std::string("9")}, 1), Error::attributeUnsupported);
    EXPECT_EQ(ax().actionNames(tile, 1).value(), std::vector<std::string>{"AXShowMenu"});
    EXPECT_EQ(ax().performAction(tile, ax::action::showMenu, 1), Error::success);

    // An override hides the stored value without losing it, so the label 3 is back after
    // clearOverride.
    desktop.overrideAttribute(tile, "AXStatusLabel", Error::noValue);
    EXPECT_EQ(ax().attribute(tile, ax::attribute::statusLabel, 1).error(), Error::noValue);
    desktop.clearOverride(tile, "AXStatusLabel");
    EXPECT_EQ(ax().attribute(tile, ax::attribute::statusLabel, 1).value(), ax::Value{std::string("3")});
    // An override may also have another type than the attribute usually has, which lets a test
    // feed a reader a value it does not expect.
    desktop.overrideAttribute(dockElement, "AXChildren", ax::Value{std::string("not a list")});
    EXPECT_EQ(ax().attribute(dockElement, ax::attribute::children, 1).value(), ax::Value{std::string("not a list")});

    std::vector<Heard> heard;
    const auto observer = observe(dock->pid(), heard);
    ASSERT_EQ(observer->addNotification(dockElement, ax::notification::exposeShowAllWindows, 1), Error::success);
    // This registration is valid and would hear the tile's own end. Removing the list ends the
    // tile too, but announces only the list, for which nobody registered.
    ASSERT_EQ(observer->addNotification(tile, ax::notification::elementDestroyed, 1), Error::success);
    desktop.postNotification(dockElement, "AXExposeShowAllWindows");
    desktop.postNotification(dockElement, "AXExposeExit");  // not registered
    desktop.removeElement(list);
    scheduler.runPending();
    EXPECT_EQ(heard, (std::vector<Heard>{{std::to_string(dock->pid()), "AXExposeShowAllWindows"}}))
        << "the tile went with its list, but only the list was announced";
    // The tile is invalid although only its parent was removed, so a client has to expect this
    // without a notification for the tile.
    EXPECT_EQ(ax().attribute(tile, ax::attribute::url, 1).error(), Error::invalidUIElement);
}

TEST_F(DesktopAccessibilityTest, CallsFromABackgroundThreadAnnounceOnTheMainThread) {
    const auto window = desktop.openWindow({.pid = app->pid()});
    const auto element = desktop.windowElement(window);
    std::vector<Heard> heard;
    const auto observer = observe(app->pid(), heard);
    desktop.setResponseTime(app->pid(), 0.02);

    // Both results start as failures, so a success below can only come from the worker.
    Error registered = Error::failure;
    Error minimized = Error::failure;
    std::thread worker([&] {
        registered = observer->addNotification(element, ax::notification::windowMiniaturized, 0.05);
        minimized = ax().setAttribute(element, ax::attribute::minimized, ax::Value{true}, 0.05);
    });
    // The join must come before the results are read, since they are plain variables written by
    // the other thread.
    worker.join();
    EXPECT_EQ(registered, Error::success);
    EXPECT_EQ(minimized, Error::success);
    // Two calls of 0.02 each advance the shared clock to 0.04, even though they come from another
    // thread.
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 0.04);
    EXPECT_TRUE(heard.empty());
    // The callback runs here and not in the worker, and the thread check inside observe confirms
    // it.
    scheduler.runPending();
    EXPECT_EQ(heard, (std::vector<Heard>{{Desktop::describe(element), "AXWindowMiniaturized"}}));
}

TEST_F(DesktopAccessibilityTest, TheCallRecordNamesEveryCallWithItsVirtualTimes) {
    const auto window = desktop.windowElement(desktop.openWindow({.pid = app->pid()}));
    desktop.setResponseTime(app->pid(), 0.01);
    desktop.setResponseTime(app->pid(), "AXTitle", 0.5);
    // Starting at 2 instead of 0 shows that the record holds times of the clock and not durations.
    // The clear below removes the calls made during setup.
    scheduler.advance(2);
    desktop.calls().clear();

    ax().isProcessTrusted();
    ax().attribute(window, ax::attribute::minimized, 0.1);
    ax().attribute(window, ax::attribute::title, 0.1);
    ax().performAction(window, ax::action::raise, 0.1);
    const auto observer = ax().createObserver(app->pid(), [](const ax::Element&, const std::string&) {});
    observer.value()->addNotification(application(), ax::notification::windowCreated, 0.1);
    // The workspace, the window server and the spaces write to the same record as the
    // accessibility calls, and their calls take no virtual time.
    desktop.workspace().runningApplication(app->pid());
    desktop.windowServer().windowList({.onScreenOnly = true});
    desktop.spaces().spacesForWindows({7, 9});

    const std::string w = Desktop::describe(window);
    const std::string p = std::to_string(app->pid());
    // The times add up from 2: 0.01 for AXMinimized, 0.1 for AXTitle, which times out before its
    // 0.5, then 0.01 each for the action and the registration, which gives 2.13.
    const std::vector<CallLog::Call> expected{
        {"Accessibility", "isProcessTrusted", "", 2, 2},
        {"Accessibility", "attribute", w + " AXMinimized", 2, 2.01},
        {"Accessibility", "attribute", w + " AXTitle", 2.01, 2.11},
        {"Accessibility", "performAction", w + " AXRaise", 2.11, 2.12},
        {"Accessibility", "createObserver", p, 2.12, 2.12},
        {"Accessibility", "addNotification", p + " AXWindowCreated", 2.12, 2.13},
        {"Workspace", "runningApplication", p, 2.13, 2.13},
        {"WindowServer", "windowList", "onScreenOnly", 2.13, 2.13},
        {"Spaces", "spacesForWindows", "7,9", 2.13, 2.13},
    };
    const auto calls = desktop.calls().calls();
    // The sizes must agree before the loop, because it uses one index for both lists.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t index = 0; index < calls.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(calls[index].service, expected[index].service);
        EXPECT_EQ(calls[index].name, expected[index].name);
        EXPECT_EQ(calls[index].argument, expected[index].argument);
        // Repeated addition of decimal fractions leaves small rounding errors, so the times are
        // compared with a tolerance.
        EXPECT_NEAR(calls[index].began, expected[index].began, 1e-9);
        EXPECT_NEAR(calls[index].ended, expected[index].ended, 1e-9);
    }
}

}  // namespace
}  // namespace platform::sim
