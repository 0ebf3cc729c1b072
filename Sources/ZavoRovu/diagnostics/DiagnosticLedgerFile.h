#pragma once

#include <string>

#include "ZavoRovu/diagnostics/DiagnosticLedger.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace zavorovu {

// "Diagnostics/events.json" in a data directory.
class DiagnosticLedgerFile {
public:
    DiagnosticLedgerFile(const std::string& dataDirectory, StorageFiles files);

    const std::string& path() const { return path_; }

    // The stored ledger; an empty one when the file is missing, unreadable, larger
    // than the limit or not a ledger. Never throws.
    DiagnosticLedger load() const;

    // Replaces the file atomically, creating the folder first; when the folder cannot
    // be made nothing is written and the error is thrown.
    void save(const DiagnosticLedger& ledger) const;

private:
    std::string path_;
    StorageFiles files_;
};

}  // namespace zavorovu
