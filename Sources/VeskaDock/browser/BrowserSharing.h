#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskaDock/browser/BrowserInteractionContext.h"
#include "VeskaDock/browser/ShareService.h"

class QAction;

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// The Share row of the browser's context menu for the selected files, offered only
// while the request is the same, still allowed and its files still there. Reports each
// step of a row's life to its observer. Main thread.
class BrowserSharing final : public SharePickerDelegate {
public:
    // Kind ("prepared", "services", "chosen", "cancelled", "closed"), the row's URLs and a number.
    using Event = std::function<void(std::string_view kind, const std::vector<std::string>& urls, int number)>;

    static constexpr std::string_view title = "共享…";

    BrowserSharing(ShareService& service, zavorovu::FileSystem& fileSystem, BrowserInteractionContext context);
    ~BrowserSharing() override;
    BrowserSharing(const BrowserSharing&) = delete;
    BrowserSharing& operator=(const BrowserSharing&) = delete;

    // The row for `urls`, or none: the menu then shows a disabled row titled "共享…".
    std::unique_ptr<QAction> menuItem(const std::vector<std::string>& urls, BrowserInteractionContext context,
                                      Event event);
    // Ends the open row, if any.
    void close();

    const SharePicker* picker() const { return picker_.get(); }

    std::vector<std::string> sharingServices(const SharePicker& picker, const std::vector<std::string>& items,
                                             const std::vector<std::string>& proposed) override;
    void didChoose(const SharePicker& picker, const std::optional<std::string>& service) override;

private:
    bool allExist(const std::vector<std::string>& urls) const;

    ShareService& service_;
    zavorovu::FileSystem& fileSystem_;
    std::unique_ptr<SharePicker> picker_;
    std::unique_ptr<SharePicker> finished_;
    std::vector<std::string> urls_;
    BrowserInteractionContext context_;
    Event event_;
};

}  // namespace veskadock
