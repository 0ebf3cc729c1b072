// The entry point of the network module (built into wharfline-http.so only).
#include "VeskaDock/store/HttpModule.h"
#include "VeskaDock/store/QtHttpClient.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <type_traits>

namespace veskadock {

namespace {

// The system's certificates, and those of SSL_CERT_FILE and SSL_CERT_DIR as OpenSSL's
// own tools take them: Qt reads only the system's folders.
QSslConfiguration desktopTls() {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> added;
    if (const QString file = qEnvironmentVariable("SSL_CERT_FILE"); !file.isEmpty())
        added += QSslCertificate::fromPath(file, QSsl::Pem);
    for (const QString& folder : qEnvironmentVariable("SSL_CERT_DIR").split(u':', Qt::SkipEmptyParts))
        added += QSslCertificate::fromPath(folder + QStringLiteral("/*"), QSsl::Pem,
                                           QSslCertificate::PatternSyntax::Wildcard);
    if (!added.isEmpty()) tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + added);
    return tls;
}

}  // namespace

}  // namespace veskadock

extern "C" __attribute__((visibility("default"))) veskadock::HttpClient* wharfline_http_client_create() {
    static_assert(std::is_same_v<decltype(&wharfline_http_client_create), veskadock::HttpModule::Factory>);
    try {
        return new veskadock::QtHttpClient(veskadock::desktopTls());
    } catch (...) {
        return nullptr;
    }
}
