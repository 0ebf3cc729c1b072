#pragma once

#include "Platform/Cancellable.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;

// One user gesture on one control as one undo step of the store: a slider held from
// press to release, or a run of keys that ends when the keys pause. Main thread.
class EditGesture final {
public:
    // A run of keys ends this long after its last key.
    static constexpr double keyPause = 0.6;

    EditGesture(DockStore& store, platform::Scheduler& scheduler);
    ~EditGesture();
    EditGesture(const EditGesture&) = delete;
    EditGesture& operator=(const EditGesture&) = delete;

    void press();
    void release();
    // A change made from the keyboard: opens a run, or keeps it open.
    void key();
    bool open() const { return pressed_ || keying_; }

private:
    void begin();
    void end();

    DockStore& store_;
    platform::Scheduler& scheduler_;
    bool pressed_ = false;
    bool keying_ = false;
    bool begun_ = false;
    platform::ScopedCancellable pause_;
};

}  // namespace veskadock
