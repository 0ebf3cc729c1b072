/*
 * Checks how a Dock item's kind, target, files and option texts turn into what a stack shows and
 * reads. Items built by the local helper go through the functions for directory, layout, icon and
 * read request, while the final layout is worked out from the stored choice, the entry count and
 * the Dock's edge. Path clean-up and the texts of the enumerations are tested on their own, since
 * the other results rest on them.
 */
#include "ZavoRovu/model/StackOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {
namespace {

// Sets only the four fields these tests depend on; the others, such as the id and name, stay as
// default construction leaves them.
DockItem item(ItemKind kind, std::string target, std::vector<std::string> files,
              std::map<std::string, std::string> options) {
    DockItem made;
    made.kind = kind;
    made.target = std::move(target);
    made.files = std::move(files);
    made.options = std::move(options);
    return made;
}

TEST(StackOptions, AnItemsKindTargetAndOptionsGiveItsFolderLayoutAndIcon) {
    using Options = std::map<std::string, std::string>;
    // In these rows an item without a directory gets the list layout, whatever the reason: no
    // target, a relative path, two different folders or a bundle. With a directory the layout is
    // automatic unless an exact known text is stored, so "grid" is taken and "Grid" is not.
    const struct {
        const char* what;
        DockItem item;
        // The directory is compared in standardized form: in "/home/u/./x/../D/" the dot goes,
        // "x/.." cancels out and the last slash is dropped, giving "/home/u/D". Empty file entries
        // are ignored and repeated paths count once, so a target listed again in files is still
        // one folder.
        std::optional<std::string> directory;
        StackContentLayout layout;
        StackIconMode icon;
    } cases[] = {
        {"a folder", item(ItemKind::folder, "/home/u/Downloads", {}, {}), "/home/u/Downloads",
         StackContentLayout::automatic, StackIconMode::folder},
        {"a folder without a target", item(ItemKind::folder, "", {}, {}), std::nullopt, StackContentLayout::list,
         StackIconMode::folder},
        {"a stack lists its references", item(ItemKind::folderStack, "/home/u/D", {}, {}), std::nullopt,
         StackContentLayout::list, StackIconMode::stack},
        {"contents in another letter case", item(ItemKind::folderStack, "/home/u/D", {}, {{"contents", "True"}}),
         std::nullopt, StackContentLayout::list, StackIconMode::stack},
        {"contents of one folder named twice",
         item(ItemKind::folderStack, "/home/u/D", {"/home/u/D", ""}, {{"contents", "true"}}), "/home/u/D",
         StackContentLayout::automatic, StackIconMode::stack},
        {"contents of a folder given with dots and slashes",
         item(ItemKind::folderStack, "/home/u/./x/../D/", {}, {{"contents", "true"}}), "/home/u/D",
         StackContentLayout::automatic, StackIconMode::stack},
        {"contents of two folders", item(ItemKind::folderStack, "/home/u/D", {"/home/u/E"}, {{"contents", "true"}}),
         std::nullopt, StackContentLayout::list, StackIconMode::stack},
        {"contents of a relative path", item(ItemKind::folderStack, "u/D", {}, {{"contents", "true"}}), std::nullopt,
         StackContentLayout::list, StackIconMode::stack},
        {"contents of an application bundle", item(ItemKind::folderStack, "/opt/Tool.APP", {}, {{"contents", "true"}}),
         std::nullopt, StackContentLayout::list, StackIconMode::stack},
        {"stored choices", item(ItemKind::folder, "/d", {}, {{"layout", "grid"}, {"displayAs", "stack"}}), "/d",
         StackContentLayout::grid, StackIconMode::stack},
        {"choices in another letter case",
         item(ItemKind::folder, "/d", {}, Options{{"layout", "Grid"}, {"displayAs", "Stack"}}), "/d",
         StackContentLayout::automatic, StackIconMode::folder},
        {"an application", item(ItemKind::app, "/usr/share/applications/x.desktop", {}, {}), std::nullopt,
         StackContentLayout::list, StackIconMode::folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stackDirectory(c.item), c.directory);
        EXPECT_EQ(stackLayout(c.item), c.layout);
        EXPECT_EQ(stackIconMode(c.item), c.icon);
    }
}

TEST(StackOptions, TheLayoutShownFollowsTheCountAndTheEdge) {
    using L = StackContentLayout;
    // Automatic gives a fan only at the bottom edge and up to 10 entries; 11 entries there, or
    // another edge with even 0 or 1, give a grid. A stored fan ignores the count, as with 50
    // entries, but turns into a grid on the left and right edges.
    const struct {
        L stored;
        std::int64_t count;
        Edge edge;
        L shown;
    } cases[] = {
        {L::automatic, 10, Edge::bottom, L::fan}, {L::automatic, 11, Edge::bottom, L::grid},
        {L::automatic, 0, Edge::top, L::grid},    {L::automatic, 1, Edge::floating, L::grid},
        {L::fan, 50, Edge::bottom, L::fan},       {L::fan, 3, Edge::top, L::fan},
        {L::fan, 3, Edge::floating, L::fan},      {L::fan, 3, Edge::left, L::grid},
        {L::fan, 3, Edge::right, L::grid},        {L::grid, 1, Edge::bottom, L::grid},
        {L::list, 1, Edge::bottom, L::list},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.stored)) + " " + std::to_string(c.count) + " " +
                     std::string(rawValue(c.edge)));
        EXPECT_EQ(presented(c.stored, c.count, c.edge), c.shown);
    }
}

TEST(StackOptions, TheReadRequestTakesTheStoredSortOrTheDefaultOfItsMode) {
    const BrowserReadRequest folder = stackReadRequest(item(ItemKind::folder, "/d", {}, {{"reverse", "true"}}));
    EXPECT_EQ(folder.directory, "/d");
    EXPECT_EQ(folder.sort, "name");
    EXPECT_TRUE(folder.reverse);
    EXPECT_FALSE(folder.foldersFirst);
    // References are the target followed by the files, with the empty file left out. The text "1"
    // is not "true", so foldersFirst stays off.
    const BrowserReadRequest references =
        stackReadRequest(item(ItemKind::folderStack, "/a", {"", "/b"}, {{"hidden", "true"}, {"foldersFirst", "1"}}));
    EXPECT_EQ(references.directory, std::nullopt);
    EXPECT_EQ(references.references, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(references.sort, "manual");
    EXPECT_TRUE(references.hidden);
    EXPECT_FALSE(references.foldersFirst);
    EXPECT_EQ(stackReadRequest(item(ItemKind::folder, "/d", {}, {{"sort", "modified"}})).sort, "modified");

    // Equal requests hash alike, which the stack icon's cache relies on.
    BrowserReadRequest copy = references;
    EXPECT_EQ(std::hash<BrowserReadRequest>{}(copy), std::hash<BrowserReadRequest>{}(references));
    copy.references.push_back("/c");
    // Only the values are compared, not their hashes, because unequal requests may still share a
    // hash.
    EXPECT_NE(copy, references);
}

TEST(StackOptions, APathIsStandardizedByItsTextAlone) {
    // No such paths need to exist, as only the text is worked on. Going up from the root stays at
    // the root, so "/.." becomes "/", and doubled slashes count as one.
    const struct {
        const char* path;
        const char* standard;
    } cases[] = {
        {"/a/./b/../c/", "/a/c"}, {"//a//b", "/a/b"}, {"/..", "/"}, {"/", "/"}, {"/a/b/..", "/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(standardizedPath(c.path), c.standard) << c.path;
}

TEST(StackOptions, TheEnumerationsKeepTheirRawValuesInOrder) {
    EXPECT_EQ(rawValueTexts<StackIconMode>(), (std::array<std::string_view, 2>{"folder", "stack"}));
    EXPECT_EQ(rawValueTexts<StackContentLayout>(),
              (std::array<std::string_view, 4>{"automatic", "fan", "grid", "list"}));
    EXPECT_EQ(rawValueTexts<StackSortOption>(),
              (std::array<std::string_view, 6>{"name", "added", "created", "modified", "kind", "size"}));
    // "manual" is the default sort text of a request for references, yet it is no StackSortOption.
    // Code that parses a request's sort must therefore cope with an empty result.
    EXPECT_EQ(fromRawValue<StackSortOption>("manual"), std::nullopt);
}

}  // namespace
}  // namespace zavorovu
