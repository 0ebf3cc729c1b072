#pragma once

#include <array>
#include <functional>

#include <QDBusConnection>
#include <QObject>

#include "Platform/SleepWake.h"
#include "Platform/Subscribers.h"

namespace platform::x11 {

// Sleep and wake of the machine from systemd-logind: the PrepareForSleep signal of its
// manager, true before the machine sleeps, false once it woke. A signal counts only
// from the owner of logind's bus name. Without a bus, or without logind on it, nothing
// is heard and nothing fails.
//
// The displays: Linux announces no display sleep. DPMS states can only be polled, and
// a screen saver's blanking is not the displays' power, so screensDidSleep and
// screensDidWake are never sent.
class LogindSleepWake final : public QObject, public SleepWake {
    Q_OBJECT

public:
    // `bus`: the system bus. Main thread.
    explicit LogindSleepWake(QDBusConnection bus);
    ~LogindSleepWake() override;

    Cancellable observe(SleepWakeEvent event, std::function<void()> observer) override;

    // Whether the signal is subscribed (false without a bus).
    bool isListening() const { return listening_; }

private slots:
    void prepareForSleep(bool sleeping);

private:
    using Observers = Subscribers<std::function<void()>>;

    void send(SleepWakeEvent event);

    QDBusConnection bus_;
    bool listening_ = false;
    std::array<Observers, 4> observers_;
};

}  // namespace platform::x11
