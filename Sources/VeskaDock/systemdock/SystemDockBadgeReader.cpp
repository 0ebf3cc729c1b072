/*
 * Reads badge labels from the system Dock's tiles in two stages: an index of the wanted
 * application tiles, then one label per indexed tile. `read` first checks that the Dock process,
 * its tile list, the tiles and the input are unchanged, and rebuilds the index through `path` when
 * the tiles or input differ. Both stages share one time budget, and a snapshot is marked complete
 * only when every tracked label was read.
 */
#include "VeskaDock/systemdock/SystemDockBadgeReader.h"

#include "VeskaDock/systemdock/SystemDockTileList.h"

namespace veskadock {

namespace ax = platform::ax;
using SystemDockTileList::attribute;

SystemDockBadgeReader::SystemDockBadgeReader(platform::Accessibility& accessibility, std::function<double()> now)
    : accessibility_(accessibility), now_(std::move(now)) {}

// Forgets the list element along with the index and any unfinished rebuild, so the next read
// starts by finding the list again. `dock_` stays, because it only tells whether the process
// changed.
void SystemDockBadgeReader::resetIndex() {
    list_.reset();
    previous_.reset();
    indexedTiles_.clear();
    tracked_.clear();
    progress_.reset();
}

std::optional<std::string> SystemDockBadgeReader::path(const ax::Element& tile, const BadgeReaderInput& input) {
    const auto subrole =
        attribute<std::string>(accessibility_, tile, ax::attribute::subrole, SystemDockTileList::tileTimeout);
    // A subrole that could not be read is unequal too, so such a tile is skipped.
    if (subrole != ax::subrole::applicationDockItem) return std::nullopt;
    std::optional<std::string> found;
    if (const auto url = attribute<ax::Url>(accessibility_, tile, ax::attribute::url, SystemDockTileList::tileTimeout);
        url && url->text.starts_with("file://")) {
        std::string location = url->text.substr(7);
        while (location.size() > 1 && location.back() == '/') location.pop_back();
        found = std::move(location);
    } else if (const auto title = attribute<std::string>(accessibility_, tile, ax::attribute::title,
                                                         SystemDockTileList::tileTimeout)) {
        // The title is consulted only when the tile gives no file URL.
        if (const auto named = input.names.find(*title); named != input.names.end()) found = named->second;
    }
    if (!found || !input.paths.contains(*found)) return std::nullopt;
    return found;
}

BadgeSnapshot SystemDockBadgeReader::read(const BadgeReaderInput& input) {
    const double deadline = now_() + readBudget;
    // Checked between tiles, not during a call, so the last call can run past the deadline by its
    // own duration.
    const auto spent = [&] { return !(now_() < deadline); };
    BadgeSnapshot snapshot;
    // A Dock restarted under the same pid has new elements all the same.
    const Dock dock{input.pid, input.launched};
    if (dock_ != dock) {
        dock_ = dock;
        resetIndex();
    }
    if (!list_) list_ = SystemDockTileList::list(accessibility_, input.pid);
    if (!list_) {
        resetIndex();
        return snapshot;
    }
    const auto children = attribute<std::vector<ax::Element>>(accessibility_, *list_, ax::attribute::children,
                                                              SystemDockTileList::childTimeout);
    // A failed read and a list above the limit both give an incomplete, empty snapshot and drop
    // the index.
    if (!children || children->size() > maximumTiles) {
        resetIndex();
        return snapshot;
    }
    if (!previous_ || !(*previous_ == input) || *children != indexedTiles_) {
        // Resume a rebuild the budget cut short, so that a long tile list is indexed over
        // a few reads instead of starting over at every one.
        if (!progress_ || !(progress_->input == input) || progress_->tiles != *children)
            progress_ = Progress{input, *children, 0, {}};
        Progress& progress = *progress_;
        for (; progress.position < progress.tiles.size(); ++progress.position) {
            // `position` still points at the unread tile, so the next read with the same input and
            // tiles continues there.
            if (spent()) return snapshot;
            const ax::Element& tile = progress.tiles[progress.position];
            if (auto found = path(tile, input)) progress.kept.emplace_back(tile, std::move(*found));
        }
        // `progress` refers into `progress_`, so its contents must be moved out before the reset
        // below.
        tracked_ = std::move(progress.kept);
        indexedTiles_ = std::move(progress.tiles);
        previous_ = input;
        progress_.reset();
    }
    for (const auto& [tile, app] : tracked_) {
        // Returns the labels read so far with `complete` still false. The index stays, and the
        // next read begins again at the first label.
        if (spent()) return snapshot;
        const auto label = accessibility_.attribute(tile, ax::attribute::statusLabel, SystemDockTileList::tileTimeout);
        if (label.ok()) {
            const auto* text = ax::as<std::string>(label.value());
            // A label that is not text counts as empty. If two tiles lead to the same application
            // path, the later one wins.
            snapshot.values[app] = text ? *text : std::string();
        } else if (label.error() == ax::Error::noValue || label.error() == ax::Error::attributeUnsupported) {
            // A tile without a badge gets an empty entry, which sets it apart from a tile that was
            // not read.
            snapshot.values[app] = std::string();
        } else {
            // Any other error puts the stored elements in doubt, so the next read rebuilds the
            // index. This clears `tracked_` while the loop walks it, so the return must follow at
            // once.
            resetIndex();
            return snapshot;
        }
    }
    snapshot.complete = true;
    return snapshot;
}

}  // namespace veskadock
