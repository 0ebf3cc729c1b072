#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QImage>

#include "ZavoRovu/browser/BrowserFiles.h"

namespace platform {
class SerialQueue;
}

namespace veskadock {

// The desktop's maker of cached file pictures (tumbler's Thumbnailer1 on the session bus).
class Thumbnailer {
public:
    virtual ~Thumbnailer() = default;
    // Asks for the picture of `uri`, a file of the first of `mimeTypes` (its type, then
    // the type's other names) the maker knows, in the cache's "normal" (128 pixels) or
    // "large" (256) size; `made` runs once, on the main thread: true once the cache holds it.
    virtual void make(const std::string& uri, const std::vector<std::string>& mimeTypes, bool large,
                      std::function<void(bool made)> made) = 0;
};

// The pictures of the browser's files, drawn in place of their icons: the desktop's
// thumbnail cache where it holds one made from the file as it is now, else the file
// itself read as an image within the icon limits, else the one the thumbnailer makes. Read off the main thread; a
// picture is kept under the entry's path, modification time and size, so a file changed under the same name never shows
// the picture of what it was. Folders and application entries have none. Main thread.
class BrowserThumbnails {
public:
    // `cacheHome`: the user's cache folder ($XDG_CACHE_HOME, else ~/.cache); `thumbnailer`
    // (none: pictures only from the cache and the files) outlives this.
    BrowserThumbnails(platform::SerialQueue& reads, std::string cacheHome, Thumbnailer* thumbnailer);
    ~BrowserThumbnails();
    BrowserThumbnails(const BrowserThumbnails&) = delete;
    BrowserThumbnails& operator=(const BrowserThumbnails&) = delete;

    // The picture of the entry as listed, `pixels` wide, once it has been read; asks for
    // it the first time. Null: none (yet).
    QImage image(const zavorovu::BrowserEntry& entry, int pixels);
    // Told once a picture asked for has arrived.
    void onReady(std::function<void()> ready) { ready_ = std::move(ready); }
    // Forgets the pictures of everything but these entries; answers still under way for
    // the others are dropped.
    void keepOnly(const std::vector<zavorovu::BrowserEntry>& entries);
    // Requests asked and not answered yet.
    std::size_t pending() const;

    // Whether an entry may have a picture at all.
    static bool wanted(const zavorovu::BrowserEntry& entry);
    // The address the thumbnail cache names a file by, escaped as the desktop's toolkits do.
    static std::string cacheURI(const std::string& path);
    // Where the cache keeps the picture of `uri`: "<cacheHome>/thumbnails/normal" (128
    // pixels) or "large" (256), then the MD5 of the address in hex and ".png".
    static std::string cacheFile(const std::string& cacheHome, const std::string& uri, bool large);
    // The widest and tallest picture the cache folders read hold ("large"), and the most
    // bytes of a file of theirs that is read.
    static constexpr int largestThumbnail = 256;
    static constexpr long long largestFile = 4LL * 1024 * 1024;

    // Whether the bytes are a PNG of whole chunks, each no longer than the file, up to
    // its end chunk.
    static bool wholeChunks(std::string_view png);

    // The cached picture when it was made from this address at this modification time
    // (its Thumb::URI and Thumb::MTime) and is no larger than the cache's pictures are;
    // null otherwise.
    static QImage fromCache(const std::string& file, const std::string& uri, std::int64_t modified);
    // The whole read of one picture, on any thread; with `cacheOnly`, the cache's alone.
    static QImage read(const std::string& cacheHome, const std::string& path, std::int64_t modified, int pixels,
                       bool cacheOnly = false);
    // The file's type as the desktop names it, from its name and its first bytes, then the
    // other names of that type.
    static std::vector<std::string> mimeTypesOf(const std::string& path, const std::string& name);

private:
    using Key = std::tuple<std::string, std::int64_t, std::int64_t, int>;
    struct Slot {
        std::uint64_t token = 0;
        bool done = false;
        QImage picture;
    };
    struct Read {
        QImage picture;
        // The file's type, for the thumbnailer, when nothing gave a picture.
        std::vector<std::string> mimeTypes;
    };
    // The answer of a read for `key`; none of the first read sends the thumbnailer.
    void answered(const Key& key, std::uint64_t token, Read read, bool last);

    platform::SerialQueue& reads_;
    std::string cacheHome_;
    Thumbnailer* thumbnailer_;
    std::map<Key, Slot> slots_;
    std::uint64_t nextToken_ = 0;
    std::function<void()> ready_;
    // Answers that arrive after the cache is gone find it expired.
    std::shared_ptr<BrowserThumbnails*> self_;
};

}  // namespace veskadock
