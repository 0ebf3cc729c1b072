#pragma once

#include <optional>
#include <vector>

namespace veskadock {

// How windows go into the Dock when minimized: the window manager's own animation.
enum class DockMinimizeEffect { genie, scale };

// The effects in menu order, and each one's menu title.
const std::vector<DockMinimizeEffect>& allMinimizeEffects();
const char* title(DockMinimizeEffect effect);

// The minimize effect of the window manager that runs, where it lets one be chosen.
// Main thread.
class MinimizeEffectSetting {
public:
    virtual ~MinimizeEffectSetting() = default;
    // The effect in force, read when a menu is built; none: this window manager has no
    // effect to choose, and the menu offers none.
    virtual std::optional<DockMinimizeEffect> current() = 0;
    // Makes `effect` the window manager's and has it take it; nothing when it is in force
    // already. What fails is not told: the menu shows what is in force the next time.
    virtual void apply(DockMinimizeEffect effect) = 0;
};

}  // namespace veskadock
