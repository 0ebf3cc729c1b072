/*
 * Parses an address into normalised parts, writes it back as text, and decodes percent escapes.
 * Url::parse first checks the whole text for valid UTF-8 and forbidden characters, then cuts it
 * from left to right into scheme, authority and the rest. The helpers throw Failure at the first
 * bad part, and parse turns that into an UrlError. Host names pass through ICU's IDNA conversion
 * before they are classed as IPv4 address or domain, so the class is decided on the ASCII form
 * that is stored.
 */
#include "ZavoRovu/foundation/Url.h"

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/UnicodeText.h"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

namespace zavorovu {

namespace {

// Host names longer than this are refused before they reach ICU; DNS allows 253.
constexpr std::size_t maximumHostInputBytes = 1024;

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Covers the ASCII controls, DEL, the C1 controls U+0080 to U+009F and Unicode white space, so a
// no-break space is refused as well as a plain one.
bool isForbiddenScalar(char32_t scalar) {
    if (scalar < 0x20 || scalar == 0x7F || (scalar >= 0x80 && scalar <= 0x9F)) return true;
    return unicode::isWhitespaceOrNewline(scalar);
}

// Carries an error code out of nested helpers. Url::parse catches it, so a helper that throws it
// must run inside that try block.
struct Failure {
    UrlError error;
};

enum class Component { path, query, fragment };

// Characters that stand unescaped in a component (RFC 3986 pchar plus "/" and, outside
// the path, "?"). Everything else printable is escaped; "%" must start an escape.
bool standsUnescaped(char c, Component component) {
    if (isAsciiAlpha(c) || isAsciiDigit(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/': return true;
        // A path is cut off before the first "?", so this matters for a "?" inside a query or a
        // fragment.
        case '?': return component != Component::path;
        default: return false;
    }
}

// Works byte by byte, so a character outside ASCII becomes one escape for each UTF-8 byte: "é" is
// C3 A9 and gives "%C3%A9". Existing escapes are copied with their letter case, so "%2f" and "%2F"
// remain different texts.
std::string encodeComponent(std::string_view text, Component component) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must exist before they are read. In "%4" the index is 0 and the size 2,
            // so 0 + 2 >= 2 refuses it.
            if (i + 2 >= text.size()) throw Failure{UrlError::invalidPercentEncoding};
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) throw Failure{UrlError::invalidPercentEncoding};
            out.append(text.substr(i, 3));
            i += 2;
        } else if (standsUnescaped(c, component)) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

// Lowering makes "HTTPS" and "https" compare equal. Which schemes are acceptable is left to the
// caller; only the spelling is checked here.
std::string parseScheme(std::string_view scheme) {
    if (scheme.empty() || !isAsciiAlpha(scheme.front())) throw Failure{UrlError::invalidScheme};
    std::string out;
    out.reserve(scheme.size());
    for (const char c : scheme) {
        if (!(isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.'))
            throw Failure{UrlError::invalidScheme};
        out.push_back(asciiLower(c));
    }
    return out;
}

std::uint16_t parsePort(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (!isAsciiDigit(c)) throw Failure{UrlError::invalidPort};
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the value before a multiplication is at most 65535 and
        // cannot overflow 32 bits however long the text is. Leading zeros are accepted: "0080"
        // gives 80.
        if (value > 65535) throw Failure{UrlError::invalidPort};
    }
    return static_cast<std::uint16_t>(value);
}

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The same options as web browsers: non-transitional processing, Bidi and ContextJ
// checks, and no STD3 rules (underscores occur in real host names).
std::unique_ptr<UIDNA, UidnaCloser> openIdna() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, UidnaCloser> made(uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status));
    // This is not a Failure, so Url::parse does not turn it into an UrlError; it reaches the
    // caller as an exception.
    if (U_FAILURE(status) || !made) throw std::runtime_error("ICU IDNA is unavailable");
    return made;
}

// Hyphen positions are not checked by browsers either ("r3---sn" host names exist).
constexpr std::uint32_t ignoredIdnaErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

enum class IdnaDirection { toAscii, toUnicode };

// Converts a whole host name in either direction and gives none when the name is too long, ICU
// fails, or IDNA reports an error that is not ignored. The size limit comes first, which also
// keeps the lengths below well within 32 bits.
std::optional<std::string> convertName(std::string_view name, IdnaDirection direction) {
    if (name.size() > maximumHostInputBytes) return std::nullopt;
    const auto inputLength = static_cast<std::int32_t>(name.size());
    const auto idna = openIdna();
    std::string out(name.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const auto capacity = static_cast<std::int32_t>(out.size());
        const std::int32_t length =
            direction == IdnaDirection::toAscii
                ? uidna_nameToASCII_UTF8(idna.get(), name.data(), inputLength, out.data(), capacity, &info, &status)
                : uidna_nameToUnicodeUTF8(idna.get(), name.data(), inputLength, out.data(), capacity, &info, &status);
        // On overflow ICU returns the length it needs, so the second attempt gets a buffer of
        // exactly that size. A second overflow falls through to the failure check below.
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // ICU reports bad names in info.errors while status may still say success, so both have to
        // be checked.
        if (U_FAILURE(status) || (info.errors & ~ignoredIdnaErrors) != 0 || length < 0) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

// A dotted-quad address in its one canonical form: four decimal parts of 0...255
// without leading zeros. Other forms that some parsers take ("0x7f.1", "017.0.0.1",
// "2130706433") mean different hosts to different programs and are refused.
bool isCanonicalIPv4(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty part catches "1..2.3" and a trailing dot. The limit of three digits keeps the
        // value at 999 or less, so the int below cannot overflow.
        if (part.empty() || part.size() > 3) return false;
        for (const char c : part) {
            if (!isAsciiDigit(c)) return false;
        }
        // A lone "0" passes, while "01" does not, since some programs read a leading zero as
        // octal.
        if (part.size() > 1 && part.front() == '0') return false;
        int value = 0;
        for (const char c : part) value = value * 10 + (c - '0');
        if (value > 255) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // The loop accepts any number of valid parts, so "1.2.3" gets this far with three and is
    // refused here.
    return parts == 4;
}

// Whether the last label looks like a number, the rule by which browsers decide that
// a host is meant as an IPv4 address.
bool endsInNumber(std::string_view host) {
    // A final dot is set aside so that "1.2.3.4." still counts as numeric. parseHost then refuses
    // it, because isCanonicalIPv4 finds an empty fifth part.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    const std::size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    if (last.empty()) return false;
    bool allDigits = true;
    for (const char c : last) allDigits = allDigits && isAsciiDigit(c);
    if (allDigits) return true;
    // "0x" with no digits after it counts as a number too, since the loop finds nothing to reject.
    if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
        for (const char c : last.substr(2)) {
            if (!isHexDigit(c)) return false;
        }
        return true;
    }
    return false;
}

// Sets host and hostKind together, or throws and leaves them as they were. An IPv6 literal is
// recognised by its bracket; other hosts go through IDNA.
void parseHost(std::string_view text, Url& url) {
    if (text.empty()) throw Failure{UrlError::emptyHost};
    if (text.front() == '[') {
        if (text.size() < 3 || text.back() != ']' || text.size() > 2 + INET6_ADDRSTRLEN)
            throw Failure{UrlError::invalidHost};
        const std::string literal(text.substr(1, text.size() - 2));
        // Parsing to binary and printing again gives different spellings of one address the same
        // text: "[2001:DB8:0:0:0:0:0:1]" is stored as "2001:db8::1". The brackets are dropped here
        // and put back by text().
        in6_addr address{};
        if (inet_pton(AF_INET6, literal.c_str(), &address) != 1) throw Failure{UrlError::invalidHost};
        std::array<char, INET6_ADDRSTRLEN> canonical{};
        if (inet_ntop(AF_INET6, &address, canonical.data(), canonical.size()) == nullptr)
            throw Failure{UrlError::invalidHost};
        url.host = canonical.data();
        url.hostKind = Url::HostKind::ipv6;
        return;
    }
    for (const char c : text) {
        // Escapes and delimiters never belong in a host name.
        if (c == '%' || c == '[' || c == ']' || c == '\\' || c == '@' || c == ':') throw Failure{UrlError::invalidHost};
    }
    auto ascii = convertName(text, IdnaDirection::toAscii);
    if (!ascii || ascii->empty() || *ascii == ".") throw Failure{UrlError::invalidHost};
    // The conversion can produce characters that the check above did not see: a fullwidth percent
    // sign maps to "%". With the STD3 rules off ICU lets such characters through, so the result is
    // checked again.
    for (const char c : *ascii) {
        if (!(isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '_' || c == '.'))
            throw Failure{UrlError::invalidHost};
    }
    // Tested on the converted name because fullwidth digits become ASCII digits there. A name that
    // ends like a number must be a canonical IPv4 address; "1.2.3" is refused, not kept as a
    // domain.
    if (endsInNumber(*ascii)) {
        if (!isCanonicalIPv4(*ascii)) throw Failure{UrlError::invalidHost};
        url.hostKind = Url::HostKind::ipv4;
    } else {
        url.hostKind = Url::HostKind::domain;
    }
    url.host = std::move(*ascii);
}

void parseAuthority(std::string_view authority, Url& url) {
    // Checked before the split at the colon, so "user:secret@host" is reported as user
    // information, not as a bad port. An "@" in the path is not affected, since the authority ends
    // before it.
    if (authority.find('@') != std::string_view::npos) throw Failure{UrlError::userInfoNotAllowed};
    std::string_view host = authority;
    std::optional<std::string_view> port;
    // The bracketed form has to come first because an IPv6 literal contains colons itself. After
    // the closing bracket only a colon and a port may follow.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw Failure{UrlError::invalidHost};
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') throw Failure{UrlError::invalidHost};
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // The host is parsed before the port, so when both are bad the host's error is the one
    // reported.
    parseHost(host, url);
    // "host:" with nothing after the colon has no port, as in RFC 3986.
    if (port && !port->empty()) url.port = parsePort(*port);
}

}  // namespace

UrlParseResult Url::parse(std::string_view text) {
    // This has to precede the scalar scan: decoding turns malformed bytes into U+FFFD, which
    // isForbiddenScalar lets pass.
    if (!unicode::isValidUtf8(text)) return {std::nullopt, UrlError::invalidUtf8};
    bool forbidden = false;
    unicode::forEachScalar(text, [&](char32_t scalar) { forbidden = forbidden || isForbiddenScalar(scalar); });
    if (forbidden) return {std::nullopt, UrlError::invalidCharacter};

    try {
        Url url;
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) throw Failure{UrlError::invalidScheme};
        url.scheme = parseScheme(text.substr(0, colon));
        std::string_view rest = text.substr(colon + 1);
        if (rest.substr(0, 2) != "//") throw Failure{UrlError::missingAuthority};
        rest.remove_prefix(2);

        const std::size_t authorityEnd = rest.find_first_of("/?#");
        parseAuthority(rest.substr(0, authorityEnd), url);
        rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

        // The fragment is cut off before the query is looked for, because a "?" after "#" belongs
        // to the fragment: "/p?b#c?d" gives query "b" and fragment "c?d".
        const std::size_t hash = rest.find('#');
        if (hash != std::string_view::npos) {
            url.fragment = encodeComponent(rest.substr(hash + 1), Component::fragment);
            rest = rest.substr(0, hash);
        }
        const std::size_t question = rest.find('?');
        if (question != std::string_view::npos) {
            url.query = encodeComponent(rest.substr(question + 1), Component::query);
            rest = rest.substr(0, question);
        }
        url.path = encodeComponent(rest, Component::path);
        return {std::move(url), UrlError::none};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.error};
    }
}

std::string Url::text() const {
    std::string out = scheme;
    out += "://";
    if (hostKind == HostKind::ipv6) {
        out += '[';
        out += host;
        out += ']';
    } else {
        out += host;
    }
    if (port) {
        out += ':';
        out += decimal::formatInteger(*port);
    }
    out += path;
    if (query) {
        out += '?';
        out += *query;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

std::string Url::displayHost() const {
    if (hostKind != HostKind::domain) return host;
    // A name that ICU will not convert is shown in its stored ASCII form, so there is always a
    // host to show.
    if (auto unicodeName = convertName(host, IdnaDirection::toUnicode)) return *unicodeName;
    return host;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once and leaves "+" as it is. "%2F" gives 2 * 16 + 15 = 47, which is "/". The result is
// raw bytes and may hold a zero byte or malformed UTF-8, so a caller that needs text has to check
// it.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        if (index + 2 >= text.size()) return std::nullopt;
        const int high = hexDigitValue(text[index + 1]);
        const int low = hexDigitValue(text[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        // Skips the two digits, and the loop's own step skips the "%". Decoded bytes are not
        // scanned again, so "%2541" gives "%41".
        index += 2;
    }
    return decoded;
}

}  // namespace zavorovu
