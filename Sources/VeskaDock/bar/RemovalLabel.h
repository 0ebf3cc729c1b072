#pragma once

#include <memory>
#include <optional>

#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Displays;
}

namespace veskadock {

// The "Remove" label over an icon held in the removal zone: a window the pointer goes
// through, centred on the pointer with its lower edge 34 pt above it. Main thread.
class RemovalLabel {
public:
    static constexpr double rise = 34;

    explicit RemovalLabel(platform::Displays& displays);
    ~RemovalLabel();
    RemovalLabel(const RemovalLabel&) = delete;
    RemovalLabel& operator=(const RemovalLabel&) = delete;

    // Shows it above that screen point, or hides it (none).
    void show(std::optional<zavorovu::Point> pointer);
    bool shown() const;
    // Its frame in screen space for a label of that size over that pointer.
    static zavorovu::Rect frame(zavorovu::Point pointer, double width, double height);

private:
    class View;
    platform::Displays& displays_;
    std::unique_ptr<View> view_;
};

}  // namespace veskadock
