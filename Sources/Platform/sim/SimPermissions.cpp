/*
 * Answers permission queries from maps the test fills, and logs checks, requests and automation
 * calls. Requests and prompts can change those maps, so the order of calls matters: a prompt's
 * answer can alter what later calls return.
 */
#include "Platform/sim/SimPermissions.h"

#include <string>

namespace platform::sim {

SimPermissions::SimPermissions(ManualScheduler& scheduler, CallLog& log) : scheduler_(scheduler), log_(log) {}

bool SimPermissions::isGranted(Permission permission) const {
    log_.record("Permissions", "isGranted", describe(permission));
    const auto found = granted_.find(permission);
    return found != granted_.end() && found->second;
}

bool SimPermissions::request(Permission permission) {
    log_.record("Permissions", "request", describe(permission));
    ++requests_[permission];
    const auto found = granted_.find(permission);
    // Read before the prompt's answer is stored: with an answer of true, the first request returns
    // false and the second true.
    const bool granted = found != granted_.end() && found->second;
    if (!granted)
        if (const auto answer = promptAnswers_.find(permission); answer != promptAnswers_.end() && answer->second)
            set(permission, *answer->second);
    return granted;
}

int SimPermissions::requestCount(Permission permission) const {
    const auto found = requests_.find(permission);
    return found == requests_.end() ? 0 : found->second;
}

AutomationPermission SimPermissions::automation(std::int32_t pid, bool askIfNeeded) {
    const double began = scheduler_.uptime();
    const std::string argument = std::to_string(pid) + (askIfNeeded ? " asking" : "");
    // Even a call that does not ask enters the pid as undecided; a pid already present keeps its
    // decision.
    auto& decision = automation_.try_emplace(pid, AutomationPermission::wouldRequireConsent).first->second;
    if (decision == AutomationPermission::wouldRequireConsent && askIfNeeded) {
        ++automationPrompts_;
        // The prompt holds the caller until the user answers.
        if (automationPromptSeconds_ > 0) scheduler_.advance(automationPromptSeconds_);
        decision = automationAnswer_ ? AutomationPermission::granted : AutomationPermission::denied;
    }
    const AutomationPermission answer = decision;
    // Appended last so that the entry spans the prompt: begun at 10 with a 2 second prompt, it
    // ends at 12.
    log_.append({"Permissions", "automation", argument, began, scheduler_.uptime()});
    return answer;
}

}  // namespace platform::sim
