/*
 * Checks how Dock preference sets are compared, merged and stored, and how the backend moves them
 * to and from the preference domain. The merge takes the saved values, the values observed now and
 * the override we wrote, and decides key by key whose value counts. The recovery record carries
 * the saved values and the override through bytes, so the same merge still works after a crash.
 * The backend tests run against simulated domains and a simulated Dock process, where a restart
 * stays pending until the test resolves it.
 */
#include "VeskaDock/systemdock/SystemDockPreferences.h"

#include <gtest/gtest.h>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimPreferences.h"
#include "ZavoRovu/localization/PropertyListDocuments.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {
namespace {

using P = DockPreference;
using platform::PreferenceValue;

// Leaving out orientation gives a set without that key, which is not the same as passing
// P::absent(): that puts the key in with the value "absent". Several tests below depend on the
// difference.
SystemDockPreferences values(P autohide, P delay, P modifier, std::optional<P> orientation = std::nullopt) {
    SystemDockPreferences result{
        {{"autohide", autohide}, {"autohide-delay", delay}, {"autohide-time-modifier", modifier}}};
    if (orientation) result.values["orientation"] = *orientation;
    return result;
}

// Only ConfigError is turned into text; any other exception leaves the helper and fails the test.
// "no error" keeps a call that went through apart from one that threw an empty message.
std::string errorOf(auto&& work) {
    try {
        work();
    } catch (const zavorovu::ConfigError& error) {
        return error.message();
    }
    return "no error";
}

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + body + "</plist>";
}

TEST(SystemDockPreferencesTest, NumbersMatchAsNumbersAndTextsOnlyAsTexts) {
    EXPECT_TRUE(SystemDockPreferences::suppressed().matches(SystemDockPreferences::suppressed()));
    // Booleans count as numbers here: 1 matches true, 86400.0 matches 86400 and false matches a
    // zero modifier. The text "1" does not match the number 1, and an absent value does not match
    // false.
    EXPECT_TRUE(
        values(P::integer(1), P::real(86400.0), P::boolean(false)).matches(SystemDockPreferences::suppressed()));
    EXPECT_FALSE(P::real(0.5).matches(P::integer(0)));
    EXPECT_FALSE(P::string("1").matches(P::integer(1)));
    EXPECT_FALSE(P::absent().matches(P::boolean(false)));

    // Only the keys of the argument are compared. An orientation that the argument lacks is
    // ignored, but once the argument asks for "bottom", an absent orientation is a mismatch.
    auto left = values(P::boolean(true), P::integer(0), P::integer(0), P::string("left"));
    EXPECT_TRUE(left.matches(values(P::boolean(true), P::integer(0), P::integer(0))));
    auto bottom = values(P::boolean(true), P::integer(0), P::integer(0), P::string("bottom"));
    EXPECT_FALSE(values(P::boolean(true), P::integer(0), P::integer(0), P::absent()).matches(bottom));
}

TEST(SystemDockPreferencesTest, OnlyKeysChangedAfterTheOverrideKeepTheirNewValue) {
    // Key by key: autohide is observed as true, just as the override wrote it, so the saved false
    // stays. The delay is 0.5 where we wrote 86400, so somebody else changed it and 0.5 wins. The
    // modifier and the orientation equal the override, so the saved 1 and "bottom" stay.
    auto saved = values(P::boolean(false), P::integer(0), P::integer(1), P::string("bottom"));
    auto observed = values(P::boolean(true), P::real(0.5), P::integer(0), P::string("left"));
    auto override = SystemDockPreferences::suppressed();
    override.values["orientation"] = P::string("left");
    EXPECT_EQ(saved.incorporatingExternalChanges(observed, override),
              values(P::boolean(false), P::real(0.5), P::integer(1), P::string("bottom")));
}

TEST(SystemDockPreferencesTest, TheRecordKeepsTheOverrideSoACrashRestoreKeepsTheUsersOrientation) {
    auto saved = values(P::boolean(false), P::integer(0), P::integer(1), P::string("bottom"));
    auto override = SystemDockPreferences::suppressed();
    override.values["orientation"] = P::string("left");
    const auto record = SystemDockRecoveryRecord::read(SystemDockRecoveryRecord{saved, override}.encoded());
    EXPECT_EQ(record.original, saved);
    // Asserted rather than expected, because the optional is dereferenced below.
    ASSERT_EQ(record.override, override);
    // After the crash the Dock still shows our values; only what we wrote is in them.
    auto observed = override;
    EXPECT_EQ(record.original.incorporatingExternalChanges(observed, *record.override), saved);
}

TEST(SystemDockPreferencesTest, RecordsRoundTripAndOlderFormsAreRead) {
    // Covers an absent value, a fraction and a negative integer in one trip, with no override in
    // the record.
    auto saved = values(P::absent(), P::real(0.25), P::integer(-3), P::absent());
    EXPECT_EQ(SystemDockRecoveryRecord::read(SystemDockRecoveryRecord{saved, std::nullopt}.encoded()).original, saved);

    // The flat form has no version and no override; it maps the keys straight to values and marks
    // an absent one with a special text. The three autohide keys are enough, and a missing
    // orientation stays missing instead of becoming absent.
    auto flat = SystemDockRecoveryRecord::read(
        plist("<dict><key>autohide</key><true/><key>autohide-delay</key><string>__VESKA_ABSENT__</string>"
              "<key>autohide-time-modifier</key><real>0.5</real></dict>"));
    EXPECT_EQ(flat.original, values(P::boolean(true), P::absent(), P::real(0.5)));
    EXPECT_EQ(flat.override, std::nullopt);
}

TEST(SystemDockPreferencesTest, DamagedRecordsAreRefusedWithTheirReason) {
    // Two valid entries shared by the cases below, so that each case is refused for the third
    // entry, the version or the additional key it brings along.
    const std::string entries =
        "<key>autohide</key><dict><key>value</key><true/></dict>"
        "<key>autohide-delay</key><dict><key>absent</key><true/></dict>";
    // The three texts say in turn that the record is incomplete and the original file was kept,
    // that its format is not recognised and the file was kept, and that an entry of the record is
    // incomplete.
    const std::string incomplete = "Dock 恢复记录不完整，已保留原文件";
    const std::string unrecognized = "Dock 恢复记录格式无法识别，已保留原文件";
    const std::string entry = "Dock 恢复记录项目不完整";
    // The reason tells how far the reading got. Bytes or a root that give no usable dictionary are
    // "incomplete"; a versioned dictionary with an unexpected version or set of keys is
    // "unrecognized". An entry must hold either a value or absent set to true, so absent as false,
    // or both together, gives the entry's own reason. A date is well formed but no type a Dock
    // preference can have.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(65537, ' '), incomplete},
        {plist("<array/>"), incomplete},
        {plist("<dict><key>version</key><integer>1</integer><key>values</key><dict/></dict>"), unrecognized},
        {plist("<dict><key>version</key><integer>3</integer><key>values</key><dict>" + entries +
               "<key>autohide-time-modifier</key><dict><key>absent</key><true/></dict></dict></dict>"),
         unrecognized},
        {plist("<dict><key>version</key><integer>1</integer><key>values</key><dict>" + entries +
               "<key>autohide-time-modifier</key><dict><key>absent</key><true/></dict>"
               "<key>mineffect</key><dict><key>absent</key><true/></dict></dict></dict>"),
         unrecognized},
        {plist("<dict><key>version</key><integer>1</integer><key>values</key><dict>" + entries +
               "<key>autohide-time-modifier</key><dict><key>absent</key><false/></dict></dict></dict>"),
         entry},
        {plist("<dict><key>version</key><integer>1</integer><key>values</key><dict>" + entries +
               "<key>autohide-time-modifier</key><dict><key>value</key><integer>1</integer><key>absent</key><true/>"
               "</dict></dict></dict>"),
         entry},
        {plist("<dict><key>version</key><integer>1</integer><key>values</key><dict>" + entries +
               "<key>autohide-time-modifier</key><dict><key>value</key><date>2020-01-01T00:00:00Z</date>"
               "</dict></dict></dict>"),
         "系统 Dock 设置格式无法识别"},
        {plist("<dict><key>autohide</key><true/><key>autohide-delay</key><true/><key>autohide-time-modifier</key>"
               "<true/><key>orientation</key><string>left</string></dict>"),
         incomplete},
        // What the library would stop the process at is no record.
        {zavorovu::test::binaryWithNulInKey(), incomplete},
        {plist(std::string("<dict><key>autohide</key><string>a") + '\0' +
               "b</string><key>autohide-delay</key><true/><key>autohide-time-modifier</key><true/></dict>"),
         incomplete},
    };
    // Only the first 200 bytes go into the failure text, since the first case alone is 65537 bytes
    // long.
    for (const auto& [bytes, reason] : cases)
        EXPECT_EQ(errorOf([&] { SystemDockRecoveryRecord::read(bytes); }), reason) << bytes.substr(0, 200);

    // Encoding checks the set of keys, not whether they have values: three absent values are
    // accepted without an orientation, while a foreign key or a missing modifier is refused.
    EXPECT_EQ(errorOf([] {
                  SystemDockRecoveryRecord{values(P::absent(), P::absent(), P::absent()), {}}.encoded();
              }),
              "no error");
    auto extra = SystemDockPreferences::suppressed();
    extra.values["mineffect"] = P::string("scale");
    EXPECT_EQ(errorOf([&] { SystemDockRecoveryRecord{extra, {}}.encoded(); }), "系统 Dock 设置不完整");
    auto missing = SystemDockPreferences::suppressed();
    missing.values.erase("autohide-time-modifier");
    EXPECT_EQ(errorOf([&] { SystemDockRecoveryRecord{missing, {}}.encoded(); }), "系统 Dock 设置不完整");
}

class SystemDockBackendTest : public ::testing::Test {
protected:
    // Each member is built from the ones above it: the log from the scheduler, domains and process
    // from the log, the backend from both. Reordering them would pass objects that are not built
    // yet.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    platform::sim::SimSystemDockProcess process{log, platform::SystemDockIdentity{42, 100}};
    SystemDockBackend backend{domains.domain("com.apple.dock"), process, true};
};

TEST_F(SystemDockBackendTest, ReadsAllFourKeysAndWritesAbsentAsRemoval) {
    // Only the delay is stored, so the other three keys must come back as absent instead of being
    // left out.
    domains.setStored("com.apple.dock", "autohide-delay", PreferenceValue{0.5});
    EXPECT_EQ(backend.preferences(), values(P::absent(), P::real(0.5), P::absent(), P::absent()));
    // The absent delay has to remove the 0.5 stored above; skipping the key would leave the old
    // value in force.
    backend.write(values(P::boolean(true), P::absent(), P::integer(0)));
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide"), PreferenceValue{true});
    EXPECT_EQ(domains.stored("com.apple.dock", "autohide-delay"), std::nullopt);

    // Reading and writing both synchronize, and the prepared failure is used up by one call, so it
    // is set again before the write.
    domains.failSynchronizes("com.apple.dock", 1);
    EXPECT_EQ(errorOf([&] { backend.preferences(); }), "无法读取系统 Dock 设置");
    domains.failSynchronizes("com.apple.dock", 1);
    EXPECT_EQ(errorOf([&] { backend.write(SystemDockPreferences::suppressed()); }), "系统 Dock 设置保存失败");
    domains.setStored("com.apple.dock", "orientation", PreferenceValue{platform::ForeignPreference{}});
    EXPECT_EQ(errorOf([&] { backend.preferences(); }), "系统 Dock 设置格式无法识别");
    // Infinity is a number by type, so it gets past the format check that refused the foreign
    // value and is refused for its value instead.
    domains.setStored("com.apple.dock", "orientation", PreferenceValue{std::numeric_limits<double>::infinity()});
    EXPECT_EQ(errorOf([&] { backend.preferences(); }), "系统 Dock 设置包含无效数值");
}

TEST_F(SystemDockBackendTest, ARestartEndsThePidOfTheRunningDockOnly) {
    std::optional<platform::SystemDockRestartResult> heard;
    auto handle = backend.restart([&](auto result) { heard = result; });
    EXPECT_EQ(process.signalledPids(), std::vector<std::int32_t>{42});
    EXPECT_EQ(process.lastTimeout(), 2.0);
    process.resolve({platform::SystemDockRestartResult::Kind::timedOut, 0, {}});
    ASSERT_TRUE(heard);
    EXPECT_EQ(message(*heard), "系统 Dock 重新载入超时，请重试");

    // With false as the last argument the backend reports a finished restart before restart
    // returns, so nothing has to be resolved. The count of one signalled pid is still the one from
    // the first backend.
    SystemDockBackend inert{domains.domain("com.apple.dock"), process, false};
    heard.reset();
    inert.restart([&](auto result) { heard = result; });
    EXPECT_EQ(heard, (platform::SystemDockRestartResult{platform::SystemDockRestartResult::Kind::finished, 0, {}}));
    EXPECT_EQ(process.signalledPids().size(), 1u);
}

}  // namespace
}  // namespace veskadock
