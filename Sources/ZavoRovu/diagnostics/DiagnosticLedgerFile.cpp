/*
 * Ties the ledger's encoding to its fixed place under the data directory. Loading turns a
 * std::exception into an empty ledger, while saving lets errors reach the caller.
 */
#include "ZavoRovu/diagnostics/DiagnosticLedgerFile.h"

#include "ZavoRovu/fileops/FilePaths.h"

namespace zavorovu {

DiagnosticLedgerFile::DiagnosticLedgerFile(const std::string& dataDirectory, StorageFiles files)
    : path_(paths::join(paths::join(dataDirectory, "Diagnostics"), "events.json")), files_(files) {}

DiagnosticLedger DiagnosticLedgerFile::load() const {
    try {
        const auto bytes = files_.readAtMostIfPresent(path_, DiagnosticLedger::maximumFileBytes);
        if (!bytes) return {};
        return decodeDiagnosticLedgerFile(*bytes);
    } catch (const std::exception&) {
        return {};
    }
}

void DiagnosticLedgerFile::save(const DiagnosticLedger& ledger) const {
    // Encoded before the disk is touched, so a failure here leaves the folder and file as they
    // were.
    const std::string bytes = encodeDiagnosticLedgerFile(ledger);
    files_.makeDirectories(paths::parent(path_));
    files_.writeReplacing(path_, bytes);
}

}  // namespace zavorovu
