#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/runtime/WindowRecords.h"

namespace veskadock {

// One Accessibility observer per application whose windows the runtime model catalogs,
// turning its notifications into one signal: the windows of a process may have changed,
// and whether that can change its minimized windows. It reads only each application's
// list of window elements, to keep its registrations in step with the windows, so that
// creation, destruction, minimizing, restoring, moving, resizing and focus changes are
// noticed without polling. Registrations run on a small pool of serial queues shared by
// the applications, each application on one of them, so that many applications cost a
// few threads; every call there waits at most a short time-out, so a hung application
// holds the others on its queue back only that long. Everything else belongs to the main
// thread. Hold it in a shared_ptr.
class NativeWindowCatalogObservation final : public std::enable_shared_from_this<NativeWindowCatalogObservation> {
public:
    using Change = std::function<void(std::int32_t pid, bool affectsMinimization)>;
    using MakeQueue = std::function<std::shared_ptr<platform::SerialQueue>(const std::string& label)>;

    // Every call on the application element of a slow application waits at most this.
    static constexpr double messagingTimeout = 0.05;
    static constexpr const char* queueLabel = "zidiv.edadadova.window-catalog-observation";
    // At most this many queues, however many applications are observed.
    static constexpr std::size_t poolSize = 3;

    // `geometryAnnounced`: the window server announces every move and resize, so windows
    // are observed only for what may concern minimization.
    NativeWindowCatalogObservation(platform::Accessibility& accessibility, platform::Scheduler& scheduler,
                                   MakeQueue makeQueue, bool geometryAnnounced = false);
    NativeWindowCatalogObservation(const NativeWindowCatalogObservation&) = delete;
    NativeWindowCatalogObservation& operator=(const NativeWindowCatalogObservation&) = delete;
    ~NativeWindowCatalogObservation();

    // Set before the first synchronization; called on the main thread.
    void setOnChange(Change change) { onChange_ = std::move(change); }

    // Brings the observers in line with the owners and with the window ids of `windows`:
    // gone or relaunched owners lose theirs, new ones get one, and a process whose window
    // set changed has its windows re-scanned. A process whose application registrations
    // failed has them tried again.
    void synchronize(const std::map<std::int32_t, WindowCatalogContext::Owner>& owners,
                     const std::vector<WindowInfo>& windows);
    // Detaches and forgets every observer.
    void stop();

    std::set<std::int32_t> observed() const;
    // The queues the applications' registrations run on now.
    std::size_t queueCount() const { return pool_.size(); }

private:
    struct Registration;
    struct Source {
        ReservationProcessIdentity owner;
        std::shared_ptr<Registration> registration;
        std::set<std::uint32_t> windowIDs;
        // One of the pool's.
        std::shared_ptr<platform::SerialQueue> queue;
    };
    struct PooledQueue {
        std::shared_ptr<platform::SerialQueue> queue;
        std::size_t sources = 0;
    };

    void observe(const ReservationProcessIdentity& owner, std::set<std::uint32_t> windowIDs);
    void refreshWindows(Source& source);
    void retryApplicationEvents(Source& source);
    void received(const std::string& notification, std::int32_t pid, const Registration* from);
    void remove(Source& source);
    // The queue with the fewest applications, a new one while the pool is not full.
    std::shared_ptr<platform::SerialQueue> takeQueue();

    platform::Accessibility& accessibility_;
    platform::Scheduler& scheduler_;
    MakeQueue makeQueue_;
    const bool geometryAnnounced_;
    Change onChange_;
    std::map<std::int32_t, Source> sources_;
    std::vector<PooledQueue> pool_;
    // The queues no application uses any more, until their work is done.
    std::map<const platform::SerialQueue*, std::shared_ptr<platform::SerialQueue>> retired_;
};

}  // namespace veskadock
