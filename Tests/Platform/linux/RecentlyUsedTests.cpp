/*
 * Checks how a desktop's list of recently used files is read and how the files of one application
 * are picked from it. The helpers build the XML from the inside out: application records go into a
 * bookmark, bookmarks into a list. The first test looks at the fields parseRecentlyUsed returns
 * for such text. The second hands the parsed bookmarks to recentDocuments with a desktop entry and
 * a file predicate, which stands in for the disk, and compares the choice and its order.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Platform/linux/RecentlyUsed.h"

namespace platform::x11 {
namespace {

// The root declares the bookmark and mime prefixes used inside it, because a namespace-aware XML
// parser rejects undeclared ones. The text passed in is not escaped, so callers write the entities
// themselves.
std::string list(const std::string& bookmarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
           bookmarks + "</xbel>\n";
}

// One bookmark as GLib writes it.
std::string bookmark(const std::string& href, const std::string& type, const std::string& modified,
                     const std::string& applications, const std::string& title = {}) {
    // The added and visited stamps are fixed at 08:00 on 2026-01-01, so a modified stamp after
    // that is the bookmark's latest. An empty title leaves the whole title element out.
    return "<bookmark href=\"" + href + "\" added=\"2026-01-01T08:00:00Z\" modified=\"" + modified +
           "\" visited=\"2026-01-01T08:00:00Z\">\n" + (title.empty() ? "" : "<title>" + title + "</title>\n") +
           "<info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"" + type +
           "\"/>\n<bookmark:applications>" + applications + "</bookmark:applications></metadata></info></bookmark>\n";
}

std::string application(const std::string& name, const std::string& exec, const std::string& modified) {
    return "<bookmark:application name=\"" + name + "\" exec=\"" + exec + "\" modified=\"" + modified +
           "\" count=\"1\"/>";
}

TEST(RecentlyUsed, ReadsTheBookmarksOfAWellFormedListOnly) {
    const auto parsed =
        parseRecentlyUsed(list(bookmark("file:///home/u/My%20Notes.txt", "text/plain", "2026-03-04T10:11:12.345678Z",
                                        application("Editor", "&apos;editor %u&apos;", "2026-03-05T00:00:00Z") +
                                            application("viewer", "viewer %u", "2026-02-01T00:00:00Z"),
                                        "Meeting &amp; notes") +
                               bookmark("https://example.org/page", "text/html", "2026-01-02T00:00:00Z", "")));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    const RecentlyUsedBookmark& notes = parsed->at(0);
    EXPECT_EQ(notes.path, "/home/u/My Notes.txt");
    EXPECT_EQ(notes.title, "Meeting & notes");
    EXPECT_EQ(notes.mimeType, "text/plain");
    // The latest stamp, with its fraction.
    EXPECT_GE(notes.used, 1772619072345);
    // One millisecond of slack lets the fraction .345678 be cut to 345 or rounded to 346.
    EXPECT_LE(notes.used, 1772619072346);
    ASSERT_EQ(notes.applications.size(), 2u);
    EXPECT_EQ(notes.applications[0].name, "Editor");
    EXPECT_EQ(notes.applications[0].exec, "'editor %u'");
    // Midnight of 2026-03-05 in milliseconds. It is later than the bookmark's own stamps, yet the
    // parser keeps it apart and leaves used at 10:11:12 of the day before.
    EXPECT_EQ(notes.applications[0].modified, 1772668800000);
    EXPECT_EQ(parsed->at(1).path, "") << "not a local file";

    // The file of an address is the bytes its escapes stand for, and only an absolute path
    // of this machine.
    for (const auto& [href, path] : std::vector<std::pair<std::string, std::string>>{
             {"file:///tmp/caf%E9.txt", "/tmp/caf\xe9.txt"},
             {"file://localhost/tmp/a%20b", "/tmp/a b"},
             {"file:.//home/u/notes.txt", ""},
             {"file:notes.txt", ""},
             {"file://server/share/notes.txt", ""},
             {"file:///tmp/a%00b", ""},
         }) {
        const auto read = parseRecentlyUsed(list(bookmark(href, "text/plain", "2026-01-01T00:00:00Z", "")));
        // A bookmark whose address gives no local path is still returned, with the path empty, so
        // the size is one in each row.
        ASSERT_TRUE(read && read->size() == 1) << href;
        EXPECT_EQ(read->front().path, path) << href;
    }

    // A list cut off, one of another kind, bytes that are no XML, and nothing at all.
    for (const std::string& broken :
         {list(bookmark("file:///a", "text/plain", "2026-01-01T00:00:00Z", "")).substr(0, 200),
          std::string("<?xml version=\"1.0\"?><rss><bookmark href=\"file:///a\"/></rss>"),
          std::string("\x01\x02 not xml"), std::string()})
        EXPECT_FALSE(parseRecentlyUsed(broken)) << broken;
    // An empty list is one.
    EXPECT_EQ(parseRecentlyUsed(list("")), std::vector<RecentlyUsedBookmark>{});
}

TEST(RecentlyUsed, AnApplicationGetsTheFilesItRegisteredOrWhoseTypeItTakes) {
    DesktopEntry editor;
    editor.id = "org.example.Editor.desktop";
    editor.name = "Text Editor";
    // The program is given by its full path and with arguments, while a registration below says
    // 'editor %u'. They match only once the folder, the quotes and the arguments are set aside.
    editor.exec = "/opt/editor/bin/editor --new %F";
    editor.mimeTypes = {"text/markdown"};
    const auto at = [](int day) {
        return "2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T00:00:00Z";
    };
    const std::set<std::string> missing{"/d/gone.txt"};
    const auto bookmarks = *parseRecentlyUsed(list(
        // Registered under the entry's Name, its id, the id's last part, its program.
        bookmark("file:///d/by-name.txt", "text/plain", at(1), application("text editor", "x", at(1))) +
        bookmark("file:///d/by-id.txt", "text/plain", at(2), application("org.example.Editor", "x", at(2))) +
        bookmark("file:///d/by-part.txt", "text/plain", at(3), application("Editor", "x", at(3))) +
        bookmark("file:///d/by-program.txt", "text/plain", at(4), application("ed", "'editor %u'", at(4))) +
        // Another application's, of a type the entry takes.
        bookmark("file:///d/readme.md", "text/markdown", at(5), application("Viewer", "viewer %u", at(5))) +
        // Another application's, of another type: not ours.
        bookmark("file:///d/photo.png", "image/png", at(20), application("Viewer", "viewer %u", at(20))) +
        // Ours, but gone from the disk, or no local file.
        bookmark("file:///d/gone.txt", "text/plain", at(21), application("Editor", "x", at(21))) +
        bookmark("sftp://host/d/remote.txt", "text/plain", at(22), application("Editor", "x", at(22))) +
        // Ours twice: listed once, at its latest use; an application's own stamp counts.
        bookmark("file:///d/by-name.txt", "text/plain", at(6), application("Text Editor", "x", at(6))) +
        bookmark("file:///d/titled", "text/plain", at(1), application("Editor", "x", at(7)), "Titled")));
    // An empty path passes this predicate, so it is recentDocuments itself that must leave out the
    // sftp bookmark.
    const auto isFile = [&](const std::string& path) { return !missing.count(path); };

    std::vector<std::string> titles;
    for (const RecentDocument& document : recentDocuments(bookmarks, editor, isFile)) titles.push_back(document.title);
    // Newest first, by the later of the bookmark's and the application's stamps: Titled was
    // modified on day 1 but used by Editor on day 7, ahead of by-name.txt on day 6. The others
    // follow from days 5, 4, 3 and 2. Without a title, the file name is shown.
    EXPECT_EQ(titles, (std::vector<std::string>{"Titled", "by-name.txt", "readme.md", "by-program.txt", "by-part.txt",
                                                "by-id.txt"}));
    EXPECT_EQ(recentDocuments(bookmarks, editor, isFile).front(), (RecentDocument{"Titled", "/d/titled"}));

    // The count limit keeps the newest.
    std::vector<std::string> two;
    for (const RecentDocument& document : recentDocuments(bookmarks, editor, isFile, 2)) two.push_back(document.title);
    EXPECT_EQ(two, (std::vector<std::string>{"Titled", "by-name.txt"}));
    // A list over the limit is cut at it.
    std::string many;
    // Fifteen files on days 1 to 15, written oldest first, so a cut that kept the list's own order
    // would fail. /d/14 leads and /d/5 ends, which makes ten.
    for (int index = 0; index < 15; ++index)
        many += bookmark("file:///d/" + std::to_string(index), "text/plain", at(index + 1),
                         application("Editor", "x", at(index + 1)));
    const auto newest = recentDocuments(*parseRecentlyUsed(list(many)), editor, isFile);
    ASSERT_EQ(newest.size(), recentDocumentLimit);
    EXPECT_EQ(newest.front().path, "/d/14");
    EXPECT_EQ(newest.back().path, "/d/5");

    // An entry without types gets only what it registered; one that registered nothing, nothing.
    DesktopEntry viewer;
    viewer.id = "viewer.desktop";
    viewer.name = "Photos";
    viewer.exec = "viewer %U";
    std::vector<std::string> viewed;
    for (const RecentDocument& document : recentDocuments(bookmarks, viewer, isFile)) viewed.push_back(document.path);
    // Viewer registered both, and its name differs from this entry's id and program only in case.
    // The photo is of day 20, readme.md of day 5.
    EXPECT_EQ(viewed, (std::vector<std::string>{"/d/photo.png", "/d/readme.md"}));
    DesktopEntry stranger;
    stranger.id = "stranger.desktop";
    stranger.exec = "stranger";
    EXPECT_TRUE(recentDocuments(bookmarks, stranger, isFile).empty());
}

}  // namespace
}  // namespace platform::x11
