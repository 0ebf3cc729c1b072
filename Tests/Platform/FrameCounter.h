#pragma once

// Placed as a local in a test coroutine, it counts the frames still alive.
struct FrameCounter {
    explicit FrameCounter(int& live) : live(live) { ++live; }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;
    ~FrameCounter() { --live; }
    int& live;
};
