#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include "Platform/Displays.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDockApp/store/LocalHttpsServer.h"
#include "X11/EndToEndEvidence.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace platform::test {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Rect;

// A link item's site icon as a user meets it: the application runs as its own process
// on a data folder of the test's, with a link to a site this test serves over https on
// the loopback address; the site's "/favicon.ico" (a PNG, as many are) appears on the
// Dock by itself and is kept in the saved configuration.
class SiteIconEndToEndTest : public ::testing::Test {
protected:
    const QColor siteColour{200, 40, 190};
    Rect primaryRoot{0, 0, 1920, 1080};

    SiteIconEndToEndTest() {
        const std::string prefix = evidence::testName() + "-";
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(evidence::artifacts, ignored))
            if (file.path().filename().string().starts_with(prefix)) std::filesystem::remove(file.path(), ignored);
        std::filesystem::create_directories(home());
    }

    ~SiteIconEndToEndTest() override { endApplication(application); }

    std::string home() const { return directory.path().toStdString() + "/home"; }
    std::string root() const { return directory.path().toStdString() + "/data"; }

    std::string displayID(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name && screen.uuid) return screen.uuid->text();
        return {};
    }

    QByteArray sitePicture() const {
        QImage face(64, 64, QImage::Format_ARGB32);
        face.fill(siteColour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        return bytes;
    }

    // The server's certificate is the one the application trusts, as a system's would be.
    QString trustedCertificates() const {
        const QString file = directory.path() + "/trusted.pem";
        std::ofstream(file.toStdString(), std::ios::binary) << server.certificate().toPem().toStdString();
        return file;
    }

    void launch() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove("VESKADOCK_DATA_DIR");
        const QString folder = QString::fromStdString(home());
        variables.insert("HOME", folder);
        variables.insert("XDG_DATA_HOME", folder + "/share");
        variables.insert("XDG_CONFIG_HOME", folder + "/config");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        variables.insert("SSL_CERT_FILE", trustedCertificates());
        application.setProcessEnvironment(variables);
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }

    QImage grab() { return grabRoot(desktop.connection()); }

    std::optional<DockItem> savedLink() const {
        std::ifstream in(root() + "/config.json", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            zavorovu::SequentialUuidGenerator unused;
            const zavorovu::AppConfig config = zavorovu::decodeAppConfig(bytes, unused);
            for (const auto& dock : config.docks)
                for (const DockItem& item : dock.items)
                    if (item.kind == ItemKind::link) return item;
        } catch (const std::exception&) {}
        return std::nullopt;
    }

    LayoutRestorer layout;
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    veskadock::test::LocalHttpsServer server;
    QProcess application;
};

TEST_F(SiteIconEndToEndTest, ALinksSiteIconAppearsOnItsDockAndIsSaved) {
    ASSERT_TRUE(server.isListening());
    server.route("/favicon.ico", {200, sitePicture(), {{"Content-Type", "image/x-icon"}}, std::nullopt});
    // An http link with a port: its icon comes from https on the same host and port.
    const QString port = QString::number(QUrl(server.url("/")).port());
    const std::string target = "http://127.0.0.1:" + port.toStdString() + "/welcome?from=dock";

    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig dock("Main", uuids);
    dock.placement.edge = zavorovu::Edge::bottom;
    dock.displayIDs = {displayID("DUMMY0")};
    dock.items.push_back(DockItem(ItemKind::link, "Local site", target, zavorovu::ItemsMode::separate, uuids));
    config.docks.push_back(dock);
    writeDataFolder(root(), savedForm(config));
    launch();

    EXPECT_TRUE(evidence::eventually(
        "site-icon-on-the-dock", [&] { return evidence::painted(grab(), primaryRoot, siteColour, 100).has_value(); },
        [this] { return grab(); }, 20));
    const std::string shot = evidence::keep(grab(), "site-icon");
    const auto drawn = evidence::painted(grab(), primaryRoot, siteColour, 100);
    ASSERT_TRUE(drawn) << shot << ", " << server.requestCount() << " requests";
    EXPECT_GT(drawn->y, primaryRoot.maxY() - 200) << "on the bottom Dock";
    EXPECT_EQ(server.requestCount(), 1);

    const std::optional<DockItem> saved = savedLink();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->icon.starts_with(root() + "/Icons/")) << saved->icon;
    EXPECT_TRUE(saved->icon.ends_with(".png")) << "named by what the file holds: " << saved->icon;
    EXPECT_EQ(saved->options.at(std::string(zavorovu::ItemOptionKeys::faviconTarget)), target);
    EXPECT_TRUE(std::filesystem::exists(saved->icon));
}

}  // namespace
}  // namespace platform::test
