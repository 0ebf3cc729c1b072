#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

// Per-application memory of the "cycle" front action: a stable order of the
// application's window ids and the window the cycle raised last.
struct WindowCycle {
    static constexpr std::size_t maximumWindows = 128;

    std::vector<std::string> order;           // no duplicates, at most maximumWindows
    std::optional<std::string> lastSelected;  // an element of order, or absent

    // Brings the order in step with the application's current windows; known ids keep
    // their places, new ones are appended. A list that is too long or repeats an id
    // clears everything.
    void reconcile(const std::vector<std::string>& ids);

    // The window after the focused one (else the last selected, else the main one).
    std::optional<std::string> next(const std::optional<std::string>& focused,
                                    const std::optional<std::string>& main) const;
    // The window a cycle would treat as current: focused, main, last selected, first.
    std::optional<std::string> preferred(const std::optional<std::string>& focused,
                                         const std::optional<std::string>& main) const;
    // Remembers id as raised last when it belongs to the order.
    void selected(const std::string& id);

    friend bool operator==(const WindowCycle&, const WindowCycle&) = default;

private:
    bool contains(const std::string& id) const;
};

}  // namespace zavorovu
