#include "VeskaDock/store/QtOpenPanel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>

#include "ZavoRovu/fileops/FailingFileSystem.h"

namespace veskadock {
namespace {

OpenPanelRequest request(bool files, bool directories, bool applications, bool multiple = true) {
    OpenPanelRequest result;
    result.title = "Choose";
    result.canChooseFiles = files;
    result.canChooseDirectories = directories;
    result.applicationsOnly = applications;
    result.allowsMultipleSelection = multiple;
    return result;
}

TEST(QtOpenPanel, DialogIsSetUpForTheRequest) {
    QTemporaryDir start;
    struct Case {
        const char* name;
        OpenPanelRequest request;
        QFileDialog::FileMode mode;
        bool dirsOnly;
        QAbstractItemView::SelectionMode selection;
    };
    OpenPanelRequest applications = request(true, true, true);
    applications.directory = start.path().toStdString();
    const std::vector<Case> cases{
        {"files and folders", request(true, true, false), QFileDialog::Directory, false,
         QAbstractItemView::ExtendedSelection},
        {"folders", request(false, true, false), QFileDialog::Directory, true, QAbstractItemView::ExtendedSelection},
        {"applications", applications, QFileDialog::ExistingFiles, false, QAbstractItemView::ExtendedSelection},
        {"one file", request(true, false, false, false), QFileDialog::ExistingFile, false,
         QAbstractItemView::SingleSelection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFileDialog dialog;
        QtOpenPanel::configure(dialog, c.request);
        EXPECT_EQ(dialog.windowTitle(), "Choose");
        EXPECT_EQ(dialog.fileMode(), c.mode);
        EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), c.dirsOnly);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        const auto views = dialog.findChildren<QListView*>();
        ASSERT_FALSE(views.isEmpty());
        for (const QListView* view : views) EXPECT_EQ(view->selectionMode(), c.selection);
        if (c.request.directory) {
            EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                      std::filesystem::path(*c.request.directory));
        }
        if (c.request.applicationsOnly) {
            EXPECT_EQ(dialog.nameFilters(), QStringList{"*.desktop"});
        }
    }
}

TEST(QtOpenPanel, OnlyWhatTheRequestAdmitsIsReturned) {
    QTemporaryDir temporary;
    const std::string root = temporary.path().toStdString();
    const std::string folder = root + "/Folder";
    const std::string file = root + "/notes.txt";
    const std::string entry = root + "/editor.desktop";
    std::filesystem::create_directory(folder);
    std::ofstream(file) << "x";
    std::ofstream(entry) << "[Desktop Entry]";
    const std::vector<std::string> chosen{folder, file, entry, file, ""};

    using Paths = std::vector<std::string>;
    zavorovu::FailingFileSystem fileSystem;
    EXPECT_EQ(QtOpenPanel::admitted(fileSystem, chosen, request(true, true, false)), (Paths{folder, file, entry}));
    EXPECT_EQ(QtOpenPanel::admitted(fileSystem, chosen, request(false, true, false)), (Paths{folder}));
    EXPECT_EQ(QtOpenPanel::admitted(fileSystem, chosen, request(true, true, true)), (Paths{entry}));
    EXPECT_EQ(QtOpenPanel::admitted(fileSystem, chosen, request(true, true, false, false)), (Paths{folder}));

    // Folders are told from files through the panel's file system only: a folder it
    // cannot look at is no folder.
    fileSystem.reset();
    fileSystem.failCall(1, EIO, zavorovu::FileSystemCall::status);
    EXPECT_EQ(QtOpenPanel::admitted(fileSystem, {folder, root}, request(false, true, false)), (Paths{root}));
    EXPECT_TRUE(fileSystem.failed());
}

}  // namespace
}  // namespace veskadock
