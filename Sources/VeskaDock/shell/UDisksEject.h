#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDBusConnection>

namespace veskadock {

// Ejects a mounted volume through UDisks2 on the system bus: its file system is unmounted,
// then its drive is ejected, or powered off where the drive offers that and no eject. A
// volume UDisks2 does not know (a network or user-space mount), or a bus without UDisks2,
// is handed to `fallback`. Blocking calls with a bound: call it off the main thread.
class UDisksEject {
public:
    using Fallback = std::function<std::optional<std::string>(const std::string& volume)>;

    // What UDisks2 tells of the device a volume is mounted from.
    struct Device {
        bool hintSystem = false;
        bool hintIgnore = false;
        bool removable = false;
        bool ejectable = false;
        bool mediaRemovable = false;
    };

    // `mountTable`: the text of /proc/self/mountinfo now, none when it cannot be read.
    // `kept`: folders whose file systems are never offered for an eject (the home
    // folder, the data folder).
    UDisksEject(QDBusConnection bus, std::function<std::optional<std::string>()> mountTable, Fallback fallback,
                std::vector<std::string> kept = {});

    // What a dropped path is as a volume: true for the top of one that may be ejected,
    // false for the top of one that must stay (the root, a system or hidden device, a
    // fixed disk, the file system of a kept folder, a device UDisks2 cannot tell of);
    // none for a path that is no mount point. A network file system may be ejected.
    std::optional<bool> volumeRoot(const std::string& path) const;

    // The rule over what UDisks2 tells: a removable or ejectable device that is neither
    // a system device nor hidden from the user.
    static bool offersEject(const Device& device);

    // The reason the volume at this mount point could not be ejected; none once it went.
    std::optional<std::string> eject(const std::string& volume) const;

    // The block device a mount point is mounted from, by a mount table in the format of
    // /proc/self/mountinfo (the last mount there wins); none for a source that is no
    // device file.
    static std::optional<std::string> deviceOf(const std::string& volume, std::string_view mountinfo);

    // The number ("major:minor") of the file system a path lies on, by the mount table:
    // that of the deepest mount point above it.
    static std::optional<std::string> fileSystemOf(const std::string& path, std::string_view mountinfo);

    static constexpr int callTimeout = 30'000;  // ms; an unmount may flush a slow stick
    // Reads of what a device is happen while a drag hovers: UDisks2 answers them at once.
    static constexpr int readTimeout = 1'000;  // ms

private:
    std::optional<Device> deviceFacts(const std::string& device) const;

    QDBusConnection bus_;
    std::function<std::optional<std::string>()> mountTable_;
    Fallback fallback_;
    std::vector<std::string> kept_;
};

}  // namespace veskadock
