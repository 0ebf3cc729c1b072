#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/CrossVolumeMoveFaults.h"
#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace zavorovu {

namespace {

void writeReceipt(const FolderMove::CopyReceipt& receipt, const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string folderPath = FolderMove::copies(directory);
    makeDurableDirectories(fs, folderPath, privateFolderMode);
    const FileEntryIdentity identity = moves::directoryIdentity(fs, folderPath);
    FileDescriptor folder = moves::openCheckedDirectory(fs, folderPath, identity, "恢复目录不是普通文件夹");
    moves::publishFile(context, folder.get(), receipt.id.text() + ".json", recordText(receipt.toJson()),
                       faults::crossVolumeMove::receiptTemporary, faults::crossVolumeMove::receiptPublished);
}

// Replaces the journal with one that says the staged item is being deleted, by a
// rename of a whole, synced file, and returns once that is durable. The new journal is
// locked before it takes the name, and the ticket holds it from then on.
void journalStageRemoval(FolderMove::Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    FolderMove::Entry marked = ticket.entry;
    marked.removingStage = true;
    const std::string folderPath = paths::parent(ticket.path);
    const FileEntryIdentity identity = moves::directoryIdentity(fs, folderPath);
    FileDescriptor folder = moves::openCheckedDirectory(fs, folderPath, identity, "恢复目录不是普通文件夹");
    writeLockedRecord(context, folder.get(),
                      {.temporary = ".write-" + marked.id.text(),
                       .name = paths::lastComponent(ticket.path),
                       .publication = RecordPublication::replacing,
                       .writtenPoint = faults::crossVolumeMove::removalJournalTemporary},
                      recordText(marked.toJson()), ticket.handle);
    context.reach(faults::crossVolumeMove::removalJournaled);
}

// Runs two readings at once (one on another thread, where the file system takes that;
// else one after the other) and returns both. A reading that fails stops the other,
// and its failure is the one thrown; when both fail on their own, the first one's.
template <typename First, typename Second>
auto sideBySide(FileSystem& fs, First first, Second second) {
    using A = decltype(first(nullptr));
    using B = decltype(second(nullptr));
    if (!fs.takesConcurrentCalls()) {
        A a = first(nullptr);
        return std::pair<A, B>(std::move(a), second(nullptr));
    }
    std::atomic<bool> stopFirst{false};
    std::atomic<bool> stopSecond{false};
    std::optional<B> b;
    std::exception_ptr secondFailure;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                b.emplace(second(&stopSecond));
            } catch (...) {
                secondFailure = std::current_exception();
                stopFirst = true;
            }
        });
    } catch (const std::system_error&) {
        A a = first(nullptr);
        return std::pair<A, B>(std::move(a), second(nullptr));
    }
    std::optional<A> a;
    std::exception_ptr firstFailure;
    try {
        a.emplace(first(&stopFirst));
    } catch (const FileContentDigest::Stopped&) {
        firstFailure = std::current_exception();
    } catch (...) {
        firstFailure = std::current_exception();
        stopSecond = true;
    }
    other.join();
    if (firstFailure) {
        bool stopped = false;
        try {
            std::rethrow_exception(firstFailure);
        } catch (const FileContentDigest::Stopped&) {
            stopped = true;
        } catch (...) {}
        if (!stopped || !secondFailure) std::rethrow_exception(firstFailure);
    }
    if (secondFailure) std::rethrow_exception(secondFailure);
    return std::pair<A, B>(std::move(*a), std::move(*b));
}

}  // namespace

std::string FolderMove::copyForMove(Ticket& ticket, FileTransferControl* control, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.stage(), fs) != entry.sourceIdentity) refuse("文件或目录身份已改变，未复制");
    if (moves::directoryIdentity(fs, entry.sourceParent) != entry.sourceDirectory)
        refuse("文件或目录身份已改变，未复制");
    if (moves::directoryIdentity(fs, entry.targetParent) != entry.targetDirectory)
        refuse("文件或目录身份已改变，未复制");
    if (control != nullptr) control->verifying(entry.sourceName);
    // What the item holds is digested from the bytes the copy reads; before it, only
    // what a digest refuses (special files, too many entries) is looked for.
    FileContentDigest::stamps(entry.stage(), false, control, fs);
    context.reach(faults::crossVolumeMove::copyDigested);

    FileDescriptor sourceFolder =
        moves::openCheckedDirectory(fs, entry.sourceParent, entry.sourceDirectory, "文件或目录身份已改变，未复制");
    FileDescriptor targetFolder =
        moves::openCheckedDirectory(fs, entry.targetParent, entry.targetDirectory, "文件或目录身份已改变，未复制");
    // Another path to the same folder (a bind mount) may lead into the item itself.
    if (entry.sourceIdentity.isDirectory() && folderLiesWithin(targetFolder.get(), entry.sourceIdentity, fs))
        refuse("不能移动文件夹到自身或其子目录");

    // The copy is made, verified and synced under a hidden name covered by a copy
    // record, and appears under the target name only once its receipt is durable: a
    // copy that fails verification is never seen at the target.
    const std::string directory = ticket.recoveryDirectory();
    auto copyTicket = FolderCopyJournal::begin(entry.targetParent, directory, context);
    const std::string staging = copyTicket->entry().stagingName();
    FileTreeCopier copier(context, control);
    bool published = false;
    bool synchronized = false;
    const auto settle = [&] {
        if (!published && copier.created()) {
            try {
                removeTree(fs, targetFolder.get(), staging, copier.created());
                fs.fsync(targetFolder.get());
            } catch (...) {
                // The copy record stays for the next start's recovery.
            }
        }
        // A published name that may not be durable keeps its record: after a crash the
        // copy could be back under its staging name, and only the record removes it.
        if (published && !synchronized) return;
        try {
            FolderCopyJournal::finish(*copyTicket, directory, context);
        } catch (...) {}
    };
    try {
        if (copyTicket->entry().device != entry.targetDirectory.device ||
            copyTicket->entry().inode != entry.targetDirectory.inode)
            refuse("文件或目录身份已改变，未复制");
        if (control != nullptr) control->begin(entry.stage(), entry.sourceName);
        copier.recordSource();
        copier.synchronize();
        copier.copy(sourceFolder.get(), entry.stageName(), entry.sourceIdentity, targetFolder.get(), staging);
        context.reach(faults::crossVolumeMove::copied);

        if (control != nullptr) control->verifying(entry.sourceName);
        // The source read again must be what the copy read, untouched since; the copy
        // read back must hold the same. The copier has synced the copy.
        const auto [second, copy] = sideBySide(
            fs,
            [&](const std::atomic<bool>* stop) {
                return FileContentDigest::read(entry.stage(), control,
                                               {.copied = &copier.source(), .stop = stop, .spread = true}, fs);
            },
            [&](const std::atomic<bool>* stop) {
                return FileContentDigest::read(
                    paths::join(entry.targetParent, staging), control,
                    {.written = &copier.source(), .stop = stop, .stampsWithoutItemChange = true, .spread = true}, fs);
            });
        if (!second.matchesCopied) refuse("复制时源内容发生变化或校验不符，未清理原件");
        const FileContentDigest::Snapshot& first = second.snapshot;
        if (copy.snapshot.content != first.content) {
            // A destination that refused an attribute cannot hold the item whole; when
            // that is all that differs, it is named rather than the source blamed.
            const auto& refused = copier.omittedAttributes();
            if (!refused.empty()) {
                const auto [source, copied] = sideBySide(
                    fs,
                    [&](const std::atomic<bool>*) {
                        return FileContentDigest::readWithout(entry.stage(), refused, control, fs);
                    },
                    [&](const std::atomic<bool>*) {
                        return FileContentDigest::readWithout(paths::join(entry.targetParent, staging), refused,
                                                              control, fs);
                    });
                if (source.content == copied.content)
                    throw ConfigError::invalid(LF("目标位置不能保存扩展属性「%@」，未移动，原件保留", refused.front()));
            }
            refuse("复制时源内容发生变化或校验不符，未清理原件");
        }
        const FileEntryIdentity copied =
            FileEntryIdentity::of(fs.status(targetFolder.get(), staging, AT_SYMLINK_NOFOLLOW));
        if (copied != copier.created()) refuse("复制时源内容发生变化或校验不符，未清理原件");

        CopyReceipt receipt;
        receipt.id = entry.id;
        receipt.destination = copied;
        receipt.content = first.content;
        receipt.sourceState = first.sourceState;
        receipt.destinationVolumeID = context.volumes->volumeID(entry.targetParent);
        fs.fsync(targetFolder.get());
        context.reach(faults::crossVolumeMove::copyVerified);
        writeReceipt(receipt, directory, context);

        fs.renameNoReplace(targetFolder.get(), staging, targetFolder.get(), entry.targetName);
        published = true;
        ticket.publishedCopy = true;
        ticket.copiedIdentity = copied;
        ticket.proven = Ticket::Proof{second.stamps, copy.stamps};
        context.reach(faults::crossVolumeMove::copyPublished);
        fs.fsync(targetFolder.get());
        synchronized = true;
    } catch (...) {
        settle();
        throw;
    }
    settle();
    context.reach(faults::crossVolumeMove::copySettled);
    return entry.target();
}

std::string FolderMove::completeCopiedMove(Ticket& ticket, FileTransferControl* control, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (control != nullptr) control->verifying(entry.sourceName);
    const auto receipt = copyReceipt(ticket, context);
    if (!receipt) refuse("无法确认已发布副本，原件保留");
    if (moves::directoryIdentity(fs, entry.sourceParent) != entry.sourceDirectory)
        refuse("无法确认已发布副本，原件保留");
    if (moves::directoryIdentity(fs, entry.targetParent) != entry.targetDirectory)
        refuse("无法确认已发布副本，原件保留");
    if (FileEntryIdentity::read(entry.stage(), fs) != entry.sourceIdentity ||
        FileEntryIdentity::read(entry.target(), fs) != receipt->destination)
        refuse("无法确认已发布副本，原件保留");

    if (ticket.proven) {
        // Both sides were read whole a moment ago: what is left to prove is that
        // neither has been touched since.
        const auto [staged, copy] = sideBySide(
            fs, [&](const std::atomic<bool>*) { return FileContentDigest::stamps(entry.stage(), false, control, fs); },
            [&](const std::atomic<bool>*) { return FileContentDigest::stamps(entry.target(), true, control, fs); });
        if (staged != ticket.proven->source || copy != ticket.proven->copy)
            refuse("文件在移动完成前发生变化，原件保留");
    } else {
        const auto [staged, copy] = sideBySide(
            fs,
            [&](const std::atomic<bool>* stop) {
                return FileContentDigest::read(entry.stage(), control, {.stop = stop, .spread = true}, fs).snapshot;
            },
            [&](const std::atomic<bool>* stop) {
                return FileContentDigest::read(entry.target(), control,
                                               {.synchronize = true, .stop = stop, .spread = true}, fs)
                    .snapshot;
            });
        if (staged.content != receipt->content || staged.sourceState != receipt->sourceState ||
            copy.content != receipt->content)
            refuse("文件在移动完成前发生变化，原件保留");
    }
    if (control != nullptr) control->checkCancellation();
    if (FileEntryIdentity::read(entry.stage(), fs) != entry.sourceIdentity ||
        FileEntryIdentity::read(entry.target(), fs) != receipt->destination)
        refuse("文件身份已改变，未清理原件");

    context.reach(faults::crossVolumeMove::beforeStageRemoved);
    FileDescriptor sourceFolder =
        moves::openCheckedDirectory(fs, entry.sourceParent, entry.sourceDirectory, "无法确认已发布副本，原件保留");
    // A deletion cut short must be finished by the next start, not mistaken for a
    // changed item: the journal says so before anything goes.
    journalStageRemoval(ticket, context);
    try {
        removeTree(fs, sourceFolder.get(), entry.stageName(), entry.sourceIdentity);
    } catch (...) {
        if (exists(entry.stage(), fs)) throw;
    }
    context.reach(faults::crossVolumeMove::stageRemoved);
    try {
        fs.fsync(sourceFolder.get());
    } catch (...) {}
    return entry.target();
}

std::optional<FolderMove::CopyReceipt> FolderMove::copyReceipt(const Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string folderPath = copies(ticket.recoveryDirectory());
    if (!exists(folderPath, fs)) return std::nullopt;
    const FileEntryIdentity identity = moves::directoryIdentity(fs, folderPath);
    FileDescriptor folder = moves::openCheckedDirectory(fs, folderPath, identity, "恢复目录不是普通文件夹");
    const std::string name = ticket.entry.id.text() + ".json";
    if (!existsAt(folder.get(), name, fs)) return std::nullopt;
    const std::string bytes = moves::readSmallFile(fs, folder.get(), name, maximumRecordBytes, "副本发布记录无效");
    CopyReceipt receipt = CopyReceipt::fromJson(nlohmann::json::parse(bytes));
    if (receipt.id != ticket.entry.id || receipt.content.size() != 64 || receipt.sourceState.size() != 64)
        refuse("副本发布记录不匹配");
    return receipt;
}

}  // namespace zavorovu
