#include "ZavoRovu/fileops/FileTreeCopier.h"

#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderTransferFaults.h"
#include "ZavoRovu/fileops/Sha256.h"
#include "ZavoRovu/fileops/WorkerPool.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zavorovu {

namespace {

bool sameEntry(const FileStatus& a, const FileStatus& b) {
    return FileEntryIdentity::of(a) == FileEntryIdentity::of(b);
}

[[noreturn]] void sourceReplaced() { throw ConfigError::invalid(L("源项目已被替换，未复制任何文件")); }

bool kernelRefusesCopy(int code) {
    return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP;
}

// Attributes the copy may do without: a destination that keeps none, and the
// namespaces that only a privileged process may write.
bool mayOmitAttribute(const std::string& name, int code) {
    if (code == ENOTSUP || code == EOPNOTSUPP) return true;
    const bool userData = name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
    return code == EPERM && !userData;
}

// Reads a file again through a descriptor of its own, just behind the copy, and
// compares what it finds with the bytes the copy read, byte for byte; on its own
// thread. Any trouble only means no early proof: the file is then read whole after
// the copy, as without one.
struct TrailingReader {
    FileSystem& fs;
    FileDescriptor file;
    std::vector<char> buffer = std::vector<char>(1 << 20);
    bool failed = false;
    std::atomic<std::size_t> compared{0};
    WorkerPool pool{1};  // last: joined before the rest goes

    TrailingReader(FileSystem& fs, FileDescriptor file) : fs(fs), file(std::move(file)) {}
    ~TrailingReader() { settle(); }

    // `bytes` stay as they are until compared() has counted them.
    void follow(const char* bytes, std::size_t count) {
        pool.submit([this, bytes, count] {
            if (!failed) {
                try {
                    std::size_t done = 0;
                    while (done < count) {
                        const std::size_t got =
                            fs.read(file.get(), buffer.data(), std::min(count - done, buffer.size()));
                        if (got == 0 || std::memcmp(buffer.data(), bytes + done, got) != 0) {
                            failed = true;
                            break;
                        }
                        done += got;
                    }
                } catch (...) {
                    failed = true;
                }
            }
            compared.fetch_add(1);
            compared.notify_all();
        });
    }
    void settle() {
        try {
            pool.wait();
        } catch (...) {
            failed = true;
        }
    }
    // Whether the file held exactly the bytes compared, and no more.
    bool proven() {
        settle();
        if (failed) return false;
        char probe = 0;
        try {
            return fs.read(file.get(), &probe, 1) == 0;
        } catch (...) {
            return false;
        }
    }
};

}  // namespace

// SHA-256 of one file's bytes, as FileContentDigest writes it. With a pool, the bytes
// are digested on its thread while the next chunk is read and written: the chunks
// go round a few buffers, each reused once its digest has taken it. With readers
// behind it, the source and the copy are read again as the copy goes.
struct FileTreeCopier::DataDigest {
    static constexpr std::size_t buffers = 8;
    static constexpr std::size_t bufferBytes = 1 << 20;

    Sha256 sha;
    WorkerPool* pool;
    std::vector<std::vector<char>>& ring;
    std::size_t submitted = 0;
    std::atomic<std::size_t> digested{0};
    std::unique_ptr<TrailingReader> source;
    std::unique_ptr<TrailingReader> copy;

    DataDigest(WorkerPool* pool, std::vector<std::vector<char>>& ring) : pool(pool), ring(ring) {
        if (ring.size() < buffers) ring.resize(buffers);
    }
    ~DataDigest() {
        source.reset();
        copy.reset();
        settle();
    }

    // The buffer to read the next chunk into, once its last chunk is digested.
    std::vector<char>& next() {
        if (submitted >= buffers) {
            const std::size_t needed = submitted - buffers + 1;
            const auto await = [needed](std::atomic<std::size_t>& counter) {
                for (std::size_t seen = counter.load(); seen < needed; seen = counter.load()) counter.wait(seen);
            };
            await(digested);
            if (source) await(source->compared);
            if (copy) await(copy->compared);
        }
        std::vector<char>& buffer = ring[submitted % buffers];
        if (buffer.size() < bufferBytes) buffer.resize(bufferBytes);
        return buffer;
    }
    // Digests `count` bytes of the buffer next() gave (or of a buffer that stays),
    // once they are written.
    void add(const char* bytes, std::size_t count) {
        ++submitted;
        const auto job = [this, bytes, count] {
            sha.add(bytes, count);
            digested.fetch_add(1);
            digested.notify_all();
        };
        if (pool == nullptr)
            job();
        else
            pool->submit(job);
        if (source) source->follow(bytes, count);
        if (copy) copy->follow(bytes, count);
    }
    std::string hex() {
        settle();
        return sha.hex();
    }

private:
    void settle() {
        if (pool == nullptr) return;
        try {
            pool->wait();
        } catch (...) {}
    }
};

FileTreeCopier::FileTreeCopier(const FileEngineContext& context, FileTransferControl* control)
    : context_(context), control_(control), user_(::geteuid()), group_(::getegid()) {}

FileTreeCopier::~FileTreeCopier() = default;

void FileTreeCopier::copy(int sourceDirectory, const std::string& sourceName, const FileEntryIdentity& expected,
                          int targetDirectory, const std::string& targetName) {
    topDirectory_ = targetDirectory;
    topSourceName_ = sourceName;
    topTargetName_ = targetName;
    earlierCopies_.clear();
    source_.entries.clear();
    const bool concurrent = context_.fs().takesConcurrentCalls();
    if (synchronize_) syncing_ = std::make_unique<WorkerPool>(concurrent ? WorkerPool::helpers(1) : 0);
    if (record_ && concurrent && WorkerPool::helpers(1) > 0) hashing_ = std::make_unique<WorkerPool>(1);
    try {
        copyEntry(sourceDirectory, sourceName, expected, targetDirectory, targetName, "");
        if (syncing_) {
            handOverSyncs();
            syncing_->wait();
        }
        hashing_.reset();
    } catch (...) {
        data_.reset();
        hashing_.reset();
        // What still waits to be synced is dropped, its descriptors closed: the copy
        // is removed, and nothing may hold it open meanwhile.
        early_.reset();
        held_.clear();
        pendingEntries_ = 0;
        pendingBytes_ = 0;
        if (syncing_) {
            syncing_->stop();
            syncing_.reset();
        }
        throw;
    }
    syncing_.reset();
}

void FileTreeCopier::settle(FileDescriptor descriptor, std::int64_t bytes) {
    if (!syncing_) {
        descriptor.close();
        return;
    }
    ++pendingEntries_;
    pendingBytes_ += bytes;
    if (held_.size() < separateSyncs)
        held_.push_back(std::move(descriptor));
    else
        descriptor.close();
    if (pendingEntries_ >= syncBatchEntries || pendingBytes_ >= syncBatchBytes) handOverSyncs();
}

void FileTreeCopier::handOverSyncs() {
    if (pendingEntries_ == 0) return;
    std::vector<FileDescriptor> batch = std::move(held_);
    held_.clear();
    const bool many = pendingEntries_ > batch.size();
    pendingEntries_ = 0;
    pendingBytes_ = 0;
    if (many) {
        // Synced one by one, each entry would cost a commit or a flush of its own; one
        // sync of the file system that holds the copy writes the batch at once.
        for (auto& descriptor : batch) descriptor.close();
        syncing_->submit([this] { context_.fs().syncFileSystem(topDirectory_); });
        return;
    }
    for (auto& descriptor : batch) {
        auto held = std::make_shared<FileDescriptor>(std::move(descriptor));
        syncing_->submit([this, held] {
            context_.fs().fsync(held->get());
            held->close();
        });
    }
}

std::shared_ptr<FileTreeCopier::EarlySync> FileTreeCopier::earlySync(int target, int targetDirectory,
                                                                     const std::string& targetName) {
    FileSystem& fs = context_.fs();
    try {
        FileDescriptor file = openFile(fs, targetDirectory, targetName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (!sameEntry(fs.status(file.get(), "", AT_EMPTY_PATH), fs.status(target, "", AT_EMPTY_PATH))) return nullptr;
        earlyBytes_ = 0;
        auto early = std::make_shared<EarlySync>();
        early->file = std::move(file);
        return early;
    } catch (const std::system_error&) {
        return nullptr;  // synced once complete, as any other
    }
}

void FileTreeCopier::trailBehind(const FileStatus& opened, int source, int sourceDirectory,
                                 const std::string& sourceName, int target, int targetDirectory,
                                 const std::string& targetName) {
    FileSystem& fs = context_.fs();
    // Holes would have the copy's reader run ahead of the length written so far.
    try {
        const auto data = fs.seek(source, 0, SEEK_DATA);
        const auto hole = data ? fs.seek(source, 0, SEEK_HOLE) : std::nullopt;
        fs.seek(source, 0, SEEK_SET);
        if (!data || *data != 0 || !hole || *hole < opened.size) return;
    } catch (const std::system_error&) {
        return;
    }
    const auto reader = [&](int directory, const std::string& name, int same) -> std::unique_ptr<TrailingReader> {
        try {
            FileDescriptor file = openFile(fs, directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
            if (!sameEntry(fs.status(file.get(), "", AT_EMPTY_PATH), fs.status(same, "", AT_EMPTY_PATH)))
                return nullptr;
            return std::make_unique<TrailingReader>(fs, std::move(file));
        } catch (const std::system_error&) {
            return nullptr;
        }
    };
    data_->source = reader(sourceDirectory, sourceName, source);
    data_->copy = reader(targetDirectory, targetName, target);
}

void FileTreeCopier::digestZeros(std::int64_t bytes) {
    if (!data_) return;
    static const std::vector<char> zeros(1 << 20);
    while (bytes > 0) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(bytes, std::ssize(zeros)));
        data_->add(zeros.data(), count);
        bytes -= static_cast<std::int64_t>(count);
    }
}

bool FileTreeCopier::linkToEarlierCopy(const FileStatus& status, int targetDirectory, const std::string& targetName) {
    FileSystem& fs = context_.fs();
    const auto earlier = earlierCopies_.find({status.device, status.inode});
    if (earlier == earlierCopies_.end()) return false;
    try {
        fs.makeHardLink(topDirectory_, topTargetName_ + earlier->second.relative, targetDirectory, targetName);
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        if (code == EMLINK || code == EPERM || code == EACCES || code == EOPNOTSUPP || code == ENOTSUP) return false;
        throw;
    }
    // The path runs through folders of the copy that already have their final modes;
    // whatever else stood at its end is not kept.
    if (FileEntryIdentity::of(fs.status(targetDirectory, targetName, AT_SYMLINK_NOFOLLOW)) !=
        earlier->second.identity) {
        fs.unlink(targetDirectory, targetName, 0);
        return false;
    }
    if (status.isRegular()) countedWithoutData(status.size);
    return true;
}

void FileTreeCopier::chunkDone(std::size_t bytes) {
    if (early_) {
        earlyBytes_ += static_cast<std::int64_t>(bytes);
        // One at a time: the copy never waits for the disk here.
        if (earlyBytes_ >= syncBatchBytes && !early_->pending.exchange(true)) {
            earlyBytes_ = 0;
            syncing_->submit([this, early = early_] {
                context_.fs().fsync(early->file.get());
                early->pending = false;
            });
        }
    }
    if (control_ != nullptr) {
        control_->copied(static_cast<std::int64_t>(bytes));
        control_->checkCancellation();
    }
    context_.reach(faults::transfer::data);
}

void FileTreeCopier::copyEntry(int sourceDirectory, const std::string& sourceName,
                               const std::optional<FileEntryIdentity>& expected, int targetDirectory,
                               const std::string& targetName, const std::string& relative) {
    FileSystem& fs = context_.fs();
    if (control_ != nullptr) control_->checkCancellation();
    const bool top = relative.empty();
    const FileStatus status = fs.status(sourceDirectory, sourceName, AT_SYMLINK_NOFOLLOW);
    if (expected && FileEntryIdentity::of(status) != *expected) sourceReplaced();
    FileContentDigest::CopiedSource::Entry* recorded = nullptr;
    if (record_) {
        recorded = &source_.entries[relative];
        recorded->stamp = FileContentDigest::stampOf(status);
    }
    const bool linked = !top && !status.isDirectory() && status.linkCount > 1;
    if (linked && linkToEarlierCopy(status, targetDirectory, targetName)) {
        if (recorded != nullptr) {
            const auto earlier = earlierCopies_.find({status.device, status.inode});
            recorded->data = source_.entries[earlier->second.relative].data;
        }
        context_.reach(faults::transfer::entry);
        return;
    }
    const auto noteCreated = [&](int directory, const std::string& name, int fd) {
        if (!top) return;
        created_ = FileEntryIdentity::of(fd >= 0 ? fs.status(fd, "", AT_EMPTY_PATH)
                                                 : fs.status(directory, name, AT_SYMLINK_NOFOLLOW));
        // The top entry inherits the ACLs of a destination folder with a default ACL (and
        // would pass them on to everything below it); the copy keeps the source's instead.
        // Below it nothing inherits: a copied default ACL is set after the folder's entries.
        if (fd < 0) return;
        for (const auto& attribute : attributeNames(fs, fd))
            if (attribute == "system.posix_acl_access" || attribute == "system.posix_acl_default")
                fs.removeAttribute(fd, attribute);
    };

    if (status.isRegular()) {
        FileDescriptor source = openFile(fs, sourceDirectory, sourceName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        const FileStatus opened = fs.status(source.get(), "", AT_EMPTY_PATH);
        if (!sameEntry(opened, status)) sourceReplaced();
        FileDescriptor target =
            openFile(fs, targetDirectory, targetName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        noteCreated(targetDirectory, targetName, target.get());
        // Small files are digested as they are read; handing them over costs more.
        const bool large = opened.size >= static_cast<std::int64_t>(2 * DataDigest::bufferBytes);
        if (recorded != nullptr) {
            data_ = std::make_unique<DataDigest>(large ? hashing_.get() : nullptr, ring_);
            if (large && hashing_)
                trailBehind(opened, source.get(), sourceDirectory, sourceName, target.get(), targetDirectory,
                            targetName);
        }
        // A large file goes to disk as it is copied, not all of it once it is complete.
        if (syncing_ && opened.size >= 2 * syncBatchBytes)
            early_ = earlySync(target.get(), targetDirectory, targetName);
        copyData(source.get(), target.get());
        early_.reset();
        std::string copyData;
        if (data_) {
            recorded->data = data_->hex();
            // The same bytes as those digested: the same digest.
            if (data_->source && data_->source->proven()) recorded->reread = recorded->data;
            if (data_->copy && data_->copy->proven()) copyData = recorded->data;
            data_.reset();
        }
        copyMetadata(opened, source.get(), target.get());
        if (!copyData.empty()) {
            recorded->copyData = copyData;
            recorded->copyStamp = FileContentDigest::stampOf(fs.status(target.get(), "", AT_EMPTY_PATH));
        }
        settle(std::move(target), opened.size);
        source.reset();
    } else if (status.isDirectory()) {
        FileDescriptor source = openFile(fs, sourceDirectory, sourceName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        const FileStatus opened = fs.status(source.get(), "", AT_EMPTY_PATH);
        if (!sameEntry(opened, status)) sourceReplaced();
        fs.makeDirectory(targetDirectory, targetName, 0700);
        FileDescriptor target = openFile(fs, targetDirectory, targetName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        noteCreated(targetDirectory, targetName, target.get());
        std::vector<std::string> children = fs.listDirectory(source.get());
        std::sort(children.begin(), children.end());
        for (const auto& child : children)
            copyEntry(source.get(), child, std::nullopt, target.get(), child, relative + "/" + child);
        copyMetadata(opened, source.get(), target.get());
        settle(std::move(target), 0);
        source.reset();
    } else if (status.isSymbolicLink()) {
        const std::string linkTarget = fs.readSymbolicLink(sourceDirectory, sourceName);
        fs.makeSymbolicLink(linkTarget, targetDirectory, targetName);
        noteCreated(targetDirectory, targetName, -1);
        if (status.owner != user_ || status.group != group_) {
            try {
                fs.changeOwner(targetDirectory, targetName, status.owner, status.group, AT_SYMLINK_NOFOLLOW);
            } catch (const std::system_error& error) {
                if (error.code().value() != EPERM) throw;
            }
        }
        fs.setTimes(targetDirectory, targetName, status.accessed, status.modified, AT_SYMLINK_NOFOLLOW);
    } else if (status.type() == S_IFIFO) {
        // A new pipe, as cp -a makes one. The source is never opened: that could wake a
        // writer waiting for a reader. The new pipe is opened only to set what it keeps.
        fs.makeFifo(targetDirectory, targetName, 0600);
        FileDescriptor target = openFile(fs, targetDirectory, targetName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        noteCreated(targetDirectory, targetName, target.get());
        copyMetadata(status, -1, target.get());
        target.close();
    } else {
        throw ConfigError::invalid(LF("不能复制套接字或设备文件：%@", topSourceName_ + relative));
    }
    if (linked && !earlierCopies_.contains({status.device, status.inode})) {
        earlierCopies_.emplace(
            std::pair(status.device, status.inode),
            EarlierCopy{relative, FileEntryIdentity::of(fs.status(targetDirectory, targetName, AT_SYMLINK_NOFOLLOW))});
    }
    context_.reach(faults::transfer::entry);
}

void FileTreeCopier::countedWithoutData(std::int64_t bytes) {
    // Progress counts every name's length, as the estimate does, holes and second names
    // too; no data is written, so no fault point.
    if (control_ == nullptr || bytes <= 0) return;
    control_->copied(bytes);
    control_->checkCancellation();
}

void FileTreeCopier::copyData(int source, int target) {
    FileSystem& fs = context_.fs();
    // Only the data ranges are copied, so that holes stay holes; the length is set at the
    // end. Both offsets start at 0 and advance together through each range.
    std::int64_t position = 0;
    for (;;) {
        std::optional<std::int64_t> data;
        try {
            data = fs.seek(source, position, SEEK_DATA);
        } catch (const std::system_error& error) {
            if (position != 0 || !kernelRefusesCopy(error.code().value())) throw;
            copyRange(source, target, std::nullopt);  // no ranges to be had: all of it
            return;
        }
        if (!data) break;
        const std::optional<std::int64_t> hole = fs.seek(source, *data, SEEK_HOLE);
        if (!hole) break;  // the file was cut short meanwhile
        fs.seek(source, *data, SEEK_SET);
        if (*data != position) {
            fs.seek(target, *data, SEEK_SET);
            digestZeros(*data - position);
            countedWithoutData(*data - position);
        }
        position = *data + copyRange(source, target, *hole - *data);
        if (position < *hole) break;  // the end came early
    }
    const std::optional<std::int64_t> end = fs.seek(source, 0, SEEK_END);
    if (end && *end != position) {
        fs.truncate(target, *end);
        digestZeros(*end - position);
        countedWithoutData(*end - position);
    }
}

std::int64_t FileTreeCopier::copyRange(int source, int target, std::optional<std::int64_t> length) {
    FileSystem& fs = context_.fs();
    const auto want = [&](std::int64_t done, std::size_t most) {
        if (!length) return most;
        return static_cast<std::size_t>(std::min<std::int64_t>(*length - done, static_cast<std::int64_t>(most)));
    };
    std::int64_t done = 0;
    // The kernel's copy passes the bytes by us; a digest of them must see them.
    while (kernelCopy_ && !data_ && (!length || done < *length)) {
        std::size_t count = 0;
        try {
            count = fs.copyFileRange(source, target, want(done, chunkBytes));
        } catch (const std::system_error& error) {
            if (!kernelRefusesCopy(error.code().value())) throw;
            // Nothing moved in the refused call; go on from the same offsets by hand,
            // and for the rest of this copy.
            kernelCopy_ = false;
            break;
        }
        if (count == 0) return done;
        done += static_cast<std::int64_t>(count);
        chunkDone(count);
    }
    if (buffer_.empty()) buffer_.resize(1 << 20);
    while (!length || done < *length) {
        std::vector<char>& buffer = data_ ? data_->next() : buffer_;
        const std::size_t count = fs.read(source, buffer.data(), want(done, buffer.size()));
        if (count == 0) return done;
        writeAll(fs, target, std::string_view(buffer.data(), count));
        if (data_) data_->add(buffer.data(), count);
        done += static_cast<std::int64_t>(count);
        chunkDone(count);
    }
    return done;
}

void FileTreeCopier::copyMetadata(const FileStatus& status, int source, int target) {
    FileSystem& fs = context_.fs();
    if (status.owner != user_ || status.group != group_) {
        try {
            fs.changeOwner(target, "", status.owner, status.group, 0);
        } catch (const std::system_error& error) {
            if (error.code().value() != EPERM) throw;
        }
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    fs.changeMode(target, status.mode & 07777);
    const std::vector<std::string> names = source >= 0 ? attributeNames(fs, source) : std::vector<std::string>{};
    for (const auto& name : names) {
        try {
            fs.setAttribute(target, name, fs.attribute(source, name));
        } catch (const std::system_error& error) {
            if (!mayOmitAttribute(name, error.code().value())) throw;
            if (std::find(omitted_.begin(), omitted_.end(), name) == omitted_.end()) omitted_.push_back(name);
        }
    }
    fs.setTimes(target, "", status.accessed, status.modified, 0);
}

void rethrowNamingFullDisk(const std::string& item, const std::string& folder) {
    try {
        throw;
    } catch (const std::system_error& error) {
        const int code = errorCodeOf(error);
        if (code == ENOSPC) throw ConfigError::invalid(LF("磁盘空间不足，未能将「%@」复制到「%@」", item, folder));
        if (code == EDQUOT) throw ConfigError::invalid(LF("已超出磁盘配额，未能将「%@」复制到「%@」", item, folder));
        throw;
    }
}

void removeTree(FileSystem& fileSystem, int directory, const std::string& name,
                const std::optional<FileEntryIdentity>& expected) {
    const FileStatus status = fileSystem.status(directory, name, AT_SYMLINK_NOFOLLOW);
    if (expected && FileEntryIdentity::of(status) != *expected)
        throw ConfigError::invalid(L(texts::targetFolderChanged));
    if (!status.isDirectory()) {
        fileSystem.unlink(directory, name, 0);
        return;
    }
    FileDescriptor folder = openFile(fileSystem, directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    const FileStatus opened = fileSystem.status(folder.get(), "", AT_EMPTY_PATH);
    if (!sameEntry(opened, status)) throw ConfigError::invalid(L(texts::targetFolderChanged));
    // A copied read-only folder must still be emptied.
    if ((opened.mode & 0700) != 0700) fileSystem.changeMode(folder.get(), (opened.mode & 07777) | 0700);
    for (const auto& child : fileSystem.listDirectory(folder.get()))
        removeTree(fileSystem, folder.get(), child, std::nullopt);
    folder.close();
    fileSystem.unlink(directory, name, AT_REMOVEDIR);
}

}  // namespace zavorovu
