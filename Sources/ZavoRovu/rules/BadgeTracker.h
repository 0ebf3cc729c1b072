#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

namespace zavorovu {

// The badge history: what is shown per application path, and which paths an earlier
// sample already saw. The first sample of a path never counts as a rise.
struct BadgeTracker {
    static constexpr std::size_t maximumLength = 64;

    std::map<std::string, std::string> badges{};
    std::set<std::string> observed{};

    // Merges a sample; answers the paths whose badge rose. Paths not in `activePaths`
    // are forgotten; an incomplete sample leaves the paths it lacks as they were.
    std::set<std::string> apply(const std::map<std::string, std::string>& values, bool complete,
                                const std::set<std::string>& activePaths);
};

}  // namespace zavorovu
