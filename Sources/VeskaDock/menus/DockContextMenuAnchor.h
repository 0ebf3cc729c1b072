#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "Platform/Cancellable.h"

#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/menus/DockBubbleMenu.h"

namespace veskadock {

// The menu of a Dock's background, of its grip or of one of its items, opened by a
// secondary click (or a long press) and shown as a bubble. While it is open the Dock's
// panel state holds a token for it, which keeps the Dock revealed and its hover frozen,
// and an item's icon is dimmed; all of that is given back once when the bubble closes,
// for whatever reason. Main thread.
class DockContextMenuAnchor final : public DockMenuAnchor {
public:
    struct Source {
        // The panel state that shows the anchor; none: nothing is registered.
        QPointer<PanelState> owner;
        // The Dock, as it is now; none when it is gone.
        std::function<std::optional<zavorovu::DockConfig>()> config;
        // The background's menu opens at the click; any other at its icon.
        bool background = false;
        // The menu's content, built when it opens; none: the anchor opens nothing.
        std::function<DockMenuPtr()> content;
        // The icon the bubble points at, in screen space (an item's icon as drawn, the
        // grip); none: the point the menu opens at (an item in the bar's overflow). Not used
        // for the background.
        std::function<std::optional<zavorovu::Rect>()> icon;
        // The Dock's plate as drawn; none when not known.
        std::function<std::optional<zavorovu::Rect>()> plate;
        // The edge the bubble opens away from.
        std::function<zavorovu::Edge()> edge;
        // The usable area of the screen that holds a point.
        std::function<zavorovu::Rect(zavorovu::Point)> usableArea;
        // The icon is dimmed while its menu is open (item anchors only).
        std::function<void(bool)> dim;
        // Calls `changed` whenever what the content reads may be about to change; what it
        // gives back stops that. None: an open menu keeps the rows it opened with.
        std::function<std::function<void()>(std::function<void()> changed)> watch;
        // Calls `changed` when the item's application changed in a way the open menu cannot
        // follow (it launched or quit, another instance took its place, it was hidden or
        // shown); the menu then closes ("application-changed"). What it gives back stops it.
        std::function<std::function<void()>(std::function<void()> changed)> applicationChanges;
    };

    DockContextMenuAnchor(BubbleMenus& menus, Source source);
    ~DockContextMenuAnchor() override;

    bool openMenu(const platform::PointerEvent& event, std::optional<zavorovu::Point> atScreen) override;
    // Ends everything the anchor holds ("anchor-closed").
    void close();
    // The open menu's content is built again from the Dock as it is now and its rows follow;
    // a menu whose Dock is gone closes. Run a turn after each change the watch tells of.
    void refresh();

    bool open() const { return activeMenu_ != nullptr; }
    const std::shared_ptr<DockBubbleMenu>& bubble() const { return bubble_; }
    const std::optional<PanelState::Token>& token() const { return token_; }

    // The platform's number of an event type, as the log names it.
    static std::uint64_t rawEventType(platform::PointerEventType type);

private:
    DockMenuPtr prepare();
    void finish(const DockMenu* menu);
    void follow();

    BubbleMenus& menus_;
    Source source_;
    DockMenuPtr activeMenu_;
    std::shared_ptr<DockBubbleMenu> bubble_;
    std::optional<PanelState::Token> token_;
    std::optional<zavorovu::DockConfig> tokenConfig_;
    std::function<void()> stopWatching_;
    std::function<void()> stopApplicationChanges_;
    platform::ScopedCancellable pendingRefresh_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace veskadock
