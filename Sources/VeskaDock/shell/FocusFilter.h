#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/operations/FocusDockSelection.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The values of a Focus filter as the user's automation gives them: three optional lists
// of Docks (absent: not chosen).
struct FocusFilterValues {
    std::optional<std::vector<zavorovu::Uuid>> docks;        // allow only these
    std::optional<std::vector<zavorovu::Uuid>> docksToShow;  // show these
    std::optional<std::vector<zavorovu::Uuid>> docksToHide;  // hide these

    // None when no list restricts anything; an empty `docks` list admits no Dock
    // apart from those shown.
    std::optional<zavorovu::FocusDockSelection> selection() const;

    // The keys of the three lists, in the file and on the bus.
    static constexpr std::string_view docksKey = "docks";
    static constexpr std::string_view docksToShowKey = "docksToShow";
    static constexpr std::string_view docksToHideKey = "docksToHide";
    // At most this many ids per list.
    static constexpr std::size_t listLimit = 1024;

    // A JSON object with any of the three keys, each an array of Dock UUID texts.
    // Throws ConfigError for anything else.
    static FocusFilterValues decode(std::string_view json);

    friend bool operator==(const FocusFilterValues&, const FocusFilterValues&) = default;
};

// One reading of the Focus filter that is in force: its selection (none when no Focus
// filter holds) and a stamp that tells readings of the same filter apart from others; a
// filter written again, even with the same values, reads with a new stamp.
struct FocusReading {
    std::optional<zavorovu::FocusDockSelection> selection;
    std::string stamp;

    friend bool operator==(const FocusReading&, const FocusReading&) = default;
};

// The Focus filter the user's automation keeps in the data directory: the file
// "focus-filter.json" holds the filter's values while that Focus is on, and is removed
// when it ends. Main thread only.
class FocusFilterFile {
public:
    static constexpr const char* fileName = "focus-filter.json";
    static constexpr std::size_t sizeLimit = 256 * 1024;

    FocusFilterFile(zavorovu::StorageFiles files, std::string dataDirectory,
                    std::function<void(const std::string& line)> log);

    std::string path() const { return directory_ + "/" + fileName; }

    // No file: no Focus filter holds. None when the file cannot be read or understood,
    // or is no regular file (a FIFO there is never waited for); each unreadable content
    // is logged once for as long as it stays.
    std::optional<FocusReading> read();

private:
    zavorovu::StorageFiles files_;
    std::string directory_;
    std::function<void(const std::string& line)> log_;
    std::optional<std::string> lastProblem_;
};

}  // namespace veskadock
