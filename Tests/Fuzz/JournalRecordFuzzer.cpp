// The records of the file-operation journals (copies, moves and their receipts,
// replacements and their completions), as start-up recovery reads them from disk after
// a crash or from whoever wrote into the data folder. A record is refused with the
// errors its readers expect, or it is written back, as the journal writes it, to the
// same record.

#include "Fuzz/FuzzSupport.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderDropReplacementRecords.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using wharfline::fuzz::require;
using namespace zavorovu;

// The record, or none for a refusal of the kinds its readers catch; anything else
// thrown ends the run.
template <typename Read>
auto decoded(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::invalid_argument&) {
    } catch (const nlohmann::json::exception&) {}
    return std::nullopt;
}

template <typename Record>
void checkRoundTrip(const std::optional<Record>& record) {
    if (!record) return;
    const std::string written = recordText(record->toJson());
    require(unicode::isValidUtf8(written), "a record is written as UTF-8");
    const auto again = decoded([&] { return Record::fromJson(nlohmann::json::parse(written)); });
    require(again == record, "a record written back reads as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(wharfline::fuzz::bytesOf(data, size));
    const auto json = decoded([&] { return nlohmann::json::parse(bytes); });
    if (!json) return 0;
    checkRoundTrip(decoded([&] { return FolderCopyJournal::Entry::fromJson(*json); }));
    checkRoundTrip(decoded([&] { return FolderMove::Entry::fromJson(*json); }));
    checkRoundTrip(decoded([&] { return FolderMove::CopyReceipt::fromJson(*json); }));
    checkRoundTrip(decoded([&] { return replacements::decodeEntry(bytes); }));
    checkRoundTrip(decoded([&] { return FolderDropReplacement::Completion::fromJson(*json); }));
    checkRoundTrip(decoded([&] { return FileEntrySnapshot::fromJson(*json); }));
    return 0;
}
