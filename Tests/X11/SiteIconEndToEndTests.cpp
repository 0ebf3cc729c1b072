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
#include "X11/RunningApplicationFixture.h"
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
class SiteIconEndToEndTest : public RunningApplicationTest {
protected:
    const QColor siteColour{200, 40, 190};
    Rect primaryRoot{0, 0, 1920, 1080};

    SiteIconEndToEndTest() { std::filesystem::create_directories(home()); }

    ~SiteIconEndToEndTest() override { endApplication(application); }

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

    // The build's executable, or `copy` of it.
    void launch(const QString& copy = {}) {
        QProcessEnvironment variables = launchEnvironment(false);
        variables.insert("SSL_CERT_FILE", trustedCertificates());
        if (copy.isEmpty()) return startApplication(variables);
        application.setProcessEnvironment(variables);
        application.start(copy, {"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }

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

    // A link to the test's site, on a bottom Dock of the primary display.
    std::string writeLinkDock() {
        const QString port = QString::number(QUrl(server.url("/")).port());
        // An http link with a port: its icon comes from https on the same host and port.
        const std::string target = "http://127.0.0.1:" + port.toStdString() + "/welcome?from=dock";
        zavorovu::AppConfig config(uuids);
        zavorovu::DockConfig dock("Main", uuids);
        dock.placement.edge = zavorovu::Edge::bottom;
        dock.displayIDs = {displayID("DUMMY0")};
        dock.items.push_back(DockItem(ItemKind::link, "Local site", target, zavorovu::ItemsMode::separate, uuids));
        config.docks.push_back(dock);
        writeDataFolder(root(), savedForm(config));
        return target;
    }

    // The files mapped into the application's process.
    std::string mappedFiles() const {
        std::ifstream in("/proc/" + std::to_string(application.processId()) + "/maps");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    veskadock::test::LocalHttpsServer server;
};

TEST_F(SiteIconEndToEndTest, ALinksSiteIconAppearsOnItsDockAndIsSaved) {
    ASSERT_TRUE(server.isListening());
    server.route("/favicon.ico", {200, sitePicture(), {{"Content-Type", "image/x-icon"}}, std::nullopt});
    const std::string target = writeLinkDock();
    launch();

    EXPECT_TRUE(evidence::eventually(
        "site-icon-on-the-dock", [&] { return evidence::painted(grab(), primaryRoot, siteColour, 100).has_value(); },
        [this] { return grab(); }, 20));
    const std::string shot = evidence::keep(grab(), "site-icon");
    const auto drawn = evidence::painted(grab(), primaryRoot, siteColour, 100);
    ASSERT_TRUE(drawn) << shot << ", " << server.requestCount() << " requests";
    EXPECT_GT(drawn->y, primaryRoot.maxY() - 200) << "on the bottom Dock";
    EXPECT_EQ(server.requestCount(), 1);
    // Through the network module, which the download opened.
    EXPECT_NE(mappedFiles().find("/wharfline-http.so\n"), std::string::npos);

    const std::optional<DockItem> saved = savedLink();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->icon.starts_with(root() + "/Icons/")) << saved->icon;
    EXPECT_TRUE(saved->icon.ends_with(".png")) << "named by what the file holds: " << saved->icon;
    EXPECT_EQ(saved->options.at(std::string(zavorovu::ItemOptionKeys::faviconTarget)), target);
    EXPECT_TRUE(std::filesystem::exists(saved->icon));
}

// An installation without the network module: the application runs as before, the
// link keeps the icon it has, the reason reaches the application's log once, and no
// network library is ever loaded.
TEST_F(SiteIconEndToEndTest, WithoutItsNetworkModuleALinkKeepsItsIcon) {
    ASSERT_TRUE(server.isListening());
    server.route("/favicon.ico", {200, sitePicture(), {{"Content-Type", "image/x-icon"}}, std::nullopt});
    // The build's executable and its bundle in a folder of their own, without the module.
    const std::filesystem::path built(VESKADOCK_EXECUTABLE);
    const std::filesystem::path bin = directory.path().toStdString() + "/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(built, bin / built.filename());
    std::filesystem::create_directory_symlink(built.parent_path() / "Resources", bin / "Resources");
    writeLinkDock();
    launch(QString::fromStdString((bin / built.filename()).string()));

    const std::filesystem::path folder = std::filesystem::canonical(directory.path().toStdString());
    const std::string told = "wharfline: The network module is missing (looked for " +
                             (folder / "bin/wharfline-http.so").string() + ", " +
                             (folder / "lib/wharfline/modules/wharfline-http.so").string() + ").\n";
    std::string errors;
    EXPECT_TRUE(eventually(
        "the-missing-module-told",
        [&] {
            errors += application.readAllStandardError().toStdString();
            return errors.find(told) != std::string::npos;
        },
        20))
        << errors;
    EXPECT_TRUE(eventually("the-dock-shown",
                           [&] { return !viewableWindowsOf(desktop.connection(), application.processId()).empty(); }));
    EXPECT_EQ(application.state(), QProcess::Running);
    EXPECT_FALSE(evidence::painted(grab(), primaryRoot, siteColour, 100)) << screenshot("site-icon-without-module");
    EXPECT_EQ(server.requestCount(), 0);
    const std::string mapped = mappedFiles();
    for (const char* library : {"libQt6Network", "libkrb5", "libgssapi_krb5"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
    errors += application.readAllStandardError().toStdString();
    EXPECT_EQ(errors.find(told), errors.rfind(told)) << "told once: " << errors;
    const std::optional<DockItem> saved = savedLink();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->icon, "");
}

}  // namespace
}  // namespace platform::test
