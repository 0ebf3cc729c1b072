/*
 * Simulates a disk in memory that knows which changes a power cut could still lose. Each change is
 * a function on an image: record runs it on the live image and logs it with the inodes it touches,
 * and fsync or syncFileSystem marks logged changes durable. A crash image is rebuilt by replaying
 * the durable changes and a chosen subset, in log order, on the base image. closure keeps the
 * changes to one inode in order, while changes to different inodes may persist independently.
 * settle turns the live state into the new base. Descriptors and locks belong to no image.
 */
#include "ZavoRovu/fileops/PowerLossFileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace zavorovu {

namespace {

[[noreturn]] void fail(int code, const char* what) { throw posixError(code, what); }

// A fixed mask, so results do not depend on the umask of the test process: a file asked for with
// 0666 gets 0644.
constexpr mode_t umaskBits = 022;

// Empty parts are dropped, so "/a//b/" gives a and b, and "/" gives nothing. "." and ".." are kept
// for the caller to resolve.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t stop = slash == std::string::npos ? path.size() : slash;
        if (stop > start) parts.push_back(path.substr(start, stop - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Writes one line per node, such as "/a 100644 [hi]", with the mode in octal including its type
// bits. Times, owner and device are left out, so images that differ only in those read the same. A
// missing inode adds nothing, and the depth limit ends the walk should entries form a loop.
void describeNode(const SimulatedImage& image, std::uint64_t inode, const std::string& path, std::string& out,
                  int depth) {
    const auto found = image.nodes.find(inode);
    if (found == image.nodes.end() || depth > 64) return;
    const SimulatedNode& node = found->second;
    out += path;
    out += ' ';
    char mode[16];
    const auto written = std::to_chars(mode, mode + sizeof mode, node.mode, 8);
    out.append(mode, written.ptr);
    if (!node.isDirectory()) {
        out += " [";
        out += node.data;
        out += ']';
    }
    for (const auto& [name, value] : node.attributes) out += " @" + name + "=" + value;
    out += '\n';
    if (node.isDirectory())
        for (const auto& [name, child] : node.entries)
            describeNode(image, child, path == "/" ? "/" + name : path + "/" + name, out, depth + 1);
}

}  // namespace

bool SimulatedNode::isDirectory() const { return (mode & S_IFMT) == S_IFDIR; }

// An image has at least its root folder, where each path lookup starts.
SimulatedImage::SimulatedImage() {
    SimulatedNode root;
    root.mode = S_IFDIR | 0755;
    nodes.emplace(rootInode, root);
}

// Drops the nodes that no chain of names from the root reaches, such as an unlinked file or a node
// whose creation did not persist.
void SimulatedImage::collect() {
    std::set<std::uint64_t> reached;
    std::vector<std::uint64_t> work{rootInode};
    while (!work.empty()) {
        const std::uint64_t inode = work.back();
        work.pop_back();
        // A node with several names is put on the work list more than once but expanded only the
        // first time; this also ends the walk on a loop.
        if (!reached.insert(inode).second) continue;
        const auto found = nodes.find(inode);
        if (found == nodes.end()) continue;
        for (const auto& [name, child] : found->second.entries) work.push_back(child);
    }
    std::erase_if(nodes, [&](const auto& item) { return !reached.contains(item.first); });
    // A folder whose name went leaves names of nodes that are gone.
    for (auto& [inode, node] : nodes)
        std::erase_if(node.entries, [&](const auto& entry) { return !nodes.contains(entry.second); });
}

// A plain walk by name: symbolic links are not followed, and "." or ".." are looked up like other
// names. An empty path or "/" gives the root. The pointer leads into this image and lasts no
// longer than the node.
const SimulatedNode* SimulatedImage::find(const std::string& path) const {
    std::uint64_t inode = rootInode;
    for (const auto& part : components(path)) {
        const auto found = nodes.find(inode);
        if (found == nodes.end()) return nullptr;
        const auto entry = found->second.entries.find(part);
        if (entry == found->second.entries.end()) return nullptr;
        inode = entry->second;
    }
    const auto found = nodes.find(inode);
    return found == nodes.end() ? nullptr : &found->second;
}

// Gives an empty text for a path that does not exist. The path is printed as it was passed in,
// with children added below it.
std::string SimulatedImage::describe(const std::string& path) const {
    std::uint64_t inode = rootInode;
    for (const auto& part : components(path)) {
        const auto found = nodes.find(inode);
        if (found == nodes.end()) return {};
        const auto entry = found->second.entries.find(part);
        if (entry == found->second.entries.end()) return {};
        inode = entry->second;
    }
    std::string out;
    describeNode(*this, inode, path, out, 0);
    return out;
}

// Covers times, owners and devices too, so images that differ in one time stamp count as
// different. Sizes are written before contents, as in "2,ab" for the data ab, so that bytes of a
// file cannot be taken for the fields after it.
std::string SimulatedImage::fingerprint() const {
    std::string out;
    const auto number = [&](std::int64_t value) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, written.ptr);
        out += ',';
    };
    for (const auto& [inode, node] : nodes) {
        number(static_cast<std::int64_t>(inode));
        number(node.mode);
        number(static_cast<std::int64_t>(node.device));
        number(node.owner);
        number(node.group);
        for (const auto* time : {&node.accessed, &node.modified, &node.changed, &node.birth}) {
            number(time->seconds);
            number(time->nanoseconds);
        }
        number(static_cast<std::int64_t>(node.data.size()));
        out += node.data;
        for (const auto& [name, child] : node.entries) {
            out += name;
            out += '/';
            number(static_cast<std::int64_t>(child));
        }
        for (const auto& [name, value] : node.attributes) {
            out += name;
            out += '=';
            number(static_cast<std::int64_t>(value.size()));
            out += value;
        }
        out += ';';
    }
    return out;
}

PowerLossFileSystem::PowerLossFileSystem(SimulatedImage image, std::int64_t clock)
    : live_(std::move(image)), clock_(clock) {
    // Collecting before the copy makes base and live start out equal. New inodes are numbered
    // above the highest one in use, so a replayed change cannot hit an existing node by mistake.
    live_.collect();
    base_ = live_;
    if (!live_.nodes.empty()) nextInode_ = live_.nodes.rbegin()->first + 1;
}

// Time moves by one second per stamp and not with the real clock, so stamps show the order of
// changes and a run gives the same ones each time.
FileTime PowerLossFileSystem::tick() { return FileTime{clock_++, 0}; }

// From here on no crash image can lose anything done so far. The nodes in born_ are no longer
// needed, since base_ now holds the reachable ones. Descriptors stay open, but one whose file has
// no name left finds its node gone.
void PowerLossFileSystem::settle() {
    log_.clear();
    born_.clear();
    live_.collect();
    base_ = live_;
}

// A durable change stays in the log, so this number can fall while the log keeps its length. The
// driver tells a sync by that.
std::size_t PowerLossFileSystem::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(log_.begin(), log_.end(), [](const Operation& op) { return !op.durable; }));
}

// The function runs now on the live image and later on copies, so it must work only from the
// values it captured and the image it is given. The objects are the inodes whose changes must
// persist in log order. The hook is left to the caller, which first completes its own state, such
// as a file offset.
void PowerLossFileSystem::record(std::vector<std::uint64_t> objects, std::function<void(SimulatedImage&)> apply) {
    apply(live_);
    log_.push_back(Operation{std::move(objects), std::move(apply), false});
}

void PowerLossFileSystem::changed() {
    if (afterChange) afterChange();
}

// The device is set on the live node without a log entry, which is why settle must follow; it also
// makes earlier pending changes durable. Nodes created below the folder later take over its
// device.
void PowerLossFileSystem::makeVolume(const std::string& path, std::uint64_t device) {
    makeFolders(path);
    const Place place = locate(AT_FDCWD, path, true);
    node(place.inode).device = device;
    settle();
}

// Parts that exist are passed over, and links among them are followed. The new folders are logged
// as pending, but the hook does not run for them.
void PowerLossFileSystem::makeFolders(const std::string& path) {
    std::string prefix;
    for (const auto& part : components(path)) {
        prefix += "/" + part;
        const Place place = locate(AT_FDCWD, prefix, true);
        if (place.inode == 0) createNode(place.parent, place.name, S_IFDIR | 0755);
    }
}

// Goes through the ordinary calls, so each step is logged and runs the hook. Nothing is synced, so
// the bytes stay pending until a sync or settle.
void PowerLossFileSystem::writeFile(const std::string& path, std::string_view bytes, mode_t mode) {
    const int fd = open(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    writeAll(*this, fd, bytes);
    close(fd);
}

SimulatedNode& PowerLossFileSystem::node(std::uint64_t inode) {
    const auto found = live_.nodes.find(inode);
    if (found == live_.nodes.end()) fail(ENOENT, "node");
    return found->second;
}

// There is no working directory: AT_FDCWD stands for the root, so a relative path given with it
// starts there.
std::uint64_t PowerLossFileSystem::startInode(int directory) const {
    if (directory == AT_FDCWD) return SimulatedImage::rootInode;
    const auto found = files_.find(directory);
    if (found == files_.end()) fail(EBADF, "directory");
    return found->second.inode;
}

// Resolves a path to the folder holding its last part, that part's name and its inode. An inode of
// 0 means that only the last part is missing, which lets callers create it; a missing part before
// that is ENOENT. The parts wait in reverse order, next one at the back, so that the target of a
// link can be pushed on top. With /a/link/b and link pointing to x/y, the stack becomes b, y, x
// and the walk goes on from /a.
PowerLossFileSystem::Place PowerLossFileSystem::locate(int directory, const std::string& path, bool followLast) const {
    if (path.empty()) fail(ENOENT, "path");
    std::uint64_t current = path.front() == '/' ? SimulatedImage::rootInode : startInode(directory);
    std::vector<std::string> pending = components(path);
    std::reverse(pending.begin(), pending.end());
    // Nodes do not store their parent, so the entries are searched for it. The root has none and
    // is its own parent, as ".." at the root requires.
    const auto parentOf = [&](std::uint64_t inode) {
        for (const auto& [number, candidate] : live_.nodes)
            for (const auto& [name, child] : candidate.entries)
                if (child == inode && name != "." && candidate.isDirectory()) return number;
        return SimulatedImage::rootInode;
    };
    int links = 0;
    Place place{SimulatedImage::rootInode, "/", SimulatedImage::rootInode};
    // A path of slashes alone has no last name, so "." stands in for it; rename and unlink refuse
    // that name.
    if (pending.empty()) return Place{parentOf(current), ".", current};
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        const SimulatedNode& folder = live_.nodes.at(current);
        if (!folder.isDirectory()) fail(ENOTDIR, "path");
        // Taken before a link can add parts, so it tells whether this part ended what was left to
        // resolve. A link in the middle is followed whatever followLast says.
        const bool last = pending.empty();
        std::uint64_t next = 0;
        if (part == ".") {
            next = current;
        } else if (part == "..") {
            next = parentOf(current);
        } else {
            const auto entry = folder.entries.find(part);
            if (entry == folder.entries.end()) {
                if (!last) fail(ENOENT, "path");
                return Place{current, part, 0};
            }
            next = entry->second;
        }
        const SimulatedNode& found = live_.nodes.at(next);
        if ((found.mode & S_IFMT) == S_IFLNK && (!last || followLast)) {
            if (++links > 40) fail(ELOOP, "path");
            std::vector<std::string> target = components(found.data);
            for (auto part2 = target.rbegin(); part2 != target.rend(); ++part2) pending.push_back(*part2);
            // A relative target goes on from the folder that holds the link, which is still
            // current; an absolute one starts over at the root.
            if (!found.data.empty() && found.data.front() == '/') current = SimulatedImage::rootInode;
            if (pending.empty()) return Place{parentOf(current), ".", current};
            continue;
        }
        place = Place{current, part, next};
        current = next;
    }
    return place;
}

PowerLossFileSystem::OpenFile& PowerLossFileSystem::file(int fd) {
    const auto found = files_.find(fd);
    if (found == files_.end()) fail(EBADF, "descriptor");
    return found->second;
}

// The node itself goes into live_ and born_ at once; only its name in the parent is logged. If
// that name persists but a later write does not, the crash image shows an empty file. As the
// logged change belongs to the parent alone, syncing the new file does not make its name durable;
// the folder must be synced too.
std::uint64_t PowerLossFileSystem::createNode(std::uint64_t parent, const std::string& name, std::uint32_t mode,
                                              std::string data) {
    SimulatedNode& folder = node(parent);
    if (!folder.isDirectory()) fail(ENOTDIR, "create");
    if (folder.entries.contains(name)) fail(EEXIST, "create");
    if (name.empty() || name == "." || name == "..") fail(EEXIST, "create");
    const std::uint64_t inode = nextInode_++;
    SimulatedNode made;
    made.mode = mode;
    made.device = folder.device;
    made.data = std::move(data);
    made.accessed = made.modified = made.changed = made.birth = tick();
    live_.nodes.emplace(inode, made);
    // Keeps the node as it was first made, because replay applies the later writes and mode
    // changes to this state.
    born_.emplace(inode, made);
    const FileTime now = tick();
    record({parent}, [parent, name, inode, now](SimulatedImage& image) {
        SimulatedNode& folder = image.nodes.at(parent);
        folder.entries[name] = inode;
        folder.modified = folder.changed = now;
    });
    return inode;
}

// With AT_EMPTY_PATH an empty path means the descriptor's own node; without the flag it is ENOENT.
// A missing last part is an error here, unlike in locate.
std::uint64_t PowerLossFileSystem::inodeAt(int directory, const std::string& path, int flags) const {
    if (path.empty()) {
        if ((flags & AT_EMPTY_PATH) == 0) fail(ENOENT, "path");
        return startInode(directory);
    }
    const Place place = locate(directory, path, (flags & AT_SYMLINK_NOFOLLOW) == 0);
    if (place.inode == 0) fail(ENOENT, "path");
    return place.inode;
}

int PowerLossFileSystem::open(int directory, const std::string& path, int flags, mode_t mode) {
    const bool noFollow = (flags & O_NOFOLLOW) != 0;
    // With O_NOFOLLOW a link in last place is found as itself and refused with ELOOP further down.
    // Otherwise the walk ends at its target, which O_CREAT makes if it is missing.
    Place place = locate(directory, path, !noFollow);
    bool made = false;
    if (place.inode == 0) {
        if ((flags & O_CREAT) == 0) fail(ENOENT, "openat");
        place.inode = createNode(place.parent, place.name, S_IFREG | (mode & 07777 & ~umaskBits));
        made = true;
    } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
        fail(EEXIST, "openat");
    }
    const SimulatedNode& found = node(place.inode);
    const std::uint32_t type = found.mode & S_IFMT;
    if (type == S_IFLNK) fail(ELOOP, "openat");
    if ((flags & O_DIRECTORY) && type != S_IFDIR) fail(ENOTDIR, "openat");
    if (type == S_IFDIR && (flags & O_ACCMODE) != O_RDONLY) fail(EISDIR, "openat");
    // Numbers only count up and are not taken again after a close, so using a closed descriptor
    // fails with EBADF instead of reaching another file.
    const int fd = nextFd_++;
    files_[fd] = OpenFile{place.inode, 0, flags};
    // Emptying an old file is a change of its own, so a power cut can leave it empty without the
    // bytes written next. A file that was just made or is already empty has nothing to lose and
    // gets no log entry.
    if ((flags & O_TRUNC) && type == S_IFREG && !made && !found.data.empty()) {
        const std::uint64_t inode = place.inode;
        const FileTime now = tick();
        record({inode}, [inode, now](SimulatedImage& image) {
            SimulatedNode& target = image.nodes.at(inode);
            target.data.clear();
            target.modified = target.changed = now;
        });
    }
    if (made || (flags & O_TRUNC)) changed();
    return fd;
}

// Reads the live state, synced or not. At or past the end it returns 0, and the access time is not
// touched.
std::size_t PowerLossFileSystem::read(int fd, void* buffer, std::size_t length) {
    OpenFile& open = file(fd);
    const SimulatedNode& found = node(open.inode);
    if (found.isDirectory()) fail(EISDIR, "read");
    if ((open.flags & O_ACCMODE) == O_WRONLY) fail(EBADF, "read");
    if (open.offset >= static_cast<std::int64_t>(found.data.size())) return 0;
    const std::size_t count = std::min(length, found.data.size() - static_cast<std::size_t>(open.offset));
    std::memcpy(buffer, found.data.data() + open.offset, count);
    open.offset += static_cast<std::int64_t>(count);
    return count;
}

std::size_t PowerLossFileSystem::write(int fd, const void* buffer, std::size_t length) {
    OpenFile& open = file(fd);
    if ((open.flags & O_ACCMODE) == O_RDONLY) fail(EBADF, "write");
    if ((node(open.inode).mode & S_IFMT) != S_IFREG) fail(EINVAL, "write");
    if (maximumWrite != 0) length = std::min(length, maximumWrite);
    const std::uint64_t inode = open.inode;
    const std::size_t offset = static_cast<std::size_t>(open.offset);
    // The caller's buffer may be gone when the change is replayed, so the log needs its own copy.
    // One write persists whole or not at all; setting maximumWrite splits a long one into changes
    // that can be lost separately.
    const std::string bytes(static_cast<const char*>(buffer), length);
    const FileTime now = tick();
    record({inode}, [inode, offset, bytes, now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        // Writing at offset 5 into a file of 3 bytes first fills bytes 3 and 4 with zeros.
        if (target.data.size() < offset + bytes.size()) target.data.resize(offset + bytes.size(), '\0');
        target.data.replace(offset, bytes.size(), bytes);
        target.modified = target.changed = now;
    });
    // The offset moves before the hook runs, so the hook finds the call complete.
    open.offset += static_cast<std::int64_t>(length);
    changed();
    return length;
}

// Shortens the file or extends it with zeros; the offset of the descriptor stays where it was.
void PowerLossFileSystem::truncate(int fd, std::int64_t length) {
    OpenFile& open = file(fd);
    if ((open.flags & O_ACCMODE) == O_RDONLY || length < 0) fail(EINVAL, "ftruncate");
    const std::uint64_t inode = open.inode;
    const FileTime now = tick();
    record({inode}, [inode, length, now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        target.data.resize(static_cast<std::size_t>(length), '\0');
        target.modified = target.changed = now;
    });
    changed();
}

// Built on read and write, so both offsets advance and the copy is logged like any other write.
// One call moves at most maximumWrite bytes, or 1 MiB without a limit, so callers must repeat it
// until it returns 0.
std::size_t PowerLossFileSystem::copyFileRange(int input, int output, std::size_t length) {
    std::string bytes(std::min<std::size_t>(length, maximumWrite != 0 ? maximumWrite : 1 << 20), '\0');
    const std::size_t count = read(input, bytes.data(), bytes.size());
    if (count == 0) return 0;
    return write(output, bytes.data(), count);
}

// One backward pass is enough, since a change can only draw in earlier ones. With changes 0 on
// inode 5, 1 on 5 and 7, and 2 on 7, choosing 2 binds inode 7 and takes 1, which binds 5 and takes
// 0. The marks must be as many as the log has entries.
std::vector<bool> PowerLossFileSystem::closure(std::vector<bool> chosen) const {
    // Walking backwards, a chosen operation makes every earlier one on its objects chosen.
    std::set<std::uint64_t> bound;
    for (std::size_t i = log_.size(); i-- > 0;) {
        if (!chosen[i] && !log_[i].durable) {
            for (const auto object : log_[i].objects)
                if (bound.contains(object)) {
                    chosen[i] = true;
                    break;
                }
        }
        if (chosen[i] || log_[i].durable) {
            chosen[i] = true;
            bound.insert(log_[i].objects.begin(), log_[i].objects.end());
        }
    }
    return chosen;
}

// Marks the changes that touch a matching inode and, through closure, all that they depend on. The
// durable changes thus stay closed under that rule, which prefixCrashImage relies on.
void PowerLossFileSystem::makeDurable(const std::function<bool(std::uint64_t inode)>& object) {
    std::vector<bool> chosen(log_.size(), false);
    for (std::size_t i = 0; i < log_.size(); ++i)
        if (std::any_of(log_[i].objects.begin(), log_[i].objects.end(), object)) chosen[i] = true;
    chosen = closure(std::move(chosen));
    for (std::size_t i = 0; i < log_.size(); ++i)
        if (chosen[i]) log_[i].durable = true;
}

std::uint64_t PowerLossFileSystem::deviceOf(std::uint64_t inode) const {
    for (const auto* nodes : {&live_.nodes, &born_, &base_.nodes})
        if (const auto found = nodes->find(inode); found != nodes->end()) return found->second.device;
    return 0;
}

// Covers the contents and attributes of this inode but not its name in the parent folder. The live
// state stays the same, yet the hook must run, because fewer images are possible afterwards.
void PowerLossFileSystem::fsync(int fd) {
    const std::uint64_t inode = file(fd).inode;
    makeDurable([inode](std::uint64_t object) { return object == inode; });
    changed();
}

// Makes the pending changes of one device durable. rename and makeHardLink refuse to cross
// devices, so a logged change does not tie two of them together.
void PowerLossFileSystem::syncFileSystem(int fd) {
    const std::uint64_t device = deviceOf(file(fd).inode);
    makeDurable([&](std::uint64_t object) { return deviceOf(object) == device; });
    changed();
}

// Releases the locks this descriptor holds. Closing syncs nothing and changes no image, so the
// hook does not run and pending writes stay pending.
void PowerLossFileSystem::close(int fd) {
    const auto found = files_.find(fd);
    if (found == files_.end()) fail(EBADF, "close");
    const std::uint64_t inode = found->second.inode;
    const auto exclusive = exclusiveLocks_.find(inode);
    if (exclusive != exclusiveLocks_.end() && exclusive->second == fd) exclusiveLocks_.erase(exclusive);
    const auto shared = sharedLocks_.find(inode);
    if (shared != sharedLocks_.end()) shared->second.erase(fd);
    files_.erase(found);
}

void PowerLossFileSystem::rename(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
                                 bool replace) {
    const Place source = locate(fromDirectory, from, false);
    if (source.inode == 0) fail(ENOENT, "rename");
    const Place target = locate(toDirectory, to, false);
    if (source.name == "." || target.name == "." || source.name == ".." || target.name == "..") fail(EINVAL, "rename");
    if (node(source.parent).device != node(target.parent).device) fail(EXDEV, "rename");
    // Two names of one file: nothing is done and both names stay.
    if (target.inode == source.inode) return;
    if (target.inode != 0) {
        if (!replace) fail(EEXIST, "renameat2");
        const SimulatedNode& old = node(target.inode);
        const bool sourceIsFolder = node(source.inode).isDirectory();
        // A folder can replace only an empty folder, and other nodes only nodes that are not
        // folders; the error tells which kind the target is.
        if (old.isDirectory() != sourceIsFolder) fail(old.isDirectory() ? EISDIR : ENOTDIR, "renameat");
        if (old.isDirectory() && !old.entries.empty()) fail(ENOTEMPTY, "renameat");
    }
    const FileTime now = tick();
    const std::uint64_t inode = source.inode;
    // One change on both folders, so no crash image shows the move half done, and earlier changes
    // to either folder must persist with it. The moved inode is not among the objects: without an
    // fsync of the file before, the new name can persist while the file's bytes are lost. A
    // replaced node just loses this name and goes at the next collect.
    record({source.parent, target.parent},
           [fromParent = source.parent, fromName = source.name, toParent = target.parent, toName = target.name, inode,
            now](SimulatedImage& image) {
               SimulatedNode& fromFolder = image.nodes.at(fromParent);
               const auto entry = fromFolder.entries.find(fromName);
               // Replay moves the name only if it still leads to the moved node.
               if (entry == fromFolder.entries.end() || entry->second != inode) return;
               fromFolder.entries.erase(entry);
               fromFolder.modified = fromFolder.changed = now;
               SimulatedNode& toFolder = image.nodes.at(toParent);
               toFolder.entries[toName] = inode;
               toFolder.modified = toFolder.changed = now;
           });
    changed();
}

void PowerLossFileSystem::renameNoReplace(int fromDirectory, const std::string& from, int toDirectory,
                                          const std::string& to) {
    rename(fromDirectory, from, toDirectory, to, false);
}

void PowerLossFileSystem::renameReplacing(int fromDirectory, const std::string& from, int toDirectory,
                                          const std::string& to) {
    rename(fromDirectory, from, toDirectory, to, true);
}

// Only the name goes. The node stays in the live image, so descriptors open on it keep working
// until the next settle, and other names still lead to it.
void PowerLossFileSystem::unlink(int directory, const std::string& path, int flags) {
    const Place place = locate(directory, path, false);
    if (place.inode == 0) fail(ENOENT, "unlinkat");
    const SimulatedNode& found = node(place.inode);
    if (flags & AT_REMOVEDIR) {
        if (!found.isDirectory()) fail(ENOTDIR, "unlinkat");
        if (!found.entries.empty()) fail(ENOTEMPTY, "unlinkat");
        if (place.name == ".") fail(EINVAL, "unlinkat");
    } else if (found.isDirectory()) {
        fail(EISDIR, "unlinkat");
    }
    const FileTime now = tick();
    record({place.parent}, [parent = place.parent, name = place.name, now](SimulatedImage& image) {
        SimulatedNode& folder = image.nodes.at(parent);
        folder.entries.erase(name);
        folder.modified = folder.changed = now;
    });
    changed();
}

// The last link is not followed, so a link at this path counts as existing even when its target is
// missing, and the call fails with EEXIST.
void PowerLossFileSystem::makeDirectory(int directory, const std::string& path, mode_t mode) {
    const Place place = locate(directory, path, false);
    if (place.inode != 0) fail(EEXIST, "mkdirat");
    createNode(place.parent, place.name, S_IFDIR | (mode & 07777 & ~umaskBits));
    changed();
}

// The target is stored as the data of the new node and is not checked. It belongs to the node's
// first state, so the link persists complete with its name, unlike the bytes of a file, which are
// written separately.
void PowerLossFileSystem::makeSymbolicLink(const std::string& target, int directory, const std::string& path) {
    const Place place = locate(directory, path, false);
    if (place.inode != 0) fail(EEXIST, "symlinkat");
    createNode(place.parent, place.name, S_IFLNK | 0777, target);
    changed();
}

void PowerLossFileSystem::makeFifo(int directory, const std::string& path, mode_t mode) {
    const Place place = locate(directory, path, false);
    if (place.inode != 0) fail(EEXIST, "mkfifoat");
    createNode(place.parent, place.name, S_IFIFO | (mode & 07777 & ~umaskBits));
    changed();
}

// Logged on the target folder alone: the new name can persist while earlier writes to the file, or
// its first name, do not. Folders are refused, which keeps each of them to one parent.
void PowerLossFileSystem::makeHardLink(int fromDirectory, const std::string& from, int toDirectory,
                                       const std::string& to) {
    const Place source = locate(fromDirectory, from, false);
    if (source.inode == 0) fail(ENOENT, "linkat");
    if (node(source.inode).isDirectory()) fail(EPERM, "linkat");
    const Place target = locate(toDirectory, to, false);
    if (target.inode != 0) fail(EEXIST, "linkat");
    if (node(source.parent).device != node(target.parent).device) fail(EXDEV, "linkat");
    const FileTime now = tick();
    record({target.parent},
           [parent = target.parent, name = target.name, inode = source.inode, now](SimulatedImage& image) {
               SimulatedNode& folder = image.nodes.at(parent);
               folder.entries[name] = inode;
               folder.modified = folder.changed = now;
           });
    changed();
}

std::string PowerLossFileSystem::readSymbolicLink(int directory, const std::string& path) {
    const SimulatedNode& found = node(inodeAt(directory, path, AT_SYMLINK_NOFOLLOW));
    if ((found.mode & S_IFMT) != S_IFLNK) fail(EINVAL, "readlinkat");
    return found.data;
}

// locate resolves the links but returns only the last folder and name, so the path is rebuilt from
// the entries. The names come leaf first, as c, b, a, and are joined backwards to "/a/b/c". The
// depth limit ends the climb should entries form a loop.
std::string PowerLossFileSystem::realPath(const std::string& path) {
    const Place place = locate(AT_FDCWD, path, true);
    if (place.inode == 0) fail(ENOENT, "realpath");
    // Back up the chain of folders to the root.
    std::vector<std::string> names;
    std::uint64_t current = place.inode;
    for (int depth = 0; current != SimulatedImage::rootInode && depth < 256; ++depth) {
        bool found = false;
        for (const auto& [number, candidate] : live_.nodes) {
            for (const auto& [name, child] : candidate.entries)
                if (child == current) {
                    names.push_back(name);
                    current = number;
                    found = true;
                    break;
                }
            // The break above leaves only the loop over one folder's entries; this one ends the
            // search through the nodes.
            if (found) break;
        }
        if (!found) fail(ENOENT, "realpath");
    }
    std::string text;
    for (auto name = names.rbegin(); name != names.rend(); ++name) text += "/" + *name;
    return text.empty() ? "/" : text;
}

// Link counts are not stored but counted from the names in the live image, so a file that is
// unlinked but still open reports 0.
FileStatus PowerLossFileSystem::status(int directory, const std::string& path, int flags) {
    const std::uint64_t inode = inodeAt(directory, path, flags);
    const SimulatedNode& found = node(inode);
    FileStatus status;
    status.device = found.device;
    status.inode = inode;
    status.mode = found.mode;
    std::uint64_t links = 0;
    for (const auto& [number, candidate] : live_.nodes)
        for (const auto& [name, child] : candidate.entries)
            if (child == inode) ++links;
    if (found.isDirectory()) {
        // A folder counts its own name and its ".", plus the ".." of each subfolder: two
        // subfolders give 4. The files in it add nothing.
        links = 2;
        for (const auto& [name, child] : found.entries)
            if (live_.nodes.at(child).isDirectory()) ++links;
    }
    status.linkCount = links;
    status.owner = found.owner;
    status.group = found.group;
    status.size = static_cast<std::int64_t>(found.isDirectory() ? 4096 : found.data.size());
    status.accessed = found.accessed;
    status.modified = found.modified;
    status.changed = found.changed;
    status.birth = found.birth;
    return status;
}

// Returns all names at once whatever the descriptor's offset; "." and ".." are not among them, as
// no entry stores them.
std::vector<std::string> PowerLossFileSystem::listDirectory(int directoryFd) {
    const SimulatedNode& found = node(file(directoryFd).inode);
    if (!found.isDirectory()) fail(ENOTDIR, "readdir");
    std::vector<std::string> names;
    for (const auto& [name, child] : found.entries) names.push_back(name);
    return names;
}

// Locks belong to descriptors and are kept per inode, so two descriptors of one file can conflict
// even within one process. LOCK_NB makes no difference, since a conflict fails either way.
void PowerLossFileSystem::lock(int fd, int operation) {
    const std::uint64_t inode = file(fd).inode;
    const int kind = operation & ~LOCK_NB;
    auto& shared = sharedLocks_[inode];
    const auto exclusive = exclusiveLocks_.find(inode);
    const bool heldByOther = exclusive != exclusiveLocks_.end() && exclusive->second != fd;
    if (kind == LOCK_UN) {
        if (exclusive != exclusiveLocks_.end() && exclusive->second == fd) exclusiveLocks_.erase(exclusive);
        shared.erase(fd);
        return;
    }
    // One thread: a lock that would block never comes free.
    const bool othersShare = std::any_of(shared.begin(), shared.end(), [&](int holder) { return holder != fd; });
    // An exclusive lock of another descriptor stops both kinds; shared ones stop only LOCK_EX. If
    // 3 and 4 share a lock, 3 cannot make its own exclusive until 4 lets go.
    if (heldByOther || (kind == LOCK_EX && othersShare)) fail(EWOULDBLOCK, "flock");
    if (kind == LOCK_EX) {
        shared.erase(fd);
        exclusiveLocks_[inode] = fd;
    } else {
        // Asking for a shared lock while holding the exclusive one turns it into a shared one, so
        // a descriptor does not hold both kinds.
        if (exclusive != exclusiveLocks_.end() && exclusive->second == fd) exclusiveLocks_.erase(exclusive);
        shared.insert(fd);
    }
}

std::vector<std::string> PowerLossFileSystem::listAttributes(int fd) {
    std::vector<std::string> names;
    for (const auto& [name, value] : node(file(fd).inode).attributes) names.push_back(name);
    return names;
}

std::string PowerLossFileSystem::attribute(int fd, const std::string& name) {
    const auto& attributes = node(file(fd).inode).attributes;
    const auto found = attributes.find(name);
    if (found == attributes.end()) fail(ENODATA, "fgetxattr");
    return found->second;
}

// The value is copied into the log, because the view may not outlive the call. The change belongs
// to the file's inode, so it persists in order with the writes to that file, and an fsync covers
// both.
void PowerLossFileSystem::setAttribute(int fd, const std::string& name, std::string_view value) {
    const std::uint64_t inode = file(fd).inode;
    const FileTime now = tick();
    record({inode}, [inode, name, value = std::string(value), now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        target.attributes[name] = value;
        target.changed = now;
    });
    changed();
}

void PowerLossFileSystem::removeAttribute(int fd, const std::string& name) {
    const std::uint64_t inode = file(fd).inode;
    if (!node(inode).attributes.contains(name)) fail(ENODATA, "fremovexattr");
    const FileTime now = tick();
    record({inode}, [inode, name, now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        target.attributes.erase(name);
        target.changed = now;
    });
    changed();
}

// Only the permission bits change and the type stays: 100644 with 0600 becomes 100600. The umask
// does not apply here, unlike when a node is made.
void PowerLossFileSystem::changeMode(int fd, mode_t mode) {
    const std::uint64_t inode = file(fd).inode;
    const FileTime now = tick();
    record({inode}, [inode, mode, now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        target.mode = (target.mode & S_IFMT) | (mode & 07777);
        target.changed = now;
    });
    changed();
}

// An empty path means the descriptor itself, whatever the flags say. An owner or group of -1
// leaves that one as it is, as chown has it.
void PowerLossFileSystem::changeOwner(int directory, const std::string& path, uid_t owner, gid_t group, int flags) {
    const std::uint64_t inode = path.empty() ? startInode(directory) : inodeAt(directory, path, flags);
    const FileTime now = tick();
    record({inode}, [inode, owner, group, now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        if (owner != static_cast<uid_t>(-1)) target.owner = owner;
        if (group != static_cast<gid_t>(-1)) target.group = group;
        target.changed = now;
    });
    changed();
}

// Sets the two given times as they are, while the change time still comes from the simulated
// clock.
void PowerLossFileSystem::setTimes(int directory, const std::string& path, const FileTime& accessed,
                                   const FileTime& modified, int flags) {
    const std::uint64_t inode = path.empty() ? startInode(directory) : inodeAt(directory, path, flags);
    const FileTime now = tick();
    record({inode}, [inode, accessed, modified, now](SimulatedImage& image) {
        SimulatedNode& target = image.nodes.at(inode);
        target.accessed = accessed;
        target.modified = modified;
        target.changed = now;
    });
    changed();
}

// An empty result means that no data or hole follows, and the offset then stays put. The only hole
// is the end of the file: with 10 bytes and offset 3, SEEK_DATA gives 3 and SEEK_HOLE 10, and
// offset 10 gives nothing for either. A position past the end is allowed; a later write fills the
// gap with zeros.
std::optional<std::int64_t> PowerLossFileSystem::seek(int fd, std::int64_t offset, int whence) {
    OpenFile& open = file(fd);
    const auto size = static_cast<std::int64_t>(node(open.inode).data.size());
    std::int64_t position = 0;
    switch (whence) {
        case SEEK_SET: position = offset; break;
        case SEEK_CUR: position = open.offset + offset; break;
        case SEEK_END: position = size + offset; break;
        case SEEK_DATA:
            // No holes: data runs from anywhere before the end.
            if (offset >= size) return std::nullopt;
            position = offset;
            break;
        case SEEK_HOLE:
            if (offset >= size) return std::nullopt;
            position = size;
            break;
        default: fail(EINVAL, "lseek");
    }
    if (position < 0) fail(EINVAL, "lseek");
    open.offset = position;
    return position;
}

// The created nodes must be in place before the replay, since a change looks up its inode with at,
// which throws on a missing one. Collecting comes last and removes those whose name did not
// persist.
SimulatedImage PowerLossFileSystem::applied(const std::vector<bool>& chosen) const {
    SimulatedImage image = base_;
    for (const auto& [inode, made] : born_) image.nodes.emplace(inode, made);
    for (std::size_t i = 0; i < log_.size(); ++i)
        if (chosen[i] || log_[i].durable) log_[i].apply(image);
    image.collect();
    return image;
}

// Takes positions in the log; those past its end are ignored. The image can hold more than was
// asked for, as closure adds what the chosen changes depend on.
SimulatedImage PowerLossFileSystem::crashImage(const std::vector<std::size_t>& chosen) const {
    std::vector<bool> marks(log_.size(), false);
    for (const auto index : chosen)
        if (index < marks.size()) marks[index] = true;
    return applied(closure(std::move(marks)));
}

SimulatedImage PowerLossFileSystem::randomCrashImage(std::mt19937_64& random) const {
    // Each object persists whole with a probability drawn for the image, else up to a
    // cut chosen uniformly along its own operations; an operation within the cuts of
    // all its objects is chosen. (Choosing each operation by a coin would persist
    // nearly every object almost whole, and uniform cuts alone would lose the images
    // in which only a few objects fall short.)
    std::map<std::uint64_t, std::size_t> lengths;
    for (const auto& op : log_)
        for (const auto object : op.objects) ++lengths[object];
    const double whole = std::uniform_real_distribution<double>(0, 1)(random);
    std::map<std::uint64_t, std::size_t> cuts;
    for (const auto& [object, length] : lengths)
        cuts[object] = std::uniform_real_distribution<double>(0, 1)(random) < whole
                           ? length
                           : std::uniform_int_distribution<std::size_t>(0, length)(random);
    std::map<std::uint64_t, std::size_t> positions;
    std::vector<bool> marks(log_.size(), false);
    // With a cut of 2, the first two changes of an object are within it and the third is not.
    // Positions advance for all objects of a change even once one has failed, or later changes
    // would be measured against the wrong place. closure can then add changes beyond a cut when a
    // chosen one needs them.
    for (std::size_t i = 0; i < log_.size(); ++i) {
        bool within = true;
        for (const auto object : log_[i].objects)
            if (positions[object]++ >= cuts[object]) within = false;
        marks[i] = within;
    }
    return applied(closure(std::move(marks)));
}

// Needs no closure: a prefix already holds whatever came before its changes, and the durable
// changes that applied adds are closed too. Count 0 gives just what is durable, and a count beyond
// the log gives everything.
SimulatedImage PowerLossFileSystem::prefixCrashImage(std::size_t count) const {
    std::vector<bool> marks(log_.size(), false);
    for (std::size_t i = 0; i < std::min(count, log_.size()); ++i) marks[i] = true;
    return applied(marks);
}

}  // namespace zavorovu
