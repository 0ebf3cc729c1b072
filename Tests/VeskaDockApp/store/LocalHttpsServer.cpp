/*
 * Provides an HTTPS server on the loopback address for tests, with a certificate generated at
 * construction. OpenSSL builds and signs the certificate, which passes to Qt as PEM text and
 * becomes the server's identity. Each accepted socket then collects a request, looks its path up
 * in the route table, writes one answer and closes. The work is driven by Qt signals, so the
 * thread's event loop must run for a client to be answered.
 */
#include "VeskaDockApp/store/LocalHttpsServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

#include <memory>
#include <stdexcept>

namespace veskadock::test {

namespace {

// Taking the function as a template argument keeps the deleter without state. The function must
// return void, which is why BIO_free_all is used below and not BIO_free, which returns an int.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* pointer) const { Free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// OpenSSL signals failure by return values. Throwing instead lets the smart pointers release what
// was built so far.
void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(what);
}

void addExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is given as both issuer and subject because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext adds a copy, so the local extension is still freed here; -1 appends it at the
    // end.
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "certificate extension");
}

QByteArray pem(const std::function<int(BIO*)>& write) {
    Bio bio(BIO_new(BIO_s_mem()));
    require(bio && write(bio.get()) == 1, "PEM output");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO, which is freed on return, so the bytes must be copied into the
    // array.
    return QByteArray(data, static_cast<qsizetype>(length));
}

QByteArray reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

LoopbackCertificate LoopbackCertificate::make() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate");
    X509* x509 = certificate.get();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    require(X509_set_version(x509, 2) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(x509), 1) == 1, "serial number");
    // Valid from an hour ago until a day ahead, in seconds, so a slightly different clock does not
    // make it look not yet valid.
    require(X509_gmtime_adj(X509_getm_notBefore(x509), -3600) && X509_gmtime_adj(X509_getm_notAfter(x509), 86400),
            "validity");
    require(X509_set_pubkey(x509, key.get()) == 1, "public key");
    // A pointer into the certificate, not a copy: it must not be freed, and adding an entry
    // changes the certificate directly.
    X509_NAME* name = X509_get_subject_name(x509);
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                       -1, -1, 0) == 1,
            "name");
    require(X509_set_issuer_name(x509, name) == 1, "issuer");
    addExtension(x509, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(x509, NID_key_usage, "critical,digitalSignature");
    addExtension(x509, NID_ext_key_usage, "serverAuth");
    // Clients compare the address they connect to with this entry, so it must match the host in
    // url().
    addExtension(x509, NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it. Success returns the signature's length, hence the test for more than 0.
    require(X509_sign(x509, key.get(), EVP_sha256()) > 0, "signature");

    LoopbackCertificate result;
    result.certificate = QSslCertificate(pem([&](BIO* bio) { return PEM_write_bio_X509(bio, x509); }), QSsl::Pem);
    // The null cipher writes the key unencrypted, so QSslKey can read it without a passphrase.
    result.key = QSslKey(
        pem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }),
        QSsl::Ec, QSsl::Pem);
    require(!result.certificate.isNull() && !result.key.isNull(), "Qt certificate");
    return result;
}

LocalHttpsServer::LocalHttpsServer() : identity_(LoopbackCertificate::make()) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity_.certificate);
    configuration.setPrivateKey(identity_.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients bring no certificate
    server_.setSslConfiguration(configuration);
    // One signal may stand for several waiting connections, so the loop empties the queue.
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
        while (server_.hasPendingConnections()) serve(static_cast<QSslSocket*>(server_.nextPendingConnection()));
    });
    // Port 0 lets the system choose a free port, so servers can run side by side; url() reads the
    // chosen one. Whether listening succeeded is told by isListening().
    server_.listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpsServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LocalHttpsServer::serve(QSslSocket* socket) {
    // The socket deletes itself after disconnecting, which also drops the lambda below and its
    // request buffer.
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Shared with the lambda so that it outlives this call: a request may arrive in several
    // pieces, and nothing is answered until the blank line that ends its header.
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        if (!request->contains("\r\n\r\n")) return;
        ++requests_;
        // "GET /icon.png HTTP/1.1" splits into three parts, and part 1 is the path. A line without
        // a second part gives an empty path.
        const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
        request->clear();
        const QString path = line.size() >= 2 ? QString::fromLatin1(line[1]) : QString();
        const auto found = routes_.constFind(path);
        const Response response = found != routes_.constEnd() ? *found : Response{404, "missing", {}, {}};
        QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonOf(response.status) + "\r\n";
        // A route may announce a length that differs from its body: with 100 announced and 3 bytes
        // sent, the client sees the connection close too early.
        answer +=
            "Content-Length: " + QByteArray::number(response.contentLength.value_or(response.body.size())) + "\r\n";
        answer += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers) answer += name + ": " + value + "\r\n";
        answer += "\r\n" + response.body;
        socket->write(answer);
        // Closes once the written answer has been sent, so it is not cut off here.
        socket->disconnectFromHost();
    });
}

}  // namespace veskadock::test
