#pragma once

#include <string>
#include <string_view>

namespace veskadock {

// Why an action on another application's windows did not take effect.
enum class WindowActionFailure {
    permission,
    noWindow,
    unsupported,
    unavailable,
    targetUnavailable,
    rejected,
    restoredNotRaised,
    minimizationIncomplete,
    placementIncomplete,
    locationUnavailable,
    displayUnavailable,
    displayChanged,
};

// The one sentence the user sees for a failure, localized on every call.
std::string message(WindowActionFailure failure);
std::string_view caseName(WindowActionFailure failure);

// How an action on another application ended. `suppressed`: dropped without effect
// and without anything to tell (superseded, cancelled, or switched off headless).
struct WindowActionResult {
    enum class Kind { failed, performed, suppressed };
    Kind kind = Kind::suppressed;
    WindowActionFailure failure = WindowActionFailure::rejected;  // only for `failed`

    static WindowActionResult performed() { return {Kind::performed, {}}; }
    static WindowActionResult suppressed() { return {Kind::suppressed, {}}; }
    static WindowActionResult failed(WindowActionFailure why) { return {Kind::failed, why}; }

    bool isFailed() const { return kind == Kind::failed; }
    // "performed", "suppressed" or "failed(<case>)", as the activation log writes it.
    std::string text() const;

    friend bool operator==(const WindowActionResult& a, const WindowActionResult& b) {
        return a.kind == b.kind && (a.kind != Kind::failed || a.failure == b.failure);
    }
};

}  // namespace veskadock
