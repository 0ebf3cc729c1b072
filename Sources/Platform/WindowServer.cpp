#include "Platform/WindowServer.h"

namespace platform {

std::string_view name(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::dock: return "dock";
        case WindowLevelKey::popUpMenu: return "popUpMenu";
        case WindowLevelKey::screenSaver: return "screenSaver";
        case WindowLevelKey::desktopIcon: return "desktopIcon";
    }
    return "unknown";
}

}  // namespace platform
