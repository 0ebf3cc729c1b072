/*
 * Keeps the last parsed bookmark list in memory and replaces it with what background reads
 * publish, calling the subscribers when the new list differs. A failed read publishes an empty
 * list, so it clears bookmarks that were there before.
 */
#include "VeskaDock/menus/RecentlyUsedDocuments.h"

#include "Platform/SerialQueue.h"
#include "Platform/linux/BoundedFiles.h"

namespace veskadock {

RecentlyUsedDocuments::RecentlyUsedDocuments(std::shared_ptr<platform::SerialQueue> queue, std::string listPath)
    : path_(std::move(listPath)), listeners_(std::make_shared<std::map<int, std::function<void()>>>()) {
    if (path_.empty() || !queue) return;
    reader_.emplace(std::move(queue), [](const std::string& path) { return read(path); });
    reader_->setPublish([this](const std::string&, Bookmarks bookmarks) {
        if (bookmarks == bookmarks_) return;
        bookmarks_ = std::move(bookmarks);
        // A copy: a listener may stop itself or another.
        const auto listeners = *listeners_;
        // The id is looked up in the live map each time, so a listener stopped by an earlier one
        // is skipped; one added during the round waits for the next change.
        for (const auto& [id, changed] : listeners)
            if (listeners_->count(id)) changed();
    });
    // Read once at the start, so the first menu finds the list.
    refresh();
}

void RecentlyUsedDocuments::refresh() {
    if (reader_) reader_->request(path_, true);
}

std::function<void()> RecentlyUsedDocuments::subscribe(std::function<void()> changed) {
    const int id = nextListener_++;
    (*listeners_)[id] = std::move(changed);
    // The weak pointer lets the stop function outlive this object, when it does nothing.
    return [weak = std::weak_ptr(listeners_), id] {
        if (const auto listeners = weak.lock()) listeners->erase(id);
    };
}

RecentlyUsedDocuments::Bookmarks RecentlyUsedDocuments::read(const std::string& path) {
    const platform::x11::BoundedRead file = platform::x11::readBoundedFile(path, largestList);
    if (file.kind != platform::x11::BoundedRead::Kind::ok) return {};
    return platform::x11::parseRecentlyUsed(file.bytes).value_or(Bookmarks{});
}

}  // namespace veskadock
