#pragma once

#include "ZavoRovu/fileops/FailureMessage.h"
#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu::test {

// Volume identifiers chosen by the test, by folder prefix; none elsewhere.
class FakeVolumes final : public VolumeIdentifier {
public:
    std::map<std::string, std::string> byPrefix;
    std::optional<std::string> volumeID(const std::string& path) override;
};

// A folder on another volume than the temporary directory: a tmpfs mounted for the
// test where that is allowed, else a fresh folder under `sharedMemory`. `path` is
// empty when neither is another volume; `why` then gives the causes, for GTEST_SKIP.
class OtherVolume {
public:
    explicit OtherVolume(const std::string& sameVolumeAs, const std::string& sharedMemory = "/dev/shm");
    ~OtherVolume();
    OtherVolume(const OtherVolume&) = delete;
    OtherVolume& operator=(const OtherVolume&) = delete;

    std::string path;
    std::string why;

private:
    std::string mountPoint_;
    std::string shmFolder_;
};

// `source` mounted a second time at `point` (a folder made for it) for as long as this
// lives, where this process may mount; otherwise `why` says so.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& point);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return !point_.empty(); }
    std::string why;

private:
    std::string point_;
};

// A small tree to move (files, a folder, a link), its folder, a destination folder
// and a data directory for the journals.
struct MoveFixture {
    TemporaryDirectory root;
    std::string sourceFolder = root / "from";
    std::string source = root / "from/item";
    std::string targetFolder = root / "to";
    std::string target = root / "to/item";
    std::string data = root / "data";
    FileContentDigest::Snapshot original;
    FakeVolumes volumes;

    MoveFixture();
    // Puts the tree back at the source and empties the destination and data folders.
    void reset(const std::string& otherTargetFolder = "");
    FileEntryIdentity identity() const { return FileEntryIdentity::read(source, FileSystem::system()); }
    MoveContext context(FaultPoints* points = nullptr);
};

// Builds the tree at `path`.
void makeMoveTree(const std::string& path);
// Removes everything inside `folder`.
void emptyFolder(const std::string& folder);
// Names in `folder` that start with `prefix`.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix);

// What recovery must leave of one move: the tree whole at the source or the target,
// nothing half-made under either name, no staging item, no journal, receipt or copy
// record left, and both places only with a verified copy and its notice.
void expectSettled(const MoveFixture& f, const std::string& target, const FolderMove::Recovery& recovery);

}  // namespace zavorovu::test
