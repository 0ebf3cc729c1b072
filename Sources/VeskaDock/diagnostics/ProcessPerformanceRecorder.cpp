#include "VeskaDock/diagnostics/ProcessPerformanceRecorder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "Platform/Scheduler.h"
#include "Platform/linux/ProcessUsage.h"

namespace veskadock {

ProcessPerformanceRecorder::ProcessPerformanceRecorder(
    platform::Scheduler& scheduler, bool allowed,
    std::function<std::optional<zavorovu::ProcessPerformanceSample>()> read, std::function<double()> date)
    : scheduler_(scheduler), allowed_(allowed), history_(std::move(read), std::move(date)) {}

void ProcessPerformanceRecorder::start() {
    if (!allowed_ || sampling_) return;
    sampling_ = true;
    history_.sample();
    // The timer is this object's own member: it never fires after the recorder is gone.
    timer_ = scheduler_.every(interval, "diagnostics.performance", [this] { history_.sample(); });
}

void ProcessPerformanceRecorder::stop() {
    timer_.cancel();
    sampling_ = false;
}

namespace {

// power-profiles-daemon's active profile, asked with a short bound: false without it.
bool powerSaverProfile() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles",
                                                       "org.freedesktop.DBus.Properties", "Get");
    call << QString("net.hadess.PowerProfiles") << QString("ActiveProfile");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 100);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().front().value<QDBusVariant>().variant().toString() == "power-saver";
}

}  // namespace

std::function<std::optional<zavorovu::ProcessPerformanceSample>()> nativeProcessPerformance(
    std::function<double()> date) {
    return [date = std::move(date)]() -> std::optional<zavorovu::ProcessPerformanceSample> {
        auto sample = platform::x11::readOwnProcessUsage(date());
        if (sample) sample->lowPowerMode = powerSaverProfile();
        return sample;
    };
}

}  // namespace veskadock
