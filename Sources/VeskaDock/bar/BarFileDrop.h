#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/strip/StripModel.h"

namespace veskadock {

// The operations a drag source allows and a destination offers. `generic` (the
// destination decides) and `remove` (the destination disposes of the files) are the
// source's to offer; Qt's drags over X11 offer neither.
enum class DragOperation : unsigned { none = 0, copy = 1, move = 2, link = 4, generic = 8, remove = 16 };
using DragOperations = unsigned;
constexpr DragOperations allDragOperations = 1 | 2 | 4;

// Option and Command as the drag sees them (Alt and Control).
struct DragModifiers {
    bool option = false;
    bool command = false;

    bool both() const { return option && command; }
};

// The files of one drag, read once per dragging sequence, with its cached answers.
struct BarFileDrag {
    enum class TrashAction { trash, eject, forbidden };

    std::vector<std::string> paths;  // local files; none for more than 128 items
    std::optional<std::uint64_t> sequence;
    bool finderSource = false;  // dragged from the file manager
    std::optional<TrashAction> trashAction;
    std::map<std::string, bool> sameVolume;  // folder → all files on its volume
    // Application item's target → whether it takes these files by their types.
    std::map<std::string, bool> applicationMatches;

    // Every file is an application (a desktop entry).
    bool containsOnlyApplications() const;
};

// A file drag's target under the pointer: the zone the ticket is made from, what the
// drop would do, and the strip index of the gap it falls into (none on an item).
struct BarFileTarget {
    ItemDrop drop;
    DockDropPreview preview;
    std::optional<int> gap;
    // An item that takes no files: the drop is taken only to be refused there, so that the
    // Dock explains itself; it shows no hover and no gap.
    bool locked = false;
};

// What the strip shows of a panel's drop hover.
std::optional<FileDropHoverTarget> stripHover(const std::optional<DockFileDropHover::Target>& target);

// The bar as the destination of file drags: resolves what lies under the pointer (an
// item, a gap between icons, or nothing) to a zone of the Dock, keeps the panel's drop
// hover, the gap and the alias cursor in step, offers one operation, and on a drop
// admits the zone's ticket and hands the files to the Dock's drop reads. Choices made
// during the hover (a folder operation, a forced open) are remembered per target owner
// for the one drag sequence. Main thread.
class BarFileDrop {
public:
    struct Hooks {
        // The bar can take drags now: contents, a visible strip, a panel state, a window.
        std::function<bool()> ready;
        // The zone of the whole Dock, which resolves files to the item drawn under the
        // pointer; every target is made from it. None: the bar takes no files.
        std::function<std::optional<ItemDrop>()> dockDrop;
        // The entry whose icon is under a screen point; empty: the strip's own answer.
        std::function<std::optional<DockRenderedItem>(zavorovu::Point)> itemAt;
        // The Dock's area on screen; none: nowhere.
        std::function<std::optional<zavorovu::Rect>()> dockArea;
        // All files lie on the folder's volume.
        std::function<bool(const std::vector<std::string>&, const std::string& folder)> sameVolume;
        // The application item opens these files by its document types.
        std::function<bool(const zavorovu::DockItem&, const std::vector<std::string>&)> opens;
        // A mounted volume's root: whether it can be ejected; none for any other path.
        std::function<std::optional<bool>(const std::string&)> volumeRoot;
        std::function<bool(const std::string&)> exists;
        std::function<void(bool)> aliasCursor;
        // The pointer entered the Dock with a drag (hover and, where allowed, expand) or
        // the drag left it.
        std::function<void()> entered;
        std::function<void()> left;
        // The drag's gap opened or closed: the room it takes along the strip, 0 when closed.
        std::function<void(double)> gapChanged;
    };

    static constexpr std::size_t maximumFiles = 128;

    BarFileDrop(StripModel& strip, Hooks hooks);

    // The target at a screen point; `committing` keeps the hover's choices.
    std::optional<BarFileTarget> target(BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                                        bool committing);
    // A live drag at a point: resolves, decorates, and answers the operation offered.
    DragOperation propose(const BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                          DragOperations allowed);
    DragOperation enter(const BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers,
                        DragOperations allowed);
    // The drop: whether its files are taken in (they are read and delivered on a later
    // turn, while its ticket stands), and what the source is told of it (`told`).
    bool perform(const BarFileDrag& drag, zavorovu::Point point, DragModifiers modifiers, DragOperations allowed,
                 DragOperation* reported = nullptr);
    // Forgets the drag and every trace of it.
    void end();

    // The one operation offered for a preview, out of those the source allows; none
    // refuses the drop. A link makes aliases, a move trashes, ejects or moves, a copy
    // pins, opens or copies; a file manager that offers neither is offered what it
    // allows where a folder or a pin takes the files anyway.
    static DragOperation offered(const DockDropPreview& preview, DragOperations allowed, bool forced,
                                 bool finderSource);
    // What the source of a taken drop is told. The Dock carries a move out itself, on
    // the file queue after the drop returns and maybe not for every file, so the source
    // hears of a copy (nothing, where it offers none) and never deletes what is left.
    static DragOperation told(DragOperation offered, DragOperations allowed);
    // The folder operation the modifiers choose: Option with Command alias, Option copy,
    // Command move; else move on one volume and copy across volumes.
    static std::pair<zavorovu::FolderDropOperation, bool> folderOperation(DragModifiers modifiers, bool sameVolume);

    const std::optional<BarFileDrag>& drag() const { return drag_; }
    // The target the drag hovers now, as the panel's drop hover holds it.
    std::optional<DockFileDropHover::Target> hover() const;
    const std::optional<std::string>& forcedOwner() const { return forcedOwner_; }
    const std::optional<std::pair<std::string, zavorovu::FolderDropOperation>>& folderProposal() const {
        return folderProposal_;
    }
    bool aliasCursorNeeded() const { return aliasCursorNeeded_; }

private:
    // A target of an item that takes no files; none for one that does (or is a group's).
    static std::optional<BarFileTarget> lockedTarget(const ItemDrop& dock, const DockRenderedItem& item);
    static DragOperation lockedOperation(DragOperations allowed);
    BarFileDrag& adopt(const BarFileDrag& drag);
    void setHover(const std::optional<ItemDrop>& dock, std::optional<DockFileDropHover::Target> target);
    void removeGap();
    void tellGap();
    void setAliasCursor(bool needed);

    StripModel& strip_;
    Hooks hooks_;
    std::optional<BarFileDrag> drag_;
    // The panel's drop hover the last target entered.
    DockFileDropHover* hover_ = nullptr;
    std::optional<std::string> forcedOwner_;
    std::optional<std::pair<std::string, zavorovu::FolderDropOperation>> folderProposal_;
    bool aliasCursorNeeded_ = false;
    double toldGap_ = 0;
};

}  // namespace veskadock
