#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/DragSources.h"
#include "Platform/IconProvider.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/shell/ShellServices.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

class WindowPreviewController;
class MinimizedWindowPictures;
class MinimizeEffectSetting;

// The Dock windows of the running application: the coordinator over the services start-up
// built, with a real panel window per entry (none shown in a headless test run).
class DockWindowsFactory final : public DockCoordinatorFactory {
public:
    // `displayReview`: the review of the Dock windows' display logic, where no Dock is
    // presented.
    // The bundle's information values, for the panels' titles.
    using BundleInfo = std::function<std::optional<std::string>(const std::string& key)>;

    // The icon provider of the bars' pictures, for a background test run or not.
    using IconsMaker = std::function<std::unique_ptr<platform::IconProvider>(bool backgroundTest)>;

    // `files`: the data directory's, for the system Dock's recovery record.
    DockWindowsFactory(bool displayReview, BundleInfo bundleInfo, zavorovu::StorageFiles files,
                       IconsMaker makeIcons = {})
        : displayReview_(displayReview),
          bundleInfo_(std::move(bundleInfo)),
          files_(std::move(files)),
          makeIcons_(std::move(makeIcons)) {}

    // The user's home folder, where file-manager clicks open and "~" leads.
    void setHomeFolder(std::string folder) { homeFolder_ = std::move(folder); }
    // Moves a path dropped on the Trash, or trashed in a browser, there (on the file queue):
    // none when it went, else the error's number. None given: such drops are refused.
    using Trash = std::function<std::optional<int>(const std::string&)>;
    void setTrash(Trash trash) { trash_ = std::move(trash); }
    // Where the clicks' activation lines go.
    using Log = std::function<void(const ActivationLogMessage&)>;
    void setLog(Log log) { log_ = std::move(log); }
    // The home Trash whose content the Trash items show; none: they show it empty.
    void setTrashFolder(std::string folder) { trashFolder_ = std::move(folder); }
    // The applications (desktop entries) that open a file, for the stack browser's Open
    // With; none: it finds none.
    void setApplicationsFor(std::function<std::vector<std::string>(const std::string&)> find) {
        applicationsFor_ = std::move(find);
    }
    // Where the hover's frame-clock sessions are summed up; none: nowhere.
    void setFrameTrace(std::function<void(const nlohmann::json&)> trace) { frameTrace_ = std::move(trace); }
    // The pictures the tiles of minimized windows show; none: their outlines.
    void setMinimizedPictures(MinimizedWindowPictures* pictures) { minimizedPictures_ = pictures; }

    // The window previews of hovered applications; none: the Docks show none.
    void setWindowPreviews(WindowPreviewController* previews) { previews_ = previews; }

    // Where the drag under way comes from; none: from no file manager.
    void setDragSource(std::function<std::optional<platform::DragSource>()> source) { dragSource_ = std::move(source); }

    // The window manager's minimize effect the Docks' menus choose; none: not offered.
    void setMinimizeEffect(std::shared_ptr<MinimizeEffectSetting> effect) { minimizeEffect_ = std::move(effect); }

    // Told each time the bars' pictures have all come, after a burst of drawing them;
    // none: nobody is told.
    void setPicturesSettled(std::function<void()> settled) { picturesSettled_ = std::move(settled); }

    std::unique_ptr<DockCoordination> make(const Services& services) override;

    // The label of the queue that prepares the bars' application pictures.
    static constexpr const char* iconQueueLabel = "zarod.orurudedi.duroderidiz-oredido";

private:
    bool displayReview_;
    BundleInfo bundleInfo_;
    zavorovu::StorageFiles files_;
    IconsMaker makeIcons_;
    std::string homeFolder_ = "/";
    Trash trash_;
    Log log_;
    std::string trashFolder_;
    std::function<void(const nlohmann::json&)> frameTrace_;
    MinimizedWindowPictures* minimizedPictures_ = nullptr;
    std::function<std::vector<std::string>(const std::string&)> applicationsFor_;
    WindowPreviewController* previews_ = nullptr;
    std::function<std::optional<platform::DragSource>()> dragSource_;
    std::shared_ptr<MinimizeEffectSetting> minimizeEffect_;
    std::function<void()> picturesSettled_;
};

}  // namespace veskadock
