/*
 * Turns raw window-server entries and Accessibility elements into the window records the rest of
 * the runtime uses. `windows` filters a window list into catalog records, `readNative` asks one
 * application for its own windows within a time limit, and `minimizedWindows` joins the two
 * results. No state is kept between calls, so the caller supplies the list, the owners and the
 * clock. An empty result and a missing one differ in `readNative`: empty means that nothing
 * matched, missing that the read did not complete.
 */
#include "VeskaDock/runtime/NativeDesktopSnapshots.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ZavoRovu/localization/Localization.h"

namespace veskadock::NativeDesktopSnapshots {

namespace {

// The messaging time-outs of the window reads: short while only minimized windows are
// wanted, since that read runs under a pass's budget.
constexpr double minimizedReadTimeout = 0.02;
// Limits the request for the application's window list in a full read; the requests to single
// windows have their own limit below.
constexpr double fullReadTimeout = 0.1;
// An upper bound for each attribute request to a window; less is allowed when less time remains.
constexpr double perWindowTimeout = 0.02;
// Counted from the start of the read when the caller gives no deadline.
constexpr double defaultReadLength = 0.2;
// Frames within this many points of each other are the same window.
constexpr double frameTolerance = 2;

// Rejects NaN and infinite components as well as empty or negative sizes, so that later frame
// comparisons work on real numbers.
bool usable(const zavorovu::Rect& frame) {
    const bool finite =
        std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.w) && std::isfinite(frame.h);
    return finite && frame.w > 0 && frame.h > 0;
}

// Each component is compared on its own and the limit is inclusive: x at 100 and 102 match, 100
// and 102.5 do not.
bool near(const zavorovu::Rect& a, const zavorovu::Rect& b) {
    return std::abs(a.x - b.x) <= frameTolerance && std::abs(a.y - b.y) <= frameTolerance &&
           std::abs(a.w - b.w) <= frameTolerance && std::abs(a.h - b.h) <= frameTolerance;
}

}  // namespace

std::vector<WindowInfo> windows(const WindowList& list, const WindowCatalogContext& context,
                                std::optional<std::int32_t> pid) {
    // A list that could not be read gives the same empty result as a list without catalog windows.
    std::vector<WindowInfo> result;
    if (!list) return result;
    result.reserve(list->size());
    for (const auto& entry : *list) {
        if (!entry.number || !entry.ownerPid) continue;
        if (pid && *entry.ownerPid != *pid) continue;
        if (entry.layer != 0 || !entry.bounds) continue;
        // The limit is exclusive, so a 40 by 300 window is dropped and a 41 by 41 one kept. The
        // negated form also drops a NaN side, which `<=` would let through.
        if (!(entry.bounds->w > catalogMinimumSide) || !(entry.bounds->h > catalogMinimumSide)) continue;
        WindowInfo window;
        window.id = *entry.number;
        window.pid = *entry.ownerPid;
        // The shown title falls back to the owner's name and then to a localized word.
        // `nativeTitle` below takes the window's real name only, so that matching by title never
        // compares a fallback.
        window.title = entry.name ? *entry.name : entry.ownerName ? *entry.ownerName : zavorovu::L("窗口");
        window.bounds = *entry.bounds;
        window.onScreen = entry.onScreen.value_or(false);
        // A process missing from the context counts as not hidden.
        const auto owner = context.owners.find(window.pid);
        window.hidden = owner != context.owners.end() && owner->second.hidden;
        window.nativeTitle = entry.name;
        result.push_back(std::move(window));
    }
    return result;
}

std::vector<WindowInfo> windows(platform::WindowServer& server, bool onScreenOnly, const WindowCatalogContext& context,
                                std::optional<std::int32_t> pid) {
    return windows(server.windowList({.onScreenOnly = onScreenOnly, .excludeDesktopElements = true}), context, pid);
}

std::vector<WindowInfo> minimizedWindows(const std::vector<WindowInfo>& windows,
                                         const std::vector<NativeWindow>& observed,
                                         const std::optional<WindowCatalogContext::Owner>& owner) {
    std::vector<WindowInfo> result;
    std::set<std::uint32_t> seen;
    for (const NativeWindow& record : observed) {
        if (!record.minimized || !usable(record.frame)) continue;
        std::optional<WindowInfo> made;
        // With a number and an owner the record is built from the observation alone and needs no
        // catalog entry. Lacking either, it has to be recognized among the catalog windows by its
        // frame.
        if (record.number && owner) {
            WindowInfo window;
            window.id = *record.number;
            window.pid = owner->identity.pid;
            if (record.title) {
                window.title = *record.title;
            } else {
                // The catalog only lends its title here; `nativeTitle` stays empty because the
                // application itself reported none.
                const auto known = std::ranges::find(windows, *record.number, &WindowInfo::id);
                window.title = known != windows.end() ? known->title : zavorovu::L("窗口");
            }
            window.bounds = record.frame;
            window.hidden = owner->hidden;
            window.nativeTitle = record.title;
            window.minimizedOwner = owner->identity;
            made = std::move(window);
        } else {
            const WindowInfo* candidate = nullptr;
            int count = 0;
            for (const WindowInfo& window : windows) {
                // A window on screen cannot be the minimized one, even at the same frame. Titles
                // rule a candidate out only when both sides have one and they differ.
                if (window.onScreen || !near(window.bounds, record.frame)) continue;
                if (record.title && window.nativeTitle && *window.nativeTitle != *record.title) continue;
                candidate = &window;
                ++count;
            }
            // Only a single match is accepted. Two untitled off-screen windows at the same frame
            // cannot be told apart, so the record is dropped rather than given the wrong window's
            // id.
            if (count != 1) continue;
            WindowInfo window = *candidate;
            window.onScreen = false;
            if (record.title) {
                window.title = *record.title;
                window.nativeTitle = record.title;
            }
            // A frame match does not carry an owner identity, unlike a record made from a window
            // number.
            window.minimizedOwner.reset();
            made = std::move(window);
        }
        // The first record for an id wins; a later one, by number or by frame, is ignored.
        if (seen.insert(made->id).second) result.push_back(std::move(*made));
    }
    return result;
}

// This does not look at the entries' `onScreen` flag, so the list passed in must have been read
// with on-screen windows only, as the overload below does. An unreadable list counts as no window.
bool hasOnScreenWindow(const WindowList& list, std::int32_t pid) {
    if (!list) return false;
    return std::ranges::any_of(*list, [pid](const platform::WindowListEntry& entry) {
        return entry.ownerPid == pid && entry.layer == 0 && entry.bounds && entry.bounds->w > sizeableSide &&
               entry.bounds->h > sizeableSide;
    });
}

bool hasOnScreenWindow(platform::WindowServer& server, std::int32_t pid) {
    return hasOnScreenWindow(server.windowList({.onScreenOnly = true, .excludeDesktopElements = true}), pid);
}

std::optional<std::vector<NativeWindow>> readNative(platform::Accessibility& accessibility, const Clock& now,
                                                    std::int32_t pid, std::optional<double> deadline,
                                                    bool onlyMinimized) {
    namespace ax = platform::ax;
    if (!accessibility.isProcessTrusted()) return std::nullopt;
    // An absolute time on the same clock as `now`, not a duration.
    const double until = deadline.value_or(now() + defaultReadLength);
    const double applicationTimeout = onlyMinimized ? minimizedReadTimeout : fullReadTimeout;
    const ax::Element application = accessibility.applicationElement(pid);
    const auto list = accessibility.attribute(application, ax::attribute::windows, applicationTimeout);
    if (!list.ok()) return std::nullopt;
    const auto* elements = ax::as<std::vector<ax::Element>>(list.value());
    // Exactly 128 windows are still read; with 129 the whole read is given up before any window is
    // asked.
    if (!elements || elements->size() > maximumNativeWindows) return std::nullopt;

    std::vector<NativeWindow> result;
    for (const ax::Element& element : *elements) {
        // The remaining time is worked out once per window, and the resulting timeout goes to each
        // request made to it. With 0.005 s left, a request gets 0.005 s instead of 0.02 s.
        const double left = until - now();
        // Running out of time discards what was collected, so that a caller never takes a partial
        // list for the complete one.
        if (!(left > 0)) return std::nullopt;
        const double timeout = std::min(left, perWindowTimeout);
        bool minimized = false;
        const auto state = accessibility.attribute(element, ax::attribute::minimized, timeout);
        // A window without a minimized attribute or value counts as not minimized. Other errors,
        // apart from a vanished element, end the whole read because the state would be a guess.
        if (state.ok()) {
            if (const bool* flag = ax::as<bool>(state.value())) minimized = *flag;
        } else if (state.error() == ax::Error::invalidUIElement) {
            continue;  // the window went meanwhile
        } else if (state.error() != ax::Error::noValue && state.error() != ax::Error::attributeUnsupported) {
            return std::nullopt;
        }
        // Tested before the remaining requests, so that ordinary windows cost one request each in
        // a minimized-only read.
        if (onlyMinimized && !minimized) continue;
        // Only a subrole that was read and is neither standard nor dialog excludes the window; one
        // that cannot be read leaves it in.
        if (const auto subrole = accessibility.attribute(element, ax::attribute::subrole, timeout); subrole.ok()) {
            if (const auto* text = ax::as<std::string>(subrole.value());
                text && *text != ax::subrole::standardWindow && *text != ax::subrole::dialog)
                continue;
        }
        const auto position = accessibility.attribute(element, ax::attribute::position, timeout);
        const auto size = accessibility.attribute(element, ax::attribute::size, timeout);
        const auto* origin = position.ok() ? ax::as<ax::Point>(position.value()) : nullptr;
        const auto* extent = size.ok() ? ax::as<ax::Size>(size.value()) : nullptr;
        // Without both position and size there is no frame, so this window is skipped while the
        // read goes on.
        if (!origin || !extent) continue;
        NativeWindow window;
        window.frame = {origin->x, origin->y, extent->width, extent->height};
        window.minimized = minimized;
        if (const auto title = accessibility.attribute(element, ax::attribute::title, timeout); title.ok())
            if (const auto* text = ax::as<std::string>(title.value())) window.title = *text;
        // The main flag is not requested in a minimized-only read, which saves a call per window;
        // there it keeps its default.
        if (!onlyMinimized)
            if (const auto main = accessibility.attribute(element, ax::attribute::main, timeout); main.ok())
                if (const bool* flag = ax::as<bool>(main.value())) window.main = *flag;
        // Zero is treated as no number, which makes `minimizedWindows` fall back to matching by
        // frame.
        if (const auto number = accessibility.windowNumber(element, timeout); number.ok() && number.value() != 0)
            window.number = number.value();
        result.push_back(std::move(window));
    }
    return result;
}

}  // namespace veskadock::NativeDesktopSnapshots
