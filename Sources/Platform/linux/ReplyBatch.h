#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <xcb/xcb.h>

#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

// Collects the replies of requests sent together, under one deadline, so that a batch
// costs one wait however many requests it holds. Take every reply that was asked for,
// also after a failure: a reply that is not taken stays queued in libxcb.
class ReplyBatch {
public:
    explicit ReplyBatch(XcbConnection& connection, double timeout = defaultRoundTripTimeout)
        : connection_(connection),
          deadline_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(timeout))) {}

    // The reply, or null: then `gone` is set when the server answered with an error (the
    // window went), and the batch counts as failed when it did not answer in time.
    template <class Reply>
    ReplyPtr<Reply> take(unsigned int sequence, bool& gone) {
        std::uint8_t error = 0;
        auto answer = connection_.reply<Reply>(sequence, left(), &error);
        if (!answer) {
            if (error != 0) {
                gone = true;
            } else {
                failed_ = true;
            }
        }
        return answer;
    }
    template <class Reply>
    ReplyPtr<Reply> take(unsigned int sequence) {
        bool gone = false;
        auto answer = take<Reply>(sequence, gone);
        if (gone) failed_ = true;
        return answer;
    }

    // A property's reply; null also when the window has no such property.
    ReplyPtr<xcb_get_property_reply_t> property(unsigned int sequence, bool& gone) {
        auto answer = take<xcb_get_property_reply_t>(sequence, gone);
        if (answer && answer->type == XCB_ATOM_NONE) answer.reset();
        return answer;
    }
    ReplyPtr<xcb_get_property_reply_t> property(unsigned int sequence) {
        auto answer = take<xcb_get_property_reply_t>(sequence);
        if (answer && answer->type == XCB_ATOM_NONE) answer.reset();
        return answer;
    }

    // Some reply did not come in time, or a reply that had to come failed.
    bool failed() const { return failed_; }

private:
    double left() const {
        // After a failure the rest is only collected, not waited for.
        if (failed_) return 0;
        const double seconds = std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count();
        return std::max(0.0, seconds);
    }

    XcbConnection& connection_;
    std::chrono::steady_clock::time_point deadline_;
    bool failed_ = false;
};

// Asks for a property (any type), up to `longs` 32-bit units, without waiting.
inline unsigned int askProperty(XcbConnection& connection, xcb_window_t window, xcb_atom_t property,
                                std::uint32_t longs = XcbConnection::wholeProperty) {
    return xcb_get_property(connection.raw(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs).sequence;
}

// Asks for a property a client sets on its own window, as far as the readers take it.
inline unsigned int askClientProperty(XcbConnection& connection, xcb_window_t window, xcb_atom_t property) {
    return askProperty(connection, window, property, XcbConnection::clientPropertyLongs);
}

}  // namespace platform::x11
