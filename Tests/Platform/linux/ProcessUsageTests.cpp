/*
 * Checks the reading of a process's resource use from files in the layout of /proc and /sys. The
 * fixture writes the files under a temporary root and hands both folders to readOwnProcessUsage,
 * so most values are known in advance. The tests cover a full sample, missing files, odd number
 * formats and the thermal state. Files stay in place within a test, and later steps build on or
 * overwrite them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>

#include "Platform/linux/ProcessUsage.h"

namespace platform::x11 {
namespace {

struct ProcessUsageTest : ::testing::Test {
    void write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = root + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    QTemporaryDir temporary;
    // Initialized from the folder above it, so it must stay declared after it.
    std::string root = temporary.path().toStdString();
};

TEST_F(ProcessUsageTest, ReadsMemoryDiskAndThePowerSource) {
    write("proc/self/statm", "5000 1200 300 10 0 900 0\n");
    // The footprint is the private dirty memory plus the swapped part: 2000 kB + 48 kB = 2048 kB.
    // Rss is not part of it.
    write("proc/self/smaps_rollup", "Rss:  4800 kB\nPrivate_Dirty:  2000 kB\nSwap:  48 kB\n");
    write("proc/self/io", "rchar: 1\nwchar: 2\nread_bytes: 4096\nwrite_bytes: 8192\n");
    write("sys/class/power_supply/AC/type", "Mains\n");
    write("sys/class/power_supply/AC/online", "1\n");
    const auto sample = readOwnProcessUsage(42, root + "/proc", root + "/sys");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->at, 42);
    // The second number of statm counts resident pages, so the expected bytes depend on the page
    // size of the machine.
    EXPECT_EQ(sample->residentBytes, 1200u * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(sample->footprintBytes, 2048u * 1024);
    EXPECT_EQ(sample->diskReadBytes, 4096u);
    EXPECT_EQ(sample->diskWrittenBytes, 8192u);
    EXPECT_EQ(sample->powerSource, "AC Power");
    EXPECT_EQ(sample->thermalState, "unknown");
    // The fixture writes no file for processor time or uptime, so these can only be checked as
    // being above zero.
    EXPECT_GT(sample->cpuSeconds, 0) << "this process's own time";
    EXPECT_GT(sample->uptime, 0);
}

TEST_F(ProcessUsageTest, TheBatteryDischargingOrNoSupplyAtAllAndAMissingStatm) {
    write("proc/self/statm", "5000 1200\n");
    write("sys/class/power_supply/BAT0/type", "Battery\n");
    write("sys/class/power_supply/BAT0/status", "Discharging\n");
    EXPECT_EQ(readOwnProcessUsage(0, root + "/proc", root + "/sys")->powerSource, "Battery Power");
    // With the whole folder gone the sample still succeeds and just the power source becomes
    // "unknown".
    std::filesystem::remove_all(root + "/sys");
    const auto bare = readOwnProcessUsage(0, root + "/proc", root + "/sys");
    ASSERT_TRUE(bare) << "io and the rollup are optional";
    EXPECT_EQ(bare->powerSource, "unknown");
    EXPECT_EQ(bare->diskReadBytes, 0u);
    // Unlike the other files, statm is required: without it there is no sample at all.
    std::filesystem::remove(root + "/proc/self/statm");
    EXPECT_FALSE(readOwnProcessUsage(0, root + "/proc", root + "/sys"));
}

// The numbers of the listings as the kernel may space or sign them; a key whose number
// cannot be read leaves the search to the next line of that key.
TEST_F(ProcessUsageTest, ReadsNumbersAfterBlanksAndRejectsWhatIsNoNumber) {
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const struct {
        std::string statm;
        std::optional<std::uint64_t> residentPages;
    } statms[] = {
        {"5000 1200\n", 1200},       {" \t5000\n\v\f\r1200", 1200}, {"+5000 +1200", 1200},
        {"5000 1200kB", 1200},       {"5000", std::nullopt},        {"", std::nullopt},
        {"x 1200", std::nullopt},    {"5000 +-1", std::nullopt},    {"5000 - 1", std::nullopt},
        {"5000 18446744073709551616", std::nullopt},
    };
    // A leading plus and any blanks are accepted, and reading stops at the first character after
    // the digits, so "1200kB" gives 1200. A sign must be followed directly by a digit.
    // 18446744073709551616 is 2^64, one more than 64 bits hold, and is refused, not wrapped to 0.
    for (const auto& c : statms) {
        SCOPED_TRACE(::testing::PrintToString(c.statm));
        write("proc/self/statm", c.statm);
        const auto sample = readOwnProcessUsage(0, root + "/proc", root + "/sys");
        ASSERT_EQ(sample.has_value(), c.residentPages.has_value());
        if (sample) {
            EXPECT_EQ(sample->residentBytes, *c.residentPages * page);
        }
    }
    write("proc/self/statm", "5000 1200\n");
    // Each key appears first with an unreadable number, one a letter and one too large for 64
    // bits, and then with a good one: 77 and 5 are found. The last line also shows that no closing
    // newline is needed.
    write("proc/self/io", "read_bytes: x\nread_bytes:\t+77\r\nwrite_bytes:99999999999999999999\nwrite_bytes:  5");
    const auto sample = readOwnProcessUsage(0, root + "/proc", root + "/sys");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->diskReadBytes, 77u);
    EXPECT_EQ(sample->diskWrittenBytes, 5u);
}

// The worst zone's state by the trip points it has reached; zones without trip points,
// or trip points left at 0, say nothing.
TEST_F(ProcessUsageTest, TheThermalStateIsTheWorstZonesReachedTripPoint) {
    // Writes one zone with its temperature and its numbered trip points, in thousandths of a
    // degree. Calling it again with the same index overwrites the files, which is how a zone heats
    // up.
    const auto zone = [&](int index, long long temperature, std::vector<std::pair<std::string, long long>> trips) {
        const std::string base = "sys/class/thermal/thermal_zone" + std::to_string(index);
        write(base + "/temp", std::to_string(temperature) + "\n");
        for (std::size_t trip = 0; trip < trips.size(); ++trip) {
            write(base + "/trip_point_" + std::to_string(trip) + "_type", trips[trip].first + "\n");
            write(base + "/trip_point_" + std::to_string(trip) + "_temp", std::to_string(trips[trip].second) + "\n");
        }
    };
    const std::string sys = root + "/sys";
    EXPECT_EQ(thermalState(sys), "unknown") << "no zones";
    // A cooling device lies in the same folder but is no zone, so it must not count.
    write("sys/class/thermal/cooling_device0/type", "Processor\n");
    zone(0, 45000, {});
    EXPECT_EQ(thermalState(sys), "unknown") << "a zone without trip points";
    zone(1, 45000, {{"passive", 85000}, {"hot", 95000}, {"critical", 105000}});
    EXPECT_EQ(thermalState(sys), "nominal");
    // 90000 has passed the passive point at 85000. Were the critical point of 0 taken at its word,
    // it would count as reached and the state would be "critical".
    zone(2, 90000, {{"passive", 85000}, {"critical", 0}});
    EXPECT_EQ(thermalState(sys), "fair");
    // Zone 1 is now over its hot point, 96000 against 95000, and outweighs zone 2, which still
    // says "fair".
    zone(1, 96000, {{"passive", 85000}, {"hot", 95000}, {"critical", 105000}});
    EXPECT_EQ(thermalState(sys), "serious");
    zone(3, 110000, {{"active", 60000}, {"critical", 105000}});
    EXPECT_EQ(thermalState(sys), "critical");
    // Reads the real /proc beside the made-up zones, so the sample succeeds without a statm file
    // from the fixture.
    const auto sample = readOwnProcessUsage(0, "/proc", sys);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->thermalState, "critical") << "each sample carries it";
}

}  // namespace
}  // namespace platform::x11
