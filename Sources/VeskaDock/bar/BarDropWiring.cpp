/*
 * Connects the bar view's Qt drag events to a BarFileDrop, which decides the answers. The
 * constructor gives the drop hooks for reading the panel, the strip's cells, the store and the
 * file system, then installs the view's callbacks for moving, dropping and leaving. A drag's files
 * are read on entering and reused until it ends, and its last position is kept for the release.
 * The Dock's zone is fetched anew at each use, since it may be gone by then. The destructor takes
 * the callbacks out again.
 */
#include "VeskaDock/bar/BarDropWiring.h"

#include <fcntl.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "Platform/linux/DesktopEntries.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/drops/DockApplicationDrop.h"
#include "VeskaDock/drops/DockFolderDropTarget.h"
#include "VeskaDock/strip/DockStripView.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/rules/CollapseExpansion.h"

namespace veskadock {

namespace {

const zavorovu::DockConfig* findDock(const zavorovu::AppConfig& config, const zavorovu::Uuid& id) {
    for (const auto& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

// The zone's Dock, when it still is one.
const zavorovu::DockConfig* zoneDock(const ItemDrop& zone) {
    // Looked up by id at each call, so a Dock removed during a drag gives null.
    return findDock(zone.environment().store.config(), zone.dockID());
}

// A drag of the application's own offers outside only a copy; inside it may also move.
DragOperations operations(const QDropEvent& event) {
    // event.source() is null for a drag from another application. An offer of copy alone thus
    // stays copy from outside and becomes copy or move from inside.
    const Qt::DropActions actions = event.possibleActions() | (event.source() ? Qt::MoveAction : Qt::IgnoreAction);
    DragOperations result = 0;
    if (actions & Qt::CopyAction) result |= static_cast<unsigned>(DragOperation::copy);
    if (actions & Qt::MoveAction) result |= static_cast<unsigned>(DragOperation::move);
    if (actions & Qt::LinkAction) result |= static_cast<unsigned>(DragOperation::link);
    return result;
}

Qt::DropAction action(DragOperation operation) {
    switch (operation) {
        case DragOperation::copy: return Qt::CopyAction;
        case DragOperation::move: return Qt::MoveAction;
        case DragOperation::link: return Qt::LinkAction;
        // Qt's drags over X11 never offer these.
        case DragOperation::generic:
        case DragOperation::remove:
        case DragOperation::none: break;
    }
    return Qt::IgnoreAction;
}

// The text of a small file, through the seam; empty when it cannot be read.
std::string smallFile(zavorovu::FileSystem& fileSystem, const std::string& path) {
    std::string text;
    try {
        const int fd = fileSystem.open(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        std::size_t count = 0;
        // The size is tested before each read, so a long file is cut off rather than refused, at
        // no more than 4095 bytes past 256 KiB.
        while (text.size() < 256 * 1024 && (count = fileSystem.read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, count);
        fileSystem.close(fd);
    } catch (const std::system_error&) {
        // A failure part way also drops the text already read, so a fragment is not taken for the
        // whole file.
        return {};
    }
    return text;
}

}  // namespace

// An entry that does not parse, or is marked hidden, opens nothing; otherwise the parsed entry
// goes to DockApplicationDrop with its path to judge the files.
bool BarDropWiring::desktopEntryOpens(zavorovu::FileSystem& fileSystem, const std::string& entry,
                                      const std::vector<std::string>& files) {
    auto parsed = platform::x11::parseDesktopEntry(smallFile(fileSystem, entry), "");
    if (!parsed || parsed->hidden) return false;
    return DockApplicationDrop::accepts(DockApplicationDrop::Application{entry, std::move(parsed)}, files);
}

bool BarDropWiring::exists(zavorovu::FileSystem& fileSystem, const std::string& path) {
    try {
        // The link itself is examined, not its target, so a dangling symbolic link exists. A
        // status error of another sort, such as a denied directory, counts as absent.
        fileSystem.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool BarDropWiring::itemOpens(const DockDropStore& store, zavorovu::FileSystem& fileSystem,
                              const zavorovu::DockItem& item, const std::vector<std::string>& files) {
    const auto application = store.application(item);
    if (!application || application->empty()) return false;
    // The suffix decides the route: a path ending in ".desktop" is read and parsed first, another
    // is passed on as a bare path with no entry.
    if (!application->ends_with(".desktop"))
        return DockApplicationDrop::accepts(DockApplicationDrop::Application{*application, std::nullopt}, files);
    return desktopEntryOpens(fileSystem, *application, files);
}

// The hooks and callbacks capture `this` and the file system by reference, so the object must stay
// at its address, and the file system, view and panel must outlive it. The view must already have
// its strip, whose model the drop is built on.
BarDropWiring::BarDropWiring(zavorovu::FileSystem& fileSystem, DockBarView& view, DockPanel& panel,
                             std::function<std::optional<ItemDrop>()> dockDrop, std::function<bool()> fromFileManager)
    : view_(view), panel_(panel), dockDrop_(std::move(dockDrop)), fromFileManager_(std::move(fromFileManager)) {
    BarFileDrop::Hooks hooks;
    // A drop needs a view that is open, visible and placed on a panel; without the panel,
    // positions could not be turned into screen points.
    hooks.ready = [this] { return !view_.closed() && view_.isVisible() && view_.panel().has_value(); };
    hooks.dockDrop = dockDrop_;
    // The bar paints its faces where the pose presents the cells: the icon under the
    // pointer is the presented cell there, the frontmost first.
    hooks.itemAt = [this](zavorovu::Point point) -> std::optional<DockRenderedItem> {
        const auto frame = view_.presentedStripScreenFrame();
        if (!frame) return std::nullopt;
        const auto& cells = view_.strip()->model().cells();
        // Walks backwards because later cells lie in front. Hidden cells and the recent
        // applications divider are skipped, so the point falls through to a cell behind them, or
        // to none.
        for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
            if ((*cell)->entry.isRecentAppsDivider() || (*cell)->hidden) continue;
            const zavorovu::Rect r = StripCellGeometry::toScreen(*frame, (*cell)->presentedRect);
            // The upper edges are excluded: a cell from 100 to 148 takes 100 but not 148, so two
            // cells that touch never both claim a point.
            if (point.x >= r.minX() && point.x < r.maxX() && point.y >= r.minY() && point.y < r.maxY())
                return (*cell)->entry;
        }
        return std::nullopt;
    };
    hooks.dockArea = [this]() -> std::optional<zavorovu::Rect> {
        const zavorovu::Rect frame = panel_.window().frame();
        const zavorovu::Rect logical = panel_.logicalFrame();
        // The logical frame is relative to the window: a window at (100, 0) with a logical frame
        // at (10, 5) gives an area at (110, 5). While the logical frame is empty, the whole window
        // counts.
        zavorovu::Rect area = logical.w > 0 && logical.h > 0
                                  ? zavorovu::Rect{logical.x + frame.x, logical.y + frame.y, logical.w, logical.h}
                                  : frame;
        // During a slide just the part inside the slide's frame counts; without an overlap the
        // area is an empty rectangle, not one of negative size.
        if (const auto& slide = panel_.slideFrame()) {
            const double x0 = std::max(area.minX(), slide->minX()), x1 = std::min(area.maxX(), slide->maxX());
            const double y0 = std::max(area.minY(), slide->minY()), y1 = std::min(area.maxY(), slide->maxY());
            area = x1 > x0 && y1 > y0 ? zavorovu::Rect{x0, y0, x1 - x0, y1 - y0} : zavorovu::Rect{};
        }
        return area;
    };
    hooks.sameVolume = [&fileSystem](const std::vector<std::string>& files, const std::string& folder) {
        return DockFolderDropTarget::sameVolume(fileSystem, files, folder);
    };
    // A volume's top over the Trash previews its eject; one that must stay refuses.
    hooks.volumeRoot = [this](const std::string& path) -> std::optional<bool> {
        const auto zone = dockDrop_ ? dockDrop_() : std::nullopt;
        return zone ? zone->environment().store.volumeRoot(path) : std::nullopt;
    };
    hooks.opens = [this, &fileSystem](const zavorovu::DockItem& item, const std::vector<std::string>& files) {
        const auto zone = dockDrop_ ? dockDrop_() : std::nullopt;
        return zone && itemOpens(zone->environment().store, fileSystem, item, files);
    };
    hooks.exists = [&fileSystem](const std::string& path) { return exists(fileSystem, path); };
    // As when the pointer enters the Dock: revealed, and expanded where drops expand it.
    hooks.entered = [this] {
        const auto zone = dockDrop_ ? dockDrop_() : std::nullopt;
        if (!zone) return;
        const DockDropEnvironment& environment = zone->environment();
        const auto* dock = zoneDock(*zone);
        if (!dock) return;
        // `reveal` and `expand` may be unset, hence the tests. The Dock is revealed before it is
        // expanded.
        if (environment.reveal) environment.reveal(true);
        if (environment.expand && zavorovu::CollapseExpansion::allowsDrop(dock->behavior)) environment.expand();
    };
    // Takes back the reveal only; an expansion made on entering is not undone here.
    hooks.left = [this] {
        const auto zone = dockDrop_ ? dockDrop_() : std::nullopt;
        if (zone && zoneDock(*zone) && zone->environment().reveal) zone->environment().reveal(false);
    };
    hooks.gapChanged = [this](double length) {
        // Read when the gap changes, so a listener may be set or replaced after construction.
        if (gapChanged) gapChanged(length);
    };
    drop_ = std::make_unique<BarFileDrop>(view_.strip()->model(), std::move(hooks));

    view_.fileDragMoved = [this](QDropEvent& event, bool entered) {
        const BarFileDrag drag = read(event, entered);
        const zavorovu::Point point = screenPoint(event);
        lastPoint_ = point;
        const auto allowed = operations(event);
        // An enter starts the drag in the drop and later moves only propose a new position. The
        // modifiers are read for both, so holding a key changes the answer at the next move.
        const auto op = entered ? drop_->enter(drag, point, modifiers(), allowed)
                                : drop_->propose(drag, point, modifiers(), allowed);
        if (op == DragOperation::none) return false;
        // A source may take its last answer for what the drop did: it hears what it will be told.
        const DragOperation told = BarFileDrop::told(op, allowed);
        if (told == DragOperation::none) return false;
        event.setDropAction(action(told));
        // Enter events derive from QDragMoveEvent too and take this path. The answer is given for
        // a single pixel, because a source may stay silent while it remains inside the accepted
        // rectangle; a larger one could keep an old answer while the pointer crosses to another
        // item.
        if (auto* move = dynamic_cast<QDragMoveEvent*>(&event))
            move->accept(QRect(event.position().toPoint(), QSize(1, 1)));
        else
            event.accept();
        return true;
    };
    view_.fileDropped = [this](QDropEvent& event) {
        const BarFileDrag drag = read(event, false);
        // Released where the last position put it, whatever the window did since.
        const zavorovu::Point point = std::exchange(lastPoint_, std::nullopt).value_or(screenPoint(event));
        const auto allowed = operations(event);
        // The keyboard is read again: no new position comes when only the modifiers change.
        DragOperation op = DragOperation::none;
        // perform() reports through `op` what was really done, and that is what the source is
        // told. A refusal leaves the event unaccepted.
        if (!drop_->perform(drag, point, modifiers(), allowed, &op)) return false;
        event.setDropAction(action(op));
        event.accept();
        return true;
    };
    view_.fileDragLeft = [this] {
        lastPoint_.reset();
        drop_->end();
    };
}

// The callbacks go first, so the view can no longer call into this object; then a drag still under
// way is ended while the members its hooks use are alive.
BarDropWiring::~BarDropWiring() {
    view_.fileDragMoved = nullptr;
    view_.fileDropped = nullptr;
    view_.fileDragLeft = nullptr;
    if (drop_) drop_->end();
}

// Asks the environment's reader at each call; without a zone or a reader no key counts as held.
DragModifiers BarDropWiring::modifiers() const {
    const auto zone = dockDrop_ ? dockDrop_() : std::nullopt;
    const auto& read = zone ? zone->environment().modifiers : nullptr;
    const platform::ModifierFlags held = read ? read() : platform::ModifierFlags{};
    return {held.contains(platform::Modifier::option), held.contains(platform::Modifier::command)};
}

zavorovu::Point BarDropWiring::screenPoint(const QDropEvent& event) const {
    // The bar view's frame on screen is the panel's: y grows upward there.
    const QPointF local = event.position();
    if (!view_.panel()) return {local.x(), local.y()};
    // Flips the vertical axis: in a frame at (100, 0) of 400 by 80, the local point (10, 20)
    // becomes (110, 60) on screen. Without a panel the local point is returned unchanged.
    const zavorovu::Rect& frame = view_.panel()->view;
    return {frame.minX() + local.x(), frame.maxY() - local.y()};
}

BarFileDrag BarDropWiring::read(const QDropEvent& event, bool entered) {
    // The drag's files are read once per drag; every enter starts a new sequence.
    if (!entered && drop_->drag()) return *drop_->drag();
    // The new number tells this drag from an earlier one, even when both carry the same files.
    ++sequence_;
    BarFileDrag drag;
    if (event.mimeData()) {
        // The origin is taken from the event's source, so files dragged from our own widgets are
        // read as coming from this process. Without MIME data the list of paths stays empty.
        const DockDropInfo info = dropInfo(
            *event.mimeData(), event.source() ? zavorovu::DragOrigin::thisProcess : zavorovu::DragOrigin::elsewhere);
        drag.paths = info.files;
    }
    // A drag of our own is none of the file manager's.
    drag.finderSource = !event.source() && fromFileManager_ && fromFileManager_();
    drag.sequence = sequence_;
    return drag;
}

}  // namespace veskadock
