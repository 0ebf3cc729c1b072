/*
 * A button that shows the stored shortcut and, after a click, listens for a new one. While
 * recording_ is set, key presses go to ShortcutRecording::pressed, whose outcome decides whether
 * to keep listening, show a hint, store the shortcut or give up. Start and stop are paired: the
 * callback told true at the start is told false by stop or, failing that, by the destructor.
 */
#include "VeskaDock/settings/ShortcutRecorder.h"

#include <QKeyEvent>

#include "VeskaDock/settings/ShortcutRecording.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock {

ShortcutRecorder::ShortcutRecorder(DockStore& store, std::function<void(bool)> recording, QWidget* parent)
    : QPushButton(parent), store_(store), notify_(std::move(recording)) {
    setObjectName(QStringLiteral("shortcutRecorder"));
    setAccessibleName(QString::fromStdString(zavorovu::L("Show or hide all Docks")));
    connect(this, &QPushButton::clicked, this, [this] { recording_ ? stop() : start(); });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder() {
    // The hot keys come back however the button goes.
    if (recording_ && notify_) notify_(false);
}

void ShortcutRecorder::start() {
    if (recording_) return;
    recording_ = true;
    setText(QString::fromStdString(zavorovu::L("Type a shortcut…")));
    setFocus(Qt::OtherFocusReason);
    // Keys the window manager would take (Alt+Tab) come here too.
    if (isVisible()) grabKeyboard();
    if (notify_) notify_(true);
}

// Commit, cancel, a second click and lost focus all end here. recording_ is cleared first because
// refresh leaves the label alone while it is set.
void ShortcutRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    if (QWidget::keyboardGrabber() == this) releaseKeyboard();
    if (notify_) notify_(false);
    refresh();
}

void ShortcutRecorder::refresh() {
    if (recording_) return;
    const zavorovu::AppConfig& config = store_.config();
    // A negative key code means that no shortcut is set.
    if (config.shortcutKeyCode < 0) {
        setText(QString::fromStdString(zavorovu::L("None")));
        return;
    }
    const ShortcutRecording::Shortcut shown{config.shortcutKeyCode,
                                            zavorovu::AppPreferences::globalShortcutModifiers(config.preferences)};
    setText(QString::fromStdString(ShortcutRecording::text(shown)));
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!recording_) return QPushButton::keyPressEvent(event);
    event->accept();
    const ShortcutRecording::Result result = ShortcutRecording::pressed(
        event->nativeVirtualKey(), platform::modifierFlags(event->modifiers()), event->isAutoRepeat());
    // Still listening: the label and the keyboard grab stay as they are.
    if (result.outcome == ShortcutRecording::Outcome::wait) return;
    if (result.outcome == ShortcutRecording::Outcome::hint) {
        setText(QString::fromStdString(zavorovu::L("请加入 ⌘ / ⌃ / ⌥ 修饰键")));
        return;
    }
    if (result.outcome == ShortcutRecording::Outcome::commit) {
        const ShortcutRecording::Shortcut chosen = result.shortcut;
        // Key code and modifiers change in one mutate call, so no edit holds the new key with the
        // old modifiers. The modifiers are stored as decimal text.
        store_.mutate([chosen](zavorovu::AppConfig& config) {
            config.shortcutKeyCode = chosen.keyCode;
            config.preferences.insert_or_assign("globalShortcutModifiers", std::to_string(chosen.modifiers));
        });
    }
    // Reached by commit and cancel alike; refresh then shows what the store holds, which after a
    // cancel is the earlier shortcut.
    stop();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    // Listening ends with the focus: a grab that outlived the window would keep the keys.
    if (recording_ && !hasFocus()) stop();
}

}  // namespace veskadock
