#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ApplicationBus.h"

#include "VeskaDock/activation/CellActivation.h"
#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/drops/DockApplicationDrop.h"
#include "VeskaDock/drops/DockTrashDrop.h"
#include "VeskaDock/drops/NearbyDevices.h"
#include "VeskaDock/store/FileTransferActivity.h"

namespace platform {
class ApplicationBus;
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class DockStore;

// Drops on the Docks of the store: files are pinned through the store, handed to the
// receiving application (over the session bus to its running instance, else on its
// command line through the activation service; one pending hand-over per item), put into a folder by the
// file-operation engine on the file queue, or moved to the Trash there. The objects it
// is given outlive it; work it queued does nothing once it is gone. Main thread.
class StoreDockDrops final : public DockDropStore {
public:
    // Moves one path to the Trash; the error's number when it stayed. Called on the
    // file queue.
    using Trash = std::function<std::optional<int>(const std::string& path)>;

    struct FileWork {
        platform::Scheduler& scheduler;
        // Where folder and Trash drops run; none: at once, on the main thread.
        platform::SerialQueue* queue = nullptr;
        // None: files dropped on the Trash are refused.
        Trash trash;
        // Where the programs of application entries are looked for ($PATH).
        std::vector<std::string> searchPath{};
        // Running applications started on the session bus get files through it; none:
        // every application is given them on its command line.
        platform::ApplicationBus* bus = nullptr;
        // What a dropped path is as a volume (ejectable, kept, none); none: no path is
        // the top of a volume.
        DockTrashDrop::VolumeRoot volumeRoot = {};
        // Ejects a volume: the reason it could not, none once it went. Called on the file
        // queue. None: dropped volumes are refused.
        std::function<std::optional<std::string>(const std::string& volume)> eject = {};
        // The Space a display shows now; none: drops do not follow Spaces.
        std::function<std::optional<WindowCreationContext>(const std::optional<std::string>& display)> space = {};
        // The devices nearby that files dropped on the phone link's entry go to; none:
        // such a drop is refused as a share that cannot be made.
        NearbyDevices* nearby = nullptr;
        // Which of several devices the user sends to (an index); none: the user chose none.
        std::function<std::optional<std::size_t>(const std::vector<NearbyDevices::Device>& devices)> pickDevice = {};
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
    std::optional<bool> volumeRoot(const std::string& path) const override;
    void explainLockedDock(const zavorovu::Uuid& dock) override;
    void explainMissingFiles(const DockDropTicket& ticket) override;
    void moveItem(const zavorovu::Uuid& item, const zavorovu::Uuid& dock,
                  const std::optional<zavorovu::Uuid>& before) override;
    void reorderDock(const zavorovu::Uuid& dock, const zavorovu::Uuid& before) override;
    bool deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) override;
    const Trace& trace() const override;
    bool fileExists(const std::string& path) const override;
    std::string homeFolder() const override;
    std::optional<WindowCreationContext> spaceOf(const std::optional<std::string>& display) const override;
    DockDropState* dropTable() override;

    // Tells the user why a drop failed, as the store's message and as a notice beside the
    // drop's Dock under `id`; nothing at all once the ticket no longer stands.
    void publishApplicationDropFailure(const std::string& message, const DockDropTicket& ticket,
                                       const zavorovu::Uuid& id);

private:
    bool deliverToFolder(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                         const DockDropTicket& ticket);
    bool deliverToTrash(const std::vector<std::string>& paths, const DockDropTicket& ticket);
    bool ejectVolumes(const std::vector<std::string>& volumes, const DockDropTicket& ticket);
    // Runs a folder drop whose plan the folder takes, in its listed transfer.
    void startFolderDrop(const std::vector<std::string>& paths, const std::string& folder,
                         zavorovu::FolderDropOperation operation, const DockDropTicket& ticket,
                         const FileTransferActivity& activity, const std::string& initialMessage);
    // Whom a hand-over is for: the item it is pending under, the name its failure names,
    // and the process that must get the files, for a drop on a running instance.
    struct HandOver {
        zavorovu::Uuid item;
        std::string name;
        std::optional<platform::ApplicationBus::Instance> owner;
    };
    bool deliverToApplication(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                              const DockDropTicket& ticket);
    bool deliverToInstance(const std::vector<std::string>& paths, const DockDropTicket& ticket);
    // Sends the files to a device nearby; one share at a time in the whole application.
    bool shareNearby(const std::vector<std::string>& paths, const zavorovu::DockItem& receiver,
                     const DockDropTicket& ticket);
    bool handOver(const std::vector<std::string>& paths, const DockApplicationDrop::Application& found,
                  const HandOver& to, const DockDropTicket& ticket);
    // Ends the hand-over `request` to `item`: a failure is told while its ticket stands
    // and nothing else has been told since it started.
    void finishHandOver(const zavorovu::Uuid& item, const zavorovu::Uuid& request, const std::string& name,
                        const DockDropTicket& ticket, const std::string& messageAtLaunch,
                        const std::optional<std::string>& failure);
    std::string expanded(const std::string& path) const;
    // Shows a drop's notice under `id` while its ticket stands; withdraws the notice of
    // drops on `item`, and its message when nothing else was said since.
    void publish(const std::string& text, const DockDropTicket& ticket, const zavorovu::Uuid& id,
                 const std::optional<zavorovu::Uuid>& item);
    void withdraw(const std::optional<zavorovu::Uuid>& item);
    // Why an answer of a running instance's Open was no hand-over; none for one that was.
    static std::optional<std::string> failureOf(const platform::ApplicationBus::Opened& opened);

    DockStore& store_;
    CellActivationService& activation_;
    zavorovu::FileSystem& fileSystem_;
    FileWork work_;
    // The tickets of the pending hand-overs, by request: a request whose drop still
    // stands keeps a new drop on its running instance waiting.
    std::map<zavorovu::Uuid, DockDropTicket> requestTickets_;
};

}  // namespace veskadock
