#include "ZavoRovu/model/ShortcutValidation.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace zavorovu::ShortcutValidation {

bool isValid(std::int64_t key, std::uint32_t modifiers) {
    if (key < -1 || key > 127) return false;
    if ((modifiers & ~allowedModifiers) != 0) return false;
    return key < 0 || (modifiers & requiredWithKey) != 0;
}

void validate(std::int64_t key, std::uint32_t modifiers) {
    if (!isValid(key, modifiers)) {
        throw ConfigError::invalid(L("快捷键需包含 Command、Control 或 Option，且键码有效"));
    }
}

}  // namespace zavorovu::ShortcutValidation
