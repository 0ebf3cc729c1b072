#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Platform/EventLoopWait.h"
#include "Platform/ManualScheduler.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/store/HttpModule.h"
#include "VeskaDock/store/ImageDownloader.h"
#include "VeskaDock/store/ModuleHttpClient.h"
#include "VeskaDockApp/store/DownloadOutcome.h"
#include "VeskaDockApp/store/LocalHttpsServer.h"

namespace veskadock {
namespace {

namespace fs = std::filesystem;
using test::DownloadOutcome;
using test::LocalHttpsServer;

// Whether a file at `path` is mapped into this process.
bool mapped(const fs::path& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(" " + fs::canonical(path).string() + "\n") != std::string::npos;
}

// Sets an environment variable for one test and gives back what it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) previous_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

// What one GET told its observer, in order.
class RecordingObserver final : public HttpGetObserver {
public:
    bool shouldFollowRedirect(const std::string& url) override {
        events.push_back("redirect " + url);
        return false;
    }
    void receivedHead(const HttpResponseHead& head) override {
        events.push_back("head " + std::to_string(head.statusCode));
    }
    void receivedData(std::string_view bytes) override { events.push_back("data " + std::string(bytes)); }
    void finished(const std::optional<UrlLoadingError>& error) override {
        if (!error) return events.push_back("finished");
        events.push_back("failed " + std::to_string(static_cast<int>(error->code())) + ": " + error->what());
    }

    std::vector<std::string> events;
};

// The module as the build made it, copied to a place of the test's own: no other test
// of this process can have opened that copy before.
TEST(ModuleHttpClientTest, OpensTheModuleAtTheFirstRequestAndNotBefore) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    const fs::path module = root / HttpModule::fileName;
    fs::copy_file(WHARFLINE_HTTP_MODULE, module);

    LocalHttpsServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray image(70'000, '\x5a');
    server.route("/favicon.ico", {200, image, {}, {}});
    // The module's client trusts the certificates SSL_CERT_FILE names, as the application's does.
    const QString certificate = QString::fromStdString((root / "loopback.pem").string());
    QFile pem(certificate);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(server.certificate().toPem());
    pem.close();
    const ScopedVariable trusted("SSL_CERT_FILE", certificate.toLocal8Bit());

    platform::QtScheduler scheduler{platform::failTestOnReport()};
    // The first place that exists is the one opened.
    std::vector<std::string> reports;
    ModuleHttpClient client(scheduler, {root / "absent" / HttpModule::fileName, module},
                            [&](const std::string& reason) { reports.push_back(reason); });
    EXPECT_FALSE(mapped(module));

    DownloadOutcome outcome;
    ImageDownloader downloader(scheduler, client);
    platform::start(scheduler, test::capture(downloader.download(server.url("/favicon.ico").toStdString()), outcome));
    ASSERT_TRUE(waitUntil(scheduler, [&] { return outcome.done; }));
    EXPECT_TRUE(mapped(module));
    ASSERT_EQ(outcome.summary(), "bytes");
    EXPECT_EQ(*outcome.bytes, image.toStdString());

    // Later requests go through the same client.
    DownloadOutcome again;
    platform::start(scheduler, test::capture(downloader.download(server.url("/favicon.ico").toStdString()), again));
    ASSERT_TRUE(waitUntil(scheduler, [&] { return again.done; }));
    EXPECT_EQ(again.summary(), "bytes");
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST(ModuleHttpClientTest, FindsTheModuleBesideTheExecutableThenWhereThePackageInstallsIt) {
    EXPECT_EQ(ModuleHttpClient::placesFor("/usr/bin"),
              (std::vector<fs::path>{"/usr/bin/wharfline-http.so", "/usr/lib/wharfline/modules/wharfline-http.so"}));
}

// A module that cannot be opened fails every request with the reason, from the event
// loop and never inside `get`; a stopped request hears nothing. The log hears it once.
TEST(ModuleHttpClientTest, FailsEveryRequestWhenTheModuleCannotBeOpened) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path root = folder.path().toStdString();
    const fs::path text = root / "text.so";
    std::ofstream(text) << "no library\n";
    // A real library without the module's entry point: Qt's core, which this test links.
    Dl_info core{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&qVersion), &core), 0);

    const struct {
        const char* name;
        std::vector<fs::path> places;
        std::string reason;
    } cases[] = {
        {"missing",
         {root / "a.so", root / "b.so"},
         "The network module is missing (looked for " + (root / "a.so").string() + ", " + (root / "b.so").string() +
             ")."},
        {"no library", {text}, "The network module could not be loaded: " + text.string()},
        {"no entry point",
         {core.dli_fname},
         std::string("The network module ") + core.dli_fname + " has no wharfline_http_client_create."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        platform::ManualScheduler scheduler{platform::failTestOnReport()};
        std::vector<std::string> reports;
        ModuleHttpClient client(scheduler, each.places, [&](const std::string& reason) { reports.push_back(reason); });
        RecordingObserver first, second, stopped;
        const auto firstGet = client.get("https://127.0.0.1/favicon.ico", first);
        const auto secondGet = client.get("https://127.0.0.1/favicon.ico", second);
        const auto stoppedGet = client.get("https://127.0.0.1/favicon.ico", stopped);
        EXPECT_TRUE(first.events.empty());
        stoppedGet->stop();
        scheduler.runPending();
        ASSERT_EQ(first.events.size(), 1u);
        EXPECT_EQ(first.events[0].rfind("failed 3: " + each.reason, 0), 0u) << first.events[0];
        EXPECT_EQ(second.events, first.events);
        EXPECT_TRUE(stopped.events.empty());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(first.events[0], "failed 3: " + reports[0]);
    }
}

}  // namespace
}  // namespace veskadock
