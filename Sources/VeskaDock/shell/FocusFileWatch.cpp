#include "VeskaDock/shell/FocusFileWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace veskadock {

struct FocusFileWatch::Watcher {
    QFileSystemWatcher watcher;
};

FocusFileWatch::FocusFileWatch(const std::string& folder, const std::string& file, std::function<void()> changed)
    : file_(QString::fromStdString(file)), watcher_(std::make_unique<Watcher>()) {
    watcher_->watcher.addPath(QString::fromStdString(folder));
    follow();
    const auto tell = [this, changed = std::move(changed)] {
        follow();
        changed();
    };
    QObject::connect(&watcher_->watcher, &QFileSystemWatcher::directoryChanged, tell);
    QObject::connect(&watcher_->watcher, &QFileSystemWatcher::fileChanged, tell);
}

FocusFileWatch::~FocusFileWatch() = default;

void FocusFileWatch::cancel() { watcher_.reset(); }

bool FocusFileWatch::isPending() const { return watcher_ != nullptr; }

// The file is watched whenever it is there as a regular file (what else stands there is
// never read); a removed or replaced one drops out of the watch by itself.
void FocusFileWatch::follow() {
    if (!watcher_ || watcher_->watcher.files().contains(file_)) return;
    const QFileInfo info(file_);
    if (info.isFile() && !info.isSymLink()) watcher_->watcher.addPath(file_);
}

}  // namespace veskadock
