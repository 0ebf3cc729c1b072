#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VeskaDock/bar/BarFileDrop.h"
#include "ZavoRovu/foundation/Uuid.h"

class QDropEvent;
class QMimeData;

namespace platform {
class Scheduler;
class SerialQueue;
class Workspace;
}  // namespace platform

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class DockBarView;
class DockPanel;
class DockStore;
class PanelState;

// Connects a bar view's file drags to its drop logic and the drop logic to the store,
// the file-operation engine and the workspace. Main thread.
class BarDropWiring {
public:
    struct Services {
        platform::Scheduler& scheduler;
        DockStore& store;
        platform::Workspace* workspace = nullptr;
        platform::SerialQueue* fileQueue = nullptr;
    };

    BarDropWiring(Services services, zavorovu::Uuid dock, DockBarView& view, DockPanel& panel, PanelState& state);
    ~BarDropWiring();
    BarDropWiring(const BarDropWiring&) = delete;
    BarDropWiring& operator=(const BarDropWiring&) = delete;

    BarFileDrop& drop() { return *drop_; }

    // The local files a drag carries, as the bytes of their paths; none for more than
    // 128 items or for anything that is not a local file.
    static std::vector<std::string> draggedFiles(const QMimeData* data);
    // Whether an application's desktop entry lists the files' types.
    static bool desktopEntryOpens(zavorovu::FileSystem& fileSystem, const std::string& entry,
                                  const std::vector<std::string>& files);
    static bool sameVolume(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& files,
                           const std::string& folder);
    static bool exists(zavorovu::FileSystem& fileSystem, const std::string& path);

private:
    BarFileDrag read(const QDropEvent& event, bool entered);
    zavorovu::Point screenPoint(const QDropEvent& event) const;

    Services services_;
    zavorovu::Uuid dock_;
    DockBarView& view_;
    DockPanel& panel_;
    PanelState& state_;
    std::unique_ptr<BarFileDrop> drop_;
    std::uint64_t sequence_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
