/*
 * Turns a browser's state file into a list of profiles it can open, and that list into launch
 * arguments. `inventory` resolves the data folder, reads the file under a size limit, lets
 * `StateScanner` check the whole text and cut out one member, decodes only that, and keeps the
 * entries whose folders exist. `arguments` identifies the browser and runs `inventory` again
 * before choosing a profile; `revalidate` checks the shape of a prepared list, then rebuilds it
 * through `arguments` to compare. Nothing is cached between calls, so each one works from the disk
 * as it is then.
 */
#include "VeskaDock/windows/ChromiumProfileDirectory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "Platform/linux/BoundedFiles.h"
#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/browser/BrowserCollation.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

// Rows may share a data folder name: two use "chromium", but the third field sends one of them
// below the Flatpak application's folder. Equality of browsers compares all three fields, so such
// rows stay distinct.
const std::array<ChromiumBrowser, 16> browsers{{
    {"google-chrome.desktop", "google-chrome"},
    {"google-chrome-beta.desktop", "google-chrome-beta"},
    {"google-chrome-unstable.desktop", "google-chrome-unstable"},
    {"chromium.desktop", "chromium"},
    {"brave-browser.desktop", "BraveSoftware/Brave-Browser"},
    {"brave-browser-beta.desktop", "BraveSoftware/Brave-Browser-Beta"},
    {"brave-browser-nightly.desktop", "BraveSoftware/Brave-Browser-Nightly"},
    {"microsoft-edge.desktop", "microsoft-edge"},
    {"microsoft-edge-beta.desktop", "microsoft-edge-beta"},
    {"microsoft-edge-dev.desktop", "microsoft-edge-dev"},
    {"vivaldi-stable.desktop", "vivaldi"},
    {"vivaldi-snapshot.desktop", "vivaldi-snapshot"},
    {"org.chromium.Chromium.desktop", "chromium", "org.chromium.Chromium"},
    {"com.google.Chrome.desktop", "google-chrome", "com.google.Chrome"},
    {"com.brave.Browser.desktop", "BraveSoftware/Brave-Browser", "com.brave.Browser"},
    {"com.microsoft.Edge.desktop", "microsoft-edge", "com.microsoft.Edge"},
}};

[[noreturn]] void fail(BrowserProfileFailure failure) { throw BrowserProfileError(failure); }

// Used in two ways: `displayName` drops these scalars from a name, while `validID` refuses an id
// that holds one, because an id must match a folder exactly and cannot be altered.
bool isControl(char32_t scalar) {
    // Cc, and the format characters of Cf that can hide in a name.
    if (scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0)) return true;
    return scalar == 0xAD || (scalar >= 0x600 && scalar <= 0x605) || scalar == 0x61C || scalar == 0x6DD ||
           scalar == 0x70F || scalar == 0x180E || (scalar >= 0x200B && scalar <= 0x200F) ||
           (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2060 && scalar <= 0x2064) ||
           (scalar >= 0x2066 && scalar <= 0x206F) || scalar == 0xFEFF || (scalar >= 0xFFF9 && scalar <= 0xFFFB) ||
           (scalar >= 0xE0000 && scalar <= 0xE007F);
}

std::string resolved(const std::string& path) { return platform::x11::resolvedPath(path); }

// Purely textual: "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives an empty
// string. Callers pass resolved paths and compare the result with the data folder to prove direct
// containment.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string readState(const std::string& path) {
    platform::x11::BoundedRead read = platform::x11::readBoundedFile(path, ChromiumProfileDirectory::stateLimit);
    // A failed read keeps its system error code by throwing `std::system_error`, not
    // `BrowserProfileError`; every other outcome except ok becomes `unavailable`. Callers that
    // want to handle all failures must catch both types.
    if (read.kind == platform::x11::BoundedRead::Kind::failed)
        throw std::system_error(read.error, std::generic_category(), "Local State");
    if (read.kind != platform::x11::BoundedRead::Kind::ok) fail(BrowserProfileFailure::unavailable);
    return std::move(read.bytes);
}

// Reads a JSON text strictly without building it: browsers keep far more than their profiles
// in the state file, and only the top-level "profile" member is decoded. Any text that is not
// JSON, or nests deeper than any state file does, fails it whole.
class StateScanner {
public:
    // Holds only pointers into the text, and `profile` returns a view of the same bytes, so the
    // buffer must outlive both the scanner and its result. One scanner serves one pass, since the
    // position never goes back.
    explicit StateScanner(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    // The text of the last top-level "profile" member; none when there is none.
    std::optional<std::string_view> profile() {
        // A UTF-8 byte order mark is allowed once, at the very start, and is not part of the JSON
        // grammar checked below.
        if (end_ - at_ >= 3 && std::string_view(at_, 3) == "\xEF\xBB\xBF") at_ += 3;
        space();
        expect('{');
        std::optional<std::string_view> found;
        space();
        if (peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                space();
                const bool named = key() == "profile";
                space();
                expect(':');
                space();
                const char* begin = at_;
                value(1);
                // The member's exact bytes are kept without decoding. Scanning goes on to the end
                // even after a match, both because a later duplicate replaces an earlier one and
                // because broken text further on must still reject the file.
                if (named) found = std::string_view(begin, std::size_t(at_ - begin));
                space();
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect('}');
                break;
            }
        }
        space();
        // Only whitespace may follow the closing brace; `{} x` fails here.
        if (at_ != end_) bad();
        return found;
    }

private:
    static constexpr int depthLimit = 512;

    [[noreturn]] static void bad() { fail(BrowserProfileFailure::unavailable); }
    // At the end of the text this gives NUL, which starts no JSON token, so callers can test the
    // next character without a bounds check of their own.
    char peek() const { return at_ < end_ ? *at_ : '\0'; }
    void expect(char c) {
        if (peek() != c || at_ == end_) bad();
        ++at_;
    }
    void space() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }
    // Reads exactly four hex digits, most significant first: "00e9" accumulates 0, 0, 14, then 14
    // * 16 + 9 = 233. Text that ends early yields NUL from `peek` and is refused as a non-digit.
    unsigned hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) bad();
            code = code * 16 + unsigned(digit);
            ++at_;
        }
        return code;
    }
    // A string; whether it held an escape. The text is valid UTF-8 as a whole already.
    bool string() {
        expect('"');
        bool escaped = false;
        for (;;) {
            while (at_ < end_ && static_cast<unsigned char>(*at_) >= 0x20 && *at_ != '"' && *at_ != '\\') ++at_;
            // The loop above stops at a quote, a backslash, a raw control byte or the end; the
            // last two are not allowed inside a JSON string.
            if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20) bad();
            if (*at_ == '"') {
                ++at_;
                return escaped;
            }
            escaped = true;
            if (++at_ == end_) bad();
            const char kind = *at_++;
            if (kind == 'u') {
                const unsigned code = hex4();
                if (code >= 0xDC00 && code <= 0xDFFF) bad();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    expect('\\');
                    expect('u');
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) bad();
                }
            } else if (std::string_view("\"\\/bfnrt").find(kind) == std::string_view::npos) {
                bad();
            }
        }
    }
    std::string key() {
        const char* begin = at_;
        if (!string()) return std::string(begin + 1, std::size_t(at_ - begin - 2));
        // Rare: decoded as JSON decodes it.
        return nlohmann::json::parse(std::string_view(begin, std::size_t(at_ - begin))).get<std::string>();
    }
    void digits() {
        if (!(peek() >= '0' && peek() <= '9')) bad();
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    }
    void number() {
        if (peek() == '-') ++at_;
        // A leading zero must stand alone. In "01" only the 0 is consumed, and the caller then
        // fails on the 1 because it expects a comma or a closing bracket.
        if (peek() == '0')
            ++at_;
        else
            digits();
        if (peek() == '.') {
            ++at_;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            digits();
        }
    }
    void literal(std::string_view word) {
        if (std::size_t(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) bad();
        at_ += word.size();
    }
    void value(int depth) {
        // Each nested array or object adds one level of recursion, starting from 1 for a top-level
        // member, so this limit also bounds the stack that a deeply nested file can use.
        if (depth > depthLimit) bad();
        switch (peek()) {
            case '"': string(); return;
            case 't': literal("true"); return;
            case 'f': literal("false"); return;
            case 'n': literal("null"); return;
            case '[':
            case '{': {
                const bool object = *at_ == '{';
                ++at_;
                space();
                if (peek() == (object ? '}' : ']')) {
                    ++at_;
                    return;
                }
                for (;;) {
                    space();
                    if (object) {
                        string();
                        space();
                        expect(':');
                        space();
                    }
                    value(depth + 1);
                    space();
                    if (peek() == ',') {
                        ++at_;
                        continue;
                    }
                    expect(object ? '}' : ']');
                    return;
                }
            }
            // Anything that starts no other value lands here, including the end of the text;
            // `digits` refuses it because it needs at least one digit.
            default: number(); return;
        }
    }

    const char* at_;
    const char* end_;
};

// A value that may be absent or null; any other type than the one wanted spoils the file.
template <class Check>
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key, Check check) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    if (!check(*found)) fail(BrowserProfileFailure::unavailable);
    return &*found;
}

// Hidden scalars go first, then surrounding whitespace, so a name made only of those counts as
// empty. An empty result falls back to the localized default label for "Default" and to the folder
// name otherwise; a longer one is cut to 80 characters.
std::string displayName(const std::string& raw, const std::string& id) {
    std::string kept;
    for (std::size_t offset = 0; offset < raw.size();) {
        const std::size_t start = offset;
        const char32_t scalar = zavorovu::unicode::decodeScalar(raw, offset);
        // `decodeScalar` moves `offset` past the scalar, so the range from `start` copies its
        // original bytes without encoding it again.
        if (!isControl(scalar)) kept.append(raw, start, offset - start);
    }
    kept = zavorovu::unicode::trimmingWhitespaceAndNewlines(kept);
    if (!kept.empty()) return zavorovu::unicode::characterPrefix(kept, 80);
    return id == "Default" ? zavorovu::L("默认配置档案") : id;
}

}  // namespace

std::optional<ChromiumBrowser> ChromiumBrowser::matching(const std::string& bundleID) {
    for (const auto& browser : browsers)
        if (browser.bundleID == bundleID) return browser;
    return std::nullopt;
}

std::string ChromiumBrowser::privateArgument() const {
    // The Flatpak row's desktop id begins with "com.", so the prefix test misses it and the
    // application id is compared instead.
    const bool edge = bundleID.starts_with("microsoft-edge") || flatpak == "com.microsoft.Edge";
    return edge ? "--inprivate" : "--incognito";
}

std::string ChromiumProfile::menuTitle(const std::vector<ChromiumProfile>& profiles) const {
    const auto same = std::count_if(profiles.begin(), profiles.end(),
                                    [&](const ChromiumProfile& other) { return other.name == name; });
    // The list is expected to contain this profile, so a count of one means the name is unique.
    // With two profiles named "Work", the one in "Profile 1" becomes "Work（Profile 1）".
    if (same < 2) return name;
    return zavorovu::LF("%@（%@）", name, id == "Default" ? zavorovu::L("默认") : id);
}

std::string text(BrowserProfileFailure failure) {
    using zavorovu::L;
    switch (failure) {
        case BrowserProfileFailure::unsupported: return L("这个应用暂不支持按浏览器配置档案新建窗口。");
        case BrowserProfileFailure::unavailable:
            return L("无法读取浏览器配置档案。请先在浏览器中创建或打开配置档案，再重试。");
        case BrowserProfileFailure::changed: return L("这个浏览器配置档案已不存在或位置改变。请重新打开菜单后选择。");
        case BrowserProfileFailure::chooseProfile:
            return L("无法确定最近使用的配置档案。请从“使用配置档案新建窗口”中选择。");
    }
    return {};
}

ChromiumProfile ChromiumProfileInventory::preferred() const {
    const auto byID = [&](const std::string& id) -> const ChromiumProfile* {
        for (const auto& profile : profiles)
            if (profile.id == id) return &profile;
        return nullptr;
    };
    // An absent, empty or "System Profile" value counts as no record and goes on to the fallbacks.
    // Any other value must name a listed profile: if it does not, the user is asked to choose
    // instead of a different profile being opened silently.
    if (lastUsed && !lastUsed->empty() && *lastUsed != "System Profile") {
        const ChromiumProfile* found = ChromiumProfileDirectory::validID(*lastUsed) ? byID(*lastUsed) : nullptr;
        if (!found) fail(BrowserProfileFailure::chooseProfile);
        return *found;
    }
    if (const ChromiumProfile* fallback = byID("Default")) return *fallback;
    // Without a "Default" folder, a single profile is unambiguous; with none or several there is
    // no basis for a choice.
    if (profiles.size() == 1) return profiles.front();
    fail(BrowserProfileFailure::chooseProfile);
}

ChromiumProfileDirectory::ChromiumProfileDirectory(std::string configRoot, std::string home,
                                                   std::optional<std::string> refused)
    : configRoot_(std::move(configRoot)), home_(std::move(home)), refused_(std::move(refused)) {}

bool ChromiumProfileDirectory::validID(const std::string& id) {
    if (id.empty() || zavorovu::unicode::characterCount(id) > 128) return false;
    // Refusing a leading dot rules out "." and "..", and refusing slashes and backslashes below
    // keeps the id to one path component, so joining it to the data folder cannot climb out of it.
    if (id.front() == '.' || id.front() == '-') return false;
    if (id == "Guest Profile" || id == "System Profile") return false;
    if (!zavorovu::unicode::isValidUtf8(id)) return false;
    bool clean = true;
    zavorovu::unicode::forEachScalar(id, [&](char32_t scalar) {
        if (isControl(scalar) || scalar == '/' || scalar == '\\') clean = false;
    });
    return clean;
}

std::string ChromiumProfileDirectory::dataFolder(const ChromiumBrowser& browser) const {
    // For the Flatpak row "com.google.Chrome" this gives `home_` +
    // "/.var/app/com.google.Chrome/config", and the browser's relative root is added after it.
    // Resolving the links here lets callers compare other resolved paths with the result as plain
    // strings.
    const std::string base = browser.flatpak.empty() ? configRoot_ : home_ + "/.var/app/" + browser.flatpak + "/config";
    return resolved(base + "/" + browser.relativeRoot);
}

bool ChromiumProfileDirectory::exists(const std::string& id, const ChromiumBrowser& browser) const {
    if (!validID(id)) return false;
    const std::string folder = dataFolder(browser);
    const std::string candidate = folder + "/" + id;
    // A profile folder that is a link leading elsewhere is not one.
    if (parentOf(resolved(candidate)) != folder) return false;
    return platform::x11::isFolderNotLink(candidate);
}

ChromiumProfileInventory ChromiumProfileDirectory::inventory(const ChromiumBrowser& browser) const {
    // The user's own browsers are never read by a test run.
    if (refused_ && (resolved(*refused_) == resolved(configRoot_) || resolved(*refused_) == resolved(home_)))
        fail(BrowserProfileFailure::unavailable);
    const std::string folder = dataFolder(browser);
    const std::string state = folder + "/" + stateFile;
    // The state file must still lie directly in the data folder once its links are resolved, so a
    // link to a file elsewhere is not followed.
    if (parentOf(resolved(state)) != folder) fail(BrowserProfileFailure::unavailable);
    const std::string bytes = readState(state);
    // Must come before the scan, which checks escapes and control bytes but leaves the encoding of
    // strings to this test.
    if (!zavorovu::unicode::isValidUtf8(bytes)) fail(BrowserProfileFailure::unavailable);
    const std::optional<std::string_view> member = StateScanner(bytes).profile();
    if (!member) fail(BrowserProfileFailure::unavailable);
    // `member` points into `bytes`, which therefore has to stay alive up to here. Parsing without
    // exceptions reports an error as a discarded value.
    const nlohmann::json decoded = nlohmann::json::parse(*member, nullptr, false);
    if (decoded.is_discarded()) fail(BrowserProfileFailure::unavailable);
    const auto isObject = [](const nlohmann::json& value) { return value.is_object(); };
    const auto isString = [](const nlohmann::json& value) { return value.is_string(); };
    const auto isBoolean = [](const nlohmann::json& value) { return value.is_boolean(); };
    if (!decoded.is_null() && !decoded.is_object()) fail(BrowserProfileFailure::unavailable);
    const nlohmann::json* profile = decoded.is_object() ? &decoded : nullptr;
    if (!profile) fail(BrowserProfileFailure::unavailable);
    const nlohmann::json* cache = optionalMember(*profile, "info_cache", isObject);
    const nlohmann::json* lastUsed = optionalMember(*profile, "last_used", isString);
    if (!cache) fail(BrowserProfileFailure::unavailable);
    struct Entry {
        std::string id;
        std::optional<std::string> name;
        bool skipped = false;
    };
    // Every entry is checked before any is used: one of a wrong type spoils the file.
    std::vector<Entry> entries;
    for (const auto& [id, info] : cache->items()) {
        if (!info.is_object()) fail(BrowserProfileFailure::unavailable);
        Entry entry{id, std::nullopt, false};
        if (const auto* name = optionalMember(info, "name", isString)) entry.name = name->get<std::string>();
        const auto* ephemeral = optionalMember(info, "is_ephemeral", isBoolean);
        const auto* omitted = optionalMember(info, "is_omitted", isBoolean);
        // Either flag set to true hides the entry; an absent or null flag counts as false.
        entry.skipped = (ephemeral && ephemeral->get<bool>()) || (omitted && omitted->get<bool>());
        entries.push_back(std::move(entry));
    }
    ChromiumProfileInventory found;
    if (lastUsed) found.lastUsed = lastUsed->get<std::string>();
    for (const auto& entry : entries) {
        // The file may still list profiles whose folders are gone, so each remaining entry is
        // checked on disk. `lastUsed` is kept as read even when its profile is dropped here, and
        // `preferred` deals with that.
        if (entry.skipped || !exists(entry.id, browser)) continue;
        found.profiles.push_back(ChromiumProfile{entry.id, displayName(entry.name.value_or(""), entry.id)});
    }
    const zavorovu::BrowserCollation collation;
    std::stable_sort(found.profiles.begin(), found.profiles.end(),
                     [&](const ChromiumProfile& a, const ChromiumProfile& b) {
                         const int order = collation.compare(a.name, b.name);
                         // Profiles whose names collate as equal are ordered by folder, which
                         // keeps the menu order the same from one read to the next.
                         return order != 0 ? order < 0 : a.id < b.id;
                     });
    return found;
}

std::vector<std::string> ChromiumProfileDirectory::arguments(const std::string& application,
                                                             const ChromiumBrowser& expected,
                                                             const std::optional<ChromiumProfile>& profile,
                                                             bool privateWindow, const Identify& identify) const {
    const auto identifier = identify ? identify(application) : std::nullopt;
    const auto browser = identifier ? ChromiumBrowser::matching(*identifier) : std::nullopt;
    if (!browser || !(*browser == expected)) fail(BrowserProfileFailure::unsupported);
    const ChromiumProfileInventory listed = inventory(expected);
    std::string chosen;
    if (profile) {
        // Matched by folder only, so a profile renamed since the menu was built is still accepted,
        // while one that has disappeared is reported as `changed`.
        const auto found = std::find_if(listed.profiles.begin(), listed.profiles.end(),
                                        [&](const ChromiumProfile& candidate) { return candidate.id == profile->id; });
        if (found == listed.profiles.end()) fail(BrowserProfileFailure::changed);
        chosen = found->id;
    } else {
        chosen = listed.preferred().id;
    }
    // The order is fixed because `revalidate` checks by position. A private window in "Profile 1"
    // gives "--new-window", "--profile-directory=Profile 1" and then the browser's private switch.
    std::vector<std::string> made{"--new-window", "--profile-directory=" + chosen};
    if (privateWindow) made.push_back(expected.privateArgument());
    return made;
}

void ChromiumProfileDirectory::revalidate(const std::string& application, const ChromiumBrowser& expected,
                                          const std::vector<std::string>& prepared, const Identify& identify) const {
    constexpr std::string_view prefix = "--profile-directory=";
    // Two arguments mean an ordinary window and three a private one; the size is tested first so
    // that the indexing below stays in range.
    if (prepared.size() != 2 && prepared.size() != 3) fail(BrowserProfileFailure::changed);
    if (prepared[0] != "--new-window" || !prepared[1].starts_with(prefix)) fail(BrowserProfileFailure::changed);
    if (prepared.size() == 3 && prepared[2] != expected.privateArgument()) fail(BrowserProfileFailure::changed);
    const std::string id = prepared[1].substr(prefix.size());
    if (!validID(id)) fail(BrowserProfileFailure::changed);
    const auto identifier = identify ? identify(application) : std::nullopt;
    const auto browser = identifier ? ChromiumBrowser::matching(*identifier) : std::nullopt;
    if (!browser || !(*browser == expected)) fail(BrowserProfileFailure::changed);
    // The empty name is harmless because `arguments` looks only at the id. The rebuild reads the
    // state file and the profile folder again, so a profile removed since the preparation is
    // caught here.
    if (arguments(application, expected, ChromiumProfile{id, {}}, prepared.size() == 3, identify) != prepared)
        fail(BrowserProfileFailure::changed);
}

}  // namespace veskadock
