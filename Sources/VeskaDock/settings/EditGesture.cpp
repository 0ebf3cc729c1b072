/*
 * Brackets a slider drag or a run of keys with one beginEditGesture() and one endEditGesture() on
 * the store. begun_ keeps the pair single, and end() does nothing while a press or a key run is
 * still open.
 */
#include "VeskaDock/settings/EditGesture.h"

#include "Platform/Scheduler.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

EditGesture::EditGesture(DockStore& store, platform::Scheduler& scheduler) : store_(store), scheduler_(scheduler) {}

// Clears both flags first, as end() would otherwise return early and leave the store's gesture
// open.
EditGesture::~EditGesture() {
    pressed_ = keying_ = false;
    end();
}

void EditGesture::begin() {
    if (begun_) return;
    begun_ = true;
    store_.beginEditGesture();
}

void EditGesture::end() {
    if (!begun_ || pressed_ || keying_) return;
    begun_ = false;
    store_.endEditGesture();
}

void EditGesture::press() {
    pressed_ = true;
    begin();
}

void EditGesture::release() {
    pressed_ = false;
    end();
}

void EditGesture::key() {
    keying_ = true;
    begin();
    pause_ = scheduler_.after(keyPause, "settings.key-run", [this] {
        keying_ = false;
        end();
    });
}

}  // namespace veskadock
