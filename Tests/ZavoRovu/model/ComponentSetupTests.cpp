/*
 * Checks how ComponentSetup::prepared turns a dock item as entered into the one to be kept, or
 * refuses it with a ConfigError. Names are trimmed, shortened and defaulted for the kinds tried
 * here, while links also get a normalised target and may take their name from the host. Accepted
 * items are inspected through the returned copy, and refused ones through refusal, which turns the
 * exception into its message.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ComponentSetup.h"
#include "ZavoRovu/model/ConfigError.h"

#include <optional>
#include <string>

using namespace zavorovu;

namespace {

DockItem makeItem(ItemKind kind, std::optional<std::string> name, std::string target) {
    SequentialUuidGenerator uuids;
    return DockItem(kind, std::move(name), std::move(target), ItemsMode::separate, uuids);
}

// Returns "(accepted)" when nothing is thrown, so a missing refusal shows up as a text mismatch.
// Exceptions other than ConfigError pass through and fail the test.
std::string refusal(const DockItem& item) {
    try {
        ComponentSetup::prepared(item);
    } catch (const ConfigError& error) {
        return error.message();
    }
    return "(accepted)";
}

const std::string linkMessage = "请输入有效网页地址，例如 https://www.example.com";

}  // namespace

TEST(ComponentSetup, NamesAreTrimmedCutAndDefaulted) {
    const std::string long130(130, 'n');
    EXPECT_EQ(ComponentSetup::prepared(makeItem(ItemKind::app, long130, "/A.app")).name, std::string(120, 'n'));
    // Cut by user-perceived characters, never inside one.
    std::string flags;
    // One flag is two code points and 8 bytes in UTF-8, so 125 flags must shrink to 120 flags, or
    // 960 bytes. Counting code points would keep only 60 flags.
    for (int i = 0; i < 125; ++i) flags += "🇩🇪";
    const auto cut = ComponentSetup::prepared(makeItem(ItemKind::file, flags, "/f")).name;
    EXPECT_EQ(cut.size(), 120u * std::string("🇩🇪").size());
    // Trimming covers Unicode spaces such as U+3000, not just ASCII ones.
    EXPECT_EQ(ComponentSetup::prepared(makeItem(ItemKind::file, "  \n Notes\u3000", "/f")).name, "Notes");
    // A name of nothing but whitespace is empty once trimmed and gets the kind's localized title.
    EXPECT_EQ(ComponentSetup::prepared(makeItem(ItemKind::trash, " \t ", "")).name, L("Trash"));
    EXPECT_EQ(ComponentSetup::prepared(makeItem(ItemKind::app, "", "/A.app")).name, L("App"));
}

TEST(ComponentSetup, FolderStackNeedsAFolderOrFiles) {
    auto withFiles = makeItem(ItemKind::folderStack, "Stack", "");
    // Files alone are enough, even with an empty target.
    withFiles.files = {"/Users/me/a.txt"};
    EXPECT_EQ(ComponentSetup::prepared(withFiles).files, withFiles.files);
    EXPECT_NO_THROW(ComponentSetup::prepared(makeItem(ItemKind::folderStack, "Stack", "/Users/me/Downloads")));
    EXPECT_EQ(refusal(makeItem(ItemKind::folderStack, "Stack", "")), "请先选择至少一个文件夹");
}

TEST(ComponentSetup, LinksAreNormalisedAndNamedAfterTheirHost) {
    struct Case {
        const char* name;  // nullptr: the kind's title
        const char* target;
        const char* preparedTarget;
        const char* preparedName;
    };
    // A missing scheme becomes https, and scheme and host are lowercased. The host becomes the
    // name when the given one is empty or, once trimmed, just the kind's title, as with "  Link
    // ". An international host is stored as punycode but named in its readable form, and an IPv6
    // name loses its brackets and port.
    const Case cases[] = {
        {nullptr, "example.com/path", "https://example.com/path", "example.com"},
        {nullptr, "  http://Example.com/a?b#c \n", "http://example.com/a?b#c", "example.com"},
        {nullptr, "HTTPS://WWW.Example.org", "https://www.example.org", "www.example.org"},
        {"", "bücher.example", "https://xn--bcher-kva.example", "bücher.example"},
        {nullptr, "[2001:db8::1]:8080/x", "https://[2001:db8::1]:8080/x", "2001:db8::1"},
        {"My site", "example.com", "https://example.com", "My site"},
        {"  Link  ", "example.com", "https://example.com", "example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto item =
            makeItem(ItemKind::link, c.name ? std::optional<std::string>(c.name) : std::nullopt, c.target);
        const auto result = ComponentSetup::prepared(item);
        EXPECT_EQ(result.target, c.preparedTarget);
        EXPECT_EQ(result.name, c.preparedName);
        EXPECT_EQ(result.id, item.id);
    }
}

TEST(ComponentSetup, InvalidLinksAreRefusedAndTheItemIsUnchanged) {
    // Covers spaces, schemes other than http and https, missing hosts, user names or passwords,
    // and malformed hosts.
    for (const char* target :
         {"exa mple.com", "https://example.com/a b", "ftp://example.com", "file:///etc/passwd", "javascript://alert(1)",
          "https://", "https:///path", "", "   ", "https://user@example.com", "https://user:pw@example.com/",
          "user:pw@example.com", "mailto:someone@example.com", "https://exa%mple.com", "https://[::1",
          "example.com/redirect?to=https://other.example"}) {
        SCOPED_TRACE(target);
        const auto item = makeItem(ItemKind::link, "Mine", target);
        const auto before = item;
        EXPECT_EQ(refusal(item), linkMessage);
        EXPECT_EQ(item, before);
    }
}

TEST(ComponentSetup, OtherKindsOnlyGetTheirNamePrepared) {
    // Spaces around a path can belong to it, so the target must come back untouched while the name
    // is trimmed.
    auto item = makeItem(ItemKind::file, " Report ", "  /path with spaces/ ");
    item.options["hidden"] = "true";
    const auto result = ComponentSetup::prepared(item);
    EXPECT_EQ(result.name, "Report");
    EXPECT_EQ(result.target, item.target);
    EXPECT_EQ(result.options, item.options);
}
