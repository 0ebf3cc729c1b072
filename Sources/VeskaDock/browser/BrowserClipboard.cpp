/*
 * Puts files on the clipboard, reads them back, and keeps the single pending cut that lets a paste
 * move files instead of copying them. The free functions validate first and write second. A cut
 * runs in two halves: the worker reads file identities, then the main thread writes the board,
 * adds the marker and records the pending state. That state holds only while the board's name,
 * change count and marker value all still match. A paste asks `matching` for a grant and
 * afterwards reports what it moved through `consume`.
 */
#include "VeskaDock/browser/BrowserClipboard.h"

#include <sys/stat.h>

#include <QPointer>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/browser/BrowserMetadata.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/model/StackOptions.h"

namespace veskadock {

using zavorovu::ConfigError;
using zavorovu::L;

namespace {

// Standardized, each path once, in order of first mention.
std::vector<std::string> distinct(const std::vector<std::string>& paths) {
    std::vector<std::string> result;
    std::set<std::string> seen;
    for (const std::string& path : paths) {
        std::string standard = zavorovu::standardizedPath(path);
        // The set keeps its own copy, so moving the string into the result afterwards leaves the
        // duplicate test intact.
        if (seen.insert(standard).second) result.push_back(std::move(standard));
    }
    return result;
}

std::vector<std::string> urlsOf(const std::vector<std::string>& paths) {
    std::vector<std::string> urls;
    for (const std::string& path : paths) urls.push_back(BrowserClipboard::fileURL(path));
    return urls;
}

// The paths refused unless they are 1 to 128 local files.
void validated(const std::vector<std::string>& paths) {
    // Paths are tested before they become URLs. An empty path fails here too, since it has no
    // leading slash; the number of paths is left to `validate` below.
    for (const std::string& path : paths)
        if (!path.starts_with('/') || path.find('\0') != std::string::npos)
            throw ConfigError::invalid(L("一次最多处理 128 个本机文件"));
    zavorovu::BrowserMetadata::validate(urlsOf(paths));
}

}  // namespace

namespace BrowserClipboard {

std::string fileURL(const std::string& path) { return zavorovu::fileUrl(path); }

bool canPasteFiles(const Pasteboard& board) {
    // Looser than `fileURLs`: a board holding one local file and one web link answers true here,
    // yet reading it there throws.
    for (const std::string& url : board.urls())
        if (zavorovu::localFilePath(url)) return true;
    return false;
}

std::vector<std::string> fileURLs(const Pasteboard& board) {
    // A board that cannot tell its item count skips this test and relies on the validation of its
    // URLs.
    if (const auto count = board.itemCount(); count && *count > FileActions::itemLimit)
        throw ConfigError::invalid(L("一次最多粘贴 128 个文件"));
    // Anything that is no local file, a web link among them, refuses the whole paste.
    return distinct(zavorovu::BrowserMetadata::validate(board.urls()));
}

void copy(const std::vector<std::string>& paths, Pasteboard& board) {
    // Must come before the write, which clears the board: a refused list leaves the user's
    // clipboard untouched.
    validated(paths);
    if (!board.writeURLs(urlsOf(paths))) throw ConfigError::invalid(L("无法写入剪贴板，请重试"));
}

void copyPaths(const std::vector<std::string>& paths, Pasteboard& board) {
    validated(paths);
    std::string text;
    // The separator goes before every path but the first, so "/a" and "/b" become "/a\n/b" with no
    // line feed at the end.
    for (const std::string& path : paths) text += (text.empty() ? "" : "\n") + path;
    if (!board.writeText(text)) throw ConfigError::invalid(L("无法写入剪贴板，请重试"));
}

}  // namespace BrowserClipboard

BrowserCutSession::BrowserCutSession(platform::Scheduler& scheduler, platform::SerialQueue& reads, std::string marker,
                                     bool backgroundTest)
    : scheduler_(scheduler), reads_(reads), marker_(std::move(marker)), backgroundTest_(backgroundTest) {}

BrowserCutSession::~BrowserCutSession() = default;

std::string BrowserCutSession::markerType(const std::optional<std::string>& prefix) {
    // The prefix becomes part of a type name, so one that is empty, holds a slash or is a dot name
    // gives way to the built-in one. "dev.test" yields "application/x-dev.test.file-cut.v1".
    const bool usable =
        prefix && !prefix->empty() && prefix->find('/') == std::string::npos && *prefix != "." && *prefix != "..";
    return "application/x-" + (usable ? *prefix : std::string("app.wharfline.mac")) + ".file-cut.v1";
}

void BrowserCutSession::cut(const std::vector<std::string>& paths, Pasteboard& board,
                            std::function<void(std::optional<std::string>)> done) {
    try {
        validated(paths);
    } catch (const std::exception& error) {
        // Nothing has changed yet at this point, so an earlier pending cut survives a refused one.
        return done(zavorovu::failureText(error));
    }
    const zavorovu::Uuid token = zavorovu::Uuid::random();
    // Taking over the generation makes a cut whose identities are still being read fail its token
    // test when it returns. The change count taken next does the same for foreign writes.
    generation_ = token;
    const std::int64_t start = board.changeCount();
    struct Read {
        std::vector<BrowserCutEntry> entries;
        std::optional<std::string> failure;
    };
    reads_.async(
        this,
        [paths] {
            Read read;
            try {
                for (const std::string& path : distinct(paths)) {
                    const auto identity = zavorovu::FileEntryIdentity::read(path, zavorovu::FileSystem::system());
                    // Only the file type bits are compared; permission bits in the same value
                    // would spoil the equality tests.
                    const auto type = identity.type & S_IFMT;
                    if (type != S_IFREG && type != S_IFDIR && type != S_IFLNK)
                        throw ConfigError::invalid(L("只能剪切普通文件、目录或符号链接"));
                    read.entries.push_back({path, identity});
                }
            } catch (const std::exception& error) {
                // Exceptions end on the worker and travel on as text. One unacceptable item fails
                // the whole cut, with the board still untouched.
                read.failure = zavorovu::failureText(error);
            }
            return read;
        },
        [this, token, start, board = &board, done = std::move(done)](Read read) {
            if (read.failure) return done(read.failure);
            // A newer cut, a cancel or anybody's write while the identities were read.
            if (generation_ != token || board->changeCount() != start)
                return done(L("剪贴板已改变，未覆盖，请重新剪切"));
            std::vector<std::string> cutPaths;
            for (const BrowserCutEntry& entry : read.entries) cutPaths.push_back(entry.path);
            try {
                BrowserClipboard::copy(cutPaths, *board);
            } catch (const std::exception& error) {
                return done(zavorovu::failureText(error));
            }
            // The marker has to follow the copy, because writing the URLs clears the board. If it
            // is refused, the files stay there as a plain copy and any earlier cut ends, its
            // content being overwritten.
            const zavorovu::Uuid nonce = zavorovu::Uuid::random();
            if (!board->addString(marker_, nonce.text())) {
                cancel();
                return done(L("无法标记剪切，已保留普通复制"));
            }
            // The change count is read after both of our own writes; taken earlier, it would make
            // the first `check` end the cut.
            pending_ = Pending{nonce, board->name(), board->changeCount(), cutPaths, std::move(read.entries)};
            board_ = board;
            setPaths({cutPaths.begin(), cutPaths.end()});
            timer_.cancel();
            if (!backgroundTest_)
                timer_ = scheduler_.every(0.5, "browser.cut-check", [self = QPointer<BrowserCutSession>(this)] {
                    if (self && self->board_) self->check(*self->board_);
                });
            done(std::nullopt);
        });
}

void BrowserCutSession::check(Pasteboard& board) {
    if (!pending_) return;
    // A missing marker compares unequal to the nonce, so it ends the cut just as a different value
    // does.
    if (board.name() != pending_->board || board.changeCount() != pending_->change ||
        board.string(marker_) != pending_->nonce.text())
        cancel();
}

std::optional<BrowserCutGrant> BrowserCutSession::matching(const std::vector<std::string>& paths, Pasteboard& board) {
    check(board);
    // Order counts: a cut of "/a", "/b" is not matched by "/b", "/a".
    if (!pending_ || paths != pending_->clipboardPaths) return std::nullopt;
    return BrowserCutGrant{pending_->nonce, pending_->entries};
}

void BrowserCutSession::consume(const BrowserCutGrant& grant, const std::set<std::string>& moved) {
    // A paste that finishes after a newer cut has begun carries the old nonce and must not shrink
    // the new cut.
    if (!pending_ || grant.nonce != pending_->nonce) return;
    // `clipboardPaths` stays complete, as the board does. After "/a" of "/a", "/b" has moved,
    // pasting both still matches, but the grant holds only "/b".
    std::erase_if(pending_->entries, [&](const BrowserCutEntry& entry) { return moved.contains(entry.path); });
    if (pending_->entries.empty()) return cancel();
    std::set<std::string> remaining;
    for (const BrowserCutEntry& entry : pending_->entries) remaining.insert(entry.path);
    setPaths(std::move(remaining));
}

void BrowserCutSession::cancel() {
    // A fresh generation also stops a cut that is still reading identities from taking effect
    // later.
    generation_ = zavorovu::Uuid::random();
    pending_.reset();
    board_ = nullptr;
    setPaths({});
    timer_.cancel();
}

void BrowserCutSession::setPaths(std::set<std::string> paths) {
    if (paths == paths_) return;
    paths_ = std::move(paths);
    emit pathsChanged(paths_);
}

}  // namespace veskadock
