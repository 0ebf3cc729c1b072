/*
 * Checks the calendar arithmetic, the POSIX time zone rules and the zone file reader that rests on
 * both. The helpers assemble zone files in memory byte by byte, so a test can choose each change,
 * type and footer or damage one exact byte. The tests climb in the same order: day counts first,
 * then rules given as text, then whole files, sound and damaged, and last the files installed on
 * the system. Instants are seconds from 1970 in UTC, and offsets are seconds east of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZavoRovu/storage/TimeZoneFile.h"

using zavorovu::CivilDay;
using zavorovu::PosixZoneRule;
using zavorovu::TimeZoneFile;

namespace {

struct LocalTimeType {
    std::int32_t offset;
    bool isDst;
};

// Writes the lowest width bytes of value, highest first: 3600 in four bytes becomes 00 00 0e 10.
// Negative numbers must be cast to the unsigned type of the same width first, which keeps their
// two's complement form.
void appendBigEndian(std::string& bytes, std::uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
}

// Writes 44 bytes: four of magic, one of version, fifteen reserved and six counts of four bytes.
// The first two counts are those of the UT and standard indicators; both equal types, so the block
// that follows must end with two indicator bytes per type.
void appendHeader(std::string& bytes, char version, std::uint32_t times, std::uint32_t types, std::uint32_t chars,
                  std::uint32_t leaps = 0) {
    bytes += "TZif";
    bytes += version;
    bytes.append(15, '\0');
    for (const std::uint32_t count : {types, types, leaps, times, types, chars}) appendBigEndian(bytes, count, 4);
}

// A version 2 zone file: an empty version 1 block, then the 64-bit block and the footer.
std::string zoneFile(const std::vector<std::pair<std::int64_t, unsigned char>>& changes,
                     const std::vector<LocalTimeType>& types, const std::string& footer, char version = '2') {
    std::string bytes;
    appendHeader(bytes, version, 0, 1, 1);
    bytes.append(6, '\0');  // one type: offset 0, standard, name at 0
    bytes += '\0';          // its name
    bytes.append(2, '\0');  // standard and UT indicators
    appendHeader(bytes, version, static_cast<std::uint32_t>(changes.size()), static_cast<std::uint32_t>(types.size()),
                 4);
    // The format stores columns, not pairs: all instants come first, then all type indexes in the
    // same order.
    for (const auto& change : changes) appendBigEndian(bytes, static_cast<std::uint64_t>(change.first), 8);
    for (const auto& change : changes) bytes += static_cast<char>(change.second);
    for (const auto& type : types) {
        appendBigEndian(bytes, static_cast<std::uint32_t>(type.offset), 4);
        bytes += static_cast<char>(type.isDst ? 1 : 0);
        // Every type points at name 0, so they all share the one name written below.
        bytes += '\0';
    }
    // The length of 4 keeps the closing zero byte, matching the count of characters in the header.
    bytes += std::string("LMT", 4);
    bytes.append(types.size() * 2, '\0');
    // The footer stands between two newlines; an empty one leaves just the newlines and means
    // there is no rule.
    bytes += '\n' + footer + '\n';
    return bytes;
}

// Berlin-like: local mean time, then CET from 1893, then the yearly rule.
std::string sampleZone() {
    // The first change is midnight of 1 April 1893 in local mean time: adding 3208 gives exactly
    // -28'033 days. The second falls in September 2001, in summer, so the table ends on type 2 and
    // the footer's rule must take over from there.
    return zoneFile({{-2'422'054'408, 1}, {1'000'000'000, 2}}, {{3208, false}, {3600, false}, {7200, true}},
                    "CET-1CEST,M3.5.0,M10.5.0/3");
}

// Reads the fields as UTC. For offsetForLocal the same number stands for a wall time, with no
// offset taken off.
std::int64_t at(std::int64_t year, int month, int day, int hour = 0, int minute = 0) {
    return zavorovu::daysFromCivil(year, month, day) * 86'400 + hour * 3600 + minute * 60;
}

}  // namespace

TEST(CivilDays, CountFromTheEpochBothWays) {
    EXPECT_EQ(zavorovu::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(zavorovu::daysFromCivil(2000, 3, 1), 11'017);
    EXPECT_EQ(zavorovu::daysFromCivil(0, 3, 1), -719'468);
    EXPECT_EQ(zavorovu::daysFromCivil(1'000'000, 1, 1), 364'522'972);
    EXPECT_EQ(zavorovu::civilFromDays(-365'962'028), (CivilDay{-1'000'000, 1, 1}));
    // Day by day across leap years, century years and year 0, each day one after the last.
    CivilDay expected{-401, 1, 1};
    // The range covers seven full 400-year cycles of the calendar, with years below zero. ASSERT
    // stops at the first wrong day instead of reporting up to a million.
    for (std::int64_t day = zavorovu::daysFromCivil(-401, 1, 1); day <= zavorovu::daysFromCivil(2401, 12, 31); ++day) {
        const CivilDay civil = zavorovu::civilFromDays(day);
        ASSERT_EQ(civil, expected) << day;
        ASSERT_EQ(zavorovu::daysFromCivil(civil.year, civil.month, civil.day), day);
        // The expected date is stepped by hand from daysInMonth, so civilFromDays is not merely
        // compared with its own inverse.
        if (++expected.day > zavorovu::daysInMonth(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
}

TEST(PosixZoneRule, ReadsTheFormsZoneFilesWrite) {
    struct Case {
        const char* text;
        std::int32_t standard;
        // Empty when the text names no summer time.
        std::optional<std::int32_t> alternate;
        std::int64_t year;
        // In order of time, not in the order of the text: where summer spans the new year, its end
        // comes first. Each offset is the one that starts at that instant.
        std::vector<PosixZoneRule::Change> changes;
    };
    // Signs in the text are reversed, so CET-1 is +3600. Without other word, summer time is one
    // hour ahead and changes come at 02:00, read on the clock in force before the change: 03:00 in
    // October at +7200 is 01:00 UTC. J60 is 1 March in every year, while a plain 59 counts from
    // zero and includes 29 February, which it hits in 2024.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 3600, 7200, 2024, {{at(2024, 3, 31, 1), 7200}, {at(2024, 10, 27, 1), 3600}}},
        {"EST5EDT,M3.2.0,M11.1.0",
         -18'000,
         -14'400,
         2100,
         {{at(2100, 3, 14, 7), -14'400}, {at(2100, 11, 7, 6), -18'000}}},
        // Summer below standard time, written as the standard one.
        {"IST-1GMT0,M10.5.0,M3.5.0/1", 3600, 0, 2024, {{at(2024, 3, 31, 1), 3600}, {at(2024, 10, 27, 1), 0}}},
        // Half an hour of summer time, a change across the year's end.
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
         37'800,
         39'600,
         2024,
         {{at(2024, 4, 6, 15), 37'800}, {at(2024, 10, 5, 15, 30), 39'600}}},
        // Times below zero and beyond a day.
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
         -7200,
         -3600,
         2025,
         {{at(2025, 3, 30, 1), -3600}, {at(2025, 10, 26, 1), -7200}}},
        {"<+03>-3<+04>,J60/24,J300/30",
         10'800,
         14'400,
         2024,
         {{at(2024, 3, 1, 21), 14'400}, {at(2024, 10, 28, 2), 10'800}}},
        {"<+03>-3<+04>,59/0,299/0",
         10'800,
         14'400,
         2024,
         {{at(2024, 2, 28, 21), 14'400}, {at(2024, 10, 25, 20), 10'800}}},
        {"<+0530>-5:30", 19'800, std::nullopt, 2024, {}},
        {"UTC0", 0, std::nullopt, 2024, {}},
        {"HST10", -36'000, std::nullopt, 2024, {}},
    };
    for (const Case& c : cases) {
        const auto rule = PosixZoneRule::parsed(c.text);
        ASSERT_TRUE(rule.has_value()) << c.text;
        EXPECT_EQ(rule->standardOffset, c.standard) << c.text;
        EXPECT_EQ(rule->alternateOffset, c.alternate) << c.text;
        const auto changes = rule->changesOf(c.year);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(changes.size(), c.changes.size()) << c.text;
        for (std::size_t index = 0; index < changes.size(); ++index) {
            EXPECT_EQ(changes[index].at, c.changes[index].at) << c.text << ' ' << index;
            EXPECT_EQ(changes[index].offset, c.changes[index].offset) << c.text << ' ' << index;
        }
    }
    // Several of these sit just past a limit: J counts from 1, so J0 is out; the plain form ends
    // at 365; and a change time may reach 167 hours but not 168. Others stop too early or carry an
    // extra character, since the whole text has to be used up.
    for (const char* text :
         {"", "CE-1", "CET", "CET-", "CET-25", "CET-1CEST", "CET-1CEST,M3.5.0", "CET-1CEST,M13.1.0,M10.5.0",
          "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/168", "CET-1CEST,J0,J365",
          "CET-1CEST,366,0", "CET-1:60", "<+1>-1", "<+01-1", "CET-1 ", "CET-1CEST,M3.5.0,M10.5.0/3x"}) {
        EXPECT_FALSE(PosixZoneRule::parsed(text).has_value()) << text;
    }
}

TEST(TimeZoneFile, GivesOffsetsBeforeWithinAndAfterItsTable) {
    const auto zone = TimeZoneFile::parsed(sampleZone());
    ASSERT_TRUE(zone.has_value());
    // One second before the first change, the first type applies; the change itself already
    // belongs to the new offset.
    EXPECT_EQ(zone->offsetAt(-2'422'054'409), 3208);
    EXPECT_EQ(zone->offsetAt(-2'422'054'408), 3600);
    EXPECT_EQ(zone->offsetAt(999'999'999), 3600);
    EXPECT_EQ(zone->offsetAt(1'000'000'000), 7200);  // the table's last change, in summer
    EXPECT_EQ(zone->offsetAt(at(2024, 3, 31, 1) - 1), 3600);
    EXPECT_EQ(zone->offsetAt(at(2024, 3, 31, 1)), 7200);
    EXPECT_EQ(zone->offsetAt(at(2024, 10, 27, 1) - 1), 7200);
    EXPECT_EQ(zone->offsetAt(at(2024, 10, 27, 1)), 3600);
    EXPECT_EQ(zone->offsetAt(at(1'000'000, 7, 1)), 7200);
    EXPECT_EQ(zone->offsetAt(at(-1'000'000, 7, 1)), 3208);
    // Wall times: skipped ones take the offset before the change, repeated ones the later.
    EXPECT_EQ(zone->offsetForLocal(at(2024, 3, 31, 1, 59)), 3600);
    // The clock jumps from 02:00 to 03:00, so 02:30 never occurs. Taken at 3600 it means 01:30
    // UTC, which the clock shows as 03:30.
    EXPECT_EQ(zone->offsetForLocal(at(2024, 3, 31, 2, 30)), 3600);
    EXPECT_EQ(zone->offsetForLocal(at(2024, 3, 31, 3)), 7200);
    EXPECT_EQ(zone->offsetForLocal(at(2024, 10, 27, 1, 59)), 7200);
    // 02:30 occurs twice, at 00:30 UTC with 7200 and at 01:30 UTC with 3600; the second is wanted.
    EXPECT_EQ(zone->offsetForLocal(at(2024, 10, 27, 2, 30)), 3600);
    EXPECT_EQ(zone->offsetForLocal(at(2024, 10, 27, 3)), 3600);
    EXPECT_EQ(zone->offsetForLocal(at(1850, 1, 1)), 3208);
    // Without a table, the rule holds at all times; without a rule, the last type does.
    const auto ruleOnly = TimeZoneFile::parsed(zoneFile({}, {{3600, false}}, "CET-1CEST,M3.5.0,M10.5.0/3"));
    ASSERT_TRUE(ruleOnly.has_value());
    // The rule wins over the file's only type, which would give 3600.
    EXPECT_EQ(ruleOnly->offsetAt(at(1800, 7, 1)), 7200);
    const auto noRule = TimeZoneFile::parsed(zoneFile({{0, 1}}, {{-3600, false}, {20'700, false}}, ""));
    ASSERT_TRUE(noRule.has_value());
    EXPECT_EQ(noRule->offsetAt(-1), -3600);
    EXPECT_EQ(noRule->offsetAt(at(3000, 1, 1)), 20'700);
    // Summer time all year: the year's end and the next start meet and cancel out.
    const auto allYear = TimeZoneFile::parsed(zoneFile({}, {{-14'400, true}}, "EST5EDT,0/0,J365/25"));
    ASSERT_TRUE(allYear.has_value());
    // Summer starts on 1 January at 00:00 standard time and ends 25 hours into 31 December on the
    // summer clock; both are 05:00 UTC on 1 January. The third instant is exactly that meeting
    // point, where -18'000 must not show through.
    for (const std::int64_t instant : {at(2024, 1, 1), at(2024, 12, 31, 23, 59), at(2025, 1, 1, 5), at(2025, 7, 1)})
        EXPECT_EQ(allYear->offsetAt(instant), -14'400) << instant;
}

TEST(TimeZoneFile, RefusesDamagedFiles) {
    const std::string good = sampleZone();
    // The intact file has to be accepted, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(TimeZoneFile::parsed(good).has_value());
    // Every shorter prefix is refused, even the one that lacks only the last newline.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(TimeZoneFile::parsed(good.substr(0, length)).has_value()) << length;

    const std::vector<LocalTimeType> types{{0, false}, {3600, true}};
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The second header follows the first (44 bytes) and its block of one type (9 bytes).
    const std::size_t secondHeader = 44 + 9;
    // The counts start after the magic, the version and the reserved bytes: 4 + 1 + 15.
    const std::size_t counts = secondHeader + 20;
    std::string hugeCount = good;
    // The fourth count turns from 2 into 0x7f000002, far more changes than the file has bytes for.
    hugeCount[counts + 12] = '\x7f';  // the high byte of the count of changes
    std::string leapSeconds = good;
    // The low byte of the third count, so the header announces one leap second.
    leapSeconds[counts + 11] = 1;
    std::string badMagic = good;
    badMagic[secondHeader] = 'X';
    // The search starts before the final newline and so finds the one that opens the footer.
    const std::size_t footer = good.rfind('\n', good.size() - 2);
    // The built cases each break one rule: instants must strictly rise, index 2 is past a table of
    // two types, and the offsets are 26 hours and minus 25 hours. The rest are cut or patched from
    // the good file.
    const Case cases[] = {
        {"version 1", zoneFile({{0, 1}}, types, "", '\0')},
        {"no local time type", zoneFile({}, {}, "")},
        {"changes out of order", zoneFile({{10, 1}, {5, 0}}, types, "")},
        {"two changes at one instant", zoneFile({{10, 1}, {10, 0}}, types, "")},
        {"type beyond the table", zoneFile({{10, 2}}, types, "")},
        {"offset beyond a day", zoneFile({{10, 1}}, {{0, false}, {93'600, false}}, "")},
        {"offset below a day", zoneFile({{10, 1}}, {{0, false}, {-90'000, false}}, "")},
        {"instant far beyond time", zoneFile({{std::int64_t{1} << 61, 1}}, types, "")},
        {"footer not a TZ string", zoneFile({}, types, "CET-1CEST")},
        {"count beyond the bytes", hugeCount},
        {"leap seconds", leapSeconds},
        {"second header", badMagic},
        {"footer without its end", good.substr(0, good.size() - 1) + "x"},
        {"no footer", good.substr(0, footer)},
        {"footer without its start", good.substr(0, footer) + "x" + good.substr(footer + 1)},
    };
    for (const Case& c : cases) EXPECT_FALSE(TimeZoneFile::parsed(c.bytes).has_value()) << c.what;
}

// Needs the zone files installed under /usr/share/zoneinfo and fails where one is absent. Only
// acceptance is checked, not offsets, so the result doesn't hang on which edition of the data is
// there.
TEST(TimeZoneFile, ReadsTheSystemsZoneFiles) {
    // The fat and slim forms zic writes both read; here whichever the system installed.
    for (const char* name : {"Europe/Berlin", "America/Sao_Paulo", "Pacific/Apia", "Australia/Lord_Howe", "UTC"}) {
        std::ifstream file(std::string("/usr/share/zoneinfo/") + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(TimeZoneFile::parsed(bytes).has_value()) << name;
    }
}
