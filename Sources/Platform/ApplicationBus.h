#pragma once

#include <chrono>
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

    // org.freedesktop.Application.ActivateAction of one action of the entry at
    // `applicationPath`; `refused` without a call when the entry is not started on the bus.
    virtual void activateAction(const std::string& applicationPath, const std::string& actionID, Replied replied) = 0;
    // org.freedesktop.Application.Activate of the application whose desktop entry lies at
    // `applicationPath`; `refused` without a call when the entry is not started on the bus
    // (DBusActivatable is not true, or its id is no bus name).
    virtual void activate(const std::string& applicationPath, Replied replied) = 0;
    // What an Open came to.
    struct Opened {
        enum class Outcome {
            taken,       // the instance replied without an error
            refused,     // nobody takes the files that way: try the entry's command line
            unanswered,  // sent, but no reply came in time; the files may have opened
            exited,      // the instance asked for no longer holds the name (quit, or another run)
            denied,      // the bus or the instance refused the call as not allowed
            failed,      // any other error; `error` names it
        };
        Outcome outcome = Outcome::refused;
        // The bus's error name, for `failed`.
        std::string error{};

        friend bool operator==(const Opened&, const Opened&) = default;
    };
    using OpenReplied = std::function<void(Opened)>;
    // One run of a process: its pid and when it started (none while that is not known).
    struct Instance {
        std::int32_t pid = 0;
        std::optional<std::chrono::system_clock::time_point> launched{};
    };

    // org.freedesktop.Application.Open of the running application whose desktop entry lies
    // at `applicationPath`, with the files' URIs; `refused` without a call when the entry is
    // not started on the bus, and refused by the bus when nobody owns its name now: the
    // running instance gets the files, the bus never starts another. With `owner`, only that
    // very run of the process may get them, also where the entry is not started on the bus
    // but the run holds its id there (a GApplication): a name nobody holds, or another
    // process or another run under the same pid holds, is `exited` (`refused` for an entry
    // not started on the bus, whose run may still be there, out of the bus's reach).
    virtual void open(const std::string& applicationPath, const std::vector<std::string>& uris,
                      std::optional<Instance> owner, OpenReplied replied) = 0;
    using OwnerReplied = std::function<void(std::optional<std::int32_t>)>;
    // The process that holds the bus name of the entry at `applicationPath` now, as the bus
    // tells (org.freedesktop.DBus.GetConnectionUnixProcessID): none when the entry's id is no
    // bus name, nobody holds it, or no reply came in time.
    virtual void nameOwner(const std::string& applicationPath, OwnerReplied replied) = 0;
    // org.freedesktop.FileManager1.ShowFolders with the folders' file URIs.
    virtual void showFolders(const std::vector<std::string>& folderURIs, Replied replied) = 0;
    // org.freedesktop.FileManager1.ShowItems: the items' folders, each item selected.
    virtual void showItems(const std::vector<std::string>& itemURIs, Replied replied) = 0;
};

}  // namespace platform
