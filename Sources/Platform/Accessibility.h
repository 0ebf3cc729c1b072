#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace platform {

// The vocabulary of the Accessibility service: elements, values, errors and the
// platform's names for attributes, actions and notifications.
namespace ax {

// The platform's error codes, with the platform's numbers.
enum class Error : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// "cannotComplete", for logs and test output.
std::string_view name(Error error);

// One user-interface element of some process: an application, a window, a button. A
// handle only: copies name the same element, and two handles are equal when they name
// the same element. An element of a process that has quit stays a valid handle whose
// calls fail with `invalidUIElement`. The default handle names nothing.
class Element {
public:
    Element() = default;
    // `reference` is the implementation's own name of the element within the process.
    Element(std::int32_t pid, std::uint64_t reference) : pid_(pid), reference_(reference) {}

    // The process the element belongs to (0 for the system-wide element).
    std::int32_t pid() const { return pid_; }
    std::uint64_t reference() const { return reference_; }
    bool isNull() const { return pid_ == 0 && reference_ == 0; }

    friend bool operator==(const Element&, const Element&) = default;

private:
    std::int32_t pid_ = 0;
    std::uint64_t reference_ = 0;
};

// Positions and frames of the Accessibility interface are in window-server space
// (origin at the top-left corner of the primary display, y growing downward).
using Point = zavorovu::Point;
using Rect = zavorovu::Rect;

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// A URL value ("AXURL"), kept apart from plain text.
struct Url {
    std::string text;

    friend bool operator==(const Url&, const Url&) = default;
};

// An attribute's value. Numbers are doubles: write `Value{3.0}`, not `Value{3}`.
using Value = std::variant<bool, double, std::string, Point, Size, Rect, Url, Element, std::vector<Element>>;

// The value as `T`, or null when it holds another type.
template <class T>
const T* as(const Value& value) {
    return std::get_if<T>(&value);
}

// The outcome of a call that answers with a value: the value on success, else the
// error, never `Error::success`.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}  // implicit, for `return value;`
    Result(Error error) : error_(error == Error::success ? Error::failure : error) {}

    bool ok() const { return value_.has_value(); }
    Error error() const { return error_; }
    // Only on success.
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    // The value, or nothing on failure.
    const std::optional<T>& optional() const { return value_; }

private:
    Error error_ = Error::success;
    std::optional<T> value_;
};

// Called on the main thread with the element a notification is about and its name.
using NotificationHandler = std::function<void(const Element& element, const std::string& notification)>;

// Receives the notifications of one process. Registrations are made per element and
// notification name; a registration on the application element also hears the
// notifications of the application's other elements (each notification arrives once
// per observer). Notifications arrive on the main thread until the observer is
// invalidated or destroyed; ones already on their way are dropped then.
class Observer {
public:
    virtual ~Observer() = default;

    virtual std::int32_t pid() const = 0;

    // Asks the process to report `notification` about `element`, waiting at most
    // `timeout` seconds. Any thread.
    virtual Error addNotification(const Element& element, std::string_view notification, double timeout) = 0;
    virtual Error removeNotification(const Element& element, std::string_view notification, double timeout) = 0;

    // Stops every delivery for good; the registrations are left as they are. Any thread.
    virtual void invalidate() = 0;
};

// The platform's names. The lists hold the names this application uses.
namespace attribute {
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view parent = "AXParent";
inline constexpr std::string_view children = "AXChildren";
inline constexpr std::string_view windows = "AXWindows";
inline constexpr std::string_view focusedWindow = "AXFocusedWindow";
inline constexpr std::string_view mainWindow = "AXMainWindow";
inline constexpr std::string_view frontmost = "AXFrontmost";
inline constexpr std::string_view hidden = "AXHidden";
inline constexpr std::string_view position = "AXPosition";
inline constexpr std::string_view size = "AXSize";
inline constexpr std::string_view minimized = "AXMinimized";
inline constexpr std::string_view main = "AXMain";
inline constexpr std::string_view focused = "AXFocused";
inline constexpr std::string_view fullScreen = "AXFullScreen";
inline constexpr std::string_view modal = "AXModal";
inline constexpr std::string_view document = "AXDocument";
inline constexpr std::string_view minimizeButton = "AXMinimizeButton";
inline constexpr std::string_view closeButton = "AXCloseButton";
inline constexpr std::string_view url = "AXURL";
inline constexpr std::string_view statusLabel = "AXStatusLabel";
}  // namespace attribute

namespace role {
inline constexpr std::string_view application = "AXApplication";
inline constexpr std::string_view window = "AXWindow";
inline constexpr std::string_view button = "AXButton";
inline constexpr std::string_view list = "AXList";
inline constexpr std::string_view dockItem = "AXDockItem";
}  // namespace role

namespace subrole {
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view dialog = "AXDialog";
inline constexpr std::string_view floatingWindow = "AXFloatingWindow";
inline constexpr std::string_view minimizeButton = "AXMinimizeButton";
inline constexpr std::string_view closeButton = "AXCloseButton";
inline constexpr std::string_view applicationDockItem = "AXApplicationDockItem";
}  // namespace subrole

namespace action {
inline constexpr std::string_view raise = "AXRaise";
inline constexpr std::string_view press = "AXPress";
inline constexpr std::string_view showMenu = "AXShowMenu";
}  // namespace action

namespace notification {
inline constexpr std::string_view windowCreated = "AXWindowCreated";
inline constexpr std::string_view focusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr std::string_view mainWindowChanged = "AXMainWindowChanged";
inline constexpr std::string_view windowMiniaturized = "AXWindowMiniaturized";
inline constexpr std::string_view windowDeminiaturized = "AXWindowDeminiaturized";
inline constexpr std::string_view elementDestroyed = "AXUIElementDestroyed";
inline constexpr std::string_view moved = "AXMoved";
inline constexpr std::string_view resized = "AXResized";
inline constexpr std::string_view titleChanged = "AXTitleChanged";
inline constexpr std::string_view applicationActivated = "AXApplicationActivated";
inline constexpr std::string_view applicationDeactivated = "AXApplicationDeactivated";
inline constexpr std::string_view applicationHidden = "AXApplicationHidden";
inline constexpr std::string_view applicationShown = "AXApplicationShown";
inline constexpr std::string_view exposeShowAllWindows = "AXExposeShowAllWindows";
inline constexpr std::string_view exposeShowFrontWindows = "AXExposeShowFrontWindows";
inline constexpr std::string_view exposeShowDesktop = "AXExposeShowDesktop";
inline constexpr std::string_view exposeExit = "AXExposeExit";
}  // namespace notification

}  // namespace ax

// The Accessibility interface: reading and driving the user interface of other
// processes, and hearing what happens in it.
//
// Every call that asks another process waits at most `timeout` seconds (positive, else
// `illegalArgument`) for its answer and fails with `cannotComplete` when none came in
// time; a process that does not answer costs its caller exactly the time-out. Without
// trust every such call fails with `apiDisabled`. These calls block and may be made
// from any thread; keep them off the main thread, where a slow application would stall everything.
class Accessibility {
public:
    Accessibility() = default;
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;
    virtual ~Accessibility() = default;

    // Whether the user trusts this process with the interface. Any thread.
    virtual bool isProcessTrusted() = 0;
    // As `isProcessTrusted`; with `prompt`, an untrusted process also asks the user,
    // whose answer comes later. Main thread.
    virtual bool checkTrust(bool prompt) = 0;

    // Handles only; nothing is asked. Any thread.
    virtual ax::Element applicationElement(std::int32_t pid) = 0;
    virtual ax::Element systemWideElement() = 0;

    virtual ax::Result<ax::Value> attribute(const ax::Element& element, std::string_view name, double timeout) = 0;
    virtual ax::Result<std::vector<std::string>> attributeNames(const ax::Element& element, double timeout) = 0;
    virtual ax::Result<bool> isAttributeSettable(const ax::Element& element, std::string_view name, double timeout) = 0;
    virtual ax::Error setAttribute(const ax::Element& element, std::string_view name, const ax::Value& value,
                                   double timeout) = 0;
    virtual ax::Result<std::vector<std::string>> actionNames(const ax::Element& element, double timeout) = 0;
    virtual ax::Error performAction(const ax::Element& element, std::string_view action, double timeout) = 0;

    // The frontmost element at a point in window-server space, among the elements of
    // `root` (an application element, or the system-wide element for every process).
    virtual ax::Result<ax::Element> elementAtPosition(const ax::Element& root, ax::Point point, double timeout) = 0;

    // The window-server number of a window element (the number the window list gives
    // it); `notImplemented` where the platform cannot tell.
    virtual ax::Result<std::uint32_t> windowNumber(const ax::Element& window, double timeout) = 0;

    // An observer of process `pid` that hands its notifications to `handler` on the
    // main thread. Nothing is asked yet. Any thread.
    virtual ax::Result<std::shared_ptr<ax::Observer>> createObserver(std::int32_t pid,
                                                                     ax::NotificationHandler handler) = 0;
};

}  // namespace platform

template <>
struct std::hash<platform::ax::Element> {
    std::size_t operator()(const platform::ax::Element& element) const noexcept {
        const std::size_t pid = std::hash<std::int32_t>{}(element.pid());
        return pid ^
               (std::hash<std::uint64_t>{}(element.reference()) + 0x9e3779b97f4a7c15ULL + (pid << 6) + (pid >> 2));
    }
};
