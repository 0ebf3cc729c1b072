#pragma once

// What the fuzz targets share: stopping at a broken invariant, cutting one input into
// several values, and a scratch folder for the targets that read and write files.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace wharfline::fuzz {

// Names the invariant and stops the process; libFuzzer keeps the input that did it,
// and the corpus replay fails with it.
[[noreturn]] inline void violated(const char* invariant) {
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::fflush(stderr);
    __builtin_trap();
}

inline void require(bool holds, const char* invariant) {
    if (!holds) violated(invariant);
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Every byte but the unreserved ones (and "/" where `keepSlash`) escaped as %XX, so the
// syntax around the text can never see it.
inline std::string percentEscaped(std::string_view text, bool keepSlash) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           (keepSlash && c == '/');
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    return out;
}

// An input that carries several texts: the main text, then `extras` more, each after
// a NUL. The extras are taken from the end, so the main text may hold NUL bytes itself;
// with fewer NULs the first extras are empty, and an input without any is all main text.
struct Parts {
    std::string_view main;
    std::vector<std::string_view> extras;
};

inline Parts partsOf(std::string_view input, std::size_t extras) {
    Parts parts{input, std::vector<std::string_view>(extras)};
    for (std::size_t index = extras; index > 0; --index) {
        const std::size_t separator = parts.main.rfind('\0');
        if (separator == std::string_view::npos) break;
        parts.extras[index - 1] = parts.main.substr(separator + 1);
        parts.main = parts.main.substr(0, separator);
    }
    return parts;
}

// A folder of the process's own under the temporary folder, emptied for each input and
// removed when the process ends. scripts/fuzz points TMPDIR at memory where it can, so
// that the syncs the writers make cost nothing.
class Scratch {
public:
    static const std::string& folder() {
        static const Scratch scratch;
        return scratch.path_;
    }

    // The folder, emptied.
    static const std::string& emptied() {
        const std::string& path = folder();
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        return path;
    }

private:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wharfline-fuzz.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) violated("a scratch folder can be made");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string path_;
};

}  // namespace wharfline::fuzz
