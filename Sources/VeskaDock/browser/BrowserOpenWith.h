#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/browser/BrowserInteractionContext.h"

namespace platform {
class Workspace;
}
namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// The applications that can open a file, each named by the path of its desktop entry,
// the default first.
class ApplicationCatalog {
public:
    virtual ~ApplicationCatalog() = default;
    virtual std::vector<std::string> applicationsFor(const std::string& path) = 0;
};

// What the mimeapps.list files say of one MIME type, the files taken in their order of
// precedence (the user's configuration first).
struct MimeAssociations {
    struct List {
        std::vector<std::string> defaults;  // [Default Applications], in order
        std::vector<std::string> added;     // [Added Associations]
        std::set<std::string> removed;      // [Removed Associations]
    };

    // The entries of one file's text for `mimeType`.
    static List parse(const std::string& text, const std::string& mimeType);

    // The desktop-file ids that open `mimeType`: the default (the first installed one any
    // list names, whether or not an entry claims the type), then each list's added ones
    // not removed by it or a list before it, then the entries that claim the type in
    // their MimeType= in `claiming` order, none twice and none that a list removed.
    static std::vector<std::string> ordered(const std::vector<List>& lists, const std::vector<std::string>& claiming,
                                            const std::function<bool(const std::string& id)>& installed);
};

// The desktop's catalog: the installed entries (their MimeType=) and the mimeapps.list
// files, for the file's MIME type and then the types it is a kind of.
class DesktopApplicationCatalog final : public ApplicationCatalog {
public:
    struct Entry {
        std::string id;
        std::string path;
        std::vector<std::string> mimeTypes;
    };
    // The MIME type of a file, then the types it is a kind of, nearest first.
    using Types = std::function<std::vector<std::string>(const std::string& path)>;

    // `mimeappsLists`: the texts of the mimeapps.list files read at construction, in
    // their order of precedence.
    DesktopApplicationCatalog(std::vector<Entry> entries, std::vector<std::string> mimeappsLists, Types types);
    // The desktop's own, from its environment; the lists read through `fileSystem`.
    static std::unique_ptr<DesktopApplicationCatalog> fromEnvironment(
        const std::function<std::optional<std::string>(const char*)>& variable, zavorovu::FileSystem& fileSystem);

    std::vector<std::string> applicationsFor(const std::string& path) override;

private:
    std::vector<Entry> entries_;
    std::vector<std::string> lists_;
    Types types_;
};

// The Open With verbs of the browser: which applications open every selected entry, and
// handing the selection to one. Main thread.
namespace BrowserOpenWith {

// The applications that every entry of the selection ("file:" URLs) can be opened with,
// in the order `resolve` gives them for the first entry; throws the batch check's
// refusal.
std::vector<std::string> commonApplications(const std::vector<std::string>& urls,
                                            const std::function<std::vector<std::string>(const std::string&)>& resolve);

// Hands the selection to the application (a desktop entry's path): its program starts
// with the files as its own arguments, never through a shell. `completion` gets the
// failure's text, or none; called once, at once.
void open(const std::vector<std::string>& urls, const std::string& application,
          const BrowserInteractionContext& interaction, platform::Workspace& workspace,
          const std::function<void(std::optional<std::string>)>& completion);

// The name an application's desktop entry gives it in `locale` (LC_MESSAGES form), else
// its plain Name, else its desktop-file id without ".desktop".
std::string applicationName(const std::string& application, zavorovu::FileSystem& fileSystem,
                            const std::string& locale);

// Opens a folder with `application` when it is given, else with the application-wide
// "folderApp", else with the desktop's handler of folders. Whether it was handed over.
bool openFolder(const std::string& folder, const std::optional<std::string>& application,
                const std::map<std::string, std::string>& preferences, platform::Workspace& workspace);

}  // namespace BrowserOpenWith

}  // namespace veskadock
