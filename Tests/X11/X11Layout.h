#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace platform::test {

// Runs xrandr on the test desktop (DISPLAY is the fixture's); whether it succeeded.
inline bool xrandr(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start("xrandr", arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The fixture's layout: DUMMY0 alone at 1920 × 1080, primary.
inline bool restoreLayout() {
    return xrandr({"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--primary", "--output", "DUMMY1",
                   "--off", "--output", "DUMMY2", "--off", "--output", "DUMMY3", "--off"});
}

// Puts the fixture's layout back when the test ends, however it ends; the next test
// starts from it too.
class LayoutRestorer {
public:
    LayoutRestorer() { EXPECT_TRUE(restoreLayout()); }
    ~LayoutRestorer() { EXPECT_TRUE(restoreLayout()) << "the fixture's layout was not restored"; }
    LayoutRestorer(const LayoutRestorer&) = delete;
    LayoutRestorer& operator=(const LayoutRestorer&) = delete;
};

}  // namespace platform::test
