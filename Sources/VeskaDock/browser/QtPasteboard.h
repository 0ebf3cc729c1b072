#pragma once

#include <QMetaObject>

#include "VeskaDock/browser/BrowserClipboard.h"

class QClipboard;

namespace veskadock {

// The desktop's clipboard: files as a "text/uri-list", as a file manager's own list of
// copied files (always a copy) and with their paths as plain text beside it. A file
// manager's list is read too, a cut there being a copy to us. Every write is read back
// before it counts as done.
class QtPasteboard final : public Pasteboard {
public:
    explicit QtPasteboard(QClipboard& clipboard);
    ~QtPasteboard() override;
    QtPasteboard(const QtPasteboard&) = delete;
    QtPasteboard& operator=(const QtPasteboard&) = delete;

    std::string name() const override { return "clipboard"; }
    std::int64_t changeCount() const override { return changes_; }
    std::optional<std::size_t> itemCount() const override;
    std::vector<std::string> urls() const override;
    bool writeURLs(const std::vector<std::string>& urls) override;
    bool writeText(const std::string& text) override;
    bool addString(const std::string& type, const std::string& value) override;
    std::optional<std::string> string(const std::string& type) const override;

private:
    QClipboard& clipboard_;
    std::int64_t changes_ = 0;
    QMetaObject::Connection changed_;
};

}  // namespace veskadock
