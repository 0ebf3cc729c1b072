#include "Platform/sim/SimApplicationBus.h"

#include <algorithm>

namespace platform::sim {

void SimApplicationBus::reply(std::optional<Script> script, Replied replied) {
    Reply reply = script ? script->reply : Reply::refused;
    double after = script ? std::max(0.0, script->delay) : 0.0;
    if (after > timeout) {
        reply = Reply::unanswered;
        after = timeout;
    }
    // The reply never comes inside the call, as it never does from a bus.
    scheduler_.after(after, "sim.application-bus", [replied = std::move(replied), reply] { replied(reply); });
}

void SimApplicationBus::activate(const std::string& applicationPath, Replied replied) {
    calls_.record("ApplicationBus", "activate", applicationPath);
    const auto found = applications_.find(applicationPath);
    reply(found == applications_.end() ? std::nullopt : std::optional<Script>(found->second), std::move(replied));
}

void SimApplicationBus::showFolders(const std::vector<std::string>& folderURIs, Replied replied) {
    std::string uris;
    for (const std::string& uri : folderURIs) uris += (uris.empty() ? "" : "\n") + uri;
    calls_.record("ApplicationBus", "showFolders", uris);
    reply(fileManager_, std::move(replied));
}

}  // namespace platform::sim
