#include "VeskaDock/bar/StoreDockDrops.h"

#include <fcntl.h>

#include <system_error>

#include "VeskaDock/browser/FileTransferState.h"
#include "VeskaDock/editing/DockEditState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/operations/DockOperations.h"

namespace veskadock {

using zavorovu::ItemKind;
using zavorovu::Uuid;

StoreDockDrops::StoreDockDrops(DockStore& store, CellActivationService& activation, zavorovu::FileSystem& fileSystem)
    : store_(store), activation_(activation), fileSystem_(fileSystem) {}

std::string StoreDockDrops::lockedDockHint() {
    return zavorovu::L("Drop on an empty part of the Dock to keep it there.");
}

const zavorovu::AppConfig& StoreDockDrops::config() const { return store_.config(); }

bool StoreDockDrops::fileOperationsClosing() const { return store_.fileOperationsClosing().fileOperationsClosing(); }

bool StoreDockDrops::displayAllowed(const zavorovu::DockConfig& dock) const { return store_.displayAllowed(dock); }

std::optional<DropEditSession> StoreDockDrops::editSession() const {
    const auto& session = store_.dockEditSession().dockEditSession();
    if (!session) return std::nullopt;
    return DropEditSession{session->dock, session->quiet};
}

Uuid StoreDockDrops::editRevision() const { return store_.dockEditRevision().dockEditRevision(); }

std::optional<std::string> StoreDockDrops::application(const zavorovu::DockItem& item) const {
    // The file manager opens what it is given; an application entry must still be there.
    if (item.kind == ItemKind::finder) return item.target.empty() ? std::string() : item.target;
    if (item.kind != ItemKind::app || item.target.empty() || !activation_.fileExists(item.target)) return std::nullopt;
    return item.target;
}

bool StoreDockDrops::isDirectory(const std::string& path) const {
    std::string expanded = path;
    if (path == "~" || path.starts_with("~/")) expanded = activation_.homeFolder() + path.substr(1);
    try {
        return fileSystem_.status(AT_FDCWD, expanded, 0).isDirectory();
    } catch (const std::system_error&) {
        return false;
    }
}

void StoreDockDrops::explainLockedDock(const Uuid& dock) {
    const std::string text = lockedDockHint();
    store_.setMessage(text);
    store_.dockEditHint().setDockEditHint(DockEditHint{dock, text});
}

void StoreDockDrops::moveItem(const Uuid& item, const Uuid& dock, const std::optional<Uuid>& before) {
    store_.moveItem(item, dock, before);
}

void StoreDockDrops::reorderDock(const Uuid& dock, const Uuid& before) {
    store_.mutate([&](zavorovu::AppConfig& config) { zavorovu::reorderDock(config, dock, before); });
}

bool StoreDockDrops::deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) {
    if (ticket.pin) {
        store_.addURLs(paths, ticket.dock, ticket.before);
        return true;
    }
    std::optional<std::string> application;
    if (ticket.dynamicApplication) {
        application = ticket.dynamicApplication->bundlePath();
    } else if (ticket.before) {
        for (const zavorovu::DockConfig& dock : store_.config().docks)
            if (dock.id == ticket.dock)
                for (const zavorovu::DockItem& item : dock.items)
                    if (item.id == *ticket.before) application = this->application(item);
    }
    if (!application) {
        // Files are not yet moved into folders or the Trash from a Dock: say so.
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

const DockDropStore::Trace& StoreDockDrops::trace() const { return store_.dockEditTrace().dockEditTrace(); }

}  // namespace veskadock
