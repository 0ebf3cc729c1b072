/*
 * Carries the file engine's calls to the Linux kernel and turns their failures into exceptions
 * that hold the errno. `LinuxFileSystem` makes the calls, while the base class supplies slower
 * defaults, built on its other virtual methods, for the calls where a missing path or an early
 * stop matters. `FileDescriptor` ties an open descriptor to the file system that must close it,
 * and the free functions at the end build whole reads and writes from calls that may handle fewer
 * bytes than asked. Errors depend on errno, so it has to be read before another call can change
 * it.
 */
#include "ZavoRovu/fileops/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace zavorovu {

// The type is one number within these bits, not a flag for each type: S_IFLNK (0120000) contains
// the bit of S_IFREG (0100000). Tests therefore compare the whole masked value.
std::uint32_t FileStatus::type() const { return mode & S_IFMT; }
bool FileStatus::isDirectory() const { return type() == S_IFDIR; }
bool FileStatus::isRegular() const { return type() == S_IFREG; }
bool FileStatus::isSymbolicLink() const { return type() == S_IFLNK; }

std::system_error posixError(int code, const char* what) {
    // An error code of 0 would read as success to whoever checks the exception's code.
    if (code <= 0) code = EIO;
    return std::system_error(code, std::generic_category(), what);
}

int errorCodeOf(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        // Both categories carry errno values on Linux. Codes of other categories, such as those of
        // iostreams, are numbered differently and must not be compared with ENOENT and the like.
        if (system->code().category() == std::generic_category() || system->code().category() == std::system_category())
            return system->code().value();
    }
    return 0;
}

namespace {

// Reads errno at the moment it is called, so it has to come straight after the failed call, with
// no cleanup between them.
[[noreturn]] void fail(const char* what) { throw posixError(errno, what); }

// Retries a call that failed with EINTR; returns its result.
template <typename Call>
auto retrying(Call call) {
    // errno has a meaning only after a negative result, so the result is tested first. The
    // callable runs again from the start after a signal, so it must be repeatable.
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

FileTime timeOf(const struct statx_timestamp& stamp) { return {stamp.tv_sec, stamp.tv_nsec}; }

// The errors of a path that leads nowhere.
bool isMissing(int code) { return code == ENOENT || code == ENOTDIR; }

// Holds no data members, which is why one instance can serve several threads at once. Callers
// still have to coordinate their use of a shared descriptor, whose offset belongs to the kernel.
class LinuxFileSystem final : public FileSystem {
public:
    bool takesConcurrentCalls() const override { return true; }
    int open(int directory, const std::string& path, int flags, mode_t mode) override {
        // O_CLOEXEC is added whatever the caller passes, so a program started by another thread
        // cannot inherit the descriptor between the open and a later fcntl.
        const int fd = retrying([&] { return ::openat(directory, path.c_str(), flags | O_CLOEXEC, mode); });
        if (fd < 0) fail("openat");
        return fd;
    }

    int openIfPresent(int directory, const std::string& path, int flags, mode_t mode) override {
        const int fd = retrying([&] { return ::openat(directory, path.c_str(), flags | O_CLOEXEC, mode); });
        // Just ENOENT gives -1. ENOTDIR throws here, although `statusIfPresent` counts it as
        // missing.
        if (fd < 0 && errno != ENOENT) fail("openat");
        return fd;
    }

    std::size_t read(int fd, void* buffer, std::size_t length) override {
        const ssize_t count = retrying([&] { return ::read(fd, buffer, length); });
        if (count < 0) fail("read");
        return static_cast<std::size_t>(count);
    }

    std::size_t write(int fd, const void* buffer, std::size_t length) override {
        const ssize_t count = retrying([&] { return ::write(fd, buffer, length); });
        if (count < 0) fail("write");
        return static_cast<std::size_t>(count);
    }

    void fsync(int fd) override {
        if (retrying([&] { return ::fsync(fd); }) < 0) fail("fsync");
    }

    void syncFileSystem(int fd) override {
        if (retrying([&] { return ::syncfs(fd); }) < 0) fail("syncfs");
    }

    // EINTR counts as closed. A second close could hit a descriptor that another thread has just
    // been given under the same number.
    void close(int fd) override {
        // Linux releases the descriptor even when close fails; never retry it.
        if (::close(fd) < 0 && errno != EINTR) fail("close");
    }

    void renameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override {
        // The kernel checks the target and renames in one step, so no file can appear at the
        // target between a check and the rename.
        if (::renameat2(fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) < 0) fail("renameat2");
    }

    void renameReplacing(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override {
        if (::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()) < 0) fail("renameat");
    }

    void unlink(int directory, const std::string& path, int flags) override {
        if (::unlinkat(directory, path.c_str(), flags) < 0) fail("unlinkat");
    }

    void makeDirectory(int directory, const std::string& path, mode_t mode) override {
        if (::mkdirat(directory, path.c_str(), mode) < 0) fail("mkdirat");
    }

    void makeSymbolicLink(const std::string& target, int directory, const std::string& path) override {
        if (::symlinkat(target.c_str(), directory, path.c_str()) < 0) fail("symlinkat");
    }

    std::string readSymbolicLink(int directory, const std::string& path) override {
        // readlinkat cuts a long target without an error and adds no NUL, so a completely filled
        // buffer may hold just a part. A target of 256 bytes fills the first buffer; the second
        // round offers 512, gets 256 and is known to be complete.
        std::string buffer(256, '\0');
        for (;;) {
            const ssize_t count = ::readlinkat(directory, path.c_str(), buffer.data(), buffer.size());
            if (count < 0) fail("readlinkat");
            if (static_cast<std::size_t>(count) < buffer.size()) {
                buffer.resize(static_cast<std::size_t>(count));
                return buffer;
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    std::string realPath(const std::string& path) override {
        std::optional<std::string> text = resolved(path);
        if (!text) fail("realpath");
        return std::move(*text);
    }

    std::optional<std::string> realPathIfPresent(const std::string& path) override {
        std::optional<std::string> text = resolved(path);
        // Relies on errno as `resolved` left it, so nothing that could change errno may be put
        // between the two.
        if (!text && !isMissing(errno)) fail("realpath");
        return text;
    }

    // realpath(3); none with errno set where it fails.
    static std::optional<std::string> resolved(const std::string& path) {
        // With a null buffer realpath allocates the result with malloc, so there is no fixed
        // length limit here and the text has to be released with free.
        char* found = ::realpath(path.c_str(), nullptr);
        if (found == nullptr) return std::nullopt;
        std::string text(found);
        std::free(found);
        return text;
    }

    FileStatus status(int directory, const std::string& path, int flags) override {
        struct statx record {};
        if (!readStatus(directory, path, flags, record)) fail("statx");
        return statusOf(record);
    }

    std::optional<FileStatus> statusIfPresent(int directory, const std::string& path, int flags) override {
        struct statx record {};
        if (readStatus(directory, path, flags, record)) return statusOf(record);
        if (isMissing(errno)) return std::nullopt;
        fail("statx");
    }

    static bool readStatus(int directory, const std::string& path, int flags, struct statx& record) {
        // Birth time is not among the basic fields and has to be requested by its own bit.
        const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
        return retrying([&] { return ::statx(directory, path.c_str(), flags, mask, &record); }) >= 0;
    }

    static FileStatus statusOf(const struct statx& record) {
        FileStatus status;
        // statx reports the device in two halves; makedev joins them into the single number that
        // other calls use as st_dev.
        status.device = makedev(record.stx_dev_major, record.stx_dev_minor);
        status.inode = record.stx_ino;
        status.mode = record.stx_mode;
        status.linkCount = record.stx_nlink;
        status.owner = record.stx_uid;
        status.group = record.stx_gid;
        status.size = static_cast<std::int64_t>(record.stx_size);
        status.accessed = timeOf(record.stx_atime);
        status.modified = timeOf(record.stx_mtime);
        status.changed = timeOf(record.stx_ctime);
        // The mask tells which fields the file system filled in. Without this test a missing birth
        // time would look like a real time of 0 seconds.
        if (record.stx_mask & STATX_BTIME) status.birth = timeOf(record.stx_btime);
        return status;
    }

    std::vector<std::string> listDirectory(int directoryFd) override {
        std::vector<std::string> names;
        // Returning false for each name keeps `readEntries` going to the end, so its own result is
        // always empty here and is ignored.
        readEntries(directoryFd, [&names](std::string_view name) {
            names.emplace_back(name);
            return false;
        });
        return names;
    }

    std::optional<std::string> firstEntry(int directoryFd,
                                          const std::function<bool(std::string_view)>& wanted) override {
        return readEntries(directoryFd, wanted);
    }

    // Reads the names until `stop` takes one, and gives that one.
    template <class Stop>
    std::optional<std::string> readEntries(int directoryFd, const Stop& stop) {
        // A fresh descriptor of the same directory, so that the caller's stays untouched.
        const int fd = retrying([&] { return ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (fd < 0) fail("openat");
        // From here on the stream owns the descriptor, and closedir closes both.
        DIR* stream = ::fdopendir(fd);
        if (stream == nullptr) {
            // After a failed fdopendir the descriptor is still ours to close, and that close may
            // overwrite errno, so the code is saved first.
            const int error = errno;
            ::close(fd);
            throw posixError(error, "fdopendir");
        }
        for (;;) {
            // readdir returns null both at the end and on failure, and leaves errno alone at the
            // end. Clearing it before each call is what tells the two apart.
            errno = 0;
            const dirent* entry = ::readdir(stream);
            if (entry == nullptr) {
                const int error = errno;
                ::closedir(stream);
                if (error != 0) throw posixError(error, "readdir");
                return std::nullopt;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            if (stop(name)) {
                // The view points into the stream's own buffer, so the name is copied before
                // closedir frees it.
                std::string found(name);
                ::closedir(stream);
                return found;
            }
        }
    }

    void lock(int fd, int operation) override {
        if (retrying([&] { return ::flock(fd, operation); }) < 0) fail("flock");
    }

    std::vector<std::string> listAttributes(int fd) override {
        std::string buffer;
        for (;;) {
            const ssize_t size = ::flistxattr(fd, nullptr, 0);
            if (size < 0) fail("flistxattr");
            buffer.resize(static_cast<std::size_t>(size));
            // A buffer size of 0 would make this another size query, so an empty list is taken as
            // it is.
            const ssize_t count = size == 0 ? 0 : ::flistxattr(fd, buffer.data(), buffer.size());
            if (count < 0 && errno == ERANGE) continue;  // grew meanwhile
            if (count < 0) fail("flistxattr");
            buffer.resize(static_cast<std::size_t>(count));
            break;
        }
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < buffer.size()) {
            // Names arrive one after another, each ended by a NUL. For "user.a\0user.b\0" the
            // first NUL is at 6, giving "user.a"; the search goes on from 7, finds 13, gives
            // "user.b" and stops at 14, the buffer's size.
            const std::size_t end = buffer.find('\0', start);
            const std::size_t stop = end == std::string::npos ? buffer.size() : end;
            if (stop > start) names.push_back(buffer.substr(start, stop - start));
            start = stop + 1;
        }
        return names;
    }

    std::string attribute(int fd, const std::string& name) override {
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0) fail("fgetxattr");
            std::string value(static_cast<std::size_t>(size), '\0');
            const ssize_t count = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            // ERANGE means the value grew between the size query and the read, so both are done
            // again.
            if (count < 0 && errno == ERANGE) continue;
            if (count < 0) fail("fgetxattr");
            // The value may also have shrunk in between; without this the result would keep
            // trailing zero bytes.
            value.resize(static_cast<std::size_t>(count));
            return value;
        }
    }

    void setAttribute(int fd, const std::string& name, std::string_view value) override {
        // Flag 0 creates the attribute or replaces its value, whichever applies.
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) < 0) fail("fsetxattr");
    }

    void removeAttribute(int fd, const std::string& name) override {
        if (::fremovexattr(fd, name.c_str()) < 0) fail("fremovexattr");
    }

    std::size_t copyFileRange(int input, int output, std::size_t length) override {
        // Null offset pointers make the kernel use and advance the offsets of both descriptors, so
        // repeated calls continue where the last one stopped. A call may copy less than `length`.
        const ssize_t count = retrying([&] { return ::copy_file_range(input, nullptr, output, nullptr, length, 0); });
        if (count < 0) fail("copy_file_range");
        return static_cast<std::size_t>(count);
    }

    std::optional<std::int64_t> seek(int fd, std::int64_t offset, int whence) override {
        const off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
        if (result < 0) {
            if (errno == ENXIO) return std::nullopt;
            fail("lseek");
        }
        return static_cast<std::int64_t>(result);
    }

    void truncate(int fd, std::int64_t length) override {
        if (retrying([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }) < 0) fail("ftruncate");
    }

    void makeFifo(int directory, const std::string& path, mode_t mode) override {
        if (::mkfifoat(directory, path.c_str(), mode) < 0) fail("mkfifoat");
    }

    void makeHardLink(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override {
        if (::linkat(fromDirectory, from.c_str(), toDirectory, to.c_str(), 0) < 0) fail("linkat");
    }

    void changeMode(int fd, mode_t mode) override {
        if (::fchmod(fd, mode) < 0) fail("fchmod");
    }

    void changeOwner(int directory, const std::string& path, uid_t owner, gid_t group, int flags) override {
        const int result =
            path.empty() ? ::fchown(directory, owner, group) : ::fchownat(directory, path.c_str(), owner, group, flags);
        if (result < 0) fail("fchownat");
    }

    void setTimes(int directory, const std::string& path, const FileTime& accessed, const FileTime& modified,
                  int flags) override {
        // The order is fixed by the system call: access time first, modification time second.
        const struct timespec times[2] = {
            {static_cast<time_t>(accessed.seconds), static_cast<long>(accessed.nanoseconds)},
            {static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanoseconds)}};
        const int result =
            path.empty() ? ::futimens(directory, times) : ::utimensat(directory, path.c_str(), times, flags);
        if (result < 0) fail("utimensat");
    }
};

}  // namespace

// Collects the whole listing before asking `wanted`, so a file system that implements
// `listDirectory` alone still works. `LinuxFileSystem` overrides it to stop reading at the first
// match.
std::optional<std::string> FileSystem::firstEntry(int directoryFd,
                                                  const std::function<bool(std::string_view)>& wanted) {
    for (std::string& name : listDirectory(directoryFd))
        if (wanted(name)) return std::move(name);
    return std::nullopt;
}

namespace {

// What `call` gives, or none where it fails because the path leads nowhere.
template <typename Call>
auto unlessMissing(Call call) -> std::optional<decltype(call())> {
    try {
        return call();
    } catch (const std::system_error& error) {
        // `errorCodeOf` gives 0 for a foreign category, which is not a missing path, so such
        // errors are rethrown.
        if (isMissing(errorCodeOf(error))) return std::nullopt;
        throw;
    }
}

}  // namespace

std::optional<FileStatus> FileSystem::statusIfPresent(int directory, const std::string& path, int flags) {
    return unlessMissing([&] { return status(directory, path, flags); });
}

std::optional<std::string> FileSystem::realPathIfPresent(const std::string& path) {
    return unlessMissing([&] { return realPath(path); });
}

int FileSystem::openIfPresent(int directory, const std::string& path, int flags, mode_t mode) {
    try {
        return open(directory, path, flags, mode);
    } catch (const std::system_error& error) {
        if (errorCodeOf(error) == ENOENT) return -1;
        throw;
    }
}

FileSystem& FileSystem::system() {
    // Built on first use; the language makes that initialization happen once even when several
    // threads arrive together.
    static LinuxFileSystem instance;
    return instance;
}

// The source is left with -1, so the descriptor has one owner and is closed once.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fileSystem_(other.fileSystem_), fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fileSystem_ = other.fileSystem_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { reset(); }

void FileDescriptor::close() {
    if (fd_ < 0) return;
    // The member becomes -1 before the call starts, so if closing throws, the destructor does not
    // close the same number again.
    fileSystem_->close(std::exchange(fd_, -1));
}

void FileDescriptor::reset() noexcept {
    if (fd_ < 0) return;
    // The destructor and move assignment come through here, and an exception leaving a noexcept
    // function would end the program. Callers that need to know about a failed close use `close`
    // first.
    try {
        fileSystem_->close(std::exchange(fd_, -1));
    } catch (...) {}
}

FileDescriptor openFile(FileSystem& fileSystem, int directory, const std::string& path, int flags, mode_t mode) {
    return FileDescriptor(fileSystem, fileSystem.open(directory, path, flags, mode));
}

void writeAll(FileSystem& fileSystem, int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t written = fileSystem.write(fd, bytes.data(), bytes.size());
        // No progress on a non-empty rest would repeat forever, so it is reported as an I/O error.
        // Normal short writes just go round again: of 10 bytes with 4 written, 6 remain.
        if (written == 0) throw posixError(EIO, "write");
        bytes.remove_prefix(written);
    }
}

std::vector<std::string> attributeNames(FileSystem& fileSystem, int fd) {
    try {
        return fileSystem.listAttributes(fd);
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        // Only missing support for attributes counts as an empty list; other failures, such as an
        // I/O error, still reach the caller.
        if (code != ENOTSUP && code != EOPNOTSUPP) throw;
        return {};
    }
}

std::string readUpTo(FileSystem& fileSystem, int fd, std::size_t limit) {
    std::string bytes;
    std::string chunk(65536, '\0');
    while (bytes.size() < limit) {
        // Never asks beyond the limit, so the descriptor's offset does not pass it either. With a
        // limit of 70000 and full reads, the requests are 65536 and then 4464 bytes. A short read
        // does not end the loop; a count of 0 does.
        const std::size_t want = std::min(chunk.size(), limit - bytes.size());
        const std::size_t count = fileSystem.read(fd, chunk.data(), want);
        if (count == 0) break;
        bytes.append(chunk.data(), count);
    }
    return bytes;
}

}  // namespace zavorovu
