/*
 * Turns the link items of a configuration into icon downloads and writes the results back through
 * the store. `reconcile` drops requests their items no longer accept, queues new ones and calls
 * `pump`, which fills the free slots in queue order; `download` awaits the loader and reports to
 * `complete`, which applies the result and pumps again. Requests and running downloads are kept
 * apart under the same key and joined by a token, so a superseded download cannot answer a newer
 * request. Failures are kept by address, not by item.
 */
#include "VeskaDock/store/SiteIconRefresh.h"

#include <algorithm>
#include <utility>

#include <QString>
#include <QUrl>

#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/ItemPreparation.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::DockItem;

namespace {

// `error` must not be null. `download` keeps to this: an outcome without bytes carries an
// exception.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const zavorovu::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The item already shows the icon fetched for its address, and its file is there: a
// restored backup or an undo may name one that was cleaned away.
bool upToDate(const DockItem& item, const DockStore* store) {
    if (item.icon.empty()) return false;
    const auto fetchedFor = item.options.find(std::string(zavorovu::ItemOptionKeys::faviconTarget));
    if (fetchedFor == item.options.end() || fetchedFor->second != item.target) return false;
    // Without a store the file cannot be looked up, and the item's own fields decide.
    return !store || store->file().backups().files().statusIfAny(item.icon).has_value();
}

}  // namespace

SiteIconRefresh::SiteIconRefresh(DockStore& store, platform::Scheduler& scheduler, Clock now, Loader loader)
    : store_(&store), scheduler_(scheduler), now_(std::move(now)), loader_(std::move(loader)) {}

SiteIconRefresh::~SiteIconRefresh() {
    // The tasks hold this object weakly, so they may outlive it; cancelling tells them that their
    // result is no longer wanted.
    for (auto& [key, running] : running_) running.cancel.cancel();
}

std::optional<std::string> SiteIconRefresh::source(const DockItem& item) {
    if (item.kind != zavorovu::ItemKind::link) return std::nullopt;
    const QUrl link(QString::fromStdString(item.target), QUrl::StrictMode);
    if (!link.isValid()) return std::nullopt;
    const QString scheme = link.scheme().toLower();
    if (scheme != "https" && scheme != "http") return std::nullopt;
    if (link.host().isEmpty() || !link.userName().isEmpty() || !link.password().isEmpty()) return std::nullopt;
    QUrl address;
    address.setScheme("https");
    address.setHost(link.host());
    // QUrl reports -1 when the link names no port.
    if (link.port() >= 0) address.setPort(link.port());
    address.setPath("/favicon.ico");
    if (!address.isValid()) return std::nullopt;
    return address.toString(QUrl::FullyEncoded).toStdString();
}

void SiteIconRefresh::reconcile(const AppConfig& config) {
    if (stopped_) return;
    std::map<Key, const DockItem*> current;
    for (const zavorovu::DockConfig& dock : config.docks)
        for (const DockItem& item : dock.items) current.emplace(Key{dock.id, item.id}, &item);

    // Collected first, since `drop` erases from the map that this loop walks.
    std::vector<Key> stale;
    for (const auto& [key, request] : requests_) {
        const auto found = current.find(key);
        if (found == current.end() || !zavorovu::acceptsFaviconRequest(*found->second, request.item, false))
            stale.push_back(key);
    }
    for (const Key& key : stale) drop(key);

    for (const zavorovu::DockConfig& dock : config.docks) {
        for (const DockItem& item : dock.items) {
            if (!zavorovu::acceptsFavicon(item, item.target) || upToDate(item, store_.data()) || !source(item))
                continue;
            enqueue(Key{dock.id, item.id}, item);
        }
    }
    pump();
}

void SiteIconRefresh::drop(const Key& key) {
    requests_.erase(key);
    std::erase(order_, key);
    // The entry stays until its task ends: it keeps the slot and the key blocked.
    if (const auto running = running_.find(key); running != running_.end()) running->second.cancel.cancel();
}

void SiteIconRefresh::enqueue(const Key& key, const DockItem& item) {
    // A live request keeps its token and its place in the queue, so reconciling again does not
    // restart its download.
    if (requests_.contains(key)) return;
    // With a failure at 1000 and a hold-off of 600, the address is passed over until the clock
    // reads 1600.
    if (const auto failure = failed_.find(item.target); failure != failed_.end() && now_() < failure->second + holdOff)
        return;
    // A download still running here belongs to a request that was dropped. The new one waits in
    // the queue until that download completes and frees the key.
    if (const auto running = running_.find(key); running != running_.end()) running->second.cancel.cancel();
    requests_.insert_or_assign(key, Request{++nextToken_, item});
    if (std::find(order_.begin(), order_.end(), key) == order_.end()) order_.push_back(key);
}

void SiteIconRefresh::pump() {
    if (stopped_) return;
    std::erase_if(order_, [this](const Key& key) { return !requests_.contains(key); });
    // A copy, with each key looked up again below: a completion that runs inside this loop erases
    // from `order_` and pumps too.
    const std::vector<Key> queue = order_;
    for (const Key& key : queue) {
        // Cancelled downloads count until they complete, so the limit covers them as well.
        if (running_.size() >= maximumDownloads) return;
        if (running_.contains(key)) continue;
        const auto request = requests_.find(key);
        if (request == requests_.end()) continue;
        std::optional<std::string> address = source(request->second.item);
        if (!address) continue;
        platform::CancellationToken cancel;
        // Entered before the task starts, so that `complete` finds the entry however early it is
        // called.
        running_.insert_or_assign(key, Running{request->second.token, cancel});
        platform::start(scheduler_,
                        download(weak_from_this(), loader_, std::move(*address), key, request->second.token, cancel),
                        cancel);
    }
}

// Static, with its parameters by value: the coroutine's frame owns what it needs across the
// suspension and does not keep the service alive.
platform::Task<void> SiteIconRefresh::download(std::weak_ptr<SiteIconRefresh> service, Loader loader, std::string url,
                                               Key key, std::uint64_t token, platform::CancellationToken cancel) {
    Outcome outcome;
    if (cancel.isCancelled()) {
        outcome.error = std::make_exception_ptr(zavorovu::CancellationError());
    } else {
        try {
            platform::Task<std::string> transfer = loader(std::move(url));
            std::string bytes = co_await std::move(transfer);
            // The loader may still return bytes after a cancel; they are turned into a
            // cancellation here.
            if (cancel.isCancelled())
                outcome.error = std::make_exception_ptr(zavorovu::CancellationError());
            else
                outcome.bytes = std::move(bytes);
        } catch (...) {
            outcome.error = std::current_exception();
        }
    }
    if (const auto self = service.lock()) self->complete(key, token, std::move(outcome));
}

void SiteIconRefresh::complete(const Key& key, std::uint64_t token, Outcome outcome) {
    // The token is compared so that a late completion does not free a slot that a newer download
    // of the same key holds.
    if (const auto running = running_.find(key); running != running_.end() && running->second.token == token)
        running_.erase(running);
    const auto request = requests_.find(key);
    // No match means that the request was dropped or replaced in the meantime, and the outcome is
    // discarded.
    if (!stopped_ && request != requests_.end() && request->second.token == token) {
        const DockItem snapshot = std::move(request->second.item);
        // Removed before the store is changed, so that a reconcile set off by that change does not
        // meet a request already answered.
        requests_.erase(request);
        std::erase(order_, key);
        const DockItem* current = nullptr;
        if (store_) {
            // The item is looked up afresh, because it may have been edited or removed during the
            // download.
            for (const zavorovu::DockConfig& dock : store_->config().docks) {
                if (dock.id != key.dock) continue;
                for (const DockItem& item : dock.items)
                    if (item.id == key.item) current = &item;
            }
        }
        if (current && zavorovu::acceptsFaviconRequest(*current, snapshot, false)) {
            // Bytes that the store rejects by throwing count as a failure of the address, like a
            // failed transfer. A cancellation does not, so the address may be tried again at once.
            if (outcome.bytes) {
                try {
                    store_->applyFetchedFavicon(*outcome.bytes, key.dock, snapshot);
                    failed_.erase(snapshot.target);
                } catch (...) {
                    recordFailure(snapshot.target);
                }
            } else if (!isCancellation(outcome.error)) {
                recordFailure(snapshot.target);
            }
        }
    }
    pump();
}

// Past `maximumFailures` entries, those whose hold-off has run out are discarded, and of the rest
// the newest are kept. An address pushed out this way can be tried again early.
void SiteIconRefresh::recordFailure(const std::string& target) {
    const double date = now_();
    failed_.insert_or_assign(target, date);
    if (failed_.size() <= maximumFailures) return;
    std::vector<std::pair<std::string, double>> recent;
    for (const auto& [failedTarget, failedAt] : failed_)
        if (date - failedAt < holdOff) recent.emplace_back(failedTarget, failedAt);
    std::stable_sort(recent.begin(), recent.end(),
                     [](const auto& left, const auto& right) { return left.second > right.second; });
    if (recent.size() > maximumFailures) recent.resize(maximumFailures);
    failed_ = std::map<std::string, double>(recent.begin(), recent.end());
}

void SiteIconRefresh::shutdown() {
    // Set first: from here on `reconcile` and `pump` return at once and `complete` ignores its
    // outcome.
    stopped_ = true;
    requests_.clear();
    order_.clear();
    for (auto& [key, running] : running_) running.cancel.cancel();
    running_.clear();
}

}  // namespace veskadock
