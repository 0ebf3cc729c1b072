#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zavorovu {

// The calls of the seam, for counting and for choosing which one fails.
enum class FileSystemCall {
    open,
    read,
    write,
    fsync,
    syncFileSystem,
    close,
    renameNoReplace,
    renameReplacing,
    unlink,
    makeDirectory,
    makeSymbolicLink,
    readSymbolicLink,
    realPath,
    status,
    listDirectory,
    lock,
    listAttributes,
    attribute,
    setAttribute,
    removeAttribute,
    copyFileRange,
    changeMode,
    changeOwner,
    setTimes,
    seek,
    truncate,
    makeFifo,
    makeHardLink,
};

const char* fileSystemCallName(FileSystemCall call);

// Passes every call to another file system, counts the calls and makes the n-th one
// (counting from 1, optionally only calls of one kind) fail with a chosen errno
// without doing anything. A failing close still releases the descriptor, as the
// kernel does.
class FailingFileSystem final : public FileSystem {
public:
    explicit FailingFileSystem(FileSystem& inner = FileSystem::system()) : inner_(inner) {}

    // Arms the failure; call numbers count from the last reset().
    void failCall(std::uint64_t n, int error, std::optional<FileSystemCall> only = std::nullopt);
    // Forgets the failure, the count, the log, the hook and the write limit.
    void reset();
    // Runs before every call (after it is counted), for tests that change the world
    // in the middle of an operation.
    std::function<void(FileSystemCall call)> beforeCall;
    // When not 0, one write passes on at most this many bytes, as a short write may,
    // so that a test can stop an operation between the pieces of one file.
    std::size_t maximumWrite = 0;

    std::uint64_t calls() const { return log_.size(); }
    const std::vector<FileSystemCall>& log() const { return log_; }
    // Whether the armed failure has happened.
    bool failed() const { return failed_; }

    int open(int directory, const std::string& path, int flags, mode_t mode = 0) override;
    std::size_t read(int fd, void* buffer, std::size_t length) override;
    std::size_t write(int fd, const void* buffer, std::size_t length) override;
    void fsync(int fd) override;
    void syncFileSystem(int fd) override;
    void close(int fd) override;
    void renameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override;
    void renameReplacing(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override;
    void unlink(int directory, const std::string& path, int flags) override;
    void makeDirectory(int directory, const std::string& path, mode_t mode) override;
    void makeSymbolicLink(const std::string& target, int directory, const std::string& path) override;
    std::string readSymbolicLink(int directory, const std::string& path) override;
    std::string realPath(const std::string& path) override;
    FileStatus status(int directory, const std::string& path, int flags) override;
    std::vector<std::string> listDirectory(int directoryFd) override;
    void lock(int fd, int operation) override;
    std::vector<std::string> listAttributes(int fd) override;
    std::string attribute(int fd, const std::string& name) override;
    void setAttribute(int fd, const std::string& name, std::string_view value) override;
    void removeAttribute(int fd, const std::string& name) override;
    std::size_t copyFileRange(int input, int output, std::size_t length) override;
    void changeMode(int fd, mode_t mode) override;
    void changeOwner(int directory, const std::string& path, uid_t owner, gid_t group, int flags) override;
    void setTimes(int directory, const std::string& path, const FileTime& accessed, const FileTime& modified,
                  int flags) override;
    std::optional<std::int64_t> seek(int fd, std::int64_t offset, int whence) override;
    void truncate(int fd, std::int64_t length) override;
    void makeFifo(int directory, const std::string& path, mode_t mode) override;
    void makeHardLink(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override;

private:
    // Counts the call; throws when it is the one to fail.
    void enter(FileSystemCall call);

    FileSystem& inner_;
    std::vector<FileSystemCall> log_;
    std::uint64_t matching_ = 0;
    std::uint64_t failAt_ = 0;  // 0: none armed
    int error_ = 0;
    std::optional<FileSystemCall> only_;
    bool failed_ = false;
};

}  // namespace zavorovu
