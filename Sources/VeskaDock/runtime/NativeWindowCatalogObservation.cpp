/*
 * Watches running applications through Accessibility notifications and reports, per process, that
 * its windows may have changed. `synchronize` brings the set of sources in line with the current
 * owners, and each source pairs a `Registration` with a serial queue from a small shared pool. The
 * Accessibility requests that register and refresh run on that queue; results are posted back
 * through the scheduler. `sources_`, `pool_` and `retired_` have no lock and must stay on the main
 * thread. The object has to be owned by a `shared_ptr`, because its callbacks hold it through
 * `weak_from_this`.
 */
#include "VeskaDock/runtime/NativeWindowCatalogObservation.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace veskadock {

namespace {

namespace ax = platform::ax;

// Registered on the application element; `windowEvents` is registered on each window. The
// miniaturize pair is in both, so one minimization may be reported twice.
constexpr std::array<std::string_view, 4> applicationEvents = {
    ax::notification::windowCreated, ax::notification::focusedWindowChanged, ax::notification::windowMiniaturized,
    ax::notification::windowDeminiaturized};
constexpr std::array<std::string_view, 5> windowEvents = {
    ax::notification::windowMiniaturized, ax::notification::windowDeminiaturized, ax::notification::elementDestroyed,
    ax::notification::moved, ax::notification::resized};
// The window events that are not moves or resizes, in front in `windowEvents`.
constexpr std::size_t minimizationEvents = 3;

// A notification the observer already has counts as done; otherwise it would stay in `missing` and
// be retried at each synchronization.
bool registered(ax::Error error) {
    return error == ax::Error::success || error == ax::Error::notificationAlreadyRegistered;
}

}  // namespace

// The observation state of one process. Queued jobs share ownership, so it may outlive its source.
// With `geometry` its windows are observed for five events, without it for the first three,
// leaving out moves and resizes.
struct NativeWindowCatalogObservation::Registration {
    Registration(platform::Accessibility& accessibility, std::int32_t pid, bool geometry)
        : accessibility(accessibility),
          pid(pid),
          application(accessibility.applicationElement(pid)),
          windowNotifications(windowEvents.begin(),
                              geometry ? windowEvents.end() : windowEvents.begin() + minimizationEvents) {}

    // Both on the process's queue.
    void registerApplicationEvents() {
        // Tries only what is still missing. If one of the four fails on the first pass, `missing`
        // keeps that one, `incomplete` becomes true, and the next pass asks for it alone.
        std::vector<std::string_view> failed;
        for (const std::string_view name : missing)
            if (!registered(observer->addNotification(application, name, messagingTimeout))) failed.push_back(name);
        missing = std::move(failed);
        incomplete = !missing.empty();
    }

    void refreshWindows() {
        // A failed read leaves `windows` untouched, so the next refresh still compares with the
        // elements handled last.
        const auto list = accessibility.attribute(application, ax::attribute::windows, messagingTimeout);
        if (!list.ok()) return;
        const auto* elements = ax::as<std::vector<ax::Element>>(list.value());
        if (!elements) return;
        // Only differences cost requests: from {A, B} to {B, C}, A loses its notifications, C
        // gains them and B is not touched.
        for (const ax::Element& window : windows)
            if (std::ranges::find(*elements, window) == elements->end())
                for (const std::string_view name : windowNotifications)
                    observer->removeNotification(window, name, messagingTimeout);
        for (const ax::Element& window : *elements)
            if (std::ranges::find(windows, window) == windows.end())
                for (const std::string_view name : windowNotifications)
                    observer->addNotification(window, name, messagingTimeout);
        windows = *elements;
    }

    // Held by reference, so it must outlive the registrations, including those that only a queued
    // job still holds.
    platform::Accessibility& accessibility;
    const std::int32_t pid;
    const ax::Element application;
    // What each window is observed for.
    const std::vector<std::string_view> windowNotifications;
    // Set before the first job is queued, since the jobs use it without a check.
    std::shared_ptr<ax::Observer> observer;
    // On the process's queue only: the window elements that carry the window notifications, and the
    // application notifications not registered yet.
    std::vector<ax::Element> windows;
    std::vector<std::string_view> missing{applicationEvents.begin(), applicationEvents.end()};
    // Read on the main thread: some application notification could not be registered.
    std::atomic<bool> incomplete = false;
};

NativeWindowCatalogObservation::NativeWindowCatalogObservation(platform::Accessibility& accessibility,
                                                               platform::Scheduler& scheduler, MakeQueue makeQueue,
                                                               bool geometryAnnounced)
    : accessibility_(accessibility),
      scheduler_(scheduler),
      makeQueue_(std::move(makeQueue)),
      geometryAnnounced_(geometryAnnounced) {}

// Only the observers are invalidated here. Posted callbacks that still arrive find their weak
// pointer expired and do nothing.
NativeWindowCatalogObservation::~NativeWindowCatalogObservation() {
    for (auto& [pid, source] : sources_)
        if (source.registration->observer) source.registration->observer->invalidate();
}

// Spreads sources over the pool. While it has room, a new queue is made if none is idle; a full
// pool with loads 2, 1 and 3 gives its second queue, which then has 2.
std::shared_ptr<platform::SerialQueue> NativeWindowCatalogObservation::takeQueue() {
    auto least = std::ranges::min_element(pool_, {}, &PooledQueue::sources);
    if (pool_.size() < poolSize && (least == pool_.end() || least->sources > 0)) {
        pool_.push_back(PooledQueue{makeQueue_(queueLabel), 0});
        // `push_back` may have moved the elements, so the iterator is taken anew.
        least = std::prev(pool_.end());
    }
    ++least->sources;
    return least->queue;
}

// Leaves the map entry to the caller, which must erase it right after: once its queue is retired,
// `source.queue` is empty.
void NativeWindowCatalogObservation::remove(Source& source) {
    if (source.registration->observer) source.registration->observer->invalidate();
    const auto pooled = std::ranges::find(pool_, source.queue, &PooledQueue::queue);
    if (pooled != pool_.end() && --pooled->sources > 0) return;
    // Taken out of the pool first, so that `takeQueue` cannot hand out a queue that is going away.
    if (pooled != pool_.end()) pool_.erase(pooled);
    // A queue no application uses goes once the work queued on it is done, and on the
    // main thread: a queue released by its own last job would wait for itself.
    platform::SerialQueue* key = source.queue.get();
    std::weak_ptr<NativeWindowCatalogObservation> weak = weak_from_this();
    source.queue->async([weak, key, &scheduler = scheduler_] {
        scheduler.post("window observation retired", [weak, key] {
            if (const auto self = weak.lock()) self->retired_.erase(key);
        });
    });
    // Keeps the queue alive until the posted job erases it. That job runs on the main thread,
    // after this call, so it finds the entry. Holding the queue also keeps its address, the key,
    // from being reused meanwhile.
    retired_[key] = std::move(source.queue);
}

// Includes processes whose registration is still waiting on a queue.
std::set<std::int32_t> NativeWindowCatalogObservation::observed() const {
    std::set<std::int32_t> pids;
    for (const auto& [pid, source] : sources_) pids.insert(pid);
    return pids;
}

void NativeWindowCatalogObservation::synchronize(const std::map<std::int32_t, WindowCatalogContext::Owner>& owners,
                                                 const std::vector<WindowInfo>& windows) {
    // Departed owners go first. A pid that now belongs to another process has a different
    // identity, so its old source is removed here and the loop below observes the new process from
    // the start.
    for (auto source = sources_.begin(); source != sources_.end();) {
        const auto owner = owners.find(source->first);
        if (owner == owners.end() || !(owner->second.identity == source->second.owner)) {
            remove(source->second);
            source = sources_.erase(source);
        } else {
            ++source;
        }
    }
    // Windows of a process without an owner are grouped but never looked up. An owner without
    // windows gets an empty set and is observed all the same, so that its first window is noticed.
    std::map<std::int32_t, std::set<std::uint32_t>> grouped;
    for (const WindowInfo& window : windows) grouped[window.pid].insert(window.id);
    for (const auto& [pid, owner] : owners) {
        std::set<std::uint32_t> ids;
        if (const auto found = grouped.find(pid); found != grouped.end()) ids = std::move(found->second);
        const auto source = sources_.find(pid);
        if (source == sources_.end()) {
            observe(owner.identity, std::move(ids));
            continue;
        }
        // Without its application notifications a new window would go unnoticed.
        if (source->second.registration->incomplete) retryApplicationEvents(source->second);
        // The ids only signal that something differs: {1, 2} becoming {1, 2, 3} queues a refresh,
        // which then reads the elements itself. Equal sets queue nothing.
        if (ids != source->second.windowIDs) {
            source->second.windowIDs = std::move(ids);
            refreshWindows(source->second);
        }
    }
}

// Creates the observer here, then leaves the blocking registration to the queue. Nothing is stored
// when creation fails, so the process still counts as unobserved.
void NativeWindowCatalogObservation::observe(const ReservationProcessIdentity& owner,
                                             std::set<std::uint32_t> windowIDs) {
    auto registration = std::make_shared<Registration>(accessibility_, owner.pid, !geometryAnnounced_);
    // Both pointers are weak because the registration owns the observer that holds this callback;
    // a strong one would form a cycle and keep them alive.
    std::weak_ptr<NativeWindowCatalogObservation> weak = weak_from_this();
    std::weak_ptr<Registration> from = registration;
    auto observer = accessibility_.createObserver(
        owner.pid, [weak, from](const ax::Element& element, const std::string& notification) {
            if (element.isNull()) return;
            const auto self = weak.lock();
            const auto registration = from.lock();
            if (self && registration) self->received(notification, element.pid(), registration.get());
        });
    if (!observer.ok() || !observer.value()) return;  // tried again at the next synchronization
    registration->observer = observer.value();
    auto queue = takeQueue();
    // Stored before the job is queued, so that the completion posted back can find it.
    sources_[owner.pid] = Source{owner, registration, std::move(windowIDs), queue};
    queue->async([registration, weak, pid = owner.pid, &scheduler = scheduler_] {
        registration->registerApplicationEvents();
        registration->refreshWindows();
        scheduler.post("window observation registered", [registration, weak, pid] {
            const auto self = weak.lock();
            if (!self) return;
            const auto source = self->sources_.find(pid);
            // The process may have gone, or been observed anew under the same pid, while the job
            // ran; a completion from the old registration is dropped.
            if (source == self->sources_.end() || source->second.registration != registration) return;
            // Changes made before the notifications were in place went unannounced, so one change
            // is reported now, as a minimization change.
            if (self->onChange_) self->onChange_(pid, true);
        });
    });
}

// The job takes the registration, not the source, which may be erased before it runs. The serial
// queue also keeps two jobs from using `windows` at once.
void NativeWindowCatalogObservation::refreshWindows(Source& source) {
    source.queue->async([registration = source.registration] { registration->refreshWindows(); });
}

// If registration fails again, the job sets `incomplete` once more and a later synchronization
// retries.
void NativeWindowCatalogObservation::retryApplicationEvents(Source& source) {
    source.registration->incomplete = false;  // one retry in flight at a time
    source.queue->async([registration = source.registration] {
        registration->registerApplicationEvents();
        // Windows created while the application went unheard get their notifications too.
        registration->refreshWindows();
    });
}

// `from` is compared by address only, so that a late notification from a replaced registration is
// not credited to the new source of the same pid.
void NativeWindowCatalogObservation::received(const std::string& notification, std::int32_t pid,
                                              const Registration* from) {
    const auto source = sources_.find(pid);
    if (source == sources_.end() || source->second.registration.get() != from) return;
    // A new window carries no notifications of its own until a refresh adds them.
    if (notification == ax::notification::windowCreated) refreshWindows(source->second);
    // A destroyed element counts with the minimization changes; creation, focus, moves and resizes
    // are passed on as false.
    const bool minimization = notification == ax::notification::windowMiniaturized ||
                              notification == ax::notification::windowDeminiaturized ||
                              notification == ax::notification::elementDestroyed;
    if (onChange_) onChange_(pid, minimization);
}

// Retiring the queues lets work already queued finish. The sources are cleared at once because
// `remove` leaves some without a queue.
void NativeWindowCatalogObservation::stop() {
    for (auto& [pid, source] : sources_) remove(source);
    sources_.clear();
}

}  // namespace veskadock
