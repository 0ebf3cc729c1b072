#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "VeskaDock/bar/BarFileDrop.h"

class QDropEvent;

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

class DockBarView;
class DockPanel;

// Connects a bar view's file drags to its file targets, which admit and deliver through
// the Dock's drop zone and its store. Main thread.
class BarDropWiring {
public:
    // `fromFileManager`: whether the drag under way comes from the desktop's file manager
    // (none: never), asked once a drag.
    BarDropWiring(zavorovu::FileSystem& fileSystem, DockBarView& view, DockPanel& panel,
                  std::function<std::optional<ItemDrop>()> dockDrop, std::function<bool()> fromFileManager = nullptr);
    ~BarDropWiring();
    BarDropWiring(const BarDropWiring&) = delete;
    BarDropWiring& operator=(const BarDropWiring&) = delete;

    BarFileDrop& drop() { return *drop_; }
    // The drag's gap opened (its length along the strip) or closed (0).
    std::function<void(double)> gapChanged;

    // Whether an application's desktop entry takes the files: a place for them in its
    // Exec, their types listed, 1 to 128 of them.
    static bool desktopEntryOpens(zavorovu::FileSystem& fileSystem, const std::string& entry,
                                  const std::vector<std::string>& files);
    // Whether the application an item stands for, as the store finds it ("~" expanded,
    // able to run), takes the files by their types; a program named directly takes any.
    static bool itemOpens(const DockDropStore& store, zavorovu::FileSystem& fileSystem, const zavorovu::DockItem& item,
                          const std::vector<std::string>& files);
    static bool exists(zavorovu::FileSystem& fileSystem, const std::string& path);

private:
    BarFileDrag read(const QDropEvent& event, bool entered);
    zavorovu::Point screenPoint(const QDropEvent& event) const;
    DragModifiers modifiers() const;

    DockBarView& view_;
    DockPanel& panel_;
    std::function<std::optional<ItemDrop>()> dockDrop_;
    std::function<bool()> fromFileManager_;
    std::unique_ptr<BarFileDrop> drop_;
    std::uint64_t sequence_ = 0;
    // Where the drag's last position put the pointer on screen. X11's drop carries no
    // position: Qt hands over the last one, relative to the window as it was then, and a
    // Dock that grew under the still pointer since would read it as another place.
    std::optional<zavorovu::Point> lastPoint_;
};

}  // namespace veskadock
