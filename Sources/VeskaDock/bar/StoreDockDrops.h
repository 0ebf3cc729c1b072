#pragma once

#include "VeskaDock/bar/CellActivation.h"
#include "VeskaDock/bar/DockDropTarget.h"

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class DockStore;

// Drops on the Docks of the store: files are pinned through the store or opened with the
// receiving application through the activation service. Files dropped into a folder or
// the Trash are not delivered here. The objects it is given outlive it. Main thread.
class StoreDockDrops final : public DockDropStore {
public:
    StoreDockDrops(DockStore& store, CellActivationService& activation, zavorovu::FileSystem& fileSystem);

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

private:
    DockStore& store_;
    CellActivationService& activation_;
    zavorovu::FileSystem& fileSystem_;
};

}  // namespace veskadock
