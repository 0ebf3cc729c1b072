#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "VeskaDock/browser/BrowserCommands.h"
#include "VeskaDock/browser/BrowserInteractionContext.h"
#include "ZavoRovu/browser/BrowserMetadata.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace platform {
class SerialQueue;
class Workspace;
}  // namespace platform

namespace veskadock {

class IconCache;

// The sheet the browser shows over itself for its selected entries: their information,
// their tags (added and removed), or the applications that open them all. Files are read
// and tags written on the reading queue, never on the main thread; an answer for an
// earlier load is dropped. While tags are written the sheet cannot be closed from its own
// controls. Main thread.
class BrowserInspector final : public QWidget {
public:
    using Mode = BrowserCommands::InspectorMode;
    struct Services {
        platform::SerialQueue& reads;
        zavorovu::FileSystem& fileSystem;
        // Shared with the reads under way, which may end after the sheet.
        std::shared_ptr<zavorovu::TagStore> tags;
        BrowserInteractionContext interaction;
        platform::Workspace* workspace = nullptr;
        std::function<std::vector<std::string>(const std::string& path)> applicationsFor{};
        // An application's name and icon, by the path of its desktop entry; none: the
        // entry's file name, and no icon.
        std::function<std::string(const std::string& application)> applicationName{};
        IconCache* icons = nullptr;
    };

    static constexpr int width = 520;

    // `urls`: the selection's file URLs in the order shown. `done` runs once it closes.
    BrowserInspector(QWidget* parent, Services services, Mode mode, std::vector<std::string> urls,
                     std::function<void()> done);
    ~BrowserInspector() override;

    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const std::vector<zavorovu::BrowserFileInformation>& information() const { return information_; }
    const std::map<std::string, std::string>& failures() const { return failures_; }
    const std::string& message() const { return message_; }
    // Every tag of the entries shown, exact duplicates merged, in the order names sort.
    std::vector<std::string> allTags() const;

    // Reads the entries again.
    void load(std::function<void()> then = {});
    // Adds the tags typed and removes those ticked.
    void applyTags();
    // Closes the sheet unless tags are being written.
    void finish();
    // Opens the entries with that application (a desktop entry's path); the sheet closes
    // once it took them.
    void openWith(const std::string& application);
    // Asks for any application's desktop entry in a chooser, and opens the entries with it.
    void chooseApplication();

    // The pieces typed into the tags field, split as they go to the tag change.
    static std::vector<std::string> pieces(const std::string& typed);
    // One entry's rows, label and value, in the order shown.
    static std::vector<std::pair<std::string, std::string>> rows(const zavorovu::BrowserFileInformation& record);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void updateEnabled();

    Services services_;
    Mode mode_;
    std::vector<std::string> urls_;
    std::function<void()> done_;
    std::vector<zavorovu::BrowserFileInformation> information_;
    std::map<std::string, std::string> failures_;
    std::set<std::string> removals_;
    std::vector<std::string> applications_;
    std::string message_;
    bool loading_ = true;
    bool busy_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<BrowserInspector*> self_;

    QPushButton* close_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentRows_ = nullptr;
    QLineEdit* additions_ = nullptr;
    QPushButton* apply_ = nullptr;
    QLabel* messageLine_ = nullptr;
};

}  // namespace veskadock
