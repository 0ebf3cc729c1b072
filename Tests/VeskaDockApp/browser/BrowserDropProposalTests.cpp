#include "VeskaDock/browser/BrowserDropProposal.h"

#include <gtest/gtest.h>

namespace veskadock {
namespace {

using zavorovu::BrowserEntry;
using zavorovu::BrowserReferenceInsertion;

BrowserEntry entry(const std::string& path, bool folder) {
    BrowserEntry made;
    made.path = path;
    made.name = path.substr(path.rfind('/') + 1);
    made.directory = folder;
    return made;
}

std::string url(const std::string& path) { return "file://" + path; }

// Folder entries: a folder never goes into itself or into a folder below it, a sibling
// whose name begins with its name takes it, and links are looked through for that test
// while the target stays the path listed. A drop "on" a file is one before it.
TEST(BrowserDropProposalTest, FolderEntriesTakeDropsUnlessTheyLieInsideWhatIsDropped) {
    const std::vector<BrowserEntry> entries{entry("/A", true), entry("/A/B", true), entry("/A/Bc", true),
                                            entry("/A/link", true), entry("/A/f.txt", false)};
    BrowserDropSite site{entries};
    // The link leads to /A/B.
    site.resolve = [](const std::string& path) { return path == "/A/link" ? std::string("/A/B") : path; };
    const BrowserDropProposal intoFolder{std::string("/A"), std::nullopt, BrowserDropOperation::copy, true};
    const BrowserDropProposal beside{std::nullopt, std::nullopt, BrowserDropOperation::copy, false};
    const struct {
        const char* name;
        std::string dropped;
        long index;
        bool on;
        std::optional<BrowserDropProposal> expected;
    } cases[] = {
        {"/A on /A", "/A", 0, true, std::nullopt},
        {"/A on /A/B", "/A", 1, true, std::nullopt},
        {"/A/B on /A", "/A/B", 0, true, intoFolder},
        {"/A/B on /A/Bc", "/A/B", 2, true,
         BrowserDropProposal{std::string("/A/Bc"), std::nullopt, BrowserDropOperation::copy, true}},
        {"/A/B on a link to itself", "/A/B", 3, true, std::nullopt},
        {"/A/x on the link: the listed path", "/A/x", 3, true,
         BrowserDropProposal{std::string("/A/link"), std::nullopt, BrowserDropOperation::copy, true}},
        {"on a file: before it", "/tmp/x", 4, true, beside},
        {"before a folder", "/A", 0, false, beside},
        {"after the last", "/tmp/x", 5, false, beside},
        {"past the end", "/tmp/x", 6, false, std::nullopt},
        {"before the first", "/tmp/x", -1, false, std::nullopt},
    };
    for (const auto& [name, dropped, index, on, expected] : cases)
        EXPECT_EQ(dropProposal({url(dropped)}, index, on, false, site), expected) << name;
}

// The batch: 1 to 128 local files, else refused.
TEST(BrowserDropProposalTest, OnlyOneToAHundredAndTwentyEightLocalFilesAreTaken) {
    const std::vector<BrowserEntry> entries{entry("/A", true)};
    const BrowserDropSite site{entries};
    EXPECT_FALSE(dropProposal({}, 0, false, false, site));
    EXPECT_FALSE(dropProposal({"file://elsewhere/x"}, 0, false, false, site));
    EXPECT_FALSE(dropProposal({"https://example.org/x"}, 0, false, false, site));
    std::vector<std::string> many;
    for (int index = 0; index < 128; ++index) many.push_back(url("/tmp/f" + std::to_string(index)));
    EXPECT_TRUE(dropProposal(many, 0, false, false, site));
    many.push_back(url("/tmp/last"));
    EXPECT_FALSE(dropProposal(many, 0, false, false, site));
}

// A reference list inserts before the entry at the index, after the last one at the end,
// at the end of an empty list; a drag within it moves and may only carry what it lists.
TEST(BrowserDropProposalTest, AReferenceListInsertsAtTheDropPosition) {
    const std::vector<BrowserEntry> three{entry("/r/a", false), entry("/r/b", false), entry("/r/c", false)};
    const std::vector<BrowserEntry> none;
    const auto referenceSite = [](const std::vector<BrowserEntry>& entries) {
        BrowserDropSite site{entries};
        site.referenceMode = true;
        site.inserts = true;
        return site;
    };
    const auto proposal = [](std::optional<BrowserReferenceInsertion> at, BrowserDropOperation operation) {
        return BrowserDropProposal{std::nullopt, std::move(at), operation, false};
    };
    const BrowserDropOperation copy = BrowserDropOperation::copy, move = BrowserDropOperation::move;
    EXPECT_EQ(dropProposal({url("/x")}, 0, false, false, referenceSite(three)),
              proposal(BrowserReferenceInsertion::before("/r/a"), copy));
    EXPECT_EQ(dropProposal({url("/x")}, 1, true, false, referenceSite(three)),
              proposal(BrowserReferenceInsertion::before("/r/b"), copy));
    EXPECT_EQ(dropProposal({url("/x")}, 3, false, false, referenceSite(three)),
              proposal(BrowserReferenceInsertion::after("/r/c"), copy));
    EXPECT_EQ(dropProposal({url("/x")}, 0, false, false, referenceSite(none)),
              proposal(BrowserReferenceInsertion::end(), copy));
    EXPECT_EQ(dropProposal({url("/r/c")}, 0, false, true, referenceSite(three)),
              proposal(BrowserReferenceInsertion::before("/r/a"), move))
        << "a reorder within the list";
    EXPECT_FALSE(dropProposal({url("/r/c"), url("/x")}, 0, false, true, referenceSite(three)))
        << "a drag within the list that carries a file it does not list";
    BrowserDropSite appending = referenceSite(three);
    appending.inserts = false;
    EXPECT_EQ(dropProposal({url("/x")}, 1, false, false, appending), proposal(std::nullopt, copy));
}

// What the browser lets drops do now is asked every time; none refuses them all, on a
// folder entry too, where the proposal is a copy whatever the browser would do.
TEST(BrowserDropProposalTest, TheBrowsersOperationVetoesEveryDrop) {
    const std::vector<BrowserEntry> entries{entry("/A", true), entry("/f", false)};
    BrowserDropOperation now = BrowserDropOperation::none;
    BrowserDropSite site{entries};
    site.operation = [&] { return now; };
    EXPECT_FALSE(dropProposal({url("/x")}, 0, true, false, site));
    EXPECT_FALSE(dropProposal({url("/x")}, 1, false, false, site));
    now = BrowserDropOperation::move;
    EXPECT_EQ(dropProposal({url("/x")}, 0, true, false, site)->operation, BrowserDropOperation::copy);
    EXPECT_EQ(dropProposal({url("/x")}, 1, false, false, site)->operation, BrowserDropOperation::move);
}

}  // namespace
}  // namespace veskadock
