#pragma once

#include "ZavoRovu/foundation/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zavorovu {

// The one reader of the engine's JSON records (journals, receipts, completions,
// notices). Every type is checked explicitly and nothing is converted: a string never
// reads as a number, a float never as an integer, and an integer that does not fit its
// member is refused rather than wrapped.
//
// A field is required, or optional under one of two rules; each record keeps the rule
// its format has always had:
//   optional...: absent means none; null, like any other wrong type, is refused.
//   nullable...: absent and null both mean none; any other wrong type is refused.
//
// A refusal throws std::invalid_argument naming the key, unless the record's reader
// names its own refusal.
// The text of a record as it is written. JSON holds only UTF-8 strings, and a file name
// is bytes: a string that is no UTF-8 is written as {"bytes": "<hexadecimal>"}, which
// `RecordFields::text` reads back as the same bytes.
std::string recordText(const nlohmann::json& record);

class RecordFields {
public:
    // Throws; never returns.
    using Refusal = void (*)(const std::string& problem);

    // Refuses anything but a JSON object; `what` names the record in that refusal.
    explicit RecordFields(const nlohmann::json& json, std::string_view what = "record", Refusal refusal = nullptr);

    bool has(const char* key) const { return json_.contains(key); }

    // Required fields.
    const nlohmann::json& value(const char* key) const;
    std::string text(const char* key) const;  // a string, or the bytes `recordText` wrote
    Uuid uuid(const char* key) const;         // any form Uuid::parse reads
    bool boolean(const char* key) const;
    template <typename T>
    T integer(const char* key) const;

    std::optional<std::string> optionalText(const char* key) const;
    std::optional<bool> optionalBoolean(const char* key) const;
    std::optional<std::string> nullableText(const char* key) const;

    [[noreturn]] void refuse(const std::string& problem) const;

private:
    const nlohmann::json& json_;
    Refusal refusal_;
};

template <typename T>
T RecordFields::integer(const char* key) const {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(std::uint64_t));
    const nlohmann::json& found = value(key);
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (found.is_number_unsigned()) {
        const auto number = found.get<std::uint64_t>();
        if (number > maximum) refuse(std::string("out of range: ") + key);
        return static_cast<T>(number);
    }
    if (found.is_number_integer()) {
        const auto number = found.get<std::int64_t>();
        const bool fits =
            number < 0 ? std::is_signed_v<T> && number >= static_cast<std::int64_t>(std::numeric_limits<T>::min())
                       : static_cast<std::uint64_t>(number) <= maximum;
        if (!fits) refuse(std::string("out of range: ") + key);
        return static_cast<T>(number);
    }
    refuse(std::string("not an integer: ") + key);
}

}  // namespace zavorovu
