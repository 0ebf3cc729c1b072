/*
 * Gives each watched folder a QFileSystemWatcher of its own, kept alive by the owner's table. The
 * handle handed out holds a weak reference, so dropping the table entry ends the watch.
 */
#include "VeskaDock/drops/QtFolderChanges.h"

#include <utility>

#include <QFileSystemWatcher>

namespace veskadock {

struct QtFolderChanges::Watch final : platform::Cancellable::Target {
    QFileSystemWatcher watcher;
    QtFolderChanges* owner = nullptr;

    // The owner is cleared before the erase, which may destroy this object; a second cancel then
    // does nothing.
    void cancel() override {
        // The owner's table holds this watch: taking it out ends it.
        if (QtFolderChanges* from = std::exchange(owner, nullptr)) from->watches_.erase(this);
    }
    bool isPending() const override { return owner != nullptr; }
};

QtFolderChanges::QtFolderChanges() = default;

QtFolderChanges::~QtFolderChanges() {
    // A watch still held elsewhere must not reach into the table once it is gone.
    for (auto& [key, watch] : watches_) watch->owner = nullptr;
}

platform::Cancellable QtFolderChanges::watch(const std::string& folder, std::function<void()> changed) {
    auto made = std::make_shared<Watch>();
    if (!made->watcher.addPath(QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size())))) return {};
    made->owner = this;
    QObject::connect(&made->watcher, &QFileSystemWatcher::directoryChanged, &made->watcher,
                     [changed = std::move(changed)] { changed(); });
    watches_.emplace(made.get(), made);
    return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(made));
}

}  // namespace veskadock
