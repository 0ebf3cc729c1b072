#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/DesktopEntries.h"
#include "ZavoRovu/model/DockItem.h"

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// Where files dropped on an application item go: the item's desktop entry, when it can
// run, or the executable file it names. Pure over the file system it is given.
class DockApplicationDrop {
public:
    // The most files one drop hands to an application.
    static constexpr std::size_t maximumFiles = 128;

    struct Probe {
        zavorovu::FileSystem& fileSystem;
        // Stands for a leading "~".
        std::string homeFolder;
        // Where the programs of Exec and TryExec are looked for.
        std::vector<std::string> searchPath;
    };

    struct Application {
        // The entry's or the program's absolute path.
        std::string path;
        // None for a program named directly.
        std::optional<platform::x11::DesktopEntry> entry;
    };

    // The application an app item stands for: an entry of Type=Application, not Hidden,
    // whose TryExec and Exec programs are present and executable, or an executable file.
    // None for a relative target or anything else.
    static std::optional<Application> application(const zavorovu::DockItem& item, const Probe& probe);

    // Whether the application takes these files: 1 to `maximumFiles` of them, an entry whose
    // Exec has a place for files and whose MimeType names each file's type or one of its
    // parents. A program named directly takes any files.
    static bool accepts(const Application& application, const std::vector<std::string>& files);

    // An entry of the desktop's phone link (KDE Connect): dropped files are shared with a
    // device nearby, not opened.
    static bool sendsToNearbyDevice(const Application& application);

    // The files fit one hand-over: 1 to `maximumFiles`.
    static bool countFits(std::size_t count) { return count >= 1 && count <= maximumFiles; }
};

}  // namespace veskadock
