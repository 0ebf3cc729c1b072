#pragma once

#include <utility>

#include <QObject>

namespace veskadock {

// Assigns a published property of `owner`: announces the assignment on the owner's
// `objectWillChange()` and then on the property's own signal with the new value, both
// before the member holds it, so that a handler reading the getter still sees the old
// value. Every assignment is announced, also of an equal value.
template <typename Owner, typename T>
void publish(Owner& owner, T& member, T value, void (Owner::*announce)(const T&)) {
    emit owner.objectWillChange();
    (owner.*announce)(value);
    member = std::move(value);
}

}  // namespace veskadock
