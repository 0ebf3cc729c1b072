#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDBusConnection>
#include <QObject>

#include "Platform/ApplicationBus.h"

class QDBusMessage;

namespace platform::x11 {

class DesktopEntries;

// The application id a desktop-file id stands for on the bus: the id without ".desktop"
// when that is a well-known bus name (two or more elements of letters, digits, '_' and
// '-', none starting with a digit, 255 bytes at most); nothing otherwise.
std::optional<std::string> busApplicationId(const std::string& desktopFileId);
// The object path of an application id: "/" and the id with every '.' made '/' and every
// '-' made '_' ("org.example.Text-Editor" → "/org/example/Text_Editor").
std::string busObjectPath(const std::string& applicationId);

// What the bus's error name of a reply to Open stands for: none is taken; no reply in
// time is unanswered; a name nobody owns is exited for one asked-for instance, else
// refused, as is an object or method the application does not have (its command line
// takes the files instead); a call not allowed is denied; any other error failed.
ApplicationBus::Opened openedOf(std::string_view errorName, bool instance);

// The session bus's calls of the desktop's launchers. Main thread.
class DBusApplicationBus final : public QObject, public ApplicationBus {
    Q_OBJECT

public:
    static inline const char* fileManagerService = "org.freedesktop.FileManager1";
    static inline const char* fileManagerPath = "/org/freedesktop/FileManager1";
    static inline const char* applicationInterface = "org.freedesktop.Application";

    // `entries` outlives the bus.
    DBusApplicationBus(QDBusConnection bus, const DesktopEntries& entries);

    void activate(const std::string& applicationPath, Replied replied) override;
    void activateAction(const std::string& applicationPath, const std::string& actionID, Replied replied) override;
    void open(const std::string& applicationPath, const std::vector<std::string>& uris, std::optional<Instance> owner,
              OpenReplied replied) override;
    void nameOwner(const std::string& applicationPath, OwnerReplied replied) override;
    void showFolders(const std::vector<std::string>& folderURIs, Replied replied) override;
    void showItems(const std::vector<std::string>& itemURIs, Replied replied) override;

private:
    void call(const QDBusMessage& message, Replied replied);
    void replyLater(Reply reply, Replied replied);
    void openedLater(Opened opened, OpenReplied replied);
    void sendOpen(const QDBusMessage& message, bool instance, OpenReplied replied);

    QDBusConnection bus_;
    const DesktopEntries& entries_;
};

}  // namespace platform::x11
