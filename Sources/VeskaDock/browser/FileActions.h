#pragma once

#include <functional>
#include <string>
#include <vector>

#include <optional>

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace platform {
class SerialQueue;
}

namespace veskadock {

class ArchiveLibrary;
class DockStore;

// One item of a cut: where it was and what it was then, so that a paste moves only that
// very entry.
struct BrowserCutEntry {
    std::string path;
    zavorovu::FileEntryIdentity identity;

    friend bool operator==(const BrowserCutEntry&, const BrowserCutEntry&) = default;
};

// The file verbs of the stack browser and the Dock menus. Each is asked on the main
// thread, runs its file work on the one file queue (so file work never overlaps) and
// is counted in the store's running file operations until it has reported, so that a
// quit waits for it; the outcome goes to the store's message. Copies go through the
// journaled copy of the file engine, which never overwrites and is cleaned up after a
// crash. Completions run on the main thread, and not at all once the store is gone.
class FileActions {
public:
    // Moves one item to the Trash; the error's number when it could not.
    using Trash = std::function<std::optional<int>(const std::string& path)>;

    static constexpr std::size_t itemLimit = 128;

    // `archives` writes the archives of Compress.
    FileActions(DockStore& store, platform::SerialQueue& queue, const ArchiveLibrary& archives, Trash trash = {});

    // Copies each item beside itself under the first free duplicate name ("a 副本.txt",
    // "a 副本 2.txt", ...); a listed, cancellable transfer. `completion` gets the copies
    // made, in the order of `paths`; an item that fails leaves the others going.
    void enqueueDuplicate(const std::vector<std::string>& paths,
                          std::function<void(std::vector<std::string>)> completion);
    // Copies each item into `folder` under its own name, never replacing one there.
    void enqueueDeposit(const std::vector<std::string>& paths, const std::string& folder,
                        std::function<void()> completion = {});
    // Gives one item a new name; the stored paths that named it (or, for a folder, lay
    // below it) follow. `completion` gets the old and the new path, on success only.
    void rename(const std::string& path, const std::string& name,
                std::function<void(std::string, std::string)> completion = {});
    // Moves the items to the Trash, one after the other; those that cannot go are told.
    void enqueueTrash(const std::vector<std::string>& paths, std::function<void()> completion = {});
    // Makes a zip archive of the items beside the first one ("<name>.zip" for one item,
    // "归档.zip" for several; "… 2.zip" and up when the name is taken); a listed,
    // cancellable transfer. The items are only read, and no partial archive is ever left.
    void compress(const std::vector<std::string>& paths, std::function<void()> completion = {});

    // Empties the Trash folders for good once `confirm` agrees: what lies in their
    // "files" and "info" and their size cache, each level walked by its descriptor.
    // Not counted: it is no copy of anything. Any error fails it, and is told.
    void requestEmptyTrash(const std::vector<std::string>& trashFolders, const std::function<bool()>& confirm);
    // The Trash folders of the user: the home one, then "<mount>/.Trash-<uid>" and
    // "<mount>/.Trash/<uid>" on the mounts listed (a mount table's lines) where they exist.
    static std::vector<std::string> trashFolders(const std::string& homeTrash, const std::string& mounts, unsigned uid,
                                                 zavorovu::FileSystem& fileSystem);

    // Moves cut items into `folder`, each only while it is still the entry that was cut;
    // the stored paths follow every item that moved. `completion` gets the (old, new)
    // path of each item that moved, in order.
    using Moved = std::vector<std::pair<std::string, std::string>>;
    void enqueuePasteMove(const std::vector<BrowserCutEntry>& entries, const std::string& folder,
                          std::function<void(Moved)> completion);
    // Copies pasted items into `folder`; an item pasted into its own folder gets the next
    // free duplicate name. `completion` gets the copies made.
    void enqueuePasteCopy(const std::vector<std::string>& paths, const std::string& folder,
                          std::function<void(std::vector<std::string>)> completion);

private:
    void copyEach(const std::vector<std::string>& paths, const std::string& title,
                  std::function<std::string(const std::string&)> destination,
                  std::function<std::string(std::size_t copied)> summary,
                  std::function<void(std::vector<std::string>)> completion);

    DockStore& store_;
    platform::SerialQueue& queue_;
    const ArchiveLibrary& archives_;
    Trash trash_;
};

}  // namespace veskadock
