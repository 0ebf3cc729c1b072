/*
 * Keeps at most one open share picker, together with the URLs, context and observer it was made
 * for. menuItem opens it, the picker calls back through sharingServices and didChoose, and either
 * didChoose or close ends it. Callbacks from a picker other than the open one are ignored.
 * Permission and the files' presence are checked when the row is made and again when services are
 * asked for, since either may change in between.
 */
#include "VeskaDock/browser/BrowserSharing.h"

#include <QAction>

#include <fcntl.h>

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {
namespace {

// The standardized path a "file:" URL names; none for any other address.
std::optional<std::string> standardized(const std::string& url) {
    std::optional<std::string> path = zavorovu::localFilePath(url);
    if (!path) return std::nullopt;
    return zavorovu::standardizedPath(*path);
}

}  // namespace

BrowserSharing::BrowserSharing(ShareService& service, zavorovu::FileSystem& fileSystem,
                               BrowserInteractionContext context)
    : service_(service), fileSystem_(fileSystem), context_(std::move(context)) {}

// Detaches before closing so the picker cannot call back into an object being destroyed; unlike
// close(), this reports no event.
BrowserSharing::~BrowserSharing() {
    if (picker_) {
        picker_->setDelegate(nullptr);
        picker_->close();
    }
}

bool BrowserSharing::allExist(const std::vector<std::string>& urls) const {
    for (const std::string& url : urls) {
        const std::optional<std::string> path = zavorovu::localFilePath(url);
        if (!path) return false;
        // Any std::system_error from the lookup counts as absent, not just a missing file.
        try {
            fileSystem_.status(AT_FDCWD, *path, 0);
        } catch (const std::system_error&) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<QAction> BrowserSharing::menuItem(const std::vector<std::string>& urls,
                                                  BrowserInteractionContext context, Event event) {
    // The former row ends first, and its own observer hears "closed", even if the new request is
    // then refused.
    close();
    if (!context.permits(BrowserNativeAction::share, urls)) return nullptr;
    if (!allExist(urls)) return nullptr;
    // A picker kept by didChoose can go now, as a new request means its callback is over.
    finished_.reset();
    std::unique_ptr<SharePicker> made = service_.picker(urls);
    if (!made) return nullptr;
    urls_ = urls;
    context_ = std::move(context);
    event_ = std::move(event);
    picker_ = std::move(made);
    picker_->setDelegate(this);
    if (event_) event_("prepared", urls_, 0);
    std::unique_ptr<QAction> row = picker_->menuItem();
    if (row) row->setText(QString::fromStdString(zavorovu::L(title)));
    return row;
}

void BrowserSharing::close() {
    if (!picker_) return;
    // The members are emptied before the picker and the observer are called, so a nested close()
    // finds nothing open and "closed" is reported once.
    std::unique_ptr<SharePicker> closing = std::move(picker_);
    closing->setDelegate(nullptr);
    closing->close();
    const std::vector<std::string> urls = std::exchange(urls_, {});
    const Event event = std::exchange(event_, {});
    if (event) event("closed", urls, 0);
}

std::vector<std::string> BrowserSharing::sharingServices(const SharePicker& picker,
                                                         const std::vector<std::string>& items,
                                                         const std::vector<std::string>& proposed) {
    if (!picker_ || &picker != picker_.get()) return {};
    if (!context_.permits(BrowserNativeAction::share, urls_) || !allExist(urls_)) return {};
    if (items.size() != urls_.size()) return {};
    // Items must match the stored URLs pair by pair in the same order; standardizing lets two
    // spellings of one path agree, while an address that is no local file refuses the whole
    // request.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto item = standardized(items[i]), stored = standardized(urls_[i]);
        if (!item || !stored || *item != *stored) return {};
    }
    if (event_) event_("services", urls_, int(proposed.size()));
    return proposed;
}

void BrowserSharing::didChoose(const SharePicker& picker, const std::optional<std::string>& service) {
    if (!picker_ || &picker != picker_.get()) return;
    // Reported while urls_ and event_ still hold the row's values; the number is 1 for a chosen
    // service and 0 for a cancel.
    if (event_) event_(service ? "chosen" : "cancelled", urls_, service ? 1 : 0);
    // The picker ends by itself and is not asked to close; it may be the caller, so it is
    // kept until the next row.
    finished_ = std::move(picker_);
    finished_->setDelegate(nullptr);
    urls_.clear();
    event_ = {};
}

}  // namespace veskadock
