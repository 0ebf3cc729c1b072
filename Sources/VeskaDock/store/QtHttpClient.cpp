/*
 * Performs GETs on Qt Network and turns the signals of each reply into observer calls: a question
 * for each redirect, one head, the body in pieces, then the end. stopped_ marks the end of a
 * transfer; stop() and finish() both set it and cut the signal connections, so the observer hears
 * nothing after a stop.
 */
#include "VeskaDock/store/QtHttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace veskadock {

namespace {

// What Qt holds of a body at a time before it is handed on.
constexpr qint64 readBufferSize = 64 * 1024;
// Handing on small pieces lets the observer stop between them: 10,000 waiting bytes go out as
// 4,096, 4,096 and 1,808.
constexpr qint64 chunkSize = 4096;

UrlLoadingError::Code codeOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::TimeoutError: return UrlLoadingError::Code::timedOut;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError: return UrlLoadingError::Code::cannotConnect;
        case QNetworkReply::SslHandshakeFailedError: return UrlLoadingError::Code::secureConnectionFailed;
        // HTTP error statuses land here as well, since Qt reports a 404, for example, as
        // ContentNotFoundError.
        default: return UrlLoadingError::Code::failed;
    }
}

class QtHttpGet final : public HttpGet {
public:
    QtHttpGet(QNetworkReply* reply, HttpGetObserver& observer) : reply_(reply), observer_(observer) {
        reply->setReadBufferSize(readBufferSize);
        QObject::connect(reply, &QNetworkReply::redirected, &context_, [this](const QUrl& url) {
            // The observer may call stop() while it is being asked, so stopped_ is looked at after
            // its answer. Under the user-verified policy Qt goes on only after redirectAllowed().
            if (observer_.shouldFollowRedirect(url.toString(QUrl::FullyEncoded).toStdString()) && !stopped_)
                reply_->redirectAllowed();
            else
                stop();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &context_, [this] { sendHead(false); });
        QObject::connect(reply, &QNetworkReply::readyRead, &context_, [this] { readBody(); });
        QObject::connect(reply, &QNetworkReply::finished, &context_, [this] { finish(); });
    }
    ~QtHttpGet() override { stop(); }

    void stop() override {
        if (stopped_) return;
        stopped_ = true;
        if (reply_) {
            // Disconnecting comes before abort(), which emits finished() itself and would
            // otherwise run finish(). deleteLater() is used because stop() may be running inside
            // one of the reply's own signals.
            QObject::disconnect(reply_, nullptr, &context_, nullptr);
            reply_->abort();
            reply_->deleteLater();
        }
    }

private:
    // A redirect's head comes before Qt asks whether to follow it; it is the answer
    // only when the transfer ends there (`final`).
    void sendHead(bool final) {
        if (headSent_ || stopped_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        const int code = status.toInt();
        // A 302 with a Location is held back here, but is sent with its own code if the transfer
        // ends on it. A 304 without a Location goes out at once.
        if (!final && code >= 300 && code < 400 && reply_->hasRawHeader("Location")) return;
        headSent_ = true;
        HttpResponseHead head;
        head.statusCode = code;
        head.url = reply_->url().toString(QUrl::FullyEncoded).toStdString();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        bool valid = false;
        const qulonglong announced = length.toULongLong(&valid);
        if (length.isValid() && valid) head.expectedLength = announced;
        observer_.receivedHead(head);
    }

    void readBody(bool final = false) {
        sendHead(final);
        if (!headSent_) return;  // a redirect's own body, or no HTTP answer at all
        // The observer may stop the transfer from receivedHead() or receivedData(), so the flag is
        // tested before each piece.
        while (!stopped_ && reply_->bytesAvailable() > 0) {
            const QByteArray chunk = reply_->read(chunkSize);
            if (chunk.isEmpty()) break;
            observer_.receivedData(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        }
    }

    void finish() {
        // Drains what is still buffered and sends a head that was held back, so the observer gets
        // both before the end. If it stops during this, finished() is not called.
        readBody(true);
        if (stopped_) return;
        stopped_ = true;
        QObject::disconnect(reply_, nullptr, &context_, nullptr);
        std::optional<UrlLoadingError> error;
        if (reply_->error() != QNetworkReply::NoError)
            error.emplace(codeOf(reply_->error()), reply_->errorString().toStdString());
        reply_->deleteLater();
        observer_.finished(error);
    }

    // The manager owns its replies and deletes them with itself; the pointer then turns null and
    // stop() leaves the reply alone.
    QPointer<QNetworkReply> reply_;
    HttpGetObserver& observer_;
    QObject context_;
    bool headSent_ = false;
    bool stopped_ = false;
};

}  // namespace

QtHttpClient::QtHttpClient(QSslConfiguration tls) : tls_(std::move(tls)) {
    manager_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

std::unique_ptr<HttpGet> QtHttpClient::get(const std::string& url, HttpGetObserver& observer) {
    // Strict mode turns a malformed address into an invalid URL instead of repairing it.
    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setSslConfiguration(tls_);
    return std::make_unique<QtHttpGet>(manager_.get(request), observer);
}

}  // namespace veskadock
