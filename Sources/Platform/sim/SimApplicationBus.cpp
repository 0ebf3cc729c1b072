/*
 * Answers bus calls from scripts: a call is logged, its script is looked up, and the answer is
 * posted to the scheduler, so it arrives when virtual time reaches it. Calls that end in a plain
 * Reply share one private helper, while open works out its own outcome because it must also match
 * the process that was asked for. The outcome is settled at the moment of the call, so scripting
 * something new afterwards doesn't alter an answer already on its way.
 */
#include "Platform/sim/SimApplicationBus.h"

#include <algorithm>

namespace platform::sim {

void SimApplicationBus::reply(std::optional<Script> script, Replied replied) {
    Reply reply = script ? script->reply : Reply::refused;
    // A negative delay counts as none. A delay equal to the time-out still gets its scripted
    // reply; only a longer one turns into unanswered, and it then ends at the time-out, not at the
    // scripted delay.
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

void SimApplicationBus::activateAction(const std::string& applicationPath, const std::string& actionID,
                                       Replied replied) {
    calls_.record("ApplicationBus", "activateAction", applicationPath + " " + actionID);
    const auto found = applications_.find(applicationPath);
    reply(found == applications_.end() ? std::nullopt : std::optional<Script>(found->second), std::move(replied));
}

void SimApplicationBus::open(const std::string& applicationPath, const std::vector<std::string>& uris,
                             std::optional<Instance> owner, OpenReplied replied) {
    using Outcome = Opened::Outcome;
    std::string argument = applicationPath;
    if (owner) argument += " pid=" + std::to_string(owner->pid);
    for (const std::string& uri : uris) argument += "\n" + uri;
    calls_.record("ApplicationBus", "open", argument);
    const auto found = applications_.find(applicationPath);
    const auto holder = owners_.find(applicationPath);
    // Refused with no delay stands unless a script is found and there is at least one URI, so an
    // empty list is refused even by a scripted application.
    Opened opened{Outcome::refused};
    double after = 0;
    if (found != applications_.end() && !uris.empty()) {
        const Script& script = found->second;
        // An explicit outcome in the script wins; otherwise the plain reply is translated into the
        // matching outcome.
        opened = script.opened.value_or(Opened{script.reply == Reply::taken     ? Outcome::taken
                                               : script.reply == Reply::refused ? Outcome::refused
                                                                                : Outcome::unanswered});
        after = std::max(0.0, script.delay);
        if (after > timeout) {
            opened = {Outcome::unanswered};
            after = timeout;
        }
    }
    // An application never on the bus is no road to any of its runs.
    if (owner && found == applications_.end() && holder == owners_.end()) {
        opened = {Outcome::refused};
        after = 0;
    } else if (owner && (holder == owners_.end() || holder->second.pid != owner->pid ||
                         (holder->second.launched && holder->second.launched != owner->launched))) {
        // This overrides the script: with pid 42 holding the name, a request for pid 43 ends as
        // exited at once, even if the script says taken after 5 seconds. The start time is
        // compared only when the scripted owner has one.
        opened = {Outcome::exited};
        after = 0;
    } else if (owner && found == applications_.end()) {
        opened = {Outcome::exited};
    }
    scheduler_.after(after, "sim.application-bus", [replied = std::move(replied), opened] { replied(opened); });
}

void SimApplicationBus::nameOwner(const std::string& applicationPath, OwnerReplied replied) {
    calls_.record("ApplicationBus", "nameOwner", applicationPath);
    const auto holder = owners_.find(applicationPath);
    const std::optional<std::int32_t> pid =
        holder == owners_.end() ? std::nullopt : std::optional<std::int32_t>(holder->second.pid);
    scheduler_.after(0, "sim.application-bus", [replied = std::move(replied), pid] { replied(pid); });
}

void SimApplicationBus::showFolders(const std::vector<std::string>& folderURIs, Replied replied) {
    // Joined without a trailing newline; an empty list is logged as an empty argument and still
    // gets the file manager's scripted reply.
    std::string uris;
    for (const std::string& uri : folderURIs) uris += (uris.empty() ? "" : "\n") + uri;
    calls_.record("ApplicationBus", "showFolders", uris);
    reply(fileManager_, std::move(replied));
}

void SimApplicationBus::showItems(const std::vector<std::string>& itemURIs, Replied replied) {
    std::string uris;
    for (const std::string& uri : itemURIs) uris += (uris.empty() ? "" : "\n") + uri;
    calls_.record("ApplicationBus", "showItems", uris);
    reply(fileManager_, std::move(replied));
}

}  // namespace platform::sim
