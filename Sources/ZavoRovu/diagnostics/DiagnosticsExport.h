#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ZavoRovu/diagnostics/DiagnosticLedger.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// The one-file report of an installation for a support request. It names no Dock, item,
// path or display: every display identifier becomes a digest salted anew per report.
struct DiagnosticsExport {
    static constexpr std::int64_t schemaVersion = 1;
    static constexpr std::size_t maximumLogLines = 100;
    static constexpr std::int64_t maximumCount = 4096;

    // One connected display as the caller sees it.
    struct DisplayInput {
        std::string id;
        bool primary = false;
        Rect frame;
        double scale = 1;
        // The current mode's pixel size when the system reports one.
        std::optional<std::pair<std::int64_t, std::int64_t>> pixels;
    };

    enum class TrashReadAccess { notChecked, readable, unreadable };
    struct Permissions {
        bool windowControl = false;
        bool eventPosting = false;
        bool screenRecording = false;
        TrashReadAccess trashReadAccess = TrashReadAccess::notChecked;
    };

    struct Versions {
        std::string app;
        std::string build;
        std::string system;
    };

    DiagnosticsExport(const Versions& versions, const std::vector<DisplayInput>& displays, const AppConfig& config,
                      const Permissions& permissions, const std::vector<DiagnosticEvent>& events,
                      bool systemDockRecoveryPending, const Uuid& salt);

    // Lowercase SHA-256 of "<SALT>:<identifier>".
    static std::string digest(const Uuid& salt, const std::string& identifier);
    // A count detail: base-10, optional sign, within 0...4096.
    static std::optional<std::int64_t> readCount(const std::optional<std::string>& text);
    static std::optional<bool> readTruth(const std::optional<std::string>& text);

    // Sorted keys at every level, one member per line.
    std::string text() const;
    // Atomically replaces `path`; throws the file system's error and leaves what was
    // there untouched.
    void write(const std::string& path) const;

    const nlohmann::json& document() const { return json_; }

private:
    nlohmann::json json_ = nlohmann::json::object();
};

}  // namespace zavorovu
