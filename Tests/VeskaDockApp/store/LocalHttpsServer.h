#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>

#include <optional>

namespace veskadock::test {

// A self-signed certificate for the loopback address, made anew for each server.
struct LoopbackCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static LoopbackCertificate make();
};

// An HTTPS server on 127.0.0.1 with a port of its own, answering GETs from a table of
// paths (HTTP/1.1, one request per connection). Runs on the event loop of its thread.
class LocalHttpsServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Announced instead of the body's own length.
        std::optional<qint64> contentLength;
    };

    LocalHttpsServer();

    bool isListening() const { return server_.isListening(); }
    const QSslCertificate& certificate() const { return identity_.certificate; }
    QString url(const QString& path) const;

    void route(const QString& path, Response response) { routes_[path] = std::move(response); }
    int requestCount() const { return requests_; }

private:
    void serve(QSslSocket* socket);

    LoopbackCertificate identity_;
    QSslServer server_;
    QMap<QString, Response> routes_;
    int requests_ = 0;
};

}  // namespace veskadock::test
