/*
 * Checks preference domains kept as one property list per name in a temporary folder, looking at
 * both the domain object and the raw bytes on disk. The usual path is to take a domain by
 * reference, stage changes with setValue, call synchronize and read the file back through the
 * fixture. Files written by the fixture go around the domain object, so it meets them when it
 * loads or synchronizes. A second FilePreferenceDomains over the same folder shares no loaded
 * values with the first and so plays the part of another process.
 */
#include "Platform/FilePreferences.h"

#include <gtest/gtest.h>

#include <plist/plist.h>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/localization/PropertyListDocuments.h"

namespace platform {
namespace {

class FilePreferencesTest : public ::testing::Test {
protected:
    // The subfolder does not exist when a test starts. The first successful synchronize creates
    // it, while a test that writes a file before that has to create it itself.
    std::string folder() const { return temporary.path().toStdString() + "/Preferences"; }
    // A file that cannot be opened gives an empty string, not an error, so a missing file shows up
    // as a failed comparison in the test.
    std::string read(const std::string& path) const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stream is a temporary that dies at the end of the statement, so the text is flushed and
    // the file closed before the next line can read it. A missing folder goes unnoticed here:
    // nothing is written and nothing is reported.
    void writeFile(const std::string& path, const std::string& text) const { std::ofstream(path) << text; }

    QTemporaryDir temporary;
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    // Stays the last member: its initializer uses fileSystem, uuids and, through folder(),
    // temporary, and members are initialized in the order they are declared.
    FilePreferenceDomains domains{zavorovu::StorageFiles(fileSystem, uuids), folder()};
};

TEST_F(FilePreferencesTest, ValuesOfEachKindSurviveANewProcess) {
    auto& dock = domains.domain("com.apple.dock");
    // Each value spells out its exact type, because the kind has to survive as well as the number:
    // true must not come back as an integer, nor 86400 as a double.
    dock.setValue("autohide", PreferenceValue{true});
    dock.setValue("autohide-delay", PreferenceValue{std::int64_t{86400}});
    dock.setValue("autohide-time-modifier", PreferenceValue{0.5});
    dock.setValue("orientation", PreferenceValue{std::string("left")});
    ASSERT_TRUE(dock.synchronize());
    EXPECT_NE(read(domains.path("com.apple.dock")).find("<plist"), std::string::npos) << "an XML property list";

    FilePreferenceDomains later(zavorovu::StorageFiles(fileSystem, uuids), folder());
    auto& again = later.domain("com.apple.dock");
    EXPECT_EQ(again.value("autohide"), PreferenceValue{true});
    EXPECT_EQ(again.value("autohide-delay"), PreferenceValue{std::int64_t{86400}});
    EXPECT_EQ(again.value("autohide-time-modifier"), PreferenceValue{0.5});
    EXPECT_EQ(again.value("orientation"), PreferenceValue{std::string("left")});
}

TEST_F(FilePreferencesTest, ASynchronizeKeepsKeysItDidNotChangeAndSeesOthersChanges) {
    auto& dock = domains.domain("com.apple.dock");
    dock.setValue("autohide", PreferenceValue{false});
    ASSERT_TRUE(dock.synchronize());
    // Plays another application that rewrites the file behind the loaded domain, adding an array
    // and an integer and leaving autohide as it was.
    writeFile(domains.path("com.apple.dock"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>autohide</key><false/><key>persistent-apps</key><array><string>x</string></array>"
              "<key>tilesize</key><integer>48</integer></dict></plist>");
    // Reading a value does not look at the file again, so tilesize stays unknown until the next
    // synchronize.
    EXPECT_EQ(dock.value("tilesize"), std::nullopt);
    // Setting nullopt removes the key. The removal is the only change staged here, so everything
    // else in the file has to come through the synchronize untouched.
    dock.setValue("autohide", std::nullopt);
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(dock.value("autohide"), std::nullopt);
    EXPECT_EQ(dock.value("tilesize"), PreferenceValue{std::int64_t{48}});
    // An array is none of the kinds a PreferenceValue can carry, so it reads as a
    // ForeignPreference that tells only that something is there. The file must still hold the
    // array itself, which the next check looks for.
    EXPECT_EQ(dock.value("persistent-apps"), PreferenceValue{ForeignPreference{}});
    EXPECT_NE(read(domains.path("com.apple.dock")).find("<array>"), std::string::npos);
}

TEST_F(FilePreferencesTest, FailuresReportAndKeepTheChangesAndTheFile) {
    auto& dock = domains.domain("com.apple.dock");
    dock.setValue("autohide", PreferenceValue{false});
    ASSERT_TRUE(dock.synchronize());
    const std::string before = read(domains.path("com.apple.dock"));

    dock.setValue("autohide", PreferenceValue{true});
    fileSystem.reset();
    // The first rename that would replace the file fails with EIO, so the synchronize breaks off
    // with the old file still in place.
    fileSystem.failCall(1, EIO, zavorovu::FileSystemCall::renameReplacing);
    EXPECT_FALSE(dock.synchronize());
    EXPECT_EQ(read(domains.path("com.apple.dock")), before);
    fileSystem.reset();
    // The value is not set again: this synchronize succeeds with the change that the failed one
    // kept.
    EXPECT_TRUE(dock.synchronize());
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{true});

    // Content that does not parse must not be taken for an empty domain, or the synchronize would
    // replace a file it never understood.
    writeFile(domains.path("com.apple.dock"), "not a property list");
    dock.setValue("autohide", PreferenceValue{false});
    EXPECT_FALSE(dock.synchronize());
    EXPECT_EQ(read(domains.path("com.apple.dock")), "not a property list");
}

// Another application's domain is often binary, and holds what the XML form cannot keep:
// a date's fraction of a second, a UID. A synchronize writes it back binary, whole.
TEST_F(FilePreferencesTest, ABinaryFileStaysBinaryAndKeepsWhatOnlyThatFormHolds) {
    // The dictionary takes ownership of each node set into it, so the single plist_free of
    // original at the end releases them all.
    plist_t original = plist_new_dict();
    plist_dict_set_item(original, "mod-count", plist_new_date(720159448, 917158));
    plist_dict_set_item(original, "owner", plist_new_uid(7));
    plist_dict_set_item(original, "autohide", plist_new_bool(0));
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(original, &binary, &length);
    ASSERT_TRUE(std::filesystem::create_directories(folder()));
    // The length is passed along because the binary form contains zero bytes, at which a string
    // built from the pointer alone would end.
    writeFile(domains.path("com.apple.dock"), std::string(binary, length));
    plist_to_bin_free(binary);

    auto& dock = domains.domain("com.apple.dock");
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{false});
    dock.setValue("autohide", PreferenceValue{true});
    ASSERT_TRUE(dock.synchronize());
    const std::string saved = read(domains.path("com.apple.dock"));
    EXPECT_TRUE(saved.starts_with("bplist")) << saved.substr(0, 64);
    plist_t reread = nullptr;
    plist_from_memory(saved.data(), static_cast<std::uint32_t>(saved.size()), &reread);
    // Stops the test when the saved bytes do not parse, since the lookups below need a dictionary.
    // The nodes they return still belong to their dictionaries and are not freed one by one.
    ASSERT_NE(reread, nullptr);
    for (const char* key : {"mod-count", "owner"})
        EXPECT_TRUE(plist_compare_node_value(plist_dict_get_item(original, key), plist_dict_get_item(reread, key)))
            << key;
    EXPECT_EQ(dock.value("autohide"), PreferenceValue{true});
    plist_free(reread);
    plist_free(original);
}

// A binary list may hold a text that is no UTF-8, which the library cannot write binary:
// such a domain is written as XML, which keeps it, rather than into a file no one reads.
TEST_F(FilePreferencesTest, ADomainTheBinaryFormCannotKeepIsWrittenAsXml) {
    // {"autohide": false, "name": <the byte FF as a one-byte text>}
    const std::string binary = std::string(
                                   "bplist00\xD2\x01\x02\x03\x04\x58"
                                   "autohide\x54"
                                   "name\x08\x51\xFF",
                                   30) +
                               std::string("\x08\x0D\x16\x1B\x1C", 5) + std::string(6, '\0') + "\x01\x01" +
                               std::string(7, '\0') + "\x05" + std::string(15, '\0') + "\x1E";
    ASSERT_TRUE(std::filesystem::create_directories(folder()));
    writeFile(domains.path("com.apple.dock"), binary);
    auto& dock = domains.domain("com.apple.dock");
    // The byte has to be loaded unchanged first, otherwise the synchronize below would have
    // nothing that forces it away from the binary form.
    ASSERT_EQ(dock.value("name"), PreferenceValue{std::string("\xFF")});
    dock.setValue("autohide", PreferenceValue{true});
    ASSERT_TRUE(dock.synchronize());
    // The file was binary when it was loaded, so finding the XML tag shows that the form was
    // switched during the write.
    EXPECT_NE(read(domains.path("com.apple.dock")).find("<plist"), std::string::npos);

    FilePreferenceDomains later(zavorovu::StorageFiles(fileSystem, uuids), folder());
    auto& again = later.domain("com.apple.dock");
    EXPECT_EQ(again.value("autohide"), PreferenceValue{true});
    EXPECT_EQ(again.value("name"), PreferenceValue{std::string("\xFF")});
}

// Another application's file, or a damaged one of ours, may hold what the library would
// stop the process at: such a file reads as no domain and stays as it is.
TEST_F(FilePreferencesTest, AFileTheLibraryCannotBeHandedFailsTheSynchronizeAndStays) {
    const std::pair<const char*, std::string> cases[] = {
        {"nested too deep", zavorovu::test::nestedXml(1'000'000)},
        {"nested too deep, binary", zavorovu::test::nestedBinary(1'000'000)},
        {"a binary key holding a NUL", zavorovu::test::binaryWithNulInKey()},
        {"a text holding a NUL", zavorovu::test::xmlWithNulInText()},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // create_directories returns false when the folder is already there, which holds from the
        // second case on, so an existing folder counts as success too.
        ASSERT_TRUE(std::filesystem::create_directories(folder()) || std::filesystem::is_directory(folder()));
        writeFile(domains.path("com.apple.dock"), bytes);
        // Each case gets its own domains object, so no value loaded or staged for the previous
        // file can reach this one.
        FilePreferenceDomains fresh(zavorovu::StorageFiles(fileSystem, uuids), folder());
        auto& dock = fresh.domain("com.apple.dock");
        // Reading reports no error, the key is just absent. The failure comes out only when the
        // synchronize would have to write.
        EXPECT_EQ(dock.value("a"), std::nullopt);
        dock.setValue("autohide", PreferenceValue{true});
        EXPECT_FALSE(dock.synchronize());
        EXPECT_EQ(read(domains.path("com.apple.dock")), bytes);
    }
}

TEST_F(FilePreferencesTest, DomainNamesStayInsideTheFolder) {
    // A name becomes part of a path, so the empty name, a leading dot and a slash are refused when
    // the domain is asked for. The last name is built with its length, 4, because the literal
    // would otherwise end at the NUL and arrive as a plain "a".
    for (const std::string& name : {std::string(""), std::string("../escape"), std::string(".hidden"),
                                    std::string("a/b"), std::string("a\0/b", 4)})
        EXPECT_THROW(domains.domain(name), std::invalid_argument) << name;
}

// A property list keeps no NUL byte: a key or text holding one is refused before it
// reaches the library, which would cut it there and write another key or text.
TEST_F(FilePreferencesTest, AKeyOrTextHoldingANulIsRefusedAndChangesNothing) {
    using namespace std::string_literals;
    auto& dock = domains.domain("com.apple.dock");
    dock.setValue("orientation", PreferenceValue{"left"s});
    ASSERT_TRUE(dock.synchronize());
    const std::string before = read(domains.path("com.apple.dock"));

    // A value of nullopt stands for removing the key, as in setValue.
    struct Case {
        const char* name;
        std::string key;
        std::optional<PreferenceValue> value;
    };
    // The s suffix keeps the full length of a literal, while a plain one would be cut at its first
    // NUL before setValue saw it. Removing a key is refused on the same terms as setting one.
    const std::vector<Case> cases{
        {"a key cut to a key that is set", "orientation\0x"s, PreferenceValue{"right"s}},
        {"a key starting with a NUL", "\0orientation"s, PreferenceValue{"right"s}},
        {"a key with a NUL removed", "orientation\0"s, std::nullopt},
        {"a key with a NUL set to a number", "tile\0size"s, PreferenceValue{std::int64_t{48}}},
        {"a text with a NUL inside", "orientation", PreferenceValue{"bottom\0left"s}},
        {"a text ending in a NUL", "orientation", PreferenceValue{"bottom\0"s}},
        {"a text of one NUL", "persistent-apps", PreferenceValue{"\0"s}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Asking for a key that holds a NUL is allowed and does not throw; only setValue refuses
        // it.
        const auto was = dock.value(test.key);
        // Written out instead of using EXPECT_THROW because the message is checked as well: it has
        // to name the NUL.
        try {
            dock.setValue(test.key, test.value);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("NUL"), std::string::npos) << error.what();
        }
        EXPECT_EQ(dock.value(test.key), was);
        // Catches a key cut at its NUL: "orientation\0x" would then have overwritten this value
        // with "right".
        EXPECT_EQ(dock.value("orientation"), PreferenceValue{"left"s});
    }
    // The refused calls must leave nothing staged, so this synchronize succeeds and the file stays
    // the same byte for byte.
    ASSERT_TRUE(dock.synchronize());
    EXPECT_EQ(read(domains.path("com.apple.dock")), before);
    EXPECT_EQ(dock.value("orientation"), PreferenceValue{"left"s});
    EXPECT_EQ(dock.value("persistent-apps"), std::nullopt);
}

}  // namespace
}  // namespace platform
