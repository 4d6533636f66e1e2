// Reading text through a compiled date format model.  The text is taken
// field by field into a Reading, then the Reading is turned into a value with
// the defaults, the century rules and the cross-checks between fields, and
// the result passes the full calendar check.
#include "platform/date/date.h"

#include "platform/date/calendar_internal.h"
#include "platform/date/model_internal.h"

namespace zdate {

namespace {

// Reads a text against a compiled model and either fills in a date-time value or returns the
// Status of the first failure. dateParse first refuses models with output-only elements, then
// hands the items in order to readItem, with one Cursor and one Reading shared between them.
// readItem uses the Field of an element to catch duplicates and checks single numbers, but not how
// they fit together. That is left to assemble, which runs only after the text is used up and takes
// missing parts from the caller's current date or from fixed defaults. The result is assigned only
// on success.
enum Field : uint8_t {
    fYear, fMonth, fDay, fDayOfYear, fJulian, fHour, fMinute, fSecond, fSecondsOfDay,
    fFraction, fMeridian, fEra, fWeekdayNumber, fWeekdayName, fZoneHour, fZoneMinute,
    fZoneRegion, fZoneAbbrev, fFieldCount, fNone = fFieldCount,
};

// Elements that state the same fact share a field, which is how YYYY beside RR is found to be a
// duplicate. Literals and output-only elements such as Q give fNone.
Field fieldOf(Element e) {
    switch (e) {
    case kYYYY: case kYYY: case kYY: case kY: case kRR: case kRRRR: return fYear;
    case kMM: case kMON: case kMONTH: case kRM: return fMonth;
    case kDD: return fDay;
    case kDDD: return fDayOfYear;
    case kJ: return fJulian;
    case kHH: case kHH12: case kHH24: return fHour;
    case kMI: return fMinute;
    case kSS: return fSecond;
    case kSSSSS: return fSecondsOfDay;
    case kFF: return fFraction;
    case kAM: case kPM: return fMeridian;
    case kAD: case kBC: return fEra;
    case kD: return fWeekdayNumber;
    case kDAY: case kDY: return fWeekdayName;
    case kTZH: return fZoneHour;
    case kTZM: return fZoneMinute;
    case kTZR: return fZoneRegion;
    case kTZD: return fZoneAbbrev;
    default: return fNone;
    }
}

// What the text said, before defaults and cross-checks.
struct Reading {
    // Tells a field that was read as zero from one that was absent, so that assemble knows where a
    // default applies.
    bool seen[fFieldCount] = {};
    // The element and its digit count are kept with the number because the century rules depend on
    // them: "24" through RR is completed, "0024" is not.
    Element yearElement = kYYYY;
    int yearDigits = 0;
    int year = 0, month = 0, day = 0, dayOfYear = 0;
    int64_t julian = 0;
    Element hourElement = kHH24;
    int hour = 0, minute = 0, second = 0, secondsOfDay = 0;
    uint32_t nanosecond = 0;
    bool pm = false, bc = false;
    int weekdayNumber = 0, weekdayName = 0;   // 1 Sunday .. 7
    // The sign is held apart from the hour, since a "-00" hour with 30 minutes has to give -30.
    int zoneSign = 1, zoneHour = 0, zoneMinute = 0, zoneRegion = 0;
    char zoneAbbrev[kZoneAbbrevBytes] = {};
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Cursor {
    std::string_view text;
    // Stays at or below text.size(). The subtraction in take and the substr in readItem depend on
    // that.
    size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    // Gives NUL past the end, which is no digit, letter, blank or sign, so callers can test the
    // next character without a check for the end.
    char peek(size_t ahead = 0) const {
        return pos + ahead < text.size() ? text[pos + ahead] : '\0';
    }
    void skipBlanks() {
        while (!atEnd() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
    void skipSeparators() {
        while (!atEnd() && (isModelPunctuation(text[pos]) || text[pos] == '\t')) ++pos;
    }
    // Case-insensitive match of `word` at the cursor; advances on success.
    bool take(std::string_view word) {
        if (text.size() - pos < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (upper(text[pos + i]) != upper(word[i])) return false;
        pos += word.size();
        return true;
    }
};

// Digits for a numeric element: at most maxDigits, at least minDigits.
Status readNumber(Cursor& c, int minDigits, int maxDigits, int64_t& value, int* count = nullptr) {
    int64_t v = 0;
    int n = 0;
    while (n < maxDigits && isDigit(c.peek())) {
        v = v * 10 + (c.peek() - '0');
        ++c.pos;
        ++n;
    }
    if (n == 0) return Status::expectedNumber;
    if (n < minDigits) return Status::numberTooShort;
    value = v;
    if (count) *count = n;
    return Status::ok;
}

// One of `names` (upper case) or their first three letters; the full names
// are tried first so that JUNE is not read as JUN and an E left over.
Status readName(Cursor& c, const std::string_view* names, int count, bool full, bool abbrev,
                size_t pad, int& index) {
    // Pass 0 tries the full names and pass 1 the three-letter forms; a form the caller does not
    // allow is skipped.
    for (int pass = 0; pass < 2; ++pass) {
        if ((pass == 0 && !full) || (pass == 1 && !abbrev)) continue;
        for (int i = 0; i < count; ++i) {
            std::string_view name = pass == 0 ? names[i] : names[i].substr(0, 3);
            size_t start = c.pos;
            if (!c.take(name)) continue;
            if (pass == 0 && pad > name.size()) {
                // A padded name must be followed by blanks up to the full column width: with pad
                // 9, "MAY" needs six. Fewer blanks put the cursor back and fail.
                for (size_t k = name.size(); k < pad; ++k) {
                    if (c.peek() != ' ') {
                        c.pos = start;
                        return Status::badName;
                    }
                    ++c.pos;
                }
            }
            index = i;
            return Status::ok;
        }
    }
    return Status::badName;
}

Status readRomanMonth(Cursor& c, int& month) {
    // Longest numerals first: VIII before VII before VI before V.
    static constexpr int kOrder[12] = {8, 3, 7, 12, 2, 4, 6, 9, 11, 1, 5, 10};
    for (int m : kOrder) {
        // The cursor stays past the numeral when the letter test below fails. That does no harm,
        // as dateParse gives up on the first error.
        if (c.take(kRomanMonths[m - 1])) {
            if (isLetter(c.peek())) {
                // Part of a longer numeral that is no month, such as XIII.
                return Status::badName;
            }
            month = m;
            return Status::ok;
        }
    }
    return Status::badName;
}

// Takes UTC, GMT or Z as zero, or a signed offset whose minutes are optional. The hour may be any
// two digits here; assemble checks the range.
Status readZoneRegion(Cursor& c, int& minutes) {
    if (c.take("UTC") || c.take("GMT") || c.take("Z")) {
        minutes = 0;
        return Status::ok;
    }
    char sign = c.peek();
    if (sign != '+' && sign != '-') return Status::badZone;
    ++c.pos;
    int64_t h = 0, m = 0;
    if (readNumber(c, 1, 2, h) != Status::ok) return Status::badZone;
    if (c.peek() == ':') {
        ++c.pos;
        if (readNumber(c, 2, 2, m) != Status::ok) return Status::badZone;
    }
    if (m > 59) return Status::badZone;
    // The sign covers hours and minutes together: "-05:30" gives -(300 + 30) = -330.
    minutes = static_cast<int>(h * 60 + m) * (sign == '-' ? -1 : 1);
    return Status::ok;
}

// A run of punctuation in the text where the model has punctuation.  Without
// FX any run of separators (or none) will do; a '-' that starts a signed zone
// is left for the zone element that follows.
Status readPunctuation(Cursor& c, std::string_view literal, bool exact, bool zoneNext) {
    // Under FX the run must match the model character for character, blanks included.
    if (exact) return c.take(literal) ? Status::ok : Status::literalMismatch;
    while (!c.atEnd()) {
        char ch = c.peek();
        // Only a '-' directly before a digit is kept as a sign. In "30 -05" the blank is passed
        // over and the '-' stays for TZH.
        if (ch == '-' && zoneNext && isDigit(c.peek(1))) break;
        // The cast is needed because plain char may be signed, and a byte from 0x80 up would then
        // compare as negative.
        if (isLetter(ch) || isDigit(ch) || ch == '+' || ch == '"' || static_cast<unsigned char>(ch) >= 0x80)
            break;
        ++c.pos;
    }
    return Status::ok;
}

// The most digits an element may take. Under FX with fill it is also the least, so a change here
// affects both limits.
int maxDigitsOf(const ModelItem& it) {
    switch (it.kind) {
    case kFF: return it.digits == kDefaultFractionDigits ? 9 : it.digits;
    case kRR: return 4;   // a four-digit year is taken as written
    default: return elementInfo(static_cast<Element>(it.kind)).width;
    }
}

// Reads the text for item k into r and moves the cursor past it. A literal returns early and
// leaves r alone.
Status readItem(const DateModel& m, uint16_t k, Cursor& c, Reading& r) {
    const ModelItem& it = m.items[k];
    bool exact = it.exact != 0;
    Element e = static_cast<Element>(it.kind);
    if (e == kLiteralPunct || e == kLiteralQuoted) {
        std::string_view lit(m.text + it.textOffset, it.textLength);
        if (e == kLiteralQuoted) {
            // Blanks before the literal are passed over, unless the literal itself starts with one
            // and needs them for its match.
            if (!exact && lit[0] != ' ') c.skipBlanks();
            if (exact) {
                // Under FX the letter case has to match too, which take would ignore.
                if (c.text.substr(c.pos, lit.size()) != lit) return Status::literalMismatch;
                c.pos += lit.size();
                return Status::ok;
            }
            return c.take(lit) ? Status::ok : Status::literalMismatch;
        }
        // Looks one item ahead, since only the next element tells whether a '-' is a separator or
        // a sign.
        bool zoneNext = k + 1 < m.itemCount &&
                        (m.items[k + 1].kind == kTZH || m.items[k + 1].kind == kTZR);
        return readPunctuation(c, lit, exact, zoneNext);
    }

    Field f = fieldOf(e);
    if (f == fNone) return Status::notReadable;
    // Tested per field, not per element, so AM beside PM fails as well. The flag is set before the
    // read, as a failed read ends the parse anyway.
    if (r.seen[f]) return Status::duplicateField;
    r.seen[f] = true;
    // Without FX, separators the model does not have are passed over too
    // ("2024-02-01" through YYYYMMDD); a zone keeps its sign.
    if (!exact) {
        if (e == kTZH || e == kTZR) c.skipBlanks();
        else c.skipSeparators();
    }

    int maxDigits = maxDigitsOf(it);
    // FX demands the full digit count unless FM is on: "5" for MM is too short under FX but
    // accepted under FX with FM.
    int minDigits = exact && it.fill ? maxDigits : 1;
    // RR may take four digits only without FX; with it, exactly two are read whatever FM says.
    if (e == kRR && exact) minDigits = maxDigits = 2;
    int64_t n = 0;
    int digits = 0;
    Status st = Status::ok;
    switch (e) {
    case kYYYY: case kYYY: case kYY: case kY: case kRR: case kRRRR:
        st = readNumber(c, minDigits, maxDigits, n, &digits);
        r.yearElement = e;
        r.yearDigits = digits;
        r.year = static_cast<int>(n);
        break;
    case kMM:
        st = readNumber(c, minDigits, maxDigits, n);
        // The range is tested only after a good read. Otherwise the initial n of 0 would turn
        // expectedNumber into badMonth. The other numeric cases follow the same pattern.
        if (st == Status::ok && (n < 1 || n > 12)) st = Status::badMonth;
        r.month = static_cast<int>(n);
        break;
    case kMON:
    case kMONTH: {
        int index = 0;
        // Under FX MON takes only the short form and MONTH only the full one; without FX either
        // element takes both.
        bool wantFull = !exact || e == kMONTH, wantAbbrev = !exact || e == kMON;
        size_t pad = exact && it.fill ? kLongestMonthName : 0;
        st = readName(c, kMonthNames, 12, wantFull, wantAbbrev, pad, index);
        r.month = index + 1;
        break;
    }
    case kRM: st = readRomanMonth(c, r.month); break;
    case kDD:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && (n < 1 || n > 31)) st = Status::badDay;
        r.day = static_cast<int>(n);
        break;
    case kDDD:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && (n < 1 || n > 366)) st = Status::badDayOfYear;
        r.dayOfYear = static_cast<int>(n);
        break;
    case kJ:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && (n < kMinJulianDay || n > kMaxJulianDay)) st = Status::badJulianDay;
        r.julian = n;
        break;
    case kHH: case kHH12: case kHH24:
        st = readNumber(c, minDigits, maxDigits, n);
        // HH24 runs from 0 to 23, while HH and HH12 run from 1 to 12, so "0" is an error for them.
        if (st == Status::ok && (e == kHH24 ? n > 23 : (n < 1 || n > 12))) st = Status::badHour;
        r.hourElement = e;
        r.hour = static_cast<int>(n);
        break;
    case kMI:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && n > 59) st = Status::badMinute;
        r.minute = static_cast<int>(n);
        break;
    case kSS:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && n > 59) st = Status::badSecond;
        r.second = static_cast<int>(n);
        break;
    case kSSSSS:
        st = readNumber(c, minDigits, maxDigits, n);
        // The last second of a day is 24 * 3600 - 1 = 86399.
        if (st == Status::ok && n > 86399) st = Status::badSecondsOfDay;
        r.secondsOfDay = static_cast<int>(n);
        break;
    case kFF:
        st = readNumber(c, exact ? maxDigits : 1, maxDigits, n, &digits);
        // The digits are a fraction, so the missing places go on the right: "5" becomes 500000000.
        // Nine digits at most keep the result within uint32_t.
        for (; digits < 9; ++digits) n *= 10;
        r.nanosecond = static_cast<uint32_t>(n);
        break;
    case kAM: case kPM:
        // Either marker is accepted whichever of the two elements the model has, with or without
        // dots.
        if (c.take("A.M.") || c.take("AM")) r.pm = false;
        else if (c.take("P.M.") || c.take("PM")) r.pm = true;
        else st = Status::badName;
        break;
    case kAD: case kBC:
        if (c.take("A.D.") || c.take("AD")) r.bc = false;
        else if (c.take("B.C.") || c.take("BC")) r.bc = true;
        else st = Status::badName;
        break;
    case kD:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && (n < 1 || n > 7)) st = Status::badDay;
        r.weekdayNumber = static_cast<int>(n);
        break;
    case kDAY:
    case kDY: {
        int index = 0;
        bool wantFull = !exact || e == kDAY, wantAbbrev = !exact || e == kDY;
        size_t pad = exact && it.fill ? kLongestDayName : 0;
        st = readName(c, kDayNames, 7, wantFull, wantAbbrev, pad, index);
        r.weekdayName = index + 1;
        break;
    }
    case kTZH:
        // The sign is optional, and without one the offset counts as positive.
        if (c.peek() == '+' || c.peek() == '-') {
            r.zoneSign = c.peek() == '-' ? -1 : 1;
            ++c.pos;
        }
        // The table width of 3 for TZH includes the sign, so the digit limits are given here
        // directly.
        st = readNumber(c, exact && it.fill ? 2 : 1, 2, n);
        if (st == Status::ok && n > 14) st = Status::badZone;
        r.zoneHour = static_cast<int>(n);
        break;
    case kTZM:
        st = readNumber(c, minDigits, maxDigits, n);
        if (st == Status::ok && n > 59) st = Status::badZone;
        r.zoneMinute = static_cast<int>(n);
        break;
    case kTZR: st = readZoneRegion(c, r.zoneRegion); break;
    case kTZD: {
        // The loop below leaves the last byte alone. The array starts zero-filled, so the
        // abbreviation ends with a NUL.
        size_t len = 0;
        while (len + 1 < kZoneAbbrevBytes && isLetter(c.peek())) r.zoneAbbrev[len++] = c.text[c.pos++];
        if (len == 0) st = Status::badName;
        break;
    }
    default: st = Status::notReadable; break;
    }
    return st;
}

// The year the text gave, with the century rules applied.
Status resolveYear(const Reading& r, const DateTime& now, int& year) {
    int nowYear = now.year < 0 ? -now.year : now.year;
    int y = r.year;
    // Three or four digits through RR or RRRR are taken as written; only one or two get a century.
    bool twoDigitRule = (r.yearElement == kRR || r.yearElement == kRRRR) && r.yearDigits <= 2;
    if (twoDigitRule) {
        int century = nowYear / 100 * 100;
        // The century nearest in halves is chosen: in 2024 "24" gives 2024 and "75" gives 1975,
        // and in 1998 "24" gives 2024 and "75" gives 1975.
        bool nowLow = nowYear % 100 < 50;
        if (y < 50)
            y += nowLow ? century : century + 100;
        else
            y += nowLow ? century - 100 : century;
    } else if (r.yearElement == kYYY) {
        // The shorter forms borrow their missing leading digits from the current year: in 2024
        // "987" through YYY gives 2987 and "99" through YY gives 2099.
        y += nowYear / 1000 * 1000;
    } else if (r.yearElement == kYY) {
        y += nowYear / 100 * 100;
    } else if (r.yearElement == kY) {
        y += nowYear / 10 * 10;
    }
    // Tested before the era is applied, so a year 0 is refused for both AD and BC.
    if (y < 1 || y > kMaxYear) return Status::badYear;
    year = r.bc ? -y : y;
    if (year < kMinYear) return Status::badYear;
    return Status::ok;
}

// Turns the pieces into one value. Redundant fields are compared with each other, and a
// contradiction is an error rather than a matter of which came last.
Status assemble(const Reading& r, const DateTime& now, DateTime& out) {
    DateTime v;
    int year = now.year;
    if (r.seen[fYear]) {
        Status st = resolveYear(r, now, year);
        if (st != Status::ok) return st;
    } else if (r.seen[fEra]) {
        int nowYear = now.year < 0 ? -now.year : now.year;
        // An era without a year applies to the number of the current year: BC in 2024 gives -2024,
        // if the minimum allows it.
        year = r.bc ? -nowYear : nowYear;
        if (year < kMinYear) return Status::badYear;
    }
    int month = r.seen[fMonth] ? r.month : now.month;
    // The month defaults to the current one but the day to the first, so a lone "2020" through
    // YYYY, read in May, gives 2020-05-01.
    int day = r.seen[fDay] ? r.day : 1;

    // A Julian day fixes the whole date, so year, month and day serve only as cross-checks, and
    // only where the text gave them.
    if (r.seen[fJulian]) {
        int jy = 0, jm = 0, jd = 0;
        civilFromDayNumber(r.julian, jy, jm, jd);
        if ((r.seen[fYear] && jy != year) || (r.seen[fMonth] && jm != month) ||
            (r.seen[fDay] && jd != day))
            return Status::fieldConflict;
        // The day of the year is counted from 1, hence the + 1: January 1 itself gives 0 + 1.
        if (r.seen[fDayOfYear] && r.julian - dayNumber(jy, 1, 1) + 1 != r.dayOfYear)
            return Status::fieldConflict;
        year = jy;
        month = jm;
        day = jd;
    } else if (r.seen[fDayOfYear]) {
        int64_t first = dayNumber(year, 1, 1);
        // There is no year 0, so the year after -1 is 1.
        int64_t next = year == -1 ? dayNumber(1, 1, 1) : dayNumber(year + 1, 1, 1);
        // The difference is the length of the year, so day 366 passes only in a leap year.
        if (r.dayOfYear > next - first) return Status::badDayOfYear;
        int dy = 0, dm = 0, dd = 0;
        // Day 1 is the first day itself, hence the - 1: day 60 of 2024 is 59 days after January 1,
        // which is February 29.
        civilFromDayNumber(first + r.dayOfYear - 1, dy, dm, dd);
        if ((r.seen[fMonth] && dm != month) || (r.seen[fDay] && dd != day))
            return Status::fieldConflict;
        month = dm;
        day = dd;
    }
    v.year = static_cast<int16_t>(year);
    v.month = static_cast<uint8_t>(month);
    v.day = static_cast<uint8_t>(day);

    int hour = 0;
    if (r.seen[fHour]) {
        if (r.hourElement == kHH24) {
            // A 24-hour value already says which half of the day it is, so a marker beside it is
            // refused even if the two agree.
            if (r.seen[fMeridian]) return Status::fieldConflict;
            hour = r.hour;
        } else {
            // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM
            // gives 12 and 3 PM gives 15. Without a marker the hour counts as AM.
            hour = r.hour % 12 + (r.pm ? 12 : 0);
        }
    }
    int minute = r.seen[fMinute] ? r.minute : 0;
    int second = r.seen[fSecond] ? r.second : 0;
    if (r.seen[fSecondsOfDay]) {
        // 45296 splits into 12 hours, 34 minutes and 56 seconds. Parts the text also gave must
        // agree with these.
        int sh = r.secondsOfDay / 3600, sm = r.secondsOfDay / 60 % 60, ss = r.secondsOfDay % 60;
        if ((r.seen[fHour] && sh != hour) || (r.seen[fMinute] && sm != minute) ||
            (r.seen[fSecond] && ss != second))
            return Status::fieldConflict;
        hour = sh;
        minute = sm;
        second = ss;
    }
    v.hour = static_cast<uint8_t>(hour);
    v.minute = static_cast<uint8_t>(minute);
    v.second = static_cast<uint8_t>(second);
    v.nanosecond = r.nanosecond;

    if (r.seen[fZoneRegion]) {
        // TZR holds a complete offset, so it excludes the separate hour and minute elements.
        if (r.seen[fZoneHour] || r.seen[fZoneMinute]) return Status::fieldConflict;
        v.hasZone = true;
        v.zoneMinutes = static_cast<int16_t>(r.zoneRegion);
    } else if (r.seen[fZoneHour] || r.seen[fZoneMinute]) {
        v.hasZone = true;
        // The sign multiplies the whole sum: -5 hours and 30 minutes give -330, not -270.
        v.zoneMinutes = static_cast<int16_t>(r.zoneSign * (r.zoneHour * 60 + r.zoneMinute));
    }
    // Reading limited only the single parts, so the combined offset is checked here.
    if (v.hasZone && (v.zoneMinutes < kMinZoneMinutes || v.zoneMinutes > kMaxZoneMinutes))
        return Status::badZone;
    // An abbreviation is carried along but does not set hasZone or an offset.
    for (int i = 0; i < kZoneAbbrevBytes; ++i) v.zoneAbbrev[i] = r.zoneAbbrev[i];

    // Catches days that passed the 1 to 31 test but do not exist in the month, such as February
    // 30, before the weekday is worked out from the date.
    Status st = dateValidate(v);
    if (st != Status::ok) return st;
    int weekday = dayOfWeek(v);
    // A weekday only confirms the date and takes no part in choosing it.
    if ((r.seen[fWeekdayNumber] && r.weekdayNumber != weekday) ||
        (r.seen[fWeekdayName] && r.weekdayName != weekday))
        return Status::fieldConflict;
    out = v;
    return Status::ok;
}

}  // namespace

Status dateParse(const DateModel& m, std::string_view text, const DateTime& now, DateTime& out) {
    if (!m.valid) return Status::emptyFormat;
    // Checked for the whole model up front. A text that stops early would otherwise hide an
    // unreadable element that readItem never reached.
    for (uint16_t k = 0; k < m.itemCount; ++k) {
        Element e = static_cast<Element>(m.items[k].kind);
        if (e != kLiteralPunct && e != kLiteralQuoted && !elementInfo(e).readable)
            return Status::notReadable;
    }
    Reading r;
    Cursor c{text};
    c.skipBlanks();
    if (c.atEnd()) return Status::textTooShort;
    // The blanks were skipped only to find an all-blank text. The cursor goes back because leading
    // blanks count under FX.
    c.pos = 0;
    bool readAny = false;
    for (uint16_t k = 0; k < m.itemCount; ++k) {
        const ModelItem& it = m.items[k];
        if (c.atEnd()) {
            // Without FX the text may stop early and the fields left take
            // their defaults; with FX it must cover the whole model.
            if (it.exact) return Status::textTooShort;
            break;
        }
        size_t before = c.pos;
        Status st = readItem(m, k, c, r);
        if (st != Status::ok) return st;
        // Literals do not count as something read: a text of "-" through "-YYYY" uses up its
        // characters but ends as textTooShort below.
        if (it.kind != kLiteralPunct && it.kind != kLiteralQuoted && c.pos > before) readAny = true;
    }
    // Trailing blanks are allowed even under FX; anything else left over is an error.
    c.skipBlanks();
    if (!c.atEnd()) return Status::extraText;
    if (!readAny) return Status::textTooShort;
    return assemble(r, now, out);
}

}  // namespace zdate
