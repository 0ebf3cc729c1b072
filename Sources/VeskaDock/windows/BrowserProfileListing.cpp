/*
 * Builds the job that reads a browser's profiles on a serial queue and hands the result to the
 * caller's callback, and picks the row text for when there is nothing to list.
 */
#include "VeskaDock/windows/BrowserProfileListing.h"

#include "Platform/SerialQueue.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

BrowserProfileListing::Read browserProfileRead(platform::SerialQueue& queue, ChromiumProfileDirectory directory,
                                               ChromiumProfileDirectory::Identify identify) {
    // The queue is captured by reference, so it must outlive the returned function; the directory
    // and the identifier are owned by it.
    return [&queue, directory = std::move(directory), identify = std::move(identify)](
               const BrowserProfileRequest& request, std::function<void(BrowserProfileReadResult)> done) {
        queue.async(
            [directory, identify, request] {
                const std::optional<std::string> id = identify ? identify(request.application) : std::nullopt;
                const std::optional<ChromiumBrowser> browser = id ? ChromiumBrowser::matching(*id) : std::nullopt;
                if (!browser || *browser != request.browser) return BrowserProfileReadResult::unavailable();
                try {
                    return BrowserProfileReadResult::ready(directory.inventory(*browser).profiles);
                } catch (...) {
                    // `inventory` throws both its own error type and `std::system_error`; catching
                    // everything turns each into an ordinary result for `done`.
                    return BrowserProfileReadResult::unavailable();
                }
            },
            std::move(done));
    };
}

std::string browserProfilePlaceholder(const std::optional<BrowserProfileReadResult>& result) {
    if (!result) return zavorovu::L("正在读取配置档案…");
    if (!result->available) return zavorovu::L("无法读取，请先打开浏览器后重试");
    return zavorovu::L("没有可用的配置档案");
}

}  // namespace veskadock
