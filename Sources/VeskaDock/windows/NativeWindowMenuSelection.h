#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace veskadock {

// An application whose new windows come from its own menu-bar commands. None of the
// three the Dock drives that way runs on this desktop, and this desktop's Accessibility
// has no menu bar to read: `at` finds none here, so their menus never show such rows, and
// a read of their commands answers `unavailable`.
struct NativeWindowApplication {
    enum class Kind { safari, notion };
    std::string bundleID;
    Kind kind = Kind::safari;

    // The application with this desktop-file id, when it is one of them.
    static std::optional<NativeWindowApplication> at(const std::optional<std::string>& bundleID);

    friend bool operator==(const NativeWindowApplication&, const NativeWindowApplication&) = default;
};

// Which window a menu-bar command opens: a plain or private one, or one profile's (the
// command's own identifier, beginning "NewWindow?").
struct NativeWindowMenuRequest {
    enum class Kind { normal, privateWindow, profile };
    Kind kind = Kind::normal;
    std::string profile{};

    friend bool operator==(const NativeWindowMenuRequest&, const NativeWindowMenuRequest&) = default;
};

// One new-window command of a File menu as read.
struct NativeWindowMenuRecord {
    // Its place below the File menu-bar item: child indices joined by "/".
    std::string id;
    std::string title;
    std::string nativeID;
    std::string key;
    // The key equivalent's modifier mask: 0 Command alone, 1 Shift-Command; -1 unknown.
    int modifiers = -1;
    bool enabled = false;

    friend bool operator==(const NativeWindowMenuRecord&, const NativeWindowMenuRecord&) = default;
};

enum class NativeWindowMenuFailure { permission, notRunning, unavailable, missingCommand, changed, ambiguous };
std::string text(NativeWindowMenuFailure failure);

class NativeWindowMenuError final : public std::exception {
public:
    explicit NativeWindowMenuError(NativeWindowMenuFailure failure) : failure_(failure) {}
    NativeWindowMenuFailure failure() const { return failure_; }
    const char* what() const noexcept override { return "menu-bar command failure"; }

private:
    NativeWindowMenuFailure failure_;
};

namespace nativeWindowMenuSelection {

// The one enabled record the request means; throws `missingCommand`, `changed` (a profile
// command that is gone) or `ambiguous`.
NativeWindowMenuRecord choose(const std::vector<NativeWindowMenuRecord>& records,
                              const NativeWindowApplication& application, const NativeWindowMenuRequest& request);
// The enabled profile commands, in order; an identifier found twice drops both.
std::vector<NativeWindowMenuRecord> profiles(const std::vector<NativeWindowMenuRecord>& records);

}  // namespace nativeWindowMenuSelection

}  // namespace veskadock
