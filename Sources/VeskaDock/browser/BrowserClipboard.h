#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "Platform/Cancellable.h"
#include "VeskaDock/browser/FileActions.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

// The system clipboard as the browser uses it. Writes replace what is there, except
// `addString`, which puts one more type beside the current content. A write reports
// false when the board refused it. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::string name() const = 0;
    // Moves on every change of the content, by anybody.
    virtual std::int64_t changeCount() const = 0;
    // How many items the board holds, when it can tell.
    virtual std::optional<std::size_t> itemCount() const = 0;
    // The addresses on the board, in order: its URL list, else those of a file
    // manager's own list of copied files (a cut there is a copy to us).
    virtual std::vector<std::string> urls() const = 0;
    // Clears the board, then writes the addresses as a URL list and as text.
    virtual bool writeURLs(const std::vector<std::string>& urls) = 0;
    // Clears the board, then writes plain text.
    virtual bool writeText(const std::string& text) = 0;
    virtual bool addString(const std::string& type, const std::string& value) = 0;
    virtual std::optional<std::string> string(const std::string& type) const = 0;
};

// Which board a browser uses, and whether it may touch it at all.
struct BrowserClipboardContext {
    Pasteboard* pasteboard = nullptr;
    std::function<bool()> allowed;

    bool permits() const { return pasteboard && (!allowed || allowed()); }
};

// Files on the clipboard. Refusals are `ConfigError`s with their localized text.
namespace BrowserClipboard {

// Whether the board names at least one local file.
bool canPasteFiles(const Pasteboard& board);
// The local paths on the board, standardized, each once, in order of first mention.
std::vector<std::string> fileURLs(const Pasteboard& board);
// Puts 1 to 128 absolute paths on the board as files.
void copy(const std::vector<std::string>& paths, Pasteboard& board);
// Puts the paths on the board as text, one a line.
void copyPaths(const std::vector<std::string>& paths, Pasteboard& board);
// "file://" and the path, percent-encoded.
std::string fileURL(const std::string& path);

}  // namespace BrowserClipboard

// What a paste may move: the pending cut's entries not yet moved.
struct BrowserCutGrant {
    zavorovu::Uuid nonce;
    std::vector<BrowserCutEntry> entries;
};

// The one cut of the process. A cut writes its files to the board as a copy does and
// adds a marker of ours with a one-time value; while the board still holds exactly
// that, a paste of those files moves them. Anything else on the board ends the cut.
// Main thread only.
class BrowserCutSession final : public QObject {
    Q_OBJECT

public:
    // `reads`: where the identities of cut items are read, off the main thread. The
    // pending cut is re-tested every half second, except in the background test mode.
    BrowserCutSession(platform::Scheduler& scheduler, platform::SerialQueue& reads, std::string marker,
                      bool backgroundTest);
    ~BrowserCutSession() override;

    // "application/x-" + prefix + ".file-cut.v1"; the prefix defaults to our product's.
    static std::string markerType(const std::optional<std::string>& prefix);
    const std::string& marker() const { return marker_; }

    // The paths cut and not yet moved; empty without a pending cut.
    const std::set<std::string>& paths() const { return paths_; }

    // Marks the items as cut; `done` gets the refusal's text, or none. Items that are
    // no regular file, folder or link are refused before the board is touched.
    void cut(const std::vector<std::string>& paths, Pasteboard& board,
             std::function<void(std::optional<std::string>)> done);
    // A grant when the board still holds the pending cut and these are its paths, in
    // the order they were cut.
    std::optional<BrowserCutGrant> matching(const std::vector<std::string>& paths, Pasteboard& board);
    // The moved entries leave the cut; once none is left the cut ends.
    void consume(const BrowserCutGrant& grant, const std::set<std::string>& moved);
    // Forgets the cut; the board stays as it is.
    void cancel();

signals:
    void pathsChanged(const std::set<std::string>& paths);

private:
    struct Pending {
        zavorovu::Uuid nonce;
        std::string board;
        std::int64_t change = 0;
        std::vector<std::string> clipboardPaths;
        std::vector<BrowserCutEntry> entries;
    };
    void check(Pasteboard& board);
    void setPaths(std::set<std::string> paths);

    platform::Scheduler& scheduler_;
    platform::SerialQueue& reads_;
    std::string marker_;
    bool backgroundTest_;
    std::optional<Pending> pending_;
    Pasteboard* board_ = nullptr;
    std::set<std::string> paths_;
    zavorovu::Uuid generation_ = zavorovu::Uuid::random();
    platform::ScopedCancellable timer_;
};

}  // namespace veskadock
