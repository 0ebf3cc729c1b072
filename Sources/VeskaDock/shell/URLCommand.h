#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// A URL of the application's own scheme, split: scheme "://" host, an optional query.
// Read as text only; nothing of it is ever run or handed to a program.
struct URLCommand {
    // As written: hosts compare exactly, so "SHOW" is no command.
    std::string host;
    // The first query item named exactly "dock": nothing without one, or when it has no
    // "="; an empty text for "dock=". Percent-decoded.
    std::optional<std::string> dock;

    friend bool operator==(const URLCommand&, const URLCommand&) = default;
};

namespace URLGrammar {

// Longer URLs are refused whole; Dock names and UUIDs are far shorter.
inline constexpr std::size_t maximumLength = 2048;

// Whether `url` is of `scheme`. Schemes compare without regard to ASCII case, as URLs
// define them.
bool hasScheme(std::string_view url, std::string_view scheme);

// Why a URL of the scheme is no command at all.
enum class Refusal { otherScheme, tooLong, malformed };

struct Parsed {
    std::optional<URLCommand> command;
    std::optional<Refusal> refusal;
};

// Splits a URL of `scheme`. Refused: another scheme, more than `maximumLength` bytes,
// characters a URL does not hold (spaces, controls, bytes beyond ASCII), a broken
// percent-escape, or no "//" authority.
Parsed parse(std::string_view url, std::string_view scheme);

// The first Dock in configuration order whose upper-case UUID text or name equals
// `value` exactly.
std::optional<zavorovu::Uuid> findDock(const zavorovu::AppConfig& config, std::string_view value);

}  // namespace URLGrammar

// The URLs that arrive before the store exists: the first `limit` of the scheme wait for
// the end of start-up, the rest are dropped.
class URLQueue {
public:
    static constexpr std::size_t limit = 4;

    // Whether `url` was kept.
    bool offer(std::string url);
    std::vector<std::string> take();
    const std::vector<std::string>& waiting() const { return waiting_; }

private:
    std::vector<std::string> waiting_;
};

}  // namespace veskadock
