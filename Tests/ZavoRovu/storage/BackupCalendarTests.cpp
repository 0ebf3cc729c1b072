/*
 * Tests the calendar that names backup days: it turns a moment into the date it has in one time
 * zone, finds the oldest day to keep, and reads a day name back into the moment the day starts.
 * Moments are seconds from 2001-01-01 00:00 UTC, so the tests convert their Unix times first. The
 * tables cover days that are not 24 hours long, dates far from the present and the zone names
 * accepted. The day names end up in file names, so they must not vary with the process locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>

#include "ZavoRovu/storage/BackupCalendar.h"

using zavorovu::BackupCalendar;
using zavorovu::referenceDateUnixSeconds;

namespace {

double fromUnix(double seconds) { return seconds - referenceDateUnixSeconds; }

}  // namespace

TEST(BackupCalendar, NamesDaysInTheGivenZone) {
    // 2024-03-01 23:30 UTC.
    const double date = fromUnix(1'709'335'800);
    struct Case {
        const char* zone;
        const char* day;
        const char* cutoff;
    };
    // One moment, two dates: 23:30 UTC is 07:30 on the 2nd in Shanghai and 15:30 on the 1st in Los
    // Angeles. The cutoff lies six days before the local day and shifts along with it.
    const Case cases[] = {
        {"UTC", "2024-03-01", "2024-02-24"},
        {"Asia/Shanghai", "2024-03-02", "2024-02-25"},
        {"America/Los_Angeles", "2024-03-01", "2024-02-24"},
        {"Pacific/Kiritimati", "2024-03-02", "2024-02-25"},
    };
    for (const Case& c : cases) {
        const BackupCalendar calendar(c.zone);
        EXPECT_EQ(calendar.timeZoneIdentifier(), c.zone);
        EXPECT_EQ(calendar.day(date), c.day) << c.zone;
        EXPECT_EQ(calendar.cutoff(date), c.cutoff) << c.zone;
    }
}

TEST(BackupCalendar, NamesIgnoreTheProcessLocale) {
    // setlocale may reuse the storage it returned on its next call, so the old name is copied
    // before the locale changes. The last line restores it for the tests that follow.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const BackupCalendar calendar("Europe/Berlin");
    EXPECT_EQ(calendar.day(fromUnix(0)), "1970-01-01");
    // This is 9999-12-31 23:59:59 UTC, already 00:59:59 on the next day in Berlin. The year gets
    // its fifth digit, which German number formatting could group with a dot.
    EXPECT_EQ(calendar.day(fromUnix(253'402'300'799)), "10000-01-01");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(BackupCalendar, CutoffCountsCalendarDaysAcrossChanges) {
    // 2024-03-31 is the day Europe/Berlin moves to summer time; the day is 23 hours.
    const BackupCalendar berlin("Europe/Berlin");
    const double date = fromUnix(1'712'008'800);  // 2024-04-02 00:00 in Berlin
    EXPECT_EQ(berlin.day(date), "2024-04-02");
    // Taking 6 times 86,400 seconds off would give 2024-03-26 23:00 in winter time, a day too
    // early. The count runs over calendar days.
    EXPECT_EQ(berlin.cutoff(date), "2024-03-27");
    const BackupCalendar utc("UTC");
    EXPECT_EQ(utc.cutoff(fromUnix(1'709'251'200)), "2024-02-24");  // from 2024-03-01, a leap year
    EXPECT_EQ(utc.cutoff(fromUnix(1'677'628'800)), "2023-02-23");  // from 2023-03-01
}

TEST(BackupCalendar, ParsesOnlyExactDayNames) {
    const BackupCalendar calendar("Asia/Shanghai");
    const auto parsed = calendar.parsedDay("2024-03-02");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_DOUBLE_EQ(*parsed, fromUnix(1'709'308'800));  // 2024-03-02 00:00 +08:00
    // Refused are days the month lacks, which must not roll over into the next month, and names
    // with other widths, separators, signs or trailing text. The right length is not enough:
    // 20240-3-02 and +202-03-02 have ten characters and still fail.
    for (const char* name : {"2024-02-30", "2024-3-02", "2024-03-2", "2024-13-01", "2024-00-10", "20240-3-02",
                             "2024--03-02", "abcd-ef-gh", "2024-03-02 ", "+202-03-02", "2024_03_02", ""}) {
        EXPECT_FALSE(calendar.parsedDay(name).has_value()) << name;
    }
    EXPECT_TRUE(calendar.parsedDay("2024-02-29").has_value());
    EXPECT_FALSE(calendar.parsedDay("2023-02-29").has_value());
}

TEST(BackupCalendar, RefusesDatesThatAreNotFinite) {
    // A value of the caller's, not a failure of the system: no errno to report.
    const BackupCalendar calendar("UTC");
    EXPECT_THROW(calendar.day(std::numeric_limits<double>::quiet_NaN()), zavorovu::BackupCalendarError);
    EXPECT_THROW(calendar.cutoff(std::numeric_limits<double>::infinity()), zavorovu::BackupCalendarError);
    EXPECT_THROW(calendar.cutoff(-std::numeric_limits<double>::infinity()), zavorovu::BackupCalendarError);
}

TEST(BackupCalendar, DayStartsFollowTheZonesChanges) {
    // Midnight skipped (Sao Paulo, Berlin's days keep theirs), repeated (Havana: the later
    // one), a day skipped whole (Apia), half-hour summer time (Lord Howe), summer time
    // below standard time (Dublin), local mean time before the first change, and the
    // yearly rule after the last change in the table.
    struct Case {
        const char* zone;
        const char* name;
        std::optional<double> unixStart;
    };
    // The starts can be checked by subtraction. In Sao Paulo 2018-11-04 to 2018-11-05 is 82,800
    // seconds, a day of 23 hours. In Havana 2019-11-02 to 2019-11-03 is 90,000, since the later
    // midnight counts. Apia's 29th and 31st lie just 86,400 apart, and the 30th between them has
    // no start at all. Berlin in 1850 starts 3,208 seconds before UTC midnight, which is its
    // offset of 53:28.
    const Case cases[] = {
        {"America/Sao_Paulo", "2018-11-03", 1'541'214'000},
        {"America/Sao_Paulo", "2018-11-04", 1'541'300'400},  // 01:00 -02, the first wall time there is
        {"America/Sao_Paulo", "2018-11-05", 1'541'383'200},
        {"America/Havana", "2019-11-02", 1'572'667'200},
        {"America/Havana", "2019-11-03", 1'572'757'200},  // 00:00 -05, an hour after 00:00 -04
        {"America/Havana", "2019-03-10", 1'552'194'000},
        {"Pacific/Apia", "2011-12-29", 1'325'152'800},
        {"Pacific/Apia", "2011-12-30", std::nullopt},
        {"Pacific/Apia", "2011-12-31", 1'325'239'200},
        {"Europe/Berlin", "2024-03-31", 1'711'839'600},
        {"Europe/Berlin", "2024-10-27", 1'729'980'000},
        {"Europe/Berlin", "1850-01-01", -3'786'828'808},  // +00:53:28
        {"Europe/Berlin", "0000-01-01", -62'167'222'408},
        {"Europe/Berlin", "2100-03-28", 4'109'871'600},
        {"Europe/Berlin", "2100-03-29", 4'109'954'400},
        {"Europe/Berlin", "2100-10-31", 4'128'616'800},
        {"America/New_York", "1800-06-01", -5'351'598'238},  // -04:56:02
        {"America/New_York", "2100-06-01", 4'115'505'600},
        {"America/New_York", "2100-12-01", 4'131'320'400},
        {"Australia/Lord_Howe", "2024-10-05", 1'728'048'600},
        {"Australia/Lord_Howe", "2024-10-06", 1'728'135'000},
        {"Australia/Lord_Howe", "2024-04-07", 1'712'408'400},
        {"Australia/Lord_Howe", "2100-01-01", 4'102'405'200},
        {"Australia/Lord_Howe", "2100-07-01", 4'118'045'400},
        {"Europe/Dublin", "2024-01-01", 1'704'067'200},
        {"Europe/Dublin", "2024-07-01", 1'719'788'400},
        {"Europe/Dublin", "2100-01-01", 4'102'444'800},
        {"Europe/Dublin", "2100-07-01", 4'118'079'600},
        {"Europe/Dublin", "1900-01-01", -2'208'987'279},  // -00:25:21
        {"GMT+05:30", "2024-03-01", 1'709'231'400},
    };
    for (const Case& c : cases) {
        const BackupCalendar calendar(c.zone);
        const auto parsed = calendar.parsedDay(c.name);
        if (!c.unixStart) {
            EXPECT_FALSE(parsed.has_value()) << c.zone << ' ' << c.name;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.zone << ' ' << c.name;
        EXPECT_DOUBLE_EQ(*parsed, fromUnix(*c.unixStart)) << c.zone << ' ' << c.name;
        // The way back must agree: the start just found and the moment 12 hours later both carry
        // the day's name, even on days that a change makes shorter.
        EXPECT_EQ(calendar.day(*parsed), c.name) << c.zone;
        EXPECT_EQ(calendar.day(*parsed + 43'200), c.name) << c.zone;
    }
    // Havana's midnight comes twice; the day began at the first one.
    const BackupCalendar havana("America/Havana");
    // parsedDay gave the second midnight, 05:00 UTC. One hour earlier is the first midnight and
    // already the 3rd; one second more and it is 23:59:59 on the 2nd. So day gives this name also
    // to moments before the start that parsedDay returns.
    EXPECT_EQ(havana.day(fromUnix(1'572'757'200 - 3600)), "2019-11-03");
    EXPECT_EQ(havana.day(fromUnix(1'572'757'200 - 3601)), "2019-11-02");
}

TEST(BackupCalendar, CutoffMovesSixDaysOfTheZonesTime) {
    // Across Apia's skipped day the six days are counted in time, so the skipped day
    // does not shorten what is kept; elsewhere they are calendar days.
    struct Case {
        const char* zone;
        double unix;
        const char* day;
        const char* cutoff;
    };
    // 2012-01-04 00:00 in Apia minus 518,400 seconds is 2011-12-28 00:00, where counting back
    // dates would stop at the 29th. The UTC rows test the edges: a fraction before midnight
    // belongs to the day before and must not be rounded up, the year before 0000 is -0001, and
    // years beyond four digits are written in full.
    const Case cases[] = {
        {"Pacific/Apia", 1'325'584'800, "2012-01-04", "2011-12-28"},
        {"Pacific/Apia", 1'325'239'200.5, "2011-12-31", "2011-12-24"},
        {"Pacific/Apia", 1'325'152'800, "2011-12-29", "2011-12-23"},
        {"America/Sao_Paulo", 1'541'840'400, "2018-11-10", "2018-11-04"},
        {"America/Sao_Paulo", 1'541'926'800, "2018-11-11", "2018-11-05"},
        {"America/Havana", 1'573'275'600, "2019-11-09", "2019-11-03"},
        {"Europe/Berlin", 4'109'954'400, "2100-03-29", "2100-03-23"},
        {"UTC", 31'494'784'780'800, "1000000-01-01", "999999-12-26"},
        {"UTC", 31'494'784'780'799, "999999-12-31", "999999-12-25"},
        {"UTC", -31'619'119'219'200, "-1000000-01-01", "-1000001-12-26"},
        {"UTC", -31'619'119'219'201, "-1000001-12-31", "-1000001-12-25"},
        {"UTC", -62'167'219'200, "0000-01-01", "-0001-12-26"},
        {"UTC", -62'167'219'200.001, "-0001-12-31", "-0001-12-25"},
        {"UTC", 4'102'444'799.999, "2099-12-31", "2099-12-25"},
        {"UTC", 978'307'199.9995, "2000-12-31", "2000-12-25"},
    };
    for (const Case& c : cases) {
        const BackupCalendar calendar(c.zone);
        EXPECT_EQ(calendar.day(fromUnix(c.unix)), c.day) << c.zone << ' ' << c.unix;
        EXPECT_EQ(calendar.cutoff(fromUnix(c.unix)), c.cutoff) << c.zone << ' ' << c.unix;
    }
    // Dates beyond the calendar's span of about 5.8 million years are named as its ends.
    const BackupCalendar utc("UTC");
    EXPECT_EQ(utc.day(1e300), "5828963-12-20");
    EXPECT_EQ(utc.cutoff(1e300), "5828963-12-14");
    EXPECT_EQ(utc.day(std::numeric_limits<double>::max()), "5828963-12-20");
    EXPECT_EQ(utc.day(-1e300), "-5838389-10-30");
    // The lower end has no earlier day, so the cutoff stays on it, while at the upper end it still
    // moves six days down.
    EXPECT_EQ(utc.cutoff(-1e300), "-5838389-10-30");
}

TEST(BackupCalendar, NamesZonesAsGivenOrAsTheirFixedOffset) {
    struct Case {
        const char* given;
        const char* identifier;
        const char* dayAtReference;  // 2001-01-01 00:00 UTC
    };
    // A name of the zone database is kept as written, GMT+0 included. Other GMT offsets become GMT
    // with a sign, two-digit hours and minutes, and seconds only if they are not zero; hours stop
    // at 23 and minutes at 59. The signs differ: Etc/GMT+5 lies west of Greenwich and GMT+5 east,
    // hence their different days. Names with empty parts, parent folders or a leading slash are
    // refused even where a file path built from them would lead to a zone.
    const Case cases[] = {
        {"Etc/UTC", "Etc/UTC", "2001-01-01"},
        {"GMT", "GMT", "2001-01-01"},
        {"US/Pacific", "US/Pacific", "2000-12-31"},
        {"Etc/GMT+5", "Etc/GMT+5", "2000-12-31"},
        {"EST5EDT", "EST5EDT", "2000-12-31"},
        {"GMT+0", "GMT+0", "2001-01-01"},
        {"GMT+5", "GMT+05:00", "2001-01-01"},
        {"gmt-0130", "GMT-01:30", "2000-12-31"},
        {"GMT+530", "GMT+05:30", "2001-01-01"},
        {"GMT+053015", "GMT+05:30:15", "2001-01-01"},
        {"GMT-5:30:15", "GMT-05:30:15", "2000-12-31"},
        {"GMT+05:30:00", "GMT+05:30", "2001-01-01"},
        {"GMT+00:00", "GMT", "2001-01-01"},
        {"GMT+23:59", "GMT+23:59", "2001-01-01"},
        // Unknown: the zone behaves as GMT.
        {"GMT+24", "Etc/Unknown", "2001-01-01"},
        {"GMT+05:60", "Etc/Unknown", "2001-01-01"},
        {"GMT+5:3", "Etc/Unknown", "2001-01-01"},
        {"GMT+-5", "Etc/Unknown", "2001-01-01"},
        {"GMT+1234567", "Etc/Unknown", "2001-01-01"},
        {"UTC+5", "Etc/Unknown", "2001-01-01"},
        {"Europe/berlin", "Etc/Unknown", "2001-01-01"},
        {"Nowhere/Else", "Etc/Unknown", "2001-01-01"},
        {"", "Etc/Unknown", "2001-01-01"},
        {"Etc/Unknown", "Etc/Unknown", "2001-01-01"},
        {"localtime", "Etc/Unknown", "2001-01-01"},
        {"posix/America/New_York", "Etc/Unknown", "2001-01-01"},
        {"right/America/New_York", "Etc/Unknown", "2001-01-01"},
        {"zone.tab", "Etc/Unknown", "2001-01-01"},
        {"America", "Etc/Unknown", "2001-01-01"},
        {"../../../etc/passwd", "Etc/Unknown", "2001-01-01"},
        {"America/../America/New_York", "Etc/Unknown", "2001-01-01"},
        {"/usr/share/zoneinfo/America/New_York", "Etc/Unknown", "2001-01-01"},
        {"America//New_York", "Etc/Unknown", "2001-01-01"},
        {"America/New_York/", "Etc/Unknown", "2001-01-01"},
        {"America/New York", "Etc/Unknown", "2001-01-01"},
    };
    for (const Case& c : cases) {
        const BackupCalendar calendar(c.given);
        EXPECT_EQ(calendar.timeZoneIdentifier(), c.identifier) << c.given;
        // Moment 0 is midnight UTC, so a zone to the west shows 2000-12-31. Unknown names must
        // answer as GMT instead of throwing.
        EXPECT_EQ(calendar.day(0), c.dayAtReference) << c.given;
    }
}

TEST(BackupCalendar, CopiesKeepTheirZone) {
    const BackupCalendar tokyo("Asia/Tokyo");
    BackupCalendar copy(tokyo);
    BackupCalendar assigned("UTC");
    assigned = tokyo;
    const double date = fromUnix(1'709'335'800);  // 2024-03-02 08:30 in Tokyo
    for (const BackupCalendar* calendar : {&copy, &assigned}) {
        EXPECT_EQ(calendar->timeZoneIdentifier(), "Asia/Tokyo");
        EXPECT_EQ(calendar->day(date), "2024-03-02");
        EXPECT_EQ(calendar->parsedDay("2024-03-02"), fromUnix(1'709'305'200));
    }
    // Replacing the zone of one copy must not reach the other, so copy still answers for Tokyo.
    assigned = BackupCalendar("UTC");
    EXPECT_EQ(assigned.day(date), "2024-03-01");
    EXPECT_EQ(copy.day(date), "2024-03-02");
}
