#pragma once

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/fileops/FaultPoints.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zavorovu::test {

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

// Runs the loop; a child that passes other points than the children before it (the
// operation or its fixture depends on the clock, chance or directory order) fails the
// test where the paths part.
CrashLoopOutcome runCrashLoop(const CrashLoop& loop);

// A FailingFileSystem::beforeCall that makes each call a fault point named after it,
// except that of a run of writes only the first `pieces` count: a record holds decimal
// times and inode numbers, so its length, and with it the number of short writes,
// changes from one fresh fixture to the next.
std::function<void(FileSystemCall)> callPoints(FaultPoints& points, std::size_t pieces = 4);

// Counts and names the points reached, for tests that run an operation in-process.
class RecordingFaultPoints final : public FaultPoints {
public:
    void reach(std::string_view name) override { reached.emplace_back(name); }
    std::vector<std::string> reached;
};

}  // namespace zavorovu::test
