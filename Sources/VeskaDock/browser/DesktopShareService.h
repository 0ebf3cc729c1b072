#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VeskaDock/browser/ShareService.h"

namespace veskadock {

class NearbyDevices;

// Sharing as a Linux desktop offers it: an e-mail with the files attached, through the
// desktop's mail composer (xdg-email), and each device nearby that the phone link can
// send them to; no device, no row for one. The picker's row opens a submenu of these.
class DesktopShareService final : public ShareService {
public:
    // Starts a program with its arguments, as bytes; true once it runs.
    using Start = std::function<bool(const std::vector<std::string>& argv)>;
    // Tells the user a failure.
    using Tell = std::function<void(const std::string& message)>;

    static constexpr std::string_view email = "email";
    static constexpr std::string_view devicePrefix = "device:";
    static constexpr std::string_view emailTitle = "电子邮件";

    // `nearby` may be none, and outlives the service.
    DesktopShareService(Start start, NearbyDevices* nearby, Tell tell);

    std::unique_ptr<SharePicker> picker(const std::vector<std::string>& urls) override;

    // What xdg-email is given to attach the files of these URLs; none when one names no
    // local file.
    static std::optional<std::vector<std::string>> emailCommand(const std::vector<std::string>& urls);

private:
    Start start_;
    NearbyDevices* nearby_;
    Tell tell_;
};

}  // namespace veskadock
