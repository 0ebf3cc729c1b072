/*
 * Walks a file or folder tree once, depth first with names in byte order, and feeds three SHA-256
 * digests: one of the content, one of the entries' state and one of their stamps. The walk itself
 * stays on the calling thread; only the bytes of regular files are read through a worker pool, so
 * the content digest keeps empty places that jobs fill and is computed after the pool has been
 * waited for. Each entry's stamp is taken first and compared again after reading, so a change in
 * between ends in a refusal. A second, lighter walker repeats only the stamps.
 */
#include "ZavoRovu/fileops/FileContentDigest.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/Sha256.h"
#include "ZavoRovu/fileops/WorkerPool.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <memory>

namespace zavorovu {

namespace {

template <typename Integer>
void appendNumber(std::string& text, Integer value) {
    // 64-bit values need at most 20 characters, sign included; to_chars writes no terminator and
    // ignores the locale.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
}

// Decimal numbers joined by colons, so two stamps can be compared as plain strings. Without the
// change time, what is left is unaffected by a rename of the entry.
std::string stampOf(const FileStatus& status, bool withChange = true) {
    const FileEntryIdentity identity = FileEntryIdentity::of(status);
    std::string stamp;
    appendNumber(stamp, status.device);
    stamp += ':';
    appendNumber(stamp, status.inode);
    stamp += ':';
    // Type and permission bits together: a regular file with mode 0644 gives 33188, so a chmod
    // alone changes the stamp.
    appendNumber(stamp, status.mode & 0xFFFFu);
    stamp += ':';
    appendNumber(stamp, status.size);
    stamp += ':';
    appendNumber(stamp, identity.birthSeconds);
    stamp += ':';
    appendNumber(stamp, identity.birthNanoseconds);
    stamp += ':';
    appendNumber(stamp, status.modified.seconds);
    stamp += ':';
    appendNumber(stamp, status.modified.nanoseconds);
    if (!withChange) return stamp;
    stamp += ':';
    appendNumber(stamp, status.changed.seconds);
    stamp += ':';
    appendNumber(stamp, status.changed.nanoseconds);
    return stamp;
}

// The content digest's fields, kept in order until the end, with places for the data
// digests of files that are still being read (maybe on other threads).
class DeferredFields {
public:
    // Puts the length before the bytes as eight bytes, highest first, so that neighbouring fields
    // cannot run together: "ab" then "c" differs from "a" then "bc".
    void field(std::string_view bytes) {
        std::uint64_t size = bytes.size();
        char length[8];
        for (int i = 7; i >= 0; --i) {
            length[i] = static_cast<char>(size & 0xFF);
            size >>= 8;
        }
        bytes_.append(length, sizeof length);
        bytes_.append(bytes);
    }
    template <typename Integer>
    void number(Integer value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        field(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    // A field filled in later; the reference stays valid.
    std::string& later() {
        // Remembers the offset at which the slot's value belongs among the bytes collected so far.
        places_.push_back(bytes_.size());
        return slots_.emplace_back();
    }
    // Weaves the slots back in at their offsets. With 40 bytes and places at 10 and 30, it hashes
    // bytes 0 to 9, slot 0, bytes 10 to 29, slot 1, then bytes 30 to 39. Every job that fills a
    // slot must have ended before this is called.
    std::string hex() {
        Sha256 sha;
        std::size_t from = 0;
        for (std::size_t i = 0; i < places_.size(); ++i) {
            sha.add(std::string_view(bytes_).substr(from, places_[i] - from));
            sha.field(slots_[i]);
            from = places_[i];
        }
        sha.add(std::string_view(bytes_).substr(from));
        return sha.hex();
    }

private:
    std::string bytes_;
    std::vector<std::size_t> places_;
    // A deque does not move its elements when it grows at the end, so a job may fill an earlier
    // slot while the walk adds new ones.
    std::deque<std::string> slots_;
};

class DigestReader {
public:
    DigestReader(const FileTransferControl* control, const FileContentDigest::Options& options, FileSystem& fileSystem,
                 std::vector<std::string> leftOut = {})
        : control_(control),
          options_(options),
          fs_(fileSystem),
          leftOut_(std::move(leftOut)),
          pool_(options.spread && fileSystem.takesConcurrentCalls() ? WorkerPool::helpers(1) : 0) {}

    // Reads the whole tree and returns only when every job has ended; the digests may be taken
    // after that, not before.
    void run(const std::string& path) {
        try {
            visit(AT_FDCWD, path, "", 0);
        } catch (const FileContentDigest::Stopped&) {
            // A file read on another thread failed: that is the failure to report.
            if (options_.stop == nullptr || !options_.stop->load()) pool_.wait();
            // Reached when the caller's own stop flag is set, or when the wait above had no
            // failure of its own to throw.
            throw;
        }
        pool_.wait();
        // The slots hold their digests only after the wait, so the comparison with the copied
        // bytes cannot be made during the walk.
        for (const auto& [data, expected] : expectedData)
            if (*data != *expected) matchesCopied = false;
        // Each visited entry was looked up in the copy's record, but an entry that has since
        // vanished is never visited. With 5 entries recorded and 4 found, all matching, only this
        // count shows the difference.
        if (options_.copied != nullptr && entries_ != options_.copied->entries.size()) matchesCopied = false;
    }

    // Handles one entry and, for a folder, everything below it. The order of the fields is part of
    // the digests: changing it changes every result, and the stamps must stay in step with
    // StampWalker.
    void visit(int directory, const std::string& name, const std::string& relativePath, std::size_t depth) {
        checkCancelled();
        if (++entries_ > FileContentDigest::maximumEntries || depth > FileContentDigest::maximumDepth)
            refuse("文件过多或目录层级过深，未清理原文件");
        const FileStatus first = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        const std::string stamp = stampOf(first);
        // The item itself has the empty relative path, so neither its name nor its place enters
        // the content digest. Times and inode go only into the other two.
        content.field(relativePath);
        content.number(first.type());
        content.number(first.mode & 07777u);
        state.field(relativePath);
        state.field(stamp);
        stamps.field(relativePath);
        // Only the item at depth 0 can go without its change time; entries below it keep the full
        // stamp.
        stamps.field(depth == 0 && options_.stampsWithoutItemChange ? stampOf(first, false) : stamp);
        const FileContentDigest::CopiedSource::Entry* copied = nullptr;
        if (options_.copied != nullptr) {
            const auto found = options_.copied->entries.find(relativePath);
            if (found == options_.copied->entries.end() || found->second.stamp != stamp)
                matchesCopied = false;
            else
                copied = &found->second;
        }

        if (first.isRegular()) {
            // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the
            // status call, and O_NOFOLLOW makes it fail on a link. The descriptor is shared
            // because the job may still read from it after this call has returned.
            auto file =
                std::make_shared<FileDescriptor>(openFile(fs_, directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
            // Proves that the opened file is the one whose status was taken by name.
            if (!sameStamp(file->get(), stamp)) refuse("校验时文件已变化，未清理原文件");
            attributes(file->get());
            std::string& data = content.later();
            // Only pointers are kept, so the copy's record must stay alive and unchanged until run
            // returns.
            if (copied != nullptr) expectedData.emplace_back(&data, &copied->data);
            // Without a written record this iterator is an empty placeholder; the conditions below
            // test the record's pointer before comparing it.
            const auto written = options_.written != nullptr ? options_.written->entries.find(relativePath)
                                                             : decltype(options_.written->entries.end()){};
            if (copied != nullptr && !copied->reread.empty()) {
                // Read again just behind the copy, untouched since (the stamp).
                data = copied->reread;
            } else if (options_.written != nullptr && written != options_.written->entries.end() &&
                       !written->second.copyData.empty() && written->second.copyStamp == stamp) {
                // The digest taken while copying is used only if the file still has the stamp it
                // had then; otherwise its bytes are read again.
                data = written->second.copyData;
            } else {
                // Each job writes to a slot of its own, so the jobs need no lock among themselves.
                pool_.submit([this, file, stamp, &data] { data = readData(file->get(), stamp); });
            }
        } else if (first.isDirectory()) {
            FileDescriptor folder;
            try {
                folder = openFile(fs_, directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            } catch (const std::system_error&) {
                refuse("无法读取目录，未清理原文件");
            }
            // From here on children are opened relative to this descriptor, so it must be the
            // folder whose stamp was recorded.
            if (!sameStamp(folder.get(), stamp)) refuse("校验时目录或文件已变化，未清理原文件");
            attributes(folder.get());
            std::vector<std::string> children = fs_.listDirectory(folder.get());
            checkCancelled();
            // Refuses before descending: with 99,990 entries counted, a folder of 11 children is
            // already too much. The min keeps the unsigned subtraction from wrapping.
            if (children.size() >
                FileContentDigest::maximumEntries - std::min(entries_, FileContentDigest::maximumEntries))
                refuse("文件过多，未清理原文件");
            // Names are bytes: sorted by bytes, never normalised.
            std::sort(children.begin(), children.end());
            content.number(children.size());
            for (const auto& child : children) visit(folder.get(), child, relativePath + "/" + child, depth + 1);
            // After its files' own syncs: a name that lasts leads to lasting bytes.
            if (options_.synchronize) {
                pool_.wait();
                fs_.fsync(folder.get());
            }
        } else if (first.isSymbolicLink()) {
            // The link's text is hashed; its target is not followed.
            content.field(fs_.readSymbolicLink(directory, name));
        } else {
            refuse("目录中包含不支持移动的特殊文件，原文件保留");
        }

        // For a folder this comes after all its children were visited, so a name added or removed
        // meanwhile shows in its times. A file's job may still be running here, which is why
        // readData checks the stamp itself.
        const FileStatus last = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        if (stampOf(last) != stamp) refuse("校验时目录或文件已变化，未清理原文件");
    }

    DeferredFields content;
    Sha256 state;
    Sha256 stamps;
    bool matchesCopied = true;

private:
    // On whichever thread the pool chose.
    std::string readData(int fd, const std::string& stamp) {
        // One buffer of 128 KiB per thread, reused from file to file. Cancellation is checked
        // after each filled part, so a large file does not delay it until its end.
        thread_local std::vector<char> buffer(1 << 17);
        Sha256 data;
        for (;;) {
            const std::size_t count = fs_.read(fd, buffer.data(), buffer.size());
            if (count == 0) break;
            checkCancelled();
            data.add(buffer.data(), count);
        }
        if (options_.synchronize) fs_.fsync(fd);
        // Checked through the descriptor after the last byte, so a write during the reading
        // refuses the digest instead of mixing old and new bytes.
        if (!sameStamp(fd, stamp)) refuse("校验时文件内容已变化，未清理原文件");
        return data.hex();
    }

    void checkCancelled() const {
        if (control_ != nullptr) control_->checkCancellation();
        if (options_.stop != nullptr && options_.stop->load()) throw FileContentDigest::Stopped();
        // Another job has failed: this one ends with Stopped, and run then waits on the pool to
        // bring out the real failure.
        if (pool_.stopped()) throw FileContentDigest::Stopped();
    }

    bool sameStamp(int fd, const std::string& stamp) {
        try {
            return stampOf(fs_.status(fd, "", AT_EMPTY_PATH)) == stamp;
        } catch (const std::system_error&) {
            // A status that cannot be read counts as a change, so the caller refuses.
            return false;
        }
    }

    // Extended attributes (POSIX ACLs among them), names as bytes in byte order.
    void attributes(int fd) {
        std::vector<std::string> names = attributeNames(fs_, fd);
        // Removed before the count is written, so the result equals that of a tree which never had
        // these attributes.
        std::erase_if(names, [&](const std::string& name) {
            return std::find(leftOut_.begin(), leftOut_.end(), name) != leftOut_.end();
        });
        std::sort(names.begin(), names.end());
        content.number(names.size());
        for (const auto& attributeName : names) {
            content.field(attributeName);
            content.field(fs_.attribute(fd, attributeName));
        }
    }

    const FileTransferControl* control_;
    FileContentDigest::Options options_;
    FileSystem& fs_;
    std::vector<std::string> leftOut_;  // attribute names the digest does without
    std::size_t entries_ = 0;
    std::vector<std::pair<const std::string*, const std::string*>> expectedData;
    // Last: joined before the fields its jobs fill are gone.
    WorkerPool pool_;
};

// Call once, after run. The content digest is computed first because it becomes the last field of
// the state, which therefore also covers the bytes and attributes.
FileContentDigest::Snapshot finish(DigestReader& reader) {
    FileContentDigest::Snapshot snapshot;
    snapshot.content = reader.content.hex();
    reader.state.field(snapshot.content);
    snapshot.sourceState = reader.state.hex();
    return snapshot;
}

// The stamps alone, in the order and with the refusals of a reading.
class StampWalker {
public:
    StampWalker(bool withoutItemChange, const FileTransferControl* control, FileSystem& fileSystem)
        : withoutItemChange_(withoutItemChange), control_(control), fs_(fileSystem) {}

    // Opens folders only, never regular files, so its cost does not grow with file sizes.
    void visit(int directory, const std::string& name, const std::string& relativePath, std::size_t depth) {
        if (control_ != nullptr) control_->checkCancellation();
        if (++entries_ > FileContentDigest::maximumEntries || depth > FileContentDigest::maximumDepth)
            refuse("文件过多或目录层级过深，未清理原文件");
        const FileStatus status = fs_.status(directory, name, AT_SYMLINK_NOFOLLOW);
        stamps.field(relativePath);
        // The same two fields in the same order as DigestReader feeds to its stamps, so for an
        // untouched tree both give the same digest, provided the choice about the item's change
        // time is the same.
        stamps.field(stampOf(status, !(depth == 0 && withoutItemChange_)));
        if (status.isDirectory()) {
            FileDescriptor folder;
            try {
                folder = openFile(fs_, directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            } catch (const std::system_error&) {
                refuse("无法读取目录，未清理原文件");
            }
            std::vector<std::string> children = fs_.listDirectory(folder.get());
            if (children.size() >
                FileContentDigest::maximumEntries - std::min(entries_, FileContentDigest::maximumEntries))
                refuse("文件过多，未清理原文件");
            // Listing order is not fixed; without sorting, an untouched tree could give different
            // digests.
            std::sort(children.begin(), children.end());
            for (const auto& child : children) visit(folder.get(), child, relativePath + "/" + child, depth + 1);
        } else if (!status.isRegular() && !status.isSymbolicLink()) {
            refuse("目录中包含不支持移动的特殊文件，原文件保留");
        }
    }

    Sha256 stamps;

private:
    bool withoutItemChange_;
    const FileTransferControl* control_;
    FileSystem& fs_;
    std::size_t entries_ = 0;
};

}  // namespace

FileContentDigest::Snapshot FileContentDigest::read(const std::string& path, const FileTransferControl* control,
                                                    bool synchronize, FileSystem& fileSystem) {
    return read(path, control, Options{.synchronize = synchronize}, fileSystem).snapshot;
}

FileContentDigest::Reading FileContentDigest::read(const std::string& path, const FileTransferControl* control,
                                                   const Options& options, FileSystem& fileSystem) {
    // The walk starts at AT_FDCWD, where a relative path would depend on the working directory.
    requireLocalPath(path);
    DigestReader reader(control, options, fileSystem);
    reader.run(path);
    Reading reading;
    reading.snapshot = finish(reader);
    reading.stamps = reader.stamps.hex();
    reading.matchesCopied = reader.matchesCopied;
    return reading;
}

std::string FileContentDigest::stamps(const std::string& path, bool withoutItemChange,
                                      const FileTransferControl* control, FileSystem& fileSystem) {
    requireLocalPath(path);
    StampWalker walker(withoutItemChange, control, fileSystem);
    walker.visit(AT_FDCWD, path, "", 0);
    return walker.stamps.hex();
}

// The namespace is needed: a bare stampOf here would find this member and call itself.
std::string FileContentDigest::stampOf(const FileStatus& status) { return zavorovu::stampOf(status); }

// The left-out names affect the content digest and, through it, sourceState. Where no entry has
// such an attribute, both equal those of a plain read.
FileContentDigest::Snapshot FileContentDigest::readWithout(const std::string& path,
                                                           const std::vector<std::string>& leftOut,
                                                           const FileTransferControl* control, FileSystem& fileSystem) {
    requireLocalPath(path);
    DigestReader reader(control, Options{}, fileSystem, leftOut);
    reader.run(path);
    return finish(reader);
}

}  // namespace zavorovu
