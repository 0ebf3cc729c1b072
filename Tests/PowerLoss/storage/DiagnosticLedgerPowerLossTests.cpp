/*
 * Checks that a diagnostic ledger being saved survives a power loss as either the previous ledger
 * or the new one. The save runs once with no ledger before it and once over a ledger of three
 * events. Nothing is repaired between the loss and the check, so load has to cope with the files
 * exactly as they were left.
 */
#include "PowerLoss/PowerLossSupport.h"

#include "ZavoRovu/diagnostics/DiagnosticLedgerFile.h"

#include <ostream>

namespace zavorovu::test {
namespace {

constexpr const char* data = "/home/user/.local/share/Wharfline";

// The same count gives equal ledgers, which lets the checks compare whole values. The long path
// gives six events 1200 bytes of paths alone, more than one write of 512 can hold.
DiagnosticLedger ledgerOf(int events) {
    DiagnosticLedger ledger;
    for (int i = 0; i < events; ++i)
        ledger.append(DiagnosticEvent{1000.0 + i, "event", {{"path", std::string(200, 'p')}}}, 1000.0 + i);
    return ledger;
}

// Starts its identifiers far from the 100 and 200 used by the saves.
DiagnosticLedger loaded(PowerLossFileSystem& fs) {
    SequentialUuidGenerator uuids(900'000);
    return DiagnosticLedgerFile(data, StorageFiles(fs, uuids)).load();
}

struct LedgerCase {
    const char* name;
    bool savedBefore;
};

void PrintTo(const LedgerCase& parameters, std::ostream* out) { *out << parameters.name; }

class DiagnosticLedgerPowerLoss : public testing::TestWithParam<LedgerCase> {};

// The trail is the one saved before (none, the first time) or the new one, never a
// torn file that reads as empty; once saved, the new one.
TEST_P(DiagnosticLedgerPowerLoss, KeepsTheOldOrTheNewLedger) {
    const bool savedBefore = GetParam().savedBefore;
    // In the first case the old ledger is an empty one, so loading where no file was saved must
    // compare equal to it.
    const DiagnosticLedger old = savedBefore ? ledgerOf(3) : DiagnosticLedger{};
    const DiagnosticLedger next = ledgerOf(6);
    PowerLossScenario scenario;
    scenario.name = std::string("diagnostic ledger save, ") + GetParam().name;
    scenario.setUp = [&](PowerLossFileSystem& fs) {
        fs.makeFolders(data);
        SequentialUuidGenerator uuids(100);
        if (savedBefore) DiagnosticLedgerFile(data, StorageFiles(fs, uuids)).save(old);
    };
    scenario.operation = [&](PowerLossFileSystem& fs) {
        fs.maximumWrite = 512;
        SequentialUuidGenerator uuids(200);
        DiagnosticLedgerFile(data, StorageFiles(fs, uuids)).save(next);
    };
    scenario.recover = [](PowerLossFileSystem&) {};
    scenario.check = [&](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const DiagnosticLedger found = loaded(fs);
        // An empty ledger passes only in the first case; after three saved events it counts as a
        // loss.
        if (found != old && found != next)
            return "a ledger of " + std::to_string(found.events.size()) + " events, neither the old nor the new";
        return std::nullopt;
    };
    scenario.checkCompleted = [&](PowerLossFileSystem& fs) -> std::optional<std::string> {
        // Once save has returned, the old ledger is no longer accepted either.
        if (loaded(fs) != next) return std::string("the saved ledger did not survive");
        return std::nullopt;
    };
    expectNoLoss(scenario, 40);
}

INSTANTIATE_TEST_SUITE_P(Saves, DiagnosticLedgerPowerLoss,
                         testing::Values(LedgerCase{"first", false}, LedgerCase{"replacing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavorovu::test
