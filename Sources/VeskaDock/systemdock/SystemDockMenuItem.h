#pragma once

#include <functional>
#include <string>

namespace veskadock {

// The status menu's item that gives the user's system Dock back: its localized title
// and what choosing it does.
struct SystemDockMenuItem {
    std::string title;
    std::function<void()> action;
};

}  // namespace veskadock
