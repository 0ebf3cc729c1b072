#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "Platform/Accessibility.h"
#include "Platform/linux/AccessibilityRules.h"
#include "Platform/linux/ClientWindows.h"

namespace platform::x11 {

class X11Observer;

// The Accessibility service over EWMH: the elements are the processes with their managed
// client windows (grouped by _NET_WM_PID) and each window's minimize and close buttons.
// Reads come from the window tracker; every call costs one bounded round trip to the X
// server, which also tells a window that is gone. Changes are client messages to the
// window manager, whose effect is read back once the server reports it. Notifications
// come from the tracker's signals, on the main thread. Nothing here asks for trust.
class X11Accessibility final : public Accessibility {
public:
    // Main thread; `windows` outlives the service.
    explicit X11Accessibility(ClientWindows& windows);
    ~X11Accessibility() override;

    bool isProcessTrusted() override { return true; }
    bool checkTrust(bool) override { return true; }

    ax::Element applicationElement(std::int32_t pid) override { return ax::Element(pid, 0); }
    ax::Element systemWideElement() override;

    ax::Result<ax::Value> attribute(const ax::Element& element, std::string_view name, double timeout) override;
    ax::Result<std::vector<std::string>> attributeNames(const ax::Element& element, double timeout) override;
    ax::Result<bool> isAttributeSettable(const ax::Element& element, std::string_view name, double timeout) override;
    ax::Error setAttribute(const ax::Element& element, std::string_view name, const ax::Value& value,
                           double timeout) override;
    ax::Result<std::vector<std::string>> actionNames(const ax::Element& element, double timeout) override;
    ax::Error performAction(const ax::Element& element, std::string_view action, double timeout) override;
    ax::Result<ax::Element> elementAtPosition(const ax::Element& root, ax::Point point, double timeout) override;
    ax::Result<std::uint32_t> windowNumber(const ax::Element& window, double timeout) override;
    ax::Result<std::shared_ptr<ax::Observer>> createObserver(std::int32_t pid,
                                                             ax::NotificationHandler handler) override;

    // What an element names, once checked against the desktop. Public for the observers.
    struct Target {
        enum class Kind { systemWide, application, window, minimizeButton, closeButton };
        Kind kind = Kind::systemWide;
        std::int32_t pid = 0;
        ClientWindow window{};
        // From _NET_WM_ALLOWED_ACTIONS; a window manager that sets none allows all.
        bool minimizable = true;
        bool fullScreenAllowed = true;
    };
    // Checks `element` against the tracker and the server (one round trip of at most
    // `timeout` seconds for a window or button, whose allowed actions it reads).
    ax::Result<Target> resolve(const ax::Element& element, double timeout);

private:
    friend class X11Observer;

    ax::Result<ax::Value> applicationAttribute(const Target& target, std::string_view name) const;
    ax::Result<ax::Value> windowAttribute(const Target& target, std::string_view name) const;
    std::vector<std::string> attributeNamesOf(const Target& target) const;
    bool settable(const Target& target, std::string_view name) const;
    std::vector<std::string> actionNamesOf(const Target& target) const;
    ax::Error setApplicationAttribute(const Target& target, std::string_view name, const ax::Value& value);
    ax::Error setWindowAttribute(const Target& target, std::string_view name, const ax::Value& value);

    // Client messages to the window manager, as a pager sends them.
    void activate(xcb_window_t window);
    void minimize(xcb_window_t window);
    void changeState(xcb_window_t window, bool add, xcb_atom_t state);

    // Main thread: the tracker's signals as notifications.
    void onAdded(const ClientWindow& window);
    void onRemoved(const ClientWindow& window);
    void onChanged(const ClientWindow& window, ClientChanges changes);
    void onActiveChanged(xcb_window_t current);
    void updateHidden(std::int32_t pid);
    void notify(std::int32_t pid, std::uint64_t reference, std::string_view notification);

    ClientWindows& windows_;
    XcbConnection& connection_;
    QObject receiver_;

    // What the notifications were last told of each window, main thread only.
    struct Known {
        std::int32_t pid = 0;
        // Iconified, and whether to hide its application (`ClientWindow::concealed`).
        bool iconified = false;
        bool concealed = false;
        zavorovu::Rect frame{};

        bool minimized() const { return iconified && !concealed; }
    };
    Known knownOf(const ClientWindow& window) const;
    std::unordered_map<xcb_window_t, Known> known_;
    std::unordered_map<std::int32_t, bool> hiddenApplications_;
    std::unordered_map<std::int32_t, xcb_window_t> lastActive_;
    std::int32_t activePid_ = 0;

    std::mutex observersMutex_;
    std::vector<std::weak_ptr<X11Observer>> observers_;
};

}  // namespace platform::x11
