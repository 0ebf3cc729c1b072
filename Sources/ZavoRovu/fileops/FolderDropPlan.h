#pragma once

#include "ZavoRovu/fileops/FileEntrySnapshot.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/FolderTransfer.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

class FileTransferControl;

// One drop of files on a folder: every dropped item checked once up front, then carried
// out item by item after the user has answered any name clash. Nothing is overwritten:
// a clash is refused, resolved by a new name, or handed to the journaled replacement,
// which keeps the old version.
struct FolderDropPlan {
    struct Item {
        // The dropped entry: its folder resolved, its own name unchanged (a dropped
        // symbolic link stays the link).
        std::string source;
        FileEntrySnapshot state;
        std::string target;  // the plan's folder and the source's name

        bool directory() const { return state.identity.isDirectory(); }
        friend bool operator==(const Item&, const Item&) = default;
    };

    struct Result {
        std::optional<std::string> destination;  // where the item (or its copy or alias) now is
        bool moved = false;
        std::optional<Uuid> replacement;  // the replacement record, when an entry was replaced
        // The item is in place, but its new name may not be durable yet (localized).
        std::optional<std::string> durabilityWarning;
        // The item replaced an entry, but the replacement's record could not be
        // completed (localized); the old version is kept all the same.
        std::optional<std::string> commitWarning;

        bool unchanged() const { return !destination.has_value(); }
        friend bool operator==(const Result&, const Result&) = default;
    };

    static constexpr std::size_t maximumItems = 128;

    std::string folder;  // resolved
    FileEntryIdentity folderIdentity;
    FolderDropOperation operation = FolderDropOperation::copy;
    std::vector<Item> items;

    // Refuses the whole drop with a ConfigError (or the error of a file-system read).
    static FolderDropPlan prepare(const std::vector<std::string>& paths, const std::string& folder,
                                  FolderDropOperation operation, const MoveContext& context = {});

    // The folder and the item are still as planned: FolderDropFailure otherwise.
    void validate(const Item& item, const MoveContext& context = {}) const;
    // validate, then what holds the target name (absent when it is free).
    std::optional<FileEntrySnapshot> collision(const Item& item, const MoveContext& context = {}) const;
    // Carries out one item after the clash check; `expected` is what that check found.
    Result perform(const Item& item, FolderDropChoice choice, const std::optional<FileEntrySnapshot>& expected,
                   FileTransferControl& control, const std::string& recoveryDirectory,
                   const MoveContext& context = {}) const;

    // Moves, copies or aliases one entry onto a free path: where it lies now.
    static Result transfer(const std::string& source, const FileEntrySnapshot& state, const std::string& target,
                                FolderDropOperation operation, FileTransferControl* control, const std::string& data,
                                const MoveContext& context = {});
};

}  // namespace zavorovu
