/*
 * Turns the bytes of the Focus filter file into a Dock selection and a stamp that identifies that
 * writing of the file. FocusFilterFile::read opens the file, checks its kind and size, then passes
 * the bytes through FocusFilterValues::decode and selection. Its outcomes stay distinct: no file
 * gives a reading without a selection, an understood file gives a reading with its own stamp, and
 * anything else gives no reading at all. The last problem is remembered between calls, so polling
 * does not repeat a log line.
 */
#include "VeskaDock/shell/FocusFilter.h"

#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace veskadock {

using zavorovu::ConfigError;
using zavorovu::FocusDockSelection;
using zavorovu::Uuid;

namespace {

// An absent list and an empty one both become an empty set, and duplicate ids collapse. A caller
// that must tell the two apart has to test the optional first.
std::set<Uuid> asSet(const std::optional<std::vector<Uuid>>& ids) {
    return ids ? std::set<Uuid>(ids->begin(), ids->end()) : std::set<Uuid>{};
}

const char* kindOf(const zavorovu::FileStatus& status) {
    switch (status.type()) {
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO";
        case S_IFSOCK: return "a socket";
        case S_IFCHR:
        case S_IFBLK: return "a device";
        default: return "of another kind";
    }
}

[[noreturn]] void refuse() { throw ConfigError::invalid(zavorovu::L("专注模式筛选条件的格式无法识别")); }

}  // namespace

std::optional<FocusDockSelection> FocusFilterValues::selection() const {
    std::optional<std::set<Uuid>> allowed;
    // Absent and empty differ for this list alone: absent leaves `allowed` unset, while `[]` sets
    // it to an empty set.
    if (docks) allowed = asSet(docks);
    return FocusDockSelection(std::move(allowed), asSet(docksToShow), asSet(docksToHide)).normalized();
}

FocusFilterValues FocusFilterValues::decode(std::string_view json) {
    // With exceptions off, malformed text comes back as a discarded value, so bad syntax and a
    // root that is no object end in the same ConfigError.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) refuse();
    FocusFilterValues values;
    for (const auto& [key, list] : document.items()) {
        std::optional<std::vector<Uuid>>* target = nullptr;
        if (key == docksKey)
            target = &values.docks;
        else if (key == docksToShowKey)
            target = &values.docksToShow;
        else if (key == docksToHideKey)
            target = &values.docksToHide;
        else
            refuse();
        // A null value is refused here as well: a list counts as not chosen only when its key is
        // left out.
        if (!list.is_array() || list.size() > listLimit) refuse();
        std::vector<Uuid> ids;
        for (const nlohmann::json& entry : list) {
            if (!entry.is_string()) refuse();
            const auto id = Uuid::parse(entry.get_ref<const std::string&>());
            if (!id) refuse();
            ids.push_back(*id);
        }
        *target = std::move(ids);
    }
    return values;
}

FocusFilterFile::FocusFilterFile(zavorovu::StorageFiles files, std::string dataDirectory,
                                 std::function<void(const std::string& line)> log)
    : files_(std::move(files)), directory_(std::move(dataDirectory)), log_(std::move(log)) {}

std::optional<FocusReading> FocusFilterFile::read() {
    std::optional<std::string> bytes;
    std::string stamp;
    std::string problem;
    try {
        // Without blocking: a FIFO or a device in its place would hold the main thread.
        zavorovu::FileSystem& fileSystem = files_.fileSystem();
        zavorovu::FileDescriptor fd(
            fileSystem, fileSystem.openIfPresent(AT_FDCWD, path(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        // This stamp can never equal one from a file, which starts with "file:", so removing the
        // file reads as a change.
        if (!fd) return FocusReading{std::nullopt, "absent"};
        const zavorovu::FileStatus status = fileSystem.status(fd.get(), "", AT_EMPTY_PATH);
        if (!status.isRegular()) {
            problem = std::string("not a regular file but ") + kindOf(status);
        } else {
            // One byte more than allowed is asked for: 262144 bytes pass, while 262145 prove the
            // file too large without reading the rest.
            bytes = zavorovu::readUpTo(fileSystem, fd.get(), sizeLimit + 1);
            if (bytes->size() > sizeLimit) {
                bytes.reset();
                problem = "larger than " + std::to_string(sizeLimit) + " bytes";
            }
            // Each writing of the file reads as new, even with bytes it held before.
            stamp = "file:" + std::to_string(status.device) + ":" + std::to_string(status.inode) + ":" +
                    std::to_string(status.modified.seconds) + "." + std::to_string(status.modified.nanoseconds) + ":" +
                    std::to_string(status.changed.seconds) + "." + std::to_string(status.changed.nanoseconds) + "\n";
        }
        fd.close();
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return FocusReading{std::nullopt, "absent"};
        // The bytes may already be filled when a later call such as the close throws; dropping
        // them keeps a failed read from being decoded.
        bytes.reset();
        problem = error.what();
    }
    if (bytes) {
        try {
            FocusReading reading{FocusFilterValues::decode(*bytes).selection(), stamp + *bytes};
            // Forgetting the problem after a good reading lets the same bad content be logged
            // again if it returns.
            lastProblem_.reset();
            return reading;
        } catch (const ConfigError& error) {
            problem = error.message();
        }
    }
    // Logged once for as long as the same content stays unreadable.
    const std::string seen = problem + "\n" + bytes.value_or("");
    if (seen != lastProblem_ && log_) log_("Focus filter file " + path() + " left unread: " + problem);
    lastProblem_ = seen;
    return std::nullopt;
}

}  // namespace veskadock
