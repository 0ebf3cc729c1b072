#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/windows/ChromiumProfileDirectory.h"
#include "VeskaDock/windows/MenuListing.h"

namespace platform {
class SerialQueue;
}

namespace veskadock {

// One read of a browser's profiles: the profiles in the directory's order, or none to offer.
struct BrowserProfileReadResult {
    bool available = false;
    std::vector<ChromiumProfile> profiles;

    static BrowserProfileReadResult ready(std::vector<ChromiumProfile> profiles) { return {true, std::move(profiles)}; }
    static BrowserProfileReadResult unavailable() { return {}; }

    friend bool operator==(const BrowserProfileReadResult&, const BrowserProfileReadResult&) = default;
};

struct BrowserProfileRequest {
    // The browser's desktop entry, and the browser the menu was built for.
    std::string application;
    ChromiumBrowser browser;
};

using BrowserProfileListing = MenuListing<BrowserProfileRequest, BrowserProfileReadResult>;

// The profiles read on `queue`: unavailable when the entry at the path is no longer that
// browser, or its profiles cannot be read.
BrowserProfileListing::Read browserProfileRead(platform::SerialQueue& queue, ChromiumProfileDirectory directory,
                                               ChromiumProfileDirectory::Identify identify);

// The one disabled row a profile menu shows while it has no profile to offer.
std::string browserProfilePlaceholder(const std::optional<BrowserProfileReadResult>& result);

}  // namespace veskadock
