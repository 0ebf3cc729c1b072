/*
 * Reads the text of a recently-used list into bookmarks and picks from them the documents that one
 * application's menu offers. parseRecentlyUsed walks the XML once and keeps what each bookmark
 * says; recentDocuments then takes that result, matches it against a desktop entry, sorts the
 * matches by time and asks for the files last. Both sides of a match go through the same helpers:
 * names are compared in lower case, programs by their last path component.
 */
#include "Platform/linux/RecentlyUsed.h"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

#include "Platform/linux/ExecLine.h"
#include "ZavoRovu/foundation/Url.h"

namespace platform::x11 {

namespace {

// A missing stamp and one that does not parse both give 0, so a std::max over several stamps is
// decided by those that read.
std::int64_t stamp(const QXmlStreamAttributes& attributes, const char* name) {
    const QString text = attributes.value(QString::fromLatin1(name)).toString();
    if (text.isEmpty()) return 0;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

std::string text(const QXmlStreamAttributes& attributes, const char* name) {
    return attributes.value(QString::fromLatin1(name)).toString().toStdString();
}

// Goes through QString so that letters outside ASCII are lowered too, which a bytewise tolower
// would leave alone.
std::string lowered(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())).toLower().toStdString();
}

// "/usr/bin/ed" gives "ed"; a program without a slash comes back whole.
std::string baseName(const std::string& program) {
    const auto slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// The program of a registration's exec: GTK writes it whole in single quotes ("'ed %u'").
std::string registeredProgram(std::string exec) {
    // The size test comes first: a lone quote is both front and back, and size() - 2 would wrap
    // around.
    if (exec.size() >= 2 && exec.front() == '\'' && exec.back() == '\'') exec = exec.substr(1, exec.size() - 2);
    const auto parsed = ExecLine::parse(exec);
    if (std::holds_alternative<ExecLine>(parsed)) return baseName(std::get<ExecLine>(parsed).program());
    // An exec that does not parse still gives its first word. Without a blank, end is npos and
    // substr takes the whole string.
    const auto end = exec.find_first_of(" \t");
    return baseName(exec.substr(0, end));
}

// The names under which the application may have registered its documents.
std::set<std::string> namesOf(const DesktopEntry& entry) {
    std::set<std::string> names;
    if (!entry.name.empty()) names.insert(lowered(entry.name));
    std::string id = entry.id;
    // 8 is the length of ".desktop". "org.example.Editor.desktop" thus yields the names
    // "org.example.editor" and, from the part after the last dot, "editor".
    if (id.ends_with(".desktop")) id.resize(id.size() - 8);
    if (!id.empty()) {
        names.insert(lowered(id));
        // An id that ends in a dot has no last component; the size test keeps an empty name out of
        // the set.
        if (const auto dot = id.rfind('.'); dot != std::string::npos && dot + 1 < id.size())
            names.insert(lowered(id.substr(dot + 1)));
    }
    return names;
}

// The file of a file: address of this machine, its escapes undone as bytes (a file name
// need not be text); empty for any other address, and for one that names no absolute path.
std::string localPath(const std::string& href) {
    const QUrl url(QString::fromStdString(href), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) return {};
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return {};
    // The path is taken still encoded, because decoding inside QString would replace bytes that
    // are not UTF-8: "%FF" must stay the single byte 0xFF.
    const auto path = zavorovu::percentDecoded(url.path(QUrl::FullyEncoded).toStdString());
    // "%00" decodes to a NUL, at which C file calls would cut the path short.
    if (!path || !path->starts_with('/') || path->find('\0') != std::string::npos) return {};
    return *path;
}

}  // namespace

std::optional<std::vector<RecentlyUsedBookmark>> parseRecentlyUsed(std::string_view bytes) {
    QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::vector<RecentlyUsedBookmark> bookmarks;
    std::optional<RecentlyUsedBookmark> current;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // This is the local name without its namespace prefix, so "bookmark:application" and
            // "mime:mime-type" match below as "application" and "mime-type".
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (!sawRoot) {
                if (name != u"xbel") return std::nullopt;
                sawRoot = true;
            } else if (name == u"bookmark" && !current) {
                RecentlyUsedBookmark bookmark;
                bookmark.href = text(attributes, "href");
                bookmark.path = localPath(bookmark.href);
                bookmark.used =
                    std::max({stamp(attributes, "added"), stamp(attributes, "modified"), stamp(attributes, "visited")});
                current = std::move(bookmark);
            } else if (current && name == u"title" && current->title.empty()) {
                // The first title with text wins. readElementText reads on to the title's end tag,
                // so the loop goes on after it.
                current->title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toStdString();
            } else if (current && name == u"mime-type") {
                current->mimeType = text(attributes, "type");
            } else if (current && name == u"application") {
                current->applications.push_back(
                    {text(attributes, "name"), text(attributes, "exec"), stamp(attributes, "modified")});
            }
        } else if (token == QXmlStreamReader::EndElement && current && reader.name() == u"bookmark") {
            // A bookmark is added only at its end tag, when its title, type and applications have
            // been read.
            bookmarks.push_back(std::move(*current));
            current.reset();
        }
    }
    // An error anywhere drops the bookmarks already read too: a list cut off halfway ends in a
    // premature-end error, and empty input does the same.
    if (reader.hasError() || !sawRoot) return std::nullopt;
    return bookmarks;
}

std::vector<RecentDocument> recentDocuments(const std::vector<RecentlyUsedBookmark>& bookmarks,
                                            const DesktopEntry& entry,
                                            const std::function<bool(const std::string&)>& isFile, std::size_t limit) {
    const std::set<std::string> names = namesOf(entry);
    // Stays empty when the entry's Exec does not parse; the test for empty below then keeps it
    // from matching a registration whose program is empty too.
    std::string program;
    if (const auto parsed = ExecLine::parse(entry.exec); std::holds_alternative<ExecLine>(parsed))
        program = baseName(std::get<ExecLine>(parsed).program());
    const std::set<std::string> types(entry.mimeTypes.begin(), entry.mimeTypes.end());

    struct Candidate {
        std::int64_t used;
        // Points into the caller's vector, which stays unchanged during the call.
        const RecentlyUsedBookmark* bookmark;
    };
    std::vector<Candidate> candidates;
    for (const RecentlyUsedBookmark& bookmark : bookmarks) {
        if (bookmark.path.empty()) continue;
        std::int64_t used = bookmark.used;
        bool registered = false;
        for (const RecentlyUsedApplication& application : bookmark.applications) {
            const bool ours = (!application.name.empty() && names.count(lowered(application.name))) ||
                              (!program.empty() && registeredProgram(application.exec) == program);
            if (!ours) continue;
            registered = true;
            // A matching registration can only move the time forward: a bookmark used at 100 and
            // registered at 250 sorts as 250.
            used = std::max(used, application.modified);
        }
        if (registered || (!bookmark.mimeType.empty() && types.count(bookmark.mimeType)))
            candidates.push_back({used, &bookmark});
    }
    // Newest first; of equal stamps, in the order of the file.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.used > b.used; });
    std::vector<RecentDocument> documents;
    std::set<std::string> seen;
    for (const Candidate& candidate : candidates) {
        // Tested before isFile, so that no file is looked for once the menu is full; a limit of 0
        // gives no documents.
        if (documents.size() >= limit) break;
        const RecentlyUsedBookmark& bookmark = *candidate.bookmark;
        // The path is marked as seen before the file is checked, so isFile is asked once for a
        // path however often it is listed. The newest candidate stands for its duplicates.
        if (!seen.insert(bookmark.path).second || !isFile(bookmark.path)) continue;
        documents.push_back({bookmark.title.empty() ? baseName(bookmark.path) : bookmark.title, bookmark.path});
    }
    return documents;
}

}  // namespace platform::x11
