#include "VeskaDock/browser/BrowserOpenWith.h"

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/browser/BrowserClipboard.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <gtest/gtest.h>

#include <map>

namespace veskadock {
namespace {

using zavorovu::L;
using Paths = std::vector<std::string>;

std::vector<std::string> urls(const Paths& paths) {
    std::vector<std::string> made;
    for (const auto& path : paths) made.push_back(BrowserClipboard::fileURL(path));
    return made;
}

TEST(BrowserOpenWith, TheCommonApplicationsAreThoseOfTheFirstEntryThatEveryOtherHas) {
    const std::string editor = "/usr/share/applications/editor.desktop",
                      viewer = "/usr/share/applications/viewer.desktop", player = "/opt/apps/player.desktop";
    const std::map<std::string, Paths> answers{
        // Repeats, a form that standardizes to the same entry, and something that is no file.
        {"/w/a.txt", {editor, "/usr/share/applications/./viewer.desktop", "https://example.com/app", viewer, player}},
        {"/w/b.txt", {player, editor}},
        {"/w/c.txt", {viewer, "/usr/share/../share/applications/editor.desktop"}},
        {"/w/nothing.bin", {}},
    };
    const auto resolve = [&](const std::string& path) { return answers.at(path); };
    const struct {
        Paths selection;
        Paths applications;
    } cases[] = {
        {{"/w/a.txt"}, {editor, viewer, player}},         {{"/w/a.txt", "/w/b.txt"}, {editor, player}},
        {{"/w/b.txt", "/w/a.txt"}, {player, editor}},     {{"/w/a.txt", "/w/c.txt"}, {editor, viewer}},
        {{"/w/a.txt", "/w/b.txt", "/w/c.txt"}, {editor}}, {{"/w/a.txt", "/w/nothing.bin"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserOpenWith::commonApplications(urls(c.selection), resolve), c.applications)
            << c.selection.size() << " " << c.selection.back();
    EXPECT_THROW(BrowserOpenWith::commonApplications({}, resolve), zavorovu::ConfigError);
    EXPECT_THROW(BrowserOpenWith::commonApplications(urls(Paths(129, "/w/a.txt")), resolve), zavorovu::ConfigError);
    EXPECT_THROW(BrowserOpenWith::commonApplications({"https://example.com/a.txt"}, resolve), zavorovu::ConfigError);
}

// The freedesktop order: the default, the added associations of each list unless that
// list or one before it removed them, then the entries that claim the type.
TEST(BrowserOpenWith, MimeappsListsOrderTheApplicationsOfAType) {
    const std::string user =
        "[Default Applications]\n"
        "text/plain=missing.desktop;viewer.desktop\n"
        "[Added Associations]\n"
        "text/plain=player.desktop;\n"
        "image/png=other.desktop\n"
        "[Removed Associations]\n"
        "text/plain=noisy.desktop\n";
    const std::string system =
        "[Default Applications]\n"
        "text/plain=editor.desktop\n"
        "[Added Associations]\n"
        "text/plain=noisy.desktop;shell.desktop\n";
    const auto installed = [](const std::string& id) { return id != "missing.desktop"; };
    const std::vector<MimeAssociations::List> lists{MimeAssociations::parse(user, "text/plain"),
                                                    MimeAssociations::parse(system, "text/plain")};
    EXPECT_EQ(lists[0].defaults, (Paths{"missing.desktop", "viewer.desktop"}));
    EXPECT_EQ(MimeAssociations::ordered(lists, {"editor.desktop", "noisy.desktop", "claims.desktop"}, installed),
              (Paths{"viewer.desktop", "player.desktop", "shell.desktop", "editor.desktop", "claims.desktop"}));
    EXPECT_EQ(MimeAssociations::ordered({}, {"b.desktop", "a.desktop"}, installed), (Paths{"b.desktop", "a.desktop"}));
}

TEST(BrowserOpenWith, TheCatalogTakesTheTypeThenTheKindsItBelongsTo) {
    using Entry = DesktopApplicationCatalog::Entry;
    DesktopApplicationCatalog catalog({Entry{"code.desktop", "/apps/code.desktop", {"text/x-csrc"}},
                                       Entry{"notes.desktop", "/apps/notes.desktop", {"text/plain", "text/x-csrc"}},
                                       Entry{"images.desktop", "/apps/images.desktop", {"image/png"}}},
                                      {"[Default Applications]\ntext/plain=notes.desktop\n"}, [](const std::string&) {
                                          return Paths{"text/x-csrc", "text/plain"};
                                      });
    EXPECT_EQ(catalog.applicationsFor("/w/main.c"), (Paths{"/apps/code.desktop", "/apps/notes.desktop"}));
}

class OpenWithTest : public ::testing::Test {
protected:
    // The failure the completion got, or none; the completion is called exactly once.
    std::optional<std::string> open(const Paths& paths, const std::string& application) {
        std::optional<std::string> outcome;
        int calls = 0;
        BrowserOpenWith::open(urls(paths), application, interaction, desktop.workspace(),
                              [&](std::optional<std::string> failure) {
                                  ++calls;
                                  outcome = std::move(failure);
                              });
        EXPECT_EQ(calls, 1);
        return outcome;
    }
    std::vector<std::string> opened() {
        std::vector<std::string> found;
        for (const auto& call : desktop.calls().calls())
            if (call.name == "openFiles") found.push_back(call.argument);
        return found;
    }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    std::string editor = "/usr/share/applications/Editor.DESKTOP";
    bool allowed = true;
    BrowserInteractionContext interaction{
        [this](BrowserNativeAction action, const std::vector<std::string>&, const std::optional<std::string>& target) {
            EXPECT_EQ(action, BrowserNativeAction::openApplication);
            EXPECT_TRUE(target.has_value());
            return allowed;
        }};
};

TEST_F(OpenWithTest, TheSelectionGoesToTheChosenEntryAndEveryRefusalIsTold) {
    desktop.install({editor, "org.example.Editor", "Editor"});
    EXPECT_EQ(open({"/w/a.txt", "/w/-b.txt"}, editor), std::optional<std::string>());
    EXPECT_EQ(opened(), Paths{editor + " /w/a.txt /w/-b.txt"});

    const struct {
        Paths selection;
        std::string application;
        bool allowed;
        std::string failure;
    } refusals[] = {
        {{"/w/a.txt"}, editor, false, L("当前环境不能打开这些项目")},
        {{}, editor, true, L("当前环境不能打开这些项目")},
        {{"/w/a.txt"}, "/usr/bin/editor", true, L("请选择应用")},
        {{"/w/a.txt"}, "editor.desktop", true, L("请选择应用")},
        {{"/w/a.txt"}, "/usr/share/applications/gone.desktop", true, L("无法启动所选应用")},
    };
    for (const auto& refusal : refusals) {
        allowed = refusal.allowed;
        EXPECT_EQ(open(refusal.selection, refusal.application), std::optional<std::string>(refusal.failure))
            << refusal.application;
    }
    EXPECT_EQ(opened().size(), 2u) << "only the entry that is not installed was asked for";
}

TEST_F(OpenWithTest, AFolderOpensWithTheGivenApplicationThenTheFolderAppThenTheDesktopsHandler) {
    const std::string files = "/usr/share/applications/files.desktop", mine = "/usr/share/applications/mine.desktop";
    desktop.install({files, "org.example.Files", "Files"});
    desktop.install({mine, "org.example.Mine", "Mine"});
    BrowserOpenWith::openFolder("/w/docs", files, {{"folderApp", mine}}, desktop.workspace());
    BrowserOpenWith::openFolder("/w/docs", std::string(), {{"folderApp", mine}}, desktop.workspace());
    BrowserOpenWith::openFolder("/w/docs", std::nullopt, {{"folderApp", ""}}, desktop.workspace());
    EXPECT_EQ(opened(), (Paths{files + " /w/docs", mine + " /w/docs", " /w/docs"}));
}

}  // namespace
}  // namespace veskadock
