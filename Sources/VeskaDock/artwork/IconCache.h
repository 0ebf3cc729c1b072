#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "Platform/Cancellable.h"
#include "Platform/IconProvider.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/Subscribers.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/StackOptions.h"

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// A picture handed out by the cache. The object is its identity: a prepared picture is
// a new object, so a host that keeps the pointer knows when it changed.
using Picture = std::shared_ptr<const QImage>;

// The description of one folder listing; items that list the same folder the same way
// share one stack picture.
using StackRequest = zavorovu::BrowserReadRequest;

namespace StackRules {
// Whether a folder or folder-stack item shows its first entries instead of its icon.
bool showsStack(const zavorovu::DockItem& item);
// The folder an item lists, when it lists one folder rather than its own files.
std::optional<std::string> directory(const zavorovu::DockItem& item);
StackRequest request(const zavorovu::DockItem& item);
}  // namespace StackRules

// Squares an application picture at a pixel size, off the main thread.
namespace ApplicationArtwork {
// 1...511 as given, anything else 512.
int side(int pixels);
// A side × side bitmap of `image`, kept in proportion and centred; the image itself
// when it is null. Any thread, on an image no other thread touches.
QImage image(const QImage& image, int pixels);
}  // namespace ApplicationArtwork

// The application-wide cache of item pictures. Main thread; every picture is drawn or
// decoded elsewhere (as are folder listings), at the size it is shown at, and comes
// back through the scheduler.
class IconCache {
public:
    using Completion = std::function<void(Picture)>;
    using Preparer = std::function<void(Picture loaded, int pixels, Completion completion)>;
    // The paths of a folder listing in its order; none when the listing failed.
    using Lister = std::function<std::optional<std::vector<std::string>>(const StackRequest&)>;
    // The listing of the stack browser on `fileSystem`, with the stack's own sort and options.
    static Lister browserLister(zavorovu::FileSystem& fileSystem);

    static constexpr std::size_t pictureLimit = 512;
    static constexpr std::size_t stackLimit = 127;
    static constexpr double stackLifetime = 3;
    // A file that could not be read is tried again only after this long.
    static constexpr double failureLifetime = 5;
    static constexpr int linkSide = 256;
    static constexpr int symbolSide = 128;

    // `queue` runs preparations, decoding and listings; without a preparer the cache
    // squares application pictures on that queue; without a lister a stack lists nothing.
    IconCache(const platform::IconProvider& icons, platform::Scheduler& scheduler, platform::SerialQueue& queue,
              Preparer preparer = {}, Lister lister = {});
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The picture of a file or application at `path` (an application requested at
    // `artworkPixels`), or of the custom icon file at `path`.
    Picture image(const std::string& path, bool custom, int artworkPixels);
    Picture linkImage(const std::string& path);
    Picture folder(const std::string& path, const std::optional<std::string>& tint);
    Picture stack(const zavorovu::DockItem& item);
    // The Trash drawn at `pixels` a side (512 at most), the size it is shown at.
    Picture trash(bool full, int pixels = 512);
    Picture fileManager(int artworkPixels);
    // The picture of a symbol of the configuration ("folder.fill"), as the icon theme
    // draws it, else as we do; none until it is drawn.
    Picture symbol(const std::string& symbol);
    // Whether a picture announced under `key` is being drawn: its cell waits for it
    // instead of showing a stand-in.
    bool awaits(const std::string& key) const;

    // The key under which changes of an item's artwork are announced, or none.
    static std::optional<std::string> artworkKey(const zavorovu::DockItem& item);
    static constexpr const char* fileManagerKey = "fileManager";
    static constexpr const char* trashKey = "trash";
    static QImage normalizeLink(const QImage& image);
    // Whether a path names an application (its desktop entry, or a bundle).
    static bool isApplication(const std::string& path);

    // Receives each announced key on the main thread.
    platform::Cancellable observeArtwork(std::function<void(const std::string&)> observer);
    // Called on the main thread each time the last drawing, decoding or listing handed to
    // the queue has come back (and what it announced has been told), nothing being left.
    void whenDrained(std::function<void()> drained) { drained_ = std::move(drained); }
    // Empties every map, cancelling outstanding preparations in effect.
    void clear();

    std::size_t pictureCount() const { return images_.size(); }
    bool holds(const std::string& key) const { return images_.contains(key); }
    std::size_t outstandingPreparations() const { return pendingArtwork_.size(); }
    bool listsStacks() const { return static_cast<bool>(lister_); }

private:
    struct StackArtwork {
        std::vector<std::string> entries;
        Picture image;
        double readAt = 0;
        std::optional<std::string> key;
    };
    struct Life {};

    Picture loadFile(const std::string& key, const std::string& path, int pixels, const std::string& announce);
    // The themed icon, else our own picture of what it stands for, when there is one;
    // an application's picture is then prepared at `artworkPixels`.
    Picture loadThemed(const std::string& key, const platform::IconSource& source, int pixels,
                       std::optional<platform::FallbackPicture> fallback, const std::string& announce,
                       std::optional<int> artworkPixels = std::nullopt);
    // Draws the picture of `key` on the queue; none until it comes, `announce` then.
    Picture loadAsync(const std::string& key, const std::string& announce, std::function<QImage()> draw,
                      std::optional<int> artworkPixels = std::nullopt);
    void store(const std::string& key, Picture picture);
    // A picture held under `whole`, or under `prefix`, a number of pixels and `suffix`:
    // the same picture at another size.
    Picture heldAtAnotherSize(std::string_view prefix, std::string_view suffix, const std::string& whole) const;
    void arrived(const std::string& key, const std::string& announce, std::optional<int> artworkPixels, QImage image);
    void prepared(const std::string& key, const std::string& announce, std::uint64_t token, const Picture& loaded,
                  Picture prepared);
    void listed(const StackRequest& request, const std::optional<std::string>& key,
                std::optional<std::vector<std::string>> listed);
    // One piece of work went to the queue, or came back.
    void began() { ++inFlight_; }
    void ended();
    void prepare(const std::string& key, const std::string& announce, Picture loaded, int pixels);
    void announce(const std::string& key);
    void refreshStack(const StackRequest& request, std::optional<std::string> key);
    Picture imageStack(const std::vector<std::string>& paths);
    // Composes again the stacks that show `entry`, whose picture came.
    void restack(const std::string& entry);

    const platform::IconProvider& icons_;
    platform::Scheduler& scheduler_;
    platform::SerialQueue& queue_;
    Preparer preparer_;
    Lister lister_;
    std::map<std::string, Picture> images_;
    std::map<std::string, std::uint64_t> pendingArtwork_;
    std::set<std::string> pendingFiles_;
    std::multiset<std::string> awaitedKeys_;
    std::map<std::string, double> failedFiles_;
    std::map<StackRequest, StackArtwork> stackArtwork_;
    std::set<StackRequest> pendingStacks_;
    std::uint64_t nextToken_ = 0;
    std::size_t inFlight_ = 0;
    std::function<void()> drained_;
    platform::Subscribers<std::function<void(const std::string&)>> observers_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
};

}  // namespace veskadock
