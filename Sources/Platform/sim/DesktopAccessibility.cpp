/*
 * Answers accessibility reads, changes and observer registrations for the simulated desktop, and
 * lets a script arrange trust, delays, failures and canned answers. Most service methods hand a
 * lambda to accessibilityCall, which checks trust and arguments, resolves the element to a Target,
 * charges simulated time and then runs the lambda under the desktop mutex. Functions ending in
 * Locked expect that mutex to be held by their caller. Changes gather their notifications in an
 * Outbox, which is posted once the mutex has been released. An element is just a pid and a
 * reference and is resolved again when used, so a stale one yields an error instead of old data.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Platform/sim/Desktop.h"
#include "Platform/sim/DesktopModel.h"

namespace platform::sim {

namespace {

// Reference 0 stands for an application element, so pid 0 with reference 1 stays distinct from
// applicationElement(0).
const ax::Element systemWide(0, 1);

// Half-open on both axes: with minX 0 and maxX 100, x = 99.5 is inside and x = 100 is not, so two
// windows that share an edge never both claim a point on it.
bool contains(const zavorovu::Rect& rect, ax::Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

// Copies the characters into a std::string, so the value does not depend on the storage behind the
// view.
ax::Value text(std::string_view value) { return ax::Value{std::string(value)}; }

std::vector<std::string> names(std::initializer_list<std::string_view> list) { return {list.begin(), list.end()}; }

}  // namespace

// --- One call

template <class Result, class Body>
Result Desktop::accessibilityCall(std::string_view call, const ax::Element& element, std::string_view name,
                                  double timeout, std::string argument, Body body) {
    // The name is the attribute, action or notification concerned, and is empty for calls that
    // have none. Time is read before any check, so the record spans the delay charged below.
    const double began = scheduler_.uptime();
    // Each way out goes through here exactly once, so refused calls are recorded too. The argument
    // is moved into the record and must not be used afterwards.
    const auto finish = [&](Result result) {
        record("Accessibility", std::string(call), std::move(argument), began);
        return result;
    };
    std::optional<ax::Error> scripted;
    double cost = 0;
    {
        std::lock_guard lock(mutex_);
        // Trust is tested first: without it even a null element or a bad timeout reports
        // apiDisabled.
        if (!trusted_) return finish(Result(ax::Error::apiDisabled));
        // Written as a negated comparison so that a NaN timeout is refused along with zero and
        // negative ones.
        if (!(timeout > 0) || element.isNull()) return finish(Result(ax::Error::illegalArgument));
        const auto target = resolveLocked(element);
        if (!target) return finish(Result(ax::Error::invalidUIElement));
        // Looked up before the timeout is judged, so a failure with a limited number of uses
        // spends one even when the call then times out.
        scripted = scriptedFailureLocked(element, call, name);
        // The system-wide element belongs to no process and costs nothing. For the others a call
        // without a name is timed under its own call name, so a response time set for
        // "actionNames" applies to that call.
        if (target->kind != Target::Kind::systemWide)
            cost = responseTimeLocked(target->pid, name.empty() ? call : name);
    }
    // With a cost of 1.0 and a timeout of 0.25 the caller waits 0.25 and gets cannotComplete, and
    // the body never runs. A cost equal to the timeout still succeeds.
    if (cost > timeout) {
        scheduler_.elapse(timeout);
        return finish(Result(ax::Error::cannotComplete));
    }
    // The mutex is not held while time passes, so the desktop can change during the wait. That is
    // why the element is resolved a second time below.
    scheduler_.elapse(cost);
    // A scripted error is reported after the delay, so a slow process also fails slowly.
    if (scripted) return finish(Result(*scripted));
    // The body fills this under the lock; it is posted further down, after the lock's scope has
    // ended.
    Outbox outbox;
    Result result = [&] {
        std::lock_guard lock(mutex_);
        // The process may have gone while it was being asked.
        const auto target = resolveLocked(element);
        if (!target) return Result(ax::Error::invalidUIElement);
        return Result(body(*target, outbox));
    }();
    post(outbox);
    return finish(std::move(result));
}

// Turns an element into the kind of thing it names plus the keys needed to find it. Returns
// nullopt when the process, window or node is gone, which callers report as invalidUIElement or as
// an exception.
std::optional<Desktop::Target> Desktop::resolveLocked(const ax::Element& element) const {
    // A default Target serves as the system-wide one; callers rely on its kind being systemWide.
    if (element == systemWide) return Target{};
    const Process* process = nullptr;
    // The loop has no early exit, so if several records carry the same pid the last one in
    // iteration order is used.
    for (const auto& [serial, each] : processes_)
        if (each.pid() == element.pid()) process = &each;
    if (!process) return std::nullopt;
    Target target;
    target.process = process->serial;
    target.pid = element.pid();
    target.reference = element.reference();
    if (element.reference() == 0) {
        target.kind = Target::Kind::application;
        return target;
    }
    if (const auto window = windowsByReference_.find(element.reference()); window != windowsByReference_.end()) {
        const auto& found = windows_.at(window->second);
        // A reference counts only together with its owner: a window's reference paired with
        // another process's pid is rejected. Inaccessible windows are treated as if they did not
        // exist.
        if (found.process != process->serial || !found.accessible) return std::nullopt;
        target.kind = Target::Kind::window;
        target.window = found.number;
        return target;
    }
    if (const auto node = nodes_.find(element.reference()); node != nodes_.end()) {
        if (node->second.process != process->serial) return std::nullopt;
        target.kind = Target::Kind::node;
        return target;
    }
    return std::nullopt;
}

// A time set for this particular name wins over the general one of the process. A pid that matches
// no process costs nothing.
double Desktop::responseTimeLocked(std::int32_t pid, std::string_view name) const {
    for (const auto& [serial, process] : processes_)
        if (process.pid() == pid) {
            const auto specific = process.responseTimes.find(name);
            return specific != process.responseTimes.end() ? specific->second : process.responseTime;
        }
    return 0;
}

// Finds the first scripted failure that fits and uses it up by one. Pid, element, call and name
// each narrow the match when set and match anything when left unset or empty. Failures are tried
// in the order they were added, so a broad one added early hides a narrower one behind it.
std::optional<ax::Error> Desktop::scriptedFailureLocked(const ax::Element& element, std::string_view call,
                                                        std::string_view name) {
    for (auto failure = failures_.begin(); failure != failures_.end(); ++failure) {
        if (failure->pid && *failure->pid != element.pid()) continue;
        if (failure->element && *failure->element != element) continue;
        if (!failure->call.empty() && failure->call != call) continue;
        if (!failure->name.empty() && failure->name != name) continue;
        // Copied out because the entry may be erased on the next line.
        const ax::Error error = failure->error;
        // With times = 2 the first match lowers it to 1 and keeps the entry, the second lowers it
        // to 0 and erases it. Erasing invalidates the iterator, which is harmless here because the
        // function returns at once.
        if (failure->times != AccessibilityFailure::always && --failure->times <= 0) failures_.erase(failure);
        return error;
    }
    return std::nullopt;
}

// --- Reading

ax::Result<ax::Value> Desktop::attributeLocked(const Target& target, std::string_view name) const {
    // Overrides come before everything else. They can supply an attribute the element does not
    // have, or an error in place of a value that exists.
    if (const auto found = overrides_.find({target.process, target.reference, std::string(name)});
        found != overrides_.end())
        return found->second;

    switch (target.kind) {
        case Target::Kind::systemWide:
            if (name == ax::attribute::role) return text("AXSystemWide");
            break;
        case Target::Kind::application: {
            const auto& process = processes_.at(target.process);
            // Built on demand from the windows that are accessible at this moment, so the list
            // follows the desktop without any upkeep.
            const auto elements = [&] {
                std::vector<ax::Element> list;
                for (const auto number : accessibleWindowsLocked(target.process))
                    list.emplace_back(target.pid, windows_.at(number).reference);
                return list;
            };
            // Serves both the focused and the main window attribute, which therefore always agree
            // here. No focused window is noValue, not an unsupported attribute.
            const auto focused = [&]() -> ax::Result<ax::Value> {
                if (!process.focused) return ax::Error::noValue;
                const auto& window = windows_.at(*process.focused);
                return ax::Value{ax::Element(target.pid, window.reference)};
            };
            if (name == ax::attribute::role) return text(ax::role::application);
            if (name == ax::attribute::title) {
                if (const auto title = process.application->localizedName()) return text(*title);
                return ax::Error::noValue;
            }
            if (name == ax::attribute::windows) return ax::Value{elements()};
            if (name == ax::attribute::children) {
                // Windows come first, followed by the elements a script added directly to the
                // application.
                auto list = elements();
                for (const auto child : process.children) list.emplace_back(target.pid, child);
                return ax::Value{std::move(list)};
            }
            if (name == ax::attribute::focusedWindow || name == ax::attribute::mainWindow) return focused();
            if (name == ax::attribute::frontmost) return ax::Value{process.application->isActive()};
            if (name == ax::attribute::hidden) return ax::Value{process.application->isHidden()};
            break;
        }
        case Target::Kind::window: {
            const auto& window = windows_.at(target.window);
            const auto& process = processes_.at(target.process);
            if (name == ax::attribute::role) return text(ax::role::window);
            if (name == ax::attribute::subrole) return text(window.subrole);
            if (name == ax::attribute::title) {
                if (window.title) return text(*window.title);
                return ax::Error::noValue;
            }
            if (name == ax::attribute::parent) return ax::Value{ax::Element(target.pid, 0)};
            if (name == ax::attribute::position) return ax::Value{ax::Point{window.bounds.x, window.bounds.y}};
            if (name == ax::attribute::size) return ax::Value{ax::Size{window.bounds.w, window.bounds.h}};
            if (name == ax::attribute::minimized) return ax::Value{window.minimized};
            // Main and focused are the same state in this model. The focus is optional, and
            // comparing an empty one with a window number gives false.
            if (name == ax::attribute::main || name == ax::attribute::focused)
                return ax::Value{process.focused == window.number};
            // Full screen is not a flag of its own: it is true exactly when the window has a
            // full-screen space assigned.
            if (name == ax::attribute::fullScreen) return ax::Value{window.fullScreenSpace.has_value()};
            if (name == ax::attribute::modal) return ax::Value{window.modal};
            if (name == ax::attribute::document) {
                if (window.document) return text(*window.document);
                return ax::Error::noValue;
            }
            if (name == ax::attribute::minimizeButton) {
                // Reference 0 means the window has no such button. It must not be turned into an
                // element, since reference 0 would name the application.
                if (window.minimizeButton == 0) return ax::Error::noValue;
                return ax::Value{ax::Element(target.pid, window.minimizeButton)};
            }
            if (name == ax::attribute::closeButton) return ax::Value{ax::Element(target.pid, window.closeButton)};
            if (name == ax::attribute::children) {
                std::vector<ax::Element> list;
                // Standard buttons precede added children, and zero references are left out for
                // the reason given above.
                for (const auto button : {window.minimizeButton, window.closeButton})
                    if (button != 0) list.emplace_back(target.pid, button);
                for (const auto child : window.children) list.emplace_back(target.pid, child);
                return ax::Value{std::move(list)};
            }
            break;
        }
        case Target::Kind::node: {
            const auto& node = nodes_.at(target.reference);
            // Stored attributes are consulted first, so a node that was given its own parent or
            // children attribute answers with that instead of the links kept in the tree.
            if (const auto found = node.attributes.find(name); found != node.attributes.end()) return found->second;
            if (name == ax::attribute::parent) return ax::Value{node.parent};
            if (name == ax::attribute::children) {
                std::vector<ax::Element> list;
                for (const auto child : node.children) list.emplace_back(target.pid, child);
                return ax::Value{std::move(list)};
            }
            break;
        }
    }
    // Reached when no branch knew the name. A known attribute that merely has nothing to report
    // returns noValue earlier.
    return ax::Error::attributeUnsupported;
}

// Lists what attributeLocked can answer, so a name added there belongs here too. Being listed does
// not promise a value: a window lists its document even when reading it gives noValue.
std::vector<std::string> Desktop::attributeNamesLocked(const Target& target) const {
    std::vector<std::string> list;
    switch (target.kind) {
        case Target::Kind::systemWide: list = names({ax::attribute::role}); break;
        case Target::Kind::application:
            list = names({ax::attribute::role, ax::attribute::title, ax::attribute::windows, ax::attribute::children,
                          ax::attribute::focusedWindow, ax::attribute::mainWindow, ax::attribute::frontmost,
                          ax::attribute::hidden});
            break;
        case Target::Kind::window:
            list =
                names({ax::attribute::role, ax::attribute::subrole, ax::attribute::title, ax::attribute::parent,
                       ax::attribute::children, ax::attribute::position, ax::attribute::size, ax::attribute::minimized,
                       ax::attribute::main, ax::attribute::focused, ax::attribute::fullScreen, ax::attribute::modal,
                       ax::attribute::document, ax::attribute::minimizeButton, ax::attribute::closeButton});
            break;
        case Target::Kind::node:
            list = names({ax::attribute::parent, ax::attribute::children});
            for (const auto& [name, value] : nodes_.at(target.reference).attributes) list.push_back(name);
            break;
    }
    // Overridden names are readable, so they count as attributes of the element even if its kind
    // does not normally have them.
    for (const auto& [key, answer] : overrides_)
        if (std::get<0>(key) == target.process && std::get<1>(key) == target.reference)
            list.push_back(std::get<2>(key));
    // An override of a window's title puts that name in the list twice. Sorting brings duplicates
    // together, which std::unique needs, and also gives callers a stable order.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// Decides by kind and name alone and does not look at overrides. An unknown name is simply not
// settable; isAttributeSettable tells the two cases apart.
bool Desktop::settableLocked(const Target& target, std::string_view name) const {
    switch (target.kind) {
        case Target::Kind::systemWide: return false;
        case Target::Kind::application: return name == ax::attribute::hidden || name == ax::attribute::frontmost;
        case Target::Kind::window:
            // The only window attribute whose answer depends on the window itself.
            if (name == ax::attribute::minimized) return windows_.at(target.window).minimizable;
            return name == ax::attribute::position || name == ax::attribute::size || name == ax::attribute::main ||
                   name == ax::attribute::focused;
        case Target::Kind::node: return nodes_.at(target.reference).settable.contains(name);
    }
    return false;
}

std::vector<std::string> Desktop::actionNamesLocked(const Target& target) const {
    switch (target.kind) {
        case Target::Kind::window: return names({ax::action::raise});
        case Target::Kind::node: return nodes_.at(target.reference).actions;
        default: return {};
    }
}

// Hit-tests whole windows; buttons and added elements inside them are never returned.
ax::Result<ax::Element> Desktop::elementAtLocked(const ax::Element& root, ax::Point point) const {
    // The first hit wins, so where windows overlap the one earlier in order_ is returned.
    for (const auto number : order_) {
        const auto& window = windows_.at(number);
        if (root != systemWide && window.pid != root.pid()) continue;
        // A window that is inaccessible or off screen does not block the point: the search goes on
        // to the windows after it.
        if (window.accessible && onScreenLocked(window) && contains(window.bounds, point))
            return ax::Element(window.pid, window.reference);
    }
    return ax::Error::noValue;
}

// --- Changing

ax::Error Desktop::setAttributeLocked(const Target& target, std::string_view name, const ax::Value& value,
                                      Outbox& outbox) {
    // Covers read-only attributes as well as unknown ones, so setting a window's title fails with
    // attributeUnsupported. An override on a settable attribute is left in place by a successful
    // set and keeps deciding what is read back.
    if (!settableLocked(target, name)) return ax::Error::attributeUnsupported;
    if (target.kind == Target::Kind::node) {
        // Nodes accept a value of any type and store it as it is. Nothing is added to the outbox,
        // so a script that wants observers told has to call postNotification.
        nodes_.at(target.reference).attributes.insert_or_assign(std::string(name), value);
        return ax::Error::success;
    }
    if (target.kind == Target::Kind::application) {
        // Both settable application attributes, hidden and frontmost, take a bool; any other type
        // is refused before anything changes.
        const auto* flag = ax::as<bool>(value);
        if (!flag) return ax::Error::illegalArgument;
        auto& process = processes_.at(target.process);
        // Hidden works in both directions. Setting frontmost to false succeeds without doing
        // anything, because there is no other application to hand the front to.
        if (name == ax::attribute::hidden)
            *flag ? hideLocked(process, outbox) : unhideLocked(process, outbox);
        else if (*flag)
            activateLocked(process, false, outbox);
        return ax::Error::success;
    }
    auto& window = windows_.at(target.window);
    if (name == ax::attribute::position) {
        const auto* point = ax::as<ax::Point>(value);
        if (!point) return ax::Error::illegalArgument;
        // Position and size are set separately, so the half that is not being changed is taken
        // from the current bounds.
        setBoundsLocked(window, {point->x, point->y, window.bounds.w, window.bounds.h}, outbox);
    } else if (name == ax::attribute::size) {
        const auto* size = ax::as<ax::Size>(value);
        if (!size) return ax::Error::illegalArgument;
        setBoundsLocked(window, {window.bounds.x, window.bounds.y, size->width, size->height}, outbox);
    } else {
        // Minimized, main and focused are left at this point, and all three need a bool.
        const auto* flag = ax::as<bool>(value);
        if (!flag) return ax::Error::illegalArgument;
        if (name == ax::attribute::minimized) {
            minimizeLocked(window, *flag, outbox);
        } else if (*flag && !window.minimized) {
            placeLocked(window.number, true);
            setFocusLocked(processes_.at(target.process), window.number, outbox);
        }
    }
    return ax::Error::success;
}

// Actions are checked against the list actionNamesLocked reports, so listing and performing cannot
// disagree about what an element supports.
ax::Error Desktop::performActionLocked(const Target& target, std::string_view action, Outbox& outbox) {
    const auto actions = actionNamesLocked(target);
    if (std::find(actions.begin(), actions.end(), action) == actions.end()) return ax::Error::actionUnsupported;
    // Raise is the only action a window lists, so its name needs no second test. Raising a
    // minimized window reports success but leaves it minimized.
    if (target.kind == Target::Kind::window) {
        auto& window = windows_.at(target.window);
        if (!window.minimized) {
            placeLocked(window.number, true);
            setFocusLocked(processes_.at(target.process), window.number, outbox);
        }
        return ax::Error::success;
    }
    const auto& node = nodes_.at(target.reference);
    // What happens depends on the kind of node, not on the action's name: any action listed by a
    // minimize button minimizes its window. For a node of another kind the action succeeds with no
    // effect on the desktop.
    if (node.kind == Node::Kind::minimizeButton)
        minimizeLocked(windows_.at(node.window), true, outbox);
    else if (node.kind == Node::Kind::closeButton)
        closeWindowLocked(node.window, true, outbox);
    return ax::Error::success;
}

// Adds or removes one registration in the observer's set. Adding twice or removing something
// absent is reported as an error and leaves the set unchanged.
ax::Error Desktop::registerLocked(SimObserver& observer, const Target& target, std::string_view notification,
                                  bool add) {
    // An observer is bound to one process when created and cannot watch elements of another, nor
    // the system-wide element.
    if (target.kind == Target::Kind::systemWide || target.pid != observer.pid()) return ax::Error::illegalArgument;
    // Keyed by the process serial, not the pid, so a registration does not carry over to a later
    // process that gets the same pid.
    const SimObserver::Key key{target.process, target.reference, std::string(notification)};
    if (add)
        return observer.registrations.insert(key).second ? ax::Error::success
                                                         : ax::Error::notificationAlreadyRegistered;
    return observer.registrations.erase(key) ? ax::Error::success : ax::Error::notificationNotRegistered;
}

ax::Error SimObserver::addNotification(const ax::Element& element, std::string_view notification, double timeout) {
    return change(element, notification, timeout, true);
}

ax::Error SimObserver::removeNotification(const ax::Element& element, std::string_view notification, double timeout) {
    return change(element, notification, timeout, false);
}

// Shared path for adding and removing. The notification is passed as the call's name, so scripted
// failures and response times can single out one notification.
ax::Error SimObserver::change(const ax::Element& element, std::string_view notification, double timeout, bool add) {
    std::lock_guard lock(mutex_);
    // Tested first because both the record and the call need the desktop; without one the attempt
    // leaves no record.
    if (!desktop_) return ax::Error::invalidUIElementObserver;
    const char* call = add ? "addNotification" : "removeNotification";
    std::string argument = Desktop::describe(element) + " " + std::string(notification);
    // An invalidated observer is still recorded, but it bypasses accessibilityCall, so it costs no
    // simulated time and uses up no scripted failure.
    if (invalid_) {
        desktop_->record("Accessibility", call, std::move(argument), desktop_->scheduler_.uptime());
        return ax::Error::invalidUIElementObserver;
    }
    return desktop_->accessibilityCall<ax::Error>(call, element, notification, timeout, std::move(argument),
                                                  [&](const Desktop::Target& target, Desktop::Outbox&) {
                                                      return desktop_->registerLocked(*this, target, notification, add);
                                                  });
}

// --- The service

bool Desktop::AccessibilityService::isProcessTrusted() {
    // Does not go through accessibilityCall, which would refuse an untrusted caller: asking about
    // trust has to work without it.
    const double began = desktop_.scheduler_.uptime();
    bool trusted = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        trusted = desktop_.trusted_;
    }
    desktop_.record("Accessibility", "isProcessTrusted", {}, began);
    return trusted;
}

bool Desktop::AccessibilityService::checkTrust(bool prompt) {
    const double began = desktop_.scheduler_.uptime();
    bool trusted = false;
    {
        std::lock_guard lock(desktop_.mutex_);
        trusted = desktop_.trusted_;
        // Counts a prompt only when one was asked for and trust is missing. Prompting grants
        // nothing; trust changes through setTrusted.
        if (prompt && !trusted) ++desktop_.trustPrompts_;
    }
    desktop_.record("Accessibility", "checkTrust", prompt ? "prompt" : "", began);
    return trusted;
}

// Any pid is accepted. If no such process exists, the first call that uses the element reports
// invalidUIElement.
ax::Element Desktop::AccessibilityService::applicationElement(std::int32_t pid) { return ax::Element(pid, 0); }

ax::Element Desktop::AccessibilityService::systemWideElement() { return systemWide; }

ax::Result<ax::Value> Desktop::AccessibilityService::attribute(const ax::Element& element, std::string_view name,
                                                               double timeout) {
    // The body runs with the desktop mutex already held, so it has to use the Locked functions.
    // Capturing by reference works because it finishes before accessibilityCall returns.
    return desktop_.accessibilityCall<ax::Result<ax::Value>>(
        "attribute", element, name, timeout, describe(element) + " " + std::string(name),
        [&](const Target& target, Outbox&) { return desktop_.attributeLocked(target, name); });
}

ax::Result<std::vector<std::string>> Desktop::AccessibilityService::attributeNames(const ax::Element& element,
                                                                                   double timeout) {
    // The empty name means that a scripted failure restricted to some name does not match here,
    // while one restricted to the call does.
    return desktop_.accessibilityCall<ax::Result<std::vector<std::string>>>(
        "attributeNames", element, {}, timeout, describe(element),
        [&](const Target& target, Outbox&) { return desktop_.attributeNamesLocked(target); });
}

ax::Result<bool> Desktop::AccessibilityService::isAttributeSettable(const ax::Element& element, std::string_view name,
                                                                    double timeout) {
    return desktop_.accessibilityCall<ax::Result<bool>>(
        "isAttributeSettable", element, name, timeout, describe(element) + " " + std::string(name),
        [&](const Target& target, Outbox&) -> ax::Result<bool> {
            // For a window, minimized is settable if the window allows it, title is known but
            // read-only and gives false, and an unknown name gives attributeUnsupported.
            if (desktop_.settableLocked(target, name)) return true;
            // An attribute the element does not have is no more settable than it is readable.
            const auto known = desktop_.attributeNamesLocked(target);
            if (std::find(known.begin(), known.end(), name) == known.end()) return ax::Error::attributeUnsupported;
            return false;
        });
}

ax::Error Desktop::AccessibilityService::setAttribute(const ax::Element& element, std::string_view name,
                                                      const ax::Value& value, double timeout) {
    return desktop_.accessibilityCall<ax::Error>(
        "setAttribute", element, name, timeout, describe(element) + " " + std::string(name),
        [&](const Target& target, Outbox& outbox) { return desktop_.setAttributeLocked(target, name, value, outbox); });
}

ax::Result<std::vector<std::string>> Desktop::AccessibilityService::actionNames(const ax::Element& element,
                                                                                double timeout) {
    return desktop_.accessibilityCall<ax::Result<std::vector<std::string>>>(
        "actionNames", element, {}, timeout, describe(element),
        [&](const Target& target, Outbox&) { return desktop_.actionNamesLocked(target); });
}

ax::Error Desktop::AccessibilityService::performAction(const ax::Element& element, std::string_view action,
                                                       double timeout) {
    // The action takes the place of the name, so delays and failures can be scripted for one
    // action alone.
    return desktop_.accessibilityCall<ax::Error>(
        "performAction", element, action, timeout, describe(element) + " " + std::string(action),
        [&](const Target& target, Outbox& outbox) { return desktop_.performActionLocked(target, action, outbox); });
}

ax::Result<ax::Element> Desktop::AccessibilityService::elementAtPosition(const ax::Element& root, ax::Point point,
                                                                         double timeout) {
    return desktop_.accessibilityCall<ax::Result<ax::Element>>(
        "elementAtPosition", root, {}, timeout, describe(root) + " " + decimal(point.x) + "," + decimal(point.y),
        [&](const Target& target, Outbox&) -> ax::Result<ax::Element> {
            // The root only limits the search to one application or to none, so a window or node
            // is refused as a root.
            if (target.kind != Target::Kind::systemWide && target.kind != Target::Kind::application)
                return ax::Error::illegalArgument;
            return desktop_.elementAtLocked(root, point);
        });
}

ax::Result<std::uint32_t> Desktop::AccessibilityService::windowNumber(const ax::Element& window, double timeout) {
    return desktop_.accessibilityCall<ax::Result<std::uint32_t>>(
        "windowNumber", window, {}, timeout, describe(window),
        [&](const Target& target, Outbox&) -> ax::Result<std::uint32_t> {
            // Checked before the kind of element, so while window numbers are switched off even an
            // application element gets notImplemented instead of illegalArgument.
            if (!desktop_.windowNumbersAvailable_) return ax::Error::notImplemented;
            if (target.kind != Target::Kind::window) return ax::Error::illegalArgument;
            return target.window;
        });
}

ax::Result<std::shared_ptr<ax::Observer>> Desktop::AccessibilityService::createObserver(
    std::int32_t pid, ax::NotificationHandler handler) {
    const double began = desktop_.scheduler_.uptime();
    // Starts as the error and is replaced on success, so a pid of zero or less, or an empty
    // handler, falls through to the record with illegalArgument.
    ax::Result<std::shared_ptr<ax::Observer>> result(ax::Error::illegalArgument);
    if (pid > 0 && handler) {
        auto observer = std::make_shared<SimObserver>(desktop_, pid, std::move(handler));
        {
            std::lock_guard lock(desktop_.mutex_);
            // The desktop keeps just a weak reference, so the pointer returned to the caller is
            // what keeps the observer alive.
            desktop_.observers_.push_back(observer);
        }
        result = std::shared_ptr<ax::Observer>(std::move(observer));
    }
    desktop_.record("Accessibility", "createObserver", decimal(pid), began);
    return result;
}

// --- Scripting

void Desktop::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next call, since accessibilityCall reads the flag once at its start; a
    // call already waiting is not stopped.
    trusted_ = trusted;
}

int Desktop::trustPrompts() const {
    std::lock_guard lock(mutex_);
    return trustPrompts_;
}

// Does not look at whether the window is accessible. An element for an inaccessible window can be
// obtained, but calls on it report invalidUIElement.
ax::Element Desktop::windowElement(std::uint32_t window) const {
    std::lock_guard lock(mutex_);
    const auto& found = windowLocked(window);
    return ax::Element(found.pid, found.reference);
}

// Creates a node below an application, window or other node and returns its element. The parent
// must resolve at this moment; otherwise nothing is added and an exception is thrown.
ax::Element Desktop::addElement(const ax::Element& parent, ElementSetup setup) {
    std::lock_guard lock(mutex_);
    const auto target = resolveLocked(parent);
    if (!target || target->kind == Target::Kind::systemWide)
        throw std::invalid_argument("an element needs a live parent, not " + describe(parent));
    Node node;
    node.process = target->process;
    node.pid = target->pid;
    node.parent = parent;
    for (auto& [name, value] : setup.attributes) node.attributes.emplace(name, std::move(value));
    node.settable.insert(setup.settable.begin(), setup.settable.end());
    node.actions = std::move(setup.actions);
    // The counter only moves forward here, so a removed element's reference is not handed to a
    // later one.
    const std::uint64_t reference = nextReference_++;
    nodes_.emplace(reference, std::move(node));
    // Linking into the parent's list makes the node show up among the children. The parent is
    // looked up only now, after the insertion, so no reference into nodes_ is held while the
    // container changes.
    switch (target->kind) {
        case Target::Kind::application: processes_.at(target->process).children.push_back(reference); break;
        case Target::Kind::window: windows_.at(target->window).children.push_back(reference); break;
        case Target::Kind::node: nodes_.at(target->reference).children.push_back(reference); break;
        case Target::Kind::systemWide: break;
    }
    return ax::Element(target->pid, reference);
}

// Removes an added element together with everything below it. Windows and applications are refused
// with an exception.
void Desktop::removeElement(const ax::Element& element) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        const auto target = resolveLocked(element);
        if (!target || target->kind != Target::Kind::node)
            throw std::invalid_argument("only added elements can be removed, not " + describe(element));
        // Queued while the element still exists. It names the removed element alone; its
        // descendants go without a notification of their own.
        notifyLocked(target->process, target->reference, ax::notification::elementDestroyed, outbox);
        // Clears the reference from every list of children instead of looking up the parent, so no
        // list keeps pointing at the erased node.
        const auto unlink = [&](std::vector<std::uint64_t>& children) { std::erase(children, target->reference); };
        unlink(processes_.at(target->process).children);
        for (auto& [number, window] : windows_) unlink(window.children);
        for (auto& [reference, node] : nodes_) unlink(node.children);
        // Walks the subtree with a worklist. For A with children B and C it starts as {A}, becomes
        // {B, C} once A is erased, then takes C and B in turn.
        std::vector<std::uint64_t> doomed{target->reference};
        while (!doomed.empty()) {
            const auto reference = doomed.back();
            doomed.pop_back();
            if (const auto node = nodes_.find(reference); node != nodes_.end()) {
                // The children must be copied out before the erase, which destroys the list that
                // holds them.
                doomed.insert(doomed.end(), node->second.children.begin(), node->second.children.end());
                nodes_.erase(node);
            }
        }
    }
    post(outbox);
}

// Fixes the answer for one attribute until cleared; a second override of the same name replaces
// the first. The key holds the process serial, so it does not pass to a later process with the
// same pid.
void Desktop::overrideAttribute(const ax::Element& element, const std::string& name, ax::Result<ax::Value> answer) {
    std::lock_guard lock(mutex_);
    const auto target = resolveLocked(element);
    if (!target) throw std::invalid_argument("no live element " + describe(element));
    overrides_.insert_or_assign({target->process, target->reference, name}, std::move(answer));
}

// Unlike setting an override, clearing one tolerates an element that is no longer live and a name
// that was never overridden.
void Desktop::clearOverride(const ax::Element& element, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (const auto target = resolveLocked(element)) overrides_.erase({target->process, target->reference, name});
}

// Sets the general delay of a process, used for calls that have no time of their own name.
void Desktop::setResponseTime(std::int32_t pid, double seconds) {
    std::lock_guard lock(mutex_);
    auto* process = livePidLocked(pid);
    if (!process) throw std::invalid_argument("no running process " + decimal(pid));
    process->responseTime = seconds;
}

// The name may be an attribute, action or notification, or the call itself for calls that carry no
// name.
void Desktop::setResponseTime(std::int32_t pid, const std::string& name, double seconds) {
    std::lock_guard lock(mutex_);
    auto* process = livePidLocked(pid);
    if (!process) throw std::invalid_argument("no running process " + decimal(pid));
    process->responseTimes.insert_or_assign(name, seconds);
}

void Desktop::scriptFailure(AccessibilityFailure failure) {
    std::lock_guard lock(mutex_);
    failures_.push_back(std::move(failure));
}

// Sends a notification without any change behind it; the name is passed on unchecked. As
// elsewhere, it is queued under the lock and posted after it.
void Desktop::postNotification(const ax::Element& element, const std::string& notification) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        const auto target = resolveLocked(element);
        if (!target || target->kind == Target::Kind::systemWide)
            throw std::invalid_argument("no live element " + describe(element));
        notifyLocked(target->process, target->reference, notification, outbox);
    }
    post(outbox);
}

void Desktop::setWindowNumbersAvailable(bool available) {
    std::lock_guard lock(mutex_);
    windowNumbersAvailable_ = available;
}

std::vector<Desktop::Registration> Desktop::registrations(std::int32_t pid) const {
    // Locals are destroyed in reverse order, so declaring this before the lock makes the mutex
    // unlock first. If the last other owner lets go meanwhile, the observer is destroyed here
    // without the desktop mutex held.
    std::vector<std::shared_ptr<SimObserver>> looked;  // released after the lock
    std::lock_guard lock(mutex_);
    std::vector<Registration> found;
    for (const auto& weak : observers_) {
        auto observer = weak.lock();
        if (!observer) continue;
        // Kept before the filter below, because observers that are skipped also have to outlive
        // the lock.
        looked.push_back(observer);
        if (observer->isInvalid() || observer->pid() != pid) continue;
        // Registrations whose process has gone are left out, even if a newer process now has the
        // same pid.
        for (const auto& [process, reference, name] : observer->registrations)
            if (processes_.contains(process)) found.push_back(Registration{ax::Element(pid, reference), name});
    }
    // Sorted so the result does not depend on the order in which observers were created. Two
    // observers with the same registration yield two entries.
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t Desktop::observerCount(std::int32_t pid) const {
    // Declared before the lock for the same reason as in registrations.
    std::vector<std::shared_ptr<SimObserver>> looked;  // released after the lock
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& weak : observers_)
        if (auto observer = weak.lock()) {
            // The condition adds 1 or 0. It has to come before the next line, which moves the
            // pointer away.
            count += !observer->isInvalid() && observer->pid() == pid;
            looked.push_back(std::move(observer));
        }
    return count;
}

}  // namespace platform::sim
