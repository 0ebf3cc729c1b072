// A Chromium-family browser's "Local State" file and its profile folders, as the browser
// (or anything that writes in its folder) left them. The file is used whole or not at
// all: the profiles read are the entries of its profile.info_cache, as a JSON reader
// finds them, that have a folder of a valid id, each with a shown name that is no
// longer than 80 characters (or its folder's) and holds no control character; a file refused is refused
// as unavailable, never with another failure.
//
// Input: the state file. The profile folders made are those its info_cache names, as
// far as a JSON reader finds them.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/windows/ChromiumProfileDirectory.h"
#include "ZavoRovu/foundation/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using veskadock::BrowserProfileError;
using veskadock::BrowserProfileFailure;
using veskadock::ChromiumProfileDirectory;
using wharfline::fuzz::require;

// Deeper than any state file nests: the reference reader is recursive.
bool shallow(std::string_view text) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (quoted) {
            if (c == '\\')
                ++index;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            if (++depth > 600) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = wharfline::fuzz::bytesOf(data, size);
    const std::string& scratch = wharfline::fuzz::Scratch::emptied();
    const auto browser = veskadock::ChromiumBrowser::matching("chromium.desktop");
    require(browser.has_value(), "the browsers' table has chromium");
    const std::string folder = scratch + "/config/" + browser->relativeRoot;
    fs::create_directories(folder);
    std::ofstream(folder + "/" + ChromiumProfileDirectory::stateFile, std::ios::binary) << input;

    // What a JSON reader finds in the text, when it is JSON.
    std::optional<nlohmann::json> reference;
    if (shallow(input) && zavorovu::unicode::isValidUtf8(input)) {
        const std::string_view text = input.starts_with("\xEF\xBB\xBF") ? input.substr(3) : input;
        nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        if (!parsed.is_discarded()) reference = std::move(parsed);
    }
    std::set<std::string> listed;
    if (reference && reference->is_object() && reference->contains("profile")) {
        const nlohmann::json& profile = (*reference)["profile"];
        if (profile.is_object() && profile.contains("info_cache") && profile["info_cache"].is_object())
            for (const auto& [id, info] : profile["info_cache"].items()) {
                listed.insert(id);
                // A name too long for a folder simply has none.
                std::error_code tooLong;
                if (ChromiumProfileDirectory::validID(id)) fs::create_directory(fs::path(folder) / id, tooLong);
            }
    }

    const ChromiumProfileDirectory directory(scratch + "/config", scratch + "/home");
    try {
        const auto inventory = directory.inventory(*browser);
        require(reference.has_value(), "a file read is JSON");
        std::set<std::string> ids;
        for (const auto& profile : inventory.profiles) {
            require(listed.contains(profile.id), "a profile read is an entry of the file");
            require(ids.insert(profile.id).second, "a profile is read once");
            require(directory.exists(profile.id, *browser), "a profile read has its folder");
            // A profile without a name of its own is shown by its folder.
            require(!profile.name.empty() && zavorovu::unicode::isValidUtf8(profile.name) &&
                        (zavorovu::unicode::characterCount(profile.name) <= 80 || profile.name == profile.id),
                    "a profile's name is text of at most 80 characters, or its folder");
            zavorovu::unicode::forEachScalar(profile.name, [](char32_t scalar) {
                require(scalar >= 0x20 && (scalar < 0x7F || scalar >= 0xA0), "a profile's name holds no control");
            });
            (void)profile.menuTitle(inventory.profiles);
        }
        try {
            (void)inventory.preferred();
        } catch (const BrowserProfileError& error) {
            require(error.failure() == BrowserProfileFailure::chooseProfile, "no preferred profile asks for a choice");
        }
    } catch (const BrowserProfileError& error) {
        require(error.failure() == BrowserProfileFailure::unavailable, "a file refused is unavailable");
    }
    return 0;
}
