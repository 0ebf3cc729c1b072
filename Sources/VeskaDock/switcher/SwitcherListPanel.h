#pragma once

#include <memory>

#include "VeskaDock/switcher/SwitcherController.h"
#include "VeskaDock/switcher/SwitcherToast.h"

class QWidget;

namespace platform {
class Displays;
}  // namespace platform

namespace veskadock {

// The switcher's window until its views come: a plain list of the items, the selected
// one marked, centred on the display it opened on. It never takes the focus (the
// keyboard is held while it is up) and the window manager does not manage it.
class SwitcherListPanel final : public SwitcherPanel {
public:
    explicit SwitcherListPanel(const platform::Displays& displays);
    ~SwitcherListPanel() override;

    void show(const SwitcherState& state, const zavorovu::Rect& frame) override;
    void update(const SwitcherState& state) override;
    void hide() override;

    QWidget* window() const;

private:
    class Window;

    const platform::Displays& displays_;
    std::unique_ptr<Window> window_;
    zavorovu::Rect frame_{};
};

// The toast's window until its view comes: the message in a plain box, an Undo button
// when there is one; never takes the focus.
class SwitcherToastWindow final : public SwitcherToastSurface {
public:
    explicit SwitcherToastWindow(const platform::Displays& displays);
    ~SwitcherToastWindow() override;

    void show(const std::string& message, std::function<void()> undo, const zavorovu::Rect& frame) override;
    void hide() override;

private:
    class Window;

    const platform::Displays& displays_;
    std::unique_ptr<Window> window_;
};

}  // namespace veskadock
