/*
 * Splits URI lists into addresses and converts between local paths and "file:" addresses. Both
 * directions work on raw bytes: localFilePath checks the address while it is still escaped,
 * decodes it and checks the result once more, and fileUrl escapes each byte outside a small ASCII
 * set.
 */
#include "ZavoRovu/foundation/FileUrl.h"

#include "ZavoRovu/foundation/Url.h"

namespace zavorovu {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Only ASCII letters of `text` are folded, so `lower` must already be in lower case.
bool equalsAsciiCaseless(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

// The entries are views into `list`, so its characters must outlive them.
std::vector<std::string_view> uriListEntries(std::string_view list) {
    // Some sources end the list with a NUL, as C strings do.
    if (list.ends_with('\0')) list.remove_suffix(1);
    std::vector<std::string_view> entries;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        // Without a newline, find gives npos and substr takes the rest as the last line. Trimming
        // also removes the CR of a CRLF ending.
        const std::string_view line = trimmed(list.substr(0, end));
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (!line.empty() && line.front() != '#') entries.push_back(line);
    }
    return entries;
}

std::optional<std::string> localFilePath(std::string_view address) {
    constexpr std::string_view scheme = "file:";
    // substr stops at the end of a shorter address, which then fails the length comparison.
    if (!equalsAsciiCaseless(address.substr(0, scheme.size()), scheme)) return std::nullopt;
    std::string_view rest = address.substr(scheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        // Another machine's file is no file here, whatever its path.
        if (!host.empty() && !equalsAsciiCaseless(host, "localhost")) return std::nullopt;
        rest.remove_prefix(host.size());
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // Checked before decoding, so a raw "?" is refused as the start of a query, while "%3F" passes
    // and becomes a question mark in the file name.
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '?' || c == '#') return std::nullopt;
    }
    std::optional<std::string> path = percentDecoded(rest);
    // A NUL would end the path early at every system call that takes it.
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::string fileUrl(std::string_view path) { return "file://" + percentEncodedPath(path); }

// Works byte by byte: "/a b" becomes "/a%20b", and a lone byte FF becomes "%FF". A percent sign is
// itself escaped as "%25", so decoding gives back the exact path.
std::string percentEncodedPath(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Explicit ranges rather than isalnum, whose answer can change with the locale.
        const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            url += c;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0x0F];
        }
    }
    return url;
}

}  // namespace zavorovu
