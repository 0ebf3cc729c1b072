#pragma once

// A staging folder beside a drop's target, named by a locked journal record while it
// exists, so that whatever a crash leaves is found and removed at the next start.
// Shared by the alias and the archive a folder drop makes; not part of the engine's API.

#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavorovu::folderdrop {

struct StagingKind {
    std::string_view journal;  // the journal folder's name under the engine's directory
    std::string_view prefix;   // the staging folder's name before the record's UUID
    std::string_view inner;    // the one entry the engine puts in the staging folder
    bool (*innerIsOurs)(const FileStatus&);
    std::string_view recordLabel;  // names the record in a field error
    std::size_t maximumRecordBytes;
    std::string_view invalidRecord;                               // the problem text of a record that cannot be read
    std::string_view otherItemsKept;                              // the problem text of a staging folder holding more
    std::string_view createdPoint, writtenPoint, publishedPoint;  // the record's fault points
};

struct StagingRecord {
    Uuid id;
    std::string parent;
    FileEntryIdentity parentIdentity;
};

struct StagingSweep {
    int removed = 0;
    int active = 0;
    std::vector<std::string> problems;
};

std::string journalFolder(const StagingKind& kind, const std::string& directory);
std::string stagingName(const StagingKind& kind, const Uuid& id);

// Publishes the record that names the staging folder, before the folder is made. The
// returned descriptor holds the record's lock.
FileDescriptor writeStagingRecord(const StagingKind& kind, const StagingRecord& record, const std::string& directory,
                                  const MoveContext& context);

// Removes the entry this engine made and then the staging folder; anything else found in
// it stays, and so does the folder. Returns whether the staging folder is gone.
bool removeStaging(const StagingKind& kind, FileSystem& fs, int parent, const Uuid& id);

void removeStagingRecord(const StagingKind& kind, FileSystem& fs, const std::string& directory, const Uuid& id);

// Removes the staging folders, and then the records, that interrupted work left.
StagingSweep sweepStaging(const StagingKind& kind, const std::string& directory, const MoveContext& context);

}  // namespace zavorovu::folderdrop
