#include "VeskaDock/bar/StoreDockDrops.h"

#include <fcntl.h>

#include <system_error>

#include <QPointer>

#include "Platform/ApplicationBus.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/activation/ItemPath.h"
#include "VeskaDock/drops/DockApplicationDrop.h"
#include "VeskaDock/drops/DockFolderDrop.h"
#include "VeskaDock/drops/DockFolderDropSession.h"
#include "VeskaDock/drops/DockFolderDropTarget.h"
#include "VeskaDock/drops/DockTrashDrop.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/operations/DockOperations.h"

namespace veskadock {

using zavorovu::ItemKind;
using zavorovu::Uuid;

namespace {

// Runs `work` on the file queue (at once, without one) and hands what it gives to `done`
// on the main thread.
template <typename Work, typename Done>
void onFileQueue(const StoreDockDrops::FileWork& files, const char* label, Work work, Done done) {
    if (!files.queue) return done(work());
    platform::Scheduler& scheduler = files.scheduler;
    files.queue->async(
        [work, done, label, &scheduler] { scheduler.post(label, [done, result = work()] { done(result); }); });
}

}  // namespace

StoreDockDrops::StoreDockDrops(DockStore& store, CellActivationService& activation, zavorovu::FileSystem& fileSystem,
                               FileWork work)
    : store_(store), activation_(activation), fileSystem_(fileSystem), work_(std::move(work)) {}

std::string StoreDockDrops::expanded(const std::string& path) const {
    return expandedItemPath(path, activation_.homeFolder());
}

std::string StoreDockDrops::lockedDockHint() {
    return zavorovu::L("Drop on an empty part of the Dock to keep it there.");
}

const zavorovu::AppConfig& StoreDockDrops::config() const { return store_.config(); }

bool StoreDockDrops::fileOperationsClosing() const { return store_.fileOperations().fileOperationsClosing(); }

bool StoreDockDrops::displayAllowed(const zavorovu::DockConfig& dock) const { return store_.displayAllowed(dock); }

std::optional<DropEditSession> StoreDockDrops::editSession() const {
    const auto& session = store_.editing().dockEditSession();
    if (!session) return std::nullopt;
    return DropEditSession{session->dock, session->quiet};
}

Uuid StoreDockDrops::editRevision() const { return store_.editing().dockEditRevision(); }

std::optional<std::string> StoreDockDrops::application(const zavorovu::DockItem& item) const {
    // The file manager opens what it is given; an application must be able to run.
    if (item.kind == ItemKind::finder) return item.target.empty() ? std::string() : item.target;
    const auto found = DockApplicationDrop::application(
        item, DockApplicationDrop::Probe{fileSystem_, activation_.homeFolder(), work_.searchPath});
    if (!found) return std::nullopt;
    return found->path;
}

std::optional<bool> StoreDockDrops::volumeRoot(const std::string& path) const {
    return work_.volumeRoot ? work_.volumeRoot(path) : std::nullopt;
}

bool StoreDockDrops::isDirectory(const std::string& path) const {
    try {
        return fileSystem_.status(AT_FDCWD, expanded(path), 0).isDirectory();
    } catch (const std::system_error&) {
        return false;
    }
}

void StoreDockDrops::explainLockedDock(const Uuid& dock) {
    const std::string text = lockedDockHint();
    store_.setMessage(text);
    store_.editing().setDockEditHint(DockEditHint{dock, text, Uuid::random()});
}

void StoreDockDrops::explainMissingFiles(const DockDropTicket& ticket) {
    store_.tellBesideDock(zavorovu::L("拖入的项目已不在原处，什么也没有添加。"),
                          NoticePlace{ticket.dock, ticket.display});
}

void StoreDockDrops::moveItem(const Uuid& item, const Uuid& dock, const std::optional<Uuid>& before) {
    store_.moveItem(item, dock, before);
}

void StoreDockDrops::reorderDock(const Uuid& dock, const Uuid& before) {
    store_.mutate([&](zavorovu::AppConfig& config) { zavorovu::reorderDock(config, dock, before); });
}

bool StoreDockDrops::deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) {
    if (ticket.pin) {
        const zavorovu::AppConfig before = store_.config();
        store_.addURLs(paths, ticket.dock, ticket.before);
        // Files the Dock holds already change nothing: that drop was not taken.
        return !(store_.config() == before);
    }
    std::optional<std::string> application;
    if (ticket.dynamic && ticket.dynamic->owner && ticket.dynamicApplication) {
        return deliverToInstance(paths, ticket);
    } else if (ticket.dynamic) {
        // An entry of no one instance: its application takes them, as its item would.
        if (ticket.dynamic->receiver.kind == ItemKind::app)
            return deliverToApplication(paths, ticket.dynamic->receiver, ticket);
        application = this->application(ticket.dynamic->receiver);
    } else if (ticket.before) {
        for (const zavorovu::DockConfig& dock : store_.config().docks)
            if (dock.id == ticket.dock)
                for (const zavorovu::DockItem& item : dock.items)
                    if (item.id == *ticket.before) {
                        if (item.kind == ItemKind::folder || item.kind == ItemKind::folderStack)
                            return deliverToFolder(paths, item, ticket);
                        if (item.kind == ItemKind::trash) return deliverToTrash(paths, ticket);
                        if (item.kind == ItemKind::app) return deliverToApplication(paths, item, ticket);
                        application = this->application(item);
                    }
    }
    if (!application) {
        store_.setMessage(zavorovu::L("暂时无法把文件放到这里"));
        return false;
    }
    if (application->empty()) {
        // Files dropped on the file manager are shown in it.
        bool shown = true;
        for (const std::string& path : paths) shown = activation_.revealInFileManager(path) && shown;
        return shown;
    }
    return activation_.openFiles(paths, *application);
}

bool StoreDockDrops::deliverToApplication(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                                          const DockDropTicket& ticket) {
    const auto found = DockApplicationDrop::application(
        receiver, DockApplicationDrop::Probe{fileSystem_, activation_.homeFolder(), work_.searchPath});
    if (!found) {
        publishApplicationDropFailure(zavorovu::L("目标应用不存在或无法运行，请重新选择。"), ticket,
                                      store_.uuids().next());
        return false;
    }
    if (DockApplicationDrop::sendsToNearbyDevice(*found)) return shareNearby(paths, receiver, ticket);
    return handOver(paths, *found, HandOver{receiver.id, receiver.name, std::nullopt}, ticket);
}

bool StoreDockDrops::shareNearby(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                                 const DockDropTicket& ticket) {
    if (const auto& running = store_.drops().dockAirDropDelivery()) {
        publish(zavorovu::L(NearbyShareTexts::busy), ticket, running->id, ticket.before);
        return false;
    }
    const auto unavailable = [&] {
        publishApplicationDropFailure(zavorovu::L(NearbyShareTexts::unavailable), ticket, store_.uuids().next());
        return false;
    };
    if (!DockApplicationDrop::countFits(paths.size())) return unavailable();
    for (const std::string& path : paths) {
        try {
            fileSystem_.status(AT_FDCWD, path, 0);
        } catch (const std::system_error&) {
            return unavailable();
        }
    }
    const std::vector<NearbyDevices::Device> devices =
        work_.nearby ? work_.nearby->devices() : std::vector<NearbyDevices::Device>{};
    if (devices.empty()) return unavailable();
    std::optional<std::size_t> chosen = 0;
    if (devices.size() > 1) chosen = work_.pickDevice ? work_.pickDevice(devices) : std::nullopt;
    // The user chose no device: a cancellation, told of nowhere.
    if (!chosen || *chosen >= devices.size()) return false;
    // Picking may take a while: the drop must still stand.
    if (!acceptsDockDrop(ticket)) return false;
    const Uuid request = store_.uuids().next();
    store_.drops().setDockAirDropDelivery(DockAirDropDelivery{request});
    std::vector<std::string> urls;
    for (const std::string& path : paths) urls.push_back(zavorovu::fileUrl(path));
    work_.nearby->send(devices[*chosen].id, urls,
                       [this, life = lifetime(), request, ticket, name = receiver.name,
                        item = receiver.id](const std::optional<std::string>& error) {
                           if (life.expired()) return;
                           const auto& running = store_.drops().dockAirDropDelivery();
                           if (!running || running->id != request) return;
                           store_.drops().setDockAirDropDelivery(std::nullopt);
                           if (error)
                               publish(zavorovu::LF("无法把文件交给 %@：%@", {name, *error}), ticket, request, item);
                       });
    return true;
}

bool StoreDockDrops::deliverToInstance(const std::vector<std::string>& paths, const DockDropTicket& ticket) {
    const platform::RunningApplication& instance = *ticket.dynamicApplication;
    const std::string name = instance.localizedName().value_or(std::string());
    // The very process the entry stood for: one that ended is not stood in for by another.
    if (instance.isTerminated()) {
        // The ended instance ends the ticket too: this is told as the message alone.
        store_.setMessage(
            zavorovu::LF("无法把文件交给 %@：%@", {name, zavorovu::L("所选应用实例已退出，请重新选择。")}));
        return false;
    }
    zavorovu::DockItem probe;
    probe.kind = ItemKind::app;
    probe.target = instance.bundlePath().value_or(std::string());
    const auto found = DockApplicationDrop::application(
        probe, DockApplicationDrop::Probe{fileSystem_, activation_.homeFolder(), work_.searchPath});
    if (!found) {
        publishApplicationDropFailure(zavorovu::L("目标应用不存在或无法运行，请重新选择。"), ticket,
                                      store_.uuids().next());
        return false;
    }
    // Pending per entry: the group's item and the process.
    const Uuid key = ticket.dynamicSource.value_or(ticket.dock);
    // One batch at a time for an instance: the next waits while the one before still
    // stands, and its notice carries the id of that one, so that it goes when that ends.
    const auto& requests = store_.drops().dockApplicationDropRequests();
    if (const auto running = requests.find(key); running != requests.end()) {
        const auto held = requestTickets_.find(running->second.id);
        if (held != requestTickets_.end() && acceptsDockDrop(held->second)) {
            publish(zavorovu::L("正在把上一批文件交给这个应用，请等它处理完再拖入。"), ticket, running->second.id, key);
            return false;
        }
    }
    return handOver(paths, *found,
                    HandOver{key, name, platform::ApplicationBus::Instance{instance.pid(), instance.launchDate()}},
                    ticket);
}

std::optional<std::string> StoreDockDrops::failureOf(const platform::ApplicationBus::Opened& opened) {
    using Outcome = platform::ApplicationBus::Opened::Outcome;
    switch (opened.outcome) {
        case Outcome::taken:
        case Outcome::refused: return std::nullopt;
        case Outcome::unanswered: return zavorovu::L("尚未收到应用确认，请先检查文件是否已打开，避免重复投递。");
        case Outcome::exited: return zavorovu::L("所选应用实例已退出，请重新选择。");
        case Outcome::denied: return zavorovu::L("会话总线不允许把文件交给所选应用。");
        case Outcome::failed: return zavorovu::LF("所选应用未能接收文件（%@）。", {opened.error});
    }
    return std::nullopt;
}

void StoreDockDrops::publish(const std::string& text, const DockDropTicket& ticket, const Uuid& id,
                             const std::optional<Uuid>& item) {
    if (!acceptsDockDrop(ticket)) return;
    store_.setMessageBesideDock(text);
    store_.drops().setDockApplicationDropFeedback(
        DockApplicationDropFeedback{id, ticket.dock, item, text,
                                    WindowOpeningOrigin{ticket.display, ticket.space, false}},
        [this, life = lifetime(), ticket] { return !life.expired() && acceptsDockDrop(ticket); });
}

// A message written since by something else stays.
void StoreDockDrops::withdraw(const std::optional<Uuid>& item) { store_.clearApplicationDropFeedback(item); }

bool StoreDockDrops::handOver(const std::vector<std::string>& paths, const DockApplicationDrop::Application& found,
                              const HandOver& to, const DockDropTicket& ticket) {
    if (!DockApplicationDrop::countFits(paths.size())) {
        publishApplicationDropFailure(
            zavorovu::LF("一次只能把 1 到 %@ 个文件交给应用。", {std::to_string(DockApplicationDrop::maximumFiles)}),
            ticket, store_.uuids().next());
        return false;
    }
    // A notice of an earlier drop on this item goes when a new one starts.
    withdraw(to.item);
    // One hand-over per item: a newer drop takes the item's place in the table.
    const Uuid request = store_.uuids().next();
    auto requests = store_.drops().dockApplicationDropRequests();
    requests[to.item] = DockApplicationDropRequest{request, ticket.dock};
    store_.drops().setDockApplicationDropRequests(std::move(requests));
    requestTickets_[request] = ticket;
    const std::string messageAtLaunch = store_.message();
    const auto finish = [this, life = lifetime(), item = to.item, request, name = to.name, ticket,
                         messageAtLaunch](const std::optional<std::string>& failure) {
        if (!life.expired()) finishHandOver(item, request, name, ticket, messageAtLaunch, failure);
    };
    const auto onCommandLine = [this, paths, application = found.path, finish] {
        if (activation_.openFiles(paths, application)) return finish(std::nullopt);
        finish(zavorovu::L("应用没能启动。"));
    };
    // A drop on one running instance goes to that very run, on the bus where it holds its
    // id there, started there or not; never to another process the command line would start.
    const bool toInstance = to.owner.has_value();
    if (work_.bus && found.entry && (found.entry->dbusActivatable || toInstance)) {
        // A process that has not told when it started cannot be told from a later one.
        if (to.owner && !to.owner->launched) {
            finish(zavorovu::L("所选应用仍在启动，请稍后再试。"));
            return true;
        }
        std::vector<std::string> uris;
        for (const std::string& path : paths) uris.push_back(zavorovu::fileUrl(path));
        using Opened = platform::ApplicationBus::Opened;
        work_.bus->open(found.path, uris, to.owner,
                        [life = lifetime(), finish, onCommandLine, toInstance](const Opened& opened) {
                            if (life.expired()) return;
                            // Nobody takes them on the bus (no instance, or one without the
                            // interface): the entry's command line takes the files, as it would
                            // for any drop on the application; but no road reaches one instance.
                            if (opened.outcome != Opened::Outcome::refused) return finish(failureOf(opened));
                            if (toInstance) return finish(zavorovu::L("所选应用实例不能直接接收文件。"));
                            onCommandLine();
                        });
        return true;
    }
    onCommandLine();
    return true;
}

void StoreDockDrops::finishHandOver(const Uuid& item, const Uuid& request, const std::string& name,
                                    const DockDropTicket& ticket, const std::string& messageAtLaunch,
                                    const std::optional<std::string>& failure) {
    requestTickets_.erase(request);
    auto requests = store_.drops().dockApplicationDropRequests();
    if (const auto found = requests.find(item); found != requests.end() && found->second.id == request) {
        requests.erase(found);
        store_.drops().setDockApplicationDropRequests(std::move(requests));
    }
    // A notice told under this request's id (its own, or a busy one it caused) ends with it.
    const auto shown = store_.drops().dockApplicationDropFeedback();
    const bool ownShowing = shown && shown->id == request && store_.message() == shown->message;
    if (shown && shown->id == request) withdraw(shown->item);
    if (!failure) return;
    // An older hand-over that a newer drop replaced still tells of its own failure, under
    // its own id; nothing is told once the drop no longer stands or something else was said.
    if (!acceptsDockDrop(ticket) || (store_.message() != messageAtLaunch && !ownShowing)) return;
    publish(zavorovu::LF("无法把文件交给 %@：%@", {name, *failure}), ticket, request, item);
}

void StoreDockDrops::publishApplicationDropFailure(const std::string& message, const DockDropTicket& ticket,
                                                   const Uuid& id) {
    publish(message, ticket, id, ticket.before);
}

bool StoreDockDrops::deliverToFolder(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                                     const DockDropTicket& ticket) {
    const auto target = DockFolderDropTarget::url(receiver, activation_.homeFolder());
    if (!target) {
        store_.setMessage(receiver.kind == ItemKind::folderStack
                              ? zavorovu::L("请先展开文件夹堆栈，再拖到其中的目标文件夹行。")
                              : zavorovu::L("目标文件夹无效，请重新选择。"));
        return false;
    }
    const std::string folder = *target;
    zavorovu::FolderDropOperation operation = ticket.operation;
    // Left to the files themselves, a move stays on its volume: across volumes it copies.
    if (ticket.automaticOperation && !DockFolderDropTarget::sameVolume(fileSystem_, paths, folder))
        operation = zavorovu::FolderDropOperation::copy;
    if (!acceptsDockDrop(ticket)) return false;
    // Listed and counted until it has ended, so that quitting waits for it and can stop it.
    FileTransferState& transfers = store_.fileOperations();
    const auto activity = transfers.beginTransfer(DockFolderDrop::title(operation, folder), work_.scheduler);
    if (!activity) {
        store_.setMessage(transfers.transferRefusal());
        return false;
    }
    // The whole drop is planned first, on the file queue (a few reads per item): one the
    // folder cannot take at all does nothing, and says why beside the Dock.
    // A success summary gives way to anything said from here on.
    const std::string initialMessage = store_.message();
    const auto planned = [this, life = lifetime(), paths, folder, operation, ticket, activity = *activity,
                          initialMessage](const std::string& refusal) {
        if (life.expired()) return;
        // A drop that no longer stands stops without a word.
        if (refusal.empty() && acceptsDockDrop(ticket))
            return startFolderDrop(paths, folder, operation, ticket, activity, initialMessage);
        store_.fileOperations().finishTransfer(activity.id);
        if (refusal.empty() || !acceptsDockDrop(ticket)) return;
        publishApplicationDropFailure(
            DockFolderDropSession::text(operation, DockFolderDropSession::Summary{0, 0, {refusal}, false}, ""), ticket,
            store_.uuids().next());
    };
    const auto plan = [paths, folder, operation, context = store_.fileContext()] {
        return DockFolderDrop::expected(paths, folder, operation, context).error;
    };
    onFileQueue(work_, "dock.drop-folder.planned", plan, planned);
    return true;
}

void StoreDockDrops::startFolderDrop(const std::vector<std::string>& paths, const std::string& folder,
                                     zavorovu::FolderDropOperation operation, const DockDropTicket& ticket,
                                     const FileTransferActivity& activity, const std::string& initialMessage) {
    FileTransferState& transfers = store_.fileOperations();
    const Uuid id = store_.uuids().next();
    // The run, once it exists: its entry in the store's table owns it until it ends; the
    // prompt reaches it only weakly.
    auto running = std::make_shared<std::shared_ptr<DockFolderDropSession>>();
    const auto stands = [this, life = lifetime(), ticket] {
        return !life.expired() && !store_.fileOperations().fileOperationsClosing() && acceptsDockDrop(ticket);
    };
    // The run goes on, item by item, only while the display the drop came from shows the
    // Space it showed then; the sweeps stop it only once it no longer stands, so a prompt
    // stays up for a user who switched away and comes back, and its answer counts as
    // cancel while away.
    const auto goesOn = [this, ticket, stands] { return stands() && onItsSpace(ticket); };
    const auto sessionValid = [weak = std::weak_ptr(running)] {
        const auto held = weak.lock();
        return held && *held && (*held)->valid();
    };
    DockFolderConflictQueue& conflicts = store_.drops().folderConflicts();
    const WindowOpeningOrigin origin{ticket.display, ticket.space, false};
    DockFolderDropSession::Services services{
        work_.scheduler,
        work_.queue,
        store_.fileContext(),
        store_.directory(),
        activity.control,
        goesOn,
        [conflicts = &conflicts, id, origin, sessionValid](const DockFolderConflict& conflict,
                                                           std::function<void(const DockFolderDecision&)> answer) {
            conflicts->choose(id, conflict, origin, sessionValid, std::move(answer));
        },
        [this, life = lifetime()](const zavorovu::FileReferenceRelocation& relocation) {
            if (!life.expired()) store_.relocateFileReferences({relocation});
        },
        [this, life = lifetime()](const zavorovu::FolderDropReplacement::Recovery& recovery) {
            if (!life.expired()) store_.applyFolderReplacementRecovery(recovery);
        }};
    // The transfer ends also when the drops went first: quitting waits for no task that ended.
    const auto done = [this, life = lifetime(), counted = QPointer<FileTransferState>(&transfers),
                       table = QPointer<DockDropState>(&store_.drops()), activityID = activity.id, id, operation,
                       ticket, initialMessage](const DockFolderDropSession::Summary& summary) {
        if (table) {
            table->folderConflicts().cancel(id);
            auto sessions = table->dockFolderDropSessions();
            sessions.erase(id);
            table->setDockFolderDropSessions(std::move(sessions));
        }
        if (counted) counted->finishTransfer(activityID);
        if (life.expired()) return;
        const std::string text = DockFolderDropSession::text(operation, summary, store_.saveError());
        // A summary with problems is always told, beside the Dock while its drop holds; one
        // of success gives way to anything said since the drop began.
        if (!summary.problems.empty()) {
            if (acceptsDockDrop(ticket))
                publishApplicationDropFailure(text, ticket, id);
            else
                store_.setMessage(text);
        } else if (store_.message() == initialMessage) {
            store_.setMessage(text);
        }
    };
    auto sessions = store_.drops().dockFolderDropSessions();
    sessions[id] =
        DockFolderDropSessionEntry{id, ticket.dock, activity.id, stands, [running, conflicts = &conflicts, id] {
                                       if (const auto session = *running) session->stop();
                                       conflicts->cancel(id);
                                   }};
    store_.drops().setDockFolderDropSessions(std::move(sessions));
    auto session = std::make_shared<DockFolderDropSession>(paths, folder, operation, std::move(services), done);
    *running = session;
    session->run();
}

bool StoreDockDrops::deliverToTrash(const std::vector<std::string>& paths, const DockDropTicket& ticket) {
    // Volumes are ejected, files trashed; a drop of both, or of the root, is not taken.
    const auto plan = DockTrashDrop::resolve(paths, work_.volumeRoot);
    if (plan.action == DockTrashDrop::Plan::Action::eject) return ejectVolumes(plan.paths, ticket);
    if (!work_.trash || plan.action != DockTrashDrop::Plan::Action::trash) {
        store_.setMessage(zavorovu::L("暂时无法把文件放到这里"));
        return false;
    }
    // Counted until it has ended: quitting waits for it.
    store_.fileOperations().countFileTask(1);
    using Problems = std::vector<std::string>;
    const auto done = [this, life = lifetime(),
                       counted = QPointer<FileTransferState>(&store_.fileOperations())](const Problems& problems) {
        if (counted) counted->countFileTask(-1);
        if (!life.expired() && !problems.empty()) store_.setMessage(DockTrashDrop::trashFailures(problems));
    };
    // Each item is tried, whatever became of the ones before; those that stayed are named.
    const auto run = [paths, trash = work_.trash] {
        Problems problems;
        for (const std::string& path : paths)
            if (const auto failure = trash(path)) problems.push_back(DockTrashDrop::trashFailure(path, *failure));
        return problems;
    };
    onFileQueue(work_, "dock.drop-trash.done", run, done);
    return true;
}

bool StoreDockDrops::ejectVolumes(const std::vector<std::string>& volumes, const DockDropTicket& ticket) {
    if (!work_.eject || volumes.empty()) {
        store_.setMessage(zavorovu::L("暂时无法把文件放到这里"));
        return false;
    }
    store_.fileOperations().countFileTask(1);
    using Failures = std::vector<std::pair<std::string, std::string>>;
    // Each volume is tried, whatever became of the ones before; a failure is told beside
    // the Dock while the drop holds.
    const auto done = [this, life = lifetime(), counted = QPointer<FileTransferState>(&store_.fileOperations()),
                       ticket](const Failures& failures) {
        if (counted) counted->countFileTask(-1);
        if (life.expired()) return;
        for (const auto& [volume, reason] : failures)
            publishApplicationDropFailure(DockTrashDrop::ejectFailure(volume, reason), ticket, store_.uuids().next());
    };
    const auto run = [volumes, eject = work_.eject] {
        Failures failures;
        for (const std::string& volume : volumes)
            if (const auto reason = eject(volume)) failures.emplace_back(volume, *reason);
        return failures;
    };
    if (!work_.queue) {
        done(run());
        return true;
    }
    work_.queue->async(run, done);
    return true;
}

const DockDropStore::Trace& StoreDockDrops::trace() const { return store_.editing().dockEditTrace(); }

std::string StoreDockDrops::homeFolder() const { return activation_.homeFolder(); }

std::optional<WindowCreationContext> StoreDockDrops::spaceOf(const std::optional<std::string>& display) const {
    return work_.space ? work_.space(display) : std::nullopt;
}

bool StoreDockDrops::fileExists(const std::string& path) const {
    return itemPathExists(path, activation_.homeFolder(), fileSystem_);
}

DockDropState* StoreDockDrops::dropTable() { return &store_.drops(); }

}  // namespace veskadock
