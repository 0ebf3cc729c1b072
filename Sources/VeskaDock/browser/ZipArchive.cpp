#include "VeskaDock/browser/ZipArchive.h"

#include "VeskaDock/browser/ArchiveLibrary.h"

#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

namespace veskadock {

namespace {

using zavorovu::FileDescriptor;
using zavorovu::FileSystem;

constexpr std::size_t blockBytes = 1 << 18;

struct ArchiveFree {
    const ArchiveFunctions* library;
    void operator()(archive* handle) const { library->archive_write_free(handle); }
};
struct EntryFree {
    const ArchiveFunctions* library;
    void operator()(archive_entry* entry) const { library->archive_entry_free(entry); }
};
using Entry = std::unique_ptr<archive_entry, EntryFree>;

// The library before anything is written: without it nothing is made.
const ArchiveFunctions& loaded(const ArchiveLibrary& library) {
    try {
        return library.functions();
    } catch (const zavorovu::LibraryUnavailable& missing) {
        throw zavorovu::ConfigError::invalid(zavorovu::LF("压缩失败：无法载入 %@，原文件保留", missing.missing()));
    }
}

// The archive's output: every block goes to the file through the seam; a failure there
// is kept, so that the caller sees the file system's own error and not libarchive's.
struct Output {
    const ArchiveFunctions& library;
    FileSystem& fs;
    int fd;
    std::exception_ptr failure;
};

la_ssize_t writeBlock(archive* handle, void* data, const void* bytes, size_t length) {
    auto* output = static_cast<Output*>(data);
    try {
        zavorovu::writeAll(output->fs, output->fd, std::string_view(static_cast<const char*>(bytes), length));
        return static_cast<la_ssize_t>(length);
    } catch (...) {
        output->failure = std::current_exception();
        output->library.archive_set_error(handle, EIO, "write failed");
        return -1;
    }
}

// libarchive takes a name's bytes as they are and marks the entry UTF-8 exactly when
// the thread's character set is UTF-8; the thread's locale follows each name while its
// header is written, so that only a name that is text carries the mark.
class NameCharset {
public:
    explicit NameCharset(const std::string& name) {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        static const locale_t bytes = newlocale(LC_CTYPE_MASK, "C", locale_t{});
        const locale_t chosen = zavorovu::unicode::isValidUtf8(name) ? utf8 : bytes;
        if (chosen) previous_ = uselocale(chosen);
    }
    ~NameCharset() {
        if (previous_) uselocale(previous_);
    }
    NameCharset(const NameCharset&) = delete;
    NameCharset& operator=(const NameCharset&) = delete;

private:
    locale_t previous_{};
};

class ZipWriter {
public:
    ZipWriter(const ArchiveFunctions& library, FileSystem& fs, int fd, zavorovu::FileTransferControl* control)
        : lib_(library),
          fs_(fs),
          control_(control),
          output_{library, fs, fd, nullptr},
          buffer_(blockBytes),
          handle_(library.archive_write_new(), ArchiveFree{&library}) {
        if (!handle_) throw std::bad_alloc();
        check(lib_.archive_write_set_format_zip(handle_.get()));
        // The file ends where the archive does, with no padding to a block.
        check(lib_.archive_write_set_bytes_in_last_block(handle_.get(), 1));
        check(lib_.archive_write_open(handle_.get(), &output_, nullptr, writeBlock, nullptr));
    }

    // A writer that did not finish writes nothing more: the partial file is the caller's
    // to remove, and the archive's state may point into blocks already gone.
    ~ZipWriter() {
        if (handle_) lib_.archive_write_fail(handle_.get());
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const std::string& path, const std::string& name) {
        if (control_) control_->checkCancellation();
        const zavorovu::FileStatus status = fs_.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
        if (status.isDirectory()) {
            Entry entry = header(status, name + "/");
            lib_.archive_entry_set_filetype(entry.get(), AE_IFDIR);
            writeHeader(entry.get());
            std::vector<std::string> children;
            {
                const FileDescriptor folder =
                    zavorovu::openFile(fs_, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                children = fs_.listDirectory(folder.get());
            }
            std::sort(children.begin(), children.end());
            for (const std::string& child : children) add(zavorovu::paths::join(path, child), name + "/" + child);
        } else if (status.isSymbolicLink()) {
            Entry entry = header(status, name);
            lib_.archive_entry_set_filetype(entry.get(), AE_IFLNK);
            lib_.archive_entry_set_symlink(entry.get(), fs_.readSymbolicLink(AT_FDCWD, path).c_str());
            lib_.archive_entry_set_size(entry.get(), 0);
            writeHeader(entry.get());
        } else if (status.isRegular()) {
            addFile(path, name);
        }
    }

    void finish() {
        check(lib_.archive_write_close(handle_.get()));
        handle_.reset();
    }

private:
    Entry header(const zavorovu::FileStatus& status, const std::string& name) {
        Entry entry(lib_.archive_entry_new(), EntryFree{&lib_});
        if (!entry) throw std::bad_alloc();
        // A name is bytes, kept exactly; one that is not UTF-8 cannot go in as UTF-8.
        lib_.archive_entry_set_pathname(entry.get(), name.c_str());
        lib_.archive_entry_set_perm(entry.get(), status.mode & 07777);
        lib_.archive_entry_set_mtime(entry.get(), status.modified.seconds, status.modified.nanoseconds);
        return entry;
    }

    void writeHeader(archive_entry* entry) {
        const NameCharset charset(lib_.archive_entry_pathname(entry));
        check(lib_.archive_write_header(handle_.get(), entry));
    }

    void addFile(const std::string& path, const std::string& name) {
        // Opened without waiting, so that an entry swapped for a FIFO meanwhile cannot
        // hold the file queue, and looked at again on the descriptor.
        const FileDescriptor file =
            zavorovu::openFile(fs_, AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const zavorovu::FileStatus status = fs_.status(file.get(), "", AT_EMPTY_PATH);
        if (!status.isRegular()) return;
        Entry entry = header(status, name);
        lib_.archive_entry_set_filetype(entry.get(), AE_IFREG);
        lib_.archive_entry_set_size(entry.get(), status.size);
        writeHeader(entry.get());
        for (;;) {
            if (control_) control_->checkCancellation();
            const std::size_t read = fs_.read(file.get(), buffer_.data(), buffer_.size());
            if (read == 0) break;
            if (lib_.archive_write_data(handle_.get(), buffer_.data(), read) < 0) fail();
            if (control_) control_->copied(static_cast<std::int64_t>(read));
        }
        check(lib_.archive_write_finish_entry(handle_.get()));
    }

    void check(int result) {
        if (result < ARCHIVE_WARN) fail();
    }

    [[noreturn]] void fail() {
        if (output_.failure) std::rethrow_exception(output_.failure);
        // libarchive's own failures have no text a user could act on.
        throw zavorovu::ConfigError::invalid(zavorovu::L("压缩失败，原文件保留"));
    }

    const ArchiveFunctions& lib_;
    FileSystem& fs_;
    zavorovu::FileTransferControl* control_;
    Output output_;
    // Before the archive, which may still read from it while it is freed.
    std::vector<char> buffer_;
    std::unique_ptr<archive, ArchiveFree> handle_;
};

}  // namespace

void writeZipArchive(const std::vector<std::string>& items, const std::string& archive,
                     zavorovu::FileTransferControl* control, zavorovu::FileSystem& fileSystem,
                     const ArchiveLibrary& library) {
    const ArchiveFunctions& functions = loaded(library);
    FileDescriptor file =
        zavorovu::openFile(fileSystem, AT_FDCWD, archive, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    {
        ZipWriter writer(functions, fileSystem, file.get(), control);
        for (const std::string& item : items) {
            writer.add(item, zavorovu::paths::lastComponent(zavorovu::paths::trimmed(item)));
            if (control) control->completeItem();
        }
        writer.finish();
    }
    fileSystem.fsync(file.get());
    file.close();
}

}  // namespace veskadock
