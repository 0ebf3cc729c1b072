#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <QColor>
#include <QSize>

#include "Platform/ManualScheduler.h"
#include "Platform/OffscreenWindowContents.h"

namespace platform::sim {

// Kept pictures the test lays down, each a fill of its colour at the size chosen. A read
// may fail as scripted; every read is counted with its virtual time. Thread-safe.
class SimOffscreenContents final : public OffscreenWindowContents {
public:
    struct Read {
        std::uint32_t window = 0;
        double began = 0;

        friend bool operator==(const Read&, const Read&) = default;
    };

    explicit SimOffscreenContents(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    bool accessAllowed() override;
    QImage lastContents(std::uint32_t window) override;

    void setAccessAllowed(bool allowed);
    void keep(std::uint32_t window, QSize size, QColor colour);
    void forget(std::uint32_t window);
    // The next `count` reads of the window find nothing.
    void failReads(std::uint32_t window, int count);

    std::vector<Read> reads() const;

private:
    struct Kept {
        QSize size;
        QColor colour;
    };

    ManualScheduler& scheduler_;
    mutable std::mutex mutex_;
    bool allowed_ = true;
    std::map<std::uint32_t, Kept> kept_;
    std::map<std::uint32_t, int> failures_;
    std::vector<Read> reads_;
};

}  // namespace platform::sim
