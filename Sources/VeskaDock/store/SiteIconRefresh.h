#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "Platform/CancellationToken.h"
#include "Platform/Scheduler.h"
#include "Platform/Task.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FaviconRefreshService.h"
#include "ZavoRovu/model/DockItem.h"

namespace veskadock {

// Fetches "/favicon.ico" of each link item's host over https and records it in the
// item, silently: a failed address is not tried again for `holdOff` seconds. At most
// `maximumDownloads` run at once. Main thread only; owned through a shared pointer,
// since its downloads hold it weakly.
class SiteIconRefresh final : public FaviconRefreshService, public std::enable_shared_from_this<SiteIconRefresh> {
public:
    using Loader = std::function<platform::Task<std::string>(std::string url)>;
    using Clock = std::function<double()>;

    static constexpr std::size_t maximumDownloads = 3;
    static constexpr double holdOff = 600;
    static constexpr std::size_t maximumFailures = 256;

    SiteIconRefresh(DockStore& store, platform::Scheduler& scheduler, Clock now, Loader loader);
    ~SiteIconRefresh() override;

    void reconcile(const zavorovu::AppConfig& config) override;
    // For good: drops every request and cancels every download; later completions change
    // nothing.
    void shutdown();

    // The icon address of a link item: https on the link's host and port, "/favicon.ico".
    static std::optional<std::string> source(const zavorovu::DockItem& item);

    // What tests look at.
    std::size_t runningCount() const { return running_.size(); }
    std::size_t failedCount() const { return failed_.size(); }

private:
    struct Key {
        zavorovu::Uuid dock;
        zavorovu::Uuid item;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    struct Request {
        std::uint64_t token = 0;
        zavorovu::DockItem item;
    };
    struct Running {
        std::uint64_t token = 0;
        platform::CancellationToken cancel;
    };
    struct Outcome {
        std::optional<std::string> bytes;
        std::exception_ptr error;
    };

    void drop(const Key& key);
    void enqueue(const Key& key, const zavorovu::DockItem& item);
    void pump();
    void complete(const Key& key, std::uint64_t token, Outcome outcome);
    void recordFailure(const std::string& target);
    static platform::Task<void> download(std::weak_ptr<SiteIconRefresh> service, Loader loader, std::string url,
                                         Key key, std::uint64_t token, platform::CancellationToken cancel);

    QPointer<DockStore> store_;
    platform::Scheduler& scheduler_;
    Clock now_;
    Loader loader_;
    std::map<Key, Request> requests_;
    std::map<Key, Running> running_;
    std::vector<Key> order_;
    std::map<std::string, double> failed_;
    std::uint64_t nextToken_ = 0;
    bool stopped_ = false;
};

}  // namespace veskadock
