#include "VeskaDock/browser/BrowserThumbnails.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>
#include <cctype>
#include <set>

#include "Platform/IconProvider.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/BoundedFiles.h"

namespace veskadock {

BrowserThumbnails::BrowserThumbnails(platform::SerialQueue& reads, std::string cacheHome, Thumbnailer* thumbnailer)
    : reads_(reads),
      cacheHome_(std::move(cacheHome)),
      thumbnailer_(thumbnailer),
      self_(std::make_shared<BrowserThumbnails*>(this)) {}

BrowserThumbnails::~BrowserThumbnails() = default;

bool BrowserThumbnails::wanted(const zavorovu::BrowserEntry& entry) {
    if (entry.directory) return false;
    const auto dot = entry.name.rfind('.');
    if (dot == std::string::npos) return true;
    std::string extension = entry.name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension != "desktop" && extension != "app" && extension != "bundle" && extension != "pkg";
}

std::string BrowserThumbnails::cacheURI(const std::string& path) {
    // Unreserved bytes and those a path may hold as they are stay; everything else is
    // escaped, as the toolkits that fill the cache name files.
    static constexpr char digits[] = "0123456789ABCDEF";
    static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
    std::string uri = "file://";
    for (const unsigned char byte : path) {
        if ((byte < 0x80 && std::isalnum(byte)) || kept.find(static_cast<char>(byte)) != std::string_view::npos) {
            uri += static_cast<char>(byte);
        } else {
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 0x0F];
        }
    }
    return uri;
}

std::string BrowserThumbnails::cacheFile(const std::string& cacheHome, const std::string& uri, bool large) {
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
    return cacheHome + "/thumbnails/" + (large ? "large/" : "normal/") + digest.toStdString() + ".png";
}

bool BrowserThumbnails::wholeChunks(std::string_view png) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.starts_with(signature)) return false;
    std::size_t at = signature.size();
    while (png.size() - at >= 12) {
        std::uint32_t length = 0;
        for (std::size_t index = 0; index < 4; ++index)
            length = length << 8 | static_cast<unsigned char>(png[at + index]);
        const std::string_view type = png.substr(at + 4, 4);
        // The length, the type and the check around the data.
        if (length > png.size() - at - 12) return false;
        at += 12 + std::size_t(length);
        if (type == "IEND") return true;
    }
    return false;
}

QImage BrowserThumbnails::fromCache(const std::string& file, const std::string& uri, std::int64_t modified) {
    // Anyone may write the cache. The decoder takes a chunk's length as it is written and
    // allocates it before it reads: a file of a few bytes could make it ask for gigabytes.
    const platform::x11::BoundedRead read = platform::x11::readBoundedFile(file, largestFile);
    if (read.kind != platform::x11::BoundedRead::Kind::ok || !wholeChunks(read.bytes)) return {};
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(read.bytes.data(), static_cast<qsizetype>(read.bytes.size())));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // A picture that claims more than a thumbnail's size is not decoded at all, and one
    // whose header understates it stops at a thumbnail's buffer.
    const auto fits = [](QSize size) {
        return size.isValid() && size.width() <= largestThumbnail && size.height() <= largestThumbnail;
    };
    if (!fits(reader.size())) return {};
    reader.setAllocationLimit(1);
    // Its texts are read with the picture: the reader's own look ahead splits keys at ":".
    QImage picture = reader.read();
    if (picture.isNull() || !fits(picture.size())) return {};
    // Made from another file, or from this one before it changed: not this file's.
    if (picture.text(QStringLiteral("Thumb::URI")).toStdString() != uri) return {};
    // Whole seconds, or (as tumbler writes it) with a fraction after them.
    const QString stamp = picture.text(QStringLiteral("Thumb::MTime"));
    const qsizetype point = stamp.indexOf(QLatin1Char('.'));
    bool number = false;
    const qlonglong made = stamp.left(point < 0 ? stamp.size() : point).toLongLong(&number);
    bool fraction = true;
    if (point >= 0) stamp.mid(point + 1).toULongLong(&fraction);
    if (!number || !fraction || made != modified) return {};
    return picture;
}

QImage BrowserThumbnails::read(const std::string& cacheHome, const std::string& path, std::int64_t modified, int pixels,
                               bool cacheOnly) {
    if (!cacheHome.empty()) {
        const std::string uri = cacheURI(path);
        // The larger cache first where the picture is drawn large.
        for (const bool large : pixels > 128 ? std::vector<bool>{true, false} : std::vector<bool>{false, true})
            if (QImage cached = fromCache(cacheFile(cacheHome, uri, large), uri, modified); !cached.isNull())
                return cached;
    }
    if (cacheOnly) return {};
    return platform::decodeImageFile(path, pixels, platform::ImageLimits{});
}

std::vector<std::string> BrowserThumbnails::mimeTypesOf(const std::string& path, const std::string& name) {
    // Opened by its bytes: a name that is not UTF-8 is no text to convert.
    const std::string bytes = platform::x11::readFileHead(path, 4096);
    const QByteArray head(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The name is matched as text: a byte that is none only loses its part in the match.
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QString::fromStdString(name), head);
    std::vector<std::string> names{type.name().toStdString()};
    for (const QString& alias : type.aliases()) names.push_back(alias.toStdString());
    return names;
}

QImage BrowserThumbnails::image(const zavorovu::BrowserEntry& entry, int pixels) {
    if (!wanted(entry) || pixels < 2) return {};
    const Key key{entry.path, entry.modified.seconds, entry.modified.nanoseconds, pixels};
    if (const auto found = slots_.find(key); found != slots_.end()) return found->second.picture;
    const std::uint64_t token = ++nextToken_;
    slots_[key].token = token;
    const std::weak_ptr<BrowserThumbnails*> alive = self_;
    reads_.async(
        [home = cacheHome_, path = entry.path, name = entry.name, modified = entry.modified.seconds, pixels,
         asks = thumbnailer_ != nullptr] {
            Read made{read(home, path, modified, pixels), {}};
            if (made.picture.isNull() && asks) made.mimeTypes = mimeTypesOf(path, name);
            return made;
        },
        [alive, key, token](Read made) {
            if (const auto self = alive.lock()) (*self)->answered(key, token, std::move(made), false);
        });
    return {};
}

void BrowserThumbnails::answered(const Key& key, std::uint64_t token, Read made, bool last) {
    // Answered for a request that was dropped or asked again meanwhile: not used.
    const auto found = slots_.find(key);
    if (found == slots_.end() || found->second.token != token) return;
    const auto& [path, seconds, nanoseconds, pixels] = key;
    if (made.picture.isNull() && !last && thumbnailer_ && !cacheHome_.empty()) {
        // Nothing had a picture: the thumbnailer makes one into the cache, read from there.
        const std::weak_ptr<BrowserThumbnails*> alive = self_;
        thumbnailer_->make(cacheURI(path), made.mimeTypes, pixels > 128,
                           [alive, key, token, home = cacheHome_](bool madeOne) {
                               const auto self = alive.lock();
                               if (!self) return;
                               if (!madeOne) return (*self)->answered(key, token, {}, true);
                               const auto& [file, modified, nanos, size] = key;
                               (*self)->reads_.async(
                                   [home, file, modified, size] {
                                       return Read{read(home, file, modified, size, true), {}};
                                   },
                                   [alive, key, token](Read again) {
                                       if (const auto self = alive.lock())
                                           (*self)->answered(key, token, std::move(again), true);
                                   });
                           });
        return;
    }
    found->second.done = true;
    found->second.picture = std::move(made.picture);
    if (!found->second.picture.isNull() && ready_) ready_();
}

void BrowserThumbnails::keepOnly(const std::vector<zavorovu::BrowserEntry>& entries) {
    std::set<std::tuple<std::string, std::int64_t, std::int64_t>> listed;
    for (const auto& entry : entries) listed.emplace(entry.path, entry.modified.seconds, entry.modified.nanoseconds);
    std::erase_if(slots_, [&](const auto& slot) {
        const auto& [path, seconds, nanoseconds, pixels] = slot.first;
        return !listed.contains({path, seconds, nanoseconds});
    });
}

std::size_t BrowserThumbnails::pending() const {
    return static_cast<std::size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return !slot.second.done; }));
}

}  // namespace veskadock
