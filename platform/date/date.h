// Date and time values and date format models.
//
// This service owns:
//  - `DateTime`, a calendar date and time of day with fractional seconds and
//    an optional time zone offset, with its validity rules and the ISO text
//    "YYYY-MM-DD HH24:MI:SS[.FF]" in which the engine keeps DATE and
//    TIMESTAMP values;
//  - `DateModel`, a compiled date format model, formatting a value through it,
//    its maximum display width, and reading text back through it with full
//    calendar checks;
//  - the current date and time, from the system clock in the local time zone
//    (TZ honoured) or from a clock the caller injects.
//
// Nothing here throws or jumps: every result is a `Status`; every output
// buffer is bounded by its capacity and always NUL-terminated when it has room
// for one byte.  There is no global state; a DateContext is plain data.
//
// ---------------------------------------------------------------------------
// Calendar
//   Years run from -4712 (4712 BC) to 9999; negative years are BC and there is
//   no year 0 (-1 is 1 BC, the year before 1 AD).  Dates up to 1582-10-04 are
//   in the Julian calendar, dates from 1582-10-15 in the Gregorian calendar;
//   the ten days between do not exist.  Julian leap years are every fourth
//   year counted astronomically (1 BC, 5 BC, ..., 4 AD, 8 AD, ...); Gregorian
//   leap years drop the century years not divisible by 400 (1900 no, 2000 yes).
//   The Julian day number (element J, julianDay) is the astronomical one:
//   2000-01-01 is 2451545, 1582-10-15 is 2299161.
//
// ISO text
//   "YYYY-MM-DD HH24:MI:SS" with ".F..." (1-9 fraction digits) when asked for
//   or when the value has a fraction, then "+HH:MM" / "-HH:MM" when the value
//   carries a zone.  BC years print as "-YYYY".  Reading accepts a date alone,
//   'T' or a blank before the time, the time without seconds, an optional
//   fraction, and an optional zone "Z", "+HH:MM", "+HHMM" or "+HH" (a blank may
//   precede it).
//
// ---------------------------------------------------------------------------
// Format models.  Elements (any letter case):
//   AD BC          era: "AD" or "BC" (either element prints the value's era)
//   AM PM          meridian: "AM" or "PM" (either element prints the value's)
//   CC             century (2000 -> 20, 2001 -> 21)
//   D              day of week, 1 (Sunday) .. 7 (Saturday)
//   DAY DY         day name, full (padded to 9) and 3-letter abbreviation
//   DD DDD         day of month, day of year
//   FF1..FF9 FF    fractional seconds with that many digits (FF: 6)
//   FM             toggles fill mode: no leading zeros on numbers, no padding
//                  on names
//   FX             toggles exact matching for reading (no effect on output)
//   HH HH12 HH24   hour 1-12, 1-12, 0-23
//   IW IYYY        ISO week 1-53 and its ISO year
//   J              Julian day number (7 digits)
//   MI MM          minute, month number
//   MON MONTH      month name, 3-letter abbreviation and full (padded to 9)
//   Q              quarter 1-4
//   RM             roman month I..XII (padded to 4)
//   RR RRRR        two-digit year with the century rule; year (reads 2 or 4
//                  digits)
//   SS SSSSS       second, seconds past midnight
//   TZH TZM        zone hour with sign ("+05", "-03") and zone minute
//   TZR            zone as "+HH:MM" (empty for a value without a zone)
//   TZD            zone abbreviation when known (e.g. "CET"), else empty
//   W WW           week of month 1-5, week of year 1-53 (week 1 starts on the
//                  1st / on January 1)
//   Y YY YYY YYYY  last 1, 2, 3 digits of the year, the year (BC years print
//                  their number without a sign)
//   "text"         literal text (no escape; a quote cannot appear in it)
//   - / , . ; : and blank   literal punctuation
// Names, AD/BC, AM/PM and RM take the case of the element as written: the
// first letter lower case gives lower case ("mon" -> "jan"), an upper first
// and a lower second letter give capitalised ("Mon" -> "Jan"), otherwise
// upper case ("MON" -> "JAN").  English names only.
//
// Reading (dateParse):
//   - Missing fields default to the current year and month, day 1, 00:00:00.
//   - Numbers: up to the element's width in digits (RR takes 4 digits as the
//     year written).  Without FX fewer digits are fine, blanks and punctuation
//     before a field are skipped (a zone keeps its sign), any run of
//     punctuation (or none) in the text matches the model's punctuation,
//     quoted text matches in any case, and the text may end before the model
//     does, but not before its first field.  With FX, punctuation and literals must match
//     exactly, numbers need their full width (leading zeros) unless FM is in
//     effect, and the text must cover the whole model.
//   - MON and MONTH accept the full name or the 3-letter abbreviation, DAY and
//     DY likewise, case-insensitively (with FX: MON the abbreviation, MONTH the
//     full name, padded to 9 unless FM).
//   - RR: two digits x give a year in the current century when x and the
//     current year's last two digits are both below 50 or both 50 and above;
//     x < 50 with the current year's digits >= 50 gives the next century;
//     x >= 50 with the current year's digits < 50 gives the previous one.
//     RRRR with 2 digits applies the same rule, with 3 or 4 digits takes the
//     year as written.  YY, YYY and Y fill in the current year's leading
//     digits.
//   - HH and HH12 read 1-12 and take AM/PM when present.
//   - J, DDD and SSSSS set the date / month and day / time of day; a value that
//     disagrees with other elements setting the same fields is refused, and so
//     is a day name or number (D, DY, DAY) that is not the date's weekday.
//   - CC, Q, W, WW, IW and IYYY cannot be read (notReadable).
//   - The result passes the full calendar check (31-02-2024 is refused; 29
//     February only in leap years).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zdate {

// Result of every operation.  Small and stable; callers may store them as
// integers (the session's internal-error reports print them).
enum class Status : uint8_t {
    ok = 0,
    // value checks
    badYear,            // outside -4712..9999, or 0
    badMonth,           // outside 1..12
    badDay,             // outside the month, or in the 1582 calendar gap
    badHour,            // outside 0..23 (1..12 for HH/HH12 text)
    badMinute,
    badSecond,
    badFraction,        // nanoseconds above 999999999
    badZone,            // zone offset outside -12:59..+14:59, or bad minutes
    badJulianDay,       // J outside the calendar's range
    badDayOfYear,       // DDD outside the year
    badSecondsOfDay,    // SSSSS outside 0..86399
    // compiling a model
    formatTooLong,      // model text above kMaxFormatLength bytes
    unknownElement,     // a letter run that is no element, or a stray digit
    badCharacter,       // a character that is neither element nor punctuation
    unterminatedQuote,
    emptyFormat,
    tooManyItems,       // more than kMaxModelItems elements and literals
    // reading text
    notReadable,        // the model holds an element that cannot be read
    duplicateField,     // two elements set the same field (YYYY and RR, ...)
    fieldConflict,      // J / DDD / SSSSS / weekday disagree with other fields
    expectedNumber,     // a digit was required
    numberTooShort,     // FX: fewer digits than the element's width
    badName,            // not a month or day name, or not AM/PM, AD/BC
    literalMismatch,    // punctuation or quoted text does not match
    textTooShort,       // FX: the text ends before the model
    extraText,          // text left after the model
    // output and clock
    bufferTooSmall,
    clockFailed,
};

const char* statusName(Status s);   // "ok", "badYear", ... for diagnostics

// ---------------------------------------------------------------------------
// Values

inline constexpr int kMinYear = -4712;
inline constexpr int kMaxYear = 9999;
inline constexpr int kZoneAbbrevBytes = 8;   // 7 characters and a NUL

struct DateTime {
    int16_t year = 1;          // -4712..-1 BC, 1..9999 AD
    uint8_t month = 1;         // 1..12
    uint8_t day = 1;           // 1..31
    uint8_t hour = 0;          // 0..23
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t nanosecond = 0;   // 0..999999999
    bool hasZone = false;
    int16_t zoneMinutes = 0;   // offset east of UTC, -779..+899 (-12:59..+14:59)
    char zoneAbbrev[kZoneAbbrevBytes] = {};   // "CET", "UTC", ...; may be empty
};

// Equality of every field but the zone abbreviation.
bool operator==(const DateTime& a, const DateTime& b);

Status dateValidate(const DateTime& v);
bool isLeapYear(int year);                 // with the calendar rules above
int daysInMonth(int year, int month);      // 0 for a bad month
int dayOfYear(const DateTime& v);          // 1..366 (355 in 1582)
int dayOfWeek(const DateTime& v);          // 1 Sunday .. 7 Saturday
// ISO 8601 week (1..53) and the ISO year it belongs to.
void isoWeek(const DateTime& v, int& week, int& isoYear);

// Julian day number of the date (time ignored); the value must be valid.
int64_t julianDay(const DateTime& v);
// Sets year, month and day from a Julian day number; the time is left alone.
Status fromJulianDay(int64_t jdn, DateTime& v);
inline constexpr int64_t kMinJulianDay = 366;       // 4712 BC January 1
inline constexpr int64_t kMaxJulianDay = 5373484;   // 9999-12-31

// Longest ISO text: "-4712-12-31 23:59:59.123456789+14:00" and a NUL.
inline constexpr size_t kIsoTextBytes = 40;
// fractionDigits: -1 prints as many digits as the fraction needs (none when it
// is 0); 0 never prints it; 1..9 exactly that many (truncated).
Status dateToIso(const DateTime& v, char* out, size_t cap, size_t* length = nullptr,
                 int fractionDigits = -1);
Status dateFromIso(std::string_view text, DateTime& out);

// ---------------------------------------------------------------------------
// The current date and time

// A clock the caller can inject (tests, fixed-time sessions).  It fills `out`
// with the current local date and time and returns ok or clockFailed.
using ClockFunction = Status (*)(void* arg, DateTime& out);
struct Clock {
    ClockFunction now = nullptr;   // null: the system clock
    void* arg = nullptr;
};

// What the date services need between calls: where the time comes from.
struct DateContext {
    Clock clock;
};

void dateInit(DateContext& ctx, Clock clock = Clock{});

// The current local date and time: the context's clock, or the system clock
// (time zone from TZ, re-read at each call) with nanoseconds, the zone offset
// and its abbreviation.
Status osCurrentDate(const DateContext& ctx, DateTime& out);
Status systemCurrentDate(DateTime& out);

// ---------------------------------------------------------------------------
// Format models

inline constexpr size_t kMaxFormatLength = 255;
inline constexpr size_t kMaxModelItems = 128;

// One element or literal of a compiled model.
struct ModelItem {
    uint8_t kind = 0;        // element code (date.cpp), or literal
    uint8_t letterCase = 0;  // 0 upper, 1 capitalised, 2 lower
    uint8_t fill = 1;        // 1 padded / leading zeros, 0 under FM
    uint8_t exact = 0;       // 1 under FX
    uint8_t digits = 0;      // FFn precision
    uint8_t textOffset = 0;  // literal: its bytes in DateModel::text
    uint8_t textLength = 0;
};

// A compiled model: plain data, safe to copy, no pointers.
struct DateModel {
    uint16_t itemCount = 0;
    ModelItem items[kMaxModelItems] = {};
    char text[kMaxFormatLength + 1] = {};   // literal bytes
    uint16_t textLength = 0;
    uint8_t valid = 0;                      // 1 once compiled
};

Status dateCompileFormat(std::string_view format, DateModel& out);

// Widest text the model can produce (names at their longest, numbers at their
// full width) - the display width of a DATE column.  0 for an invalid model.
size_t dateMaxWidth(const DateModel& m);

// Formats v into out[0..cap): at most cap - 1 bytes and a NUL; *length gets
// the length.  bufferTooSmall leaves out empty.  v must be valid.
Status dateFormat(const DateModel& m, const DateTime& v, char* out, size_t cap,
                  size_t* length = nullptr);

// Reads text through the model.  `now` gives the defaults and the RR
// century.  On failure `out` is left unchanged.
Status dateParse(const DateModel& m, std::string_view text, const DateTime& now,
                 DateTime& out);

}  // namespace zdate
