#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Platform/Cancellable.h"
#include "VeskaDock/browser/BrowserCommands.h"
#include "VeskaDock/browser/BrowserDropProposal.h"
#include "VeskaDock/browser/BrowserSharing.h"
#include "VeskaDock/browser/BrowserThumbnails.h"
#include "VeskaDock/browser/DockPopoverLease.h"
#include "VeskaDock/browser/StackBrowserModel.h"
#include "VeskaDock/docks/PanelState.h"
#include "ZavoRovu/browser/TagStore.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace platform {
class ApplicationBus;
class Displays;
class PointerInput;
struct PointerEvent;
class Scheduler;
class SerialQueue;
class Workspace;
}  // namespace platform

namespace veskadock {

class BrowserCommands;
class BrowserCutSession;
class BrowserInspector;
class BrowserThumbnails;
class DockStore;
class FileActions;
class FolderWatcher;
class IconCache;
class Pasteboard;
class StackFileArea;

// The pop-up browser of a folder or folder-stack item: a header with the title, the count
// and the back and refresh buttons, a search field, the entries as a fan, a grid or a list,
// and a footer with the selection and the file-manager button. It lists the folder (or
// the stack's references) through its own model, reads every option from the live item
// (the snapshot it was built with only once the item is gone), and holds a popover token
// of its Dock's panel so the Dock stays revealed while it is open. It is a window of its
// own, not a pop-up, so that files can be dragged out of it and into it and a window it
// opens (a folder chooser) leaves it open; a click outside it and its own windows closes
// it. Main thread.
class StackBrowserView final : public QWidget {
public:
    struct Services {
        DockStore& store;
        platform::Scheduler& scheduler;
        platform::SerialQueue& listingQueue;
        FolderWatcher& watcher;
        platform::Workspace& workspace;
        const platform::Displays& displays;
        zavorovu::FileSystem& fileSystem;
        IconCache* icons = nullptr;
        // The file verbs of the context menu; none: the menu offers only Open.
        FileActions* actions = nullptr;
        // The applications (desktop entries) that open a file, the default first.
        std::function<std::vector<std::string>(const std::string& path)> applicationsFor;
        // Rows of the application a lone selected entry is (a browser's new windows), put
        // at the top of the context menu of an item of `dock`; what it gives back ends them
        // once the menu is gone. None given back: no rows.
        std::function<std::function<void()>(QMenu& menu, const std::string& path, const zavorovu::Uuid& dock)>
            applicationRows{};
        // The clipboard files are copied, cut and pasted through, and the one cut of the
        // process; none: the menu leaves copy, cut and paste out.
        Pasteboard* pasteboard = nullptr;
        BrowserCutSession* cutSession = nullptr;
        // Clicks elsewhere, which close it; none: only Escape and its owner close it.
        platform::PointerInput* pointer = nullptr;
        // Where the pictures of files are read, and the user's cache folder the desktop
        // keeps them in; no queue: icons only.
        platform::SerialQueue* thumbnailQueue = nullptr;
        std::string thumbnailCache{};
        // Makes the pictures the cache lacks; none: only the cache's and the files' own.
        Thumbnailer* thumbnailer = nullptr;
        // Where the inspector reads and writes tags; none: the files' own attributes.
        std::shared_ptr<zavorovu::TagStore> tags{};
        // The file manager on the session bus, which shows files selected; none: their
        // folders open.
        platform::ApplicationBus* bus = nullptr;
        // The desktop's sharing, behind the Share row; none: the row is disabled.
        ShareService* sharing = nullptr;
    };
    struct Placement {
        // Screen space: the clicked cell (or the bar) it opens beside.
        zavorovu::Rect anchor;
        zavorovu::Edge edge = zavorovu::Edge::bottom;
        // The visible frame of the anchor's display; empty: not kept inside one.
        zavorovu::Rect area;
    };

    StackBrowserView(Services services, zavorovu::DockItem item, zavorovu::Uuid dockID, Placement placement,
                     PanelState* panel, std::function<void()> closed);
    ~StackBrowserView() override;

    // What the browser shows now, read from the live item.
    const zavorovu::DockItem& itemInUse() const;
    std::optional<std::string> directory() const;
    std::string layoutWord() const;
    const Services& services() const { return services_; }
    const StackBrowserModel& model() const { return *model_; }
    StackBrowserModel& model() { return *model_; }
    const std::string& query() const { return query_; }
    void setQuery(const std::string& query);

    // Opens an entry: a folder in folder mode is entered, anything else goes to its
    // default application (a folder of a reference list to the folder application).
    void open(const zavorovu::BrowserEntry& entry);
    void back();
    void reload();
    // Text typed over the entries goes on in the search field.
    void typeAhead(const std::string& text);
    // The selection in the order shown.
    std::vector<std::string> selectedPaths() const;
    // The context menu of the selection, at a global point of the screen.
    void showMenu(QPoint global);
    // That menu's rows for the selection now; what it gives back ends the rows that read
    // on after the menu is gone.
    std::function<void()> fillMenu(QMenu& menu);
    // A file verb on the selection, in the order shown ("rename" only with exactly one
    // entry selected); nothing without the file verbs.
    void command(const std::string& word);
    // Opens every selected entry, in the listing's order.
    void openSelection();
    // The name field over the entry being renamed, while it shows.
    QLineEdit* renameField() const;
    // Shows the first selected entry in the preview window beside the browser, or closes
    // the one that shows: a picture, the beginning of a text, else its icon and name.
    void togglePreview();
    void showPreview();
    // Asks, in a row of the browser, whether to move the selection to the Trash, and
    // moves it once the user agrees.
    void trashSelection();
    // The trash question while it is asked.
    QWidget* trashQuestion() const { return trashQuestion_; }
    // Asks, in a folder chooser of the browser's, where to copy the selection, and copies
    // it there (never replacing anything).
    void copySelection();
    // Pastes the clipboard's files into the folder shown, or as references.
    void pasteClipboard();
    bool canPaste() const;
    // Opens the folders that hold the entries.
    void reveal(const std::vector<std::string>& paths);
    bool previewing() const { return preview_ != nullptr; }
    // The request the listing is read with.
    zavorovu::BrowserReadRequest request() const;

    // Files dropped in: copied into the folder entry they were dropped on, else into the
    // folder shown, never moved; dropped beside the entries of a reference list, added to
    // its references. Nothing while the application quits.
    void receive(const std::vector<std::string>& urls, const std::optional<std::string>& target);
    // Files dropped among a reference list's entries, placed there (reordered when
    // `local`: dragged within it); whether the drop was taken.
    bool insertReferences(const std::vector<std::string>& urls, const zavorovu::BrowserReferenceInsertion& at,
                          bool local);
    // What a drop at `index` (on that entry or before it) would do; none: refused.
    std::optional<BrowserDropProposal> proposeDrop(const std::vector<std::string>& urls, long index, bool on,
                                                   bool local) const;
    // Shows the sheet of the entries' information, tags or applications over the browser.
    void inspect(BrowserCommands::InspectorMode mode, std::vector<std::string> urls);
    // The sheet while it shows.
    BrowserInspector* inspector() const { return inspector_; }
    // The pictures of the files, while they are drawn in place of icons.
    BrowserThumbnails* thumbnails() const { return thumbnails_.get(); }
    // A browser its Dock refused never shows.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class StackFileArea;

    void configChanged();
    void relayout();
    void place();
    void refreshTexts();
    // Shows the name field over the entry of `path`; Return answers, Escape or leaving
    // it cancels.
    void askName(const std::string& path, std::function<void(std::string)> answer);
    void placeRenameField();
    // The rows of the file tasks under way, made again only when they change.
    void listTransfers();
    // Whether the Dock still grants it, a turn after its panel changed; closes if not.
    void checkLease();
    // A press or release of the pointer somewhere on the screen.
    void pointerEvent(const platform::PointerEvent& event);
    // The keyboard to the browser, which no window manager hands it.
    void takeKeyboard();
    // The same once a window of its own closed, and again if the focus moves on meanwhile.
    void reclaimKeyboard();
    // Whether a screen point lies in the browser or in a window it opened.
    bool ownsPoint(zavorovu::Point point) const;

    Services services_;
    zavorovu::DockItem item_;
    zavorovu::Uuid dockID_;
    Placement placement_;
    QPointer<PanelState> panel_;
    // Its hold on the Dock: it closes when the Dock stops granting it.
    DockPopoverLease lease_;
    platform::ScopedCancellable pendingLeaseCheck_;
    bool refused_ = false;
    std::function<void()> closed_;
    std::unique_ptr<StackBrowserModel> model_;
    std::optional<std::string> folder_;
    std::vector<std::string> history_;
    std::string query_;
    std::optional<zavorovu::BrowserReadRequest> loaded_;

    QPushButton* backButton_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QLineEdit* search_ = nullptr;
    StackFileArea* area_ = nullptr;
    QLabel* selection_ = nullptr;
    QPushButton* fileManager_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* paste_ = nullptr;
    QPushButton* actionsButton_ = nullptr;
    QLabel* transfers_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* transferList_ = nullptr;
    std::vector<std::string> listedTransfers_;
    std::vector<QMetaObject::Connection> connections_;
    platform::ScopedCancellable artwork_;
    QPointer<QWidget> preview_;
    std::unique_ptr<BrowserCommands> commands_;
    std::unique_ptr<BrowserSharing> sharing_;
    QPointer<QLineEdit> renameField_;
    QWidget* trashQuestion_ = nullptr;
    QLabel* trashText_ = nullptr;
    std::vector<std::string> trashing_;
    std::string renaming_;
    std::unique_ptr<BrowserThumbnails> thumbnails_;
    BrowserInspector* inspector_ = nullptr;
    std::vector<platform::ScopedCancellable> monitors_;
    bool pressedOutside_ = false;
    // A drag of files is over the entries: a release then ends the drag, not the browser.
    bool dragging_ = false;
    // Files are being dragged out of it, or were a moment ago.
    bool draggingOut_ = false;
    double ignoreOutsideUntil_ = 0;
    platform::ScopedCancellable reclaiming_;
};

}  // namespace veskadock
