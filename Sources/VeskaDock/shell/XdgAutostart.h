#pragma once

#include <optional>
#include <string>

#include "VeskaDock/shell/LaunchEnvironment.h"
#include "VeskaDock/shell/WelcomeFlow.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The login item of this desktop: an XDG autostart entry that starts the application in
// the background. Its text is the one installed as share/wharfline/autostart.
class XdgAutostartLoginItem final : public LoginItem {
public:
    static constexpr const char* fileName = "wharfline.desktop";

    // `program`: the Exec program, the installed name or an absolute path. `dataFolder`:
    // the data folder the entry starts with, none for the default one.
    XdgAutostartLoginItem(zavorovu::StorageFiles files, std::string autostartFolder, std::string program,
                          std::optional<std::string> dataFolder = std::nullopt);

    // The data folder `launch` chose when it is not the one a launch without
    // $VESKADOCK_DATA_DIR or "--data-dir" would take: the entry must name it, or a start
    // at login would open another configuration.
    static std::optional<std::string> dataFolderToName(const LaunchEnvironment& launch,
                                                       const std::optional<std::string>& folderName);

    // $XDG_CONFIG_HOME/autostart when that is absolute, else ~/.config/autostart.
    static std::string autostartFolder(const LaunchEnvironment& launch);
    // The Exec line, each argument quoted and escaped for the desktop-entry format.
    static std::string execLine(const std::string& program, const std::optional<std::string>& dataFolder);
    static std::string entryText(const std::string& program,
                                 const std::optional<std::string>& dataFolder = std::nullopt);

    std::string path() const { return folder_ + "/" + fileName; }

    // An entry of ours is there and not switched off (Hidden=true, or the desktop's
    // own switch set to false).
    bool isEnabled() override;
    // Writes the entry atomically, replacing what is there.
    std::optional<std::string> enable() override;
    // Removes the entry; another program's entry of the same name goes too.
    std::optional<std::string> disable() override;

private:
    zavorovu::StorageFiles files_;
    std::string folder_;
    std::string program_;
    std::optional<std::string> dataFolder_;
};

}  // namespace veskadock
