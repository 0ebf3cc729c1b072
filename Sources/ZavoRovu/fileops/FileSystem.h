#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zavorovu {

// A time stamp as the kernel reports it.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// One statx record. Birth time is absent where the file system does not keep it.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // type and permission bits
    std::uint64_t linkCount = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::int64_t size = 0;
    FileTime accessed;
    FileTime modified;
    FileTime changed;
    std::optional<FileTime> birth;

    std::uint32_t type() const;  // mode & S_IFMT
    bool isDirectory() const;
    bool isRegular() const;
    bool isSymbolicLink() const;

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// Every file-system call of the engine and of the persisted-file writers goes through
// this seam, so that tests can count calls and make any one of them fail.
//
// Calls work on descriptors and names relative to a directory descriptor (AT_FDCWD
// for absolute paths). A failure throws std::system_error in the generic category
// with the call's errno; EINTR is retried inside. Nothing here falls back to a weaker
// call: in particular renameNoReplace never turns into a plain rename.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // openat(2). Always add O_CLOEXEC; the engine adds O_NOFOLLOW and O_EXCL where a
    // link or an existing file must never be used.
    virtual int open(int directory, const std::string& path, int flags, mode_t mode = 0) = 0;
    // `open` for a file that may not be there: -1 where ENOENT; every other failure
    // throws as there. By default out of `open`.
    virtual int openIfPresent(int directory, const std::string& path, int flags, mode_t mode = 0);
    // One read(2); 0 at the end of the file.
    virtual std::size_t read(int fd, void* buffer, std::size_t length) = 0;
    // One write(2); may write fewer bytes than asked.
    virtual std::size_t write(int fd, const void* buffer, std::size_t length) = 0;
    virtual void fsync(int fd) = 0;
    // syncfs(2): everything on the file system that holds the descriptor goes to disk;
    // fails with the writeback errors met there since the descriptor was opened.
    virtual void syncFileSystem(int fd) = 0;
    // close(2). The descriptor is released even when this throws.
    virtual void close(int fd) = 0;

    // renameat2(RENAME_NOREPLACE). EEXIST when the target is taken; EINVAL or ENOSYS
    // when the file system cannot promise not to replace, which refuses the rename.
    virtual void renameNoReplace(int fromDirectory, const std::string& from, int toDirectory,
                                 const std::string& to) = 0;
    // renameat(2): atomically replaces the target (for persisted files written under
    // a temporary name).
    virtual void renameReplacing(int fromDirectory, const std::string& from, int toDirectory,
                                 const std::string& to) = 0;
    // unlinkat(2); flags 0 or AT_REMOVEDIR.
    virtual void unlink(int directory, const std::string& path, int flags) = 0;
    virtual void makeDirectory(int directory, const std::string& path, mode_t mode) = 0;
    // symlinkat(2) and readlinkat(2).
    virtual void makeSymbolicLink(const std::string& target, int directory, const std::string& path) = 0;
    virtual std::string readSymbolicLink(int directory, const std::string& path) = 0;
    // realpath(3): the absolute, standard path with every link resolved.
    virtual std::string realPath(const std::string& path) = 0;

    // statx(2) with flags such as AT_SYMLINK_NOFOLLOW; an empty path with
    // AT_EMPTY_PATH describes the descriptor itself.
    virtual FileStatus status(int directory, const std::string& path, int flags) = 0;
    // `status` for a path that may lead nowhere: nothing where it does (ENOENT, or ENOTDIR
    // for a part of it that is no folder); every other failure throws as there. Where a
    // missing file is the common case this spares the throw. By default out of `status`.
    virtual std::optional<FileStatus> statusIfPresent(int directory, const std::string& path, int flags);
    // The names in an open directory, "." and ".." left out, in the order the file
    // system gives them. The descriptor's own position is not used.
    virtual std::vector<std::string> listDirectory(int directoryFd) = 0;
    // The first name of an open directory ("." and ".." left out) that `wanted` takes, in
    // the same order, reading no further than it; none when it takes none. By default
    // out of `listDirectory`.
    virtual std::optional<std::string> firstEntry(int directoryFd, const std::function<bool(std::string_view)>& wanted);

    // flock(2); LOCK_NB makes a busy lock fail with EWOULDBLOCK.
    virtual void lock(int fd, int operation) = 0;

    // Extended attributes of an open file or directory (names and values are bytes).
    virtual std::vector<std::string> listAttributes(int fd) = 0;
    virtual std::string attribute(int fd, const std::string& name) = 0;
    virtual void setAttribute(int fd, const std::string& name, std::string_view value) = 0;
    virtual void removeAttribute(int fd, const std::string& name) = 0;

    // copy_file_range(2) from the current offsets; 0 at the end of the input.
    virtual std::size_t copyFileRange(int input, int output, std::size_t length) = 0;
    // lseek(2): the new offset; absent where the kernel answers ENXIO (no data at or
    // after the offset for SEEK_DATA, the offset past the end for SEEK_HOLE).
    virtual std::optional<std::int64_t> seek(int fd, std::int64_t offset, int whence) = 0;
    // ftruncate(2).
    virtual void truncate(int fd, std::int64_t length) = 0;
    // mkfifoat(2).
    virtual void makeFifo(int directory, const std::string& path, mode_t mode) = 0;
    // linkat(2) without following a link at `from`.
    virtual void makeHardLink(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) = 0;

    // fchmod(2).
    virtual void changeMode(int fd, mode_t mode) = 0;
    // fchownat(2) and utimensat(2) with AT_SYMLINK_NOFOLLOW where asked; an empty path
    // changes the descriptor itself.
    virtual void changeOwner(int directory, const std::string& path, uid_t owner, gid_t group, int flags) = 0;
    virtual void setTimes(int directory, const std::string& path, const FileTime& accessed, const FileTime& modified,
                          int flags) = 0;

    // Whether calls may come from several threads at once. The engine spreads work over
    // threads only then; otherwise it makes every call from the thread that runs it.
    virtual bool takesConcurrentCalls() const { return false; }

    // The real Linux calls. Stateless; shared by every caller that injects nothing.
    static FileSystem& system();
};

// A descriptor that is closed through its file system when released.
class FileDescriptor {
public:
    FileDescriptor() = default;
    FileDescriptor(FileSystem& fileSystem, int fd) : fileSystem_(&fileSystem), fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and reports a failing close.
    void close();
    // Closes now, ignoring a failing close.
    void reset() noexcept;

private:
    FileSystem* fileSystem_ = nullptr;
    int fd_ = -1;
};

// openat through the seam, owned.
FileDescriptor openFile(FileSystem& fileSystem, int directory, const std::string& path, int flags, mode_t mode = 0);
// Writes all bytes, calling write as often as needed.
void writeAll(FileSystem& fileSystem, int fd, std::string_view bytes);
// Reads until the end of the file or `limit` bytes, whichever comes first.
std::string readUpTo(FileSystem& fileSystem, int fd, std::size_t limit);

// The attribute names of an open file; none where the file system keeps none.
std::vector<std::string> attributeNames(FileSystem& fileSystem, int fd);

// The OS failure of a call: std::system_error with the POSIX code (EIO when there is
// none to report).
std::system_error posixError(int code, const char* what);
// The errno a std::system_error carries, or 0 for any other failure.
int errorCodeOf(const std::exception& error);

}  // namespace zavorovu
