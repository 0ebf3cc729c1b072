#pragma once

#include <optional>
#include <string>

namespace zavorovu {

// The short reveal of the Docks of a display that the pointer has just entered.
// Times are seconds on the caller's clock.
struct DisplayEntryPeek {
    static constexpr double duration = 1.2;

    std::optional<std::string> lastDisplay;  // the display the pointer was last seen on
    std::optional<std::string> display;      // the display whose Docks are peeking
    double deadline = 0;                     // end of the peek

    // Follows the pointer onto display `on` (absent between displays); returns the
    // display that starts peeking now, if any. The first display seen never peeks.
    std::optional<std::string> pointer(const std::optional<std::string>& on, double now, bool enabled);
    bool isPeeking(const std::string& displayID, double now) const;
    void reset();

    friend bool operator==(const DisplayEntryPeek&, const DisplayEntryPeek&) = default;
};

}  // namespace zavorovu
