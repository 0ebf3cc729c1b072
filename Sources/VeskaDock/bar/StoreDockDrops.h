#pragma once

#include <functional>

#include "VeskaDock/activation/CellActivation.h"
#include "VeskaDock/bar/DockDropTarget.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class DockStore;

// Drops on the Docks of the store: files are pinned through the store, opened with the
// receiving application through the activation service, put into a folder by the
// file-operation engine on the file queue, or moved to the Trash there. The objects it
// is given outlive it; work it queued does nothing once it is gone. Main thread.
class StoreDockDrops final : public DockDropStore {
public:
    // Moves one path to the Trash; whether it went. Called on the file queue.
    using Trash = std::function<bool(const std::string& path)>;

    struct FileWork {
        platform::Scheduler& scheduler;
        // Where folder and Trash drops run; none: at once, on the main thread.
        platform::SerialQueue* queue = nullptr;
        // None: files dropped on the Trash are refused.
        Trash trash;
    };

    StoreDockDrops(DockStore& store, CellActivationService& activation, zavorovu::FileSystem& fileSystem,
                   FileWork work);

    static std::string lockedDockHint();

    const zavorovu::AppConfig& config() const override;
    bool fileOperationsClosing() const override;
    bool displayAllowed(const zavorovu::DockConfig& dock) const override;
    std::optional<DropEditSession> editSession() const override;
    zavorovu::Uuid editRevision() const override;
    std::optional<std::string> application(const zavorovu::DockItem& item) const override;
    bool isDirectory(const std::string& path) const override;
    void explainLockedDock(const zavorovu::Uuid& dock) override;
    void moveItem(const zavorovu::Uuid& item, const zavorovu::Uuid& dock,
                  const std::optional<zavorovu::Uuid>& before) override;
    void reorderDock(const zavorovu::Uuid& dock, const zavorovu::Uuid& before) override;
    bool deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) override;
    const Trace& trace() const override;
    bool fileExists(const std::string& path) const override;
    DockDropState* dropTable() override;

private:
    bool deliverToFolder(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                         const DockDropTicket& ticket);
    bool deliverToTrash(const std::vector<std::string>& paths);
    std::string expanded(const std::string& path) const;

    DockStore& store_;
    CellActivationService& activation_;
    zavorovu::FileSystem& fileSystem_;
    FileWork work_;
};

}  // namespace veskadock
