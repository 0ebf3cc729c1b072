#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;

namespace veskadock {

class SharePicker;

// What a sharing picker asks of whoever shows it.
class SharePickerDelegate {
public:
    virtual ~SharePickerDelegate() = default;
    // The services to offer for `items` (the picker's "file:" URLs) among those the
    // platform proposes.
    virtual std::vector<std::string> sharingServices(const SharePicker& picker, const std::vector<std::string>& items,
                                                     const std::vector<std::string>& proposed) = 0;
    // The picker finished: with the chosen service, or none.
    virtual void didChoose(const SharePicker& picker, const std::optional<std::string>& service) = 0;
};

// One picker of the platform's sharing services for a set of files.
class SharePicker {
public:
    virtual ~SharePicker() = default;
    // The platform's own menu row that opens the picker.
    virtual std::unique_ptr<QAction> menuItem() = 0;
    virtual void setDelegate(SharePickerDelegate* delegate) = 0;
    virtual void close() = 0;
};

// The platform's sharing of files.
class ShareService {
public:
    virtual ~ShareService() = default;
    // A picker for the "file:" URLs; none where the platform shares nothing.
    virtual std::unique_ptr<SharePicker> picker(const std::vector<std::string>& urls) = 0;
};

// Linux desktops have no sharing picker: nothing is offered, and the menu shows its
// disabled row in place of one.
class NoShareService final : public ShareService {
public:
    std::unique_ptr<SharePicker> picker(const std::vector<std::string>&) override { return nullptr; }
};

}  // namespace veskadock
