/*
 * Talks to one child process over its standard streams: a command goes out as one line, and the
 * next line that comes back is its answer, matched by order alone. The constructor returns only
 * once the child has said it is ready, so commands can follow at once. Output read but not yet
 * handed out waits in buffer_ for the next call.
 */
#include "X11/X11TestClient.h"

#include <stdexcept>

namespace platform::test {

X11TestClient::X11TestClient(const std::string& windowClass, const std::vector<std::string>& options,
                             const QString& sessionBus) {
    if (!sessionBus.isEmpty()) {
        // The set environment replaces the inherited one, so the bus address is added to a copy of
        // it; the child still needs variables such as DISPLAY.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        process_.setProcessEnvironment(environment);
    }
    QStringList arguments;
    if (!windowClass.empty()) arguments << "--class" << QString::fromStdString(windowClass);
    for (const std::string& option : options) arguments << QString::fromStdString(option);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(WHARFLINE_X11_CLIENT, arguments);
    if (!process_.waitForStarted(5000)) throw std::runtime_error("the test client did not start");
    pid_ = static_cast<std::int32_t>(process_.processId());
    // A time-out or an early exit yields an empty line, which fails here too.
    if (readLine(10) != "ready") throw std::runtime_error("the test client did not get ready");
}

X11TestClient::~X11TestClient() { kill(); }

std::uint32_t X11TestClient::open(const std::string& key, int width, int height, const std::string& title,
                                  const std::string& type) {
    const std::string reply =
        command("open " + key + " " + std::to_string(width) + " " + std::to_string(height) + " " + type + " " + title);
    // For the key "main" the prefix has 12 characters, so "opened main 4194307" gives 4194307.
    const std::string prefix = "opened " + key + " ";
    if (reply.rfind(prefix, 0) != 0) throw std::runtime_error("the test client answered: " + reply);
    return static_cast<std::uint32_t>(std::stoul(reply.substr(prefix.size())));
}

std::string X11TestClient::command(const std::string& line) {
    process_.write((line + "\n").c_str());
    process_.waitForBytesWritten(1000);
    return readLine(10);
}

void X11TestClient::kill() {
    // Makes a second call harmless, as when the destructor follows an explicit kill.
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

std::string X11TestClient::readLine(double timeout) {
    const bool got = waitUntil(
        [this] {
            buffer_ += process_.readAllStandardOutput().toStdString();
            return buffer_.find('\n') != std::string::npos || process_.state() == QProcess::NotRunning;
        },
        timeout);
    const auto end = buffer_.find('\n');
    // An unfinished line stays in buffer_.
    if (!got || end == std::string::npos) return {};
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
}

}  // namespace platform::test
