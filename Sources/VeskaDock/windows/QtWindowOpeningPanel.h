#pragma once

#include <memory>
#include <string>

#include "VeskaDock/windows/WindowOpeningPresentation.h"

namespace platform {
class Displays;
}

namespace veskadock {

// The bubble's window on the desktop: frameless, a notification window the window
// manager never focuses, the message wrapped (scrolling when long) beside a close button.
std::unique_ptr<WindowOpeningSurface> makeQtWindowOpeningPanel(const WindowOpeningSurface::Content& content,
                                                               WindowOpeningSurface::Callbacks callbacks,
                                                               const platform::Displays& displays);

// The message's wrapped height at a width, in the bubble's font.
double qtWindowOpeningTextHeight(const std::string& message, double width);
// The width of a scroll bar that takes room beside the text.
double qtWindowOpeningScrollerWidth();

}  // namespace veskadock
