#pragma once

#include <QDBusConnection>
#include <QObject>

#include "VeskaDock/drops/NearbyDevices.h"

namespace veskadock {

// KDE Connect's daemon on the session bus: the paired, reachable devices it lists, and
// its share interface, which sends files to one of them. Nothing is started: where the
// daemon does not run, there are no devices. Main thread.
class KdeConnectDevices final : public NearbyDevices {
public:
    static constexpr const char* service = "org.kde.kdeconnect";

    explicit KdeConnectDevices(QDBusConnection bus);
    ~KdeConnectDevices() override;

    std::vector<Device> devices() override;
    void listDevices(std::function<void(std::vector<Device>)> done) override;
    void send(const std::string& device, const std::vector<std::string>& urls, Sent sent) override;

private:
    static QDBusMessage listCall();
    static std::vector<Device> listed(const QDBusMessage& reply);

    QDBusConnection bus_;
    // Parent of the replies still awaited: they do nothing once it is gone.
    QObject replies_;
};

}  // namespace veskadock
