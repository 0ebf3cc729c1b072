/*
 * Decides what a drop on a zone of a Dock would do, shows it while the drag hovers, and carries it
 * out. During a drag the zone works out a preview, which sets both the shared hover target and the
 * action proposed to the source. At the drop it asks the store for a ticket, a record of the Dock,
 * the receiver and the edit state at that moment. The work runs after the drop has returned, and
 * the ticket is checked against the current state before anything is delivered or moved. Preview
 * and admission apply the same rules separately, so a change to one usually needs the other
 * changed too.
 */
#include "VeskaDock/bar/DockDropTarget.h"

#include <algorithm>

#include "Platform/Scheduler.h"
#include "VeskaDock/bar/DockDropReads.h"
#include "VeskaDock/drops/DockFolderDropTarget.h"
#include "ZavoRovu/model/StackOptions.h"
#include "ZavoRovu/rules/CollapseExpansion.h"

namespace veskadock {

using platform::Modifier;
using zavorovu::DockConfig;
using zavorovu::DockItem;
using zavorovu::FolderDropOperation;
using zavorovu::ItemKind;
using zavorovu::Uuid;
using Action = DockDropPreview::Action;

namespace {

// Returns a pointer into the configuration passed in, so it must not be kept across a change to
// the Docks. Null when no Dock has the id.
const DockConfig* findDock(const zavorovu::AppConfig& config, const Uuid& id) {
    const auto found =
        std::find_if(config.docks.begin(), config.docks.end(), [&](const DockConfig& dock) { return dock.id == id; });
    return found == config.docks.end() ? nullptr : &*found;
}

const DockItem* findItem(const DockConfig& dock, const Uuid& id) {
    const auto found =
        std::find_if(dock.items.begin(), dock.items.end(), [&](const DockItem& item) { return item.id == id; });
    return found == dock.items.end() ? nullptr : &*found;
}

Action folderAction(FolderDropOperation operation) {
    switch (operation) {
        case FolderDropOperation::move: return Action::move;
        case FolderDropOperation::copy: return Action::copy;
        case FolderDropOperation::alias: return Action::alias;
    }
    return Action::move;
}

// Groups stand in the configuration for entries that are shown but not configured themselves.
bool isGroup(const DockItem& item) { return item.kind == ItemKind::runningApps || item.kind == ItemKind::spaceApps; }

std::string flag(bool value) { return value ? "true" : "false"; }

// The optional id names the item a drop goes before, so no id means the end of the Dock.
std::string uuidOrEnd(const std::optional<Uuid>& id) { return id ? id->text() : std::string("end"); }

}  // namespace

// Names a zone for the hover. The middle piece stays, empty, when there is no group: dock D with
// neither group nor item gives "D//end".
std::string dropOwnerKey(const Uuid& dock, const std::optional<Uuid>& dynamicSource,
                         const std::optional<Uuid>& before) {
    return dock.text() + "/" + (dynamicSource ? dynamicSource->text() : std::string()) + "/" + uuidOrEnd(before);
}

// Judges the path alone; whether a directory is there now is asked separately in the preview.
std::optional<std::string> dropFolder(const DockItem& item) {
    auto path = DockFolderDropTarget::path(item);
    if (!path || !DockFolderDropTarget::accepts(*path)) return std::nullopt;
    return path;
}

// These are the kinds for which resolve can give an action. Keep the two in step, or the hover and
// the admission will disagree about an item.
bool receivesFiles(ItemKind kind) {
    return kind == ItemKind::app || kind == ItemKind::finder || kind == ItemKind::folder ||
           kind == ItemKind::folderStack || kind == ItemKind::trash;
}

// Pinning wins over the receiver, so a folder in a Dock being arranged gets the files beside it,
// not in it. The second value of the result marks a folder receiver and tells the caller to check
// that its directory exists.
std::optional<DockDropPreview> DockDropPreview::resolve(const std::optional<DockItem>& receiver, bool pin,
                                                        FolderDropOperation operation) {
    if (pin) return DockDropPreview{Action::pin, false};
    if (!receiver) return std::nullopt;
    switch (receiver->kind) {
        case ItemKind::app:
        case ItemKind::finder: return DockDropPreview{Action::open, false};
        case ItemKind::folder:
        case ItemKind::folderStack:
            // A relative path or an application bundle takes no files.
            if (!dropFolder(*receiver)) return std::nullopt;
            return DockDropPreview{folderAction(operation), true};
        case ItemKind::trash: return DockDropPreview{Action::trash, false};
        default: return std::nullopt;
    }
}

// A source understands only forbidden, copy and move, so the finer actions are folded into these:
// trash is shown as a move, an alias as a copy.
DropProposal proposal(const std::optional<DockDropPreview>& preview) {
    if (!preview) return DropProposal::forbidden;
    switch (preview->action) {
        case Action::move:
        case Action::trash:
        case Action::eject: return DropProposal::move;
        case Action::pin:
        case Action::open:
        case Action::copy:
        case Action::alias: return DropProposal::copy;
    }
    return DropProposal::forbidden;
}

// An operation already settled wins, then the background test, which leaves the keyboard out of
// it. Otherwise option alone copies, option with command makes an alias, and the rest moves.
// Command alone also moves, but as a choice of the user: the second value is true only when
// neither key is held.
FolderOperationChoice folderOperation(const std::optional<FolderDropOperation>& resolved, bool backgroundTest,
                                      platform::ModifierFlags modifiers) {
    if (resolved) return {*resolved, false};
    if (backgroundTest) return {FolderDropOperation::move, true};
    const bool option = modifiers.contains(Modifier::option);
    const bool command = modifiers.contains(Modifier::command);
    const FolderDropOperation operation =
        option ? (command ? FolderDropOperation::alias : FolderDropOperation::copy) : FolderDropOperation::move;
    return {operation, !option && !command};
}

std::string DockEditDragPayload::text() const { return session.text() + ":" + dock.text() + ":" + item.text(); }

std::optional<DockEditDragPayload> DockEditDragPayload::parse(std::string_view text) {
    // Empty pieces do not count: a stray colon at either end or a doubled one is tolerated.
    std::vector<Uuid> parts;
    std::size_t start = 0;
    // The end position is let in, so a text ending in a colon gives one last empty piece. The
    // start then passes the size and the loop ends: for "A:B::C" the empty third piece is skipped
    // and three ids remain.
    while (start <= text.size()) {
        std::size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) colon = text.size();
        if (colon > start) {
            const auto id = Uuid::parse(text.substr(start, colon - start));
            // A piece that is no id, or a fourth id, refuses the whole text.
            if (!id || parts.size() == 3) return std::nullopt;
            parts.push_back(*id);
        }
        start = colon + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    return DockEditDragPayload{parts[0], parts[1], parts[2]};
}

// ---- The store's side -------------------------------------------------------------------

DockDropStore::DockDropStore() = default;
// Defined here, where DockDropReads is a complete type, as destroying the reads needs it.
DockDropStore::~DockDropStore() = default;

// Answers yes for every path, so with this answer the existence check made before a delivery
// refuses nothing.
bool DockDropStore::fileExists(const std::string&) const { return true; }

// Built on first use. That first call settles the scheduler and the table; a scheduler passed by a
// later call has no effect on the reads already built.
DockDropReads& DockDropStore::reads(platform::Scheduler& scheduler) {
    if (!reads_)
        reads_ = std::make_unique<DockDropReads>(
            *this, scheduler, [this](const std::string& path) { return fileExists(path); }, dropTable());
    return *reads_;
}

bool DockDropStore::receiveDockFiles(const std::vector<std::string>& files, const DockDropTicket& ticket,
                                     platform::Scheduler& scheduler, std::function<void(bool)> performed) {
    // The drag's files were read when it was dropped; each is taken after the drop returns.
    const auto load = [&scheduler, files](std::size_t index, DockDropReads::Report report) {
        // The task owns its path and its report, because the list and this loader are gone by the
        // time it runs. The scheduler is held by reference and must outlive its tasks.
        scheduler.post("dock.drop-read", [report = std::move(report), path = files.at(index)] { report(path); });
    };
    // True means that the reading has started. Whether the files were delivered is told later,
    // through the callback.
    return reads(scheduler).receive(files.size(), load, ticket, std::move(performed));
}

// True for a quiet session as well as for the user's own editing; callers that treat the two
// differently look at the session themselves.
bool DockDropStore::isDockArranging(const Uuid& dock) const {
    const auto session = editSession();
    return session && session->dock == dock;
}

// Records the entry a drop landed on, or nothing if it is no longer shown as the zone holds it.
// The group must be in the Dock's configuration, and the entry must be an application or the
// finder.
std::optional<DockDynamicDropSnapshot> DockDynamicDrops::capture(DockDynamicDropCatalog& catalog,
                                                                 const DockDynamicEntry& entry, const DockConfig& dock,
                                                                 const std::optional<std::string>& display) {
    if (!entry.sourceID) return std::nullopt;
    const DockItem* group = findItem(dock, *entry.sourceID);
    if (!group || !isGroup(*group)) return std::nullopt;
    if (entry.item.kind != ItemKind::app && entry.item.kind != ItemKind::finder) return std::nullopt;
    // The entry as the Dock shows it there now, not as the zone that was dropped on held it.
    const auto shown = catalog.shownEntries(dock, display);
    if (!shown) return std::nullopt;
    // The id is made of the group and the item, so the same application shown by two groups is not
    // confused. The item is then compared in full, since the id alone would miss a changed field.
    const std::string id = DockRenderedItem::entryID(entry.sourceID, entry.item.id);
    const auto fresh =
        std::find_if(shown->begin(), shown->end(), [&id](const DockRenderedItem& each) { return each.id == id; });
    if (fresh == shown->end() || !(fresh->item == entry.item) || fresh->instanceBound != entry.instanceBound)
        return std::nullopt;
    // An entry not bound to an instance stops with no owner and a pid of 0; it stands for the
    // application, whichever instance runs.
    DockDynamicDropSnapshot snapshot{*group, fresh->item, display, std::nullopt, 0, std::nullopt, {}};
    if (!entry.instanceBound) return snapshot;
    // The instance shown must be the one dropped on: the same handle, not only the same pid.
    if (!fresh->app || !entry.application) return std::nullopt;
    const auto owner = catalog.owner(fresh->app);
    if (!owner || catalog.owner(entry.application) != owner) return std::nullopt;
    snapshot.owner = owner;
    snapshot.pid = fresh->app->pid();
    snapshot.launched = fresh->app->launchDate();
    const auto path = fresh->app->bundlePath();
    snapshot.path = path ? catalog.resolvedPath(*path) : std::string();
    return snapshot;
}

// Captures the entry again from the snapshot's own data and compares the two. Any difference in
// the group, the item or the instance ends the drop.
bool DockDynamicDrops::validates(DockDynamicDropCatalog* catalog, const DockDynamicDropSnapshot& snapshot,
                                 const DockConfig& dock) {
    if (!isGroup(snapshot.source)) return false;
    if (snapshot.receiver.kind != ItemKind::app && snapshot.receiver.kind != ItemKind::finder) return false;
    if (snapshot.owner && snapshot.owner->pid != snapshot.pid) return false;
    const DockItem* group = findItem(dock, snapshot.source.id);
    // The group must still be configured exactly as it was. A catalog that has gone away refuses
    // the drop, as nothing can then say what is shown.
    if (!group || !(*group == snapshot.source) || !catalog) return false;
    platform::RunningApplicationPtr application;
    // The owner leads back to the running application; if it has none any more, that instance is
    // gone. Without an owner the application stays null and the capture below does not ask for it.
    if (snapshot.owner) {
        application = catalog->application(*snapshot.owner);
        if (!application) return false;
    }
    const auto again = capture(
        *catalog,
        DockDynamicEntry{snapshot.source.id, snapshot.receiver, std::move(application), snapshot.owner.has_value()},
        dock, snapshot.display);
    return again && *again == snapshot;
}

// Turns a drop into a ticket, or refuses it. There are two paths: an entry of a group, checked
// against what is shown, and a configured item or the Dock itself, checked against the
// configuration.
std::optional<DockDropTicket> DockDropStore::admitDockDrop(const DockDropAdmission& a) {
    if (fileOperationsClosing()) return std::nullopt;
    const DockConfig* dock = findDock(config(), a.dock);
    if (!dock) return std::nullopt;
    DockDropTicket ticket;
    ticket.dock = a.dock;
    ticket.before = a.before;
    ticket.manager = a.manager;
    ticket.display = a.display;
    ticket.operation = a.operation.operation;
    ticket.automaticOperation = a.operation.automatic;
    ticket.insertion = a.insertion;
    // The revision and the Space are noted so that a later check can tell whether the Dock was
    // edited, or another Space shown, since the drop.
    ticket.editRevision = editRevision();
    ticket.space = spaceOf(a.display);
    // Either value leads into this branch, and an application without its group is refused there.
    // It must not fall through and be taken for a drop on the Dock itself.
    if (a.dynamicSource || a.dynamicApplication) {
        // A running instance takes files only from a Dock on screen and not being edited
        // by the user.
        const auto session = editSession();
        if (a.manager || (session && session->dock == a.dock && !session->quiet) || !displayAllowed(*dock))
            return std::nullopt;
        if (!a.dynamicSource || !a.dynamicReceiver || (a.dynamicInstanceBound && !a.dynamicApplication))
            return std::nullopt;
        const auto catalog = a.catalog.lock();
        if (!catalog) return std::nullopt;
        ticket.dynamic = DockDynamicDrops::capture(
            *catalog,
            DockDynamicEntry{a.dynamicSource, *a.dynamicReceiver, a.dynamicApplication, a.dynamicInstanceBound}, *dock,
            a.display);
        // The drop lands on the entry it captured, and the ticket names that entry's item.
        if (!ticket.dynamic || a.before != ticket.dynamic->receiver.id) return std::nullopt;
        ticket.receiver = ticket.dynamic->receiver;
        // Files handed to an application go into no folder: the caller's choices do not apply.
        ticket.operation = zavorovu::FolderDropOperation::move;
        ticket.automaticOperation = false;
        ticket.insertion = false;
        ticket.catalog = a.catalog;
        // The application is kept just for an entry bound to its instance, where the capture found
        // an owner.
        if (ticket.dynamic->owner) ticket.dynamicApplication = a.dynamicApplication;
        ticket.dynamicSource = a.dynamicSource;
        ticket.pin = false;
        return ticket;
    }
    // No item named means a drop on the Dock itself. An item named but no longer there is refused,
    // so that files meant for it are not pinned at the end instead.
    const DockItem* target = a.before ? findItem(*dock, *a.before) : nullptr;
    if (a.before && !target) return std::nullopt;
    // A manager, a Dock being arranged, a drop on no item and an insertion between items all add
    // to the Dock. When none holds there is a target, which the lines below rely on.
    ticket.pin = a.manager || isDockArranging(a.dock) || !target || a.insertion;
    if (!ticket.pin && !receivesFiles(target->kind)) {
        explainLockedDock(a.dock);
        return std::nullopt;
    }
    if (!ticket.pin) ticket.receiver = *target;
    return ticket;
}

// Knows no Space, so tickets made with this answer carry none and pass the Space check.
std::optional<WindowCreationContext> DockDropStore::spaceOf(const std::optional<std::string>&) const {
    return std::nullopt;
}

bool DockDropStore::onItsSpace(const DockDropTicket& ticket) const {
    if (!ticket.space) return true;
    // A Space that cannot be read now (a window server slow to answer) is no switch: only
    // another Space shown on that display ends the drop.
    const auto now = spaceOf(ticket.space->display);
    return !now || *now == *ticket.space;
}

// Asked again when the work is about to be done and by the sweeps of pending reads, so it changes
// nothing and compares the ticket with the state of this moment.
bool DockDropStore::acceptsDockDrop(const DockDropTicket& ticket) const {
    if (fileOperationsClosing()) return false;
    const DockConfig* dock = findDock(config(), ticket.dock);
    if (!dock) return false;
    const bool dynamic = ticket.dynamicSource || ticket.dynamicApplication;
    // A dynamic entry's item is shown, not configured: its group stands for it.
    if (!dynamic && ticket.before && !findItem(*dock, *ticket.before)) return false;
    // A manager's drop only adds items: neither editing nor hiding the Dock ends it.
    if (!ticket.manager && (ticket.editRevision != editRevision() || !displayAllowed(*dock))) return false;
    const auto session = editSession();
    const bool edited = session && session->dock == ticket.dock;
    // An entry's ticket must still agree with itself: the item dropped before, the receiver and
    // the captured entry are one and the same. Then the entry is looked up as it is shown now.
    if (dynamic) {
        if (ticket.pin || ticket.manager || (edited && !session->quiet)) return false;
        if (!ticket.dynamic || ticket.before != ticket.dynamic->receiver.id) return false;
        if (!ticket.receiver || !(*ticket.receiver == ticket.dynamic->receiver)) return false;
        return ticket.dynamic && DockDynamicDrops::validates(ticket.catalog.lock().get(), *ticket.dynamic, *dock);
    }
    if (ticket.receiver) {
        // The receiver as it was admitted, in every field; the user's arranging refuses it,
        // a direct drag's quiet session lets it through.
        const DockItem* receiver = findItem(*dock, ticket.receiver->id);
        if (!receiver || !(*receiver == *ticket.receiver)) return false;
        return !edited || session->quiet;
    }
    return true;
}

// The payload names the Dock the icon comes from, which must be the one in the session. Its
// session id must equal the current edit revision, so a drag begun under an earlier revision is
// void.
bool DockDropStore::acceptsEditDrag(const DockEditDragPayload& payload) const {
    const auto session = editSession();
    if (!session || session->dock != payload.dock || payload.session != editRevision()) return false;
    const DockConfig* dock = findDock(config(), payload.dock);
    return dock && findItem(*dock, payload.item);
}

// A group anywhere comes before the other kinds: with an application, a folder and then a group,
// the answer is the group, though the folder stands earlier. Without any of these kinds there is
// no id, which means the end.
std::optional<Uuid> DockDropStore::releaseInsertionPoint(const Uuid& dockID) const {
    const DockConfig* dock = findDock(config(), dockID);
    if (!dock) return std::nullopt;
    for (const DockItem& item : dock->items)
        if (isGroup(item)) return item.id;
    for (const DockItem& item : dock->items)
        if (item.kind == ItemKind::divider || item.kind == ItemKind::folder || item.kind == ItemKind::folderStack ||
            item.kind == ItemKind::trash)
            return item.id;
    return std::nullopt;
}

// ---- The panel's hover ---------------------------------------------------------------------

void DockFileDropHover::setTarget(std::optional<Target> value) {
    // A drag reports the same target on every move, so equal values stop here and the callback
    // hears real changes only.
    if (value == target_) return;
    target_ = std::move(value);
    if (changed_) changed_(target_);
}

void DockFileDropHover::enter(const std::string& owner, const DockDropPreview& preview) {
    setTarget(Target{owner, preview});
}

// A zone clears only its own target. When the drag went from A to B and B entered first, the exit
// of A answers false and leaves B lit.
bool DockFileDropHover::exit(const std::string& owner) {
    if (!target_ || target_->owner != owner) return false;
    setTarget(std::nullopt);
    return true;
}

// ---- A zone ------------------------------------------------------------------------------

ItemDrop::ItemDrop(std::shared_ptr<const DockDropEnvironment> environment, Uuid dockID)
    : environment_(std::move(environment)), dockID_(dockID) {}

// Looked up at every call, since the configuration may change during a drag. Null once the Dock is
// removed.
const DockConfig* ItemDrop::dock() const { return findDock(environment_->store.config(), dockID_); }

std::string ItemDrop::owner() const {
    return dropOwnerKey(dockID_, dynamicEntry ? dynamicEntry->sourceID : std::nullopt, before);
}

FolderOperationChoice ItemDrop::operation() const {
    const platform::ModifierFlags modifiers =
        environment_->modifiers ? environment_->modifiers() : platform::ModifierFlags{};
    return folderOperation(resolvedFolderOperation, environment_->backgroundTest, modifiers);
}

// Works out what files dropped on this zone would do now; nothing means they are refused. It is
// asked of the zone the files would land on, after target has chosen it.
std::optional<DockDropPreview> ItemDrop::preview() const {
    DockDropStore& store = environment_->store;
    if (store.fileOperationsClosing()) return std::nullopt;
    const DockConfig* dock = this->dock();
    if (!dock) return std::nullopt;
    if (dispatchFileActions && !store.displayAllowed(*dock)) return std::nullopt;
    const FolderDropOperation folderOperation = operation().operation;
    if (!dynamicEntry) {
        const DockItem* item = before ? findItem(*dock, *before) : nullptr;
        if (before && !item) return std::nullopt;
        // The same cases as the pin in admitDockDrop. When none holds, the item is known to exist,
        // which the next check needs.
        const bool pin = !dispatchFileActions || store.isDockArranging(dockID_) || !before || insertion;
        if (!pin && (item->kind == ItemKind::app || item->kind == ItemKind::finder) && !store.application(*item))
            return std::nullopt;
        const auto result = DockDropPreview::resolve(item ? std::optional(*item) : std::nullopt, pin, folderOperation);
        // The folder mark comes only with a receiver and no pinning, so the item is there to read.
        if (result && result->folder) {
            const auto folder = dropFolder(*item);
            if (!folder || !store.isDirectory(*folder)) return std::nullopt;
        }
        return result;
    }
    if (dispatchFileActions) {
        const auto session = store.editSession();
        if (session && session->dock == dockID_ && !session->quiet) return std::nullopt;
    }
    const DockItem* group = dynamicEntry->sourceID ? findItem(*dock, *dynamicEntry->sourceID) : nullptr;
    if (!group || !isGroup(*group)) return std::nullopt;
    // An entry bound to an instance that has quit takes nothing, even if the application runs
    // again as another instance.
    if (dynamicEntry->instanceBound && (!dynamicEntry->application || dynamicEntry->application->isTerminated()))
        return std::nullopt;
    if (!store.application(dynamicEntry->item)) return std::nullopt;
    // For an application or the finder the answer is to open the files, whatever the folder
    // operation.
    return DockDropPreview::resolve(dynamicEntry->item, false, folderOperation);
}

// Describes this zone to the store and returns its ticket. A zone that does not dispatch file
// actions is presented as a manager's, which makes the drop a pinning one.
std::optional<DockDropTicket> ItemDrop::fileTicket() const {
    DockDropAdmission admission;
    admission.dock = dockID_;
    admission.before = before;
    admission.manager = !dispatchFileActions;
    admission.display = displayID;
    admission.operation = operation();
    admission.insertion = insertion;
    if (dynamicEntry) {
        if (!dock()) return std::nullopt;
        // The instance the entry stands for, captured now: a drop never reaches another.
        platform::RunningApplicationPtr application = dynamicEntry->application;
        if (dynamicEntry->instanceBound && (!application || application->isTerminated())) return std::nullopt;
        admission.dynamicApplication = std::move(application);
        admission.dynamicSource = dynamicEntry->sourceID;
        admission.dynamicReceiver = dynamicEntry->item;
        admission.dynamicInstanceBound = dynamicEntry->instanceBound;
        admission.catalog = environment_->catalog;
    }
    return environment_->store.admitDockDrop(admission);
}

// Narrows a zone covering the whole bar to the item under the pointer. The new zone gets the
// values set here and not the lookup of drawn items, so it is not narrowed a second time.
ItemDrop ItemDrop::fileTarget(const std::optional<DrawnItem>& drawn) const {
    if (!drawnItem || !drawn) return *this;
    ItemDrop zone(environment_, dockID_);
    zone.dispatchFileActions = dispatchFileActions;
    zone.displayID = displayID;
    zone.before = drawn->item.id;
    zone.dynamicEntry = drawn->entry;
    return zone;
}

// Narrowing applies to files alone: icons and texts dragged within the application are handled by
// the whole zone.
ItemDrop ItemDrop::target(const DockDropInfo& info) const {
    if (!info.hasFiles || !drawnItem) return *this;
    return fileTarget(drawnItem());
}

// The count is that of the addresses dropped and the list holds paths only if every one was local.
// Three addresses with two local files arrive as a count of 3 and an empty list, and are refused
// here.
bool ItemDrop::acceptFiles(const std::vector<std::string>& files, std::size_t count) const {
    if (count == 0 || count > maximumFiles || files.empty()) return false;
    const auto ticket = fileTicket();
    if (!ticket) return false;
    return environment_->store.receiveDockFiles(files, *ticket, environment_->scheduler);
}

// A direct drag runs in a quiet session on the Dock it left, so a session on this Dock does not
// qualify. The payload must also belong to that session.
bool ItemDrop::carriesDirectDragFromElsewhere(const DockDropInfo& info) const {
    if (!info.editItem) return false;
    DockDropStore& store = environment_->store;
    const auto session = store.editSession();
    if (!session || !session->quiet || session->dock == dockID_) return false;
    const auto payload = DockEditDragPayload::parse(*info.editItem);
    return payload && store.acceptsEditDrag(*payload);
}

// Applies to icons and texts, not to files. Entries of a group never take them, as they have no
// place in the configuration to insert before.
bool ItemDrop::refusesInternalDrags(const DockDropInfo& info) const {
    DockDropStore& store = environment_->store;
    if (dynamicEntry || store.fileOperationsClosing()) return true;
    // An icon dragged straight off another Dock may land here without arranging this one.
    return dispatchFileActions && !store.isDockArranging(dockID_) && !carriesDirectDragFromElsewhere(info);
}

void ItemDrop::trace(const std::string& event, const std::map<std::string, std::string>& details) const {
    if (const auto& observer = environment_->store.trace()) observer(event, details);
}

// For files the answer is the preview of the item under the pointer; otherwise the zone must
// accept internal drags and the drag must carry a text or an edit item.
bool ItemDrop::validateDrop(const DockDropInfo& info) const {
    bool allowed = false;
    if (info.hasFiles)
        allowed = target(info).preview().has_value();
    else
        allowed = !refusesInternalDrags(info) && (info.text || info.editItem);
    if (environment_->store.trace())
        trace("drop-target-validated", {{"allowed", flag(allowed)}, {"nativeType", flag(info.editItem.has_value())}});
    return allowed;
}

// Lights the target first; the Dock is revealed and expanded only for a drop it would take, so a
// refused drag does not open it.
void ItemDrop::dropEntered(const DockDropInfo& info) const {
    const ItemDrop zone = target(info);
    if (environment_->store.trace()) trace("drop-target-entered", {{"before", uuidOrEnd(zone.before)}});
    if (info.hasFiles && environment_->hover)
        if (const auto preview = zone.preview()) environment_->hover->enter(zone.owner(), *preview);
    if (!validateDrop(info)) return;
    const DockConfig* dock = this->dock();
    if (!dock) return;
    if (environment_->reveal) environment_->reveal(true);
    if (environment_->expand && zavorovu::CollapseExpansion::allowsDrop(dock->behavior)) environment_->expand();
}

DropProposal ItemDrop::dropUpdated(const DockDropInfo& info) const {
    if (!info.hasFiles) return refusesInternalDrags(info) ? DropProposal::forbidden : DropProposal::move;
    const ItemDrop zone = target(info);
    const auto preview = zone.preview();
    DockFileDropHover* hover = environment_->hover;
    if (!preview) {
        if (hover) {
            // A zone covering the bar owns the hover and clears whatever is lit. A zone of one
            // item clears its own target and leaves a neighbour's alone.
            if (drawnItem)
                hover->setTarget(std::nullopt);
            else
                hover->exit(zone.owner());
        }
        return DropProposal::forbidden;
    }
    if (hover) hover->enter(zone.owner(), *preview);
    return proposal(preview);
}

// Withdraws the hover and lets the Dock hide again, unless the drag merely crossed to a
// neighbouring zone.
void ItemDrop::dropExited(const DockDropInfo&) const {
    DockFileDropHover* hover = environment_->hover;
    if (drawnItem) {
        if (hover) hover->setTarget(std::nullopt);
    } else if (hover && !hover->exit(owner()) && hover->target()) {
        // The pointer went on to another zone of this Dock, which entered first.
        return;
    }
    if (dock() && environment_->reveal) environment_->reveal(false);
}

// True means the drop was taken, not that anything changed: the work is posted or read later and
// may still be refused then. The hover is cleared on every path, before the outcome is known.
bool ItemDrop::performDrop(const DockDropInfo& info) const {
    const ItemDrop zone = info.hasFiles ? target(info) : *this;
    if (DockFileDropHover* hover = environment_->hover) {
        if (drawnItem)
            hover->setTarget(std::nullopt);
        else
            hover->exit(zone.owner());
    }
    if (!info.editItem && environment_->clearDragging) environment_->clearDragging();
    // Files take their own way through a ticket and the reads; everything below deals with drags
    // inside the application.
    if (info.hasFiles) return zone.acceptFiles(info.files, info.fileCount);
    if (dynamicEntry) return false;
    // The posted tasks keep this copy, so the place of insertion is the one found at the drop, not
    // where the pointer is when they run.
    ItemDrop copy = *this;
    // An icon from another Dock's direct drag goes in where it was let go.
    if (carriesDirectDragFromElsewhere(info)) {
        if (itemTarget) copy.before = itemTarget();
        copy.insertion = true;
    }
    const auto ticket = copy.fileTicket();
    if (!ticket) return false;
    DockDropStore& store = environment_->store;
    // A ticket that does not pin names a receiver for files, which is no use to an icon or a text.
    // The user is told that the Dock is locked.
    if (!ticket->pin) {
        store.explainLockedDock(dockID_);
        return false;
    }
    const auto session = store.editSession();
    // An icon dragged along its own Dock is moved by its drag itself, to where the gap
    // is: always in a quiet session, and in the explicit one where the zone is the
    // whole bar (a zone of one item takes it before that item).
    if (session && session->dock == dockID_ && info.editItem) {
        const auto payload = DockEditDragPayload::parse(*info.editItem);
        // Reported as taken with nothing posted, or the icon would be moved a second time.
        if (session->quiet || (!before && payload && payload->dock == dockID_)) return true;
    }
    const std::shared_ptr<const DockDropEnvironment> environment = environment_;
    if (info.editItem) {
        if (store.trace()) trace("native-drop-entered", {{"dock", dockID_.text()}, {"before", uuidOrEnd(copy.before)}});
        const auto payload = DockEditDragPayload::parse(*info.editItem);
        if (!payload) return true;
        // The task shares the environment, which refers to the store without keeping it alive. The
        // lifetime is therefore tested before the store is touched.
        environment->scheduler.post(
            "dock.drop-edit-item", [environment, life = store.lifetime(), copy, ticket = *ticket, payload = *payload] {
                if (life.expired()) return;
                DockDropStore& store = environment->store;
                // Both ends are checked again: the ticket for the Dock dropped on, the payload for
                // the Dock and session the icon came from.
                if (!store.acceptsDockDrop(ticket) || !store.acceptsEditDrag(payload)) return;
                // Copied before the move so that the trace can tell a real change from a move that
                // left everything as it was.
                const zavorovu::AppConfig before = store.config();
                store.moveItem(payload.item, copy.dockID_, copy.before);
                if (store.trace())
                    copy.trace("native-drop-applied",
                               {{"item", payload.item.text()}, {"changed", flag(!(store.config() == before))}});
            });
        return true;
    }
    if (info.text) {
        const auto payload = zavorovu::InternalDragPayload::parse(*info.text, info.origin);
        if (!payload) return true;
        environment->scheduler.post("dock.drop-text",
                                    [environment, life = store.lifetime(), copy, ticket = *ticket, payload = *payload] {
                                        if (life.expired()) return;
                                        DockDropStore& store = environment->store;
                                        if (!store.acceptsDockDrop(ticket)) return;
                                        // An item goes to the place of the drop. Any other kind
                                        // reorders Docks, and does so only in a manager's zone
                                        // that names the Dock to go before; elsewhere nothing
                                        // happens.
                                        if (payload.kind == zavorovu::InternalDragPayload::Kind::item) {
                                            store.moveItem(payload.id, copy.dockID_, copy.before);
                                        } else if (copy.reorderBeforeDock && !copy.dispatchFileActions) {
                                            store.reorderDock(payload.id, *copy.reorderBeforeDock);
                                        }
                                    });
        return true;
    }
    // The drag carried neither files nor an edit item nor a text.
    return false;
}

}  // namespace veskadock
