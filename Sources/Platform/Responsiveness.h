#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Whether an application still handles what its window system sends it. Asking never
// blocks the caller: the answer reaches `answered` once, on the main thread, within the
// time-out. An application the window system cannot ask counts as answering.
class Responsiveness {
public:
    using Answer = std::function<void(bool answered)>;

    virtual ~Responsiveness() = default;

    virtual void probe(std::int32_t pid, double timeout, Answer answered) = 0;
};

}  // namespace platform
