/*
 * Runs the built application as a child process and judges it from outside, by exit status, output
 * streams and the files it leaves. Each test gets a fresh temporary home and adds its own
 * variables to a small base environment before launching. Tests of a long-running instance wait
 * for config.json to appear, since that shows the process is ready, and then end it with a signal.
 * Other tests wait for the process to finish by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace veskadock {
namespace {

// The application as a process, with no display server to reach and no home folder of
// the machine's.
class VeskaDockProcessTest : public ::testing::Test {
protected:
    // Built from nothing instead of copied from the test runner, so a VESKADOCK_DATA_DIR set on
    // the machine cannot reach the child. It is absent unless a test inserts it.
    QProcessEnvironment environment() const {
        QProcessEnvironment variables;
        variables.insert("PATH", qEnvironmentVariable("PATH"));
        variables.insert("HOME", home.path());
        variables.insert("XDG_RUNTIME_DIR", home.path());
        variables.insert("DISPLAY", ":59731");
        return variables;
    }

    void start(const QStringList& arguments, const QProcessEnvironment& variables) {
        process.setProcessEnvironment(variables);
        process.start(VESKADOCK_EXECUTABLE, arguments);
        // A failed assertion leaves only this helper and the calling test goes on. It then stops
        // at its own wait, which returns false for a process that is not running.
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QTemporaryDir home;
    // Declared after home so that it is destroyed first: the QProcess destructor kills a child
    // still running before the folder under it is removed. Tests that launch more than once reuse
    // this object, so the earlier child must have finished.
    QProcess process;
};

TEST_F(VeskaDockProcessTest, RefusedLaunchesFailWithTheirReasonOnStandardError) {
    struct Case {
        const char* name;
        QStringList arguments;
        // No value leaves the variable unset, while QString() sets it to an empty text. The two
        // are refused with different messages.
        std::optional<QString> dataDirectory;
        std::optional<QString> review;
        QString message;
    };
    const QString folder = home.path() + "/data";
    // In the last row the folder is absolute and passes the earlier checks, so the refusal comes
    // from the consent value: "true" does not count as 1.
    const Case cases[] = {
        {"no isolation",
         {"--background-test"},
         std::nullopt,
         std::nullopt,
         "Background tests require isolated VESKADOCK_DATA_DIR\n"},
        {"empty folder",
         {"--background-test"},
         QString(),
         std::nullopt,
         "VESKADOCK_DATA_DIR must be an absolute path\n"},
        {"relative folder",
         {"--background-test"},
         QString("checks"),
         std::nullopt,
         "VESKADOCK_DATA_DIR must be an absolute path\n"},
        {"review without consent",
         {"--background-test", "--ui-review"},
         folder,
         QString("true"),
         "UI review requires explicit VESKADOCK_ALLOW_VISIBLE_REVIEW=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment variables = environment();
        if (c.dataDirectory) variables.insert("VESKADOCK_DATA_DIR", *c.dataDirectory);
        if (c.review) variables.insert("VESKADOCK_ALLOW_VISIBLE_REVIEW", *c.review);
        // A relative folder such as "checks" would be made here, where the listing at the end of
        // the loop would show it.
        process.setWorkingDirectory(home.path());
        start(c.arguments, variables);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // Refused arguments or settings end with 64, which keeps them apart from the 1 of a launch
        // that finds no X server.
        EXPECT_EQ(process.exitCode(), 64);
        // The whole stream is compared, so an extra warning line fails the test as well.
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), c.message);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        // Nothing was made where the process was started.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}

TEST_F(VeskaDockProcessTest, WithoutAnXServerAnOrdinaryLaunchSaysSoAndFails) {
    QProcessEnvironment variables = environment();
    variables.insert("VESKADOCK_DATA_DIR", home.path() + "/data");
    start({}, variables);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("X11 display"));
    // The launch fails before it makes its data folder.
    EXPECT_FALSE(std::filesystem::exists((home.path() + "/data").toStdString()));
}

TEST_F(VeskaDockProcessTest, ABackgroundTestRunsWithoutADisplayServerAndEndsWithTerminationSignals) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        // One folder for each signal: a config.json left by the first run would end the second
        // run's wait before its process was ready.
        const QString folder = home.path() + "/data" + QString::number(signalNumber);
        QProcessEnvironment variables = environment();
        variables.insert("VESKADOCK_DATA_DIR", folder);
        start({"--background-test"}, variables);
        // The configuration is written once the store exists, which is after the signals
        // are handled.
        const std::string config = (folder + "/config.json").toStdString();
        QDeadlineTimer deadline(20000);
        // The short wait serves as the pause between looks and also lets QProcess notice an exit,
        // as no event loop runs here. A child that dies early thus ends the loop without using up
        // the 20 seconds.
        while (!std::filesystem::exists(config) && !deadline.hasExpired() && process.state() == QProcess::Running)
            process.waitForFinished(20);
        ASSERT_TRUE(std::filesystem::exists(config)) << process.readAllStandardError().toStdString();
        // Must hold before the signal is sent: processId() is 0 for a process that is not running,
        // and kill() with 0 would signal the test's own process group.
        ASSERT_EQ(process.state(), QProcess::Running);
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
        ASSERT_TRUE(process.waitForFinished(10000));
        // A signal left to its default action would be reported as CrashExit, so a normal exit
        // with 0 shows that the application handled it.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
}

TEST_F(VeskaDockProcessTest, ACheckRunMakesNoStore) {
    const QString folder = home.path() + "/data";
    QProcessEnvironment variables = environment();
    variables.insert("VESKADOCK_DATA_DIR", folder);
    start({"--background-test", "--display-dock-backend-check"}, variables);
    ASSERT_TRUE(process.waitForFinished(20000));
    // The store and display checks, the legacy scope checks and the system Dock's
    // override checks, sorted by name; their folders leave nothing behind.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Compared as one text, so order and number count. A new check needs its line here in sorted
    // place and a higher count in the test that expects failures.
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              "PASS addDockUsesSharedRunningAppsDefault\n"
              "PASS disconnectRetainsDockAndItsItems\n"
              "PASS displayDocksWaitForSetup\n"
              "PASS durableTransactionsAlsoSynchronizeItems\n"
              "PASS explicitRunningAppsScopesSurviveLayoutRoundTripAndSave\n"
              "PASS forgetRemovesOnlyTheRequestedDisplay\n"
              "PASS globalClickPreferenceOverridesDockBehavior\n"
              "PASS legacyRunningAppsConfigDecodes\n"
              "PASS nativeDockShortcutChecksAreThrottled\n"
              "PASS nativeDockShortcutDuringReloadCancelsSuppression\n"
              "PASS nativeDockShortcutRecoveryReceiptSurvivesFailedRestoreAndRestart\n"
              "PASS nativeDockShortcutRestoresOriginalDelayAndKeepsAutohideOff\n"
              "PASS newDocksHaveEditionAndDisplayDefaults\n"
              "PASS perDisplayStartsWithOpenAppsFromItsOwnDisplay\n"
              "PASS releaseDockAndItemsUseEnglishDefaults\n"
              "PASS repeatedDisplayRefreshIsAnExactNoOp\n"
              "PASS sameEverywhereStartsWithOpenAppsFromAllDisplays\n"
              "PASS sharedModeUsesFirstDisplayedDock\n"
              "PASS sharedNewDisplayDefaultsToAllAppsEvenWithRidurScopeOrigin\n"
              "PASS sharedNewDisplayInheritsItemsWithUniqueIDs\n"
              "PASS sharingFillsMissingScopeForOriginAndOtherDocks\n"
              "PASS sharingKeepsLegacyActiveSpaceScopes\n"
              "PASS splittingFillsMissingScopeWithoutOverwritingLegacyChoices\n"
              "PASS startingPlansKeepExplicitScopeInSuppliedItems\n"
              "PASS storeMutateSynchronizesAllDisplayDocks\n"
              "PASS undoAndReconnectRecoverTheOriginalDock\n"
              "PASS undoAndRedoKeepAllSharedIDsAndItems\n"
              "PASS undoSharedModeRestoresIndependentContents\n"
              "PASS untrustedActivationUsesOnlyNativeActivationAndReopen\n");
    EXPECT_FALSE(std::filesystem::exists(folder.toStdString()));
}

// A data folder that is a file holds no check folder: every check that needs one says
// FAIL, the others still run, and the mode ends with status 1, the file untouched.
TEST_F(VeskaDockProcessTest, ACheckThatCannotRunPrintsFailAndTheModeEndsWithOne) {
    const std::string file = home.path().toStdString() + "/data";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // child starts.
    std::ofstream(file) << "not a folder";
    QProcessEnvironment variables = environment();
    variables.insert("VESKADOCK_DATA_DIR", QString::fromStdString(file));
    start({"--background-test", "--display-dock-backend-check"}, variables);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const std::string output = process.readAllStandardOutput().toStdString();
    for (const char* line :
         {"FAIL legacyRunningAppsConfigDecodes\n", "FAIL addDockUsesSharedRunningAppsDefault\n",
          "FAIL nativeDockShortcutChecksAreThrottled\n", "PASS untrustedActivationUsesOnlyNativeActivationAndReopen\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    // One line per expected check, whether it ran or not.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 29) << output;
    std::ifstream kept(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a folder");
}

// A background test holds its data folder as any run does: a second run on it says so
// and ends, and the folder is free again once the first is gone,
// however it ended.
TEST_F(VeskaDockProcessTest, ASecondRunOnTheDataFolderOfARunningOneSaysSoAndEnds) {
    const QString folder = home.path() + "/data";
    QProcessEnvironment variables = environment();
    variables.insert("VESKADOCK_DATA_DIR", folder);
    const std::string config = (folder + "/config.json").toStdString();
    // Returns nothing because the fatal assertions require it. They leave only the lambda, which
    // is why each call is followed by a look at HasFatalFailure().
    const auto runUntilConfigured = [&] {
        start({"--background-test"}, variables);
        QDeadlineTimer deadline(20000);
        while (!std::filesystem::exists(config) && !deadline.hasExpired() && process.state() == QProcess::Running)
            process.waitForFinished(20);
        ASSERT_TRUE(std::filesystem::exists(config)) << process.readAllStandardError().toStdString();
        ASSERT_EQ(process.state(), QProcess::Running);
    };
    runUntilConfigured();
    if (HasFatalFailure()) return;

    // A separate object, since the first process has to stay alive in its own.
    QProcess second;
    second.setProcessEnvironment(variables);
    second.start(VESKADOCK_EXECUTABLE, {"--background-test"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Finding the folder taken is not counted as an error; only the message on standard error
    // tells this run from a normal one.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_NE(
        second.readAllStandardError().toStdString().find("already running on the data folder " + folder.toStdString()),
        std::string::npos);
    EXPECT_EQ(process.state(), QProcess::Running) << "the first one runs on";

    // Killed, the first holds the folder no more: a new run makes its configuration again.
    process.kill();
    // kill() sends SIGKILL, which leaves the process no chance to clean up, so the hold on the
    // folder has to end without its help.
    ASSERT_TRUE(process.waitForFinished(10000));
    // Without this the wait would find the first run's file and succeed at once, proving nothing
    // about the new run.
    std::filesystem::remove(config);
    runUntilConfigured();
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
}  // namespace veskadock
