#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/WindowServer.h"
#include "VeskaDock/runtime/WindowRecords.h"

// Stateless readers of the desktop: the catalog windows of the window list, the
// minimized windows Accessibility reports, and the sizeable-window test. Any thread;
// the Accessibility reads block and belong on background queues.
namespace veskadock::NativeDesktopSnapshots {

using WindowList = std::optional<std::vector<platform::WindowListEntry>>;
// Seconds of system uptime, from the scheduler.
using Clock = std::function<double()>;

// Ordinary windows wider and taller than this are catalog windows.
inline constexpr double catalogMinimumSide = 40;
// A launched application is up once it shows a window larger than this both ways.
inline constexpr double sizeableSide = 100;
// Applications with more windows than this are not read.
inline constexpr std::size_t maximumNativeWindows = 128;

// The catalog windows of a window list read with the given options: numbered, owned,
// at layer 0 and larger than a sliver; with `pid`, only that process's.
std::vector<WindowInfo> windows(const WindowList& list, const WindowCatalogContext& context,
                                std::optional<std::int32_t> pid);
// Reads the list (leaving out desktop elements) and keeps its catalog windows.
std::vector<WindowInfo> windows(platform::WindowServer& server, bool onScreenOnly, const WindowCatalogContext& context,
                                std::optional<std::int32_t> pid);

// One application's Accessibility records turned into minimized-window records: by
// window number when it is known, else by matching an off-screen catalog window's frame.
std::vector<WindowInfo> minimizedWindows(const std::vector<WindowInfo>& windows,
                                         const std::vector<NativeWindow>& observed,
                                         const std::optional<WindowCatalogContext::Owner>& owner);

// Whether the process shows a sizeable ordinary window on screen in this list.
bool hasOnScreenWindow(const WindowList& list, std::int32_t pid);
bool hasOnScreenWindow(platform::WindowServer& server, std::int32_t pid);

// The application's standard and dialog windows, in its window order, read before
// `deadline` (uptime); with `onlyMinimized`, only its minimized ones. Nothing when the
// process is not trusted, the window list cannot be read or is too long, a minimized
// state cannot be read, or the deadline passes first.
std::optional<std::vector<NativeWindow>> readNative(platform::Accessibility& accessibility, const Clock& now,
                                                    std::int32_t pid, std::optional<double> deadline,
                                                    bool onlyMinimized);

}  // namespace veskadock::NativeDesktopSnapshots
