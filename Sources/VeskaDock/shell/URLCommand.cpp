/*
 * Turns the text of a URL into a host and an optional Dock name, and looks that Dock up in the
 * configuration. parse() checks the whole text before it splits, and cuts it up while still
 * escaped, so an escaped separator cannot shift a boundary. URLQueue holds unparsed URLs until
 * they are taken.
 */
#include "VeskaDock/shell/URLCommand.h"

#include <algorithm>
#include <utility>

#include "ZavoRovu/foundation/Url.h"

namespace veskadock {

namespace URLGrammar {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Printable ASCII but the space: what a URL may hold unescaped.
bool urlCharacter(char c) { return c > 0x20 && c < 0x7f; }

}  // namespace

bool hasScheme(std::string_view url, std::string_view scheme) {
    // The size test comes first so that the colon's index lies within the text.
    if (scheme.empty() || url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t index = 0; index < scheme.size(); ++index)
        if (lower(url[index]) != lower(scheme[index])) return false;
    return true;
}

Parsed parse(std::string_view url, std::string_view scheme) {
    // Tested before length and characters, so that a foreign URL is reported as such however it is
    // formed.
    if (!hasScheme(url, scheme)) return {std::nullopt, Refusal::otherScheme};
    if (url.size() > maximumLength) return {std::nullopt, Refusal::tooLong};
    if (!std::all_of(url.begin(), url.end(), urlCharacter)) return {std::nullopt, Refusal::malformed};
    std::string_view rest = url.substr(scheme.size() + 1);
    if (!rest.starts_with("//")) return {std::nullopt, Refusal::malformed};
    rest.remove_prefix(2);
    // The fragment goes first; a '/' or '?' inside it would otherwise be read as the end of the
    // authority.
    if (const auto fragment = rest.find('#'); fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const std::size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view afterAuthority = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
    // User information and port are dropped: "me@show:80" leaves "show".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);

    URLCommand command;
    const auto host = zavorovu::percentDecoded(authority);
    if (!host) return {std::nullopt, Refusal::malformed};
    command.host = *host;

    const std::size_t queryStart = afterAuthority.find('?');
    // The path is decoded only to refuse broken escapes; its text is not used.
    if (!zavorovu::percentDecoded(afterAuthority.substr(0, queryStart))) return {std::nullopt, Refusal::malformed};
    if (queryStart == std::string_view::npos) return {command, std::nullopt};
    std::string_view query = afterAuthority.substr(queryStart + 1);
    // The loop goes on after the first "dock", since a broken escape in a later item still refuses
    // the URL. In "dock=A&dock=B" A is kept.
    bool found = false;
    while (true) {
        const std::size_t end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const std::size_t equals = item.find('=');
        const auto name = zavorovu::percentDecoded(item.substr(0, equals));
        const auto value = equals == std::string_view::npos ? std::optional<std::string>("")
                                                            : zavorovu::percentDecoded(item.substr(equals + 1));
        if (!name || !value) return {std::nullopt, Refusal::malformed};
        if (!found && *name == "dock") {
            found = true;
            if (equals != std::string_view::npos) command.dock = *value;
        }
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return {command, std::nullopt};
}

std::optional<zavorovu::Uuid> findDock(const zavorovu::AppConfig& config, std::string_view value) {
    for (const zavorovu::DockConfig& dock : config.docks)
        if (dock.id.text() == value || dock.name == value) return dock.id;
    return std::nullopt;
}

}  // namespace URLGrammar

bool URLQueue::offer(std::string url) {
    if (waiting_.size() >= limit) return false;
    waiting_.push_back(std::move(url));
    return true;
}

// Leaves the queue empty, so it can accept `limit` URLs again.
std::vector<std::string> URLQueue::take() { return std::exchange(waiting_, {}); }

}  // namespace veskadock
