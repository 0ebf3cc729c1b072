#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Platform/KeyboardGrab.h"

namespace platform {

// What an input method is composing, shown where it will go until it is committed.
struct Preedit {
    std::string text;
    // A byte offset into `text`.
    std::size_t caret = 0;

    friend bool operator==(const Preedit&, const Preedit&) = default;
};

// One text field of ours as the input method sees it: the keys it is offered, the text it
// commits and what it composes meanwhile. Main thread only; handlers run on it.
class InputMethodContext {
public:
    struct Handlers {
        std::function<void(const std::string& text)> commit;
        std::function<void(const Preedit& preedit)> preedit;
    };

    virtual ~InputMethodContext() = default;

    // Offers a key going down or up; `answered` hears whether the input method took it,
    // in the order the keys were offered. A key it did not take is the field's own.
    virtual void offer(const KeyEvent& event, std::function<void(bool taken)> answered) = 0;
    // Drops what is being composed.
    virtual void reset() = 0;
};

// The desktop's input method (Chinese, Japanese, accented Latin and the like) for text
// typed while the keyboard is held, which bypasses the toolkit's own.
class InputMethod {
public:
    virtual ~InputMethod() = default;

    // A context with the focus; none when no input method runs on this desktop.
    virtual std::unique_ptr<InputMethodContext> open(InputMethodContext::Handlers handlers) = 0;
};

}  // namespace platform
