#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zavorovu {

// One file, folder, link or pipe of a simulated disk.
struct SimulatedNode {
    std::uint32_t mode = 0;  // type and permission bits
    std::uint64_t device = 1;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::string data;                              // a file's bytes, a link's target
    std::map<std::string, std::uint64_t> entries;  // a folder's names
    std::map<std::string, std::string> attributes;
    FileTime accessed;
    FileTime modified;
    FileTime changed;
    FileTime birth;

    bool isDirectory() const;
};

// What a disk holds: nodes by inode number, the root folder being inode 1. Only what
// the root reaches counts; link counts are derived from the names.
struct SimulatedImage {
    static constexpr std::uint64_t rootInode = 1;
    std::map<std::uint64_t, SimulatedNode> nodes;

    SimulatedImage();
    // Drops every node that no name reaches.
    void collect();
    // The node a path names without following links; nothing when it is missing.
    const SimulatedNode* find(const std::string& path) const;
    // Names, types, permissions, bytes, link targets and attributes of everything below
    // `path` (all of it for "/"), one line each, in name order; times and inode numbers
    // are left out. Empty when nothing is there.
    std::string describe(const std::string& path = "/") const;
    // Everything recovery could tell apart, inode numbers and times included.
    std::string fingerprint() const;
};

// A file system in memory behind the seam that knows what a power cut would keep.
//
// Every change is one operation in program order, applied to the live state at once
// and kept in a log with the objects whose order it is bound to: a file's data and
// metadata bind to the file; a name made, removed or renamed binds to its folder (a
// rename to both folders, as one). fsync of a file or folder makes its operations
// durable, and with them every earlier operation they are bound after; syncfs does so
// for every object of the file's volume. A crash image
// is the image the log started from with the durable operations and any chosen set of
// the others applied, closed under that order: so an un-synced name may persist
// without the data it publishes, and a synced one may be lost.
class PowerLossFileSystem final : public FileSystem {
public:
    // `clock`: the seconds of the first time stamp this one writes.
    explicit PowerLossFileSystem(SimulatedImage image = {}, std::int64_t clock = 1'000'000);

    // Runs after every call that changes something or syncs, so that a driver can take
    // crash images there.
    std::function<void()> afterChange;
    // When not 0, one write or copy takes at most this many bytes, as a short write may,
    // so that a file's data persists in pieces.
    std::size_t maximumWrite = 0;

    // Makes everything so far durable and starts a new log from the live state.
    void settle();
    const SimulatedImage& live() const { return live_; }
    std::int64_t clock() const { return clock_; }

    // Makes the folder at `path` (with its missing parents) the root of a volume with
    // its own device number; only before anything is logged.
    void makeVolume(const std::string& path, std::uint64_t device);
    // Helpers for setting up a scenario (logged like any other change).
    void writeFile(const std::string& path, std::string_view bytes, mode_t mode = 0644);
    void makeFolders(const std::string& path);

    // The operations since the last settle and which of them are durable.
    std::size_t operationCount() const { return log_.size(); }
    std::size_t pendingCount() const;
    // The image with the durable operations and the chosen ones (indices into the log;
    // their predecessors come along) applied.
    SimulatedImage crashImage(const std::vector<std::size_t>& chosen) const;
    // A random choice of the pending operations: each object persists a random part of
    // its own.
    SimulatedImage randomCrashImage(std::mt19937_64& random) const;
    // The first `count` operations, whether durable or not, with every durable one.
    SimulatedImage prefixCrashImage(std::size_t count) const;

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
    struct Operation {
        std::vector<std::uint64_t> objects;  // inodes whose program order binds it
        std::function<void(SimulatedImage&)> apply;
        bool durable = false;
    };
    struct OpenFile {
        std::uint64_t inode = 0;
        std::int64_t offset = 0;
        int flags = 0;
    };
    // Where a path leads: the folder holding its last name, that name and the node
    // there (0 when nothing is).
    struct Place {
        std::uint64_t parent = 0;
        std::string name;
        std::uint64_t inode = 0;
    };

    void record(std::vector<std::uint64_t> objects, std::function<void(SimulatedImage&)> apply);
    void changed();
    FileTime tick();
    std::uint64_t startInode(int directory) const;
    Place locate(int directory, const std::string& path, bool followLast) const;
    OpenFile& file(int fd);
    SimulatedNode& node(std::uint64_t inode);
    std::uint64_t createNode(std::uint64_t parent, const std::string& name, std::uint32_t mode, std::string data = {});
    std::uint64_t inodeAt(int directory, const std::string& path, int flags) const;
    void rename(int fromDirectory, const std::string& from, int toDirectory, const std::string& to, bool replace);
    void makeDurable(const std::function<bool(std::uint64_t inode)>& object);
    // The volume of a node made since the log started or still reachable; 0 otherwise.
    std::uint64_t deviceOf(std::uint64_t inode) const;
    std::vector<bool> closure(std::vector<bool> chosen) const;
    SimulatedImage applied(const std::vector<bool>& chosen) const;

    SimulatedImage live_;
    SimulatedImage base_;  // where the log starts
    // Nodes made since the log started, as they were made: a crash image has them
    // (unreachable unless a persisted name leads to them).
    std::map<std::uint64_t, SimulatedNode> born_;
    std::vector<Operation> log_;
    std::map<int, OpenFile> files_;
    std::map<std::uint64_t, int> exclusiveLocks_;
    std::map<std::uint64_t, std::set<int>> sharedLocks_;
    std::uint64_t nextInode_ = 2;
    int nextFd_ = 100;
    std::int64_t clock_;
};

}  // namespace zavorovu
