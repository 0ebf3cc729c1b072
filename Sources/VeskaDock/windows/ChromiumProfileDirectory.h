#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veskadock {

// A Chromium-family browser: its desktop-file id and where it keeps its profiles, below
// $XDG_CONFIG_HOME, or below the Flatpak application's own config folder.
struct ChromiumBrowser {
    std::string bundleID;
    std::string relativeRoot;
    // The Flatpak application id; empty for a browser installed the usual way.
    std::string flatpak{};

    // The row of the browsers' table with exactly this desktop-file id.
    static std::optional<ChromiumBrowser> matching(const std::string& bundleID);
    // "--inprivate" for the Edge family, "--incognito" for the others.
    std::string privateArgument() const;

    friend bool operator==(const ChromiumBrowser&, const ChromiumBrowser&) = default;
};

struct ChromiumProfile {
    // The profile's folder inside the browser's data folder ("Default").
    std::string id;
    std::string name;

    // Its name, with its folder after it where another profile of the list has that name.
    std::string menuTitle(const std::vector<ChromiumProfile>& profiles) const;

    friend bool operator==(const ChromiumProfile&, const ChromiumProfile&) = default;
};

enum class BrowserProfileFailure { unsupported, unavailable, changed, chooseProfile };
std::string text(BrowserProfileFailure failure);

class BrowserProfileError final : public std::exception {
public:
    explicit BrowserProfileError(BrowserProfileFailure failure) : failure_(failure) {}
    BrowserProfileFailure failure() const { return failure_; }
    const char* what() const noexcept override { return "browser profile failure"; }

private:
    BrowserProfileFailure failure_;
};

struct ChromiumProfileInventory {
    // The usable profiles, by name in the Finder-like order, then by folder.
    std::vector<ChromiumProfile> profiles;
    // "profile.last_used" as read.
    std::optional<std::string> lastUsed;

    // The profile a window without a chosen profile opens in.
    ChromiumProfile preferred() const;
};

// The profiles of the Chromium-family browsers, read from their "Local State" files:
// strictly (a file over 4 MiB, not JSON, or of a wrong type is not used at all), through
// no link that leaves the browser's data folder, and afresh on every call. Blocking: off
// the main thread.
class ChromiumProfileDirectory {
public:
    static constexpr long long stateLimit = 4 * 1024 * 1024;
    static constexpr const char* stateFile = "Local State";

    // `configRoot`: $XDG_CONFIG_HOME; `home`: the home folder, which holds Flatpak's.
    // `refused`: a root that must not be read (the user's own, in the headless test mode);
    // compared with its links resolved.
    ChromiumProfileDirectory(std::string configRoot, std::string home, std::optional<std::string> refused = {});

    static bool validID(const std::string& id);
    // The browser's data folder, links resolved.
    std::string dataFolder(const ChromiumBrowser& browser) const;
    bool exists(const std::string& id, const ChromiumBrowser& browser) const;
    ChromiumProfileInventory inventory(const ChromiumBrowser& browser) const;

    // The arguments that open a new window of the browser at `application` in a profile
    // (the preferred one when none is given). `identify`: the desktop-file id at a path.
    using Identify = std::function<std::optional<std::string>(const std::string& path)>;
    std::vector<std::string> arguments(const std::string& application, const ChromiumBrowser& expected,
                                       const std::optional<ChromiumProfile>& profile, bool privateWindow,
                                       const Identify& identify) const;
    // Throws `changed` unless `prepared` is still exactly what `arguments` builds now.
    void revalidate(const std::string& application, const ChromiumBrowser& expected,
                    const std::vector<std::string>& prepared, const Identify& identify) const;

private:
    std::string configRoot_;
    std::string home_;
    std::optional<std::string> refused_;
};

}  // namespace veskadock
