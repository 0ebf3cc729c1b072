/*
 * Caps Qt's global thread pool at one thread, which a negative timeout keeps from expiring.
 */
#include "VeskaDock/bar/PaintingThreads.h"

#include <QThreadPool>

namespace veskadock {

void limitPaintingThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
}

}  // namespace veskadock
