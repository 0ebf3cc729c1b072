#pragma once

#include "ZavoRovu/model/SettingValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace zavorovu::test {

// A settings map holding `key` with `value` (absent when none) beside an unrelated
// entry, so that readers are seen to look at their own key only.
inline SettingValue::Settings settingsWith(std::string_view key, std::optional<std::string> value) {
    SettingValue::Settings settings{{"unrelated", "true"}};
    if (value) settings[std::string(key)] = *value;
    return settings;
}

}  // namespace zavorovu::test
