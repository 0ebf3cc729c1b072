/*
 * Wraps another file system so that a test can make one chosen call fail. Each forwarding method
 * first goes through enter, which logs the kind of call, runs the hook and throws if this is the
 * armed call; otherwise the call goes on to inner_, with write possibly shortened. Because enter
 * comes first, a failed call has not touched the wrapped file system, except for close, which
 * still passes the descriptor on. failCall arms one failure, and reset clears it together with the
 * log, the hook and the write limit.
 */
#include "ZavoRovu/fileops/FailingFileSystem.h"

#include <algorithm>

namespace zavorovu {

// The name becomes the text given to posixError when a failure is injected. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a call missing here;
// a value outside the enumeration gives "?".
const char* fileSystemCallName(FileSystemCall call) {
    switch (call) {
        case FileSystemCall::open: return "open";
        case FileSystemCall::read: return "read";
        case FileSystemCall::write: return "write";
        case FileSystemCall::fsync: return "fsync";
        case FileSystemCall::syncFileSystem: return "syncFileSystem";
        case FileSystemCall::close: return "close";
        case FileSystemCall::renameNoReplace: return "renameNoReplace";
        case FileSystemCall::renameReplacing: return "renameReplacing";
        case FileSystemCall::unlink: return "unlink";
        case FileSystemCall::makeDirectory: return "makeDirectory";
        case FileSystemCall::makeSymbolicLink: return "makeSymbolicLink";
        case FileSystemCall::readSymbolicLink: return "readSymbolicLink";
        case FileSystemCall::realPath: return "realPath";
        case FileSystemCall::status: return "status";
        case FileSystemCall::listDirectory: return "listDirectory";
        case FileSystemCall::lock: return "lock";
        case FileSystemCall::listAttributes: return "listAttributes";
        case FileSystemCall::attribute: return "attribute";
        case FileSystemCall::setAttribute: return "setAttribute";
        case FileSystemCall::removeAttribute: return "removeAttribute";
        case FileSystemCall::copyFileRange: return "copyFileRange";
        case FileSystemCall::changeMode: return "changeMode";
        case FileSystemCall::changeOwner: return "changeOwner";
        case FileSystemCall::setTimes: return "setTimes";
        case FileSystemCall::seek: return "seek";
        case FileSystemCall::truncate: return "truncate";
        case FileSystemCall::makeFifo: return "makeFifo";
        case FileSystemCall::makeHardLink: return "makeHardLink";
    }
    return "?";
}

// Counting starts here, since matching_ goes back to 0, while the log keeps what came before. With
// n 2 and only set to write, the second write from now on fails and calls of other kinds do not
// count. An n of 0 arms nothing. Arming again replaces the earlier failure and clears failed().
void FailingFileSystem::failCall(std::uint64_t n, int error, std::optional<FileSystemCall> only) {
    failAt_ = n;
    error_ = error;
    only_ = only;
    matching_ = 0;
    failed_ = false;
}

// Brings the wrapper back to its state after construction; what earlier calls did to the wrapped
// file system stays done.
void FailingFileSystem::reset() {
    log_.clear();
    matching_ = 0;
    failAt_ = 0;
    error_ = 0;
    only_.reset();
    failed_ = false;
    beforeCall = nullptr;
    maximumWrite = 0;
}

// Fails at most one call per arming, because matching_ runs on past failAt_: with failAt_ 2, the
// first and third matching calls go through.
void FailingFileSystem::enter(FileSystemCall call) {
    log_.push_back(call);
    // The hook runs before the armed failure is looked at, so a failCall made inside it already
    // counts this very call. A hook that works through this same object enters here again.
    if (beforeCall) beforeCall(call);
    if (failAt_ == 0 || (only_ && *only_ != call)) return;
    if (++matching_ != failAt_) return;
    // Set before the throw, so a test can tell that the failure was reached even when the code it
    // tests swallows the error.
    failed_ = true;
    throw posixError(error_, fileSystemCallName(call));
}

int FailingFileSystem::open(int directory, const std::string& path, int flags, mode_t mode) {
    enter(FileSystemCall::open);
    return inner_.open(directory, path, flags, mode);
}

std::size_t FailingFileSystem::read(int fd, void* buffer, std::size_t length) {
    enter(FileSystemCall::read);
    return inner_.read(fd, buffer, length);
}

std::size_t FailingFileSystem::write(int fd, const void* buffer, std::size_t length) {
    enter(FileSystemCall::write);
    // With maximumWrite 4 and a length of 10, only 4 bytes are passed on and the caller must write
    // the rest itself. The result is what the wrapped call reports, not the length asked for.
    return inner_.write(fd, buffer, maximumWrite != 0 ? std::min(length, maximumWrite) : length);
}

void FailingFileSystem::fsync(int fd) {
    enter(FileSystemCall::fsync);
    inner_.fsync(fd);
}

void FailingFileSystem::syncFileSystem(int fd) {
    enter(FileSystemCall::syncFileSystem);
    inner_.syncFileSystem(fd);
}

// An armed failure must not leak the descriptor, so the wrapped close runs before the error goes
// on. A second error from that close is dropped, because the caller is to see the injected one.
void FailingFileSystem::close(int fd) {
    try {
        enter(FileSystemCall::close);
    } catch (...) {
        try {
            inner_.close(fd);
        } catch (...) {}
        throw;
    }
    // This stands outside the try block, so that an error of the wrapped close reaches the caller
    // as it is and the descriptor is not closed a second time by the handler.
    inner_.close(fd);
}

void FailingFileSystem::renameNoReplace(int fromDirectory, const std::string& from, int toDirectory,
                                        const std::string& to) {
    enter(FileSystemCall::renameNoReplace);
    inner_.renameNoReplace(fromDirectory, from, toDirectory, to);
}

void FailingFileSystem::renameReplacing(int fromDirectory, const std::string& from, int toDirectory,
                                        const std::string& to) {
    enter(FileSystemCall::renameReplacing);
    inner_.renameReplacing(fromDirectory, from, toDirectory, to);
}

void FailingFileSystem::unlink(int directory, const std::string& path, int flags) {
    enter(FileSystemCall::unlink);
    inner_.unlink(directory, path, flags);
}

void FailingFileSystem::makeDirectory(int directory, const std::string& path, mode_t mode) {
    enter(FileSystemCall::makeDirectory);
    inner_.makeDirectory(directory, path, mode);
}

void FailingFileSystem::makeSymbolicLink(const std::string& target, int directory, const std::string& path) {
    enter(FileSystemCall::makeSymbolicLink);
    inner_.makeSymbolicLink(target, directory, path);
}

std::string FailingFileSystem::readSymbolicLink(int directory, const std::string& path) {
    enter(FileSystemCall::readSymbolicLink);
    return inner_.readSymbolicLink(directory, path);
}

std::string FailingFileSystem::realPath(const std::string& path) {
    enter(FileSystemCall::realPath);
    return inner_.realPath(path);
}

FileStatus FailingFileSystem::status(int directory, const std::string& path, int flags) {
    enter(FileSystemCall::status);
    return inner_.status(directory, path, flags);
}

std::vector<std::string> FailingFileSystem::listDirectory(int directoryFd) {
    enter(FileSystemCall::listDirectory);
    return inner_.listDirectory(directoryFd);
}

void FailingFileSystem::lock(int fd, int operation) {
    enter(FileSystemCall::lock);
    inner_.lock(fd, operation);
}

std::vector<std::string> FailingFileSystem::listAttributes(int fd) {
    enter(FileSystemCall::listAttributes);
    return inner_.listAttributes(fd);
}

std::string FailingFileSystem::attribute(int fd, const std::string& name) {
    enter(FileSystemCall::attribute);
    return inner_.attribute(fd, name);
}

void FailingFileSystem::setAttribute(int fd, const std::string& name, std::string_view value) {
    enter(FileSystemCall::setAttribute);
    inner_.setAttribute(fd, name, value);
}

void FailingFileSystem::removeAttribute(int fd, const std::string& name) {
    enter(FileSystemCall::removeAttribute);
    inner_.removeAttribute(fd, name);
}

// maximumWrite does not shorten this call; a test that limits the pieces of a copy does so through
// write.
std::size_t FailingFileSystem::copyFileRange(int input, int output, std::size_t length) {
    enter(FileSystemCall::copyFileRange);
    return inner_.copyFileRange(input, output, length);
}

void FailingFileSystem::changeMode(int fd, mode_t mode) {
    enter(FileSystemCall::changeMode);
    inner_.changeMode(fd, mode);
}

void FailingFileSystem::changeOwner(int directory, const std::string& path, uid_t owner, gid_t group, int flags) {
    enter(FileSystemCall::changeOwner);
    inner_.changeOwner(directory, path, owner, group, flags);
}

void FailingFileSystem::setTimes(int directory, const std::string& path, const FileTime& accessed,
                                 const FileTime& modified, int flags) {
    enter(FileSystemCall::setTimes);
    inner_.setTimes(directory, path, accessed, modified, flags);
}

std::optional<std::int64_t> FailingFileSystem::seek(int fd, std::int64_t offset, int whence) {
    enter(FileSystemCall::seek);
    return inner_.seek(fd, offset, whence);
}

void FailingFileSystem::truncate(int fd, std::int64_t length) {
    enter(FileSystemCall::truncate);
    inner_.truncate(fd, length);
}

void FailingFileSystem::makeFifo(int directory, const std::string& path, mode_t mode) {
    enter(FileSystemCall::makeFifo);
    inner_.makeFifo(directory, path, mode);
}

void FailingFileSystem::makeHardLink(int fromDirectory, const std::string& from, int toDirectory,
                                     const std::string& to) {
    enter(FileSystemCall::makeHardLink);
    inner_.makeHardLink(fromDirectory, from, toDirectory, to);
}

}  // namespace zavorovu
