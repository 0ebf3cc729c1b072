#include "VeskaDock/bar/StoreDockDrops.h"

#include <fcntl.h>

#include <system_error>

#include <QPointer>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/drops/DockFolderDrop.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/operations/DockOperations.h"

namespace veskadock {

using zavorovu::ItemKind;
using zavorovu::Uuid;

StoreDockDrops::StoreDockDrops(DockStore& store, CellActivationService& activation, zavorovu::FileSystem& fileSystem,
                               FileWork work)
    : store_(store), activation_(activation), fileSystem_(fileSystem), work_(std::move(work)) {}

std::string StoreDockDrops::expanded(const std::string& path) const {
    if (path == "~" || path.starts_with("~/")) return activation_.homeFolder() + path.substr(1);
    return path;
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
    // The file manager opens what it is given; an application entry must still be there.
    if (item.kind == ItemKind::finder) return item.target.empty() ? std::string() : item.target;
    if (item.kind != ItemKind::app || item.target.empty() || !activation_.fileExists(item.target)) return std::nullopt;
    return item.target;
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
    if (ticket.dynamicApplication) {
        application = ticket.dynamicApplication->bundlePath();
    } else if (ticket.before) {
        for (const zavorovu::DockConfig& dock : store_.config().docks)
            if (dock.id == ticket.dock)
                for (const zavorovu::DockItem& item : dock.items)
                    if (item.id == *ticket.before) {
                        if (item.kind == ItemKind::folder || item.kind == ItemKind::folderStack)
                            return deliverToFolder(paths, item, ticket);
                        if (item.kind == ItemKind::trash) return deliverToTrash(paths);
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

bool StoreDockDrops::deliverToFolder(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                                     const DockDropTicket& ticket) {
    const auto target = dropFolder(receiver);
    if (!target) {
        store_.setMessage(receiver.kind == ItemKind::folderStack
                              ? zavorovu::L("请先展开文件夹堆栈，再拖到其中的目标文件夹行。")
                              : zavorovu::L("目标文件夹无效，请重新选择。"));
        return false;
    }
    const std::string folder = expanded(*target);
    zavorovu::FolderDropOperation operation = ticket.operation;
    // Left to the files themselves, a move stays on its volume: across volumes it copies.
    if (ticket.automaticOperation && !DockFolderDrop::sameVolume(fileSystem_, paths, folder))
        operation = zavorovu::FolderDropOperation::copy;
    // A drop the folder would take nothing of is not taken: its source keeps every file.
    const auto expected = DockFolderDrop::expected(paths, folder, operation, store_.fileContext());
    if (!expected.error.empty() || expected.placed == 0) {
        store_.setMessage(!expected.error.empty() || expected.skippedNames.empty()
                              ? expected.error
                              : zavorovu::LF(zavorovu::texts::nameTaken, expected.skippedNames.front()));
        return false;
    }
    // Listed and counted until it has ended, so that quitting waits for it and can stop it.
    FileTransferState& transfers = store_.fileOperations();
    const auto activity = transfers.beginTransfer(DockFolderDrop::title(operation, folder), work_.scheduler);
    if (!activity) {
        store_.setMessage(transfers.transferRefusal());
        return false;
    }
    // The transfer ends also when the drops went first: quitting waits for no task that ended.
    const auto done = [this, life = lifetime(), counted = QPointer<FileTransferState>(&transfers),
                       id = activity->id](const DockFolderDrop::Outcome& outcome) {
        if (counted) counted->finishTransfer(id);
        if (life.expired()) return;
        if (const std::string note = DockFolderDrop::note(outcome); !note.empty()) store_.setMessage(note);
    };
    if (work_.queue) {
        if (DockFolderDrop::begin(paths, folder, operation, store_.fileContext(), store_.directory(), *work_.queue,
                                  work_.scheduler, activity->control, done))
            return true;
        transfers.finishTransfer(activity->id);
        return false;
    }
    done(DockFolderDrop::run(paths, folder, operation, store_.fileContext(), store_.directory(), *activity->control));
    return true;
}

bool StoreDockDrops::deliverToTrash(const std::vector<std::string>& paths) {
    if (!work_.trash || paths.empty()) {
        store_.setMessage(zavorovu::L("暂时无法把文件放到这里"));
        return false;
    }
    // Counted until it has ended: quitting waits for it.
    store_.fileOperations().countFileTask(1);
    const auto done = [this, life = lifetime(),
                       counted = QPointer<FileTransferState>(&store_.fileOperations())](bool moved) {
        if (counted) counted->countFileTask(-1);
        if (!life.expired() && !moved) store_.setMessage(zavorovu::L("有些文件没能移到废纸篓。"));
    };
    const auto run = [paths, trash = work_.trash] {
        bool moved = true;
        for (const std::string& path : paths) moved = trash(path) && moved;
        return moved;
    };
    if (!work_.queue) {
        done(run());
        return true;
    }
    platform::Scheduler& scheduler = work_.scheduler;
    work_.queue->async([run, done, &scheduler] {
        const bool moved = run();
        scheduler.post("dock.drop-trash.done", [done, moved] { done(moved); });
    });
    return true;
}

const DockDropStore::Trace& StoreDockDrops::trace() const { return store_.editing().dockEditTrace(); }

bool StoreDockDrops::fileExists(const std::string& path) const {
    try {
        fileSystem_.status(AT_FDCWD, expanded(path), 0);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

DockDropState* StoreDockDrops::dropTable() { return &store_.drops(); }

}  // namespace veskadock
