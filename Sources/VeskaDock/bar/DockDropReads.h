#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "VeskaDock/bar/DockDropTarget.h"
#include "VeskaDock/store/DockDropState.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The reads of dropped items: one per drop in progress, from its admitted ticket to the
// moment every item has reported. Once all are in, the ticket is checked again and the
// files are delivered whole, or not at all. A read ends exactly once, completed, timed
// out after 15 s or cancelled by a sweep, and tells its completion once. Reports that
// arrive after it ended do nothing. Main thread.
class DockDropReads {
public:
    static constexpr std::size_t maximumItems = 128;
    static constexpr double timeoutSeconds = 15;

    using Completion = std::function<void(bool performed)>;
    // Reports the local file an item holds (none: it holds none). Once per item; later
    // reports are ignored.
    using Report = std::function<void(std::optional<std::string> path)>;
    // Starts the loading of item `index`; its report may come at any later turn.
    using Load = std::function<void(std::size_t index, Report report)>;
    using Exists = std::function<bool(const std::string& path)>;

    // `table`, when given, lists every read in progress for the store's sweeps.
    DockDropReads(DockDropStore& drops, platform::Scheduler& scheduler, Exists exists, DockDropState* table = nullptr);
    ~DockDropReads();
    DockDropReads(const DockDropReads&) = delete;
    DockDropReads& operator=(const DockDropReads&) = delete;

    // Starts the read of `count` items; with none or more than 128, answers false at
    // once and starts nothing. Whether a read started.
    bool receive(std::size_t count, const Load& load, const DockDropTicket& ticket, Completion completion);

    // Ends every read whose ticket no longer stands (completion false).
    void cancelInvalid();
    // Ends every read (completion false): the application quits.
    void cancelAll();

    std::size_t count() const { return reads_.size(); }

private:
    struct Read;

    void received(const std::shared_ptr<Read>& read, std::size_t index, std::optional<std::string> path);
    // Ends the read and takes its completion.
    Completion finish(Read& read);
    void cancel(const std::shared_ptr<Read>& read);
    bool dispatch(const Read& read, const std::vector<std::optional<std::string>>& values);

    DockDropStore& drops_;
    platform::Scheduler& scheduler_;
    Exists exists_;
    QPointer<DockDropState> table_;
    std::map<zavorovu::Uuid, std::shared_ptr<Read>> reads_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace veskadock
