#include "VeskaDock/shell/FocusFilter.h"

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

using zavorovu::ConfigError;
using zavorovu::FocusDockSelection;
using zavorovu::Uuid;

namespace {

std::set<Uuid> asSet(const std::optional<std::vector<Uuid>>& ids) {
    return ids ? std::set<Uuid>(ids->begin(), ids->end()) : std::set<Uuid>{};
}

[[noreturn]] void refuse() { throw ConfigError::invalid(zavorovu::L("专注模式筛选条件的格式无法识别")); }

}  // namespace

std::optional<FocusDockSelection> FocusFilterValues::selection() const {
    std::optional<std::set<Uuid>> allowed;
    if (docks) allowed = asSet(docks);
    return FocusDockSelection(std::move(allowed), asSet(docksToShow), asSet(docksToHide)).normalized();
}

FocusFilterValues FocusFilterValues::decode(std::string_view json) {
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
    std::string problem;
    try {
        bytes = files_.readAtMost(path(), sizeLimit);
        if (!bytes) problem = "larger than " + std::to_string(sizeLimit) + " bytes";
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return FocusReading{std::nullopt, "absent"};
        problem = error.what();
    }
    if (bytes) {
        try {
            return FocusReading{FocusFilterValues::decode(*bytes).selection(), "file:" + *bytes};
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
