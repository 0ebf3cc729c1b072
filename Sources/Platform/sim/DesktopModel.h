/*
 * Holds the simulated desktop's state: processes, windows, custom accessibility nodes and
 * displays, which refer to one another by number and not by pointer. A change is made under the
 * desktop's lock and gathers its announcements in an Outbox, posted after the lock is released, so
 * that the application's handlers run without it. Application records are shared with callers that
 * don't hold that lock, so they guard their flags with a mutex of their own. Subscriptions and
 * observers are switched off through an atomic flag, which leaves the record itself in place.
 */
#pragma once

// The inner records of the simulated desktop, shared by its source files only.

#include <atomic>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Platform/sim/Desktop.h"

namespace platform::sim {

class SimApplication final : public RunningApplication {
public:
    SimApplication(std::int32_t pid, Desktop::ApplicationSetup setup, std::optional<Date> launchDate, bool finished)
        : pid_(pid), setup_(std::move(setup)), launchDate_(launchDate), finished_(finished) {}

    std::int32_t pid() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override { return setup_.bundleIdentifier; }
    std::optional<std::string> bundlePath() const override { return setup_.bundlePath; }
    std::optional<std::string> localizedName() const override { return setup_.name; }
    ActivationPolicy activationPolicy() const override { return setup_.activationPolicy; }
    std::optional<Date> launchDate() const override { return launchDate_; }
    bool isFinishedLaunching() const override { return read(finished_); }
    bool isTerminated() const override { return read(terminated_); }
    bool isActive() const override { return read(active_); }
    bool isHidden() const override { return read(hidden_); }

    const Desktop::ApplicationSetup& setup() const { return setup_; }
    void setFinishedLaunching() { write(finished_, true); }
    void setTerminated() { write(terminated_, true); }
    void setActive(bool value) { write(active_, value); }
    void setHidden(bool value) { write(hidden_, value); }

private:
    // Locks for one flag at a time, so two getters called in a row may straddle a change, for
    // example active before it and hidden after it.
    bool read(const bool& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    void write(bool& field, bool value) {
        std::lock_guard lock(mutex_);
        field = value;
    }

    // The three const members are fixed at construction and are read without the mutex, which
    // guards the four flags below it.
    const std::int32_t pid_;
    const Desktop::ApplicationSetup setup_;
    const std::optional<Date> launchDate_;
    mutable std::mutex mutex_;
    bool finished_;
    bool terminated_ = false;
    bool active_ = false;
    bool hidden_ = false;
};

class SimObserver;

struct Desktop::Subscription final : platform::Cancellable::Target {
    Subscription(WorkspaceEvent event, WorkspaceHandler handler) : event(event), handler(std::move(handler)) {}
    // Drops the handler as well as setting the flag, so whatever it captured is released now and
    // not when the desktop lets go of the record. The handler is a plain std::function, so this
    // belongs on the thread that calls it; the flag may be read from any thread.
    void cancel() override {
        cancelled = true;
        handler = nullptr;
    }
    bool isPending() const override { return !cancelled; }

    const WorkspaceEvent event;
    WorkspaceHandler handler;  // main thread
    std::atomic<bool> cancelled = false;
};

struct Desktop::Process {
    Process(std::shared_ptr<SimApplication> application, std::uint64_t serial)
        : application(std::move(application)), serial(serial) {}

    std::shared_ptr<SimApplication> application;
    // The desktop's process map is keyed by this serial, and its active process is remembered by
    // it, not by pid.
    std::uint64_t serial = 0;
    // Its focused (and main) window.
    std::optional<std::uint32_t> focused;
    // Custom elements directly below the application element.
    std::vector<std::uint64_t> children;
    double responseTime = 0;
    // std::less<> allows a lookup by string_view or literal without building a std::string first.
    std::map<std::string, double, std::less<>> responseTimes;

    std::int32_t pid() const { return application->pid(); }
};

struct Desktop::Window {
    std::uint32_t number = 0;
    std::uint64_t process = 0;
    std::int32_t pid = 0;
    std::uint64_t reference = 0;
    std::optional<std::string> title;
    zavorovu::Rect bounds;
    std::int32_t layer = 0;
    double alpha = 1;
    std::set<std::uint64_t> spaces;
    // While set, the Space queries ignore the set above and answer with the current Space of each
    // display.
    bool allSpaces = false;
    std::string subrole;
    std::optional<std::string> document;
    bool modal = false;
    bool minimizable = true;
    bool accessible = true;
    bool minimized = false;
    // While full screen: the Space it has, and what it had before.
    std::optional<std::uint64_t> fullScreenSpace;
    std::optional<std::uint64_t> returnSpace;
    zavorovu::Rect savedBounds;
    std::set<std::uint64_t> savedSpaces;
    std::uint64_t minimizeButton = 0;
    std::uint64_t closeButton = 0;
    std::vector<std::uint64_t> children;
};

struct Desktop::Node {
    enum class Kind { custom, minimizeButton, closeButton };

    Kind kind = Kind::custom;
    std::uint64_t process = 0;
    std::int32_t pid = 0;
    ax::Element parent;
    // The window a button belongs to.
    std::uint32_t window = 0;
    std::map<std::string, ax::Value, std::less<>> attributes;
    std::set<std::string, std::less<>> settable;
    std::vector<std::string> actions;
    std::vector<std::uint64_t> children;
};

struct Desktop::DisplayRecord {
    std::string id;
    std::vector<Space> spaces;
    // When empty, the display reports no current Space and adds nothing to the Spaces of a window
    // that is on all of them.
    std::optional<std::uint64_t> current;
};

// What an element names, resolved against the live processes.
struct Desktop::Target {
    enum class Kind { systemWide, application, window, node };

    Kind kind = Kind::systemWide;
    std::uint64_t process = 0;
    std::int32_t pid = 0;
    std::uint64_t reference = 0;
    std::uint32_t window = 0;
};

// What a change announces, posted to the main thread once the lock is released.
struct Desktop::Outbox {
    std::vector<std::pair<std::string, std::function<void()>>> deliveries;
    // Observers looked at under the lock; whatever their last release destroys (the
    // application's handlers) must not run under it.
    std::vector<std::shared_ptr<const SimObserver>> released;
};

class SimObserver final : public ax::Observer, public std::enable_shared_from_this<SimObserver> {
public:
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;  // process, reference, name

    SimObserver(Desktop& desktop, std::int32_t pid, ax::NotificationHandler handler)
        : desktop_(&desktop), pid_(pid), handler_(std::move(handler)) {}

    std::int32_t pid() const override { return pid_; }
    ax::Error addNotification(const ax::Element& element, std::string_view notification, double timeout) override;
    ax::Error removeNotification(const ax::Element& element, std::string_view notification, double timeout) override;
    // Takes no lock and leaves the registrations as they are; the flag alone silences the
    // observer.
    void invalidate() override { invalid_ = true; }

    bool isInvalid() const { return invalid_; }
    // Main thread.
    void deliver(const ax::Element& element, const std::string& notification) const {
        // The flag is tested at delivery and not when the change is queued, so an invalidation in
        // between still stops the call.
        if (!invalid_ && handler_) handler_(element, notification);
    }
    // The desktop is going away; every later call fails.
    void detach() {
        // Waits for a call that holds the mutex, so the pointer isn't cleared while that call is
        // using the desktop.
        std::lock_guard lock(mutex_);
        desktop_ = nullptr;
    }

    // Guarded by the desktop's lock.
    std::set<Key> registrations;

private:
    ax::Error change(const ax::Element& element, std::string_view notification, double timeout, bool add);

    std::mutex mutex_;  // keeps the desktop from going away during a call
    Desktop* desktop_;
    const std::int32_t pid_;
    // Being const, the handler and its captures live until the observer is destroyed, even after
    // invalidate(). That is why the Outbox keeps observers whose last reference might otherwise go
    // under the lock.
    const ax::NotificationHandler handler_;
    std::atomic<bool> invalid_ = false;
};

// Numbers as plain ASCII, whatever the process locale.
template <class T>
requires std::is_arithmetic_v<T> std::string decimal(T value) {
    // Ample for a 64-bit integer or the shortest form of a double, so the error code isn't looked
    // at. to_chars writes no terminating zero, hence the string is built from the two pointers.
    // 12.0 gives "12" and 0.5 gives "0.5".
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}
std::string_view eventName(WorkspaceEvent event);

}  // namespace platform::sim
