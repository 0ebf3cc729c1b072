#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One Space (a desktop of the window manager).
struct Space {
    std::uint64_t id = 0;
    // The platform's type number, when it gives one.
    std::optional<std::int32_t> type{};

    static constexpr std::int32_t desktopType = 0;
    static constexpr std::int32_t fullscreenType = 4;

    friend bool operator==(const Space&, const Space&) = default;
};

// The Spaces of one display.
struct DisplaySpaces {
    // The display's identifier (its UUID text), or "Main" when the displays share
    // their Spaces.
    std::string display{};
    std::optional<Space> current{};
    std::vector<Space> spaces{};

    friend bool operator==(const DisplaySpaces&, const DisplaySpaces&) = default;
};

// The window manager's Spaces. Where the platform offers no Spaces, every call gives
// its neutral answer: nothing, or false. Any thread.
class Spaces {
public:
    Spaces() = default;
    Spaces(const Spaces&) = delete;
    Spaces& operator=(const Spaces&) = delete;
    virtual ~Spaces() = default;

    // Per display, in the system's display order.
    virtual std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() = 0;
    // The ids of the Spaces that hold any of the windows (window-server numbers).
    virtual std::optional<std::vector<std::uint64_t>> spacesForWindows(const std::vector<std::uint32_t>& windows) = 0;
    // The Spaces of each window, in one read however many are asked; a window that went
    // or is on no Space is left out.
    virtual std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> spacesOfEachWindow(
        const std::vector<std::uint32_t>& windows) = 0;
    // True when the request was handed over; read the Spaces back to learn the result.
    virtual bool addWindowsToSpaces(const std::vector<std::uint32_t>& windows,
                                    const std::vector<std::uint64_t>& spaces) = 0;
    virtual bool removeWindowsFromSpaces(const std::vector<std::uint32_t>& windows,
                                         const std::vector<std::uint64_t>& spaces) = 0;
    // The windows leave their Spaces for that one; true when the request was handed over.
    virtual bool moveWindowsToSpace(const std::vector<std::uint32_t>& /*windows*/, std::uint64_t /*space*/) {
        return false;
    }
};

}  // namespace platform
