/*
 * Hands out pictures by string key without blocking: a lookup returns what is held, or starts a
 * job on the queue and returns null or the same picture at another size. When the job ends, the
 * result is stored and a key is announced to the observers, who then look up again. Application
 * icons from the theme pass through a second step that squares them, and folder stacks are
 * composed from the pictures of their first four entries. The maps carry no lock, so lookups and
 * completions must not overlap.
 */
#include "VeskaDock/artwork/IconCache.h"

#include <QPainter>
#include <algorithm>
#include <cctype>

#include "Platform/ImagePainting.h"
#include "VeskaDock/artwork/SymbolPictures.h"
#include "ZavoRovu/browser/BrowserFiles.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock {
namespace {

// Accepts exactly "#" and six hex digits in either case: "#ff8000" gives 0xFF8000. Anything else
// means no tint.
std::optional<unsigned> tintValue(const std::optional<std::string>& tint) {
    if (!tint || tint->size() != 7 || (*tint)[0] != '#') return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = (*tint)[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value =
            value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return value;
}

// Each pixel's luminance carried over to the tint colour, as a monochrome filter does.
QImage monochrome(const QImage& base, unsigned value) {
    // Unpremultiplied, so that a half transparent pixel is weighed by its real colour and not by
    // one darkened by its alpha.
    QImage image = base.convertToFormat(QImage::Format_ARGB32);
    const double red = ((value >> 16) & 255) / 255.0, green = ((value >> 8) & 255) / 255.0,
                 blue = (value & 255) / 255.0;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            const double luminance = (0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel)) / 255.0;
            // Full intensity: light parts take the tint itself, dark parts darken it.
            const double level = std::clamp(0.35 + 0.65 * luminance, 0.0, 1.0);
            // With a tint channel of 255, black (level 0.35) becomes 89 and white stays 255. Alpha
            // is carried over, so the shape does not change.
            row[x] = qRgba(int(red * level * 255 + 0.5), int(green * level * 255 + 0.5), int(blue * level * 255 + 0.5),
                           qAlpha(pixel));
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether `key` is `prefix`, a number and `suffix`.
bool sizedKey(std::string_view key, std::string_view prefix, std::string_view suffix) {
    // The length test demands at least one digit and keeps the subtraction below from wrapping
    // around. With prefix "trash:full:" and an empty suffix, "trash:full:128" passes and
    // "trash:full:" does not.
    if (key.size() <= prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix))
        return false;
    const std::string_view number = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace StackRules {

bool showsStack(const zavorovu::DockItem& item) {
    if (item.kind != zavorovu::ItemKind::folder && item.kind != zavorovu::ItemKind::folderStack) return false;
    return zavorovu::stackIconMode(item) == zavorovu::StackIconMode::stack;
}

std::optional<std::string> directory(const zavorovu::DockItem& item) { return zavorovu::stackDirectory(item); }

StackRequest request(const zavorovu::DockItem& item) { return zavorovu::stackReadRequest(item); }

}  // namespace StackRules

namespace ApplicationArtwork {

// Sizes from 1 to 511 are kept; 0, negative and larger ones all become 512.
int side(int pixels) { return pixels >= 1 && pixels <= 511 ? pixels : 512; }

QImage image(const QImage& image, int pixels) {
    if (image.isNull()) return image;
    QImage square = platform::squared(image, side(pixels));
    // The mark is put on the squared image as well, because painting decides by it whether to tint
    // the picture.
    if (platform::isSymbolic(image)) platform::markSymbolic(square);
    return square;
}

}  // namespace ApplicationArtwork

IconCache::IconCache(const platform::IconProvider& icons, platform::Scheduler& scheduler, platform::SerialQueue& queue,
                     Preparer preparer, Lister lister)
    : icons_(icons), scheduler_(scheduler), queue_(queue), preparer_(std::move(preparer)), lister_(std::move(lister)) {
    // The default preparer squares the picture on the queue. It holds the queue by reference, so
    // the queue must outlive it, and it dereferences the loaded picture, which therefore must not
    // be null.
    if (!preparer_) {
        preparer_ = [&queue](Picture loaded, int pixels, Completion completion) {
            queue.async(
                [loaded, pixels] { return std::make_shared<const QImage>(ApplicationArtwork::image(*loaded, pixels)); },
                [completion = std::move(completion)](std::shared_ptr<const QImage> prepared) { completion(prepared); });
        };
    }
}

IconCache::Lister IconCache::browserLister(zavorovu::FileSystem& fileSystem) {
    // The file system is held by reference and must outlive the lister. An exception becomes an
    // empty optional, which listed tells apart from a folder that has no entries.
    return [&fileSystem](const StackRequest& request) -> std::optional<std::vector<std::string>> {
        try {
            std::vector<std::string> paths;
            for (const zavorovu::BrowserEntry& entry : zavorovu::BrowserFiles::entries(request, fileSystem))
                paths.push_back(entry.path);
            return paths;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

IconCache::~IconCache() = default;

bool IconCache::isApplication(const std::string& path) {
    // Every lookup asks this, so it stays on the bytes of the last component.
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/opt/my.app/tool" is no application,
    // "/opt/Tool.APP" is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string suffix = path.substr(dot + 1);
    for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
    return suffix == "desktop" || suffix == "app";
}

platform::Cancellable IconCache::observeArtwork(std::function<void(const std::string&)> observer) {
    return observers_.add(std::move(observer));
}

// Observers receive a key and not a picture, so they have to look the picture up again.
void IconCache::announce(const std::string& key) {
    observers_.forEach([&](const auto& observer) {
        observer(key);
        return true;
    });
}

void IconCache::clear() {
    images_.clear();
    // Dropping the tokens makes preparations still under way discard their results in prepared.
    // The sets of running loads and listings stay, since their completions take out their own
    // entries.
    pendingArtwork_.clear();
    failedFiles_.clear();
    stackArtwork_.clear();
}

void IconCache::store(const std::string& key, Picture picture) {
    // The whole map is emptied rather than single entries, and before the insertion, so the new
    // picture survives. Preparations go with it, as the pictures they would replace are gone.
    if (images_.size() > pictureLimit) {
        images_.clear();
        pendingArtwork_.clear();
    }
    images_[key] = std::move(picture);
}

Picture IconCache::loadThemed(const std::string& key, const platform::IconSource& source, int pixels,
                              std::optional<platform::FallbackPicture> fallback, const std::string& announceKey,
                              std::optional<int> artworkPixels) {
    // The job captures the provider and copies of the values, not this cache, so it can still run
    // after the cache is destroyed. The provider has to outlive the queued jobs.
    const platform::IconProvider* icons = &icons_;
    return loadAsync(
        key, announceKey,
        [icons, name = source.themeName, pixels, fallback] {
            QImage image = icons->renderThemed(name, pixels);
            if (image.isNull() && fallback) image = icons->renderFallback(*fallback, pixels);
            return image;
        },
        artworkPixels);
}

Picture IconCache::loadFile(const std::string& key, const std::string& path, int pixels,
                            const std::string& announceKey) {
    const platform::IconProvider* icons = &icons_;
    return loadAsync(key, announceKey,
                     [icons, path, pixels] { return icons->decodeFile(path, pixels, platform::ImageLimits{}); });
}

// Takes the announced key, which can differ from the cache key: an application is announced by its
// path while its picture is held under a key with the size in it.
bool IconCache::awaits(const std::string& announceKey) const { return awaitedKeys_.contains(announceKey); }

Picture IconCache::loadAsync(const std::string& key, const std::string& announceKey, std::function<QImage()> draw,
                             std::optional<int> artworkPixels) {
    // One job per key: views asking repeatedly while it runs just get null.
    if (pendingFiles_.contains(key)) return nullptr;
    if (auto failed = failedFiles_.find(key); failed != failedFiles_.end()) {
        // A key that failed is left alone for failureLifetime; otherwise each repaint would start
        // the same hopeless load again.
        if (scheduler_.uptime() - failed->second < failureLifetime) return nullptr;
        failedFiles_.erase(failed);
    }
    pendingFiles_.insert(key);
    awaitedKeys_.insert(announceKey);
    std::weak_ptr<Life> life = life_;
    began();
    // The life token is tested before any member is touched, because the cache may be gone by
    // then. ended comes last, so that follow-up work begun in arrived is already counted and
    // drained_ is not called between the two steps.
    queue_.async(std::move(draw), [this, life, key, announceKey, artworkPixels](QImage image) {
        if (life.expired()) return;
        arrived(key, announceKey, artworkPixels, std::move(image));
        ended();
    });
    return nullptr;
}

void IconCache::arrived(const std::string& key, const std::string& announceKey, std::optional<int> artworkPixels,
                        QImage image) {
    // The key leaves both sets before anything is announced, so an observer that asks awaits in
    // response can learn that the wait is over.
    pendingFiles_.erase(key);
    // Erasing through the iterator takes out a single entry and not every equal one.
    if (const auto awaited = awaitedKeys_.find(announceKey); awaited != awaitedKeys_.end())
        awaitedKeys_.erase(awaited);
    if (image.isNull()) {
        // The failure is recorded before the announcement; an observer looking up again at once
        // then gets null instead of starting a new load.
        failedFiles_[key] = scheduler_.uptime();
        // The cell waited for a picture: it draws its stand-in now.
        announce(announceKey);
        return;
    }
    auto picture = std::make_shared<const QImage>(std::move(image));
    store(key, picture);
    // For files the announced key is the path, which is also how stacks list their entries, so
    // stacks showing this file are composed again.
    restack(announceKey);
    // A picture that still needs preparing is stored now but announced by prepared, once the
    // squared one has replaced it.
    if (artworkPixels)
        prepare(key, announceKey, picture, *artworkPixels);
    else
        announce(announceKey);
}

void IconCache::ended() {
    if (--inFlight_ == 0 && drained_) drained_();
}

void IconCache::prepare(const std::string& key, const std::string& announceKey, Picture loaded, int pixels) {
    // A newer preparation for the same key overwrites the token, which makes the older one's
    // result void. It is registered before the preparer is called, so a preparer that completes at
    // once works too.
    const std::uint64_t token = ++nextToken_;
    pendingArtwork_[key] = token;
    std::weak_ptr<Life> life = life_;
    began();
    // Capturing the loaded picture keeps it alive, so its address cannot be reused and the pointer
    // comparison in prepared stays reliable.
    preparer_(loaded, pixels, [this, life, key, token, loaded, announceKey](Picture picture) {
        if (life.expired()) return;
        prepared(key, announceKey, token, loaded, std::move(picture));
        ended();
    });
}

void IconCache::prepared(const std::string& key, const std::string& announceKey, std::uint64_t token,
                         const Picture& loaded, Picture picture) {
    const auto pending = pendingArtwork_.find(key);
    if (pending == pendingArtwork_.end() || pending->second != token) return;
    pendingArtwork_.erase(pending);
    const auto stored = images_.find(key);
    // The result replaces only the very picture it was made from. If that one was dropped or
    // exchanged, or the preparation gave nothing, the cache stays as it is.
    if (stored == images_.end() || stored->second != loaded || !picture || picture->isNull()) return;
    stored->second = std::move(picture);
    announce(announceKey);
}

Picture IconCache::image(const std::string& path, bool custom, int artworkPixels) {
    if (custom) {
        // Custom icons are loaded at 512 whatever size is asked for. The prefix keeps them apart
        // from the system's icon for the same path.
        const std::string key = "custom:" + path;
        if (auto found = images_.find(key); found != images_.end()) return found->second;
        return loadFile(key, path, 512, key);
    }
    const bool application = isApplication(path);
    // Applications below 512 pixels are held per size, as in "appArtwork:64:/apps/x.desktop".
    // Other files use the bare path and share one picture for every size.
    const std::string key =
        application && artworkPixels <= 511 ? "appArtwork:" + std::to_string(artworkPixels) + ":" + path : path;
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    const platform::IconSource source = icons_.sourceForFile(path);
    if (!source.file.empty()) {
        loadFile(key, source.file, application ? ApplicationArtwork::side(artworkPixels) : 512, path);
        return application ? heldAtAnotherSize("appArtwork:", ":" + path, path) : nullptr;
    }
    // No fallback picture is given, so a file without a themed icon counts as failed and its
    // caller chooses the substitute.
    if (!application) return loadThemed(key, source, 256, std::nullopt, path);
    loadThemed(key, source, ApplicationArtwork::side(artworkPixels), platform::FallbackPicture::application, path,
               artworkPixels);
    return heldAtAnotherSize("appArtwork:", ":" + path, path);
}

Picture IconCache::heldAtAnotherSize(std::string_view prefix, std::string_view suffix,
                                     const std::string& whole) const {
    // While a picture is drawn at a new size (the icons grew, or magnify more), the one
    // held at another size stands in, so that its cell does not show empty meanwhile.
    if (const auto found = images_.find(whole); found != images_.end()) return found->second;
    for (const auto& [key, picture] : images_)
        if (sizedKey(key, prefix, suffix)) return picture;
    return nullptr;
}

Picture IconCache::fileManager(int artworkPixels) {
    // The same key scheme as for applications, with fileManagerKey in the place of the path, so
    // heldAtAnotherSize works here as well.
    const std::string key = artworkPixels <= 511 ? "appArtwork:" + std::to_string(artworkPixels) + ":" + fileManagerKey
                                                 : std::string(fileManagerKey);
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    const platform::IconSource source = icons_.fileManager();
    const int side = ApplicationArtwork::side(artworkPixels);
    if (!source.file.empty())
        loadFile(key, source.file, side, fileManagerKey);
    else
        loadThemed(key, source, side, platform::FallbackPicture::fileManager, fileManagerKey, artworkPixels);
    return heldAtAnotherSize("appArtwork:", std::string(":") + fileManagerKey, fileManagerKey);
}

Picture IconCache::trash(bool full, int pixels) {
    const int side = ApplicationArtwork::side(pixels);
    const char* prefix = full ? "trash:full:" : "trash:empty:";
    const std::string key = prefix + std::to_string(side);
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    loadThemed(key, icons_.trash(full), side,
               full ? platform::FallbackPicture::trashFull : platform::FallbackPicture::trash, trashKey);
    return heldAtAnotherSize(prefix, "", key);
}

Picture IconCache::symbol(const std::string& symbol) {
    const std::string key = "symbol:" + symbol;
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    const platform::IconProvider* icons = &icons_;
    return loadAsync(key, key, [icons, symbol] { return SymbolPictures::picture(*icons, symbol, symbolSide); });
}

Picture IconCache::linkImage(const std::string& path) {
    const std::string key = "linkNormalized:" + path;
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    // The base is loaded and announced as "custom:" plus the path; a view waiting for a link image
    // must watch that key, not the normalized one.
    Picture base = image(path, true, 512);
    if (!base) return nullptr;
    auto normalized = std::make_shared<const QImage>(normalizeLink(*base));
    images_[key] = normalized;
    return normalized;
}

Picture IconCache::folder(const std::string& path, const std::optional<std::string>& tint) {
    // Size 512 makes image use the bare path as key even for a folder named like an application.
    // The pending check below relies on this.
    Picture base = image(path, false, 512);
    if (!base) {
        // Still loading, so the answer is not yet known. Past this line the load has failed, and
        // the fallback picture, held once for all folders, takes its place.
        if (pendingFiles_.contains(path)) return nullptr;
        // A folder's icon is always a themed one: none in the theme takes our own.
        const std::string fallbackKey = "fallback:folder";
        if (auto found = images_.find(fallbackKey); found != images_.end()) {
            base = found->second;
        } else {
            const platform::IconProvider* icons = &icons_;
            return loadAsync(fallbackKey, path,
                             [icons] { return icons->renderFallback(platform::FallbackPicture::folder, 256); });
        }
    }
    const auto value = tintValue(tint);
    // A missing or malformed tint gives the plain folder.
    if (!value) return base;
    // The tint is part of the key, so a changed colour produces a new picture from the same base.
    const std::string key = "folderTint:" + *tint + ":" + path;
    if (auto found = images_.find(key); found != images_.end()) return found->second;
    // A symbolic folder takes the tint as its one colour.
    QImage tinted = platform::isSymbolic(*base)
                        ? platform::tintedSymbolic(*base, QColor::fromRgb(static_cast<QRgb>(*value)))
                        : monochrome(*base, *value);
    if (tinted.isNull()) return base;
    // Only the pictures are emptied here: outstanding preparations then find nothing
    // to replace and drop their results.
    if (images_.size() > pictureLimit) images_.clear();
    auto picture = std::make_shared<const QImage>(std::move(tinted));
    images_[key] = picture;
    return picture;
}

Picture IconCache::stack(const zavorovu::DockItem& item) {
    const StackRequest request = StackRules::request(item);
    const auto cached = stackArtwork_.find(request);
    const bool stale = cached == stackArtwork_.end() || scheduler_.uptime() - cached->second.readAt > stackLifetime;
    // A stale picture is still returned while its folder is read again, so the cell does not go
    // blank. The iterator is used after this call, so refreshStack must only queue work and leave
    // stackArtwork_ untouched.
    if (stale && !pendingStacks_.contains(request)) refreshStack(request, artworkKey(item));
    return cached == stackArtwork_.end() ? nullptr : cached->second.image;
}

void IconCache::refreshStack(const StackRequest& request, std::optional<std::string> key) {
    pendingStacks_.insert(request);
    std::weak_ptr<Life> life = life_;
    Lister lister = lister_;
    began();
    // The lister is copied into the job, which therefore does not touch the cache. Without a
    // lister the result is the same as a failed listing.
    queue_.async([lister, request] { return lister ? lister(request) : std::optional<std::vector<std::string>>(); },
                 [this, life, request, key](std::optional<std::vector<std::string>> paths) {
                     if (life.expired()) return;
                     listed(request, key, std::move(paths));
                     ended();
                 });
}

void IconCache::listed(const StackRequest& request, const std::optional<std::string>& key,
                       std::optional<std::vector<std::string>> listed) {
    pendingStacks_.erase(request);
    const auto old = stackArtwork_.find(request);
    if (!listed) {
        // A failed listing keeps the last good picture; it is read again later.
        if (old != stackArtwork_.end()) {
            // The time is moved on, so the next attempt waits a full stackLifetime instead of
            // following at the next lookup.
            old->second.readAt = scheduler_.uptime();
            return;
        }
        // A first listing that fails is stored as an empty one, with no picture; without an entry
        // each lookup would read the folder again.
        listed.emplace();
    }
    std::vector<std::string> paths(listed->begin(), listed->begin() + std::min<std::size_t>(4, listed->size()));
    // Unchanged first entries keep the composed picture and announce nothing, so a routine reread
    // causes no repaint.
    const bool same = old != stackArtwork_.end() && old->second.entries == paths;
    // Emptied only for a request not held yet; refreshing a known stack keeps the others.
    if (old == stackArtwork_.end() && stackArtwork_.size() > stackLimit) stackArtwork_.clear();
    Picture picture = same ? stackArtwork_.find(request)->second.image : imageStack(paths);
    stackArtwork_[request] = StackArtwork{paths, picture, scheduler_.uptime(), key};
    if (!same && key) announce(*key);
}

void IconCache::restack(const std::string& entry) {
    for (auto& [request, artwork] : stackArtwork_) {
        // The loop walks stackArtwork_ while observers are called, so an observer must not clear
        // the cache or otherwise remove stacks from within this announcement.
        if (std::find(artwork.entries.begin(), artwork.entries.end(), entry) == artwork.entries.end()) continue;
        artwork.image = imageStack(artwork.entries);
        if (artwork.key) announce(*artwork.key);
    }
}

Picture IconCache::imageStack(const std::vector<std::string>& paths) {
    std::vector<Picture> pictures;
    // Entries without a picture yet are left out and the rest move up; asking for them starts
    // their loads, and restack composes again when they arrive.
    for (const auto& path : paths)
        if (auto picture = image(path, false, 128)) pictures.push_back(picture);
    if (pictures.empty()) return nullptr;
    QImage composed(128, 128, QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    platform::paintKept(composed, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Painted from last to first, so the first entry ends on top. It is 100 wide at (12, 20),
        // the fourth 82 wide at (30, 11); the right edges all meet at 112 while the tops step up
        // by 3.
        for (int i = int(pictures.size()) - 1; i >= 0; --i) {
            const double side = 100 - 6 * i;
            const double x = 12 + 6 * i, yUp = 8 + 9 * i;
            // The offsets rise from the bottom edge; images grow downward.
            painter.drawImage(QRectF(x, 128 - yUp - side, side, side), *pictures[std::size_t(i)]);
        }
    });
    return std::make_shared<const QImage>(std::move(composed));
}

std::optional<std::string> IconCache::artworkKey(const zavorovu::DockItem& item) {
    using zavorovu::ItemKind;
    // A custom icon decodes in the background: its views wait for that key.
    if (!item.icon.empty()) return "custom:" + item.icon;
    // The order mirrors which picture is shown, and each key must equal the one announced for it,
    // or the view would not hear of its picture. A stack without a directory goes by its item's
    // id.
    const bool folderLike = item.kind == ItemKind::folder || item.kind == ItemKind::folderStack;
    if (folderLike && StackRules::showsStack(item)) {
        if (auto directory = StackRules::directory(item)) return *directory;
        return item.id.text();
    }
    if (item.kind == ItemKind::finder) return std::string(fileManagerKey);
    if ((item.kind == ItemKind::app || item.kind == ItemKind::file || folderLike) && !item.target.empty())
        return item.target;
    // Kinds such as the trash have no key here; the trash is announced under trashKey.
    return std::nullopt;
}

QImage IconCache::normalizeLink(const QImage& input) {
    if (input.isNull() || input.width() <= 0 || input.height() <= 0) return input;
    QImage canvas(linkSide, linkSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    platform::paintKept(canvas, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // First pass: the whole input is fitted into the square, enlarged if need be, so that the
        // scan below works at one fixed size.
        const double s = std::min(double(linkSide) / input.width(), double(linkSide) / input.height());
        const double w = s * input.width(), h = s * input.height();
        painter.drawImage(QRectF((linkSide - w) / 2, (linkSide - h) / 2, w, h), input);
    });
    // The limits start inverted, so the first visible pixel sets all four, and a bottom still at
    // -1 means that none was found.
    int top = linkSide, bottom = -1, left = linkSide, right = -1;
    for (int y = 0; y < linkSide; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < linkSide; ++x) {
            // Alpha of 8 or less counts as empty, so a faint fringe does not widen the box.
            if (qAlpha(row[x]) < 9) continue;
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
        }
    }
    if (bottom < 0) return input;
    // Both limits are inclusive, hence the + 1: columns 3 to 7 are 5 wide. The crop is a copy of
    // its own, so the canvas can be cleared and used again.
    const QImage crop = canvas.copy(left, top, right - left + 1, bottom - top + 1);
    if (crop.isNull()) return input;
    canvas.fill(Qt::transparent);
    platform::paintKept(canvas, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The longer side is brought down to 82% of the square but never enlarged: a crop filling
        // the square is scaled by 0.82, one half as wide and high would get 1.64 and stays at 1.
        const double l = std::min(linkSide * 0.82 / std::max(crop.width(), crop.height()), 1.0);
        const double w = l * crop.width(), h = l * crop.height();
        painter.drawImage(QRectF((linkSide - w) / 2, (linkSide - h) / 2, w, h), crop);
    });
    return canvas;
}

}  // namespace veskadock
