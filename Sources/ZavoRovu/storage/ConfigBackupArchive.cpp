#include "ZavoRovu/storage/ConfigBackupArchive.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <nlohmann/json.hpp>

#include "ZavoRovu/fileops/FileEngineContext.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/ConfigBackupArchiveFaults.h"

namespace zavorovu {
namespace {

// The extension after the last ".", as a path extension: "" for "Daily", ".hidden" or "a.".
std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

// The name without its extension and its dot.
std::string_view withoutExtension(std::string_view name) {
    const std::string_view ext = extension(name);
    if (ext.empty()) return name;
    return name.substr(0, name.size() - ext.size() - 1);
}

struct ReasonInfo {
    ConfigBackupReason reason;
    std::string_view raw;
    const char* title;
};

constexpr ReasonInfo reasons[] = {
    {ConfigBackupReason::daily, "daily", "每日首次修改前"},
    {ConfigBackupReason::beforeUpgrade, "beforeUpgrade", "升级前保存"},
    {ConfigBackupReason::beforeImport, "beforeImport", "导入前保存"},
    {ConfigBackupReason::beforeRestore, "beforeRestore", "恢复前保存"},
    {ConfigBackupReason::revision, "revision", "修改历史"},
    {ConfigBackupReason::previous, "previous", "上次保存"},
};

const ReasonInfo& info(ConfigBackupReason reason) {
    for (const ReasonInfo& entry : reasons) {
        if (entry.reason == reason) return entry;
    }
    return reasons[4];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

BackupFileStamp stampOf(const FileStatus& status) {
    return BackupFileStamp{status.device,
                           status.inode,
                           status.size,
                           status.modified.seconds,
                           status.modified.nanoseconds,
                           status.changed.seconds,
                           status.changed.nanoseconds};
}

// A fixed text, as every problem's is: no locale changes it.
BackupCleanupProblem occupiedDayProblem(const std::string& dayFile) {
    return BackupCleanupProblem{dayFile, "daily backup: " + errnoText(EEXIST)};
}

}  // namespace

std::string_view rawValue(ConfigBackupReason reason) { return info(reason).raw; }

std::optional<ConfigBackupReason> configBackupReason(std::string_view raw) {
    for (const ReasonInfo& entry : reasons) {
        if (entry.raw == raw) return entry.reason;
    }
    return std::nullopt;
}

std::string title(ConfigBackupReason reason) { return L(info(reason).title); }

ConfigSnapshotError::ConfigSnapshotError(Kind kind)
    : std::runtime_error(kind == Kind::newerVersion ? L("此快照由更新版本的 VeskaDock 保存，请更新后恢复")
                                                    : L("此快照来自较新的备份格式，请更新 VeskaDock 后恢复")),
      kind_(kind) {}

std::string ConfigBackupRecovery::explanation() const {
    std::string text;
    if (record) {
        text = LF("已自动恢复「%@」", title(record->reason));
    } else if (usedEmptyConfiguration) {
        text = L("没有可用快照，已建立空配置");
    } else {
        text = L("已重新读取有效配置");
    }
    // Frames, so that each language ends the sentence its own way.
    return damagedOriginal ? LF("%@；损坏原文件已保留。", text) : LF("%@。", text);
}

std::strong_ordering compareVersions(std::string_view left, std::string_view right) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            std::size_t leftEnd = i;
            while (leftEnd < left.size() && isDigit(left[leftEnd])) ++leftEnd;
            std::size_t rightEnd = j;
            while (rightEnd < right.size() && isDigit(right[rightEnd])) ++rightEnd;
            std::string_view a = left.substr(i, leftEnd - i);
            std::string_view b = right.substr(j, rightEnd - j);
            while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
            while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
            if (a.size() != b.size()) return a.size() <=> b.size();
            if (const auto order = a.compare(b); order != 0) return order <=> 0;
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        const auto a = static_cast<unsigned char>(left[i]);
        const auto b = static_cast<unsigned char>(right[j]);
        if (a != b) return a <=> b;
        ++i;
        ++j;
    }
    return (left.size() - i) <=> (right.size() - j);
}

std::string backupSecondsText(double date) {
    if (!std::isfinite(date)) throw BackupCalendarError("backup date is not finite");
    return decimal::formatFixed(date + referenceDateUnixSeconds, 3);
}

ConfigBackupArchive::ConfigBackupArchive(std::string configURL, std::optional<std::string> applicationVersion,
                                         StorageFiles files, std::shared_ptr<DailyBackupCache> dailyCache)
    : configURL_(std::move(configURL)),
      applicationVersion_(std::move(applicationVersion)),
      files_(files),
      dailyCache_(dailyCache ? std::move(dailyCache) : std::make_shared<DailyBackupCache>()) {}

std::string ConfigBackupArchive::directory() const {
    std::string folder = paths::join(paths::parent(configURL_), "Backups");
    const std::string name = paths::lastComponent(configURL_);
    if (name != "config.json") folder = paths::join(paths::join(folder, "Configurations"), name);
    return folder;
}

std::optional<BackupFileStamp> ConfigBackupArchive::stamp(const std::string& path, bool directory) const {
    const auto status = files_.statusIfAny(path);
    if (!status) return std::nullopt;
    if (directory ? !status->isDirectory() : !status->isRegular()) return std::nullopt;
    return stampOf(*status);
}

// Regular .json files of one folder, hidden names and links left out; an unreadable
// folder has none.
std::vector<std::string> ConfigBackupArchive::backupFiles(const std::string& folder) const {
    std::vector<std::string> result;
    std::optional<std::vector<std::string>> names;
    try {
        names = files_.namesIfPresent(folder);
    } catch (const std::exception&) {}
    if (!names) return result;
    for (const std::string& name : *names) {
        if (name.empty() || name.front() == '.' || extension(name) != "json") continue;
        std::string path = paths::join(folder, name);
        const auto status = files_.statusIfAny(path);
        if (status && status->isRegular()) result.push_back(std::move(path));
    }
    return result;
}

void ConfigBackupArchive::checkVersion(const nlohmann::json& version) const {
    if (!version.is_string() || !applicationVersion_) return;
    if (compareVersions(version.get_ref<const std::string&>(), *applicationVersion_) > 0) {
        throw ConfigSnapshotError(ConfigSnapshotError::Kind::newerVersion);
    }
}

AppConfig ConfigBackupArchive::load(const std::string& path) const {
    const nlohmann::json document = parseConfigJson(files_.read(path));
    if (!document.is_object() || !document.contains("snapshotFormat")) {
        return decodeAppConfigJson(document, files_.uuids()).validated();
    }
    const nlohmann::json& format = document.at("snapshotFormat");
    if (!format.is_number_integer() || format.get<std::int64_t>() != 1) {
        throw ConfigSnapshotError(ConfigSnapshotError::Kind::newerFormat);
    }
    const auto version = document.find("applicationVersion");
    if (version != document.end()) checkVersion(*version);

    // The envelope: everything but the version is required, each of its type.
    const nlohmann::json& createdAt = document.at("createdAt");
    const nlohmann::json& reason = document.at("reason");
    const nlohmann::json& config = document.at("config");
    if (!createdAt.is_number()) {
        throw nlohmann::json::type_error::create(302, "createdAt is not a number", &createdAt);
    }
    if (!reason.is_string() || !configBackupReason(reason.get_ref<const std::string&>())) {
        throw nlohmann::json::type_error::create(302, "snapshot reason is not a known text", &reason);
    }
    if (version != document.end() && !version->is_null() && !version->is_string()) {
        throw nlohmann::json::type_error::create(302, "applicationVersion is not text", &*version);
    }
    AppConfig decoded = decodeAppConfigJson(config, files_.uuids());
    if (version != document.end()) checkVersion(*version);
    return decoded.validated();
}

std::string ConfigBackupArchive::snapshotBytes(const AppConfig& config, ConfigBackupReason reason, double date,
                                               const std::optional<std::string>& version) const {
    if (!std::isfinite(date)) throw BackupCalendarError("snapshot date is not finite");
    nlohmann::json envelope = {
        {"snapshotFormat", 1},
        {"createdAt", date},
        {"reason", std::string(rawValue(reason))},
        {"config", encodeJson(config.validated())},
    };
    if (version) envelope["applicationVersion"] = *version;
    // Pretty-printed with sorted keys, as the configuration file is.
    try {
        return envelope.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        throw ConfigCodingError(std::string("the snapshot holds a text that is not UTF-8: ") + error.what());
    }
}

// A snapshot holds what the configuration file holds, so it is no more readable.
mode_t ConfigBackupArchive::snapshotMode() const { return files_.permissions(configURL_); }

ConfigBackupArchive::Verified ConfigBackupArchive::verifiedFile(const std::string& path) const {
    const auto before = stamp(path, false);
    ++dailyCache_->counts_.validationReads;
    load(path);
    const auto after = stamp(path, false);
    if (before && after && *before == *after) return Verified{after};
    return Verified{};
}

DailyBackupResult ConfigBackupArchive::saveDaily(const AppConfig& config, double date,
                                                 const BackupCalendar& calendar) const {
    const std::string dayName = calendar.day(date);
    const std::string dailyFolder = paths::join(directory(), "Daily");
    const std::string dayFile = paths::join(dailyFolder, dayName + ".json");
    const std::string cutoff = calendar.cutoff(date);

    DailyBackupCache& cache = *dailyCache_;
    std::lock_guard guard(cache.lock_);

    const auto fileStamp = stamp(dayFile, false);
    const auto folderStamp = stamp(dailyFolder, true);
    if (fileStamp && folderStamp && cache.entry_ &&
        *cache.entry_ ==
            DailyBackupCache::Entry{dayFile, cutoff, calendar.timeZoneIdentifier(), *fileStamp, *folderStamp}) {
        return DailyBackupResult{dayFile, {}};
    }
    cache.entry_.reset();
    files_.makeDirectories(dailyFolder);

    // A day's file from a newer version or format is left as it is and counts as the
    // day's backup: refusing it would refuse every save until midnight.
    auto verifiedOrNewer = [&]() -> Verified {
        try {
            return verifiedFile(dayFile);
        } catch (const ConfigSnapshotError&) {
            const auto now = stamp(dayFile, false);
            return Verified{now};
        }
    };

    DailyBackupResult result{dayFile, {}};
    Verified verified;
    const auto existing = files_.status(dayFile);
    if (existing && !existing->isRegular()) {
        // A link or anything else that is no file of ours holds the day's name: it is
        // neither followed nor replaced. The day goes without a backup, which is
        // reported, and saves go on.
        result.problems.push_back(occupiedDayProblem(dayFile));
    } else if (existing) {
        bool damaged = false;
        try {
            verified = verifiedOrNewer();
        } catch (const std::exception&) {
            damaged = true;
        }
        if (damaged) {
            const std::string original = files_.read(dayFile);
            files_.writeNew(dayFile + ".damaged-" + files_.newUuidText(), original, files_.permissions(dayFile));
            files_.reach(faults::backups::dailyDamagedKept);
            files_.writeReplacing(dayFile, snapshotBytes(config, ConfigBackupReason::daily, date, applicationVersion_),
                                  snapshotMode());
            files_.reach(faults::backups::dailyReplaced);
            verified = verifiedOrNewer();
        }
    } else {
        const std::string temporary = paths::join(dailyFolder, "." + files_.newUuidText() + ".tmp");
        bool moved = false;
        try {
            files_.writeExclusive(
                temporary, snapshotBytes(config, ConfigBackupReason::daily, date, applicationVersion_), snapshotMode());
            bool occupied = false;
            try {
                files_.moveNoReplace(temporary, dayFile);
                moved = true;
            } catch (const std::exception& error) {
                // Another writer came first: its file serves as the day's backup. Any other
                // failure, the folder's sync after our own rename among them, is reported.
                if (errorCodeOf(error) != EEXIST) throw;
                const auto placed = files_.status(dayFile);
                if (!placed) throw;
                occupied = !placed->isRegular();
            }
            files_.reach(faults::backups::dailyWritten);
            if (occupied) {
                result.problems.push_back(occupiedDayProblem(dayFile));
            } else {
                verified = verifiedOrNewer();
            }
        } catch (...) {
            if (!moved) files_.removeIgnoringErrors(temporary);
            throw;
        }
        if (!moved) files_.removeIgnoringErrors(temporary);
    }

    const auto scanBefore = stamp(dailyFolder, true);
    ++cache.counts_.retentionScans;
    for (const std::string& path : backupFiles(dailyFolder)) {
        const std::string name = paths::lastComponent(path);
        const std::string_view stem = withoutExtension(name);
        if (!calendar.parsedDay(stem) || !(stem < std::string_view(cutoff))) continue;
        try {
            files_.remove(path);
        } catch (const std::exception& error) {
            result.problems.push_back(BackupCleanupProblem{path, failureText(error)});
        }
    }
    const auto scanAfter = stamp(dailyFolder, true);
    files_.reach(faults::backups::dailyRetained);

    const auto fileNow = stamp(dayFile, false);
    if (verified.stamp && fileNow && *fileNow == *verified.stamp && scanBefore && scanAfter &&
        *scanBefore == *scanAfter && result.problems.empty()) {
        cache.entry_ =
            DailyBackupCache::Entry{dayFile, cutoff, calendar.timeZoneIdentifier(), *verified.stamp, *scanAfter};
    }
    return result;
}

std::string ConfigBackupArchive::saveSafety(const AppConfig& config, ConfigBackupReason reason, double date,
                                            const std::optional<std::string>& version) const {
    if (reason != ConfigBackupReason::beforeUpgrade && reason != ConfigBackupReason::beforeImport &&
        reason != ConfigBackupReason::beforeRestore) {
        throw ConfigError::invalid(L("无效的安全快照原因"));
    }
    const std::string bytes = snapshotBytes(config, reason, date, version ? version : applicationVersion_);
    const std::string folder = paths::join(directory(), "Safety");
    files_.makeDirectories(folder);
    const std::string path = paths::join(
        folder, backupSecondsText(date) + "-" + std::string(rawValue(reason)) + "-" + files_.newUuidText() + ".json");
    files_.writeNew(path, bytes, snapshotMode());
    return path;
}

void ConfigBackupArchive::prepareVersion(const AppConfig& config, const std::string& current,
                                         bool hasSavedConfiguration, double date) const {
    const std::string marker = paths::join(directory(), ConfigBackupArchive::versionMarkerName);
    std::optional<std::string> previous;
    try {
        const std::optional<std::string> bytes = files_.readIfPresent(marker);
        if (bytes && unicode::isValidUtf8(*bytes)) previous = unicode::trimmingWhitespaceAndNewlines(*bytes);
    } catch (const std::exception&) {}
    if (previous == current) return;
    if (hasSavedConfiguration) {
        saveSafety(config, ConfigBackupReason::beforeUpgrade, date, previous ? previous : applicationVersion_);
        files_.reach(faults::backups::versionSnapshotTaken);
    }
    files_.makeDirectories(directory());
    files_.writeReplacing(marker, current);
}

std::vector<ConfigBackupRecord> ConfigBackupArchive::records(const BackupCalendar& calendar) const {
    std::vector<ConfigBackupRecord> result;
    const std::string folder = directory();
    for (const std::string& path : backupFiles(paths::join(folder, "Daily"))) {
        const std::string name = paths::lastComponent(path);
        if (const auto day = calendar.parsedDay(withoutExtension(name))) {
            result.push_back(ConfigBackupRecord{path, *day, ConfigBackupReason::daily});
        }
    }
    const std::string safety = paths::join(folder, "Safety");
    for (const bool inSafety : {true, false}) {
        for (const std::string& path : backupFiles(inSafety ? safety : folder)) {
            const std::string name = paths::lastComponent(path);
            std::vector<std::string_view> pieces;
            std::string_view rest(name);
            while (!rest.empty()) {
                const std::size_t dash = rest.find('-');
                const std::string_view piece = rest.substr(0, dash);
                if (!piece.empty()) pieces.push_back(piece);
                if (dash == std::string_view::npos) break;
                rest.remove_prefix(dash + 1);
            }
            if (pieces.empty()) continue;
            const auto seconds = decimal::parseDouble(pieces[0]);
            // A name whose date is not a finite number has no place in the order.
            if (!seconds || !std::isfinite(*seconds)) continue;
            ConfigBackupReason reason = ConfigBackupReason::revision;
            if (inSafety) {
                if (pieces.size() > 1) reason = configBackupReason(pieces[1]).value_or(ConfigBackupReason::revision);
            }
            result.push_back(ConfigBackupRecord{path, *seconds - referenceDateUnixSeconds, reason});
        }
    }
    const std::string previous = configURL_ + ".previous";
    if (const auto status = files_.statusIfAny(previous); status && status->isRegular()) {
        const double modified = static_cast<double>(status->modified.seconds) +
                                static_cast<double>(status->modified.nanoseconds) / 1e9 - referenceDateUnixSeconds;
        result.push_back(ConfigBackupRecord{previous, modified, ConfigBackupReason::previous});
    }
    std::sort(result.begin(), result.end(), [](const ConfigBackupRecord& a, const ConfigBackupRecord& b) {
        if (a.date != b.date) return a.date > b.date;
        return a.url > b.url;
    });
    return result;
}

std::optional<std::pair<AppConfig, ConfigBackupRecord>> ConfigBackupArchive::recoveryCandidate(
    const BackupCalendar& calendar) const {
    const std::vector<ConfigBackupRecord> all = records(calendar);
    using R = ConfigBackupReason;
    const std::vector<std::vector<R>> groups = {
        {R::daily}, {R::beforeUpgrade}, {R::beforeImport, R::beforeRestore, R::previous, R::revision}};
    for (const auto& group : groups) {
        for (const ConfigBackupRecord& record : all) {
            if (std::find(group.begin(), group.end(), record.reason) == group.end()) continue;
            try {
                return std::make_pair(load(record.url), record);
            } catch (const std::exception&) {}
        }
    }
    return std::nullopt;
}

ConfigBackupRecovery ConfigBackupArchive::recoverDamagedConfiguration(const BackupCalendar& calendar) const {
    UuidGenerator& uuids = files_.uuids();
    try {
        return ConfigBackupRecovery{decodeAppConfig(files_.read(configURL_), uuids).validated(), std::nullopt,
                                    std::nullopt, false};
    } catch (const std::exception&) {}
    auto candidate = recoveryCandidate(calendar);
    auto emptyConfiguration = [&] {
        AppConfig config = AppConfig::starter(uuids);
        config.docks.clear();
        return config;
    };
    ConfigBackupRecovery recovery{candidate ? candidate->first : emptyConfiguration(), std::nullopt, std::nullopt,
                                  !candidate};
    if (candidate) recovery.record = candidate->second;

    if (files_.status(configURL_)) {
        const std::string damaged = configURL_ + ".damaged-" + files_.newUuidText();
        files_.writeNew(damaged, files_.read(configURL_), files_.permissions(configURL_));
        recovery.damagedOriginal = damaged;
        files_.reach(faults::backups::recoveryDamagedKept);
    }
    files_.makeDirectories(paths::parent(configURL_));
    recovery.config = recovery.config.validated();
    files_.writeReplacing(configURL_, encodeAppConfig(recovery.config));
    return recovery;
}

}  // namespace zavorovu
