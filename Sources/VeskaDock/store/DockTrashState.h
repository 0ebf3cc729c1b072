#pragma once

#include <optional>

#include <QObject>

#include "Platform/Cancellable.h"

namespace veskadock {

// What the Trash watcher tells the strip: whether the Trash holds items and whether its
// folder could be read, with the watcher's running task. The store owns it and hands it
// out as `store.trash()`. Published properties announce as the store's do; plain ones
// announce nothing. Main thread only.
class DockTrashState final : public QObject {
    Q_OBJECT

public:
    explicit DockTrashState(QObject* parent = nullptr);

    // Published.
    bool trashFull() const { return trashFull_; }
    void setTrashFull(bool value);

    // Plain.
    const std::optional<bool>& trashArtworkReadable() const { return trashArtworkReadable_; }
    void setTrashArtworkReadable(std::optional<bool> value);
    // The running watcher; replacing it cancels the one before.
    const platform::ScopedCancellable& trashArtworkTask() const { return trashArtworkTask_; }
    void setTrashArtworkTask(platform::ScopedCancellable task);

signals:
    void objectWillChange();
    void trashFullChanged(const bool& value);

private:
    bool trashFull_ = false;
    std::optional<bool> trashArtworkReadable_;
    platform::ScopedCancellable trashArtworkTask_;
};

}  // namespace veskadock
