#include "VeskaDock/runtime/RuntimeClock.h"

#include <utility>

namespace veskadock {

RuntimeClock::RuntimeClock(DateSource currentDate, QObject* parent)
    : QObject(parent), currentDate_(std::move(currentDate)), now_(currentDate_()) {}

void RuntimeClock::setNow(double date) {
    // An unchanged date would redraw every time-dependent view for nothing.
    if (date == now_) return;
    emit objectWillChange();
    emit nowChanged(date);
    now_ = date;
}

}  // namespace veskadock
