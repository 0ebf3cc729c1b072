#include "ZavoRovu/fileops/FolderMove.h"

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/JournalRecords.h"
#include "ZavoRovu/fileops/MoveRecoveryFaults.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace zavorovu {

using moves::joinPath;
using moves::problemLine;
using moves::refuse;
using moves::sameEntry;

namespace {

std::string recoveryMessage(const std::exception& error) {
    switch (errorCodeOf(error)) {
    case EPERM:
    case EACCES:
        return L("无法访问原文件或目标文件夹，请检查访问权限后重新检查");
    case ENOENT:
        return L("原磁盘尚未连接，或文件夹已移动；请连接磁盘后重新检查");
    case EEXIST:
        return L("原位置已有同名文件，请先核对原位置、目标和暂存文件；没有覆盖文件");
    default:
        return failureDescription(error);
    }
}

// The text for a copy kept at the target that no notice records yet.
std::string unrecordedCopyText(const FolderMove::Entry& entry, const std::string& reason) {
    return L("原文件已恢复；已生成的副本保留在：") + entry.target() + L("，请核对后再使用。") + reason;
}

class JournalPass {
public:
    JournalPass(const std::string& directory, int folder, const MoveContext& context, FolderMove::Recovery& recovery)
        : directory_(directory), folder_(folder), context_(context), fs_(context.fs()), recovery_(recovery) {}

    void settle(const std::string& name) {
        std::optional<FolderMove::Entry> entry;
        try {
            settle(name, entry);
        } catch (const std::exception& error) {
            keep(name, entry, recoveryMessage(error));
        }
    }

private:
    void keep(const std::string& name, const std::optional<FolderMove::Entry>& entry, const std::string& message) {
        const std::string line = problemLine(name, message);
        recovery_.pending.push_back(line);
        if (entry)
            recovery_.pendingMoves.push_back(
                FolderMove::PendingMove{entry->id, entry->source(), entry->target(), entry->stage(), line});
    }

    // False when a running move holds the record.
    bool lock(int fd) {
        if (tryLockRecord(fs_, fd)) return true;
        ++recovery_.active;
        return false;
    }

    void settle(const std::string& name, std::optional<FolderMove::Entry>& kept) {
        // A journal that was never published: its move staged nothing.
        if (name.starts_with(".write-") && moves::recordId(name.substr(7), "")) {
            FileDescriptor record = openFile(fs_, folder_, name, O_RDWR | O_NOFOLLOW);
            if (!lock(record.get())) return;
            fs_.unlink(folder_, name, 0);
            fs_.fsync(folder_);
            return;
        }
        if (!moves::endsWith(name, ".json") || !Uuid::parse(std::string_view(name).substr(0, name.size() - 5)))
            refuse("无法识别的移动记录");
        FileDescriptor record = openFile(fs_, folder_, name, O_RDWR | O_NOFOLLOW);
        if (!lock(record.get())) return;
        FileStatus status;
        try {
            status = fs_.status(record.get(), "", AT_EMPTY_PATH);
        } catch (const std::system_error&) {
            refuse("移动记录无效");
        }
        if (!status.isRegular() || status.size > static_cast<std::int64_t>(FolderMove::maximumRecordBytes))
            refuse("移动记录无效");
        const std::string bytes = readUpTo(fs_, record.get(), FolderMove::maximumRecordBytes + 1);
        if (bytes.size() > FolderMove::maximumRecordBytes) refuse("移动记录无效");
        const FolderMove::Entry entry = FolderMove::Entry::fromJson(nlohmann::json::parse(bytes));
        if (name != entry.id.text() + ".json" || !validName(entry.sourceName) || !validName(entry.targetName) ||
            !validParent(entry.sourceParent) || !validParent(entry.targetParent))
            refuse("移动恢复路径无效");
        kept = entry;

        FolderMove::Ticket ticket(entry, std::move(record), joinPath(FolderMove::folder(directory_), name));
        ticket.journaledEntry = entry;
        FolderMove::Entry& working = ticket.entry;

        const auto sourceVolume = context_.volumes->volumeID(entry.sourceParent);
        const FileEntryIdentity sourceFolder = moves::directoryIdentity(fs_, entry.sourceParent);
        if (!sameEntry(entry.sourceDirectory, sourceFolder, entry.sourceVolumeID, sourceVolume))
            refuse("源目录已改变，恢复记录保留");
        // A disk plugged in again has a new device number; the steps compare the
        // current one from here on.
        working.sourceDirectory = sourceFolder;
        working.sourceIdentity.device = sourceFolder.device;
        const auto targetVolume = context_.volumes->volumeID(entry.targetParent);
        std::optional<FileEntryIdentity> targetFolder;
        try {
            const FileEntryIdentity current = FileEntryIdentity::read(entry.targetParent, fs_);
            if (current.isDirectory() && sameEntry(entry.targetDirectory, current, entry.targetVolumeID, targetVolume))
                targetFolder = current;
        } catch (const std::exception&) {
        }
        if (targetFolder) working.targetDirectory = *targetFolder;

        const auto matches = [&](const std::string& path, const FileEntryIdentity& recorded,
                                 const std::optional<std::string>& recordedVolume,
                                 const std::optional<std::string>& volume) {
            try {
                return sameEntry(recorded, FileEntryIdentity::read(path, fs_), recordedVolume, volume);
            } catch (const std::exception&) {
                return false;
            }
        };
        // Whether the copy that the receipt proves is still at the target.
        const auto copyAtTarget = [&](const FolderMove::CopyReceipt& receipt) {
            if (!targetFolder ||
                !matches(entry.target(), receipt.destination, receipt.destinationVolumeID, targetVolume))
                return false;
            try {
                return FileContentDigest::read(entry.target(), nullptr, false, fs_).content == receipt.content;
            } catch (const std::exception&) {
                return false;
            }
        };

        if (exists(entry.stage(), fs_)) {
            const FileEntryIdentity staged = FileEntryIdentity::read(entry.stage(), fs_);
            if (!sameEntry(entry.sourceIdentity, staged, entry.sourceVolumeID, sourceVolume))
                refuse("暂存文件身份已改变，恢复记录保留");
            working.sourceIdentity = staged;
            if (entry.removingStage) {
                // The deletion began after the copy was proven; what is left of the item
                // goes once the copy is still found as its receipt says.
                const auto receipt = FolderMove::copyReceipt(ticket, context_);
                if (!receipt || !copyAtTarget(*receipt))
                    refuse("源暂存内容已变化或部分清理，两处文件和恢复记录均保留，请检查");
                FileDescriptor sourceFolderFd = moves::openCheckedDirectory(
                    fs_, entry.sourceParent, working.sourceDirectory, "源目录已改变，恢复记录保留");
                context_.reach(faults::moveRecovery::beforeStageRemoved);
                removeTree(fs_, sourceFolderFd.get(), entry.stageName(), working.sourceIdentity);
                fs_.fsync(sourceFolderFd.get());
                context_.reach(faults::moveRecovery::stageRemoved);
                FolderMove::finish(ticket, context_);
                ++recovery_.finished;
                return;
            }
            context_.reach(faults::moveRecovery::beforeRestore);
            const auto unrecorded = FolderMove::restore(ticket, context_);
            ++recovery_.restored;
            if (unrecorded) {
                keep(name, entry, unrecordedCopyText(entry, *unrecorded));
                return;
            }
            context_.reach(faults::moveRecovery::restored);
            FolderMove::finish(ticket, context_);
            return;
        }

        const bool atSource = matches(entry.source(), entry.sourceIdentity, entry.sourceVolumeID, sourceVolume);
        bool confirmed =
            targetFolder && matches(entry.target(), entry.sourceIdentity, entry.targetVolumeID, targetVolume);
        if (!confirmed) {
            if (const auto receipt = FolderMove::copyReceipt(ticket, context_)) {
                const bool copied = copyAtTarget(*receipt);
                if (copied && atSource) {
                    // The item was put back but its kept copy may not be recorded yet.
                    try {
                        MoveRecoveryNotices::prepare(entry, *receipt, directory_, context_);
                    } catch (const std::exception& error) {
                        keep(name, entry, unrecordedCopyText(entry, failureDescription(error)));
                        return;
                    }
                }
                if (!copied && !atSource) refuse("无法确认移动结果，请检查源和目标，恢复记录保留");
                confirmed = true;
            } else if (atSource) {
                confirmed = true;
            } else {
                refuse("无法确认移动结果，请检查源和目标，恢复记录保留");
            }
        }
        context_.reach(faults::moveRecovery::beforeFinish);
        FolderMove::finish(ticket, context_);
        ++recovery_.finished;
    }

    const std::string& directory_;
    int folder_;
    const MoveContext& context_;
    FileSystem& fs_;
    FolderMove::Recovery& recovery_;
};

// Receipts and notices whose writer stopped before publishing them, and receipts whose
// journal is gone (a finish that could not remove them): nothing refers to them any
// more. Only swept while no move runs, since a running one may be writing one now.
void sweepUnreferenced(FileSystem& fs, const std::string& path, const std::string& journals) {
    try {
        if (!exists(path, fs)) return;
        FileDescriptor folder = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        bool removed = false;
        for (const auto& name : fs.listDirectory(folder.get())) {
            const bool unpublished = name.starts_with(".write-") && moves::recordId(name.substr(7), "");
            const bool orphan = !journals.empty() && moves::recordId(name, ".json") && !exists(joinPath(journals, name), fs);
            if (!unpublished && !orphan) continue;
            fs.unlink(folder.get(), name, 0);
            removed = true;
        }
        if (removed) fs.fsync(folder.get());
    } catch (const std::exception&) {
        // Left for the next start.
    }
}

}  // namespace

FolderMove::Recovery FolderMove::recoverPendingMoves(const std::string& directory, const MoveContext& context) {
    Recovery recovery;
    FileSystem& fs = context.fs();
    const std::string folderPath = folder(directory);
    FileDescriptor journals;
    std::vector<std::string> names;
    try {
        if (!exists(folderPath, fs)) return recovery;
        const FileEntryIdentity identity = moves::directoryIdentity(fs, folderPath);
        journals = moves::openCheckedDirectory(fs, folderPath, identity, "恢复目录不是普通文件夹");
        names = fs.listDirectory(journals.get());
    } catch (const std::exception& error) {
        recovery.pending.push_back(failureDescription(error));
        return recovery;
    }
    // A fixed order, so that the same records are settled first on every start.
    std::sort(names.begin(), names.end());
    JournalPass pass(directory, journals.get(), context, recovery);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i < maximumRecords)
            pass.settle(names[i]);
        else
            recovery.pending.push_back(problemLine(names[i], L("移动恢复记录超过 128 条，请在支持页面检查")));
    }
    return recovery;
}

FolderMove::Recovery FolderMove::recover(const std::string& directory, Date now, MoveNoticeExaminer* examiner,
                                         const MoveContext& context) {
    Recovery recovery = recoverPendingMoves(directory, context);
    if (recovery.active == 0) {
        sweepUnreferenced(context.fs(), copies(directory), folder(directory));
        sweepUnreferenced(context.fs(), MoveRecoveryNotices::folder(directory), "");
    }
    MoveRecoveryNotices::Snapshot notices = MoveRecoveryNotices::read(directory, now, examiner, context);
    for (auto& move : notices.pendingMoves) {
        const bool listed = std::any_of(recovery.pendingMoves.begin(), recovery.pendingMoves.end(),
                                        [&](const PendingMove& other) { return other.id == move.id; });
        if (listed) continue;
        recovery.pending.push_back(move.problem);
        recovery.pendingMoves.push_back(std::move(move));
    }
    for (auto& problem : notices.problems) recovery.pending.push_back(std::move(problem));
    recovery.active = std::max(recovery.active, notices.active);
    recovery.retainedCopies = std::move(notices.copies);
    return recovery;
}

}  // namespace zavorovu
