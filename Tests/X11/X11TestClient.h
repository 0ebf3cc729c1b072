#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace platform::test {

// Runs the event loop until `condition` holds or `timeout` seconds passed; whether it held.
// Tests on a real X server wait for what the server and the window manager do in their
// own time, so they wait for a condition, never for a fixed time. The loop waits as the
// application's does, so what runs before it sleeps runs here too (our X connection
// then picks up the events that a reply brought along); a timer wakes it to look again.
template <class Condition>
bool waitUntil(Condition condition, double timeout = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    QTimer tick;
    tick.start(5);
    QEventLoop loop;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One process of the test client (Tests/X11Client), with real windows on the test
// desktop. Commands wait for the client's answer.
class X11TestClient {
public:
    // Starts the client; with `windowClass`, its windows carry that WM_CLASS; `options`
    // go on its command line ("--gtk-application-id", "org.example.App").
    // With `sessionBus`, it talks on that bus.
    explicit X11TestClient(const std::string& windowClass = {}, const std::vector<std::string>& options = {},
                           const QString& sessionBus = {});
    ~X11TestClient();
    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;

    std::int32_t pid() const { return pid_; }

    // Opens a window and waits until it is shown; its X window id.
    std::uint32_t open(const std::string& key, int width, int height, const std::string& title,
                       const std::string& type = "normal");
    // Sends a command ("minimize main"); the client's answer.
    std::string command(const std::string& line);
    // Ends the process and waits for it.
    void kill();

private:
    std::string readLine(double timeout);

    QProcess process_;
    std::int32_t pid_ = 0;
    std::string buffer_;
};

}  // namespace platform::test
