#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the desktop's launchers ask of other applications over the session bus: an
// application that is started through its bus name comes forward, and the file manager
// shows folders. Asking never blocks the caller: the reply reaches `replied` once, on
// the main thread, within the time-out.
class ApplicationBus {
public:
    enum class Reply {
        taken,       // the application replied without an error
        refused,     // nobody takes the call (no such name, method or entry): try another way
        unanswered,  // sent, but no reply came in time; another way might start it twice
    };
    using Replied = std::function<void(Reply)>;

    static constexpr double timeout = 5.0;

    virtual ~ApplicationBus() = default;

    // org.freedesktop.Application.Activate of the application whose desktop entry lies at
    // `applicationPath`; `refused` without a call when the entry is not started on the bus
    // (DBusActivatable is not true, or its id is no bus name).
    virtual void activate(const std::string& applicationPath, Replied replied) = 0;
    // org.freedesktop.Application.Open of the running application whose desktop entry lies
    // at `applicationPath`, with the files' URIs; `refused` without a call when the entry is
    // not started on the bus, and refused by the bus when nobody owns its name now: the
    // running instance gets the files, the bus never starts another. With `owner`, only the
    // instance of that process: a name another process owns is refused.
    virtual void open(const std::string& applicationPath, const std::vector<std::string>& uris,
                      std::optional<std::int32_t> owner, Replied replied) = 0;
    // org.freedesktop.FileManager1.ShowFolders with the folders' file URIs.
    virtual void showFolders(const std::vector<std::string>& folderURIs, Replied replied) = 0;
};

}  // namespace platform
