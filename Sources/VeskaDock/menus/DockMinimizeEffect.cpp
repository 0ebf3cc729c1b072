/*
 * Lists the minimize effects for the menu and titles them; anything but `scale` is titled as the
 * genie effect.
 */
#include "VeskaDock/menus/DockMinimizeEffect.h"

namespace veskadock {

const std::vector<DockMinimizeEffect>& allMinimizeEffects() {
    static const std::vector<DockMinimizeEffect> all{DockMinimizeEffect::genie, DockMinimizeEffect::scale};
    return all;
}

const char* title(DockMinimizeEffect effect) {
    return effect == DockMinimizeEffect::scale ? "Scale Effect" : "Genie Effect";
}

}  // namespace veskadock
