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

void SimApplicationBus::open(const std::string& applicationPath, const std::vector<std::string>& uris,
                             std::optional<std::int32_t> owner, Replied replied) {
    std::string argument = applicationPath;
    if (owner) argument += " pid=" + std::to_string(*owner);
    for (const std::string& uri : uris) argument += "\n" + uri;
    calls_.record("ApplicationBus", "open", argument);
    const auto found = applications_.find(applicationPath);
    const auto holder = owners_.find(applicationPath);
    // A name another process holds is not that instance's.
    const bool another = owner && (holder == owners_.end() || holder->second != *owner);
    reply(found == applications_.end() || uris.empty() || another ? std::nullopt : std::optional<Script>(found->second),
          std::move(replied));
}

void SimApplicationBus::showFolders(const std::vector<std::string>& folderURIs, Replied replied) {
    std::string uris;
    for (const std::string& uri : folderURIs) uris += (uris.empty() ? "" : "\n") + uri;
    calls_.record("ApplicationBus", "showFolders", uris);
    reply(fileManager_, std::move(replied));
}

}  // namespace platform::sim
