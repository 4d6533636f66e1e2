// Date format models: compiling, widths, formatting through every element,
// and reading text back with the calendar checks, the century rules and the
// FM / FX behaviour.
#include <gtest/gtest.h>

#include <string>

#include "platform/date/date.h"

using namespace zdate;

namespace {

// Out-of-range numbers are narrowed silently and no calendar check is made, so callers must pass
// values that fit the fields. No zone is set; tests that need one add it afterwards.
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

// The fixed "<bad>" differs from the status names that parsedIso returns, so a parse that
// succeeded with an unprintable date can be told from a refused one.
std::string iso(const DateTime& v) {
    char buf[kIsoTextBytes];
    return dateToIso(v, buf, sizeof buf) == Status::ok ? std::string(buf) : std::string("<bad>");
}

// EXPECT is used because ASSERT cannot return from a function that has a result. After a failure
// the caller gets a default model, which dateFormat refuses with emptyFormat.
DateModel compiled(const char* format) {
    DateModel m;
    Status st = dateCompileFormat(format, m);
    EXPECT_EQ(st, Status::ok) << format << ": " << statusName(st);
    return m;
}

// Besides giving the text, this checks two promises for each successful call: the reported length
// excludes the terminator, and it stays within dateMaxWidth. Every table that formats through here
// therefore tests the width bound too.
std::string formatted(const char* format, const DateTime& v) {
    DateModel m = compiled(format);
    char buf[300];
    size_t len = 0;
    Status st = dateFormat(m, v, buf, sizeof buf, &len);
    if (st != Status::ok) return std::string("<") + statusName(st) + ">";
    EXPECT_EQ(len, std::string(buf).size());
    EXPECT_LE(len, dateMaxWidth(m)) << format;
    return buf;
}

// Reading is relative to a fixed "now" (a Saturday in mid-2024).
const DateTime kNow = makeDate(2024, 6, 15, 10, 20, 30);

// The fixed now supplies a missing year or month and the century for short years, so results do
// not depend on the day the tests run.
Status parsed(const char* format, const char* text, DateTime& out, const DateTime& now = kNow) {
    DateModel m = compiled(format);
    return dateParse(m, text, now, out);
}

// Errors come back as a bracketed status name, which lets one table mix dates and refusals.
std::string parsedIso(const char* format, const char* text, const DateTime& now = kNow) {
    DateTime out;
    Status st = parsed(format, text, out, now);
    return st == Status::ok ? iso(out) : std::string("<") + statusName(st) + ">";
}

TEST(DateModelCompile, RefusesWhatIsNoModel) {
    struct Case { std::string format; Status st; };
    // FM alone is a modifier with nothing to modify, so it counts as empty. The last two rows go
    // one past a limit: too many characters, and too many elements. Repeating J is no compile
    // error in itself; duplicates are refused when text is read.
    const Case cases[] = {
        {"", Status::emptyFormat},
        {"FM", Status::emptyFormat},
        {"DD-XX-YYYY", Status::unknownElement},
        {"DD-MM-YYYY\"", Status::unterminatedQuote},
        {"DD#MM", Status::badCharacter},
        {"DD0", Status::badCharacter},
        {"FF0", Status::badCharacter},
        {std::string(kMaxFormatLength + 1, '-'), Status::formatTooLong},
        {std::string(kMaxModelItems + 1, 'J'), Status::tooManyItems},
    };
    for (const Case& c : cases) {
        DateModel m;
        // 7 is a marker that the compiler has no reason to store, so finding it afterwards shows
        // the model was not touched.
        m.valid = 7;
        EXPECT_EQ(dateCompileFormat(c.format, m), c.st) << c.format;
        EXPECT_EQ(m.valid, 7) << "a failed compile leaves the model alone";
    }
    DateModel m;
    // The length limit is inclusive.
    EXPECT_EQ(dateCompileFormat(std::string(kMaxFormatLength, '-'), m), Status::ok);
}

TEST(DateModelCompile, MaximumDisplayWidths) {
    struct Case { const char* format; size_t width; };
    // The width is that of the longest possible value, not of the format text: HH24 counts 2, a
    // month name 9 for September, and RM 4 for VIII. FM does not lower it, since the longest name
    // needs no padding. FF3"abc"J adds 3 + 3 + 7 = 13.
    const Case cases[] = {
        {"DD-MON-YY", 9},
        {"MONTH", 9},
        {"FMMonth", 9},
        {"Day", 9},
        {"YYYY-MM-DD HH24:MI:SS", 19},
        {"HH24:MI:SS", 8},
        {"FMDy Mon dd FMhh24:mi:ss YYYY", 24},
        {"Dy Mon DD YYYY HH24:MI:SS TZR TZD", 39},
        {"FF3\"abc\"J", 13},
        {"RM", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(dateMaxWidth(compiled(c.format)), c.width) << c.format;
    // A model that was never compiled has no elements and so no width.
    EXPECT_EQ(dateMaxWidth(DateModel{}), 0u);
}

TEST(DateModelFormat, EveryElement) {
    DateTime v = makeDate(2024, 3, 5, 14, 7, 9, 123456789);   // a Tuesday
    v.hasZone = true;
    v.zoneMinutes = 330;
    std::snprintf(v.zoneAbbrev, sizeof v.zoneAbbrev, "IST");
    struct Case { const char* format; const char* text; };
    // The quoted bar makes trailing blanks visible. Names are padded to nine characters unless FM
    // is on, and a second FM turns padding back on, so "FMDy Mon dd FMhh24" writes day 5 without a
    // zero but later fields with theirs. Fractions are cut, not rounded: 123456789 gives 123456
    // for FF. SSSSS is 14 * 3600 + 7 * 60 + 9 = 50829.
    const Case cases[] = {
        {"DD-MON-YY", "05-MAR-24"},
        {"Mon mon MON", "Mar mar MAR"},
        {"MONTH\"|\"", "MARCH    |"},
        {"FMMonth\"|\"", "March|"},
        {"Day\"|\"", "Tuesday  |"},
        {"fmday\"|\"", "tuesday|"},
        {"DY Dy dy", "TUE Tue tue"},
        {"YYYY-MM-DD HH24:MI:SS", "2024-03-05 14:07:09"},
        {"HH:MI AM", "02:07 PM"},
        {"hh12 pm", "02 pm"},
        {"HH12 A.M.", "<unknownElement>"},
        {"FF3 FF FF9 FF1", "123 123456 123456789 1"},
        {"J", "2460375"},
        {"DDD FMDDD", "065 65"},
        {"D Q W WW", "3 1 1 10"},
        {"IW IYYY", "10 2024"},
        {"RM\"|\"rm\"|\"FMRM\"|\"", "III |iii |III|"},
        {"CC", "21"},
        {"SSSSS", "50829"},
        {"TZH:TZM TZR TZD", "+05:30 +05:30 IST"},
        {"AD bc Ad", "AD ad Ad"},
        {"Y YY YYY YYYY RR RRRR", "4 24 024 2024 24 2024"},
        {"\"Quarter\" Q", "Quarter 1"},
        {"DD/MM/YYYY;HH24.MI,SS", "05/03/2024;14.07,09"},
        {"FMDD.FMMM", "5.03"},
        {"FMDy Mon dd FMhh24:mi:ss YYYY", "Tue Mar 5 14:07:09 2024"},
        {"Dy Mon DD", "Tue Mar 05"},
    };
    for (const Case& c : cases) {
        DateModel m;
        // A row may expect the compile itself to fail. It is handled here because formatted()
        // would record that failure as a test error.
        if (dateCompileFormat(c.format, m) != Status::ok) {
            EXPECT_STREQ(c.text, "<unknownElement>") << c.format;
            continue;
        }
        EXPECT_EQ(formatted(c.format, v), c.text) << c.format;
    }
}

TEST(DateModelFormat, CenturiesErasAndMeridians) {
    struct Case { DateTime v; const char* format; const char* text; };
    // A century ends with its hundredth year, so 2000 is in 20 and 2001 in 21. The year is written
    // without its sign and the era element carries it, whichever of AD or BC the model spells.
    // Midnight and noon both show as 12. 31 December 2024 is day 366, so WW is 365 / 7 + 1 = 53,
    // while its ISO week is already 1 of 2025.
    const Case cases[] = {
        {makeDate(-44, 3, 15), "DD-MON-YYYY BC", "15-MAR-0044 BC"},
        {makeDate(-4712, 1, 1), "J YYYY AD CC", "0000366 4712 BC 48"},
        {makeDate(2000, 1, 1), "CC", "20"},
        {makeDate(2001, 1, 1), "CC", "21"},
        {makeDate(5, 7, 8), "YYYY FMYYYY Y", "0005 5 5"},
        {makeDate(2024, 1, 1, 0, 5), "HH12:MI AM HH24", "12:05 AM 00"},
        {makeDate(2024, 1, 1, 12, 5), "HH:MI PM", "12:05 PM"},
        {makeDate(2024, 12, 31), "DDD WW W IW IYYY", "366 53 5 01 2025"},
        {makeDate(2021, 1, 3), "IW-IYYY D DY", "53-2020 1 SUN"},
        {makeDate(2024, 9, 18), "MONTH\"|\"DAY\"|\"", "SEPTEMBER|WEDNESDAY|"},
        {makeDate(2024, 5, 1), "fmMonth fmDay", "May Wednesday"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatted(c.format, c.v), c.text) << c.format;

    DateTime noZone = makeDate(2024, 1, 1);
    // Without a zone both elements write nothing; the value is not treated as UTC.
    EXPECT_EQ(formatted("\"[\"TZR\"][\"TZD\"]\"", noZone), "[][]");
}

TEST(DateModelFormat, BoundedOutputAndInvalidInput) {
    DateModel m = compiled("DD-MON-YY");
    char buf[16];
    size_t len = 99;
    // The text has nine characters, so nine bytes leave no room for the terminator and ten are
    // just enough. A failed call must also clear the length and leave an empty string.
    EXPECT_EQ(dateFormat(m, makeDate(2024, 1, 2), buf, 9, &len), Status::bufferTooSmall);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(dateFormat(m, makeDate(2024, 1, 2), buf, 10, &len), Status::ok);
    EXPECT_STREQ(buf, "02-JAN-24");
    // The date is checked before it is written, so an impossible day gives its own status and no
    // text.
    EXPECT_EQ(dateFormat(m, makeDate(2023, 2, 29), buf, sizeof buf, &len), Status::badDay);
    EXPECT_EQ(dateFormat(DateModel{}, makeDate(2024, 1, 2), buf, sizeof buf, &len),
              Status::emptyFormat);
}

// Formatting and reading back through models that cover every readable
// element gives the value again.
TEST(DateModelParse, RoundTripsThroughEveryReadableElement) {
    // The years stay within 1950 to 2049 because one model writes only two digits: read in 2024,
    // RR maps exactly that span back. A value outside it would return in another century.
    const DateTime values[] = {
        makeDate(2024, 2, 29, 23, 59, 59, 999999999), makeDate(1999, 12, 31, 0, 0, 0),
        makeDate(2000, 1, 1, 12, 0, 1, 1000),         makeDate(2049, 7, 4, 1, 2, 3, 500000000),
        makeDate(1975, 9, 30, 11, 59, 0),            makeDate(2024, 10, 13, 12, 30, 45),
    };
    // A model here must carry the whole date, time and fraction, or a default would replace the
    // lost part and the comparison would fail. FF9 is spelled out because plain FF writes six
    // digits. The model without separators works because a number stops at its element's full
    // width.
    const char* models[] = {
        "YYYY-MM-DD HH24:MI:SS.FF9",
        "DD MONTH YYYY AD HH12:MI:SS AM FF9",
        "fmDay, dd fmMonth YYYY HH24:MI:SS.FF9",
        "DY DD-MON-RR HH24:MI:SS.FF9",
        "J SSSSS FF9",
        "RRRR-DDD HH.MI.SS PM FF9",
        "RM/DD/YYYY HH24MISS FF9",
        "D DD.MM.YYYY SSSSS FF9",
        "FXDD-MM-YYYY HH24:MI:SS.FF9",
        "FXFMDD-MM-YYYY FMHH24:MI:SS.FF9",
        "YYYYMMDDHH24MISSFF9",
        "\"on\" DD \"of\" MON YYYY \"at\" HH24:MI:SS.FF9",
    };
    for (const char* model : models) {
        for (const DateTime& v : values) {
            std::string text = formatted(model, v);
            DateTime back;
            // The comparison below makes sense only after a successful read, so a refusal ends the
            // test here.
            ASSERT_EQ(parsed(model, text.c_str(), back), Status::ok) << model << " / " << text;
            EXPECT_EQ(back, v) << model << " / " << text;
        }
    }

    DateTime zoned = makeDate(2024, 1, 2, 3, 4, 5);
    zoned.hasZone = true;
    // -210 is the case to watch: it is written as -03:30, and the minutes must take the sign of
    // the hours when read. 840 and -720 are +14:00 and -12:00.
    for (int minutes : {0, 330, -210, 14 * 60, -12 * 60}) {
        zoned.zoneMinutes = static_cast<int16_t>(minutes);
        // In the last model the zone follows the seconds directly, so its sign has to end the
        // number before it.
        for (const char* model : {"YYYY-MM-DD HH24:MI:SS TZH:TZM", "YYYY-MM-DD HH24:MI:SS TZR",
                                  "YYYY-MM-DD HH24:MI:SSTZH TZM"}) {
            std::string text = formatted(model, zoned);
            DateTime back;
            ASSERT_EQ(parsed(model, text.c_str(), back), Status::ok) << model << " / " << text;
            EXPECT_EQ(back, zoned) << model << " / " << text;
        }
    }

    // The text holds 0753 and BC apart, and reading must join them into year -753 again.
    DateTime bc = makeDate(-753, 4, 21);
    std::string text = formatted("DD-MM-YYYY BC", bc);
    EXPECT_EQ(text, "21-04-0753 BC");
    EXPECT_EQ(parsedIso("DD-MM-YYYY BC", text.c_str()), "-0753-04-21 00:00:00");
}

TEST(DateModelParse, FullCalendarChecks) {
    struct Case { const char* text; const char* result; };
    // 1500 has a 29 February under the Julian rule and 1900 has none under the Gregorian one,
    // while 10 October 1582 falls in the dropped days. A year takes at most four digits, so
    // "20245" leaves a 5 behind and is refused. Blanks alone count as no text.
    const Case cases[] = {
        {"01-02-2024", "2024-02-01 00:00:00"},
        {"31-02-2024", "<badDay>"},
        {"29-02-2024", "2024-02-29 00:00:00"},
        {"29-02-2023", "<badDay>"},
        {"29-02-1900", "<badDay>"},
        {"29-02-2000", "2000-02-29 00:00:00"},
        {"29-02-1500", "1500-02-29 00:00:00"},
        {"31-04-2024", "<badDay>"},
        {"00-01-2024", "<badDay>"},
        {"32-01-2024", "<badDay>"},
        {"01-13-2024", "<badMonth>"},
        {"01-00-2024", "<badMonth>"},
        {"10-10-1582", "<badDay>"},
        {"01-01-0000", "<badYear>"},
        {"", "<textTooShort>"},
        {"   ", "<textTooShort>"},
        {"xx-01-2024", "<expectedNumber>"},
        {"01-02-2024x", "<extraText>"},
        {"01-02-20245", "<extraText>"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsedIso("DD-MM-YYYY", c.text), c.result) << c.text;

    struct TimeCase { const char* format; const char* text; const char* result; };
    // A time without a date lands on the first of the current month. Plain HH is the 12-hour
    // clock, so 13 and 00 are refused. SSSSS ends at 86399, one second before midnight. Day 366 is
    // valid only in a leap year, although the year follows it in the text, so it can be judged
    // only once both are read.
    const TimeCase times[] = {
        {"HH24:MI:SS", "23:59:59", "2024-06-01 23:59:59"},
        {"HH24:MI", "24:00", "<badHour>"},
        {"HH24:MI", "10:60", "<badMinute>"},
        {"HH:MI:SS", "13:00:00", "<badHour>"},
        {"HH:MI:SS", "00:00:00", "<badHour>"},
        {"MI:SS", "10:61", "<badSecond>"},
        {"SSSSS", "86399", "2024-06-01 23:59:59"},
        {"SSSSS", "86400", "<badSecondsOfDay>"},
        {"DDD YYYY", "366 2023", "<badDayOfYear>"},
        {"DDD YYYY", "366 2024", "2024-12-31 00:00:00"},
        {"DDD YYYY", "367 2024", "<badDayOfYear>"},
        {"J", "365", "<badJulianDay>"},
        {"J", "2451545", "2000-01-01 00:00:00"},
        {"J", "5373485", "<badJulianDay>"},
    };
    for (const TimeCase& c : times) EXPECT_EQ(parsedIso(c.format, c.text), c.result) << c.format;
}

TEST(DateModelParse, MissingFieldsTakeTheDefaults) {
    struct Case { const char* format; const char* text; const char* result; };
    // Year and month come from now, but the day defaults to 1 and the time to midnight; the 15th
    // and 10:20:30 of kNow must not show up. Text may end before the model does, and the remaining
    // elements then take these defaults. BC alone makes the current year negative.
    const Case cases[] = {
        {"YYYY", "2020", "2020-06-01 00:00:00"},
        {"MM", "3", "2024-03-01 00:00:00"},
        {"DD", "9", "2024-06-09 00:00:00"},
        {"HH24:MI", "10:30", "2024-06-01 10:30:00"},
        {"DD-MM-YYYY", "01-02", "2024-02-01 00:00:00"},
        {"DD-MON-YYYY HH24:MI", "01-JAN-2024", "2024-01-01 00:00:00"},
        {"BC", "BC", "-2024-06-01 00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsedIso(c.format, c.text), c.result) << c.format;
}

TEST(DateModelParse, CenturyRules) {
    struct Case { const char* format; const char* text; int nowYear; int year; };
    // RR picks the century by halves. A value below 50 goes to the current century when now is in
    // its first half and to the next one otherwise: 24 is 2024 in 2024 but 2124 in 2075. A value
    // from 50 up goes to the previous or the current century. YY, YYY and Y just replace the last
    // digits of the current year, so 05 in 1999 is 1905. Four digits are taken as they stand.
    const Case cases[] = {
        {"RR", "24", 2024, 2024},  {"RR", "00", 2024, 2000},  {"RR", "49", 2024, 2049},
        {"RR", "50", 2024, 1950},  {"RR", "99", 2024, 1999},
        {"RR", "24", 2075, 2124},  {"RR", "49", 2075, 2149},  {"RR", "50", 2075, 2050},
        {"RR", "99", 2075, 2099},  {"RR", "2024", 2075, 2024}, {"RR", "5", 2024, 2005},
        {"RRRR", "99", 2024, 1999}, {"RRRR", "1899", 2024, 1899}, {"RRRR", "0049", 2024, 49},
        {"RRRR", "49", 1960, 2049}, {"RR", "51", 1960, 1951},
        {"YY", "99", 2024, 2099},  {"YY", "05", 1999, 1905},
        {"YYY", "123", 2024, 2123}, {"Y", "7", 2024, 2027},
        {"YYYY", "24", 2024, 24},
    };
    for (const Case& c : cases) {
        DateTime now = makeDate(c.nowYear, 6, 15);
        DateTime out;
        ASSERT_EQ(parsed(c.format, c.text, out, now), Status::ok) << c.format << " " << c.text;
        EXPECT_EQ(out.year, c.year) << c.format << " " << c.text << " in " << c.nowYear;
    }
    DateTime out;
    // In 9999 the value 99 still fits the current century, but 10 belongs to the next one, and
    // 10010 is past the last year.
    EXPECT_EQ(parsed("RR", "99", out, makeDate(9999, 1, 1)), Status::ok);
    EXPECT_EQ(out.year, 9999);
    EXPECT_EQ(parsed("RR", "10", out, makeDate(9999, 1, 1)), Status::badYear);
    // Under FX the element takes exactly two digits, so the rest of "2024" is left over; without
    // FX all four are read.
    EXPECT_EQ(parsed("FXRR", "2024", out), Status::extraText);
}

TEST(DateModelParse, LenientAndExactMatching) {
    struct Case { const char* format; const char* text; const char* result; };
    // Without FX a number ends at its width or at the first non-digit, so both "1-2-2024" and
    // "20240201" can be split. FX and FM act as switches from where they stand: FM before MM also
    // relaxes the year after it, and a second FX ends exact matching. Literals ignore case only
    // without FX, and trailing blanks are accepted even with it.
    const Case cases[] = {
        // Without FX: fewer digits, other punctuation, none at all, blanks.
        {"DD-MM-YYYY", "1-2-2024", "2024-02-01 00:00:00"},
        {"DD-MM-YYYY", "01/02/2024", "2024-02-01 00:00:00"},
        {"DD-MM-YYYY", "01.02;2024", "2024-02-01 00:00:00"},
        {"YYYY-MM-DD", "20240201", "2024-02-01 00:00:00"},
        {"DD-MM-YYYY", "  01 - 02 - 2024  ", "2024-02-01 00:00:00"},
        {"YYYYMMDD", "2024-02-01", "2024-02-01 00:00:00"},
        {"\"day\" DD", "DAY 05", "2024-06-05 00:00:00"},
        {"\"day\" DD", "week 05", "<literalMismatch>"},
        // With FX: exact punctuation, full widths, the whole model.
        {"FXDD-MM-YYYY", "01-02-2024", "2024-02-01 00:00:00"},
        {"FXDD-MM-YYYY", "1-2-2024", "<numberTooShort>"},
        {"FXDD-MM-YYYY", "01/02/2024", "<literalMismatch>"},
        {"FXDD-MM-YYYY", "01-02", "<textTooShort>"},
        {"FXDD-MM-YYYY", " 01-02-2024", "<expectedNumber>"},
        {"FXDD-MM-YYYY", "01-02-2024  ", "2024-02-01 00:00:00"},
        {"FXFMDD-MM-YYYY", "1-2-2024", "2024-02-01 00:00:00"},
        {"FXDD-FMMM-YYYY", "01-2-2024", "2024-02-01 00:00:00"},
        {"FXDD-FMMM-YYYY", "01-2-24", "0024-02-01 00:00:00"},
        {"FXDD-MM-FXYYYY", "01-02-24", "0024-02-01 00:00:00"},
        {"FXDD \"of\" MM", "05 OF 06", "<literalMismatch>"},
        {"FXDD \"of\" MM", "05 of 06", "2024-06-05 00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsedIso(c.format, c.text), c.result) << c.format << " / " << c.text;
}

TEST(DateModelParse, NamesAnyCaseFullOrAbbreviated) {
    struct Case { const char* format; const char* text; const char* result; };
    // The longest known name wins, so "Janu" reads as Jan and leaves a u where the year should
    // start. Under FX, MON takes just three letters, and MONTH wants the name padded to nine
    // characters, so JANUARY needs two blanks unless FM is on. A weekday is checked against the
    // date and does not set it. 12:30 am becomes 00:30, while 12:30 P.M. stays 12:30.
    const Case cases[] = {
        {"DD-MON-YYYY", "01-jan-2024", "2024-01-01 00:00:00"},
        {"DD-MON-YYYY", "01-January-2024", "2024-01-01 00:00:00"},
        {"DD-MONTH-YYYY", "01-JAN-2024", "2024-01-01 00:00:00"},
        {"DD MONTH YYYY", "01 june 2024", "2024-06-01 00:00:00"},
        {"DD MONTH YYYY", "01 jun 2024", "2024-06-01 00:00:00"},
        {"DD-MON-YYYY", "01-Janu-2024", "<expectedNumber>"},
        {"DD-MON-YYYY", "01-Jam-2024", "<badName>"},
        {"DD-RM-YYYY", "01-ix-2024", "2024-09-01 00:00:00"},
        {"DD-RM-YYYY", "01-VIII-2024", "2024-08-01 00:00:00"},
        {"DD-RM-YYYY", "01-XIII-2024", "<badName>"},
        {"FXDD-MON-YYYY", "01-JANUARY-2024", "<literalMismatch>"},
        {"FXDD-MONTH-YYYY", "01-JAN-2024", "<badName>"},
        {"FXDD-MONTH-YYYY", "01-JANUARY  -2024", "2024-01-01 00:00:00"},
        {"FXDD-MONTH-YYYY", "01-JANUARY-2024", "<badName>"},
        {"FXDD-FMMONTH-YYYY", "01-january-2024", "2024-01-01 00:00:00"},
        {"DY DD-MM-YYYY", "mon 01-01-2024", "2024-01-01 00:00:00"},
        {"DAY DD-MM-YYYY", "Monday 01-01-2024", "2024-01-01 00:00:00"},
        {"DY DD-MM-YYYY", "TUE 01-01-2024", "<fieldConflict>"},
        {"D DD-MM-YYYY", "2 01-01-2024", "2024-01-01 00:00:00"},
        {"D DD-MM-YYYY", "3 01-01-2024", "<fieldConflict>"},
        {"HH:MI AM", "12:30 am", "2024-06-01 00:30:00"},
        {"HH:MI AM", "12:30 P.M.", "2024-06-01 12:30:00"},
        {"HH12 PM", "01 PM", "2024-06-01 13:00:00"},
        {"HH12 PM", "01 XM", "<badName>"},
        {"HH", "7", "2024-06-01 07:00:00"},
        {"YYYY AD", "0044 B.C.", "-0044-06-01 00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsedIso(c.format, c.text), c.result) << c.format << " / " << c.text;
}

TEST(DateModelParse, FieldsThatOverlapMustAgree) {
    struct Case { const char* format; const char* text; const char* result; };
    // Values that describe the same day or time are compared once all are read. Day 60 is 29
    // February in 2024 (31 + 29) but 1 March in 2023, so it conflicts with February 2023. Two
    // elements that fill the same field are refused even if they agree, as in "01 JAN". IW, CC and
    // Q can be written but not read.
    const Case cases[] = {
        {"J DD-MM-YYYY", "2451545 01-01-2000", "2000-01-01 00:00:00"},
        {"J DD-MM-YYYY", "2451545 02-01-2000", "<fieldConflict>"},
        {"J YYYY", "2451545 1999", "<fieldConflict>"},
        {"DDD DD-MM-YYYY", "060 29-02-2024", "2024-02-29 00:00:00"},
        {"DDD DD-MM-YYYY", "060 01-03-2023", "2023-03-01 00:00:00"},
        {"DDD MM-YYYY", "060 02-2023", "<fieldConflict>"},
        {"SSSSS HH24", "3600 01", "2024-06-01 01:00:00"},
        {"SSSSS HH24", "3600 02", "<fieldConflict>"},
        {"HH24 AM", "13 PM", "<fieldConflict>"},
        {"TZR TZH", "+01:00 +01", "<fieldConflict>"},
        {"YYYY RR", "2024 24", "<duplicateField>"},
        {"MM MON", "01 JAN", "<duplicateField>"},
        {"DD DD", "01 01", "<duplicateField>"},
        {"IW", "10", "<notReadable>"},
        {"DD CC", "01 21", "<notReadable>"},
        {"Q", "1", "<notReadable>"},
        {"HH24:MI TZH:TZM", "10:00 -05:30", "2024-06-01 10:00:00-05:30"},
        {"HH24:MI TZH", "10:00 +15", "<badZone>"},
        {"HH24:MI TZR", "10:00 UTC", "2024-06-01 10:00:00+00:00"},
        {"HH24:MI TZR", "10:00 +0530", "<extraText>"},
        {"HH24:MI TZR", "10:00 CET", "<badZone>"},
        {"HH24:MI TZD", "10:00 CET", "2024-06-01 10:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(parsedIso(c.format, c.text), c.result) << c.format << " / " << c.text;

    DateTime out;
    // TZD gives a name but no offset: the table shows the result without a zone, and the
    // abbreviation is still kept.
    ASSERT_EQ(parsed("HH24:MI TZD", "10:00 CET", out), Status::ok);
    EXPECT_STREQ(out.zoneAbbrev, "CET");
    // A different valid date goes in first, so the last check proves that a refused text leaves
    // the caller's value as it was.
    DateTime untouched = makeDate(1, 1, 1);
    out = untouched;
    EXPECT_EQ(parsed("DD-MM-YYYY", "31-02-2024", out), Status::badDay);
    EXPECT_EQ(out, untouched);
}

}  // namespace
