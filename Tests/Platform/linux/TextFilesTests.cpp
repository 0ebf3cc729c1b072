/*
 * Checks the splitting of text into lines or pieces, and the reading of whole files. Splitting is
 * held to what std::getline does, and reading must tell an empty file from one that cannot be
 * read.
 */
#include "Platform/linux/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::x11 {
namespace {

using namespace std::string_literals;

// What reading the text with std::getline gives, the behaviour the pieces keep.
std::vector<std::string> byGetline(const std::string& text, char separator) {
    std::vector<std::string> found;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);) found.push_back(piece);
    return found;
}

TEST(TextPieces, SplitAsGetlineDoes) {
    const struct {
        std::string text;
        char separator;
        std::vector<std::string> expected;
    } cases[] = {
        {"", ':', {}},
        {":", ':', {""}},
        {"::", ':', {"", ""}},
        {"a", ':', {"a"}},
        {"a:", ':', {"a"}},
        {":a", ':', {"", "a"}},
        {"a::b:", ':', {"a", "", "b"}},
        {"a:b::", ':', {"a", "b", ""}},
        {"x\0y:z"s, ':', {"x\0y"s, "z"}},
        {"one\ntwo", '\n', {"one", "two"}},
        {"one\ntwo\n", '\n', {"one", "two"}},
        {"\n\n", '\n', {"", ""}},
        {"one\r\ntwo\r\n\r\n", '\n', {"one\r", "two\r", "\r"}},
        {"a\rb", '\n', {"a\rb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // The table itself is checked against std::getline first, so a wrong expectation stops the
        // test before the functions are blamed.
        ASSERT_EQ(byGetline(c.text, c.separator), c.expected);
        const auto found = c.separator == '\n' ? lines(c.text) : pieces(c.text, c.separator);
        // Copies the pieces into strings, whatever type they have, so that they compare with the
        // table.
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), c.expected);
    }
}

TEST(TextFiles, ReadsTheWholeFileOrNone) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("text-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // More than one read's worth, with bytes that are not text.
    std::string bytes;
    // Since 7 is odd, the low byte of i * 7 goes through all 256 values, zero and newline among
    // them, before it repeats.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7));
    std::ofstream(folder / "bytes", std::ios::binary) << bytes;
    std::ofstream(folder / "empty", std::ios::binary);
    std::ofstream(folder / "locked", std::ios::binary) << "secret";
    ::chmod((folder / "locked").c_str(), 0);

    EXPECT_EQ(readTextFile((folder / "bytes").string()), bytes);
    EXPECT_EQ(readTextFile((folder / "empty").string()), std::string());
    EXPECT_EQ(readTextFile((folder / "missing").string()), std::nullopt);
    EXPECT_EQ(readTextFile(folder.string()), std::nullopt);
    // Root reads a file whatever its mode, so the locked file proves nothing there.
    if (::geteuid() != 0) {
        EXPECT_EQ(readTextFile((folder / "locked").string()), std::nullopt);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform::x11
