/*
 * Relays logind's sleep signal from the system bus to observers kept in one list per event.
 */
#include "Platform/linux/LogindSleepWake.h"

#include <utility>

namespace platform::x11 {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString prepareForSleepSignal = QStringLiteral("PrepareForSleep");

}  // namespace

LogindSleepWake::LogindSleepWake(QDBusConnection bus) : bus_(std::move(bus)) {
    // Without a bus listening_ stays false; observers can still be added, but no signal will reach
    // them.
    if (!bus_.isConnected()) return;
    // With the service name, Qt delivers the signal only from the name's owner, and
    // follows the name when logind starts or restarts later.
    listening_ = bus_.connect(logindService, logindPath, managerInterface, prepareForSleepSignal, this,
                              SLOT(prepareForSleep(bool)));
}

// Only a subscription that succeeded is undone, with the same arguments that made it.
LogindSleepWake::~LogindSleepWake() {
    if (listening_)
        bus_.disconnect(logindService, logindPath, managerInterface, prepareForSleepSignal, this,
                        SLOT(prepareForSleep(bool)));
}

Cancellable LogindSleepWake::observe(SleepWakeEvent event, std::function<void()> observer) {
    // The event's value is the index into the four lists, so it has to stay within 0 to 3; send
    // relies on the same mapping.
    return observers_[static_cast<std::size_t>(event)].add(std::move(observer));
}

void LogindSleepWake::prepareForSleep(bool sleeping) {
    send(sleeping ? SleepWakeEvent::willSleep : SleepWakeEvent::didWake);
}

void LogindSleepWake::send(SleepWakeEvent event) {
    observers_[static_cast<std::size_t>(event)].forEach([](const std::function<void()>& observer) {
        observer();
        return true;
    });
}

}  // namespace platform::x11
