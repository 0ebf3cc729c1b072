/*
 * Loads one configuration file, and saves it so that what is replaced gets kept first. A save
 * compares bytes, then either sets a damaged old file aside or takes the daily backup, the
 * previous copy and a revision, prunes old revisions, and writes the new configuration last. The
 * name checks decide which directory entries pruning and the removal of stale temporaries may
 * delete, so they have to match the names the writers produce. Failed deletions are collected and
 * returned, while a failed write of the previous copy or the revision throws and ends the save.
 */
#include "ZavoRovu/storage/ConfigFile.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/storage/ConfigFileFaults.h"

namespace zavorovu {

// The archive is built from the members, because the url argument has already been moved from.
// This relies on url_ and applicationVersion_ being declared before backups_ in the class.
ConfigFile::ConfigFile(std::string url, std::optional<std::string> applicationVersion, StorageFiles files)
    : url_(std::move(url)), applicationVersion_(applicationVersion), backups_(url_, applicationVersion_, files) {}

AppConfig ConfigFile::load() const {
    const StorageFiles& files = backups_.files();
    return decodeAppConfig(files.read(url_), files.uuids()).validated();
}

bool isRevisionName(std::string_view name) {
    constexpr std::string_view suffix = ".json";
    constexpr std::size_t uuidLength = 36;
    // The least length is 5 + 36 + 2 = 43: suffix, UUID, the dash before it and one character of
    // seconds. It keeps the subtractions below from wrapping. The UUID is cut off by its fixed
    // length, since it contains dashes itself.
    if (name.size() < suffix.size() + uuidLength + 2 || !name.ends_with(suffix)) return false;
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    const std::string_view uuid = stem.substr(stem.size() - uuidLength);
    const std::string_view seconds = stem.substr(0, stem.size() - uuidLength - 1);
    if (stem[stem.size() - uuidLength - 1] != '-' || !Uuid::parse(uuid)) return false;
    const auto value = decimal::parseDouble(seconds);
    return value && std::isfinite(*value);
}

std::vector<BackupCleanupProblem> ConfigFile::save(const AppConfig& config, double date,
                                                   const BackupCalendar& calendar) const {
    const StorageFiles& files = backups_.files();
    // Validation comes before any file access, so an invalid configuration throws without creating
    // a folder or a backup.
    const AppConfig valid = config.validated();
    const std::string folder = paths::parent(url_);
    files.makeDirectories(folder);
    const std::string newBytes = encodeAppConfig(valid);
    std::vector<BackupCleanupProblem> problems;

    if (files.status(url_)) {
        const std::string oldBytes = files.read(url_);
        // An unchanged configuration leaves here, so saving it again adds no revision and pushes
        // no older one out.
        if (oldBytes == newBytes) return problems;
        // Backups of the old file are no more permissive than the file itself.
        const mode_t oldMode = files.permissions(url_);

        std::optional<AppConfig> old;
        // Only decoding and validation are caught. A file that cannot be read at all has already
        // thrown above and stops the save instead of counting as damaged.
        try {
            old = decodeAppConfig(oldBytes, files.uuids()).validated();
        } catch (const std::exception&) {}

        // The damaged branch leaves ".previous" and the revisions alone, so unreadable bytes never
        // replace the last good copy or use up one of the kept places.
        if (!old) {
            files.writeNew(url_ + ".damaged-" + files.newUuidText(), oldBytes, oldMode);
            files.reach(faults::configFile::damagedKept);
        } else {
            // The daily backup is made from the decoded configuration, whereas the previous copy
            // and the revision below keep the old bytes exactly.
            DailyBackupResult daily = backups_.saveDaily(*old, date, calendar);
            problems = std::move(daily.problems);
            files.reach(faults::configFile::dailyTaken);

            files.writeReplacing(url_ + ".previous", oldBytes, oldMode);
            files.reach(faults::configFile::previousWritten);

            const std::string backupFolder = backups_.directory();
            files.makeDirectories(backupFolder);
            // The fresh UUID keeps two saves with the same date apart, as the seconds in the name
            // have only three decimals.
            files.writeNew(paths::join(backupFolder, backupSecondsText(date) + "-" + files.newUuidText() + ".json"),
                           oldBytes, oldMode);
            files.reach(faults::configFile::revisionWritten);

            std::vector<std::string> revisions;
            for (std::string& name : files.names(backupFolder)) {
                // Other entries, such as the version marker and the Daily and Safety folders,
                // share this folder and must not count as revisions.
                if (!isRevisionName(name)) continue;
                const auto status = files.statusIfAny(paths::join(backupFolder, name));
                if (status && status->isRegular()) revisions.push_back(std::move(name));
            }
            // Descending text order puts the newest first, as long as the whole seconds have
            // equally many digits: "1700000001.000-..." comes before "1700000000.000-...".
            std::sort(revisions.begin(), revisions.end(), std::greater<>());
            // With 21 revisions only index 20, the oldest, is removed; with 20 or fewer the loop
            // does not run.
            for (std::size_t index = keptRevisions; index < revisions.size(); ++index) {
                const std::string path = paths::join(backupFolder, revisions[index]);
                try {
                    files.remove(path);
                } catch (const std::exception& error) {
                    problems.push_back(BackupCleanupProblem{path, failureText(error)});
                }
            }
            files.reach(faults::configFile::revisionsPruned);
        }
    }
    // This comes last, so a throw from any step above leaves the old configuration under its name.
    // An existing file's permissions also limit those of its replacement.
    files.writeReplacing(url_, newBytes);
    return problems;
}

namespace {

// Comparing the printed form with the input refuses a spelling that parses but is not the one
// Uuid::text() gives.
bool isCanonicalUuid(std::string_view text) {
    const auto id = Uuid::parse(text);
    return id && id->text() == text;
}

// "<prefix><UUID>": the text after the prefix is a canonical UUID.
bool isPrefixedUuid(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && isCanonicalUuid(text.substr(prefix.size()));
}

// What a temporary ".<target>.<UUID>.tmp" is written for; nothing for other names.
std::optional<std::string_view> temporaryTarget(std::string_view name) {
    constexpr std::size_t uuidLength = 36;
    constexpr std::string_view suffix = ".tmp";
    // The least length is 43: two dots, one character of target, the UUID and ".tmp". A bare
    // ".<UUID>.tmp" has 41 and is refused here.
    if (name.size() < 2 + uuidLength + 1 + suffix.size() || name.front() != '.' || !name.ends_with(suffix))
        return std::nullopt;
    // For ".config.json.<UUID>.tmp" the inner part is "config.json.<UUID>" and the target returned
    // is "config.json".
    const std::string_view inner = name.substr(1, name.size() - 1 - suffix.size());
    const std::string_view uuid = inner.substr(inner.size() - uuidLength);
    if (inner[inner.size() - uuidLength - 1] != '.' || !isCanonicalUuid(uuid)) return std::nullopt;
    return inner.substr(0, inner.size() - uuidLength - 1);
}

// "yyyy-MM-dd".
bool isDayName(std::string_view text) {
    // Only the shape is checked, not the calendar: "2024-99-99" passes.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t index : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[index] < '0' || text[index] > '9') return false;
    return true;
}

// "<seconds>-<reason>-<UUID>.json".
bool isSafetyName(std::string_view name) {
    constexpr std::size_t uuidLength = 36;
    constexpr std::string_view suffix = ".json";
    if (!name.ends_with(suffix)) return false;
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    // The length is tested first, because the substr and the index after it need at least 37
    // characters. The minimum of 40 leaves three for the head, as in "1-x".
    if (stem.size() < uuidLength + 4 || !isCanonicalUuid(stem.substr(stem.size() - uuidLength)) ||
        stem[stem.size() - uuidLength - 1] != '-')
        return false;
    const std::string_view head = stem.substr(0, stem.size() - uuidLength - 1);
    // The first dash ends the seconds and the rest must be a known reason. A revision name such as
    // "1700000000.000-<UUID>.json" has no dash left in its head and is refused.
    const std::size_t dash = head.find('-');
    if (dash == std::string_view::npos) return false;
    const auto seconds = decimal::parseDouble(head.substr(0, dash));
    return seconds && std::isfinite(*seconds) && configBackupReason(head.substr(dash + 1)).has_value();
}

}  // namespace

std::vector<BackupCleanupProblem> ConfigFile::removeStaleTemporaries(double now) const {
    const StorageFiles& files = backups_.files();
    const std::string name = paths::lastComponent(url_);
    const std::string backupFolder = backups_.directory();
    struct Folder {
        std::string path;
        std::function<bool(std::string_view target)> writes;
        // The daily step names its new snapshot ".<UUID>.tmp" before moving it into place.
        bool bareTemporaries = false;
    };
    // Each folder is paired with the targets written there. A new kind of file needs an entry
    // here, or its leftovers are never removed.
    const Folder folders[] = {
        {paths::parent(url_),
         [&](std::string_view target) {
             return target == name || target == name + ".previous" || isPrefixedUuid(target, name + ".damaged-");
         }},
        {backupFolder,
         [](std::string_view target) {
             return isRevisionName(target) || target == ConfigBackupArchive::versionMarkerName;
         }},
        {paths::join(backupFolder, "Daily"),
         [](std::string_view target) {
             // Fifteen characters are the day's ten and ".json", the shortest ending accepted.
             if (target.size() < 15 || !isDayName(target.substr(0, 10))) return false;
             const std::string_view rest = target.substr(10);
             return rest == ".json" || isPrefixedUuid(rest, ".json.damaged-");
         },
         true},
        {paths::join(backupFolder, "Safety"), [](std::string_view target) { return isSafetyName(target); }},
        // The diagnostics beside the configuration write the same way.
        {paths::join(paths::parent(url_), "Diagnostics"),
         [](std::string_view target) { return target == "activation.log" || target == "events.json"; }},
    };

    // File times count from the Unix epoch and `now` from the reference date, hence the shift.
    // With `now` at 1000 the limit is 400 seconds after the reference date.
    const double latestUnix = now + referenceDateUnixSeconds - staleTemporarySeconds;
    std::vector<BackupCleanupProblem> problems;
    for (const Folder& folder : folders) {
        std::optional<std::vector<std::string>> names;
        try {
            names = files.namesIfPresent(folder.path);
        } catch (const std::exception&) {}
        if (!names) continue;  // a folder not made yet, or unreadable: left for the next start
        for (const std::string& entry : *names) {
            const auto target = temporaryTarget(entry);
            // The size of 41 is the dot, 36 for the UUID and 4 for ".tmp"; testing it first keeps
            // substr within the name.
            const bool bare = folder.bareTemporaries && entry.size() == 41 && entry.front() == '.' &&
                              entry.ends_with(".tmp") && isCanonicalUuid(std::string_view(entry).substr(1, 36));
            if (!bare && !(target && folder.writes(*target))) continue;
            const std::string path = paths::join(folder.path, entry);
            const auto status = files.statusIfAny(path);
            if (!status || !status->isRegular()) continue;
            const double modified =
                static_cast<double>(status->modified.seconds) + static_cast<double>(status->modified.nanoseconds) / 1e9;
            // Written as a negation so that a `now` that is not a number removes nothing. A file
            // modified exactly at the limit is removed.
            if (!(modified <= latestUnix)) continue;
            try {
                files.remove(path);
            } catch (const std::exception& error) {
                problems.push_back(BackupCleanupProblem{path, failureText(error)});
            }
        }
    }
    return problems;
}

}  // namespace zavorovu
