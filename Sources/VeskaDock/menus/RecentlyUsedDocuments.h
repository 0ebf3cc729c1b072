#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/BackgroundSnapshot.h"
#include "Platform/linux/RecentlyUsed.h"

namespace platform {
class SerialQueue;
}

namespace veskadock {

// The desktop's recently-used list as the item menus read it: kept from the last read,
// read again off the main thread each time a menu asks, so a menu never waits on the
// file; a read that changes the list tells the listeners once. Main thread.
class RecentlyUsedDocuments final {
public:
    using Bookmarks = std::vector<platform::x11::RecentlyUsedBookmark>;

    // The most of the list that is read; a larger list reads as empty.
    static constexpr long long largestList = 16LL * 1024 * 1024;

    // `listPath` empty: there is no list (headless), nothing is read.
    RecentlyUsedDocuments(std::shared_ptr<platform::SerialQueue> queue, std::string listPath);
    RecentlyUsedDocuments(const RecentlyUsedDocuments&) = delete;
    RecentlyUsedDocuments& operator=(const RecentlyUsedDocuments&) = delete;

    // The bookmarks of the last read (none before the first has come back).
    const Bookmarks& bookmarks() const { return bookmarks_; }
    // Asks for a fresh read.
    void refresh();
    // `changed` is called after each read that changed the list; what comes back stops it.
    std::function<void()> subscribe(std::function<void()> changed);

    // What a read of the list at `path` gives: a missing, unreadable, damaged or too large
    // list gives no bookmarks. Any thread.
    static Bookmarks read(const std::string& path);

private:
    std::string path_;
    Bookmarks bookmarks_;
    std::shared_ptr<std::map<int, std::function<void()>>> listeners_;
    int nextListener_ = 0;
    std::optional<platform::BackgroundSnapshot<std::string, Bookmarks>> reader_;
};

}  // namespace veskadock
