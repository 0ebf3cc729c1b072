/*
 * Runs the browser's file jobs: copy, duplicate, paste, move, rename, compress, trash and emptying
 * the trash. Each method checks its input, then queues a job that works on captured copies and
 * returns a result; a follow-up takes that result, updates the store and shows one message.
 * Copies, moves and compression open a transfer with progress and cancelling, which the follow-up
 * closes by its id, while rename and trash just raise and lower a task count. Failures inside a
 * job are caught and turned into text, so the follow-up still gets a result to report.
 */
#include "VeskaDock/browser/FileActions.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/SerialQueue.h"
#include "Platform/linux/MountTable.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/ZipArchive.h"
#include "VeskaDock/drops/DockTrashDrop.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/browser/BrowserFiles.h"
#include "ZavoRovu/fileops/BrowserDuplicate.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderArchive.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderTransfer.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

// Two texts "a" and "b" become "a；b"; no texts give an empty string, which adds nothing to a
// message.
std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& part : texts) text += (text.empty() ? "" : "；") + part;
    return text;
}

std::string number(std::size_t value) { return zavorovu::decimal::formatInteger(static_cast<std::int64_t>(value)); }

// What a batch of local files may be: 1 to 128 absolute paths without NUL.
bool batchOfLocalFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || paths.size() > FileActions::itemLimit) return false;
    return std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
        // A NUL would cut the path short wherever it is passed on as a C string, and so name
        // another file.
        return path.starts_with('/') && path.find('\0') == std::string::npos;
    });
}

// What a copy job hands to its follow-up. An item can appear in both lists: one that was copied
// but came with a durability warning.
struct Copied {
    std::vector<std::string> copies;
    std::vector<std::string> problems;
    bool cancelled = false;
};

}  // namespace

FileActions::FileActions(DockStore& store, platform::SerialQueue& queue, const ArchiveLibrary& archives, Trash trash)
    : store_(store), queue_(queue), archives_(archives), trash_(std::move(trash)) {}

// The shared body of duplicate, deposit and paste. destination runs inside the queued job, right
// before each item's copy, so it can see what the items before it created; it must therefore carry
// its own copies of what it needs. summary and completion run in the follow-up. A refused transfer
// shows its reason and completes with an empty list.
void FileActions::copyEach(const std::vector<std::string>& paths, const std::string& title,
                           std::function<std::string(const std::string&)> destination,
                           std::function<std::string(std::size_t)> summary,
                           std::function<void(std::vector<std::string>)> completion) {
    FileTransferState& files = store_.fileOperations();
    const auto activity = files.beginTransfer(title, queue_.scheduler());
    if (!activity) {
        store_.setMessage(files.transferRefusal());
        if (completion) completion({});
        return;
    }
    const std::string directory = store_.directory();
    // paths and directory are captured by value, because the caller's list may be gone when the
    // job runs. The control object is shared with the transfer, which is how a cancel reaches the
    // job.
    queue_.async(
        &store_,
        [paths, destination = std::move(destination), control = activity->control, context = store_.fileContext(),
         directory] {
            Copied copied;
            // Sizes first, so the progress can show a fraction; nothing is copied when
            // the walk fails. A failed item leaves the others going.
            bool walked = false;
            try {
                control->prepare(paths, context.fs());
                walked = true;
            } catch (const zavorovu::CancellationError&) {
                copied.cancelled = true;
            } catch (const std::exception& error) {
                copied.problems.push_back(zavorovu::failureText(error));
            }
            // Cancelling ends the loop, while a failed item does not. With three paths of which
            // the second fails, copies holds two, problems holds one, and the third is still
            // tried.
            for (std::size_t index = 0; walked && index < paths.size() && !copied.cancelled; ++index) {
                try {
                    const auto result = zavorovu::FolderTransfer::copy(paths[index], destination(paths[index]),
                                                                       control.get(), directory, std::nullopt, context);
                    copied.copies.push_back(result.path);
                    // A warning does not undo the copy: the item stays in copies and is counted in
                    // the summary.
                    if (result.durabilityWarning) copied.problems.push_back(*result.durabilityWarning);
                    // Reached when the copy returned; a failed or cancelled item leaves through a
                    // catch without being marked complete.
                    control->completeItem();
                } catch (const zavorovu::CancellationError&) {
                    copied.cancelled = true;
                } catch (const std::exception& error) {
                    copied.problems.push_back(zavorovu::failureText(error));
                }
            }
            // Runs after success, failure and cancelling alike, since the exceptions above have
            // been caught by then.
            control->finishing();
            return copied;
        },
        [&store = store_, id = activity->id, summary = std::move(summary),
         completion = std::move(completion)](Copied copied) {
            // The transfer is closed before the message and the completion, so code run by the
            // completion no longer finds this one open.
            store.fileOperations().finishTransfer(id);
            std::string text = copied.cancelled ? L("已取消。") : "";
            // The count covers what was really copied, also after a cancel: two copies and then a
            // cancel read as cancelled, followed by the summary for two. It is taken before the
            // list is moved into the completion.
            text += summary(copied.copies.size()) + joined(copied.problems);
            store.setMessage(text);
            if (completion) completion(std::move(copied.copies));
        });
}

void FileActions::enqueueDuplicate(const std::vector<std::string>& paths,
                                   std::function<void(std::vector<std::string>)> completion) {
    // An empty list gets the same message as one that is too long.
    if (paths.empty() || paths.size() > itemLimit) {
        store_.setMessage(L("一次最多复制 128 个项目"));
        if (completion) completion({});
        return;
    }
    // The file context is captured on its own, so the queued job works out destinations without
    // reaching back into the store.
    copyEach(
        paths, L("创建副本"),
        [context = store_.fileContext()](const std::string& path) {
            return zavorovu::BrowserDuplicate::destination(path, context.fs());
        },
        [](std::size_t copied) { return LF("已创建 %@ 个副本，原文件保留。", number(copied)); }, std::move(completion));
}

// Copies dropped items into a folder under their own names. completion takes no result and runs in
// each case, whether the batch was empty, too long, refused or done; an empty batch shows no
// message.
void FileActions::enqueueDeposit(const std::vector<std::string>& paths, const std::string& folder,
                                 std::function<void()> completion) {
    if (paths.empty()) {
        if (completion) completion();
        return;
    }
    if (paths.size() > itemLimit) {
        store_.setMessage(L("一次最多拖入 128 个项目"));
        if (completion) completion();
        return;
    }
    const std::string name = zavorovu::paths::lastComponent(folder);
    copyEach(
        paths, L("复制到 ") + name,
        [folder](const std::string& path) {
            // "/a/x.txt" dropped on "/b" goes to "/b/x.txt". A name already taken there is left to
            // the copy itself to deal with.
            return zavorovu::paths::join(folder, zavorovu::paths::lastComponent(path));
        },
        [name](std::size_t copied) { return LF("已复制 %@ 个项目到 %@，原文件保留。", number(copied), name); },
        [completion = std::move(completion)](std::vector<std::string>) {
            if (completion) completion();
        });
}

// completion receives the old and the new path and runs just after a rename that worked. A failure
// shows its text instead, and a call made while file operations are closing returns without
// either.
void FileActions::rename(const std::string& path, const std::string& name,
                         std::function<void(std::string, std::string)> completion) {
    if (store_.fileOperations().fileOperationsClosing()) return;
    struct Renamed {
        std::optional<zavorovu::FileReferenceRelocation> relocation;
        std::string failure;
    };
    // Raised before the job is queued and lowered in the follow-up, so the task counts as running
    // while it waits its turn too.
    store_.fileOperations().countFileTask(1);
    queue_.async(
        &store_,
        [path, name, context = store_.fileContext()] {
            Renamed renamed;
            try {
                // Read before the rename, because afterwards the old path no longer names the
                // item. The flag goes into the relocation, so that the store knows whether a
                // folder moved.
                const bool folder = zavorovu::FileEntryIdentity::read(path, context.fs()).isDirectory();
                const std::string target = zavorovu::BrowserFiles::rename(path, name, context.fs());
                // relocation is set once the rename has returned; the follow-up takes its absence
                // as failure.
                renamed.relocation = zavorovu::FileReferenceRelocation{path, target, folder};
            } catch (const std::exception& error) {
                renamed.failure = zavorovu::failureText(error);
            }
            return renamed;
        },
        [&store = store_, completion = std::move(completion)](Renamed renamed) {
            if (!renamed.relocation) {
                store.setMessage(renamed.failure);
            } else {
                store.relocateFileReferences({*renamed.relocation});
                // Checked after the references were updated, as that is what may fail to be saved.
                // The file keeps its new name either way, so the message tells both facts.
                store.setMessage(store.saveError().empty()
                                     ? L("已重新命名。")
                                     : L("文件已重新命名；引用已更新，但配置尚未保存。") + store.saveError());
                if (completion) completion(renamed.relocation->source, renamed.relocation->target);
            }
            // Lowered last here, so that the count still covers the update of the references and
            // the completion.
            store.fileOperations().countFileTask(-1);
        });
}

// Moves each path to the trash and goes on after a failure, collecting one text for each item that
// failed. completion runs in each case, also when the request is turned away because file
// operations are closing.
void FileActions::enqueueTrash(const std::vector<std::string>& paths, std::function<void()> completion) {
    if (store_.fileOperations().fileOperationsClosing()) {
        if (completion) completion();
        return;
    }
    store_.fileOperations().countFileTask(1);
    queue_.async(
        &store_,
        [paths, trash = trash_] {
            std::vector<std::string> problems;
            for (const std::string& path : paths) {
                // The trash function returns an errno value on failure and nothing on success.
                // Without such a function each item is reported with ENOSYS instead of seeming to
                // have gone.
                const std::optional<int> failure = trash ? trash(path) : std::optional<int>(ENOSYS);
                if (failure) problems.push_back(DockTrashDrop::trashFailure(path, *failure));
            }
            return problems;
        },
        [&store = store_, completion = std::move(completion)](std::vector<std::string> problems) {
            store.fileOperations().countFileTask(-1);
            store.setMessage(problems.empty() ? L("已移到系统废纸篓。") : joined(problems));
            if (completion) completion();
        });
}

void FileActions::compress(const std::vector<std::string>& paths, std::function<void()> completion) {
    FileTransferState& files = store_.fileOperations();
    if (files.fileOperationsClosing()) {
        if (completion) completion();
        return;
    }
    if (paths.empty()) return;
    // Worked out before the transfer starts, since the name appears in its title and is then
    // passed on for the archive.
    const std::string base = zavorovu::FolderArchive::baseName(paths, L("归档"));
    const auto activity = files.beginTransfer(L("压缩 ") + base, queue_.scheduler());
    if (!activity) {
        store_.setMessage(files.transferRefusal());
        if (completion) completion();
        return;
    }
    // One of three ends: a cancel, an archive path, or a failure text with the path left empty.
    // The follow-up tests them in that order.
    struct Outcome {
        std::string archive;
        std::string failure;
        bool cancelled = false;
    };
    queue_.async(
        &store_,
        [paths, base, control = activity->control, context = store_.fileContext(), directory = store_.directory(),
         &archives = archives_] {
            Outcome outcome;
            try {
                control->prepare(paths, context.fs());
                // FolderArchive::make hands the callback the path to write to and returns that of
                // the result. The callback borrows this job's locals by reference, so it must not
                // be kept beyond the call. archives is a reference too, and the library has to
                // outlive the job.
                outcome.archive = zavorovu::FolderArchive::make(
                    paths, base,
                    [&](const std::vector<std::string>& items, const std::string& archive) {
                        writeZipArchive(items, archive, control.get(), context.fs(), archives);
                    },
                    directory, context);
            } catch (const zavorovu::CancellationError&) {
                outcome.cancelled = true;
            } catch (const std::exception& error) {
                outcome.failure = zavorovu::failureText(error);
            }
            control->finishing();
            return outcome;
        },
        [&store = store_, id = activity->id, completion = std::move(completion)](Outcome outcome) {
            store.fileOperations().finishTransfer(id);
            if (outcome.cancelled)
                store.setMessage(L("已取消。") + L("未创建压缩文件，原文件保留。"));
            else if (!outcome.archive.empty())
                store.setMessage(LF("已创建 %@，原文件保留。", zavorovu::paths::lastComponent(outcome.archive)));
            else
                store.setMessage(outcome.failure);
            if (completion) completion();
        });
}

// Moves cut items into a folder and points the store's references at the new places. completion
// receives the pairs of old and new path for the items that did move, which is an empty list when
// the transfer is refused.
void FileActions::enqueuePasteMove(const std::vector<BrowserCutEntry>& entries, const std::string& folder,
                                   std::function<void(Moved)> completion) {
    FileTransferState& files = store_.fileOperations();
    const auto activity =
        files.beginTransfer(L("移动到 ") + zavorovu::paths::lastComponent(folder), queue_.scheduler());
    if (!activity) {
        store_.setMessage(files.transferRefusal());
        if (completion) completion({});
        return;
    }
    // Taken from the identity recorded with each entry, because after the move the old path can no
    // longer be asked whether it was a folder.
    std::set<std::string> folders;
    for (const BrowserCutEntry& entry : entries)
        if (entry.identity.isDirectory()) folders.insert(entry.path);
    // moved keeps old and new path together, so that a job stopped halfway still says exactly
    // which references have to change.
    struct Outcome {
        Moved moved;
        std::vector<std::string> problems;
        bool cancelled = false;
        std::optional<zavorovu::MoveRecoveryNotices::Snapshot> notices;
    };
    // The notice reader is fetched here and called inside the job, so the reading happens there
    // and the store is not touched from it.
    queue_.async(
        &store_,
        [entries, folder, control = activity->control, context = store_.fileContext(), directory = store_.directory(),
         readNotices = store_.moveNoticeReader()] {
            Outcome outcome;
            bool walked = false;
            try {
                std::vector<std::string> paths;
                for (const BrowserCutEntry& entry : entries) paths.push_back(entry.path);
                control->prepare(paths, context.fs());
                walked = true;
            } catch (const zavorovu::CancellationError&) {
                outcome.cancelled = true;
            } catch (const std::exception& error) {
                outcome.problems.push_back(zavorovu::failureText(error));
            }
            // The same rule as in copyEach: a failed item is noted and the next one tried, a
            // cancel stops the rest, and nothing moves if the walk failed.
            for (std::size_t index = 0; walked && index < entries.size() && !outcome.cancelled; ++index) {
                const BrowserCutEntry& entry = entries[index];
                try {
                    // The identity recorded with the entry goes along with the path, so the move
                    // has more than a name to tell which item is meant.
                    const auto result = zavorovu::FolderMove::moveResult(
                        entry.path, zavorovu::paths::join(folder, zavorovu::paths::lastComponent(entry.path)),
                        entry.identity, control.get(), directory, context);
                    outcome.moved.emplace_back(entry.path, result.url);
                    control->completeItem();
                } catch (const zavorovu::CancellationError&) {
                    outcome.cancelled = true;
                } catch (const std::exception& error) {
                    outcome.problems.push_back(zavorovu::failureText(error));
                }
            }
            control->finishing();
            // What a stopped or failed move left behind joins the recovery report.
            if (outcome.cancelled || !outcome.problems.empty()) outcome.notices = readNotices();
            return outcome;
        },
        [&store = store_, id = activity->id, folders = std::move(folders),
         completion = std::move(completion)](Outcome outcome) {
            // Done for a cancelled or partly failed batch as well: items already moved are at
            // their new place, and the references to them have to follow.
            if (!outcome.moved.empty()) {
                std::vector<zavorovu::FileReferenceRelocation> relocations;
                for (const auto& [from, to] : outcome.moved) relocations.push_back({from, to, folders.contains(from)});
                store.relocateFileReferences(relocations);
            }
            store.applyRecoveryNotices(outcome.notices);
            store.fileOperations().finishTransfer(id);
            std::string text = outcome.cancelled ? L("已取消。") : "";
            // With three entries of which one failed, this reads as two moved, followed by the
            // failure. The size is read before the list is moved into the completion.
            text += LF("已移动 %@ 个项目。", number(outcome.moved.size())) + joined(outcome.problems);
            if (!store.saveError().empty()) text += L("引用已更新，但配置尚未保存。") + store.saveError();
            store.setMessage(text);
            if (completion) completion(std::move(outcome.moved));
        });
}

void FileActions::enqueuePasteCopy(const std::vector<std::string>& paths, const std::string& folder,
                                   std::function<void(std::vector<std::string>)> completion) {
    // The folder is checked by the same rule as the items, wrapped as a batch of one, so it has to
    // be an absolute path without NUL too.
    if (!batchOfLocalFiles(paths) || !batchOfLocalFiles({folder})) {
        store_.setMessage(L("一次最多处理 128 个本机文件"));
        if (completion) completion({});
        return;
    }
    copyEach(
        paths, L("粘贴到 ") + zavorovu::paths::lastComponent(folder),
        [folder, context = store_.fileContext()](const std::string& path) {
            // Pasted into its own folder, an item is duplicated beside itself.
            const auto resolved = [&](const std::string& place) {
                // Both sides of the comparison pass through this, so two spellings that resolve
                // alike count as one folder. A path that cannot be resolved is compared as
                // written, and the paste still goes on.
                try {
                    return zavorovu::paths::resolve(context.fs(), place);
                } catch (const std::exception&) {
                    return place;
                }
            };
            // "/a/x.txt" pasted into "/a" gets a duplicate's name, as its own is taken by the
            // original; pasted into "/b" it becomes "/b/x.txt".
            if (resolved(zavorovu::paths::parent(path)) == resolved(folder))
                return zavorovu::BrowserDuplicate::destination(path, context.fs());
            return zavorovu::paths::join(folder, zavorovu::paths::lastComponent(path));
        },
        [](std::size_t copied) { return LF("已粘贴 %@ 个项目，原文件保留。", number(copied)); }, std::move(completion));
}

// Lists the home trash first, unchecked, then the trash folders that exist at the top of mounted
// volumes. For uid 1000 and a volume at /mnt/usb these are /mnt/usb/.Trash-1000 and
// /mnt/usb/.Trash/1000.
std::vector<std::string> FileActions::trashFolders(const std::string& homeTrash, const std::string& mounts,
                                                   unsigned uid, zavorovu::FileSystem& fileSystem) {
    std::vector<std::string> folders{homeTrash};
    platform::x11::forEachMountTableLine(mounts, [&](std::string_view line) {
        const auto fields = platform::x11::mountTableFields(line);
        // The second field is the mount point; lines without one, or with one that is no absolute
        // path, are passed over.
        if (fields.size() < 2 || !fields[1].starts_with('/')) return;
        const std::string& mount = fields[1];
        for (const std::string& candidate :
             {zavorovu::paths::join(mount, ".Trash-" + std::to_string(uid)),
              zavorovu::paths::join(zavorovu::paths::join(mount, ".Trash"), std::to_string(uid))}) {
            bool folder = false;
            try {
                // A symbolic link is looked at itself and so is no folder here, which keeps its
                // target off the list. A candidate that is missing or cannot be read is left out
                // in the same way.
                folder = fileSystem.status(AT_FDCWD, candidate, AT_SYMLINK_NOFOLLOW).isDirectory();
            } catch (const std::system_error&) {}
            // The same mount point can stand in the table more than once, so a folder already
            // listed is not added again.
            if (folder && std::find(folders.begin(), folders.end(), candidate) == folders.end())
                folders.push_back(candidate);
        }
    });
    return folders;
}

// Deletes what is in the given trash folders for good, so a missing confirm function counts as a
// no. The question is put before anything is queued. The first error other than a missing entry
// ends the whole run; what was removed by then stays removed.
void FileActions::requestEmptyTrash(const std::vector<std::string>& trashFolders,
                                    const std::function<bool()>& confirm) {
    if (!confirm || !confirm()) return;
    queue_.async(
        &store_,
        [trashFolders, context = store_.fileContext()]() -> std::optional<std::string> {
            zavorovu::FileSystem& fs = context.fs();
            try {
                for (const std::string& trash : trashFolders) {
                    int opened = -1;
                    try {
                        // Opened without following a link in the last part of the path, so a link
                        // in place of the trash folder is an error, not a way to empty its target.
                        // A folder that does not exist has nothing to empty and is skipped.
                        opened = fs.open(AT_FDCWD, trash, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    } catch (const std::system_error& error) {
                        if (error.code().value() == ENOENT) continue;
                        throw;
                    }
                    const zavorovu::FileDescriptor folder(fs, opened);
                    // Files go before their info records, so a run stopped between the two leaves
                    // records without files, not files that have lost their record.
                    for (const char* part : {"files", "info"}) {
                        int inner = -1;
                        try {
                            // Opened relative to the descriptor already held, so renaming or
                            // replacing the trash path meanwhile cannot lead to another folder.
                            inner = fs.open(folder.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                        } catch (const std::system_error& error) {
                            if (error.code().value() == ENOENT) continue;
                            throw;
                        }
                        const zavorovu::FileDescriptor contents(fs, inner);
                        // Empties the folder but keeps the folder itself; each name is removed
                        // relative to the open descriptor, as above.
                        for (const std::string& name : fs.listDirectory(contents.get()))
                            zavorovu::removeTree(fs, contents.get(), name, std::nullopt);
                    }
                    try {
                        // The trash's cache of folder sizes describes items that are now gone.
                        // Many trash folders have no such file, so its absence is no failure.
                        fs.unlink(folder.get(), "directorysizes", 0);
                    } catch (const std::system_error& error) {
                        if (error.code().value() != ENOENT) throw;
                    }
                }
            } catch (const std::exception& error) {
                // Whatever went wrong, the Trash is not known to be empty.
                const std::string text = zavorovu::failureText(error);
                // The follow-up takes any returned text as failure, so an empty one is replaced by
                // the text for EIO to keep the message from ending without a reason.
                return text.empty() ? zavorovu::errnoText(EIO) : text;
            }
            return std::nullopt;
        },
        [&store = store_](std::optional<std::string> failure) {
            store.setMessage(failure ? L("清倒失败：") + *failure : L("系统废纸篓已清倒。"));
        });
}

}  // namespace veskadock
