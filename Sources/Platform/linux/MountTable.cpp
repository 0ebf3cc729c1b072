/*
 * Splits a mount table line at each space and decodes octal escapes within each field.
 */
#include "Platform/linux/MountTable.h"

#include <algorithm>

namespace platform::x11 {

std::vector<std::string> mountTableFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The bound is inclusive, so an empty line gives one empty field and a trailing space adds one
    // at the end.
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        std::string field;
        for (std::size_t at = start; at < end; ++at) {
            // All three digits must lie inside the field: "\040" gives 4 * 8 = 32, a blank, while
            // a shorter or non-octal sequence is kept literally.
            if (line[at] == '\\' && at + 3 < end) {
                const std::string_view digits = line.substr(at + 1, 3);
                if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                    field.push_back(
                        static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                    at += 3;
                    continue;
                }
            }
            field.push_back(line[at]);
        }
        fields.push_back(std::move(field));
        start = end + 1;
    }
    return fields;
}

}  // namespace platform::x11
