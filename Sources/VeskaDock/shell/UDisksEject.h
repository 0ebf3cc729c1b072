#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QDBusConnection>

namespace veskadock {

// Ejects a mounted volume through UDisks2 on the system bus: its file system is unmounted,
// then its drive is ejected, or powered off where the drive offers that and no eject. A
// volume UDisks2 does not know (a network or user-space mount), or a bus without UDisks2,
// is handed to `fallback`. Blocking calls with a bound: call it off the main thread.
class UDisksEject {
public:
    using Fallback = std::function<std::optional<std::string>(const std::string& volume)>;

    // `mountTable`: the text of /proc/self/mountinfo now, none when it cannot be read.
    UDisksEject(QDBusConnection bus, std::function<std::optional<std::string>()> mountTable, Fallback fallback);

    // The reason the volume at this mount point could not be ejected; none once it went.
    std::optional<std::string> eject(const std::string& volume) const;

    // The block device a mount point is mounted from, by a mount table in the format of
    // /proc/self/mountinfo (the last mount there wins); none for a source that is no
    // device file.
    static std::optional<std::string> deviceOf(const std::string& volume, std::string_view mountinfo);

    static constexpr int callTimeout = 30'000;  // ms; an unmount may flush a slow stick

private:
    QDBusConnection bus_;
    std::function<std::optional<std::string>()> mountTable_;
    Fallback fallback_;
};

}  // namespace veskadock
