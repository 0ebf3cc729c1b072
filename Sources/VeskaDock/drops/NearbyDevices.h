#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskadock {

namespace NearbyShareTexts {
inline constexpr std::string_view unavailable = "AirDrop 暂时无法接收这些文件，请检查文件后重试。";
inline constexpr std::string_view busy = "请先完成或取消当前 AirDrop 分享，再拖入其他文件。";
}  // namespace NearbyShareTexts

// Devices nearby that take files, as the desktop's phone link offers them: dropped files
// and the browser's Share row send through it. Main thread.
class NearbyDevices {
public:
    struct Device {
        std::string id;
        std::string name;

        friend bool operator==(const Device&, const Device&) = default;
    };
    // The error's text, none once the files went.
    using Sent = std::function<void(const std::optional<std::string>& error)>;

    virtual ~NearbyDevices() = default;

    // The paired devices in reach now; none where no link runs.
    virtual std::vector<Device> devices() = 0;
    // The same, handed to `listed` on the main thread once the link answered (or gave up),
    // so that a menu being built never waits for it. At once where nothing is asked.
    virtual void listDevices(std::function<void(std::vector<Device>)> listed) { listed(devices()); }
    // Sends the files ("file:" URLs) to the device; `sent` runs once, on the main thread.
    virtual void send(const std::string& device, const std::vector<std::string>& urls, Sent sent) = 0;
};

}  // namespace veskadock
