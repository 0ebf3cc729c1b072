#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>

#include "VeskaDock/store/HttpClient.h"

namespace veskadock {

// The URL-loading service on Qt Network. Redirects are put to the observer one by
// one; time limits are the caller's (through its scheduler). Main thread only.
class QtHttpClient final : public HttpClient {
public:
    // `tls` decides which certificates are trusted; the system's by default.
    explicit QtHttpClient(QSslConfiguration tls = QSslConfiguration::defaultConfiguration());
    ~QtHttpClient() override;

    std::unique_ptr<HttpGet> get(const std::string& url, HttpGetObserver& observer) override;

private:
    QNetworkAccessManager manager_;
    QSslConfiguration tls_;
};

}  // namespace veskadock
