#include "ZavoRovu/foundation/FileUrl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavorovu {
namespace {

using namespace std::string_literals;

TEST(FileUrl, AFileAddressNamesThePathOfItsEscapedBytes) {
    struct Case {
        const char* name;
        std::string address;
        std::optional<std::string> path;
    };
    const std::vector<Case> cases{
        {"a Latin-1 byte", "file:///tmp/caf%E9.txt", "/tmp/caf\xE9.txt"s},
        {"UTF-8", "file:///tmp/caf%C3%A9.txt", "/tmp/caf\xC3\xA9.txt"s},
        {"UTF-8 left unescaped", "file:///tmp/caf\xC3\xA9.txt", "/tmp/caf\xC3\xA9.txt"s},
        {"spaces", "file:///tmp/my%20notes%20.txt", "/tmp/my notes .txt"s},
        {"an escaped percent sign", "file:///tmp/100%25", "/tmp/100%"s},
        {"lower-case escapes", "file:///tmp/%e9", "/tmp/\xE9"s},
        {"the scheme in capitals", "FILE:///tmp/a", "/tmp/a"s},
        {"no authority", "file:/tmp/a", "/tmp/a"s},
        {"localhost", "file://localhost/tmp/a", "/tmp/a"s},
        {"localhost in capitals", "file://LocalHost/tmp/a", "/tmp/a"s},
        {"the root", "file:///", "/"s},
        {"another host", "file://example.com/tmp/a", std::nullopt},
        {"an address of the host's own name", "file://127.0.0.1/tmp/a", std::nullopt},
        {"only a host", "file://localhost", std::nullopt},
        {"a relative path", "file:tmp/a", std::nullopt},
        {"an empty path", "file://", std::nullopt},
        {"an escaped NUL", "file:///tmp/a%00b.txt", std::nullopt},
        {"a raw NUL", "file:///tmp/a\0b.txt"s, std::nullopt},
        {"a control character", "file:///tmp/a\x01", std::nullopt},
        {"a broken escape", "file:///tmp/a%E", std::nullopt},
        {"a bad escape", "file:///tmp/a%G1", std::nullopt},
        {"a query", "file:///tmp/a?b", std::nullopt},
        {"a fragment", "file:///tmp/a#b", std::nullopt},
        {"another scheme", "https://example.com/tmp/a", std::nullopt},
        {"a scheme that only starts alike", "files:///tmp/a", std::nullopt},
        {"a bare path", "/tmp/a", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(localFilePath(test.address), test.path);
    }
}

TEST(FileUrl, AUriListHoldsItsAddressesWithoutCommentsOrBlankLines) {
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::string_view> entries;
    };
    const std::vector<Case> cases{
        {"CRLF", "file:///a\r\nfile:///b\r\n", {"file:///a", "file:///b"}},
        {"LF without a last end", "file:///a\nfile:///b", {"file:///a", "file:///b"}},
        {"comment lines", "# dragged from a file manager\r\nfile:///a\r\n#file:///b\r\n", {"file:///a"}},
        {"blank lines and spaces", "\r\n  file:///a  \r\n\r\n", {"file:///a"}},
        {"a closing NUL", "file:///a\r\n\0"s, {"file:///a"}},
        {"only comments", "# nothing\r\n", {}},
        {"nothing", "", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(uriListEntries(test.list), test.entries);
    }
}

TEST(FileUrl, APathBecomesTheAddressOfItsBytesAndComesBackUnchanged) {
    struct Case {
        const char* name;
        std::string path;
        std::string address;
    };
    const std::vector<Case> cases{
        {"a Latin-1 byte", "/tmp/caf\xE9-latin1.txt", "file:///tmp/caf%E9-latin1.txt"},
        {"UTF-8", "/tmp/caf\xC3\xA9.txt", "file:///tmp/caf%C3%A9.txt"},
        {"characters a URL reserves", "/tmp/a b#c?d%e", "file:///tmp/a%20b%23c%3Fd%25e"},
        {"unreserved characters", "/tmp/A-z_0.9~", "file:///tmp/A-z_0.9~"},
        {"a control character", "/tmp/a\nb", "file:///tmp/a%0Ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileUrl(c.path), c.address);
        EXPECT_EQ(localFilePath(fileUrl(c.path)), c.path);
    }
}

}  // namespace
}  // namespace zavorovu
