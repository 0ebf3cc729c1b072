#pragma once

#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/artwork/IconCache.h"

namespace veskadock::testing_artwork {

// A cache over sim icons whose background work runs only when the test drains it.
struct CacheFixture {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::InlineSerialQueue queue{scheduler, "zidiv.edadadova.artwork-tests",
                                      platform::InlineSerialQueue::Mode::onDrain};
    platform::sim::SimIcons icons;
    std::vector<std::string> announced;
    std::unique_ptr<IconCache> cache;
    platform::Cancellable subscription;

    explicit CacheFixture(IconCache::Preparer preparer = {}, IconCache::Lister lister = {}) {
        cache = std::make_unique<IconCache>(icons, scheduler, queue, std::move(preparer), std::move(lister));
        subscription = cache->observeArtwork([this](const std::string& key) { announced.push_back(key); });
    }
    ~CacheFixture() { subscription.cancel(); }

    // Runs the queued background work and delivers its results.
    void settle() {
        queue.drain();
        scheduler.runPending();
    }
    // The answer of `resolve` once the queue has drawn what it asked for.
    template <class Resolve>
    Picture drawn(Resolve resolve) {
        resolve();
        while (queue.queuedCount() > 0) settle();
        return resolve();
    }
};

inline std::string writeImage(const QTemporaryDir& folder, const std::string& name, const QImage& image) {
    const QString path = folder.filePath(QString::fromStdString(name));
    image.save(path, "PNG");
    return path.toStdString();
}

}  // namespace veskadock::testing_artwork
