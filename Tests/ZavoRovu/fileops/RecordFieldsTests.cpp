/*
 * Pins down how JSON records are read field by field: the types and integer ranges the accessors
 * take, the treatment of null, and strings that are no UTF-8. The first test runs one record
 * through a table of accessors, with outcome() turning a result or a refusal into a string that
 * can be compared. The next ones let a reader throw its own error, then encode real records with
 * toJson, set one key to null and decode again, in memory or through a notice file on disk. The
 * last writes odd byte strings with recordText and reads them back.
 */
#include "ZavoRovu/fileops/RecordFields.h"

#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/fileops/SystemContext.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavorovu {
namespace {

using nlohmann::json;

// What reading `key` of `record` gives: the value as JSON, "none", or "refused".
std::string outcome(const std::function<json()>& read) {
    // Only std::invalid_argument counts as a refusal; an exception of another type leaves this
    // function and fails the test.
    try {
        // dump() keeps the quotes of a JSON string, so a text that happened to be "refused" would
        // still differ from the bare word returned below.
        return read().dump();
    } catch (const std::invalid_argument&) {
        return "refused";
    }
}

// A missing value becomes the JSON string "none", which dumps with its quotes. No text in the
// fixture may be "none", or the two would look the same.
template <typename T>
json optionalJson(const std::optional<T>& value) {
    return value ? json(*value) : json("none");
}

TEST(RecordFields, ChecksEveryTypeAndRangeExplicitly) {
    // The values sit at the edges of the checks: 1.0 is whole but stored as a float, 65536 is one
    // above the largest uint16_t, and 18446744073709551615 is the largest uint64_t. The table's
    // key "absent" must stay out of this record.
    const json record = {{"text", "a"},
                         {"null", nullptr},
                         {"one", 1},
                         {"minusOne", -1},
                         {"float", 1.0},
                         {"true", true},
                         {"big", 65536},
                         {"huge", 18446744073709551615ull},
                         {"id", "00000000-0000-4000-8000-00000000000a"},
                         {"lowerId", "00000000-0000-4000-8000-00000000000a"}};
    const RecordFields fields(record);
    // A row is a key and a column an accessor. The last two columns differ only in the null row:
    // optionalText refuses a null, nullableText reads it as no value.
    const struct {
        const char* key;
        std::string text, integer16, integer64, unsigned64, boolean, optional, nullable;
    } cases[] = {
        // key          text       int16      int64       uint64                  bool       optional   nullable
        {"text", "\"a\"", "refused", "refused", "refused", "refused", "\"a\"", "\"a\""},
        {"absent", "refused", "refused", "refused", "refused", "refused", "\"none\"", "\"none\""},
        {"null", "refused", "refused", "refused", "refused", "refused", "refused", "\"none\""},
        {"one", "refused", "1", "1", "1", "refused", "refused", "refused"},
        {"minusOne", "refused", "refused", "-1", "refused", "refused", "refused", "refused"},
        {"float", "refused", "refused", "refused", "refused", "refused", "refused", "refused"},
        {"true", "refused", "refused", "refused", "refused", "true", "refused", "refused"},
        {"big", "refused", "refused", "65536", "65536", "refused", "refused", "refused"},
        {"huge", "refused", "refused", "refused", "18446744073709551615", "refused", "refused", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(outcome([&] { return json(fields.text(c.key)); }), c.text);
        // Without a range check 65536 would be cut to 0 and -1 would become 65535, both of them
        // plausible values.
        EXPECT_EQ(outcome([&] { return json(fields.integer<std::uint16_t>(c.key)); }), c.integer16);
        // An unchecked conversion would turn 18446744073709551615 into -1 here.
        EXPECT_EQ(outcome([&] { return json(fields.integer<std::int64_t>(c.key)); }), c.integer64);
        // The reverse case: an unchecked -1 would wrap to 18446744073709551615, the very value of
        // "huge".
        EXPECT_EQ(outcome([&] { return json(fields.integer<std::uint64_t>(c.key)); }), c.unsigned64);
        EXPECT_EQ(outcome([&] { return json(fields.boolean(c.key)); }), c.boolean);
        EXPECT_EQ(outcome([&] { return optionalJson(fields.optionalText(c.key)); }), c.optional);
        EXPECT_EQ(outcome([&] { return optionalJson(fields.nullableText(c.key)); }), c.nullable);
    }
    // The record ends in a small a and the result in a capital A: a UUID read in lower case is
    // given back in upper case.
    EXPECT_EQ(fields.uuid("id").text(), "00000000-0000-4000-8000-00000000000A");
    // "a" has the right JSON type but is no UUID, so checking for a string is not enough.
    EXPECT_EQ(outcome([&] { return json(fields.uuid("text").text()); }), "refused");
    EXPECT_EQ(outcome([&] { return json(fields.integer<std::int8_t>("big")); }), "refused");
    // A record that is no object must be refused; an answer of false would pass it off as an
    // object without the key.
    EXPECT_EQ(outcome([&] { return json(RecordFields(json::array()).has("a")); }), "refused");
    // This is a JSON string holding two braces, not a parsed empty object.
    EXPECT_EQ(outcome([&] { return json(RecordFields(json("{}")).has("a")); }), "refused");
}

TEST(RecordFields, AReaderMayNameItsOwnRefusal) {
    // The callback gets only the problem and picks the exception type, so ConfigError takes the
    // place of std::invalid_argument.
    const RecordFields::Refusal refusal = [](const std::string& problem) {
        throw ConfigError::invalid("refused " + problem);
    };
    const json record = {{"a", "x"}};
    const RecordFields fields(record, "record", refusal);
    try {
        (void)fields.integer<int>("a");
        // Reached only if nothing was thrown; without it the test would pass when the wrong type
        // is accepted.
        ADD_FAILURE();
    } catch (const ConfigError& error) {
        // The callback's prefix is followed by the reader's own problem text, which names the key.
        EXPECT_EQ(error.message(), "refused not an integer: a");
    }
    // The constructor already checks for an object and reports through the same callback, before a
    // field is read.
    EXPECT_THROW(RecordFields(json::array(), "notice", refusal), ConfigError);
}

// Each record keeps the rule for null that its format has always had: the replacement
// journal reads null as absent, every other record refuses it.
TEST(RecordFields, EachRecordKeepsItsRuleForNull) {
    // One identity serves all the records below; the decoders need the required fields filled in,
    // or they could refuse for a reason other than null.
    FileEntryIdentity identity;
    identity.device = 1;
    identity.inode = 2;
    identity.type = 0100000;

    FolderMove::Entry move;
    move.id = Uuid::parse("00000000-0000-4000-8000-000000000001").value();
    move.sourceParent = "/a";
    move.targetParent = "/b";
    move.sourceName = "x";
    move.targetName = "y";
    move.sourceDirectory = move.targetDirectory = move.sourceIdentity = identity;
    // No optional member is set in these fixtures, so the encoded forms lack the optional keys,
    // which the loop asserts before it adds a null.
    FolderMove::CopyReceipt receipt{move.id, identity, std::string(64, 'a'), std::string(64, 'b'), std::nullopt};
    FolderCopyJournal::Entry copy;
    copy.id = move.id;
    copy.parent = "/a";
    FolderDropReplacement::Entry replacement;
    replacement.id = move.id;
    replacement.parent = "/a";
    replacement.name = "x";
    replacement.parentIdentity = identity;
    replacement.old.identity = identity;

    // The std::function members let four unrelated record types share one loop. The encoders
    // capture the fixtures by reference and run only inside the loop, while those are still alive.
    const struct {
        const char* record;
        std::function<json()> encoded;
        std::function<void(const json&)> decode;
        std::vector<const char*> optionalKeys;
        bool nullIsAbsent;
    } cases[] = {
        {"move journal",
         [&] { return move.toJson(); },
         [](const json& j) { FolderMove::Entry::fromJson(j); },
         {"sourceVolumeID", "targetVolumeID", "removingStage"},
         false},
        {"copy receipt",
         [&] { return receipt.toJson(); },
         [](const json& j) { FolderMove::CopyReceipt::fromJson(j); },
         {"destinationVolumeID"},
         false},
        {"copy journal",
         [&] { return copy.toJson(); },
         [](const json& j) { FolderCopyJournal::Entry::fromJson(j); },
         {"volumeID", "parentBirthSeconds", "parentBirthNanoseconds"},
         false},
        {"replacement journal",
         [&] { return replacement.toJson(); },
         [](const json& j) { FolderDropReplacement::Entry::fromJson(j); },
         {"source", "operation"},
         true},
    };
    for (const auto& c : cases) {
        for (const char* key : c.optionalKeys) {
            SCOPED_TRACE(std::string(c.record) + " " + key);
            // Encoded afresh for each key, so that a single null is under test at a time.
            json encoded = c.encoded();
            ASSERT_FALSE(encoded.contains(key));
            // The record must decode while the key is absent; only then does a later refusal prove
            // that the null caused it.
            EXPECT_NO_THROW(c.decode(encoded));
            encoded[key] = nullptr;
            if (c.nullIsAbsent) {
                EXPECT_NO_THROW(c.decode(encoded));
            } else {
                EXPECT_THROW(c.decode(encoded), std::invalid_argument);
            }
        }
    }
}

// A notice refuses a null volume with its own message, as it always has.
TEST(RecordFields, ANoticeRefusesANullVolumeWithItsOwnMessage) {
    test::TemporaryDirectory dir;
    FolderMove::Entry entry;
    entry.id = Uuid::parse("00000000-0000-4000-8000-000000000001").value();
    entry.sourceParent = dir / "from";
    entry.targetParent = dir / "to";
    entry.sourceName = "x";
    entry.targetName = "x";
    FolderMove::CopyReceipt receipt{entry.id, {}, std::string(64, 'a'), std::string(64, 'b'), std::nullopt};
    // makeDirectoryAt creates one level only, so the parent of the notice folder must exist
    // already.
    test::makeDirectoryAt(MoveRecoveryNotices::folder(dir.path()));
    const std::string path = MoveRecoveryNotices::folder(dir.path()) + "/" + entry.id.text() + ".json";
    const FolderMove::Date now{};
    const MoveContext context = test::systemContext();

    // The unbroken notice is read first: one copy and no problems show that the fixture is valid
    // and that the failures below come from the null.
    json notice = {{"schema", 1}, {"entry", entry.toJson()}, {"copy", receipt.toJson()}};
    test::writeTextFile(path, notice.dump());
    const auto read = MoveRecoveryNotices::read(dir.path(), now, nullptr, context);
    EXPECT_EQ(read.problems, std::vector<std::string>{});
    EXPECT_EQ(read.copies.size(), 1u);

    // The two volume keys are not in the notice and are added as null at its top level, while
    // "schema" loses its value 1. All three must give the same single message.
    for (const char* key : {"sourceVolumeID", "destinationVolumeID", "schema"}) {
        SCOPED_TRACE(key);
        json broken = notice;
        broken[key] = nullptr;
        test::writeTextFile(path, broken.dump());
        EXPECT_EQ(MoveRecoveryNotices::read(dir.path(), now, nullptr, context).problems,
                  std::vector<std::string>{L("文件恢复提示无法读取；原记录已保留：") + L("恢复提示内容或路径无效")});
    }
}

// File names are bytes: a string that is no UTF-8 is written so that it reads back as
// the same bytes, wherever it stands in a record; UTF-8 is written as it is.
TEST(RecordFields, TextThatIsNoUtf8IsWrittenAndReadBackAsItsBytes) {
    // In UTF-8 the byte E9 opens a three-byte sequence, but a dot follows, so the first name is
    // invalid. The second spells the same letter as the valid pair C3 A9.
    const std::string latin1 = "/tmp/caf\xE9.txt", utf8 = "/tmp/caf\xC3\xA9.txt";
    // C3 promises a second byte that never comes. The explicit length 3 keeps the zero byte and
    // the b, which a plain C string would lose.
    const std::string truncated = "a\xC3", nul = std::string("a\0b", 3);
    const json record{{"latin1", latin1},
                      {"utf8", utf8},
                      {"truncated", truncated},
                      {"nul", nul},
                      {"nested", {{"name", latin1}}},
                      {"list", json::array({latin1, 7})}};
    // The library's dump() throws on invalid UTF-8 by default, so these records have to be written
    // with recordText.
    const std::string text = recordText(record);
    const json read = json::parse(text);
    EXPECT_EQ(read.at("utf8"), utf8) << "UTF-8 is written as it is";
    const RecordFields fields(read);
    EXPECT_EQ(fields.text("latin1"), latin1);
    EXPECT_EQ(fields.text("utf8"), utf8);
    EXPECT_EQ(fields.text("truncated"), truncated);
    EXPECT_EQ(fields.text("nul"), nul);
    EXPECT_EQ(RecordFields(read.at("nested")).text("name"), latin1);
    EXPECT_EQ(read.at("list").at(1), 7);

    // Only the written form reads as bytes: other objects stay no text.
    for (const char* bad : {R"({"bytes": "e"})", R"({"bytes": "zz"})", R"({"bytes": 1})", R"({"bytes": "41", "x": 1})",
                            R"({"other": "41"})"}) {
        SCOPED_TRACE(bad);
        // In turn: a lone hex digit that makes no whole byte, letters that are no hex digits, a
        // number, a second key beside "bytes", and a different key. All of them parse as JSON, so
        // the refusal comes from text().
        const json wrapped{{"name", json::parse(bad)}};
        EXPECT_THROW(RecordFields(wrapped).text("name"), std::invalid_argument);
    }
}

}  // namespace
}  // namespace zavorovu
