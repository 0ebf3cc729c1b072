/*
 * Compares the stored preference with the current version text, so a missing or different value
 * asks for the introduction.
 */
#include "ZavoRovu/operations/PermissionExperience.h"

namespace zavorovu::PermissionExperience {

bool needsIntroduction(const std::map<std::string, std::string>& preferences) {
    auto found = preferences.find(std::string(preferenceKey));
    return found == preferences.end() || found->second != introductionVersion;
}

}  // namespace zavorovu::PermissionExperience
