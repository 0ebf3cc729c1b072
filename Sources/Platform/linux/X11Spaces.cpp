/*
 * Presents the window manager's desktops as spaces, and turns requests about spaces into
 * _NET_WM_DESKTOP messages to the root window. Every public method goes through read, which takes
 * the desktop count, the current desktop and the windows' desktops together; desktopMembership
 * then converts between desktops and spaces. Nothing is cached between calls, so a result reflects
 * the moment of its reading. A failed reading gives an empty result or false.
 */
#include "Platform/linux/X11Spaces.h"

#include <algorithm>
#include <set>

#include "Platform/linux/DesktopMembership.h"
#include "Platform/linux/ReplyBatch.h"

namespace platform::x11 {

namespace {

std::optional<std::uint32_t> first32(const xcb_get_property_reply_t* reply) {
    const auto values = XcbConnection::values32(reply);
    if (values.empty()) return std::nullopt;
    return values.front();
}

// A pager's request, as EWMH asks it to say.
constexpr std::uint32_t sourceIndicationPager = 2;

}  // namespace

X11Spaces::X11Spaces(XcbConnection& connection, const Displays& displays)
    : connection_(connection), displays_(displays) {}

// All requests go out before the first reply is awaited, so many windows cost about one round trip
// and not one each. In the result, desktops[i] belongs to windows[i], and is empty where the
// window has no such property.
std::optional<X11Spaces::Reading> X11Spaces::read(const std::vector<std::uint32_t>& windows) {
    if (!connection_.isConnected()) return std::nullopt;
    auto& ewmh = *connection_.ewmh();
    const xcb_window_t root = connection_.root();
    const unsigned int count = askProperty(connection_, root, ewmh._NET_NUMBER_OF_DESKTOPS);
    const unsigned int current = askProperty(connection_, root, ewmh._NET_CURRENT_DESKTOP);
    std::vector<unsigned int> desktops;
    desktops.reserve(windows.size());
    for (const std::uint32_t window : windows)
        desktops.push_back(askProperty(connection_, window, ewmh._NET_WM_DESKTOP));

    ReplyBatch batch(connection_);
    const auto countReply = batch.property(count);
    const auto currentReply = batch.property(current);
    Reading reading;
    reading.desktops.reserve(windows.size());
    for (const unsigned int sequence : desktops) {
        // A window can vanish between being listed and being asked about; it still takes an empty
        // entry, as skipping it would shift the indices of those after it.
        bool gone = false;
        const auto desktop = batch.property(sequence, gone);
        reading.desktops.push_back(first32(desktop.get()));
    }
    if (batch.failed()) return std::nullopt;
    reading.count = first32(countReply.get()).value_or(0);
    // Without at least one desktop there is nothing to map, so a missing count and a count of 0
    // both end as no reading.
    if (reading.count == 0) return std::nullopt;
    // A missing current desktop is taken as desktop 0.
    reading.current = first32(currentReply.get()).value_or(0);
    return reading;
}

std::optional<std::vector<DisplaySpaces>> X11Spaces::managedDisplaySpaces() {
    const auto reading = read({});
    if (!reading) return std::nullopt;
    std::vector<Space> spaces;
    for (std::uint32_t desktop = 0; desktop < reading->count; ++desktop)
        spaces.push_back(Space{desktopMembership::spaceOf(desktop), Space::desktopType});
    std::optional<Space> current;
    // Desktop numbers start at 0, so with a count of 2 a current value of 2 is out of range and
    // leaves current empty instead of indexing past the end.
    if (reading->current < reading->count) current = spaces[reading->current];

    std::vector<DisplaySpaces> found;
    // X11 desktops span the whole screen area, so each display listed gets the same spaces and the
    // same current one.
    for (const auto& screen : displays_.screens()) {
        // A display is known to the application by its UUID; one without cannot be named.
        if (!screen.uuid) continue;
        found.push_back(DisplaySpaces{screen.uuid->text(), current, spaces});
    }
    return found;
}

std::optional<std::vector<std::uint64_t>> X11Spaces::spacesForWindows(const std::vector<std::uint32_t>& windows) {
    const auto reading = read(windows);
    if (!reading) return std::nullopt;
    // The set merges windows that share a space and returns the numbers in ascending order.
    std::set<std::uint64_t> spaces;
    for (const auto& desktop : reading->desktops) {
        if (!desktop) continue;
        for (const auto space : desktopMembership::spacesOf(*desktop, reading->count)) spaces.insert(space);
    }
    return std::vector<std::uint64_t>(spaces.begin(), spaces.end());
}

std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> X11Spaces::spacesOfEachWindow(
    const std::vector<std::uint32_t>& windows) {
    const auto reading = read(windows);
    if (!reading) return std::nullopt;
    std::map<std::uint32_t, std::vector<std::uint64_t>> spaces;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const auto& desktop = reading->desktops[index];
        if (!desktop) continue;
        auto of = desktopMembership::spacesOf(*desktop, reading->count);
        // Windows without a known space are left out of the map, so a caller must treat a missing
        // key as no answer and not expect an empty list.
        if (!of.empty()) spaces[windows[index]] = std::move(of);
    }
    return spaces;
}

bool X11Spaces::addWindowsToSpaces(const std::vector<std::uint32_t>& windows,
                                   const std::vector<std::uint64_t>& spaces) {
    return change(windows, spaces, true);
}

bool X11Spaces::removeWindowsFromSpaces(const std::vector<std::uint32_t>& windows,
                                        const std::vector<std::uint64_t>& spaces) {
    return change(windows, spaces, false);
}

// The target space is checked before anything is sent. Windows with no desktop are passed over,
// and the result is true even if that leaves none to move.
bool X11Spaces::moveWindowsToSpace(const std::vector<std::uint32_t>& windows, std::uint64_t space) {
    const auto reading = read(windows);
    if (!reading) return false;
    const auto desktop = desktopMembership::desktopOf(space, reading->count);
    if (!desktop) return false;
    for (std::size_t index = 0; index < windows.size(); ++index)
        if (reading->desktops[index])
            connection_.sendRootMessage(windows[index], connection_.ewmh()->_NET_WM_DESKTOP, *desktop,
                                        sourceIndicationPager);
    return true;
}

// Works in two passes, first computing all moves and then sending them, so a refusal leaves every
// window where it was.
bool X11Spaces::change(const std::vector<std::uint32_t>& windows, const std::vector<std::uint64_t>& spaces,
                       bool adding) {
    const auto reading = read(windows);
    if (!reading) return false;
    std::vector<std::uint32_t> desktops;
    for (const auto space : spaces) {
        const auto desktop = desktopMembership::desktopOf(space, reading->count);
        // One space that matches no desktop refuses the whole request.
        if (!desktop) return false;
        // Spaces that map to the same desktop are counted once, in the order first given.
        if (std::find(desktops.begin(), desktops.end(), *desktop) == desktops.end()) desktops.push_back(*desktop);
    }
    // Every window must be able to follow before any is moved.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const auto& value = reading->desktops[index];
        if (!value) continue;  // gone, or not managed
        const auto change = adding
                                ? desktopMembership::afterAdding(*value, desktops, reading->count, reading->current)
                                : desktopMembership::afterRemoving(*value, desktops, reading->count, reading->current);
        if (!change.possible) return false;
        // A possible change without a desktop needs no message, so that window is left alone.
        if (change.desktop) moves.emplace_back(windows[index], *change.desktop);
    }
    for (const auto& [window, desktop] : moves)
        connection_.sendRootMessage(window, connection_.ewmh()->_NET_WM_DESKTOP, desktop, sourceIndicationPager);
    return true;
}

}  // namespace platform::x11
