// The addresses that come from outside: URLs of the application's own scheme (from the
// command line and the desktop) and web addresses (icon downloads, links in settings).
// A URL of the scheme is a command or a refusal, never both and never neither; a
// command written back as a URL is the same command. A web address that parses reads
// back from its normalised text as itself.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/shell/URLCommand.h"
#include "ZavoRovu/foundation/Url.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using wharfline::fuzz::require;
using namespace veskadock;

constexpr std::string_view scheme = "wharfline";

// Every byte but the unreserved ones escaped: the URL's own syntax can never see it.
std::string escaped(std::string_view text) { return wharfline::fuzz::percentEscaped(text, false); }

std::string written(const URLCommand& command) {
    std::string url = std::string(scheme) + "://" + escaped(command.host);
    if (command.dock) url += "?dock=" + escaped(*command.dock);
    return url;
}

bool urlCharacter(char c) { return c > 0x20 && c < 0x7f; }

void checkCommand(std::string_view url) {
    const URLGrammar::Parsed parsed = URLGrammar::parse(url, scheme);
    require(parsed.command.has_value() != parsed.refusal.has_value(), "a URL is a command or a refusal, not both");
    require((parsed.refusal == URLGrammar::Refusal::otherScheme) == !URLGrammar::hasScheme(url, scheme),
            "only a URL of another scheme is refused as one");
    if (!parsed.command) return;
    require(url.size() <= URLGrammar::maximumLength, "a command is no longer than the limit");
    require(std::all_of(url.begin(), url.end(), urlCharacter), "a command holds printable ASCII only");

    // Schemes compare without regard to case; nothing else changes.
    std::string shouted(url);
    std::transform(shouted.begin(), shouted.begin() + static_cast<std::ptrdiff_t>(scheme.size()), shouted.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    require(URLGrammar::parse(shouted, scheme).command == parsed.command, "the scheme's case changes no command");

    const std::string again = written(*parsed.command);
    if (again.size() > URLGrammar::maximumLength) return;
    const URLGrammar::Parsed reparsed = URLGrammar::parse(again, scheme);
    require(reparsed.command == parsed.command, "a command written as a URL reads back as itself");
}

void checkWebAddress(std::string_view text) {
    const zavorovu::UrlParseResult parsed = zavorovu::Url::parse(text);
    require(parsed.url.has_value() == (parsed.error == zavorovu::UrlError::none),
            "an address parses exactly when there is no error");
    if (!parsed.url) return;
    const std::string normalised = parsed.url->text();
    const zavorovu::UrlParseResult again = zavorovu::Url::parse(normalised);
    require(again.url == parsed.url, "a normalised address reads back as itself");
    (void)parsed.url->displayHost();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = wharfline::fuzz::bytesOf(data, size);
    checkCommand(text);
    // The same text behind the scheme, so that the mutator need not find it first.
    if (!URLGrammar::hasScheme(text, scheme)) checkCommand(std::string(scheme) + "://" + std::string(text));
    checkWebAddress(text);
    return 0;
}
