#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace zavorovu {

// Reads an integer field of a journal record, refusing a missing key, a value of
// another type and a value that does not fit T: a record never reads back wrapped.
template <typename T>
inline T integerField(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end()) throw std::invalid_argument(std::string("missing key ") + key);
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            throw std::invalid_argument(std::string("out of range: ") + key);
        return static_cast<T>(value);
    }
    if (found->is_number_integer()) {
        const auto value = found->get<std::int64_t>();
        if (value >= 0 && static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            throw std::invalid_argument(std::string("out of range: ") + key);
        if (value < 0 && !std::numeric_limits<T>::is_signed)
            throw std::invalid_argument(std::string("out of range: ") + key);
        if (std::numeric_limits<T>::is_signed &&
            (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
             value > static_cast<std::int64_t>(std::numeric_limits<T>::max())))
            throw std::invalid_argument(std::string("out of range: ") + key);
        return static_cast<T>(value);
    }
    throw std::invalid_argument(std::string("not an integer: ") + key);
}

}  // namespace zavorovu
