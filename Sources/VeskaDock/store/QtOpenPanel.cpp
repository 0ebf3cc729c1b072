/*
 * Shows Qt's file dialog for a request and answers with the paths it allows. run() sets the dialog
 * up through configure(), the dialog's accept() gathers the selection, and admitted() checks it
 * against the same request. That last check is needed because the mode that offers files and
 * folders together does not by itself enforce what may be chosen.
 */
#include "VeskaDock/store/QtOpenPanel.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

namespace veskadock {

namespace {

// Qt's dialog chooses either files or one folder. This one takes whatever the user
// selected in its views, files and folders alike.
class FilesAndFoldersDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QStringList chosen;

    // Ends through QDialog::accept() rather than QFileDialog's own, which would hold the selection
    // to the file mode, and Directory mode does not take files.
    void accept() override {
        chosen.clear();
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
            if (!qobject_cast<QListView*>(view) && !qobject_cast<QTreeView*>(view)) continue;
            if (!view->isVisible() || !view->selectionModel()) continue;
            // Asking for column 0 gives one index for each row, however many columns the detailed
            // view shows.
            for (const QModelIndex& index : view->selectionModel()->selectedRows(0)) {
                const QString path = index.data(QFileSystemModel::FilePathRole).toString();
                if (!path.isEmpty() && !chosen.contains(path)) chosen.push_back(path);
            }
        }
        // With nothing selected in the views, as when a name was typed, the dialog's own answer is
        // used.
        if (chosen.isEmpty()) chosen = selectedFiles();
        QDialog::accept();
    }
};

bool chooseBoth(const OpenPanelRequest& request) {
    return request.canChooseFiles && request.canChooseDirectories && !request.applicationsOnly;
}

}  // namespace

void QtOpenPanel::configure(QFileDialog& dialog, const OpenPanelRequest& request) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog's own views are needed to choose files and folders together.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A chosen link is returned under its own path, not that of its target.
    dialog.setOption(QFileDialog::DontResolveSymlinks, true);
    if (request.directory) dialog.setDirectory(QString::fromStdString(*request.directory));

    // This case comes first, so applicationsOnly overrides both canChoose flags.
    if (request.applicationsOnly) {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("*.") + QString::fromUtf8(applicationExtension.data(),
                                                                      static_cast<int>(applicationExtension.size())));
    } else if (!request.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (chooseBoth(request)) {
        // Directory mode lets folders be chosen instead of only entered, and turning ShowDirsOnly
        // off keeps files visible beside them.
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }

    const auto selection =
        request.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    // Done after setFileMode(), which sets the views' selection mode itself and would undo this.
    // It also makes several folders selectable, which Directory mode does not.
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view)) view->setSelectionMode(selection);
    }
}

// Keeps the order of the chosen paths and drops empty and repeated ones. When only files are
// allowed, a.txt, a folder and a.txt again give just a.txt.
std::vector<std::string> QtOpenPanel::admitted(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& chosen,
                                               const OpenPanelRequest& request) {
    std::vector<std::string> result;
    for (const std::string& path : chosen) {
        if (path.empty() || std::find(result.begin(), result.end(), path) != result.end()) continue;
        // A path that cannot be looked at counts as a file here.
        const bool directory = leadsToFolder(fileSystem, path);
        if (request.applicationsOnly) {
            const std::string suffix = "." + std::string(applicationExtension);
            // The suffix is compared case by case, so a name ending in .DESKTOP is left out, as is
            // a folder whose name ends in .desktop.
            if (directory || !path.ends_with(suffix)) continue;
        } else if (directory ? !request.canChooseDirectories : !request.canChooseFiles) {
            continue;
        }
        result.push_back(path);
        // A single selection ends at the first path that is admitted, which need not be the first
        // one chosen.
        if (!request.allowsMultipleSelection) break;
    }
    return result;
}

std::optional<std::vector<std::string>> QtOpenPanel::run(const OpenPanelRequest& request) {
    FilesAndFoldersDialog dialog(parent_);
    configure(dialog, request);
    // Cancelling gives no list at all, while accepting paths that are all turned down gives an
    // empty one.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> chosen;
    for (const QString& path : dialog.chosen) chosen.push_back(path.toStdString());
    return admitted(fileSystem_, chosen, request);
}

}  // namespace veskadock
