// The "text/uri-list" of a drop, as any other program may hand it over. A drop carries
// all of its files or none: either every address is a local file (and the count is
// within the limit) and each is read, in order, or no file is taken. Each path read,
// written back as an address, reads as the same path, and a list written of the
// addresses reads as the same list.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "ZavoRovu/foundation/FileUrl.h"

#include <QByteArray>
#include <QMetaType>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using wharfline::fuzz::require;

// Every byte but the unreserved ones and "/" escaped.
std::string fileAddress(std::string_view path) { return "file://" + wharfline::fuzz::percentEscaped(path, true); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A drop from another program, as the platform hands it over: the list's bytes as they
// came. (QMimeData::setData would read them into URLs and write those back, other bytes.)
class ForeignDrop final : public QMimeData {
public:
    explicit ForeignDrop(std::string_view list) : list_(list.data(), static_cast<qsizetype>(list.size())) {}

    QStringList formats() const override { return {type()}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == type(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        return mimeType == type() ? QVariant(list_) : QVariant();
    }

private:
    static QString type() { return QStringLiteral("text/uri-list"); }

    QByteArray list_;
};

veskadock::DockDropInfo dropOf(std::string_view list) {
    const ForeignDrop mime(list);
    return veskadock::dropInfo(mime, zavorovu::DragOrigin::elsewhere);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list = wharfline::fuzz::bytesOf(data, size);
    const std::vector<std::string_view> entries = zavorovu::uriListEntries(list);
    std::string rewritten;
    for (const std::string_view entry : entries) {
        require(!entry.empty() && entry.front() != '#', "an entry is no blank line and no comment");
        require(entry.find('\n') == std::string_view::npos && !isBlank(entry.front()) && !isBlank(entry.back()),
                "an entry is one line without blanks around it");
        rewritten.append(entry).append("\r\n");
    }
    require(zavorovu::uriListEntries(rewritten) == entries, "a list written of the entries reads as them");

    std::vector<std::optional<std::string>> paths;
    for (const std::string_view entry : entries) {
        paths.push_back(zavorovu::localFilePath(entry));
        if (!paths.back()) continue;
        const std::string& path = *paths.back();
        require(path.starts_with('/') && path.find('\0') == std::string::npos, "a path is absolute and holds no NUL");
        require(zavorovu::localFilePath(fileAddress(path)) == path, "a path written as an address reads back");
    }

    const veskadock::DockDropInfo drop = dropOf(list);
    require(drop.hasFiles == !entries.empty() && drop.fileCount == entries.size(), "a drop counts every entry");
    require(drop.files.empty() || drop.files.size() == drop.fileCount, "a drop takes all of its files or none");
    bool allLocal = entries.size() <= veskadock::ItemDrop::maximumFiles;
    for (const auto& path : paths) allLocal = allLocal && path.has_value();
    require(allLocal == (!drop.files.empty() || entries.empty()), "a drop of local files only takes them all");
    for (std::size_t index = 0; index < drop.files.size(); ++index)
        require(drop.files[index] == *paths[index], "a drop takes its files in order");

    std::string addresses;
    for (const std::string& file : drop.files) addresses += fileAddress(file) + "\r\n";
    require(dropOf(addresses).files == drop.files, "a list written of a drop's files is the same drop");
    return 0;
}
