// The calendar rules, the ISO text and the clock of the date service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/date/date.h"

using namespace zdate;

namespace {

// The casts narrow without a check, so a year must fit int16_t and the smaller fields 0 to 255.
// Nothing is validated here, which lets the tests build dates such as 29 February 2023. The zone
// fields keep the defaults of DateTime.
DateTime makeDate(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0, uint32_t ns = 0) {
    DateTime v;
    v.year = static_cast<int16_t>(y);
    v.month = static_cast<uint8_t>(m);
    v.day = static_cast<uint8_t>(d);
    v.hour = static_cast<uint8_t>(hh);
    v.minute = static_cast<uint8_t>(mi);
    v.second = static_cast<uint8_t>(ss);
    v.nanosecond = ns;
    return v;
}

// A failure comes back as the status name in angle brackets, so one string comparison covers both
// outcomes and the buffer is read only after success.
std::string iso(const DateTime& v, int digits = -1) {
    char buf[kIsoTextBytes];
    Status st = dateToIso(v, buf, sizeof buf, nullptr, digits);
    return st == Status::ok ? std::string(buf) : std::string("<") + statusName(st) + ">";
}

TEST(DateCalendar, LeapYearsFollowTheCalendarInForce) {
    struct Case { int year; bool leap; };
    // There is no year zero, so a negative year shifts by one before the division by four: -1
    // counts as 0 and is leap, -5 counts as -4 and is leap, -4 counts as -3 and is not.
    const Case cases[] = {
        {1900, false}, {2000, true}, {2024, true}, {2023, false}, {2100, false}, {2400, true},
        {1600, true},  {1700, false},
        {1500, true},  {1300, true},  {1582, false},   // Julian: every fourth year
        {-1, true},    {-5, true},    {-4, false},     // 1 BC and 5 BC, not 4 BC
        {-4712, false}, {4, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(1500, 2), 29);
    // A month outside the calendar has 0 days, so no day number can pass for it.
    EXPECT_EQ(daysInMonth(2023, 13), 0);
}

TEST(DateCalendar, JulianDayNumbersAreAstronomical) {
    struct Case { DateTime date; int64_t jdn; };
    // Two pairs pin the joins. 4 and 15 October 1582 have consecutive numbers because the ten
    // dates between them do not exist, and 31 December of year -1 directly precedes 1 January of
    // year 1.
    const Case cases[] = {
        {makeDate(2000, 1, 1), 2451545},  {makeDate(1970, 1, 1), 2440588},
        {makeDate(1582, 10, 15), 2299161}, {makeDate(1582, 10, 4), 2299160},
        {makeDate(1, 1, 1), 1721424},     {makeDate(-1, 12, 31), 1721423},
        {makeDate(9999, 12, 31), kMaxJulianDay}, {makeDate(-4712, 1, 1), kMinJulianDay},
        {makeDate(1858, 11, 17), 2400001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(julianDay(c.date), c.jdn) << iso(c.date);
        DateTime back;
        ASSERT_EQ(fromJulianDay(c.jdn, back), Status::ok);
        EXPECT_EQ(back, c.date) << c.jdn;
    }
    DateTime v;
    // Both limits are inclusive: the table above converts them, and one day beyond either end is
    // refused.
    EXPECT_EQ(fromJulianDay(kMinJulianDay - 1, v), Status::badJulianDay);
    EXPECT_EQ(fromJulianDay(kMaxJulianDay + 1, v), Status::badJulianDay);
}

TEST(DateCalendar, EveryDayOfTheRangeMapsToTheNextValidDate) {
    // Walks the whole range once: each day number gives a valid date one
    // calendar step after the previous one, and maps back to itself.
    DateTime prev;
    // The first day only seeds the comparison, so the loop starts one day later. ASSERT ends the
    // walk at the first bad day, which keeps one error from printing millions of messages.
    ASSERT_EQ(fromJulianDay(kMinJulianDay, prev), Status::ok);
    for (int64_t j = kMinJulianDay + 1; j <= kMaxJulianDay; ++j) {
        DateTime v;
        ASSERT_EQ(fromJulianDay(j, v), Status::ok);
        ASSERT_EQ(dateValidate(v), Status::ok) << j;
        bool nextDay = v.year == prev.year && v.month == prev.month && v.day == prev.day + 1;
        // A month may change only after its real last day, so 29 February 2024 can lead to 1 March
        // but 28 February cannot. The year must then rise by one, except that -1 goes straight to
        // 1.
        bool nextMonth = v.day == 1 && prev.day == daysInMonth(prev.year, prev.month) &&
                         ((v.year == prev.year && v.month == prev.month + 1) ||
                          (v.month == 1 && prev.month == 12 &&
                           (v.year == prev.year + 1 || (prev.year == -1 && v.year == 1))));
        // The jump from the 4th to the 15th fits neither rule above, as the day rises by eleven
        // within one month.
        bool reform = prev.year == 1582 && prev.month == 10 && prev.day == 4 && v.day == 15;
        ASSERT_TRUE(nextDay || nextMonth || reform) << iso(prev) << " -> " << iso(v);
        ASSERT_EQ(julianDay(v), j);
        prev = v;
    }
}

TEST(DateCalendar, ValidationRefusesImpossibleValues) {
    struct Case { DateTime v; Status st; };
    DateTime zone = makeDate(2024, 1, 1);
    // The zone has to be filled in before the table is built, because the table holds a copy. 15 *
    // 60 is 900 minutes, an offset of +15:00.
    zone.hasZone = true;
    zone.zoneMinutes = 15 * 60;
    // A refused value has just one bad field, so the expected status does not depend on the order
    // of the checks. The 5th and 14th of October 1582 are the two ends of the dropped days, and
    // 1000000000 nanoseconds would be a whole second.
    const Case cases[] = {
        {makeDate(2024, 2, 29), Status::ok},     {makeDate(2023, 2, 29), Status::badDay},
        {makeDate(1900, 2, 29), Status::badDay}, {makeDate(2000, 2, 29), Status::ok},
        {makeDate(2024, 4, 31), Status::badDay}, {makeDate(2024, 1, 0), Status::badDay},
        {makeDate(1582, 10, 5), Status::badDay}, {makeDate(1582, 10, 14), Status::badDay},
        {makeDate(0, 1, 1), Status::badYear},    {makeDate(10000, 1, 1), Status::badYear},
        {makeDate(-4713, 12, 31), Status::badYear}, {makeDate(2024, 13, 1), Status::badMonth},
        {makeDate(2024, 1, 1, 24), Status::badHour}, {makeDate(2024, 1, 1, 0, 60), Status::badMinute},
        {makeDate(2024, 1, 1, 0, 0, 60), Status::badSecond},
        {makeDate(2024, 1, 1, 0, 0, 0, 1000000000), Status::badFraction},
        {zone, Status::badZone},
    };
    // For an invalid date iso() gives the status name, so a failure message here shows that
    // instead of the date.
    for (const Case& c : cases) EXPECT_EQ(dateValidate(c.v), c.st) << iso(c.v);
}

TEST(DateCalendar, WeekdaysAndIsoWeeksAtYearEdges) {
    // Days are numbered from Sunday as 1 to Saturday as 7.
    EXPECT_EQ(dayOfWeek(makeDate(2024, 1, 1)), 2);     // Monday
    EXPECT_EQ(dayOfWeek(makeDate(2000, 1, 1)), 7);     // Saturday
    EXPECT_EQ(dayOfWeek(makeDate(1582, 10, 15)), 6);   // Friday after Thursday the 4th
    EXPECT_EQ(dayOfWeek(makeDate(1582, 10, 4)), 5);
    EXPECT_EQ(dayOfYear(makeDate(2024, 12, 31)), 366);
    // 1582 lost ten days, so its last day is 365 - 10 = 355.
    EXPECT_EQ(dayOfYear(makeDate(1582, 12, 31)), 355);

    struct Case { DateTime date; int week, isoYear; };
    // An ISO week belongs to the year that holds its Thursday. 1 January 2021 is a Friday whose
    // Thursday was 31 December 2020, hence week 53 of 2020; 30 December 2024 is a Monday whose
    // Thursday is 2 January 2025, hence week 1 of 2025.
    const Case cases[] = {
        {makeDate(2021, 1, 1), 53, 2020},  {makeDate(2020, 12, 31), 53, 2020},
        {makeDate(2024, 12, 30), 1, 2025}, {makeDate(2026, 1, 1), 1, 2026},
        {makeDate(2027, 1, 1), 53, 2026},  {makeDate(2008, 12, 29), 1, 2009},
        {makeDate(2010, 1, 3), 53, 2009},  {makeDate(2005, 1, 2), 53, 2004},
        {makeDate(2024, 3, 5), 10, 2024},  {makeDate(9999, 12, 31), 52, 9999},
        {makeDate(-4712, 1, 1), 1, -4712},
    };
    for (const Case& c : cases) {
        int week = 0, isoYear = 0;
        isoWeek(c.date, week, isoYear);
        EXPECT_EQ(week, c.week) << iso(c.date);
        EXPECT_EQ(isoYear, c.isoYear) << iso(c.date);
    }
}

TEST(DateIsoText, WritesAndReadsTheEngineForm) {
    DateTime v = makeDate(2024, 3, 5, 14, 7, 9);
    // With the default digit count, trailing zeros of the fraction are dropped, and the point too
    // when the fraction is zero. An explicit count pads or cuts to that many digits.
    EXPECT_EQ(iso(v), "2024-03-05 14:07:09");
    v.nanosecond = 120000000;
    EXPECT_EQ(iso(v), "2024-03-05 14:07:09.12");
    EXPECT_EQ(iso(v, 6), "2024-03-05 14:07:09.120000");
    EXPECT_EQ(iso(v, 0), "2024-03-05 14:07:09");
    v.hasZone = true;
    // The sign covers hours and minutes together: -210 is written as -03:30.
    v.zoneMinutes = -(3 * 60 + 30);
    EXPECT_EQ(iso(v), "2024-03-05 14:07:09.12-03:30");
    EXPECT_EQ(iso(makeDate(-4712, 1, 1)), "-4712-01-01 00:00:00");
    EXPECT_EQ(iso(makeDate(2023, 2, 29)), "<badDay>");

    // The full text has 19 characters plus the terminator, so ten bytes cannot hold it. Starting
    // len at 99 proves that the failing call resets it, and the buffer must be left as an empty
    // string, not partial text.
    char small[10];
    size_t len = 99;
    EXPECT_EQ(dateToIso(makeDate(2024, 1, 1), small, sizeof small, &len), Status::bufferTooSmall);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(len, 0u);

    struct Case { const char* text; Status st; const char* canonical; };
    // Fields have fixed widths, so "2024-3-5" fails at the month. A fraction needs one to nine
    // digits, missing time parts become zero, and the zone may be Z, hours alone, or hours and
    // minutes with or without a colon.
    const Case cases[] = {
        {"2024-03-05 14:07:09", Status::ok, "2024-03-05 14:07:09"},
        {"2024-03-05", Status::ok, "2024-03-05 00:00:00"},
        {"2024-03-05T14:07", Status::ok, "2024-03-05 14:07:00"},
        {"2024-03-05 14:07:09.000000001", Status::ok, "2024-03-05 14:07:09.000000001"},
        {"2024-03-05 14:07:09Z", Status::ok, "2024-03-05 14:07:09+00:00"},
        {"2024-03-05 14:07:09 +0530", Status::ok, "2024-03-05 14:07:09+05:30"},
        {"2024-03-05 14:07:09-08", Status::ok, "2024-03-05 14:07:09-08:00"},
        {"-0044-03-15 12:00:00", Status::ok, "-0044-03-15 12:00:00"},
        {"2024-02-30", Status::badDay, nullptr},
        {"2023-02-29 00:00:00", Status::badDay, nullptr},
        {"0000-01-01", Status::badYear, nullptr},
        {"24-03-05", Status::badYear, nullptr},
        {"2024-3-5", Status::badMonth, nullptr},
        {"2024-03-05 24:00:00", Status::badHour, nullptr},
        {"2024-03-05 14:07:09.", Status::badFraction, nullptr},
        {"2024-03-05 14:07:09.1234567890", Status::badFraction, nullptr},
        {"2024-03-05 14:07:09 x", Status::badZone, nullptr},
        {"2024-03-05 14:07:09+15:00", Status::badZone, nullptr},
    };
    for (const Case& c : cases) {
        // The starting date matches no expected text, so a call that reported ok without writing
        // the result would be caught.
        DateTime out = makeDate(1, 1, 1);
        EXPECT_EQ(dateFromIso(c.text, out), c.st) << c.text;
        if (c.canonical) {
            EXPECT_EQ(iso(out), c.canonical) << c.text;
        }
    }
}

// The argument must point to a DateTime that outlives the use of the context, since it is read at
// each call. The value is passed on unchecked, so a test can feed in an impossible date.
Status fixedClock(void* arg, DateTime& out) {
    out = *static_cast<const DateTime*>(arg);
    return Status::ok;
}

Status brokenClock(void*, DateTime&) { return Status::clockFailed; }

TEST(DateClock, InjectedClockIsUsedAndCheckedForValidity) {
    DateTime fixed = makeDate(2024, 2, 29, 23, 59, 58);
    DateContext ctx;
    dateInit(ctx, Clock{fixedClock, &fixed});
    DateTime now;
    ASSERT_EQ(osCurrentDate(ctx, now), Status::ok);
    EXPECT_EQ(now, fixed);

    // The clock itself reports ok here, so the failure must come from osCurrentDate checking the
    // value. The caller sees clockFailed, not badDay.
    DateTime bad = makeDate(2023, 2, 29);
    dateInit(ctx, Clock{fixedClock, &bad});
    EXPECT_EQ(osCurrentDate(ctx, now), Status::clockFailed);
    dateInit(ctx, Clock{brokenClock, nullptr});
    EXPECT_EQ(osCurrentDate(ctx, now), Status::clockFailed);
    EXPECT_EQ(now, fixed);   // left alone on failure
}

// Sets TZ for the test and puts the old value back.
class ScopedTz {
public:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // There is no tzset call here, so the clock under test has to pick up the new zone itself.
    explicit ScopedTz(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", tz, 1);
    }
    // tzset makes the C library drop the test's zone, so later tests see the restored one.
    ~ScopedTz() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
private:
    // Tells a TZ that was unset from one that was set but empty; the two are restored differently.
    bool hadOld_ = false;
    std::string old_;
};

TEST(DateClock, SystemClockHonoursTzAtEachCall) {
    DateContext ctx;
    // The context is set up once, before either TZ value, so a zone remembered at this point would
    // fail the test.
    dateInit(ctx);
    DateTime utc, shifted;
    {
        ScopedTz tz("UTC0");
        ASSERT_EQ(osCurrentDate(ctx, utc), Status::ok);
    }
    {
        ScopedTz tz("XYZ-5:30");   // POSIX form: 5h30 east of UTC
        ASSERT_EQ(osCurrentDate(ctx, shifted), Status::ok);
    }
    EXPECT_TRUE(utc.hasZone);
    EXPECT_EQ(utc.zoneMinutes, 0);
    EXPECT_EQ(shifted.zoneMinutes, 330);
    EXPECT_STREQ(shifted.zoneAbbrev, "XYZ");

    // The two readings were taken moments apart: 5h30 apart on the clock face.
    int64_t a = julianDay(utc) * 86400 + utc.hour * 3600 + utc.minute * 60 + utc.second;
    // Counting from the day number keeps the difference right across midnight: 20:00 UTC reads
    // 01:30 the next day, and 86400 + 5400 - 72000 = 19800 seconds. The 64-bit day number also
    // keeps the product from overflowing an int.
    int64_t b = julianDay(shifted) * 86400 + shifted.hour * 3600 + shifted.minute * 60 +
                shifted.second;
    // The five seconds allow for the time that passes between the two readings.
    EXPECT_NEAR(static_cast<double>(b - a), 330.0 * 60, 5.0);

    std::time_t t = std::time(nullptr);
    std::tm g{};
    gmtime_r(&t, &g);
    // tm_year counts from 1900, so 2024 is stored as 124.
    EXPECT_EQ(utc.year, g.tm_year + 1900);
}

}  // namespace
