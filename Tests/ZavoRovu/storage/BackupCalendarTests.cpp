#include <gtest/gtest.h>

#include <clocale>
#include <limits>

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
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const BackupCalendar calendar("Europe/Berlin");
    EXPECT_EQ(calendar.day(fromUnix(0)), "1970-01-01");
    EXPECT_EQ(calendar.day(fromUnix(253'402'300'799)), "10000-01-01");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(BackupCalendar, CutoffCountsCalendarDaysAcrossChanges) {
    // 2024-03-31 is the day Europe/Berlin moves to summer time; the day is 23 hours.
    const BackupCalendar berlin("Europe/Berlin");
    const double date = fromUnix(1'712'008'800);  // 2024-04-02 00:00 in Berlin
    EXPECT_EQ(berlin.day(date), "2024-04-02");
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
