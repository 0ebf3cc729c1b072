#pragma once

#include <functional>
#include <vector>

#include "VeskaDock/windows/NativeWindowMenuSelection.h"

namespace platform {
class Accessibility;
class RunningApplication;
}  // namespace platform

namespace veskadock {

// Reads the new-window commands of an application's File menu through Accessibility, in
// half a second in all and at most 0.02 s a message, so that a hung application never
// holds the reader. This desktop's Accessibility has no menu bar: here every read answers
// `unavailable`; the walk is the one the applications that have one get. Blocking: off the
// main thread.
namespace nativeWindowMenuAccess {

inline constexpr double readBudget = 0.5;

struct Services {
    platform::Accessibility& accessibility;
    // Seconds of system uptime.
    std::function<double()> uptime;
    bool backgroundTest = false;
};

// Every command found, disabled ones too, in walk order; throws `permission`, `notRunning`
// or `unavailable` (a limit reached, no single File menu, the budget spent).
std::vector<NativeWindowMenuRecord> records(const Services& services, const platform::RunningApplication& application,
                                            const NativeWindowApplication& expected);

// Reads the menu again (up to 6 times, `pause` 0.1 s between, while the menus may not be
// complete), chooses the item the request means, runs `beforeDispatch` (the caller's last
// check; its exception passes on), checks that the application and the item are still the
// ones read (else `changed`) and presses it (`unavailable` when refused).
void perform(const Services& services, const platform::RunningApplication& application,
             const NativeWindowApplication& expected, const NativeWindowMenuRequest& request,
             const std::function<void()>& beforeDispatch, const std::function<void(double seconds)>& pause);

}  // namespace nativeWindowMenuAccess

}  // namespace veskadock
