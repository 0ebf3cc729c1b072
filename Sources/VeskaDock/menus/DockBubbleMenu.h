#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/PointerInput.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/menus/BubbleMenuLevel.h"
#include "ZavoRovu/model/Edge.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockBubbleMenu;

// The keys an open bubble answers.
enum class MenuKey { returnKey, enter, space, escape, left, right, down, up, other };

struct MenuKeyPress {
    MenuKey key = MenuKey::other;
    // The characters it types, without modifiers.
    std::string text;
    platform::ModifierFlags modifiers;
    // Seconds.
    double timestamp = 0;
};

// The window that shows one level. It reads the level it was made for.
class BubbleMenuSurface {
public:
    virtual ~BubbleMenuSurface() = default;
    // Shows the level's frame and rows, front-most; again after every change.
    virtual void show() = 0;
    // The highlight changed: drawn again.
    virtual void repaint() = 0;
    // Key presses go to this level now.
    virtual void takeKeyboard() = 0;
    virtual void close() = 0;
    virtual bool visible() const = 0;
};

// What the bubble menus of the application are shown with.
struct BubbleMenuServices {
    platform::Scheduler& scheduler;
    // Monitors of the pointer while a menu is open; none: nothing is watched.
    platform::PointerInput* pointer = nullptr;
    std::function<void(const ActivationLogMessage&)> log;
    bubbleGeometry::Measure measure;
    // The window of a level; none (a headless run): nothing is shown.
    std::function<std::unique_ptr<BubbleMenuSurface>(DockBubbleMenu& menu, BubbleMenuLevel& level)> makeSurface;
    // A secondary click on one of the application's windows outside the bubble: true when
    // it opened another menu there.
    std::function<bool(const platform::PointerEvent& event)> openMenuAt;
    // Escape heard without the keyboard, while a panel could not take it: `pressed` runs at
    // each press until the returned release runs; none (or an empty release): not heard.
    std::function<std::function<void()>(std::function<void()> pressed)> escapeWithoutKeyboard;
};

// The bubble menus of the application: at most one is open at a time.
class BubbleMenus {
public:
    explicit BubbleMenus(BubbleMenuServices services) : services_(std::move(services)) {}
    BubbleMenus(const BubbleMenus&) = delete;
    BubbleMenus& operator=(const BubbleMenus&) = delete;

    const BubbleMenuServices& services() const { return services_; }
    BubbleMenuServices& services() { return services_; }
    // The open one, if any.
    std::shared_ptr<DockBubbleMenu> current() const { return current_.lock(); }

private:
    friend class DockBubbleMenu;
    BubbleMenuServices services_;
    std::weak_ptr<DockBubbleMenu> current_;
};

// One Dock menu shown as bubble panels beside the icon it belongs to: a panel per open
// level, the first with a tail pointing at the icon. It watches the pointer and the
// keyboard while it is open, performs the chosen item's action after its panels are
// gone, and closes for a named reason exactly once. Main thread.
class DockBubbleMenu final : public std::enable_shared_from_this<DockBubbleMenu> {
public:
    // Press thresholds: a release this soon and this near the opening press is that press's.
    static constexpr double openingPressAge = 0.25;
    static constexpr double openingReleaseAge = 0.6;
    static constexpr double openingDistance = 4;

    static std::shared_ptr<DockBubbleMenu> make(BubbleMenus& menus, DockMenuPtr source, bool option);
    ~DockBubbleMenu();

    // Opens the menu, closing the one open before ("replaced"). `icon` and `plate` in screen
    // space; `area`: the usable area of the icon's screen.
    void present(const zavorovu::Rect& icon, const std::optional<zavorovu::Rect>& plate, zavorovu::Edge edge,
                 const zavorovu::Rect& area, std::function<void()> onClose);
    // Closes it once: logged, monitors gone, panels gone, then `performing`, then onClose.
    void dismiss(const std::string& reason, std::function<void()> performing = {});

    bool isOpen() const { return open_; }
    bool option() const { return option_; }
    const DockMenuPtr& source() const { return source_; }
    const std::vector<std::unique_ptr<BubbleMenuLevel>>& levels() const { return levels_; }
    int keyboardDepth() const { return keyboardDepth_; }

    // Opens the submenu of a row of a level (its depth); by the keyboard its first row is
    // highlighted and it takes the keys.
    void openSubmenu(int depth, std::size_t row, bool keyboard);
    void closeLevels(int depth);
    // The row under the pointer of a level, or nothing, becomes its highlight.
    void hover(int depth, std::optional<std::size_t> row);
    // The pointer left a level's list: its highlight goes unless it opens a submenu.
    void pointerLeft(int depth);
    // The highlighted row of a level is chosen: its submenu opens, or its action runs.
    void chooseHighlighted(int depth);
    // A row pressed through accessibility: highlighted, then chosen as by the keyboard.
    void press(int depth, std::size_t row);
    // A key for the level that has the keyboard; whether it was used.
    bool key(const MenuKeyPress& press);
    // Option (Alt) went down or up: alternates show or go.
    void setOption(bool option);
    // A panel could not take the keyboard: Escape still closes the menu where it can be
    // heard without it, and any click outside closes it as always.
    void keyboardRefused();
    bool hearsEscapeWithoutKeyboard() const { return static_cast<bool>(escapeRelease_); }
    // The menu's items changed: every level's rows again, once per turn.
    void scheduleRebuild();
    // A pointer event to one of the application's windows, and one to another application.
    platform::LocalEventDisposition localEvent(const platform::PointerEvent& event);
    void globalPress(const platform::PointerEvent& event);

private:
    DockBubbleMenu(BubbleMenus& menus, DockMenuPtr source, bool option);
    BubbleMenuLevel* levelAt(zavorovu::Point point) const;
    void installMonitors();
    void rebuild();
    static bool opensFrom(const BubbleMenuLevel& parent, const BubbleMenuLevel& level);
    void moveHighlight(BubbleMenuLevel& level, std::optional<std::size_t> row, bool byPointer);
    void highlightChanged(BubbleMenuLevel& level, bool byPointer);
    void repaint(const BubbleMenuLevel& level);
    void showLevel(std::size_t index, bool keyboard);
    double age() const;
    double distanceFromOpening(zavorovu::Point point) const;
    std::function<void()> pendingAction(const BubbleMenuLevel& level, std::size_t row) const;
    void log(const ActivationLogMessage& message) const;

    BubbleMenus& menus_;
    DockMenuPtr source_;
    std::vector<std::unique_ptr<BubbleMenuLevel>> levels_;
    std::vector<std::unique_ptr<BubbleMenuSurface>> surfaces_;
    std::vector<platform::ScopedCancellable> monitors_;
    std::function<void()> onClose_;
    std::function<void()> escapeRelease_;
    bool option_ = false;
    double openedAt_ = 0;
    zavorovu::Point openedPointer_{};
    bool rebuildPending_ = false;
    int keyboardDepth_ = 0;
    bool open_ = false;
};

}  // namespace veskadock
