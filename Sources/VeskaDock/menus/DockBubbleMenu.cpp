/*
 * Runs one open bubble menu from its first panel to its closing. `levels_` and `surfaces_` grow
 * and shrink together: index 0 is the menu itself, further ones are submenus, and a surface slot
 * may be null. Pointer monitors and keys change a level's highlight, which repaints it and may
 * open or close submenus. `keyboardDepth_` names the level that keys go to. Closing by choice,
 * escape or an outside click goes through `dismiss`, which tears the state down before it runs the
 * chosen action and the close callback.
 */
#include "VeskaDock/menus/DockBubbleMenu.h"

#include "Platform/Scheduler.h"
#include "ZavoRovu/diagnostics/DiagnosticText.h"

#include <cmath>
#include <utility>

namespace veskadock {

using platform::LocalEventDisposition;
using platform::PointerEvent;
using platform::PointerEventType;
using zavorovu::Point;
using zavorovu::Rect;

namespace {

bool isPress(PointerEventType type) {
    return type == PointerEventType::leftMouseDown || type == PointerEventType::rightMouseDown ||
           type == PointerEventType::otherMouseDown;
}

// The platform's numbers of the press types, as the log names them.
int rawType(PointerEventType type) {
    switch (type) {
        case PointerEventType::leftMouseDown: return 1;
        case PointerEventType::rightMouseDown: return 3;
        default: return 25;
    }
}

}  // namespace

// The menu must be owned by a shared pointer: `present` and the monitors take weak references to
// it, and `dismiss` calls `shared_from_this`, which throws without such an owner.
std::shared_ptr<DockBubbleMenu> DockBubbleMenu::make(BubbleMenus& menus, DockMenuPtr source, bool option) {
    return std::shared_ptr<DockBubbleMenu>(new DockBubbleMenu(menus, std::move(source), option));
}

DockBubbleMenu::DockBubbleMenu(BubbleMenus& menus, DockMenuPtr source, bool option)
    : menus_(menus), source_(source ? std::move(source) : std::make_shared<DockMenu>()), option_(option) {
    openedAt_ = menus_.services_.scheduler.uptime();
    if (menus_.services_.pointer) openedPointer_ = menus_.services_.pointer->location();
}

// Dropping the last owner releases the monitors, the escape handler and the panels, but unlike
// `dismiss` it neither logs nor runs `onClose_`.
DockBubbleMenu::~DockBubbleMenu() {
    monitors_.clear();
    if (escapeRelease_) std::exchange(escapeRelease_, nullptr)();
    for (auto& surface : surfaces_)
        if (surface) surface->close();
}

void DockBubbleMenu::log(const ActivationLogMessage& message) const {
    if (menus_.services_.log) menus_.services_.log(message);
}

double DockBubbleMenu::age() const { return menus_.services_.scheduler.uptime() - openedAt_; }

double DockBubbleMenu::distanceFromOpening(Point point) const {
    return std::hypot(point.x - openedPointer_.x, point.y - openedPointer_.y);
}

void DockBubbleMenu::present(const Rect& icon, const std::optional<Rect>& plate, zavorovu::Edge edge, const Rect& area,
                             std::function<void()> onClose) {
    // The other menu closes before this one registers, so its close callback has run by the time
    // this one becomes current.
    if (auto other = menus_.current(); other && other.get() != this && other->isOpen()) other->dismiss("replaced");
    menus_.current_ = weak_from_this();
    onClose_ = std::move(onClose);
    open_ = true;
    openedAt_ = menus_.services_.scheduler.uptime();
    if (menus_.services_.pointer) openedPointer_ = menus_.services_.pointer->location();
    keyboardDepth_ = 0;

    levels_.clear();
    surfaces_.clear();
    auto level = std::make_unique<BubbleMenuLevel>(0, source_);
    level->setRows(bubbleMenuRows(*source_, option_), false);
    const auto anchor = bubbleGeometry::anchor(icon, plate, edge);
    level->tail = anchor.tail;
    level->tip = anchor.tip;
    level->visibleArea = area;
    level->place(menus_.services_.measure);
    levels_.push_back(std::move(level));
    surfaces_.push_back(nullptr);
    showLevel(0, true);
    if (menus_.services_.makeSurface) installMonitors();

    const BubbleMenuSurface* shown = surfaces_.front().get();
    log(ActivationLogMessage::menuShown(levels_.front()->frame, icon, area, shown && shown->visible()));
}

// Without a factory the menu still works through its levels and keys, just with nothing drawn.
void DockBubbleMenu::showLevel(std::size_t index, bool keyboard) {
    if (!menus_.services_.makeSurface) return;
    // The surface is given a reference to its level, which stays valid as `levels_` grows because
    // each level is allocated on its own.
    if (!surfaces_[index]) surfaces_[index] = menus_.services_.makeSurface(*this, *levels_[index]);
    if (!surfaces_[index]) return;
    surfaces_[index]->show();
    if (keyboard) surfaces_[index]->takeKeyboard();
}

void DockBubbleMenu::installMonitors() {
    platform::PointerInput* pointer = menus_.services_.pointer;
    if (!pointer) return;
    const std::weak_ptr<DockBubbleMenu> weak = weak_from_this();
    const auto local =
        PointerEventType::leftMouseDown | PointerEventType::leftMouseUp | PointerEventType::rightMouseDown |
        PointerEventType::rightMouseUp | PointerEventType::otherMouseDown | PointerEventType::mouseMoved |
        PointerEventType::leftMouseDragged | PointerEventType::rightMouseDragged | PointerEventType::flagsChanged;
    // The weak reference keeps the monitor from owning the menu, and the locked one keeps the menu
    // alive until the handler returns, even if the event closes it.
    monitors_.emplace_back(pointer->addLocalMonitor(local, [weak](const PointerEvent& event) {
        const auto menu = weak.lock();
        return menu && menu->isOpen() ? menu->localEvent(event) : LocalEventDisposition::passOn;
    }));
    const auto global =
        PointerEventType::leftMouseDown | PointerEventType::rightMouseDown | PointerEventType::otherMouseDown;
    monitors_.emplace_back(pointer->addGlobalMonitor(global, [weak](const PointerEvent& event) {
        if (const auto menu = weak.lock(); menu && menu->isOpen()) menu->globalPress(event);
    }));
}

// Once `open_` is cleared, a further call returns at once and drops its `performing`, so an action
// runs at most once for one opening.
void DockBubbleMenu::dismiss(const std::string& reason, std::function<void()> performing) {
    if (!open_) return;
    // Whatever runs below may drop the last owner.
    const auto self = shared_from_this();
    log(ActivationLogMessage::menuClose(reason));
    open_ = false;
    if (menus_.current().get() == this) menus_.current_.reset();
    rebuildPending_ = false;
    // The callback is moved out first, so that a new `present` from within the chosen action can
    // set its own without losing this one.
    auto onClose = std::move(onClose_);
    onClose_ = nullptr;
    monitors_.clear();
    if (escapeRelease_) std::exchange(escapeRelease_, nullptr)();
    // The deepest panel goes first, and the surfaces go before the levels they refer to.
    for (auto surface = surfaces_.rbegin(); surface != surfaces_.rend(); ++surface)
        if (*surface) (*surface)->close();
    surfaces_.clear();
    levels_.clear();
    if (performing) performing();
    if (onClose) onClose();
}

// Rows and items are separate lists: `row` leads through the row's `item` to the menu's entry. A
// row with nothing to open closes what lies beyond this level.
void DockBubbleMenu::openSubmenu(int depth, std::size_t row, bool keyboard) {
    if (!open_ || depth < 0 || static_cast<std::size_t>(depth) >= levels_.size()) return;
    BubbleMenuLevel& parent = *levels_[static_cast<std::size_t>(depth)];
    if (row >= parent.rows().size() || !parent.rows()[row].item) {
        closeLevels(depth);
        return;
    }
    const DockMenuItem& item = parent.menu()->items[*parent.rows()[row].item];
    if (!item.submenu) {
        closeLevels(depth);
        return;
    }
    const auto next = static_cast<std::size_t>(depth) + 1;
    if (next < levels_.size() && levels_[next]->menu() == item.submenu) {
        if (keyboard) {
            levels_[next]->highlight(levels_[next]->moved(1));
            if (surfaces_[next]) {
                surfaces_[next]->repaint();
                surfaces_[next]->takeKeyboard();
            }
        }
        keyboardDepth_ = static_cast<int>(next);
        return;
    }
    // Everything deeper goes first, so the new level lands exactly at index `next`.
    closeLevels(depth);
    auto level = std::make_unique<BubbleMenuLevel>(static_cast<int>(next), item.submenu);
    level->setRows(bubbleMenuRows(*item.submenu, option_), false);
    // The parent's area is passed on, so a whole chain of submenus is placed against the area
    // given to `present`.
    level->placeBeside(menus_.services_.measure, parent.rowScreenFrame(row), parent.frame, parent.visibleArea);
    levels_.push_back(std::move(level));
    surfaces_.push_back(nullptr);
    if (keyboard) {
        levels_[next]->highlight(levels_[next]->moved(1));
        keyboardDepth_ = static_cast<int>(next);
    } else {
        // Opened by the pointer, the submenu gets no highlight and the keys stay with its parent.
        keyboardDepth_ = depth;
    }
    showLevel(next, keyboard);
}

// Keeps the levels 0 to `depth`: with three open and a depth of 0, level 2 and then level 1 go.
// The minimum means `keyboardDepth_` can move back toward the first level but not deeper.
void DockBubbleMenu::closeLevels(int depth) {
    while (static_cast<int>(levels_.size()) > depth + 1) {
        if (surfaces_.back()) surfaces_.back()->close();
        surfaces_.pop_back();
        levels_.pop_back();
    }
    keyboardDepth_ = std::min(depth, keyboardDepth_);
    if (depth >= 0 && static_cast<std::size_t>(depth) < surfaces_.size() && surfaces_[depth])
        surfaces_[depth]->takeKeyboard();
}

void DockBubbleMenu::repaint(const BubbleMenuLevel& level) {
    const auto index = static_cast<std::size_t>(level.depth());
    if (index < surfaces_.size() && surfaces_[index]) surfaces_[index]->repaint();
}

// The pointer opens a submenu by entering its row and closes deeper levels by moving to another
// kind of row. Moves made with keys do neither; a submenu then waits for the right arrow or a
// choosing key.
void DockBubbleMenu::highlightChanged(BubbleMenuLevel& level, bool byPointer) {
    if (!open_) return;
    const auto& row = level.highlighted();
    const bool submenu = row && level.rows()[*row].hasSubmenu;
    if (submenu) {
        if (byPointer) openSubmenu(level.depth(), *row, false);
        return;
    }
    if (byPointer) closeLevels(level.depth());
}

void DockBubbleMenu::moveHighlight(BubbleMenuLevel& level, std::optional<std::size_t> row, bool byPointer) {
    if (!level.highlight(row)) return;
    repaint(level);
    highlightChanged(level, byPointer);
}

void DockBubbleMenu::pointerLeft(int depth) {
    if (!open_ || depth < 0 || static_cast<std::size_t>(depth) >= levels_.size()) return;
    BubbleMenuLevel& level = *levels_[static_cast<std::size_t>(depth)];
    // On its way into the submenu the pointer keeps the row that opened it.
    if (level.highlighted() && level.rows()[*level.highlighted()].hasSubmenu) return;
    if (level.highlight(std::nullopt)) repaint(level);
}

// `row`, when given, must index the level's current rows, as the result of `rowAt` does.
void DockBubbleMenu::hover(int depth, std::optional<std::size_t> row) {
    if (!open_ || depth < 0 || static_cast<std::size_t>(depth) >= levels_.size()) return;
    BubbleMenuLevel& level = *levels_[static_cast<std::size_t>(depth)];
    // Over a disabled row or nothing the highlight goes.
    if (row && !level.rows()[*row].enabled) row.reset();
    moveHighlight(level, row, true);
}

// Returns an empty function when the row has nothing to perform. The result holds the menu itself
// by shared pointer, so it outlives the levels that `dismiss` clears before running it.
std::function<void()> DockBubbleMenu::pendingAction(const BubbleMenuLevel& level, std::size_t row) const {
    if (row >= level.rows().size()) return {};
    const BubbleMenuRow& shown = level.rows()[row];
    if (shown.kind != BubbleMenuRow::Kind::item || !shown.enabled || shown.hasSubmenu || !shown.item) return {};
    const DockMenuPtr menu = level.menu();
    const std::size_t index = *shown.item;
    const DockMenuItem& item = menu->items[index];
    if (!item.enabled || item.submenu || !item.action) return {};
    // What was chosen is performed only while the item is still what the user saw.
    return [menu, index, title = item.title] {
        if (index >= menu->items.size()) return;
        const DockMenuItem& now = menu->items[index];
        // An item now disabled or retitled is not performed; one with the same title runs its
        // current action.
        if (!now.enabled || now.title != title || !now.action) return;
        const auto action = now.action;
        action();
    };
}

void DockBubbleMenu::chooseHighlighted(int depth) {
    if (!open_ || depth < 0 || static_cast<std::size_t>(depth) >= levels_.size()) return;
    const BubbleMenuLevel& level = *levels_[static_cast<std::size_t>(depth)];
    const auto row = level.highlighted();
    if (!row || *row >= level.rows().size()) return;
    if (level.rows()[*row].hasSubmenu) {
        openSubmenu(depth, *row, true);
        return;
    }
    if (!level.rows()[*row].enabled) return;
    // The argument is built before `dismiss` starts, while the level still exists. An enabled row
    // without an action still closes the menu.
    dismiss("chosen", pendingAction(level, *row));
}

void DockBubbleMenu::press(int depth, std::size_t row) {
    if (!open_ || depth < 0 || static_cast<std::size_t>(depth) >= levels_.size()) return;
    BubbleMenuLevel& level = *levels_[static_cast<std::size_t>(depth)];
    if (row >= level.rows().size() || !level.rows()[row].enabled) return;
    if (level.highlight(row)) repaint(level);
    chooseHighlighted(depth);
}

// True means the key was taken. An open menu takes even keys that do nothing, such as left at
// depth 0 or a letter with Command held. Keys other than typed characters end the current
// type-select.
bool DockBubbleMenu::key(const MenuKeyPress& press) {
    if (!open_ || keyboardDepth_ < 0 || static_cast<std::size_t>(keyboardDepth_) >= levels_.size()) return false;
    BubbleMenuLevel& level = *levels_[static_cast<std::size_t>(keyboardDepth_)];
    const int depth = level.depth();
    if (press.key != MenuKey::other) level.resetTyping();
    switch (press.key) {
        case MenuKey::returnKey:
        case MenuKey::enter:
        case MenuKey::space: chooseHighlighted(depth); return true;
        case MenuKey::escape:
            if (depth == 0)
                dismiss("escape");
            else
                closeLevels(depth - 1);
            return true;
        case MenuKey::left:
            if (depth > 0) closeLevels(depth - 1);
            return true;
        case MenuKey::right:
            if (level.highlighted() && level.rows()[*level.highlighted()].hasSubmenu)
                openSubmenu(depth, *level.highlighted(), true);
            return true;
        case MenuKey::down: moveHighlight(level, level.moved(1), false); return true;
        case MenuKey::up: moveHighlight(level, level.moved(-1), false); return true;
        case MenuKey::other: break;
    }
    using platform::Modifier;
    if (press.modifiers.contains(Modifier::control) || press.modifiers.contains(Modifier::option) ||
        press.modifiers.contains(Modifier::command))
        return true;
    const auto before = level.highlighted();
    // `search` also returns true when the match is the row already highlighted, so the old value
    // is compared to avoid a needless repaint.
    if (level.search(press.text, press.timestamp) && level.highlighted() != before) {
        repaint(level);
        highlightChanged(level, false);
    }
    return true;
}

void DockBubbleMenu::setOption(bool option) {
    if (!open_ || option == option_) return;
    option_ = option;
    rebuild();
}

// The stored release function doubles as the mark that a handler is installed, so repeated
// refusals add just one.
void DockBubbleMenu::keyboardRefused() {
    if (!open_ || escapeRelease_ || !menus_.services_.escapeWithoutKeyboard) return;
    escapeRelease_ = menus_.services_.escapeWithoutKeyboard([weak = weak_from_this(), this] {
        // Heard from within the key's delivery: closed a turn later.
        menus_.services_.scheduler.post("bubble-menu.escape", [weak] {
            // Going through `key` keeps the usual escape behaviour: a submenu closes first, the
            // menu itself when the keys are at depth 0.
            if (const auto menu = weak.lock(); menu && menu->isOpen())
                menu->key(MenuKeyPress{MenuKey::escape, {}, {}, 0});
        });
    });
}

// Several changes in one turn lead to one rebuild. The flag is cleared before rebuilding, so a
// change made during it is scheduled anew.
void DockBubbleMenu::scheduleRebuild() {
    if (!open_ || rebuildPending_) return;
    rebuildPending_ = true;
    menus_.services_.scheduler.post("bubble-menu.rebuild", [weak = weak_from_this()] {
        const auto menu = weak.lock();
        if (!menu || !menu->open_) return;
        menu->rebuildPending_ = false;
        menu->rebuild();
    });
}

// Levels are refreshed from the first one outward, because `opensFrom` needs the parent's new rows
// and the highlight it kept. After `closeLevels` the level at `i` is gone, hence the break.
void DockBubbleMenu::rebuild() {
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        BubbleMenuLevel& level = *levels_[i];
        // A submenu whose row went away, or now opens another, closes with what is beyond it.
        if (i > 0 && !opensFrom(*levels_[i - 1], level)) {
            closeLevels(static_cast<int>(i) - 1);
            break;
        }
        level.setRows(bubbleMenuRows(*level.menu(), option_), true);
        // Re-sized around its anchor: the tip, or the top-left corner of a submenu; new
        // rows too wide for the widest panel wrap as they would have when it opened.
        level.place(menus_.services_.measure);
        if (surfaces_[i]) surfaces_[i]->show();
    }
}

// Submenus are compared by pointer, so an equal one built anew counts as another and closes the
// level.
bool DockBubbleMenu::opensFrom(const BubbleMenuLevel& parent, const BubbleMenuLevel& level) {
    const auto& row = parent.highlighted();
    if (!row || *row >= parent.rows().size() || !parent.rows()[*row].item) return false;
    const auto index = *parent.rows()[*row].item;
    return index < parent.menu()->items.size() && parent.menu()->items[index].submenu == level.menu();
}

// The deepest level is asked first, because a submenu overlaps its parent by 3 and must win there.
BubbleMenuLevel* DockBubbleMenu::levelAt(Point point) const {
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        if ((*level)->contains(point)) return level->get();
    return nullptr;
}

LocalEventDisposition DockBubbleMenu::localEvent(const PointerEvent& event) {
    using platform::Modifier;
    const Point point = event.location;
    BubbleMenuLevel* level = levelAt(point);
    const auto type = event.type;
    if (type == PointerEventType::flagsChanged) {
        setOption(event.modifiers.contains(Modifier::option));
        return LocalEventDisposition::passOn;
    }
    if (isPress(type)) {
        if (level) return LocalEventDisposition::passOn;
        // The press that opened the menu may arrive here too; being both recent and near the
        // opening point, it is swallowed instead of closing the menu.
        if (age() < openingPressAge && distanceFromOpening(point) <= openingDistance)
            return LocalEventDisposition::consume;
        const bool secondary = type == PointerEventType::rightMouseDown ||
                               (type == PointerEventType::leftMouseDown && event.modifiers.contains(Modifier::control));
        if (secondary && menus_.services_.openMenuAt) {
            // Opening the other menu can dismiss this one and drop its owners, so a reference is
            // held here; the `dismiss` below returns at once if that has already happened.
            const auto self = shared_from_this();
            if (menus_.services_.openMenuAt(event)) {
                // The other menu replaced this one.
                dismiss("replaced");
                return LocalEventDisposition::consume;
            }
        }
        dismiss("ridur-click type=" + std::to_string(rawType(type)) +
                " at=" + zavorovu::diagnosticText::point(point.x, point.y) +
                " window=application age=" + zavorovu::diagnosticText::fixed(age(), 2));
        // A plain click is spent on closing the menu, while a secondary one goes on to what lies
        // below.
        return secondary ? LocalEventDisposition::passOn : LocalEventDisposition::consume;
    }
    if (type == PointerEventType::leftMouseUp || type == PointerEventType::rightMouseUp) {
        if (!level) return LocalEventDisposition::passOn;
        // The release of the opening click is near and early, so it chooses nothing. Pressing,
        // dragging to a row and releasing does choose, as does a release after a long hold.
        if (distanceFromOpening(point) > openingDistance || age() > openingReleaseAge) {
            const int depth = level->depth();
            hover(depth, level->rowAt(point));
            chooseHighlighted(depth);
        }
        return LocalEventDisposition::consume;
    }
    if (type == PointerEventType::mouseMoved || type == PointerEventType::leftMouseDragged ||
        type == PointerEventType::rightMouseDragged) {
        if (!level) return LocalEventDisposition::passOn;
        if (type == PointerEventType::mouseMoved) keyboardDepth_ = level->depth();
        hover(level->depth(), level->rowAt(point));
    }
    return LocalEventDisposition::passOn;
}

void DockBubbleMenu::globalPress(const PointerEvent&) {
    const Point at = menus_.services_.pointer ? menus_.services_.pointer->location() : Point{};
    // The press that opened the menu can reach the global monitor after the menu is up, as
    // the desktop's raw events come apart from the window's own.
    if (age() < openingPressAge && distanceFromOpening(at) <= openingDistance) return;
    dismiss("global-click at=" + zavorovu::diagnosticText::point(at.x, at.y) +
            " age=" + zavorovu::diagnosticText::fixed(age(), 2));
}

}  // namespace veskadock
