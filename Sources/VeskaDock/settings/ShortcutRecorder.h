#pragma once

#include <functional>

#include <QPushButton>

namespace veskadock {

class DockStore;

// The button of the shortcut that shows or hides all Docks: it shows the shortcut; a
// click listens for a new one, which it writes as one edit. While it listens the
// application's own hot keys are let go, so the keys pressed reach it. Main thread.
class ShortcutRecorder final : public QPushButton {
    Q_OBJECT

public:
    // `recording`: told when listening starts and stops; none: nothing is told.
    ShortcutRecorder(DockStore& store, std::function<void(bool)> recording, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool recording() const { return recording_; }
    void start();
    void stop();
    // Shows the stored shortcut (unless listening).
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    DockStore& store_;
    std::function<void(bool)> notify_;
    bool recording_ = false;
};

}  // namespace veskadock
