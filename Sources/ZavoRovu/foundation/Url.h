#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavorovu {

enum class UrlError {
    none,
    invalidUtf8,
    invalidCharacter,    // a control character or white space anywhere
    invalidScheme,       // missing, empty or with characters a scheme may not hold
    missingAuthority,    // the scheme is not followed by "//"
    userInfoNotAllowed,  // "user@" or "user:password@" before the host
    emptyHost,
    invalidHost,  // bad name, IDNA failure, bad IPv4 or IPv6 literal
    invalidPort,
    invalidPercentEncoding,  // "%" not followed by two hexadecimal digits
};

struct UrlParseResult;

// An absolute web-style address "scheme://host[:port][/path][?query][#fragment]".
// Only addresses with an authority are accepted, and never with user information,
// so a link cannot hide its real host behind "name@". Parsing depends on no locale.
struct Url {
    enum class HostKind { domain, ipv4, ipv6 };

    std::string scheme;  // lower case
    // A domain name in ASCII (internationalised labels as "xn--" labels, lower case),
    // a dotted IPv4 address, or an IPv6 address in its canonical text without brackets.
    std::string host;
    HostKind hostKind = HostKind::domain;
    std::optional<std::uint16_t> port;
    // Path, query and fragment percent-encoded where a character may not stand as it is;
    // escapes that were already there are kept unchanged.
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static UrlParseResult parse(std::string_view text);

    // The normalised address.
    std::string text() const;

    // The host for people to read: internationalised labels in Unicode.
    std::string displayHost() const;

    bool operator==(const Url&) const = default;
};

// The value of a hexadecimal digit; -1 for any other character.
int hexDigitValue(char c);

// Text with its "%XX" escapes decoded to bytes; none when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text);

struct UrlParseResult {
    std::optional<Url> url;  // present exactly when `error` is `none`
    UrlError error = UrlError::none;
};

}  // namespace zavorovu
