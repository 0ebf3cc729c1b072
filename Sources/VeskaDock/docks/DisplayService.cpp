#include "VeskaDock/docks/DisplayService.h"

#include <utility>

namespace veskadock {

DisplayService::DisplayService(Reader readDisplays, QObject* parent)
    : QObject(parent), readDisplays_(std::move(readDisplays)) {
    refresh();
}

void DisplayService::refresh() {
    if (readDisplays_) publish(readDisplays_());
}

void DisplayService::publish(std::vector<DisplayInfo> displays) {
    // An unchanged list is not assigned again, so observers only hear of real changes.
    if (displays == displays_) return;
    emit displaysChanged(displays);
    displays_ = std::move(displays);
}

}  // namespace veskadock
