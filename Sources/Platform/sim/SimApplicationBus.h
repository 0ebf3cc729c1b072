#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ApplicationBus.h"
#include "Platform/ManualScheduler.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// A session bus in virtual time. Each call is written to the call log ("ApplicationBus",
// "activate" with the entry's path, "activateAction" with the path, a space and the action,
// "open" with the entry's path, " pid=" and the owner
// asked for, and the URIs one per line, "showFolders" and "showItems" with the URIs one per
// line, "nameOwner" with the entry's path) and replied to after its scripted delay; without a script nobody is on the bus and
// every call is refused at once (an Open for one instance: exited). A call whose delay passes the
// time-out is unanswered when it ends.
class SimApplicationBus final : public ApplicationBus {
public:
    struct Script {
        Reply reply = Reply::refused;
        double delay = 0;
        // What an Open comes to, when not what `reply` says.
        std::optional<Opened> opened{};
    };

    SimApplicationBus(ManualScheduler& scheduler, CallLog& calls) : scheduler_(scheduler), calls_(calls) {}

    // The application of that entry path on the bus.
    void scriptApplication(const std::string& applicationPath, Script script) {
        applications_[applicationPath] = script;
    }
    // The process that holds the entry's name on the bus; a start time, when given, must
    // be the asked-for instance's too.
    void scriptOwner(const std::string& applicationPath, Instance owner) { owners_[applicationPath] = owner; }
    // A file manager on the bus.
    void scriptFileManager(std::optional<Script> script) { fileManager_ = script; }

    void activate(const std::string& applicationPath, Replied replied) override;
    void activateAction(const std::string& applicationPath, const std::string& actionID, Replied replied) override;
    void open(const std::string& applicationPath, const std::vector<std::string>& uris, std::optional<Instance> owner,
              OpenReplied replied) override;
    // The scripted owner's pid, at once.
    void nameOwner(const std::string& applicationPath, OwnerReplied replied) override;
    void showFolders(const std::vector<std::string>& folderURIs, Replied replied) override;
    void showItems(const std::vector<std::string>& itemURIs, Replied replied) override;

private:
    void reply(std::optional<Script> script, Replied replied);

    ManualScheduler& scheduler_;
    CallLog& calls_;
    std::map<std::string, Script> applications_;
    std::optional<Script> fileManager_;
    std::map<std::string, Instance> owners_;
};

}  // namespace platform::sim
