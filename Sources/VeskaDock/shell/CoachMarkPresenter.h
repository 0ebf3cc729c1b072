#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "VeskaDock/shell/CoachMarks.h"

namespace platform {
class Displays;
}

namespace veskadock {

// Shows one coach-mark card at a time beside a Dock, in a panel that never takes the
// activation. A card stays until one of its buttons is used, another card is shown or
// `close()` is called. Main thread only.
class CoachMarkPresenter final {
public:
    CoachMarkPresenter(platform::Displays& displays, bool backgroundTest);
    ~CoachMarkPresenter();

    // Replaces any card on screen. `primary` runs after the card closed.
    void show(CoachMark::Kind kind, const CoachMark::Anchor& anchor, std::function<void()> primary = {},
              bool displayAboveOrBelow = false);
    void close();

    // The panel on screen, if any.
    QWidget* panel() const { return panel_.data(); }

private:
    platform::Displays& displays_;
    bool backgroundTest_;
    QPointer<QWidget> panel_;
    std::shared_ptr<CoachMarkPresenter*> self_ = std::make_shared<CoachMarkPresenter*>(this);
};

}  // namespace veskadock
