/*
 * Keeps a window order that survives changes in the list it is given. Call reconcile with the
 * current ids before asking next or preferred, and selected once a window was raised; the queries
 * change nothing.
 */
#include "ZavoRovu/rules/WindowCycle.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_set>

namespace zavorovu {

namespace {

using OptionalId = std::optional<std::string>;

}  // namespace

bool WindowCycle::contains(const std::string& id) const {
    return std::find(order.begin(), order.end(), id) != order.end();
}

void WindowCycle::reconcile(const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> current(ids.begin(), ids.end());
    // The set is smaller than the list exactly when an id repeats.
    if (ids.size() > maximumWindows || current.size() != ids.size()) {
        order.clear();
        lastSelected.reset();
        return;
    }
    // Removing before appending keeps the survivors' order: A B C with the new list C D A becomes
    // A C D.
    std::erase_if(order, [&](const std::string& id) { return !current.contains(id); });
    const std::unordered_set<std::string> kept(order.begin(), order.end());
    for (const std::string& id : ids) {
        if (!kept.contains(id)) order.push_back(id);
    }
    if (lastSelected && !current.contains(*lastSelected)) lastSelected.reset();
}

std::optional<std::string> WindowCycle::next(const OptionalId& focused, const OptionalId& main) const {
    if (order.empty()) return std::nullopt;
    // If no candidate is in the order, the first window is the anchor, so the second comes next; a
    // lone window follows itself.
    auto anchor = order.begin();
    for (const OptionalId* candidate : {&focused, &lastSelected, &main}) {
        if (!*candidate) continue;
        const auto found = std::find(order.begin(), order.end(), **candidate);
        if (found != order.end()) {
            anchor = found;
            break;
        }
    }
    const auto after = std::next(anchor);
    return after == order.end() ? order.front() : *after;
}

std::optional<std::string> WindowCycle::preferred(const OptionalId& focused, const OptionalId& main) const {
    if (order.empty()) return std::nullopt;
    // Here main comes before lastSelected, the reverse of next.
    for (const OptionalId* candidate : {&focused, &main, &lastSelected}) {
        if (*candidate && contains(**candidate)) return *candidate;
    }
    return order.front();
}

void WindowCycle::selected(const std::string& id) {
    // An unknown id is ignored, so lastSelected stays an element of the order.
    if (contains(id)) lastSelected = id;
}

}  // namespace zavorovu
