#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/store/OpenPanel.h"

class QFileDialog;
class QWidget;

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// The open panel of the application: a modal Qt file dialog. A dialog that may choose
// files and folders together lets the user select several entries of either kind.
// What was chosen is sorted into files and folders through `fileSystem`.
class QtOpenPanel final : public OpenPanel {
public:
    explicit QtOpenPanel(zavorovu::FileSystem& fileSystem, QWidget* parent = nullptr)
        : fileSystem_(fileSystem), parent_(parent) {}

    std::optional<std::vector<std::string>> run(const OpenPanelRequest& request) override;

    // Sets up a dialog for the request; exposed so that the set-up is tested without
    // running the dialog.
    static void configure(QFileDialog& dialog, const OpenPanelRequest& request);
    // The chosen paths that the request admits, in order, each once.
    static std::vector<std::string> admitted(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& chosen,
                                             const OpenPanelRequest& request);

private:
    zavorovu::FileSystem& fileSystem_;
    QWidget* parent_;
};

}  // namespace veskadock
