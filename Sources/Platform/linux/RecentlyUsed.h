#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/linux/DesktopEntries.h"

namespace platform::x11 {

// One application that registered a bookmark of the freedesktop recently-used list.
struct RecentlyUsedApplication {
    std::string name{};
    std::string exec{};
    // Milliseconds since 1970 of its last use; 0 when unreadable.
    std::int64_t modified = 0;

    friend bool operator==(const RecentlyUsedApplication&, const RecentlyUsedApplication&) = default;
};

// One bookmark of the list ($XDG_DATA_HOME/recently-used.xbel).
struct RecentlyUsedBookmark {
    std::string href{};
    // The local file of a file: URI, its escapes undone as bytes; empty for any other
    // address, and for one that names no absolute path of this machine.
    std::string path{};
    // The bookmark's own title; empty when it has none.
    std::string title{};
    std::string mimeType{};
    // Milliseconds since 1970, the latest of its added, modified and visited stamps; 0
    // when none reads.
    std::int64_t used = 0;
    std::vector<RecentlyUsedApplication> applications{};

    friend bool operator==(const RecentlyUsedBookmark&, const RecentlyUsedBookmark&) = default;
};

// The bookmarks of a list's text, in the file's order; nothing when it is not a
// well-formed xbel document (a list that is being written, a damaged one).
std::optional<std::vector<RecentlyUsedBookmark>> parseRecentlyUsed(std::string_view text);

// A recently used document as an application's menu offers it.
struct RecentDocument {
    std::string title{};
    std::string path{};

    friend bool operator==(const RecentDocument&, const RecentDocument&) = default;
};

// The most documents one application's menu lists.
constexpr std::size_t recentDocumentLimit = 10;

// The documents of the list that belong to the application of `entry`: those it
// registered (its name is the entry's Name, its id or the id's last component, or its
// Exec program is the entry's) and those whose type the entry declares. Local files
// only, each once, and only those `isFile` still finds; the `limit` most recently used,
// titled with their own title or their file name. In the order of use, newest first.
std::vector<RecentDocument> recentDocuments(const std::vector<RecentlyUsedBookmark>& bookmarks,
                                            const DesktopEntry& entry,
                                            const std::function<bool(const std::string&)>& isFile,
                                            std::size_t limit = recentDocumentLimit);

}  // namespace platform::x11
