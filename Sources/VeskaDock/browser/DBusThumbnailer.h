#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "Platform/Cancellable.h"
#include "VeskaDock/browser/BrowserThumbnails.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The freedesktop thumbnail service on the session bus (org.freedesktop.thumbnails.
// Thumbnailer1, which tumbler provides and the bus starts): a request is queued in the
// background scheduler, and its answer comes by the service's Ready, Error and Finished
// signals. A request the service never ends counts as failed after a while. Main thread.
class DBusThumbnailer final : public QObject, public Thumbnailer {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.thumbnails.Thumbnailer1";

    DBusThumbnailer(QDBusConnection bus, platform::Scheduler& scheduler);
    ~DBusThumbnailer() override;

    void make(const std::string& uri, const std::vector<std::string>& mimeTypes, bool large,
              std::function<void(bool made)> made) override;

private slots:
    void ready(uint handle, const QStringList& uris);
    void failed(uint handle, const QStringList& uris, int code, const QString& message);
    void finished(uint handle);

private:
    struct Request {
        QString uri;
        bool made = false;
        std::function<void(bool)> done;
        platform::ScopedCancellable giveUp{};
    };
    void end(uint handle);
    // Queues one request once the service's types are known.
    void queue(const QString& uri, const std::vector<std::string>& mimeTypes, bool large,
               std::function<void(bool made)> made);
    struct Waiting {
        QString uri;
        std::vector<std::string> mimeTypes;
        bool large = false;
        std::function<void(bool)> done;
    };

    QDBusConnection bus_;
    platform::Scheduler& scheduler_;
    std::map<uint, Request> requests_;
    // The types the service makes pictures of, once asked (GetSupported); the requests
    // that wait for them meanwhile.
    std::optional<QStringList> supported_;
    bool asking_ = false;
    std::vector<Waiting> waiting_;
};

}  // namespace veskadock
