#pragma once

#include "ZavoRovu/fileops/FaultPoints.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zavorovu::testing {

// Runs an operation in forked children, the n-th child ending with _exit at the n-th
// fault point it reaches (no destructors, no flushes: as a crash), for n = 1, 2, ...
// until a child runs to the end. After each child the parent runs `check`, which
// recovers and tests the invariants with gtest assertions.
struct CrashLoop {
    // Builds a fresh fixture before each child (in the parent).
    std::function<void()> setUp;
    // The operation, in the child. Throwing counts as an outcome of its own.
    std::function<void(FaultPoints&)> operation;
    // In the parent after each child. `point` is the name the child stopped at, or
    // empty when it ran to the end.
    std::function<void(const std::string& point)> check;
    // A guard against an operation that never ends.
    std::size_t maxPoints = 10000;
};

struct CrashLoopOutcome {
    std::vector<std::string> points;  // every point the children stopped at, in order
    bool completed = false;           // the last child ran to the end without throwing
    std::string failure;              // the last child's exception text, if it threw
};

CrashLoopOutcome runCrashLoop(const CrashLoop& loop);

// Counts and names the points reached, for tests that run an operation in-process.
class RecordingFaultPoints final : public FaultPoints {
public:
    void reach(std::string_view name) override { reached.emplace_back(name); }
    std::vector<std::string> reached;
};

}  // namespace zavorovu::testing
