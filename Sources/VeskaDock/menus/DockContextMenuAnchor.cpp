/*
 * Runs one context menu from the click to the last cleanup. openMenu has prepare take the panel
 * token and build the content, works out the geometry, presents the bubble and then subscribes to
 * changes through follow. The bubble's close callback, close and a failed build all end in finish,
 * which gives everything back. activeMenu_ ties them together: while it is set, a second opening
 * is refused.
 */
#include "VeskaDock/menus/DockContextMenuAnchor.h"

#include "Platform/Scheduler.h"

namespace veskadock {

using zavorovu::Point;
using zavorovu::Rect;

DockContextMenuAnchor::DockContextMenuAnchor(BubbleMenus& menus, Source source)
    : menus_(menus), source_(std::move(source)) {}

DockContextMenuAnchor::~DockContextMenuAnchor() {
    // Done while alive_ still exists, so the bubble's close callback passes its check and cleans
    // up; callbacks that come later find the weak pointer expired.
    close();
    *alive_ = false;
}

std::uint64_t DockContextMenuAnchor::rawEventType(platform::PointerEventType type) {
    using platform::PointerEventType;
    switch (type) {
        case PointerEventType::leftMouseDown: return 1;
        case PointerEventType::leftMouseUp: return 2;
        case PointerEventType::rightMouseDown: return 3;
        case PointerEventType::rightMouseUp: return 4;
        case PointerEventType::mouseMoved: return 5;
        case PointerEventType::leftMouseDragged: return 6;
        case PointerEventType::rightMouseDragged: return 7;
        case PointerEventType::otherMouseDown: return 25;
        case PointerEventType::otherMouseUp: return 26;
        case PointerEventType::otherMouseDragged: return 27;
        case PointerEventType::scrollWheel: return 22;
        case PointerEventType::flagsChanged: return 12;
    }
    return 0;
}

bool DockContextMenuAnchor::openMenu(const platform::PointerEvent& event, std::optional<Point> atScreen) {
    const auto& log = menus_.services().log;
    if (log) log(ActivationLogMessage::menuRequest(source_.background, rawEventType(event.type)));
    const DockMenuPtr menu = prepare();
    if (!menu) return false;

    Rect icon{};
    if (source_.background || !source_.icon) {
        const Point at = atScreen.value_or(event.location);
        // An empty rectangle: a click at (300, 20) gives {300, 20, 0, 0}, whose middle is the
        // click, so the usable area is looked up there.
        icon = {at.x, at.y, 0, 0};
    } else if (const auto drawn = source_.icon()) {
        icon = *drawn;
    } else {
        // An item not drawn on the bar (one of its overflow) points at where it was opened.
        const Point at = atScreen.value_or(event.location);
        icon = {at.x, at.y, 0, 0};
    }
    const std::optional<Rect> plate = source_.plate ? source_.plate() : std::nullopt;
    const Rect area = source_.usableArea ? source_.usableArea({icon.midX(), icon.midY()}) : Rect{};
    const zavorovu::Edge edge = source_.edge ? source_.edge() : zavorovu::Edge::bottom;
    // Dimmed before present: should the bubble close within it, finish lifts the dim, while
    // dimming afterwards would leave the icon dimmed with no menu.
    if (!source_.background && source_.dim) source_.dim(true);

    auto bubble = DockBubbleMenu::make(menus_, menu, event.modifiers.contains(platform::Modifier::option));
    bubble_ = bubble;
    const std::weak_ptr<bool> alive = alive_;
    // The bubble keeps the callback, so a strong pointer here would make it hold itself. The menu
    // is held strongly because finish compares addresses, and a held one cannot be reused by a
    // later menu.
    const std::weak_ptr<DockBubbleMenu> closing = bubble;
    bubble->present(icon, plate, edge, area, [this, alive, closing, menu] {
        if (alive.expired()) return;
        if (bubble_ == closing.lock()) bubble_.reset();
        finish(menu.get());
    });
    if (bubble_ == bubble && bubble->isOpen()) follow();
    return true;
}

void DockContextMenuAnchor::follow() {
    const std::weak_ptr<bool> alive = alive_;
    if (source_.applicationChanges && !stopApplicationChanges_)
        stopApplicationChanges_ = source_.applicationChanges([this, alive] {
            if (alive.expired() || !activeMenu_) return;
            if (const auto bubble = bubble_) bubble->dismiss("application-changed");
        });
    if (!source_.watch || stopWatching_) return;
    // Changes told while a refresh is pending add none: five in one turn lead to one refresh.
    stopWatching_ = source_.watch([this, alive] {
        // Told before the change: looked at once, a turn later.
        if (alive.expired() || !activeMenu_ || pendingRefresh_.isPending()) return;
        pendingRefresh_ = menus_.services().scheduler.after(0, "menu-anchor.refresh", [this, alive] {
            if (!alive.expired()) refresh();
        });
    });
}

void DockContextMenuAnchor::refresh() {
    const auto bubble = bubble_;
    if (!activeMenu_ || !bubble || !bubble->isOpen()) return;
    const bool dockThere = !source_.config || source_.config().has_value();
    DockMenuPtr fresh = dockThere && source_.content ? source_.content() : nullptr;
    if (!fresh) {
        close();
        return;
    }
    // The entries are replaced inside the same DockMenu, so the address finish compares stays
    // valid. New actions are taken over either way; rows are rebuilt only when something drawn
    // differs.
    if (adoptMenu(*activeMenu_, std::move(*fresh))) bubble->scheduleRebuild();
}

DockMenuPtr DockContextMenuAnchor::prepare() {
    const auto& log = menus_.services().log;
    if (activeMenu_ || !source_.content) {
        if (log) log(ActivationLogMessage::menuRefusedAtAnchor(activeMenu_ != nullptr, source_.content != nullptr));
        return nullptr;
    }
    const std::optional<zavorovu::DockConfig> config = source_.config ? source_.config() : std::nullopt;
    if (source_.owner && config) {
        const std::weak_ptr<bool> alive = alive_;
        token_ = source_.owner->beginContextMenu(*config, [this, alive] {
            if (alive.expired()) return;
            if (const auto bubble = bubble_) bubble->dismiss("owner-cancel");
        });
        // The panel state logs its own refusal.
        if (!token_) return nullptr;
        // Kept so that endContextMenu gets the config the token was begun with, even if the Dock
        // has changed since.
        tokenConfig_ = config;
    }
    DockMenuPtr menu = source_.content();
    if (!menu) {
        finish(nullptr);
        return nullptr;
    }
    activeMenu_ = std::move(menu);
    return activeMenu_;
}

void DockContextMenuAnchor::finish(const DockMenu* menu) {
    // A late callback of an earlier menu must not tear down the present one; null means whatever
    // is held.
    if (menu && menu != activeMenu_.get()) return;
    if ((menu || activeMenu_) && !source_.background && source_.dim) source_.dim(false);
    // These members are emptied before their values are used, so a second call, such as the one
    // close makes after dismiss, finds nothing left to release.
    if (const auto stop = std::exchange(stopWatching_, nullptr)) stop();
    if (const auto stop = std::exchange(stopApplicationChanges_, nullptr)) stop();
    pendingRefresh_.cancel();
    const auto token = std::exchange(token_, std::nullopt);
    const auto config = std::exchange(tokenConfig_, std::nullopt);
    activeMenu_.reset();
    if (token && config && source_.owner) source_.owner->endContextMenu(*token, *config);
}

void DockContextMenuAnchor::close() {
    // The local copy keeps the bubble alive through dismiss, whose close callback resets bubble_.
    if (const auto bubble = bubble_) bubble->dismiss("anchor-closed");
    bubble_.reset();
    finish(nullptr);
}

}  // namespace veskadock
