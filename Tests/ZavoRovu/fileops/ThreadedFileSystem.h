#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <functional>

namespace zavorovu::test {

// The real file system, taking calls from several threads as it does, with hooks
// before every read, fsync and file-system sync (called on whichever thread makes the
// call; they must be thread-safe themselves):
// for tests of the work the engine spreads over threads.
class ThreadedFileSystem final : public FileSystem {
public:
    bool takesConcurrentCalls() const override { return true; }
    std::function<void(int fd)> beforeRead;
    std::function<void(int fd)> beforeFsync;
    std::function<void(int fd)> beforeSyncFileSystem;

    int open(int directory, const std::string& path, int flags, mode_t mode = 0) override {
        return inner_.open(directory, path, flags, mode);
    }
    std::size_t read(int fd, void* buffer, std::size_t length) override {
        if (beforeRead) beforeRead(fd);
        return inner_.read(fd, buffer, length);
    }
    std::size_t write(int fd, const void* buffer, std::size_t length) override {
        return inner_.write(fd, buffer, length);
    }
    void fsync(int fd) override {
        if (beforeFsync) beforeFsync(fd);
        inner_.fsync(fd);
    }
    void syncFileSystem(int fd) override {
        if (beforeSyncFileSystem) beforeSyncFileSystem(fd);
        inner_.syncFileSystem(fd);
    }
    void close(int fd) override { inner_.close(fd); }
    void renameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override {
        inner_.renameNoReplace(fromDirectory, from, toDirectory, to);
    }
    void renameReplacing(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override {
        inner_.renameReplacing(fromDirectory, from, toDirectory, to);
    }
    void unlink(int directory, const std::string& path, int flags) override { inner_.unlink(directory, path, flags); }
    void makeDirectory(int directory, const std::string& path, mode_t mode) override {
        inner_.makeDirectory(directory, path, mode);
    }
    void makeSymbolicLink(const std::string& target, int directory, const std::string& path) override {
        inner_.makeSymbolicLink(target, directory, path);
    }
    std::string readSymbolicLink(int directory, const std::string& path) override {
        return inner_.readSymbolicLink(directory, path);
    }
    std::string realPath(const std::string& path) override { return inner_.realPath(path); }
    FileStatus status(int directory, const std::string& path, int flags) override {
        return inner_.status(directory, path, flags);
    }
    std::vector<std::string> listDirectory(int directoryFd) override { return inner_.listDirectory(directoryFd); }
    void lock(int fd, int operation) override { inner_.lock(fd, operation); }
    std::vector<std::string> listAttributes(int fd) override { return inner_.listAttributes(fd); }
    std::string attribute(int fd, const std::string& name) override { return inner_.attribute(fd, name); }
    void setAttribute(int fd, const std::string& name, std::string_view value) override {
        inner_.setAttribute(fd, name, value);
    }
    void removeAttribute(int fd, const std::string& name) override { inner_.removeAttribute(fd, name); }
    std::size_t copyFileRange(int input, int output, std::size_t length) override {
        return inner_.copyFileRange(input, output, length);
    }
    void changeMode(int fd, mode_t mode) override { inner_.changeMode(fd, mode); }
    void changeOwner(int directory, const std::string& path, uid_t owner, gid_t group, int flags) override {
        inner_.changeOwner(directory, path, owner, group, flags);
    }
    void setTimes(int directory, const std::string& path, const FileTime& accessed, const FileTime& modified,
                  int flags) override {
        inner_.setTimes(directory, path, accessed, modified, flags);
    }
    std::optional<std::int64_t> seek(int fd, std::int64_t offset, int whence) override {
        return inner_.seek(fd, offset, whence);
    }
    void truncate(int fd, std::int64_t length) override { inner_.truncate(fd, length); }
    void makeFifo(int directory, const std::string& path, mode_t mode) override {
        inner_.makeFifo(directory, path, mode);
    }
    void makeHardLink(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override {
        inner_.makeHardLink(fromDirectory, from, toDirectory, to);
    }

private:
    FileSystem& inner_ = FileSystem::system();
};

}  // namespace zavorovu::test
