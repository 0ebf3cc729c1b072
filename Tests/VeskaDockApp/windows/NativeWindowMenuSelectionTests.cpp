/*
 * Tests the choice of a menu command on records written by hand, with no desktop or Accessibility
 * tree. One helper builds the records and another turns a choice or its failure into a string, so
 * a single table covers both. The last test covers the listing of profiles and the lookup of
 * applications by identifier.
 */
#include "VeskaDock/windows/NativeWindowMenuSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskadock {
namespace {

using Kind = NativeWindowMenuRequest::Kind;

// Braced initialization runs from left to right, so the title is built from nativeID before the
// next element moves it away. Putting the title after that move could leave it without the
// identifier.
NativeWindowMenuRecord record(std::string id, std::string nativeID, std::string key, int modifiers,
                              bool enabled = true) {
    return NativeWindowMenuRecord{std::move(id),  "Title " + nativeID, std::move(nativeID),
                                  std::move(key), modifiers,           enabled};
}

// The id of the chosen record, or the failure's text.
std::string chosen(const std::vector<NativeWindowMenuRecord>& records, NativeWindowApplication::Kind kind,
                   NativeWindowMenuRequest request) {
    // The identifier is "app" for both kinds, so the choice has to rest on the kind.
    try {
        return nativeWindowMenuSelection::choose(records, NativeWindowApplication{"app", kind}, request).id;
    } catch (const NativeWindowMenuError& error) {
        return text(error.failure());
    }
}

TEST(NativeWindowMenuSelectionTest, ChoosesTheOneEnabledCommandARequestMeans) {
    const auto safari = NativeWindowApplication::Kind::safari;
    const auto notion = NativeWindowApplication::Kind::notion;
    const NativeWindowMenuRequest normal{Kind::normal};
    const NativeWindowMenuRequest privateWindow{Kind::privateWindow};
    // Modifiers 0 stand for Command alone and 1 for Shift-Command. Items 0/1 and 0/2 share
    // Shift-Command-N, so the key by itself could not settle a private window.
    const std::vector<NativeWindowMenuRecord> safariMenu{
        record("0/0", "NewWindow", "n", 0), record("0/1", "NewPrivateWindow", "N", 1),
        record("0/2", "OtherShift", "n", 1), record("0/0/0", "NewWindow?Work", "", -1),
        record("0/0/1", "NewWindow?Old", "", -1, false)};
    struct Case {
        const char* name;
        std::vector<NativeWindowMenuRecord> records;
        NativeWindowApplication::Kind kind;
        NativeWindowMenuRequest request;
        std::string expected;
    };
    // The kind changes what the same key means: of 0/0 with modifiers 0 and 0/1 with modifiers 1,
    // Notion's plain window takes 0/1, where Safari would take 0/0. Letter case does not matter,
    // as both "n" and "N" match. A profile that cannot be used gives changed, since it was offered
    // earlier, while a missing plain or private command gives missingCommand.
    const std::vector<Case> cases{
        {"a plain window: Command-N", safariMenu, safari, normal, "0/0"},
        {"private: the item named so wins over another Shift-Command-N", safariMenu, safari, privateWindow, "0/1"},
        {"private: by key when no item is named so",
         {record("0/0", "NewWindow", "n", 0), record("0/2", "", "N", 1)},
         safari,
         privateWindow,
         "0/2"},
        {"a profile by its identifier", safariMenu, safari, {Kind::profile, "NewWindow?Work"}, "0/0/0"},
        {"a disabled profile is gone",
         safariMenu,
         safari,
         {Kind::profile, "NewWindow?Old"},
         text(NativeWindowMenuFailure::changed)},
        {"Notion's New Window is Shift-Command-N",
         {record("0/0", "", "n", 0), record("0/1", "", "n", 1)},
         notion,
         normal,
         "0/1"},
        {"Notion has no private window", safariMenu, notion, privateWindow,
         text(NativeWindowMenuFailure::missingCommand)},
        {"Notion has no profiles",
         safariMenu,
         notion,
         {Kind::profile, "NewWindow?Work"},
         text(NativeWindowMenuFailure::missingCommand)},
        {"the only Command-N is disabled",
         {record("0/0", "NewWindow", "n", 0, false)},
         safari,
         normal,
         text(NativeWindowMenuFailure::missingCommand)},
        {"two Command-N items",
         {record("0/0", "A", "N", 0), record("0/1", "B", "N", 0)},
         safari,
         normal,
         text(NativeWindowMenuFailure::ambiguous)},
        {"unknown modifiers are never a match by key",
         {record("0/0", "", "n", -1)},
         safari,
         normal,
         text(NativeWindowMenuFailure::missingCommand)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chosen(c.records, c.kind, c.request), c.expected);
    }
}

TEST(NativeWindowMenuSelectionTest, ProfileCommandsFoundTwiceVanishAndTheApplicationsAreKnownExactly) {
    // NewWindow has no profile part, both entries for A go because they share an identifier, and C
    // is disabled, which leaves B.
    const auto found = nativeWindowMenuSelection::profiles(
        {record("0/0", "NewWindow", "n", 0), record("0/0/0", "NewWindow?A", "", -1),
         record("0/0/1", "NewWindow?B", "", -1), record("0/0/2", "NewWindow?A", "", -1),
         record("0/0/3", "NewWindow?C", "", -1, false)});
    // An ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().nativeID, "NewWindow?B");

    EXPECT_EQ(NativeWindowApplication::at("notion.id")->kind, NativeWindowApplication::Kind::notion);
    EXPECT_EQ(NativeWindowApplication::at("com.apple.SafariTechnologyPreview")->kind,
              NativeWindowApplication::Kind::safari);
    // Identifiers are compared with their case: a small s in "safari" is enough for no match.
    EXPECT_FALSE(NativeWindowApplication::at("com.apple.safari"));
    EXPECT_FALSE(NativeWindowApplication::at(std::nullopt));
}

}  // namespace
}  // namespace veskadock
