#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Modifiers.h"
#include "Platform/Workspace.h"
#include "VeskaDock/bar/DockBarRules.h"
#include "VeskaDock/runtime/ApplicationInstances.h"
#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "VeskaDock/strip/DockRenderedItem.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/rules/InternalDragPayload.h"

namespace platform {
class Scheduler;
}

// Drops on a Dock: what a drop on one zone of it would do, the hover key that zone
// highlights under, the ticket an admitted drop carries, and the drop itself. Every
// answer is recomputed from the store at the moment it is asked; a drop whose payload
// is applied later re-checks its ticket first. Main thread only.
namespace veskadock {

// The key by which a drop zone enters and leaves a panel's drop hover: the Dock, the
// group item of a dynamic entry (empty without one) and the item the drop lands on or
// before ("end" without one), joined by "/". Two zones are one hover target exactly when
// their keys are equal.
std::string dropOwnerKey(const zavorovu::Uuid& dock, const std::optional<zavorovu::Uuid>& dynamicSource,
                         const std::optional<zavorovu::Uuid>& before);

// Items of these kinds take dropped files (applications, the file manager, folders,
// stacks, the Trash); a drop aimed at any other is refused, and the Dock explains why.
bool receivesFiles(zavorovu::ItemKind kind);

// What a file drop would do on the hovered target.
struct DockDropPreview {
    enum class Action { pin, open, copy, move, alias, trash, eject };
    Action action = Action::pin;
    bool folder = false;  // the files go into a folder

    // `pin`: the files become items; else what `receiver` does with them. None when the
    // receiver takes no files.
    static std::optional<DockDropPreview> resolve(const std::optional<zavorovu::DockItem>& receiver, bool pin,
                                                  zavorovu::FolderDropOperation operation);

    friend bool operator==(const DockDropPreview&, const DockDropPreview&) = default;
};

// The folder a file drop on the item goes into, as configured (a tilde not expanded): a
// folder item's target, else the single distinct non-empty path among its target and
// files; none for a relative path or an application bundle.
std::optional<std::string> dropFolder(const zavorovu::DockItem& item);

// What a drag over a zone is told it would do.
enum class DropProposal { forbidden, copy, move };
DropProposal proposal(const std::optional<DockDropPreview>& preview);

// The folder operation of a file drop and whether the user chose it: Option copies,
// Option with Command makes aliases, anything else moves; it is automatic only without
// Option and Command.
struct FolderOperationChoice {
    zavorovu::FolderDropOperation operation = zavorovu::FolderDropOperation::move;
    bool automatic = true;

    friend bool operator==(const FolderOperationChoice&, const FolderOperationChoice&) = default;
};
FolderOperationChoice folderOperation(const std::optional<zavorovu::FolderDropOperation>& resolved, bool backgroundTest,
                                      platform::ModifierFlags modifiers);

// An item dragged in edit mode: "<session>:<dock>:<item>".
struct DockEditDragPayload {
    static constexpr std::string_view type = DockBarRules::editItemDropType;

    zavorovu::Uuid session;
    zavorovu::Uuid dock;
    zavorovu::Uuid item;

    std::string text() const;
    // Exactly three parts, each a UUID.
    static std::optional<DockEditDragPayload> parse(std::string_view text);

    friend bool operator==(const DockEditDragPayload&, const DockEditDragPayload&) = default;
};

// A dynamic entry as a drop zone sees it: the group item that produced it, its item, and
// the instance it is bound to (when it is bound to one).
struct DockDynamicEntry {
    std::optional<zavorovu::Uuid> sourceID;
    zavorovu::DockItem item;
    platform::RunningApplicationPtr application;
    bool instanceBound = false;
};

// What a drop on a running-application entry stood for when it was admitted: the group
// item that showed the entry, as it stood, the entry's own item, the display, and for an
// entry bound to an instance that instance's handle in the runtime's index and the one run
// of its process (pid, start time, entry path). Equal in every field or not at all.
struct DockDynamicDropSnapshot {
    zavorovu::DockItem source;
    zavorovu::DockItem receiver;
    std::optional<std::string> display;
    std::optional<ApplicationInstanceOwner> owner;
    std::int32_t pid = 0;
    std::optional<platform::RunningApplication::Date> launched;
    std::string path;

    friend bool operator==(const DockDynamicDropSnapshot&, const DockDynamicDropSnapshot&) = default;
};

// What the runtime model shows of running-application entries, as drops read it. Main
// thread.
class DockDynamicDropCatalog {
public:
    virtual ~DockDynamicDropCatalog() = default;
    // The entries the Dock shows on the display (an identity; none: on no screen) now,
    // outside editing; none when no connected display has that identity.
    virtual std::optional<std::vector<DockRenderedItem>> shownEntries(const zavorovu::DockConfig& dock,
                                                                      const std::optional<std::string>& display) = 0;
    // The handle of a live application the runtime's index lists; none for another.
    virtual std::optional<ApplicationInstanceOwner> owner(const platform::RunningApplicationPtr& application) = 0;
    // The live application a handle names; null once it ended.
    virtual platform::RunningApplicationPtr application(const ApplicationInstanceOwner& owner) = 0;
    // The path with its symbolic links resolved, so that a process is named by the file it
    // runs, not by the link it was started through; as given when it cannot be resolved.
    virtual std::string resolvedPath(const std::string& path) = 0;
};

namespace DockDynamicDrops {

// What a drop on `entry` of `dock` on `display` stands for, read from the entries the Dock
// shows there now: none when its group is no group of running applications on the Dock,
// the entry takes no files, the Dock does not show it there as it was, or, bound to an
// instance, the instance shown is not the one dropped on.
std::optional<DockDynamicDropSnapshot> capture(DockDynamicDropCatalog& catalog, const DockDynamicEntry& entry,
                                               const zavorovu::DockConfig& dock,
                                               const std::optional<std::string>& display);
// The drop still stands for what it did: its group as it stood, and captured again now, all
// the same. An edit of the group (any field), its removal, the entry leaving the display or
// its instance, another run of the process, or a catalog that is gone ends it.
bool validates(DockDynamicDropCatalog* catalog, const DockDynamicDropSnapshot& snapshot,
               const zavorovu::DockConfig& dock);

}  // namespace DockDynamicDrops

// One admitted drop on a Dock. `pin`: the files become items before `before` (at the end
// without it); else `before` is the item that receives them.

struct DockDropTicket {
    zavorovu::Uuid dock;
    std::optional<zavorovu::Uuid> before;
    bool pin = true;
    bool manager = false;
    // The receiving item as it was at admission (not on pins): a change of any of its
    // fields ends the ticket.
    std::optional<zavorovu::DockItem> receiver;
    std::optional<std::string> display;
    // The Space that display showed at admission; none where it could not be told.
    std::optional<WindowCreationContext> space;
    // The running instance a dynamic entry stood for at admission.
    platform::RunningApplicationPtr dynamicApplication;
    std::optional<zavorovu::Uuid> dynamicSource;
    // What that entry stood for then; re-checked at every step of the drop against the
    // catalog that read it.
    std::optional<DockDynamicDropSnapshot> dynamic;
    std::weak_ptr<DockDynamicDropCatalog> catalog;
    zavorovu::FolderDropOperation operation = zavorovu::FolderDropOperation::move;
    bool automaticOperation = true;
    bool insertion = false;
    zavorovu::Uuid editRevision;
};

// The drop as a zone sees it.
struct DockDropAdmission {
    zavorovu::Uuid dock;
    std::optional<zavorovu::Uuid> before;
    bool manager = false;
    std::optional<std::string> display;
    platform::RunningApplicationPtr dynamicApplication;
    std::optional<zavorovu::Uuid> dynamicSource;
    // The entry's own item, and whether it is bound to the instance.
    std::optional<zavorovu::DockItem> dynamicReceiver;
    bool dynamicInstanceBound = true;
    // Where a running-application entry is read; gone: such a drop is refused.
    std::weak_ptr<DockDynamicDropCatalog> catalog;
    FolderOperationChoice operation;
    bool insertion = false;
};

// The open edit session of a Dock as drops see it: a quiet one is the session a direct
// icon drag opens.
struct DropEditSession {
    zavorovu::Uuid dock;
    bool quiet = false;
};

// What drops read and change of the store and the desktop.
class DockDropReads;
class DockDropState;

class DockDropStore {
public:
    using Trace = std::function<void(const std::string& event, const std::map<std::string, std::string>& details)>;

    DockDropStore();
    DockDropStore(const DockDropStore&) = delete;
    DockDropStore& operator=(const DockDropStore&) = delete;
    virtual ~DockDropStore();

    virtual const zavorovu::AppConfig& config() const = 0;
    virtual bool fileOperationsClosing() const = 0;
    virtual bool displayAllowed(const zavorovu::DockConfig& dock) const = 0;
    virtual std::optional<DropEditSession> editSession() const = 0;
    virtual zavorovu::Uuid editRevision() const = 0;
    // The application files dropped on the item go to; none when there is none.
    virtual std::optional<std::string> application(const zavorovu::DockItem& item) const = 0;
    virtual bool isDirectory(const std::string& path) const = 0;
    virtual void explainLockedDock(const zavorovu::Uuid& dock) = 0;
    // Tells beside the Dock that a dropped file was gone by the drop.
    virtual void explainMissingFiles(const DockDropTicket& ticket) = 0;
    virtual void moveItem(const zavorovu::Uuid& item, const zavorovu::Uuid& dock,
                          const std::optional<zavorovu::Uuid>& before) = 0;
    virtual void reorderDock(const zavorovu::Uuid& dock, const zavorovu::Uuid& before) = 0;
    // Carries an admitted file drop out; false when the ticket's receiver cannot take it.
    virtual bool deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) = 0;
    // The edit and drop trace; empty when nobody listens.
    virtual const Trace& trace() const = 0;
    // Whether a dropped file is still there when its drop is delivered; a store that
    // knows no file system takes the paths it is given.
    virtual bool fileExists(const std::string& path) const;
    // What a dropped path is as a volume: true for the top of one that may be ejected,
    // false for the top of one that must stay, none for no volume's top. Read once a drag.
    virtual std::optional<bool> volumeRoot(const std::string& /*path*/) const { return std::nullopt; }
    // What a leading tilde of the configuration's paths stands for; empty: nothing.
    virtual std::string homeFolder() const { return {}; }
    // The Space the display shows now; none where Spaces cannot be told.
    virtual std::optional<WindowCreationContext> spaceOf(const std::optional<std::string>& display) const;
    // The drop's display shows no other Space than the one it showed at admission (or
    // none was told, or none can be read now).
    bool onItsSpace(const DockDropTicket& ticket) const;
    // Where the reads of drops are listed for the store's sweeps; none: nowhere.
    virtual DockDropState* dropTable() { return nullptr; }

    // Reads the files of an admitted drop, each on a later turn of the main thread, and
    // delivers them once all are in and the ticket still stands; `performed` hears once
    // whether they were. Whether the read started.
    bool receiveDockFiles(const std::vector<std::string>& files, const DockDropTicket& ticket,
                          platform::Scheduler& scheduler, std::function<void(bool)> performed = {});
    // The reads of drops in progress, made on first use.
    DockDropReads& reads(platform::Scheduler& scheduler);

    // The Dock is being arranged: an edit session, explicit or quiet, belongs to it.
    bool isDockArranging(const zavorovu::Uuid& dock) const;
    // The ticket of a drop, or none (file operations closing, the Dock or the target
    // item gone, a dynamic instance ended, or a target item that takes no files, which
    // the store explains).
    std::optional<DockDropTicket> admitDockDrop(const DockDropAdmission& admission);
    // The ticket still stands: nothing it was admitted under has changed.
    bool acceptsDockDrop(const DockDropTicket& ticket) const;
    // The store would hand out this payload now: the same session, the Dock holds the item.
    bool acceptsEditDrag(const DockEditDragPayload& payload) const;
    // Where pinned files go without a place of their own: before the first running or
    // Space applications group, else before the first divider, folder, folder stack or
    // Trash, else at the end (none, as for a Dock that is gone).
    std::optional<zavorovu::Uuid> releaseInsertionPoint(const zavorovu::Uuid& dock) const;

    // Expires when the store goes: work applied later holds this, never the store itself.
    std::weak_ptr<const int> lifetime() const { return life_; }

private:
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    std::unique_ptr<DockDropReads> reads_;
};

// What a drag over a zone carries, read from it as it moves.
struct DockDropInfo {
    std::vector<std::string> files;  // local file paths, in order
    bool hasFiles = false;           // any file URL, even past the limit
    std::size_t fileCount = 0;
    std::optional<std::string> editItem;  // the edit-item payload's text
    std::optional<std::string> text;      // plain text
    zavorovu::DragOrigin origin = zavorovu::DragOrigin::elsewhere;
};

// The panel's drop hover: the zone whose key is `owner` is highlighted with its preview.
class DockFileDropHover {
public:
    struct Target {
        std::string owner;
        DockDropPreview preview;
        friend bool operator==(const Target&, const Target&) = default;
    };

    const std::optional<Target>& target() const { return target_; }
    void setTarget(std::optional<Target> value);
    void enter(const std::string& owner, const DockDropPreview& preview);
    // Clears the target when it is `owner`'s; whether it was.
    bool exit(const std::string& owner);
    // Told of every change.
    void onChange(std::function<void(const std::optional<Target>&)> handler) { changed_ = std::move(handler); }

private:
    std::optional<Target> target_;
    std::function<void(const std::optional<Target>&)> changed_;
};

// What every zone of one panel shares.
struct DockDropEnvironment {
    DockDropStore& store;
    platform::Scheduler& scheduler;
    bool backgroundTest = false;
    // The keyboard's modifiers now: a drag over X11 sends no new position when only they
    // change, so they are read whenever an answer needs them.
    std::function<platform::ModifierFlags()> modifiers;
    // The panel's drop hover; none when it shows none.
    DockFileDropHover* hover = nullptr;
    // Reveals (true) or lets go (false) the Dock as if the pointer entered or left it.
    std::function<void(bool)> reveal;
    // Expands a collapsed Dock for a drop.
    std::function<void()> expand;
    // The item of this Dock being dragged inside it; set to none on a drop.
    std::function<void()> clearDragging;
    // What running-application entries stand for; none: drops on them are refused.
    std::weak_ptr<DockDynamicDropCatalog> catalog = {};
};

// One drop zone of a Dock: the whole Dock (`before` none), a slot on or before an item,
// or a dynamic entry. A plain value; every answer is computed anew.
class ItemDrop {
public:
    static constexpr std::size_t maximumFiles = 128;

    ItemDrop(std::shared_ptr<const DockDropEnvironment> environment, zavorovu::Uuid dockID);

    // Fields, as the zone's view sets them.
    std::optional<zavorovu::Uuid> before;
    bool dispatchFileActions = true;
    std::optional<zavorovu::Uuid> reorderBeforeDock;
    std::optional<std::string> displayID;
    using DynamicEntry = DockDynamicEntry;
    std::optional<DynamicEntry> dynamicEntry;
    bool insertion = false;
    std::optional<zavorovu::FolderDropOperation> resolvedFolderOperation;
    // Set on the zone of the whole Dock: a file drop goes to the item drawn under the
    // pointer, or to the Dock itself over an empty part of it.
    struct DrawnItem {
        zavorovu::DockItem item;
        std::optional<DynamicEntry> entry;
    };
    std::function<std::optional<DrawnItem>()> drawnItem;
    // Set on the zone of the whole Dock: the item an icon dragged in from another Dock
    // lands before when dropped now (none: the end).
    std::function<std::optional<zavorovu::Uuid>()> itemTarget;

    const zavorovu::Uuid& dockID() const { return dockID_; }
    const DockDropEnvironment& environment() const { return *environment_; }
    std::string owner() const;
    FolderOperationChoice operation() const;
    std::optional<DockDropPreview> preview() const;
    std::optional<DockDropTicket> fileTicket() const;
    // The zone of the drawn item under the pointer, for the zone of the whole Dock; else
    // this zone.
    ItemDrop fileTarget(const std::optional<DrawnItem>& drawn) const;
    // Starts the intake of dropped files; whether it started.
    bool acceptFiles(const std::vector<std::string>& files, std::size_t count) const;

    bool validateDrop(const DockDropInfo& info) const;
    void dropEntered(const DockDropInfo& info) const;
    DropProposal dropUpdated(const DockDropInfo& info) const;
    void dropExited(const DockDropInfo& info) const;
    bool performDrop(const DockDropInfo& info) const;

private:
    ItemDrop target(const DockDropInfo& info) const;
    const zavorovu::DockConfig* dock() const;
    bool refusesInternalDrags(const DockDropInfo& info) const;
    // The drag is an icon that a direct drag of another Dock carries.
    bool carriesDirectDragFromElsewhere(const DockDropInfo& info) const;
    void trace(const std::string& event, const std::map<std::string, std::string>& details) const;

    std::shared_ptr<const DockDropEnvironment> environment_;
    zavorovu::Uuid dockID_;
};

}  // namespace veskadock
