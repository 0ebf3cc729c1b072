#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "Platform/Bundle.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/ExecLine.h"

namespace veskadock {
namespace {

// The entry that registers the application as the handler of its URL scheme, as it is
// installed.
std::string entryText() {
    const auto path = std::filesystem::path(WHARFLINE_SOURCE_DIR) / "Packaging/linux/wharfline.desktop";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DesktopEntryTemplate, DeclaresTheSchemeAndHandsURLsOverAsSingleArguments) {
    const std::string text = entryText();
    ASSERT_FALSE(text.empty());
    // The scheme the bundle answers to.
    const auto bundle = platform::Bundle::ofRunningExecutable();
    ASSERT_TRUE(bundle);
    const auto scheme = bundle->infoString("ProductURLScheme");
    ASSERT_TRUE(scheme);
    EXPECT_NE(text.find("\nMimeType=x-scheme-handler/" + *scheme + ";\n"), std::string::npos);
    const auto entry = platform::x11::parseDesktopEntry(text, "C");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Wharfline");

    const auto parsed = platform::x11::ExecLine::parse(entry->exec);
    ASSERT_TRUE(std::holds_alternative<platform::x11::ExecLine>(parsed));
    const auto& line = std::get<platform::x11::ExecLine>(parsed);
    EXPECT_EQ(line.program(), "wharfline") << "no shell in between";
    // URL text is an argument of the program, whatever it holds.
    const std::string hostile = "wharfline://hide?dock=%22%3B$(touch x)`id`;rm -rf ~ \"quoted\"";
    const auto launches = line.expand({.targets = {hostile, "wharfline://show"}});
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], (std::vector<std::string>{"wharfline", hostile, "wharfline://show"}));
}

}  // namespace
}  // namespace veskadock
