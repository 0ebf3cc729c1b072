#include "VeskaDock/browser/QtPasteboard.h"

#include <QClipboard>
#include <QMimeData>

#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/foundation/UnicodeText.h"

namespace veskadock {

namespace {

constexpr const char* uriList = "text/uri-list";
// A file manager's list: "copy" or "cut" on the first line, then one address a line.
constexpr const char* copiedFiles = "x-special/gnome-copied-files";

std::vector<std::string> lines(const QByteArray& bytes) {
    std::vector<std::string> result;
    for (const std::string_view entry : zavorovu::uriListEntries(std::string_view(bytes.constData(), bytes.size())))
        result.emplace_back(entry);
    return result;
}

}  // namespace

QtPasteboard::QtPasteboard(QClipboard& clipboard) : clipboard_(clipboard) {
    // Our own writes count as they are made; the desktop may announce them later, and
    // while the content is ours such an announcement is no change by anybody else.
    changed_ = QObject::connect(&clipboard_, &QClipboard::dataChanged, [this] {
        if (!clipboard_.ownsClipboard()) ++changes_;
    });
}

QtPasteboard::~QtPasteboard() { QObject::disconnect(changed_); }

std::optional<std::size_t> QtPasteboard::itemCount() const { return urls().size(); }

std::vector<std::string> QtPasteboard::urls() const {
    const QMimeData* data = clipboard_.mimeData(QClipboard::Clipboard);
    if (!data) return {};
    if (data->hasFormat(uriList)) return lines(data->data(uriList));
    if (data->hasFormat(copiedFiles)) {
        std::vector<std::string> listed = lines(data->data(copiedFiles));
        if (!listed.empty() && (listed.front() == "copy" || listed.front() == "cut")) listed.erase(listed.begin());
        return listed;
    }
    return {};
}

bool QtPasteboard::writeURLs(const std::vector<std::string>& urls) {
    // A file manager that reads only its own list pastes from it; a copy there, also for a
    // cut of ours, which only our own paste moves.
    QByteArray list, text, copied = "copy";
    for (const std::string& url : urls) {
        list += QByteArray::fromStdString(url) + "\r\n";
        copied += "\n" + QByteArray::fromStdString(url);
        if (const auto path = zavorovu::localFilePath(url))
            text += (text.isEmpty() ? "" : "\n") + QByteArray::fromStdString(*path);
    }
    auto* data = new QMimeData;
    data->setData(uriList, list);
    data->setData(copiedFiles, copied);
    data->setData("text/plain;charset=utf-8", text);
    data->setData("text/plain", text);
    ++changes_;
    clipboard_.setMimeData(data, QClipboard::Clipboard);
    const QMimeData* back = clipboard_.mimeData(QClipboard::Clipboard);
    return back && back->data(uriList) == list;
}

bool QtPasteboard::writeText(const std::string& text) {
    // A path is bytes: they go as they are, offered as UTF-8 text only when they are that.
    const QByteArray bytes = QByteArray::fromStdString(text);
    auto* data = new QMimeData;
    if (zavorovu::unicode::isValidUtf8(text))
        data->setText(QString::fromUtf8(bytes));
    else
        data->setData("text/plain", bytes);
    ++changes_;
    clipboard_.setMimeData(data, QClipboard::Clipboard);
    const QMimeData* back = clipboard_.mimeData(QClipboard::Clipboard);
    return back && back->data("text/plain") == bytes;
}

bool QtPasteboard::addString(const std::string& type, const std::string& value) {
    auto* data = new QMimeData;
    if (const QMimeData* current = clipboard_.mimeData(QClipboard::Clipboard))
        for (const QString& format : current->formats()) data->setData(format, current->data(format));
    const QByteArray bytes = QByteArray::fromStdString(value);
    data->setData(QString::fromStdString(type), bytes);
    ++changes_;
    clipboard_.setMimeData(data, QClipboard::Clipboard);
    return string(type) == value;
}

std::optional<std::string> QtPasteboard::string(const std::string& type) const {
    const QMimeData* data = clipboard_.mimeData(QClipboard::Clipboard);
    const QString format = QString::fromStdString(type);
    if (!data || !data->hasFormat(format)) return std::nullopt;
    return data->data(format).toStdString();
}

}  // namespace veskadock
