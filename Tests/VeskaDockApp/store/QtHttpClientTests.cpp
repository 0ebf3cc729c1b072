#include <gtest/gtest.h>

#include <QSslConfiguration>

#include <string>

#include "Platform/EventLoopWait.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/store/ImageDownloader.h"
#include "VeskaDock/store/QtHttpClient.h"
#include "VeskaDockApp/store/DownloadOutcome.h"
#include "VeskaDockApp/store/LocalHttpsServer.h"

namespace veskadock {
namespace {

using test::DownloadOutcome;
using test::LocalHttpsServer;

// Trusts the test server's certificate and nothing else, for this client only.
QSslConfiguration trusting(const QSslCertificate& certificate) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({certificate});
    return configuration;
}

class QtHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.isListening()); }

    DownloadOutcome download(HttpClient& client, const QString& path) {
        DownloadOutcome outcome;
        ImageDownloader downloader(scheduler_, client);
        platform::start(scheduler_, test::capture(downloader.download(server_.url(path).toStdString()), outcome));
        EXPECT_TRUE(waitUntil(scheduler_, [&] { return outcome.done; }));
        return outcome;
    }

    platform::QtScheduler scheduler_{platform::failTestOnReport()};
    LocalHttpsServer server_;
};

TEST_F(QtHttpClientTest, DownloadsFromALocalHttpsServer) {
    QByteArray image(300'000, '\0');
    for (qsizetype index = 0; index < image.size(); ++index) image[index] = static_cast<char>(index * 7);
    server_.route("/icon.png", {200, image, {}, {}});
    server_.route("/moved", {301, "<a href=/icon.png>moved</a>", {{"Location", "/icon.png"}}, {}});
    server_.route("/huge", {200, "tiny", {}, 10'000'000});
    QtHttpClient client(trusting(server_.certificate()));

    const auto direct = download(client, "/icon.png");
    ASSERT_EQ(direct.summary(), "bytes");
    EXPECT_EQ(*direct.bytes, image.toStdString());

    const auto redirected = download(client, "/moved");
    ASSERT_EQ(redirected.summary(), "bytes");
    EXPECT_EQ(*redirected.bytes, image.toStdString());

    EXPECT_EQ(download(client, "/absent").summary(), "图片下载失败或过大");
    EXPECT_EQ(download(client, "/huge").summary(), "图片下载失败或过大");
}

TEST_F(QtHttpClientTest, RefusesAServerThatTheClientDoesNotTrust) {
    server_.route("/icon.png", {200, "png", {}, {}});
    QtHttpClient client;  // the system's certificates only
    EXPECT_EQ(download(client, "/icon.png").summary(), test::urlError(UrlLoadingError::Code::secureConnectionFailed));
}

}  // namespace
}  // namespace veskadock
