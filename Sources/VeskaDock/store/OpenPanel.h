#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// What an open panel is asked to show.
struct OpenPanelRequest {
    std::string title;
    // The folder it starts in; none: wherever the panel chooses.
    std::optional<std::string> directory;
    bool allowsMultipleSelection = true;
    bool canChooseFiles = true;
    bool canChooseDirectories = true;
    // Only application entries can be chosen.
    bool applicationsOnly = false;

    friend bool operator==(const OpenPanelRequest&, const OpenPanelRequest&) = default;
};

// The system's modal panel for choosing files and folders.
class OpenPanel {
public:
    // Where the desktop keeps the entries of installed applications.
    static constexpr std::string_view applicationsFolder = "/usr/share/applications";
    // The file name extension of an application entry.
    static constexpr std::string_view applicationExtension = "desktop";

    virtual ~OpenPanel() = default;

    // Whether `path` leads to a folder, also through links; false when nothing is there
    // or it cannot be looked at. Chosen and dropped paths are sorted so.
    static bool leadsToFolder(zavorovu::FileSystem& fileSystem, const std::string& path) noexcept;

    // Shows the panel and waits for the user: the chosen paths, in the panel's order,
    // or none when the user cancelled.
    virtual std::optional<std::vector<std::string>> run(const OpenPanelRequest& request) = 0;
};

}  // namespace veskadock
