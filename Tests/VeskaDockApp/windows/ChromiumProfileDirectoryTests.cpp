/*
 * Builds a browser's data folder in a temporary directory and checks how profiles are found,
 * chosen and turned into launch arguments. Tests write folders and a state file, then ask a fresh
 * reader for the inventory, so each answer comes from what is on disk at that moment. Failures
 * arrive as exceptions carrying a reason, which failureOf() turns into a comparable value. The
 * later tests follow the path from inventory to preferred profile to arguments, and the second
 * check of those arguments against the disk.
 */
#include "VeskaDock/windows/ChromiumProfileDirectory.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace veskadock {
namespace {

class ChromiumProfileDirectoryTest : public ::testing::Test {
protected:
    std::string config() const { return directory.path().toStdString() + "/config"; }
    std::string home() const { return directory.path().toStdString() + "/home"; }
    // Must match chrome.relativeRoot below the config folder, or the reader would look somewhere
    // other than where the helpers write.
    std::string data() const { return config() + "/google-chrome"; }
    void profileFolder(const std::string& id) { std::filesystem::create_directories(data() + "/" + id); }
    // Replaces any earlier state, so one test can run through many texts. Binary mode keeps the
    // bytes exact, which the size limit and encoding cases depend on.
    void state(const std::string& text) {
        std::filesystem::create_directories(data());
        std::ofstream(data() + "/Local State", std::ios::binary) << text;
    }
    ChromiumProfileDirectory reader() const { return ChromiumProfileDirectory(config(), home()); }
    // Other exception types pass through and fail the test on their own. When nothing is thrown
    // the failure is already recorded, so a caller that expects unsupported cannot pass by way of
    // the returned value.
    BrowserProfileFailure failureOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const BrowserProfileError& error) {
            return error.failure();
        }
        ADD_FAILURE() << "no failure";
        return BrowserProfileFailure::unsupported;
    }

    QTemporaryDir directory;
    const ChromiumBrowser chrome = *ChromiumBrowser::matching("google-chrome.desktop");
    const ChromiumProfileDirectory::Identify identifiesChrome = [](const std::string&) {
        return std::optional<std::string>("google-chrome.desktop");
    };
};

// Matching is case-sensitive: "Google-Chrome.desktop" finds nothing. The private argument differs
// by browser family, and a Flatpak browser keeps its data under the home folder's .var/app instead
// of the config folder.
TEST_F(ChromiumProfileDirectoryTest, TheTableNamesEachBrowserExactlyAndItsPrivateArgument) {
    EXPECT_EQ(chrome.relativeRoot, "google-chrome");
    EXPECT_EQ(ChromiumBrowser::matching("Google-Chrome.desktop"), std::nullopt);
    EXPECT_EQ(ChromiumBrowser::matching("microsoft-edge-beta.desktop")->privateArgument(), "--inprivate");
    EXPECT_EQ(ChromiumBrowser::matching("com.microsoft.Edge.desktop")->privateArgument(), "--inprivate");
    EXPECT_EQ(ChromiumBrowser::matching("vivaldi-stable.desktop")->privateArgument(), "--incognito");
    const auto flatpak = ChromiumBrowser::matching("com.brave.Browser.desktop");
    ASSERT_TRUE(flatpak);
    EXPECT_EQ(reader().dataFolder(*flatpak), home() + "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser");
}

// An id becomes both a folder name and part of a command-line argument. Separators, a leading dot
// or dash, control characters and invisible ones such as U+200D are refused, as are two reserved
// profile names. A length of 128 characters passes and 129 does not.
TEST_F(ChromiumProfileDirectoryTest, AFolderNameIsValidOnlyWhenItCannotLeadAnywhereElse) {
    const std::string long128(128, 'a');
    for (const std::string& good : {std::string("Default"), std::string("Profile 2"), long128})
        EXPECT_TRUE(ChromiumProfileDirectory::validID(good)) << good;
    for (const std::string& bad : {std::string(), std::string(".hidden"), std::string("-flag"),
                                   std::string("Guest Profile"), std::string("System Profile"), std::string("a/b"),
                                   std::string("a\\b"), std::string("a\tb"), std::string("a\u200Db"), long128 + "a"})
        EXPECT_FALSE(ChromiumProfileDirectory::validID(bad)) << bad;
}

TEST_F(ChromiumProfileDirectoryTest, ReadsTheUsableProfilesSortedByName) {
    for (const char* id : {"Default", "Profile 1", "Profile 2", "Profile 3", "Ephemeral", "Omitted", "Escaped"})
        profileFolder(id);
    // The empty folder has to go first, since symlink() fails if the name is taken. "Escaped" then
    // exists but leads out of the data folder.
    std::filesystem::remove(data() + "/Escaped");
    std::filesystem::create_directories(directory.path().toStdString() + "/outside");
    ASSERT_EQ(::symlink((directory.path().toStdString() + "/outside").c_str(), (data() + "/Escaped").c_str()), 0);
    // Four of the eight entries drop out: "Ephemeral" and "Omitted" by their flags, "Escaped" by
    // its link and "Missing" because it has no folder. A null name falls back to the id, and a
    // blank name for "Default" to the label for the default profile.
    state(R"({"profile":{"last_used":"Profile 2","info_cache":{
        "Default":{"name":" \n "},
        "Profile 1":{"name":"Work 10"},
        "Profile 2":{"name":"Work 9","is_ephemeral":false},
        "Profile 3":{"name":null},
        "Ephemeral":{"name":"E","is_ephemeral":true},
        "Omitted":{"name":"O","is_omitted":true},
        "Escaped":{"name":"X"},
        "Missing":{"name":"M"}}}})");
    const auto inventory = reader().inventory(chrome);
    std::vector<std::string> ids, names;
    for (const auto& profile : inventory.profiles) {
        ids.push_back(profile.id);
        names.push_back(profile.name);
    }
    // Sorted by the displayed name with digits compared as numbers: "Work 9" comes before "Work
    // 10", which a plain character comparison would reverse.
    EXPECT_EQ(ids, (std::vector<std::string>{"Profile 3", "Profile 2", "Profile 1", "Default"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Profile 3", "Work 9", "Work 10", "默认配置档案"}));
    EXPECT_EQ(inventory.lastUsed, "Profile 2");
    EXPECT_EQ(inventory.preferred().id, "Profile 2");
}

// One malformed value makes the whole inventory unavailable instead of just skipping its entry.
// Absent and null names are accepted elsewhere in these tests, but a number as a name is not.
TEST_F(ChromiumProfileDirectoryTest, AStateFileIsUsedWholeOrNotAtAll) {
    profileFolder("Default");
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not JSON", "{profile"},
        {"no profile", R"({"other":1})"},
        {"no info_cache", R"({"profile":{"last_used":"Default"}})"},
        {"a string for a boolean", R"({"profile":{"info_cache":{"Default":{"is_omitted":"yes"}}}})"},
        {"a number for a name", R"({"profile":{"info_cache":{"Default":{"name":3}}}})"},
        {"an array for an entry", R"({"profile":{"info_cache":{"Default":[]}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state(c.text);
        EXPECT_EQ(failureOf([&] { reader().inventory(chrome); }), BrowserProfileFailure::unavailable);
    }
    // 4 MiB is read; one byte more is not.
    std::string exact = R"({"profile":{"info_cache":{"Default":{"name":"Me"}}},"pad":")";
    // The 2 leaves room for the closing quote and brace. The opening text has 59 characters, so
    // 4194304 - 59 - 2 = 4194243 letters of padding bring the file exactly to the limit.
    exact += std::string(ChromiumProfileDirectory::stateLimit - exact.size() - 2, 'a') + "\"}";
    ASSERT_EQ(exact.size(), static_cast<std::size_t>(ChromiumProfileDirectory::stateLimit));
    state(exact);
    EXPECT_EQ(reader().inventory(chrome).profiles.size(), 1u);
    // A trailing space is still valid JSON, so the size alone can cause this refusal.
    state(exact + " ");
    EXPECT_EQ(failureOf([&] { reader().inventory(chrome); }), BrowserProfileFailure::unavailable);
    // A link out of the data folder is refused, even to a good file.
    const std::string outside = directory.path().toStdString() + "/Local State";
    std::ofstream(outside) << R"({"profile":{"info_cache":{"Default":{}}}})";
    // Clears the name for the link. The target holds a valid state, so the refusal comes from
    // where the link leads and not from the content.
    std::filesystem::remove(data() + "/Local State");
    ASSERT_EQ(::symlink(outside.c_str(), (data() + "/Local State").c_str()), 0);
    EXPECT_EQ(failureOf([&] { reader().inventory(chrome); }), BrowserProfileFailure::unavailable);
}

// Only the profiles are decoded, yet the whole file must be JSON: anything else in it that is
// not spoils it too, and a file nested past any real one is refused without recursing into it.
TEST_F(ChromiumProfileDirectoryTest, TheWholeStateFileIsCheckedThoughOnlyItsProfilesAreDecoded) {
    profileFolder("Default");
    const std::string good = R"({"profile":{"info_cache":{"Default":{"name":"Me"}}}})";
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"other members of every kind",
         R"({"a":[1,-0.5e+3,true,false,null,{"b":"\u00e9\ud83d\ude00\n"}],)" + good.substr(1), true},
        {"a byte-order mark and white space", "\xEF\xBB\xBF \n" + good + "\r\n", true},
        {"the key written with an escape", R"({"pro\u0066ile":{"info_cache":{"Default":{"name":"Me"}}}})", true},
        {"the last of two profile members counts", R"({"profile":{},)" + good.substr(1), true},
        {"text after the object", good + "x", false},
        {"a trailing comma elsewhere", R"({"a":[1,],)" + good.substr(1), false},
        {"a lone surrogate elsewhere", R"({"a":"\udc00",)" + good.substr(1), false},
        {"a raw line break in a string", "{\"a\":\"x\ny\"," + good.substr(1), false},
        {"a leading zero", R"({"a":01,)" + good.substr(1), false},
        {"bytes that are not UTF-8", "{\"a\":\"\xFF\"," + good.substr(1), false},
        {"a string for the profile", R"({"profile":"Default"})", false},
        {"nested past any state file",
         "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "," + good.substr(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state(c.text);
        if (c.readable) {
            // Catching the refusal here reports its text under the case's name and lets the
            // remaining cases run.
            try {
                const auto inventory = reader().inventory(chrome);
                ASSERT_EQ(inventory.profiles.size(), 1u);
                EXPECT_EQ(inventory.profiles.front().name, "Me");
            } catch (const BrowserProfileError& error) {
                ADD_FAILURE() << "refused: " << text(error.failure());
            }
        } else {
            EXPECT_EQ(failureOf([&] { reader().inventory(chrome); }), BrowserProfileFailure::unavailable);
        }
    }
}

// The third constructor argument is a root that must not be read. The reader gets the same folder
// under a different path, so comparing the paths as written would miss it; they have to be
// compared after links are resolved.
TEST_F(ChromiumProfileDirectoryTest, TheRefusedRootIsNeverReadEvenThroughALink) {
    profileFolder("Default");
    state(R"({"profile":{"info_cache":{"Default":{}}}})");
    const std::string link = directory.path().toStdString() + "/linked-config";
    ASSERT_EQ(::symlink(config().c_str(), link.c_str()), 0);
    // The data folder reached through a link is the refused one.
    const ChromiumProfileDirectory guarded(link, home(), config());
    EXPECT_EQ(failureOf([&] { guarded.inventory(chrome); }), BrowserProfileFailure::unavailable);
    // The counterpart: with an unrelated refused root the same files are read, so the refusal
    // above is due to the root and not to the state.
    const ChromiumProfileDirectory other(config(), home(), directory.path().toStdString() + "/elsewhere");
    EXPECT_EQ(other.inventory(chrome).profiles.size(), 1u);
}

TEST_F(ChromiumProfileDirectoryTest, ThePreferredProfileIsTheLastUsedOrTheOnlyChoice) {
    const ChromiumProfile standard{"Default", "Me"}, work{"Profile 1", "Work"};
    struct Case {
        const char* name;
        ChromiumProfileInventory inventory;
        std::optional<std::string> expected;
    };
    // A last used profile that is listed wins, and one that is named but not listed is an error
    // without fallback. A missing or empty value, or "System Profile", counts as no last used
    // profile: then "Default" is taken, or else the sole profile. With several others or none, the
    // user has to choose.
    const std::vector<Case> cases = {
        {"last used listed", {{standard, work}, "Profile 1"}, "Profile 1"},
        {"last used omitted, no fallback", {{standard, work}, "Profile 9"}, std::nullopt},
        {"no last used: Default", {{work, standard}, std::nullopt}, "Default"},
        {"empty last used: Default", {{work, standard}, ""}, "Default"},
        {"System Profile: Default", {{work, standard}, "System Profile"}, "Default"},
        {"the only one", {{work}, std::nullopt}, "Profile 1"},
        {"two without Default", {{work, ChromiumProfile{"Profile 2", "B"}}, std::nullopt}, std::nullopt},
        {"none", {{}, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected)
            EXPECT_EQ(c.inventory.preferred().id, *c.expected);
        else
            EXPECT_EQ(failureOf([&] { c.inventory.preferred(); }), BrowserProfileFailure::chooseProfile);
    }
    // A title gets a suffix only when another profile in the list has the same name. Of the two
    // called "Me", the default one is marked as the default and the other shows its id; "You"
    // stays as it is.
    const std::vector<ChromiumProfile> same{{"Default", "Me"}, {"Profile 1", "Me"}, {"Profile 2", "You"}};
    EXPECT_EQ(same[0].menuTitle(same), "Me（默认）");
    EXPECT_EQ(same[1].menuTitle(same), "Me（Profile 1）");
    EXPECT_EQ(same[2].menuTitle(same), "You");
}

TEST_F(ChromiumProfileDirectoryTest, ArgumentsAreBuiltAndCheckedAgainAgainstTheDisk) {
    profileFolder("Default");
    profileFolder("Profile 1");
    state(R"({"profile":{"last_used":"Default","info_cache":{"Default":{"name":"Me"},"Profile 1":{"name":"Work"}}}})");
    // The profile is looked up by id, so the outdated name does no harm. The private argument
    // comes last and is the one of this browser.
    const auto made = reader().arguments("/x/chrome.desktop", chrome, ChromiumProfile{"Profile 1", "old name"}, true,
                                         identifiesChrome);
    EXPECT_EQ(made, (std::vector<std::string>{"--new-window", "--profile-directory=Profile 1", "--incognito"}));
    // With no profile given the last used one is taken, and an ordinary window gets no third
    // argument.
    EXPECT_EQ(reader().arguments("/x/chrome.desktop", chrome, std::nullopt, false, identifiesChrome),
              (std::vector<std::string>{"--new-window", "--profile-directory=Default"}));
    EXPECT_NO_THROW(reader().revalidate("/x/chrome.desktop", chrome, made, identifiesChrome));
    // Another browser at the same path.
    const ChromiumProfileDirectory::Identify vivaldi = [](const std::string&) {
        return std::optional<std::string>("vivaldi-stable.desktop");
    };
    EXPECT_EQ(failureOf([&] { reader().arguments("/x/chrome.desktop", chrome, std::nullopt, false, vivaldi); }),
              BrowserProfileFailure::unsupported);
    // Each list departs from a valid one in one respect: an extra argument, the private argument
    // of another browser family, an invalid profile id, and a different first argument. The
    // arguments must have exactly the shape arguments() produces.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--new-window", "--profile-directory=Profile 1", "--incognito", "x"},
          std::vector<std::string>{"--new-window", "--profile-directory=Profile 1", "--inprivate"},
          std::vector<std::string>{"--new-window", "--profile-directory=.hidden"},
          std::vector<std::string>{"--new-tab", "--profile-directory=Default"}})
        EXPECT_EQ(failureOf([&] { reader().revalidate("/x/chrome.desktop", chrome, bad, identifiesChrome); }),
                  BrowserProfileFailure::changed);
    // The profile's folder went since the arguments were made.
    std::filesystem::remove_all(data() + "/Profile 1");
    // The arguments are still well formed and the state file still lists "Profile 1", so only the
    // look at its folder reveals the change. That is reported as changed, not as unavailable.
    EXPECT_EQ(failureOf([&] { reader().revalidate("/x/chrome.desktop", chrome, made, identifiesChrome); }),
              BrowserProfileFailure::changed);
}

}  // namespace
}  // namespace veskadock
