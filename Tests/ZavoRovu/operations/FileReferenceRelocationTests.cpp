/*
 * Checks how stored file paths are rewritten after files or folders have moved. Each
 * FileReferenceRelocation gives a source, a target and whether it is a folder, and
 * relocatingFileReferences applies a list of them to a configuration and returns the result,
 * leaving its input unchanged. One table settles how a single path is matched, using a helper that
 * sends it through a complete configuration. The second test then shows which fields of Docks,
 * items, defaults and preferences count as paths.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/operations/FileReferenceRelocation.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"

using namespace zavorovu;
using opstest::makeDock;
using opstest::makeItem;

namespace {

using Moves = std::vector<FileReferenceRelocation>;

// The single path as relocated in an item's target.
std::string relocate(const std::string& path, const Moves& moves) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    config.docks.push_back(makeDock(uuids, "Dock", {}, {makeItem(uuids, ItemKind::file, "f", path)}));
    return relocatingFileReferences(config, moves).docks[0].items[0].target;
}

}  // namespace

TEST(FileReferenceRelocation, PathMappingTable) {
    // The last field marks a folder move, which also covers everything below the source. A file
    // move matches only the exact path, so /a/x/y stays as it is.
    const FileReferenceRelocation folder{"/Users/u/Old", "/Users/u/New", true};
    const FileReferenceRelocation file{"/a/x", "/b/x", false};
    struct Case {
        const char* name;
        std::string path;
        Moves moves;
        std::string expected;
    };
    // A folder matches only at a path separator, so /Users/u/Older is not below /Users/u/Old.
    // Among matching moves the longest source wins, whatever the list order: /a/b/c matches both
    // /a and /a/b, and /a/b turns it into /n/c. Each path is rewritten once at most, so /a/x
    // becomes /b even though another move starts at /b.
    const Case cases[] = {
        {"the folder itself", "/Users/u/Old", {folder}, "/Users/u/New"},
        {"below the folder", "/Users/u/Old/a/b.txt", {folder}, "/Users/u/New/a/b.txt"},
        {"a sibling sharing a prefix", "/Users/u/Older/x", {folder}, "/Users/u/Older/x"},
        {"a sibling with a longer name", "/Users/u/Oldx", {folder}, "/Users/u/Oldx"},
        {"a parent of the folder", "/Users/u", {folder}, "/Users/u"},
        {"a file exactly", "/a/x", {file}, "/b/x"},
        {"below a file relocation", "/a/x/y", {file}, "/a/x/y"},
        {"the most specific folder wins", "/a/b/c", {{"/a", "/m", true}, {"/a/b", "/n", true}}, "/n/c"},
        {"in either order", "/a/b/c", {{"/a/b", "/n", true}, {"/a", "/m", true}}, "/n/c"},
        {"the shorter one elsewhere", "/a/c", {{"/a/b", "/n", true}, {"/a", "/m", true}}, "/m/c"},
        {"same source: the first decides", "/s", {{"/s", "/t1", false}, {"/s", "/t2", false}}, "/t1"},
        {"relative source ignored", "rel/x", {{"rel/x", "/y", false}}, "rel/x"},
        {"relative target ignored", "/x", {{"/x", "y", false}}, "/x"},
        {"no move ignored, the next one applies", "/x/y", {{"/x", "/x", true}, {"/x/y", "/z", false}}, "/z"},
        {"bytes, not canonical equivalents", "/caf\xC3\xA9", {{"/cafe\xCC\x81", "/x", false}}, "/caf\xC3\xA9"},
        {"a chained move is not followed", "/a/x", {{"/a/x", "/b", false}, {"/b", "/c", false}}, "/b"},
        {"empty path", "", {folder}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(relocate(c.path, c.moves), c.expected) << c.name;
}

TEST(FileReferenceRelocation, RewritesEveryPathTheConfigurationHolds) {
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    DockItem stack = makeItem(uuids, ItemKind::folderStack, "Stack", "/a/stack");
    // The list mixes a file below the folder, the folder itself, an unrelated path and a name that
    // merely begins with the same letters. Only the first and third should change, and the order
    // has to stay.
    stack.files = {"/a/one.txt", "/q/keep.txt", "/a", "/ab/not-below.txt"};
    stack.icon = "/a/icon.png";
    DockItem folder = makeItem(uuids, ItemKind::folder, "Folder", "/elsewhere");
    // Which options hold paths is decided by key and not by how the value looks. The layout entry
    // starts with /a/ as well and must be left alone.
    folder.options = {
        {"folderApp", "/a/Opener.app"}, {"scheduleFile", "/a/plan.ics"}, {"layout", "/a/not-a-path-option"}};
    DockItem running = makeItem(uuids, ItemKind::runningApps, "Running");
    // This option holds one path per line. Each line is relocated separately, while the empty line
    // and the final line break have to come through untouched.
    running.options["excludedPaths"] = "/a/x\n\n/q\n";
    DockItem link = makeItem(uuids, ItemKind::link, "Link", "https://example.org/a");
    config.docks.push_back(makeDock(uuids, "One", {}, {stack, folder}));
    config.docks.push_back(makeDock(uuids, "Two", {}, {running, link}));
    config.defaults.items.push_back(makeItem(uuids, ItemKind::app, "Template app", "/a/T.app"));
    // Preferences have their own rule: only folderApp is rewritten. The value under excludedPaths
    // stays /a/x here, although the same key is rewritten in an item's options.
    config.preferences = {{"folderApp", "/a/Opener.app"}, {"excludedPaths", "/a/x"}, {"other", "/a"}};

    const AppConfig original = config;
    const AppConfig moved = relocatingFileReferences(config, {{"/a", "/b", true}});
    EXPECT_EQ(config, original);  // the receiver is left as it was

    // Starting from the original and changing just the expected fields makes the comparison catch
    // both a missed path and one rewritten by mistake.
    AppConfig expected = original;
    DockItem& s = expected.docks[0].items[0];
    s.target = "/b/stack";
    s.files = {"/b/one.txt", "/q/keep.txt", "/b", "/ab/not-below.txt"};
    s.icon = "/b/icon.png";
    expected.docks[0].items[1].options["folderApp"] = "/b/Opener.app";
    expected.docks[0].items[1].options["scheduleFile"] = "/b/plan.ics";
    expected.docks[1].items[0].options["excludedPaths"] = "/b/x\n\n/q\n";
    expected.defaults.items[0].target = "/b/T.app";
    expected.preferences["folderApp"] = "/b/Opener.app";
    EXPECT_EQ(moved, expected);

    // Nothing that matches, or nothing usable, gives an equal configuration.
    EXPECT_EQ(relocatingFileReferences(config, {}), original);
    // The first move matches no stored path, and the second has a relative source and is ignored.
    EXPECT_EQ(relocatingFileReferences(config, {{"/nowhere", "/else", true}, {"a", "/b", true}}), original);
}
