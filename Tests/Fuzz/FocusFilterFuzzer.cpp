// The Focus filter file, which the user's automation writes into the data folder. Its
// values are refused whole or read whole: written back as JSON they read as the same
// values, and the file reader takes exactly what the decoder takes.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/shell/FocusFilter.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/StorageFiles.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using veskadock::FocusFilterValues;
using wharfline::fuzz::require;

// An absent list gets no key, while an empty one is written as [], so the two stay distinct in the
// text that decode reads back.
std::string written(const FocusFilterValues& values) {
    nlohmann::json document = nlohmann::json::object();
    auto list = [&](std::string_view key, const std::optional<std::vector<zavorovu::Uuid>>& ids) {
        if (!ids) return;
        nlohmann::json texts = nlohmann::json::array();
        for (const zavorovu::Uuid& id : *ids) texts.push_back(id.text());
        document[std::string(key)] = texts;
    };
    list(FocusFilterValues::docksKey, values.docks);
    list(FocusFilterValues::docksToShowKey, values.docksToShow);
    list(FocusFilterValues::docksToHideKey, values.docksToHide);
    return document.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(wharfline::fuzz::bytesOf(data, size));
    // Stays empty when decode throws ConfigError, which counts as a proper refusal; an exception
    // of another type leaves the target and ends the run.
    std::optional<FocusFilterValues> values;
    try {
        values = FocusFilterValues::decode(bytes);
    } catch (const zavorovu::ConfigError&) {}
    if (values) {
        for (const auto* list : {&values->docks, &values->docksToShow, &values->docksToHide})
            require(!*list || (*list)->size() <= FocusFilterValues::listLimit, "a list is within its limit");
        require(FocusFilterValues::decode(written(*values)) == *values, "values written back read as themselves");
    }

    const std::string& folder = wharfline::fuzz::Scratch::emptied();
    zavorovu::SequentialUuidGenerator uuids;
    // Declared before the reader, whose log callback holds a reference to it.
    std::vector<std::string> logged;
    veskadock::FocusFilterFile file(zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids), folder,
                                    [&](const std::string& line) { logged.push_back(line); });
    // The stream is a temporary, so the bytes are flushed and the file closed at the end of this
    // statement, before read() opens it.
    std::ofstream(file.path(), std::ios::binary) << bytes;
    const std::optional<veskadock::FocusReading> reading = file.read();
    // The size limit is the reader's own condition on top of the decoder's. Bytes that decode but
    // number sizeLimit + 1 give false here, so read() must return nothing and log one line; at
    // exactly sizeLimit they must still read, with nothing logged.
    const bool readable = values && bytes.size() <= veskadock::FocusFilterFile::sizeLimit;
    require(reading.has_value() == readable, "the file reads exactly when its values decode");
    require(logged.size() == (readable ? 0u : 1u), "an unreadable file is logged once");
    // A reading implies readable by the check above, and so that values is set before it is
    // dereferenced.
    if (reading) require(reading->selection == values->selection(), "the file reads as its values");
    return 0;
}
