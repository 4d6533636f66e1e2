// The calendar: Julian before the 1582 reform, Gregorian after it, years
// without a year 0, and everything derived from the Julian day number
// (weekday, day of year, ISO week).  All date arithmetic in the service goes
// through the day number, so each calendar rule lives in one place here.
#include "platform/date/date.h"

#include "platform/date/calendar_internal.h"

namespace zdate {

namespace {

// First Gregorian day, 1582-10-15.
constexpr int64_t kReformDay = 2299161;

// Astronomical year: 1 BC is 0, 2 BC is -1, ...
int astronomicalYear(int year) { return year < 0 ? year + 1 : year; }
// Inverse of astronomicalYear that steps over the absent year 0: 1 stays 1, 0 becomes -1 and -1
// becomes -2.
int calendarYear(int astronomical) { return astronomical <= 0 ? astronomical - 1 : astronomical; }

// The days 5 to 14 October 1582 count as Julian here, so dayNumber gives 5 October the number
// 2299161, the same as 15 October. Refusing such dates is left to dateValidate.
bool isGregorianDate(int year, int month, int day) {
    if (year != 1582) return year > 1582;
    if (month != 10) return month > 10;
    return day >= 15;
}

}  // namespace

bool isLeapYear(int year) {
    int y = astronomicalYear(year);
    // Works on the astronomical year, so -1 becomes 0 and -5 becomes -4, both leap. 1582 can stay
    // on the Julian side because it is a common year under either rule.
    if (year <= 1582) return ((y % 4) + 4) % 4 == 0;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which has no entry for other months. October 1582 still
    // reports 31, since the calendar gap is not a matter of month length.
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[month - 1];
}

// The first failing check decides the status. The month is tested before the day because
// daysInMonth returns 0 for a bad month, which would turn badMonth into badDay.
Status dateValidate(const DateTime& v) {
    if (v.year < kMinYear || v.year > kMaxYear || v.year == 0) return Status::badYear;
    if (v.month < 1 || v.month > 12) return Status::badMonth;
    if (v.day < 1 || v.day > daysInMonth(v.year, v.month)) return Status::badDay;
    if (v.year == 1582 && v.month == 10 && v.day > 4 && v.day < 15) return Status::badDay;
    if (v.hour > 23) return Status::badHour;
    if (v.minute > 59) return Status::badMinute;
    if (v.second > 59) return Status::badSecond;
    if (v.nanosecond > 999999999u) return Status::badFraction;
    if (v.hasZone && (v.zoneMinutes < kMinZoneMinutes || v.zoneMinutes > kMaxZoneMinutes))
        return Status::badZone;
    return Status::ok;
}

// Compares the fields as written, not the instants: 12:00+00:00 and 13:00+01:00 are unequal. A
// zoneMinutes value is ignored when neither side has a zone.
bool operator==(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.nanosecond == b.nanosecond &&
           a.hasZone == b.hasZone && (!a.hasZone || a.zoneMinutes == b.zoneMinutes);
}

int64_t dayNumber(int year, int month, int day) {
    // The usual month shift that puts February last, so leap days fall at the
    // end of the shifted year; +4800 keeps every division on positive values.
    int64_t a = (14 - month) / 12;
    int64_t y = astronomicalYear(year) + 4800 - a;
    int64_t m = month + 12 * a - 3;
    // (153 * m + 2) / 5 is the number of days before shifted month m: 0 for March, 31 for April,
    // 61 for May. For 2000-01-01, y is 6799 and m is 10, so base is 2483641; then -67, +16 and
    // -32045 give 2451545.
    int64_t base = day + (153 * m + 2) / 5 + 365 * y + y / 4;
    if (isGregorianDate(year, month, day)) return base - y / 100 + y / 400 - 32045;
    return base - 32083;
}

void civilFromDayNumber(int64_t jdn, int& year, int& month, int& day) {
    int64_t b = 0, c = 0;
    if (jdn >= kReformDay) {
        // 400 Gregorian years have 146097 days, so b counts whole centuries and c is the day
        // within the century. The Julian branch needs no century step and leaves b at 0.
        int64_t a = jdn + 32044;
        b = (4 * a + 3) / 146097;
        c = a - 146097 * b / 4;
    } else {
        c = jdn + 32082;
    }
    // Four years with one leap day have 1461 days: d is the year within c, and e the day of that
    // year, counted from 0 at 1 March.
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    // January and February have m 10 and 11, so m / 10 is 1: it takes 12 off the month here and
    // adds 1 to the year below.
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = calendarYear(static_cast<int>(100 * b + d - 4800 + m / 10));
}

int64_t julianDay(const DateTime& v) { return dayNumber(v.year, v.month, v.day); }

Status fromJulianDay(int64_t jdn, DateTime& v) {
    // Checked before anything is written, so v keeps its date on failure; the range also makes the
    // narrowing casts below fit.
    if (jdn < kMinJulianDay || jdn > kMaxJulianDay) return Status::badJulianDay;
    int y = 0, m = 0, d = 0;
    civilFromDayNumber(jdn, y, m, d);
    v.year = static_cast<int16_t>(y);
    v.month = static_cast<uint8_t>(m);
    v.day = static_cast<uint8_t>(d);
    return Status::ok;
}

int dayOfYear(const DateTime& v) {
    // Day numbers run on without a break across the reform, so 1582-10-04 is day 277 and
    // 1582-10-15 is day 278.
    return static_cast<int>(julianDay(v) - dayNumber(v.year, 1, 1)) + 1;
}

int dayOfWeek(const DateTime& v) {
    // Day number 0 was a Monday.
    return static_cast<int>((julianDay(v) + 1) % 7) + 1;
}

void isoWeek(const DateTime& v, int& week, int& isoYear) {
    int64_t jdn = julianDay(v);
    int64_t isoDay = jdn % 7 + 1;          // 1 Monday .. 7 Sunday
    // For 2000-01-01, a Saturday, this is 1999-12-30, 363 days after 1 January 1999, which gives
    // week 52 of 1999.
    int64_t thursday = jdn - isoDay + 4;   // the week belongs to its Thursday's year
    int y = 0, m = 0, d = 0;
    civilFromDayNumber(thursday, y, m, d);
    isoYear = y;
    week = static_cast<int>((thursday - dayNumber(y, 1, 1)) / 7) + 1;
}

const char* statusName(Status s) {
    switch (s) {
    case Status::ok: return "ok";
    case Status::badYear: return "badYear";
    case Status::badMonth: return "badMonth";
    case Status::badDay: return "badDay";
    case Status::badHour: return "badHour";
    case Status::badMinute: return "badMinute";
    case Status::badSecond: return "badSecond";
    case Status::badFraction: return "badFraction";
    case Status::badZone: return "badZone";
    case Status::badJulianDay: return "badJulianDay";
    case Status::badDayOfYear: return "badDayOfYear";
    case Status::badSecondsOfDay: return "badSecondsOfDay";
    case Status::formatTooLong: return "formatTooLong";
    case Status::unknownElement: return "unknownElement";
    case Status::badCharacter: return "badCharacter";
    case Status::unterminatedQuote: return "unterminatedQuote";
    case Status::emptyFormat: return "emptyFormat";
    case Status::tooManyItems: return "tooManyItems";
    case Status::notReadable: return "notReadable";
    case Status::duplicateField: return "duplicateField";
    case Status::fieldConflict: return "fieldConflict";
    case Status::expectedNumber: return "expectedNumber";
    case Status::numberTooShort: return "numberTooShort";
    case Status::badName: return "badName";
    case Status::literalMismatch: return "literalMismatch";
    case Status::textTooShort: return "textTooShort";
    case Status::extraText: return "extraText";
    case Status::bufferTooSmall: return "bufferTooSmall";
    case Status::clockFailed: return "clockFailed";
    }
    // Reached only by a value that matches no enumerator, such as one cast from a stored integer.
    return "unknown";
}

}  // namespace zdate
