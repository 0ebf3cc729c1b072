#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/Scheduler.h"
#include "Platform/SharedTask.h"
#include "Platform/Task.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// Runs new-window requests one after another per key (an application's resolved path),
// in arrival order; at most `limit` of one key are admitted at a time, and the next is
// refused with `queueFull` before anything is queued. A newer request never shortens an
// older one; one cancelled while it waits ends after its predecessor, without running.
// The process has one, shared by every way of opening windows. Main thread.
class WindowCreationQueue final {
public:
    static constexpr int limit = 8;
    using Operation = std::function<platform::Task<void>()>;

    explicit WindowCreationQueue(platform::Scheduler& scheduler);

    platform::Task<void> run(std::string key, Operation operation);

    // Admitted requests of a key that have not ended.
    int count(const std::string& key) const;

private:
    struct Tail {
        zavorovu::Uuid token;
        platform::SharedTask<void> done;
    };
    struct Tables {
        std::map<std::string, Tail> tails;
        std::map<std::string, int> counts;
    };

    platform::Scheduler& scheduler_;
    std::shared_ptr<Tables> tables_;
};

}  // namespace veskadock
