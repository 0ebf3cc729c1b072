/*
 * Turns the records of one inotify descriptor into calls of the watches' callbacks. Each Watch is
 * owned by watches_, while the caller gets only a weak handle, whose cancelling leads through
 * Watch::cancel to forget. When the descriptor becomes readable, readEvents first drains it and
 * then tells the watches with a matching handle. The owner pointer marks a watch as live: it is
 * cleared on cancel, when the folder goes and when the watcher is destroyed.
 */
#include "VeskaDock/browser/InotifyFolderWatcher.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace veskadock {

struct InotifyFolderWatcher::Watch final : platform::Cancellable::Target {
    InotifyFolderWatcher* owner = nullptr;
    int handle = -1;
    std::function<void(Event)> event;

    // Clearing owner before forget makes a second cancel do nothing.
    void cancel() override {
        if (InotifyFolderWatcher* from = std::exchange(owner, nullptr)) from->forget(this);
    }
    bool isPending() const override { return owner != nullptr; }
};

namespace {

constexpr std::uint32_t changes =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr std::uint32_t selfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

InotifyFolderWatcher::InotifyFolderWatcher() {
    descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

InotifyFolderWatcher::~InotifyFolderWatcher() {
    // A Cancellable may outlive the watcher; with owner cleared, its cancel no longer reaches the
    // destroyed object.
    for (auto& [key, watch] : watches_) watch->owner = nullptr;
    notifier_.reset();
    if (descriptor_ >= 0) ::close(descriptor_);
}

platform::Cancellable InotifyFolderWatcher::watch(const std::string& folder, std::function<void(Event)> event) {
    if (descriptor_ < 0) return {};
    // Fails for anything but a directory. A folder already watched gives the same handle again, so
    // one handle may belong to several watches.
    const int handle = inotify_add_watch(descriptor_, folder.c_str(), changes | selfGone | IN_ONLYDIR);
    if (handle < 0) return {};
    auto made = std::make_shared<Watch>();
    made->owner = this;
    made->handle = handle;
    made->event = std::move(event);
    watches_.emplace(made.get(), made);
    return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(made));
}

void InotifyFolderWatcher::forget(Watch* watch) {
    const auto found = watches_.find(watch);
    if (found == watches_.end()) return;
    const int handle = watch->handle;
    std::shared_ptr<Watch> kept = found->second;
    watches_.erase(found);
    // Two watches of one folder share its handle: it goes when the last of them goes.
    bool shared = false;
    for (const auto& [key, other] : watches_) shared = shared || other->handle == handle;
    if (!shared && handle >= 0 && descriptor_ >= 0) inotify_rm_watch(descriptor_, handle);
}

void InotifyFolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[8192];
    std::vector<std::pair<int, Event>> arrived;
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        for (ssize_t offset = 0; offset < length;) {
            inotify_event record;
            std::memcpy(&record, buffer + offset, sizeof record);
            // A record is a 16-byte header plus len bytes of name: with len 16 the next one starts
            // 32 bytes on.
            offset += ssize_t(sizeof(inotify_event) + record.len);
            if (record.mask & IN_Q_OVERFLOW) {
                // Events were lost: every watch hears of a change.
                for (const auto& [key, watch] : watches_) arrived.emplace_back(watch->handle, Event::changed);
                continue;
            }
            arrived.emplace_back(record.wd, (record.mask & selfGone) ? Event::folderGone : Event::changed);
        }
    }
    // Callbacks run only after reading, over a separate list of shared pointers, since they may
    // add or cancel watches and so change watches_. A deleted folder brings IN_DELETE_SELF and
    // then IN_IGNORED: the first removes its watches, so the second finds none.
    for (const auto& [handle, event] : arrived) {
        std::vector<std::shared_ptr<Watch>> hearing;
        for (const auto& [key, watch] : watches_)
            if (watch->handle == handle) hearing.push_back(watch);
        for (const auto& watch : hearing) {
            // An earlier callback of this round may have cancelled this watch.
            if (!watch->owner) continue;
            if (event == Event::folderGone) {
                // The kernel has dropped the handle; the watch ends with this event.
                watch->handle = -1;
                watch->owner = nullptr;
                watches_.erase(watch.get());
            }
            auto call = watch->event;
            if (call) call(event);
        }
    }
}

}  // namespace veskadock
