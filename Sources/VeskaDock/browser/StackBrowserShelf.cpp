/*
 * Makes the queues and the cut session when first asked for, and follows the browsers through
 * guarded pointers that turn null once Qt deletes them. The cut session works on the listing
 * queue, so asking for it makes that queue too.
 */
#include "VeskaDock/browser/StackBrowserShelf.h"

#include <algorithm>

#include "Platform/SerialQueue.h"
#include "VeskaDock/browser/BrowserClipboard.h"

namespace veskadock {

StackBrowserShelf::StackBrowserShelf(platform::Scheduler& scheduler) : scheduler_(scheduler) {}

StackBrowserShelf::~StackBrowserShelf() {
    // Before the queues, the watcher and the cut they point at.
    for (const QPointer<QWidget>& browser : std::exchange(browsers_, {})) delete browser.data();
}

platform::SerialQueue& StackBrowserShelf::listing() {
    if (!listing_)
        listing_ = std::make_unique<platform::ThreadedSerialQueue>(scheduler_, "zidiv.edadadova.stack-listing");
    return *listing_;
}

platform::SerialQueue& StackBrowserShelf::thumbnails() {
    if (!thumbnails_)
        thumbnails_ = std::make_unique<platform::ThreadedSerialQueue>(scheduler_, "zidiv.edadadova.stack-thumbnails");
    return *thumbnails_;
}

BrowserCutSession& StackBrowserShelf::cutSession() {
    if (!cutSession_)
        cutSession_ = std::make_unique<BrowserCutSession>(scheduler_, listing(),
                                                          BrowserCutSession::markerType(std::nullopt), false);
    return *cutSession_;
}

void StackBrowserShelf::keep(QWidget* browser) {
    // Pointers to deleted browsers are swept out at each addition, so the list does not grow with
    // every browser ever opened.
    std::erase_if(browsers_, [](const QPointer<QWidget>& each) { return each.isNull(); });
    browsers_.emplace_back(browser);
}

std::size_t StackBrowserShelf::living() const {
    return static_cast<std::size_t>(std::count_if(browsers_.begin(), browsers_.end(),
                                                  [](const QPointer<QWidget>& each) { return !each.isNull(); }));
}

}  // namespace veskadock
