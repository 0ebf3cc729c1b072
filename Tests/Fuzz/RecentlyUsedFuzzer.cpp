// The desktop's recently-used list, as any application may have written it. A list that
// reads, written back as an xbel document, reads as the same bookmarks; what an
// application's menu takes from it is its own local files, each once, within the limit.
//
// Input: the list, then after a NUL the Name of the application's entry and after
// another its Exec line.

#include "Fuzz/FuzzSupport.h"
#include "Platform/linux/RecentlyUsed.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

using platform::x11::RecentlyUsedBookmark;
using wharfline::fuzz::require;

// Text as XML character data or an attribute value: markup escaped, and the blanks an
// attribute would fold written as references.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

// A stamp as the list spells it; empty when the time has no such spelling.
std::string stamp(std::int64_t milliseconds) {
    if (milliseconds == 0) return {};
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    if (time.date().year() < 1 || time.date().year() > 9999) return {};
    return time.toString(Qt::ISODateWithMs).toStdString();
}

std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + escaped(value) + "\"";
}

std::string written(const std::vector<RecentlyUsedBookmark>& bookmarks) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n";
    for (const RecentlyUsedBookmark& bookmark : bookmarks) {
        text += "<bookmark" + attribute("href", bookmark.href);
        if (const std::string used = stamp(bookmark.used); !used.empty()) text += attribute("modified", used);
        text += ">";
        if (!bookmark.title.empty()) text += "<title>" + escaped(bookmark.title) + "</title>";
        text += "<info><metadata>";
        if (!bookmark.mimeType.empty()) text += "<mime-type" + attribute("type", bookmark.mimeType) + "/>";
        text += "<applications>";
        for (const auto& application : bookmark.applications) {
            text += "<application" + attribute("name", application.name) + attribute("exec", application.exec);
            if (const std::string used = stamp(application.modified); !used.empty())
                text += attribute("modified", used);
            text += "/>";
        }
        text += "</applications></metadata></info></bookmark>\n";
    }
    return text + "</xbel>\n";
}

// Whether every stamp of the list has a spelling, so that it can be written back.
bool spellable(const std::vector<RecentlyUsedBookmark>& bookmarks) {
    for (const RecentlyUsedBookmark& bookmark : bookmarks) {
        if (bookmark.used != 0 && stamp(bookmark.used).empty()) return false;
        for (const auto& application : bookmark.applications)
            if (application.modified != 0 && stamp(application.modified).empty()) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 2);
    const auto bookmarks = platform::x11::parseRecentlyUsed(parts.main);
    if (!bookmarks) return 0;
    if (spellable(*bookmarks)) {
        const auto again = platform::x11::parseRecentlyUsed(written(*bookmarks));
        require(again.has_value(), "a list written back reads");
        require(*again == *bookmarks, "a list written back reads as itself");
    }

    platform::x11::DesktopEntry entry;
    entry.name = std::string(parts.extras[0]);
    entry.exec = std::string(parts.extras[1]);
    entry.id = "org.example.Editor.desktop";
    entry.mimeTypes = {"text/plain"};
    constexpr std::size_t limit = 3;
    const auto documents = platform::x11::recentDocuments(
        *bookmarks, entry, [](const std::string& path) { return path.size() % 2 == 0; }, limit);
    require(documents.size() <= limit, "a menu lists no more documents than its limit");
    std::set<std::string> paths;
    for (const auto& document : documents) {
        require(!document.path.empty() && document.path.front() == '/', "a document is a local file");
        require(document.path.size() % 2 == 0, "a document is a file that is there");
        require(!document.title.empty() || document.path.ends_with('/'), "a document has a title");
        require(paths.insert(document.path).second, "a document is listed once");
    }
    return 0;
}
