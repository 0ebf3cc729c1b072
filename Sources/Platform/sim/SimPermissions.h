#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "Platform/ManualScheduler.h"
#include "Platform/Permissions.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// Permissions that the test grants and refuses. Nothing is granted at first. A request
// answers the state it finds; the answer the test chose for prompts takes effect after
// it, as when the user decides in the system's settings. Asking for automation waits
// for the user: it takes `automationPromptSeconds` of virtual time.
class SimPermissions final : public Permissions {
public:
    SimPermissions(ManualScheduler& scheduler, CallLog& log);

    bool isGranted(Permission permission) const override;
    // Each one, as on a desktop that asks the user.
    bool gates(Permission) const override { return true; }
    bool request(Permission permission) override;
    AutomationPermission automation(std::int32_t pid, bool askIfNeeded) override;

    void grant(Permission permission) { set(permission, true); }
    void refuse(Permission permission) { set(permission, false); }
    // How the user answers later prompts for `permission`; nothing: the user ignores them.
    void answerPrompts(Permission permission, std::optional<bool> grant) { promptAnswers_[permission] = grant; }
    int requestCount(Permission permission) const;

    // The decision for `pid`; processes without one are undecided.
    void setAutomation(std::int32_t pid, AutomationPermission permission) { automation_[pid] = permission; }
    // How the user answers when asked for an undecided process.
    void answerAutomationPrompts(bool grant) { automationAnswer_ = grant; }
    void setAutomationPromptSeconds(double seconds) { automationPromptSeconds_ = seconds; }
    int automationPromptCount() const { return automationPrompts_; }

private:
    void set(Permission permission, bool granted) { granted_[permission] = granted; }

    ManualScheduler& scheduler_;
    CallLog& log_;
    std::map<Permission, bool> granted_;
    std::map<Permission, std::optional<bool>> promptAnswers_;
    std::map<Permission, int> requests_;
    std::map<std::int32_t, AutomationPermission> automation_;
    bool automationAnswer_ = false;
    double automationPromptSeconds_ = 0;
    int automationPrompts_ = 0;
};

}  // namespace platform::sim
