/*
 * Keeps a map of scaled pictures in step with the list of minimized windows. sync sets which
 * windows are wanted, drops the rest and starts a read for each one that has no picture, is not
 * under way and was not settled before. A read runs on the queue and comes back through finish,
 * which stores the picture and tells the observers, or arms a timer for another try. The sets are
 * touched only in code outside the queued read, and late answers are checked against current_
 * before they count.
 */
#include "VeskaDock/hover/MinimizedWindowThumbnails.h"

#include <algorithm>
#include <cmath>

#include "Platform/OffscreenWindowContents.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"

namespace veskadock {

MinimizedWindowThumbnails::MinimizedWindowThumbnails(Environment environment) : environment_(std::move(environment)) {}

// The callbacks hold weak pointers to alive_ and test whether they have expired. It is declared
// last and so released first among the members, after which a late answer or timer returns without
// touching this object.
MinimizedWindowThumbnails::~MinimizedWindowThumbnails() { *alive_ = false; }

bool MinimizedWindowThumbnails::available() const {
    return !environment_.backgroundTest && environment_.contents.accessAllowed();
}

void MinimizedWindowThumbnails::sync(const std::vector<WindowInfo>& windows, bool shown) {
    std::set<std::uint32_t> wanted;
    if (shown)
        for (const WindowInfo& window : windows) wanted.insert(window.id);
    // Replaced before observers are told and before new reads start, because finish and the retry
    // timer judge by it whether a window still matters.
    current_ = wanted;
    // Looked up before erasing so that observers are told once per sync, and only when a picture
    // really went.
    const bool drops = std::ranges::any_of(images_, [&](const auto& entry) { return !wanted.count(entry.first); });
    if (drops) {
        std::erase_if(images_, [&](const auto& entry) { return !wanted.count(entry.first); });
        publish();
    }
    // A window that leaves the list loses its settled mark, so on its return it is read again from
    // the first attempt.
    std::erase_if(attempted_, [&](std::uint32_t window) { return !wanted.count(window); });
    // The timers of retries that ran out, for windows no longer wanted.
    std::erase_if(retries_,
                  [&](const auto& entry) { return !wanted.count(entry.first) && !pending_.count(entry.first); });
    captureMissing();
}

void MinimizedWindowThumbnails::availabilityChanged() { captureMissing(); }

void MinimizedWindowThumbnails::captureMissing() {
    if (!available()) return;
    for (const std::uint32_t window : current_) {
        if (images_.count(window) || pending_.count(window) || attempted_.count(window)) continue;
        capture(window, 0);
    }
}

void MinimizedWindowThumbnails::capture(std::uint32_t window, int attempt) {
    // The mark covers the read and, set again in finish, the wait before a retry. captureMissing
    // skips marked windows, so a window does not get two reads side by side.
    pending_.insert(window);
    // The queued part captures this pointer rather than the object, so it works even if the object
    // goes meanwhile; the contents must outlive the queued reads. Scaling happens there too, off
    // the main thread.
    platform::OffscreenWindowContents* contents = &environment_.contents;
    environment_.queue.async([contents, window] { return scaled(contents->lastContents(window), maxPixels); },
                             [this, alive = std::weak_ptr<bool>(alive_), window, attempt](QImage image) {
                                 if (alive.expired()) return;
                                 finish(window, attempt, std::move(image));
                             });
}

void MinimizedWindowThumbnails::finish(std::uint32_t window, int attempt, QImage image) {
    pending_.erase(window);
    // A window restored meanwhile: its picture is of no use and nothing is told.
    if (!current_.count(window)) return;
    const bool captured = !image.isNull();
    if (!environment_.backgroundTest && environment_.record)
        environment_.record(ActivationLogMessage::minimizedThumbnail(window, attempt, captured));
    if (captured) {
        attempted_.insert(window);
        images_[window] = std::make_shared<const QImage>(std::move(image));
        publish();
        return;
    }
    // Attempts count from 0: attempts 0, 1 and 2 wait 0.6, 1.5 and 3 seconds, and attempt 3 finds
    // the list of delays used up. A window is thus read at most four times in a row.
    if (attempt >= static_cast<int>(retryDelays.size())) {
        attempted_.insert(window);  // given up
        return;
    }
    pending_.insert(window);
    retries_[window] =
        environment_.scheduler.after(retryDelays[static_cast<std::size_t>(attempt)], "minimized-thumbnails.retry",
                                     [this, alive = std::weak_ptr<bool>(alive_), window, attempt] {
                                         if (alive.expired()) return;
                                         // Cleared before the checks: if reading is not possible
                                         // at this moment, the window is left neither pending nor
                                         // attempted, and availabilityChanged can start it afresh.
                                         pending_.erase(window);
                                         retries_.erase(window);
                                         if (current_.count(window) && !images_.count(window) && available())
                                             capture(window, attempt + 1);
                                     });
}

void MinimizedWindowThumbnails::publish() {
    observers_.forEach([](const std::function<void()>& observer) {
        observer();
        return true;
    });
}

Picture MinimizedWindowThumbnails::picture(std::uint32_t window) const {
    const auto found = images_.find(window);
    return found == images_.end() ? nullptr : found->second;
}

platform::Cancellable MinimizedWindowThumbnails::observePictures(std::function<void()> observer) {
    return observers_.add(std::move(observer));
}

QImage MinimizedWindowThumbnails::scaled(const QImage& image, int maxPixels) {
    if (image.isNull() || image.width() < 1 || image.height() < 1) return {};
    constexpr int largestKept = platform::OffscreenWindowContents::maximumSide;
    if (image.width() > largestKept || image.height() > largestKept) return {};
    const int largest = std::max(image.width(), image.height());
    if (maxPixels >= largest) return image;
    // For 320 pixels, 1000 x 501 gives the factor 0.32 and 320 x 160, from 160.32. For 1000 x 1
    // the height rounds to 0 and is raised to 1, as an image without height would be null.
    const double factor = double(maxPixels) / largest;
    const int width = std::max(1, static_cast<int>(std::round(factor * image.width())));
    const int height = std::max(1, static_cast<int>(std::round(factor * image.height())));
    // Premultiplied colours keep fully transparent pixels from tinting the edges when the smooth
    // scaling averages neighbours.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace veskadock
