#include "VeskaDock/windows/WindowCreationDesktop.h"

#include "Platform/Displays.h"
#include "Platform/Spaces.h"
#include "VeskaDock/windows/WindowCreation.h"

namespace veskadock {

std::set<std::string> WindowCreationDesktop::connected() const {
    std::set<std::string> found;
    for (const auto& screen : services_.displays.screens())
        if (screen.uuid) found.insert(screen.uuid->text());
    return found;
}

std::optional<std::string> WindowCreationDesktop::displayUnderPointer() const {
    const auto screens = services_.displays.screens();
    if (screens.empty()) return std::nullopt;
    const platform::Screen* chosen = &screens.front();
    if (services_.pointer) {
        const zavorovu::Point p = services_.pointer();
        for (const auto& screen : screens) {
            const auto& f = screen.frame;
            if (p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY()) {
                chosen = &screen;
                break;
            }
        }
    }
    if (!chosen->uuid) return std::nullopt;
    return chosen->uuid->text();
}

std::optional<WindowCreationContext> WindowCreationDesktop::context(const std::optional<std::string>& display) const {
    if (services_.backgroundTest || !services_.spaces) return std::nullopt;
    const std::optional<std::string> asked = display ? display : displayUnderPointer();
    const auto presentation = services_.spaces->managedDisplaySpaces();
    if (!presentation) return std::nullopt;
    std::vector<WindowOpeningSpace> spaces;
    for (const auto& entry : *presentation)
        if (entry.current) spaces.push_back(WindowOpeningSpace{entry.display, entry.current->id, entry.current->type});
    return resolveContext(asked, connected(), spaces);
}

WindowOpeningOrigin WindowCreationDesktop::capture(const std::optional<std::string>& display,
                                                   bool placeOnDisplay) const {
    if (services_.backgroundTest) return WindowOpeningOrigin{display, std::nullopt, placeOnDisplay};
    const std::optional<std::string> origin = display ? display : displayUnderPointer();
    return WindowOpeningOrigin{origin, context(origin), placeOnDisplay};
}

void WindowCreationDesktop::requireCurrent(const WindowOpeningOrigin& origin) const {
    if (!origin.context) throw WindowCreationError(WindowCreationFailure::originUnavailable);
    const auto now = context(origin.display ? origin.display : std::optional(origin.context->display));
    if (!now || *now != *origin.context) throw WindowCreationError(WindowCreationFailure::desktopChanged);
}

}  // namespace veskadock
