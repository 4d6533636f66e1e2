// DATE and TIMESTAMP functions over SQLite values; see datefn.h.
//
// Arithmetic works on seconds since the start of the Julian day count, so
// that the calendar (the Julian-Gregorian change included) is the date
// service's.  Day counts and month counts come back as exact NUMBER keys
// (numeric.h): 1/3 of a day is 38 digits, not a double.  Errors are
// reported as "ZDL-nnnnn: text" so that the statement layer keeps the code.
#include "engine/datefn.h"

#include <cstring>
#include <string>

#include "engine/codes.h"
#include "engine/functions.h"
#include "engine/numeric.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/value.h"
#include "platform/date/date.h"
#include "platform/number/number.h"

namespace zeng {
namespace {

using sqlfn::iequal;
using sqlfn::isNull;
using sqlfn::resultError;
using sqlfn::resultText;
using sqlfn::sessionOf;
using sqlfn::textOf;

constexpr int64_t kSecondsPerDay = 86400;

bool isDateSubtype(unsigned st) {
    return st == kSubtypeDate || st == kSubtypeTimestamp || st == kSubtypeTimestampTz;
}

// "YYYY-MM-DD HH:MM:SS", then for a timestamp a fraction and perhaps a zone:
// how DATE and TIMESTAMP columns hold their values.
bool looksLikeStoredDate(std::string_view t) {
    if (t.size() < 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        char c = t[i];
        bool digit = c >= '0' && c <= '9';
        if (i == 4 || i == 7) { if (c != '-') return false; }
        else if (i == 10) { if (c != ' ') return false; }
        else if (i == 13 || i == 16) { if (c != ':') return false; }
        else if (!digit) return false;
    }
    return t.size() == 19 || t[19] == '.' || t[19] == '+' || t[19] == '-';
}

bool isNumberValue(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    znum::Number n;
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT || (t == SQLITE_BLOB && numberOfValue(v, n));
}

// The server's code for text that does not read through a date model.
int32_t parseErrorCode(zdate::Status st) {
    switch (st) {
    case zdate::Status::badYear: return code::kYearOutOfRange;
    case zdate::Status::badMonth: return code::kNotValidMonth;
    case zdate::Status::badDay: return code::kDayOfMonth;
    case zdate::Status::badHour: return code::kHourOutOfRange;
    case zdate::Status::badMinute: return code::kMinuteOutOfRange;
    case zdate::Status::badSecond: return code::kSecondOutOfRange;
    case zdate::Status::badJulianDay: return code::kJulianDayOutOfRange;
    case zdate::Status::badDayOfYear: return code::kDayOfYearOutOfRange;
    case zdate::Status::badSecondsOfDay: return code::kSecondsOfDayOutOfRange;
    case zdate::Status::badZone: return code::kZoneOutOfRange;
    case zdate::Status::notReadable: return code::kNotInDateInput;
    case zdate::Status::duplicateField: return code::kFormatCodeTwice;
    case zdate::Status::fieldConflict: return code::kDateFieldConflict;
    case zdate::Status::expectedNumber: return code::kDateNotValid;
    case zdate::Status::numberTooShort: return code::kNumberLengthMismatch;
    case zdate::Status::badName: return code::kNotValidMonth;
    case zdate::Status::textTooShort: return code::kInputTooShort;
    case zdate::Status::extraText: return code::kFormatPictureEnds;
    default: return code::kLiteralMismatch;
    }
}

// Dates before year 1 print "-YYYY", which would not sort in date order.
int32_t checkYear(const zdate::DateTime& v) {
    if (v.year < 1) return code::kUnimplemented;
    return 0;
}

void resultYearError(sqlite3_context* c, int32_t code) {
    if (code == code::kUnimplemented) return resultError(c, code, "dates before the year 1 (BC)");
    resultError(c, code);
}

std::string isoOf(const zdate::DateTime& v, int fraction) {
    char buf[zdate::kIsoTextBytes];
    size_t n = 0;
    zdate::dateToIso(v, buf, sizeof buf, &n, fraction);
    return std::string(buf, n);
}

void resultDate(sqlite3_context* c, zdate::DateTime v) {
    v.nanosecond = 0;
    v.hasZone = false;
    v.zoneMinutes = 0;
    if (int32_t e = checkYear(v)) return resultYearError(c, e);
    resultText(c, isoOf(v, 0), kSubtypeDate);
}

void resultTimestamp(sqlite3_context* c, zdate::DateTime v) {
    v.hasZone = false;
    v.zoneMinutes = 0;
    if (int32_t e = checkYear(v)) return resultYearError(c, e);
    resultText(c, isoOf(v, 6), kSubtypeTimestamp);
}

// Reads `text` through a session model: ok, or the server's code in *code.
bool parseThrough(Session& s, const zdate::DateModel& m, std::string_view text, zdate::DateTime& out, int32_t& code) {
    zdate::Status st = zdate::dateParse(m, text, statementTime(s), out);
    if (st != zdate::Status::ok) {
        code = parseErrorCode(st);
        return false;
    }
    code = checkYear(out);
    return code == 0;
}

enum class Arg : uint8_t { ok, null, failed };

// A date argument: a date value as it is; text through the session's date
// format, as the server converts it implicitly; a number is no date
// (ZDL-00932).  On failure the error is the function's result.
Arg dateArg(sqlite3_context* c, sqlite3_value* v, zdate::DateTime& out) {
    if (isNull(v)) return Arg::null;
    if (isDateValue(v)) {
        if (zdate::dateFromIso(textOf(v), out) == zdate::Status::ok) return Arg::ok;
        resultError(c, code::kDateNotValid);
        return Arg::failed;
    }
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        resultError(c, code::kInconsistentTypes, "expected DATE got NUMBER");
        return Arg::failed;
    }
    Session& s = sessionOf(c);
    int32_t code = 0;
    if (parseThrough(s, s.dateModel, textOf(v), out, code)) return Arg::ok;
    resultYearError(c, code);
    return Arg::failed;
}

// A number argument; on failure ZDL-01722 is the result.
Arg numberArg(sqlite3_context* c, sqlite3_value* v, znum::Number& out) {
    if (isNull(v)) return Arg::null;
    if (isDateValue(v)) {
        resultError(c, code::kInconsistentTypes, "expected NUMBER got DATE");
        return Arg::failed;
    }
    if (numberOfValue(v, out)) return Arg::ok;
    resultError(c, code::kInvalidNumber);
    return Arg::failed;
}

int64_t secondsOf(const zdate::DateTime& v) {
    return zdate::julianDay(v) * kSecondsPerDay + v.hour * 3600 + v.minute * 60 + v.second;
}

// The date `seconds` stands for; false outside the calendar.
bool fromSeconds(int64_t seconds, zdate::DateTime& out) {
    if (seconds < 0) return false;
    int64_t day = seconds / kSecondsPerDay, rest = seconds % kSecondsPerDay;
    zdate::DateTime v;
    if (zdate::fromJulianDay(day, v) != zdate::Status::ok) return false;
    v.hour = static_cast<uint8_t>(rest / 3600);
    v.minute = static_cast<uint8_t>(rest / 60 % 60);
    v.second = static_cast<uint8_t>(rest % 60);
    out = v;
    return true;
}

// The exact NUMBER numerator / denominator, as a key.
void resultRatio(sqlite3_context* c, int64_t numerator, int64_t denominator) {
    znum::Number a, b, q;
    if (znum::numFromInt(numerator, a) != znum::Status::ok || znum::numFromInt(denominator, b) != znum::Status::ok ||
        znum::numDivide(a, b, q) != znum::Status::ok)
        return resultError(c, code::kNumericOverflow);
    resultNumberKey(c, q);
}

// date + days, days a NUMBER (fractions to the nearest second): the
// stored form of the DATE it makes.
int shiftDate(const zdate::DateTime& dt, const znum::Number& days, bool subtract, std::string& out, Diag& d) {
    znum::Number perDay, seconds, rounded;
    int64_t delta = 0;
    if (znum::numFromInt(kSecondsPerDay, perDay) != znum::Status::ok ||
        znum::numMultiply(days, perDay, seconds) != znum::Status::ok ||
        znum::numRound(seconds, 0, rounded) != znum::Status::ok || znum::numToInt(rounded, delta) != znum::Status::ok ||
        delta > 400000LL * 366 * kSecondsPerDay || delta < -400000LL * 366 * kSecondsPerDay)
        return raise(d, code::kYearOutOfRange);
    zdate::DateTime v;
    if (!fromSeconds(secondsOf(dt) + (subtract ? -delta : delta), v)) return raise(d, code::kYearOutOfRange);
    if (int32_t e = checkYear(v)) return e == code::kUnimplemented ? raise(d, e, "dates before the year 1 (BC)") : raise(d, e);
    out = isoOf(v, 0);
    return kOk;
}

void resultDiag(sqlite3_context* c, const Diag& d) {
    std::string msg = formatRecord(d.records.front());
    sqlite3_result_error(c, msg.c_str(), static_cast<int>(msg.size()));
}

void addDays(sqlite3_context* c, sqlite3_value* dateValue, sqlite3_value* daysValue, bool subtract) {
    zdate::DateTime dt;
    znum::Number days;
    Arg a = dateArg(c, dateValue, dt);
    if (a == Arg::failed) return;
    Arg b = numberArg(c, daysValue, days);
    if (b == Arg::failed) return;
    if (a == Arg::null || b == Arg::null) return sqlite3_result_null(c);
    std::string iso;
    Diag d;
    if (shiftDate(dt, days, subtract, iso, d) != kOk) return resultDiag(c, d);
    resultText(c, iso, kSubtypeDate);
}

// ZDL_DATE_ADD(date, n), ZDL_DATE_RADD(n, date), ZDL_DATE_SUB(date, x) where
// x is a number of days or a date, ZDL_DATE_DIFF(date, date).
void fnDateAdd(sqlite3_context* c, int, sqlite3_value** v) { addDays(c, v[0], v[1], false); }
void fnDateRadd(sqlite3_context* c, int, sqlite3_value** v) { addDays(c, v[1], v[0], false); }

// The NUMBER of days from b to a.
int daysBetween(const zdate::DateTime& a, const zdate::DateTime& b, znum::Number& out, Diag& d) {
    znum::Number x, y;
    if (znum::numFromInt(secondsOf(a) - secondsOf(b), x) != znum::Status::ok ||
        znum::numFromInt(kSecondsPerDay, y) != znum::Status::ok || znum::numDivide(x, y, out) != znum::Status::ok)
        return raise(d, code::kNumericOverflow);
    return kOk;
}

void dateDiff(sqlite3_context* c, sqlite3_value* x, sqlite3_value* y) {
    zdate::DateTime a, b;
    Arg ra = dateArg(c, x, a);
    if (ra == Arg::failed) return;
    Arg rb = dateArg(c, y, b);
    if (rb == Arg::failed) return;
    if (ra == Arg::null || rb == Arg::null) return sqlite3_result_null(c);
    znum::Number days;
    Diag d;
    if (daysBetween(a, b, days, d) != kOk) return resultDiag(c, d);
    resultNumberKey(c, days);
}

void fnDateDiff(sqlite3_context* c, int, sqlite3_value** v) { dateDiff(c, v[0], v[1]); }

void fnDateSub(sqlite3_context* c, int, sqlite3_value** v) {
    if (isDateValue(v[1])) return dateDiff(c, v[0], v[1]);
    addDays(c, v[0], v[1], true);
}

// --- pseudo-columns and literals ---------------------------------------------

void fnSysdate(sqlite3_context* c, int, sqlite3_value**) { resultDate(c, statementTime(sessionOf(c))); }

void fnSystimestamp(sqlite3_context* c, int, sqlite3_value**) {
    resultText(c, isoOf(statementTime(sessionOf(c)), 6), kSubtypeTimestampTz);
}

// ZDL_DATE_VALUE(iso) and ZDL_TIMESTAMP_VALUE(iso): a literal the generator
// has checked, marked as what it is.
void fnDateValue(sqlite3_context* c, int, sqlite3_value** v) { resultText(c, textOf(v[0]), kSubtypeDate); }
void fnTimestampValue(sqlite3_context* c, int, sqlite3_value** v) { resultText(c, textOf(v[0]), kSubtypeTimestamp); }

// --- implicit conversion -----------------------------------------------------

// ZDL_AS_DATE(x) and ZDL_AS_TIMESTAMP(x): a value meeting a DATE or a
// TIMESTAMP; text reads through the session's NLS_DATE_FORMAT or
// NLS_TIMESTAMP_FORMAT.
void asDatetime(sqlite3_context* c, sqlite3_value* v, bool timestamp) {
    if (isNull(v)) return sqlite3_result_null(c);
    zdate::DateTime dt;
    if (isDateValue(v)) {
        if (zdate::dateFromIso(textOf(v), dt) != zdate::Status::ok) return resultError(c, code::kDateNotValid);
    } else if (sqlite3_value_type(v) != SQLITE_TEXT) {
        return resultError(c, code::kInconsistentTypes,
                           timestamp ? "expected TIMESTAMP got NUMBER" : "expected DATE got NUMBER");
    } else {
        Session& s = sessionOf(c);
        int32_t code = 0;
        if (!parseThrough(s, timestamp ? s.timestampModel : s.dateModel, textOf(v), dt, code))
            return resultYearError(c, code);
    }
    if (timestamp) return resultTimestamp(c, dt);
    resultDate(c, dt);
}
void fnAsDate(sqlite3_context* c, int, sqlite3_value** v) { asDatetime(c, v[0], false); }
void fnAsTimestamp(sqlite3_context* c, int, sqlite3_value** v) { asDatetime(c, v[0], true); }

// --- conversions ---------------------------------------------------------------

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

// The nlsparam argument of TO_CHAR and TO_DATE: NLS_DATE_LANGUAGE may name
// the one language the date models know.
bool nlsParamAccepted(std::string_view p) {
    auto eq = p.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = trimmed(p.substr(0, eq)), value = trimmed(p.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    return iequal(name, "NLS_DATE_LANGUAGE") && (iequal(value, "AMERICAN") || iequal(value, "ENGLISH"));
}

void fnToChar(sqlite3_context* c, int n, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    Session& s = sessionOf(c);
    unsigned st = sqlite3_value_subtype(v[0]);
    int type = sqlite3_value_type(v[0]);
    std::string_view fmt = n > 1 ? textOf(v[1]) : std::string_view();
    if (n > 1 && isNull(v[1])) return sqlite3_result_null(c);
    if (isDateValue(v[0])) {
        if (n > 2 && !isNull(v[2]) && !nlsParamAccepted(textOf(v[2]))) return resultError(c, code::kNlsParameter);
        zdate::DateTime dt;
        if (zdate::dateFromIso(textOf(v[0]), dt) != zdate::Status::ok) return resultText(c, textOf(v[0]));
        bool stamp = st == kSubtypeTimestamp || st == kSubtypeTimestampTz || (st == 0 && textOf(v[0]).size() > 19);
        bool zone = st == kSubtypeTimestampTz || dt.hasZone;
        zdate::DateModel m = !stamp ? s.dateModel : zone ? s.timestampTzModel : s.timestampModel;
        if (n > 1 && zdate::dateCompileFormat(fmt, m) != zdate::Status::ok)
            return resultError(c, code::kDateFormatNotRecognised);
        // Room for the widest model: every item a padded name or literal text.
        char buf[zdate::kMaxModelItems * 9 + zdate::kMaxFormatLength + 1];
        size_t len = 0;
        if (zdate::dateFormat(m, dt, buf, sizeof buf, &len) != zdate::Status::ok)
            return resultError(c, code::kDateFormatNotRecognised);
        return resultText(c, std::string_view(buf, len));
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT || isNumberValue(v[0]) || n > 1) {
        znum::Number num;
        if (!numberOfValue(v[0], num)) return resultError(c, code::kInvalidNumber);
        if (n > 1) {
            znum::Format f;
            if (znum::numParseFormat(fmt, f) != znum::Status::ok)
                return resultError(c, code::kArgumentInvalid, "number format model");
            return resultText(c, znum::numFormatToString(num, f, s.numberSettings));
        }
        // The session's decimal character, as the server writes a number
        // as text.
        std::string text = znum::numToString(num);
        if (s.numberSettings.decimal != '.')
            for (char& ch : text)
                if (ch == '.') ch = s.numberSettings.decimal;
        return resultText(c, text);
    }
    sqlite3_result_value(c, v[0]);
}

// TO_DATE(text [, model [, nlsparam]]) and TO_TIMESTAMP: a number reads as
// its digits (TO_DATE(20240131, 'YYYYMMDD')).
void toDatetime(sqlite3_context* c, int n, sqlite3_value** v, bool timestamp) {
    if (isNull(v[0]) || (n > 1 && isNull(v[1]))) return sqlite3_result_null(c);
    Session& s = sessionOf(c);
    if (n > 2 && !isNull(v[2]) && !nlsParamAccepted(textOf(v[2]))) return resultError(c, code::kNlsParameter);
    if (n == 1 && isDateValue(v[0])) return asDatetime(c, v[0], timestamp);
    const zdate::DateModel* m = timestamp ? &s.timestampModel : &s.dateModel;
    if (n > 1) {
        // A model is a function of its text alone: the last one is kept.
        std::string_view format = textOf(v[1]);
        if (!s.keptModel.valid || format != s.keptModelText) {
            s.keptModel.valid = 0;
            if (zdate::dateCompileFormat(format, s.keptModel) != zdate::Status::ok || !s.keptModel.valid) {
                s.keptModel.valid = 0;
                return resultError(c, code::kDateFormatNotRecognised);
            }
            s.keptModelText.assign(format);
        }
        m = &s.keptModel;
    }
    std::string text;
    znum::Number num;
    if (sqlite3_value_type(v[0]) == SQLITE_BLOB && numberOfValue(v[0], num))
        text = znum::numToString(num);
    else
        text.assign(textOf(v[0]));
    zdate::DateTime out;
    int32_t code = 0;
    if (!parseThrough(s, *m, text, out, code)) return resultYearError(c, code);
    if (timestamp) return resultTimestamp(c, out);
    resultDate(c, out);
}
void fnToDate(sqlite3_context* c, int n, sqlite3_value** v) { toDatetime(c, n, v, false); }
void fnToTimestamp(sqlite3_context* c, int n, sqlite3_value** v) { toDatetime(c, n, v, true); }

// --- calendar functions ----------------------------------------------------------

// ADD_MONTHS(date, n): the same day n months on (n cut to a whole number);
// the last day of a month, or a day the new month lacks, gives the new
// month's last day.
void fnAddMonths(sqlite3_context* c, int, sqlite3_value** v) {
    zdate::DateTime dt;
    znum::Number n, whole;
    Arg a = dateArg(c, v[0], dt);
    if (a == Arg::failed) return;
    Arg b = numberArg(c, v[1], n);
    if (b == Arg::failed) return;
    if (a == Arg::null || b == Arg::null) return sqlite3_result_null(c);
    int64_t months = 0;
    if (znum::numTrunc(n, 0, whole) != znum::Status::ok || znum::numToInt(whole, months) != znum::Status::ok ||
        months > 120000 || months < -120000)
        return resultError(c, code::kYearOutOfRange);
    bool lastDay = dt.day == zdate::daysInMonth(dt.year, dt.month);
    int64_t total = static_cast<int64_t>(dt.year) * 12 + (dt.month - 1) + months;
    int64_t year = total / 12, month = total % 12 + 1;
    if (total < 0 || year < 1) return resultYearError(c, code::kUnimplemented);
    if (year > zdate::kMaxYear) return resultError(c, code::kYearOutOfRange);
    dt.year = static_cast<int16_t>(year);
    dt.month = static_cast<uint8_t>(month);
    int dim = zdate::daysInMonth(dt.year, dt.month);
    if (lastDay || dt.day > dim) dt.day = static_cast<uint8_t>(dim);
    if (zdate::dateValidate(dt) != zdate::Status::ok) return resultError(c, code::kDayOfMonth);
    resultDate(c, dt);
}

void fnLastDay(sqlite3_context* c, int, sqlite3_value** v) {
    zdate::DateTime dt;
    Arg a = dateArg(c, v[0], dt);
    if (a != Arg::ok) return a == Arg::null ? sqlite3_result_null(c) : void();
    dt.day = static_cast<uint8_t>(zdate::daysInMonth(dt.year, dt.month));
    resultDate(c, dt);
}

// MONTHS_BETWEEN(a, b): whole months when the days of month are the same
// or both are last days; otherwise the rest counts in months of 31 days,
// the time of day included.
void fnMonthsBetween(sqlite3_context* c, int, sqlite3_value** v) {
    zdate::DateTime a, b;
    Arg ra = dateArg(c, v[0], a);
    if (ra == Arg::failed) return;
    Arg rb = dateArg(c, v[1], b);
    if (rb == Arg::failed) return;
    if (ra == Arg::null || rb == Arg::null) return sqlite3_result_null(c);
    int64_t months = (static_cast<int64_t>(a.year) - b.year) * 12 + (a.month - b.month);
    bool lastA = a.day == zdate::daysInMonth(a.year, a.month), lastB = b.day == zdate::daysInMonth(b.year, b.month);
    if (a.day == b.day || (lastA && lastB)) return resultRatio(c, months, 1);
    int64_t rest = (static_cast<int64_t>(a.day) - b.day) * kSecondsPerDay +
                   (a.hour * 3600 + a.minute * 60 + a.second) - (b.hour * 3600 + b.minute * 60 + b.second);
    resultRatio(c, months * 31 * kSecondsPerDay + rest, 31 * kSecondsPerDay);
}

constexpr const char* kDayNames[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// 1 (Sunday) .. 7 for an English day name or its first three letters; 0
// for anything else.
int dayNumber(std::string_view name) {
    name = trimmed(name);
    for (int i = 0; i < 7; ++i) {
        std::string_view full = kDayNames[i];
        if (iequal(name, full) || iequal(name, full.substr(0, 3))) return i + 1;
    }
    return 0;
}

// NEXT_DAY(date, day name): the first later date that falls on that day,
// at the same time of day.
void fnNextDay(sqlite3_context* c, int, sqlite3_value** v) {
    zdate::DateTime dt;
    Arg a = dateArg(c, v[0], dt);
    if (a == Arg::failed) return;
    if (a == Arg::null || isNull(v[1])) return sqlite3_result_null(c);
    int want = dayNumber(textOf(v[1]));
    if (!want) return resultError(c, code::kNotValidDayOfWeek);
    int ahead = (want - zdate::dayOfWeek(dt) + 7) % 7;
    if (ahead == 0) ahead = 7;
    zdate::DateTime out;
    if (!fromSeconds(secondsOf(dt) + ahead * kSecondsPerDay, out)) return resultError(c, code::kYearOutOfRange);
    resultDate(c, out);
}

// --- TRUNC and ROUND ---------------------------------------------------------------

enum class Unit : uint8_t { bad, century, year, isoYear, quarter, month, week, isoWeek, monthWeek, weekday, day, hour, minute };

Unit unitOf(std::string_view f) {
    struct Name {
        const char* name;
        Unit unit;
    };
    static constexpr Name names[] = {
        {"CC", Unit::century}, {"SCC", Unit::century}, {"SYYYY", Unit::year}, {"YYYY", Unit::year},
        {"YEAR", Unit::year}, {"SYEAR", Unit::year}, {"YYY", Unit::year}, {"YY", Unit::year}, {"Y", Unit::year},
        {"IYYY", Unit::isoYear}, {"IYY", Unit::isoYear}, {"IY", Unit::isoYear}, {"I", Unit::isoYear},
        {"Q", Unit::quarter}, {"MONTH", Unit::month}, {"MON", Unit::month}, {"MM", Unit::month},
        {"RM", Unit::month}, {"WW", Unit::week}, {"IW", Unit::isoWeek}, {"W", Unit::monthWeek},
        {"DAY", Unit::weekday}, {"DY", Unit::weekday}, {"D", Unit::weekday}, {"DDD", Unit::day},
        {"DD", Unit::day}, {"J", Unit::day}, {"HH", Unit::hour}, {"HH12", Unit::hour}, {"HH24", Unit::hour},
        {"MI", Unit::minute},
    };
    f = trimmed(f);
    for (const auto& n : names)
        if (iequal(f, n.name)) return n.unit;
    return Unit::bad;
}

zdate::DateTime startOfDay(zdate::DateTime v) {
    v.hour = v.minute = v.second = 0;
    v.nanosecond = 0;
    return v;
}

// The Monday that starts ISO week 1 of `isoYear`: the week of 4 January.
zdate::DateTime isoYearStart(int isoYear) {
    zdate::DateTime jan4;
    jan4.year = static_cast<int16_t>(isoYear);
    jan4.month = 1;
    jan4.day = 4;
    int back = (zdate::dayOfWeek(jan4) + 5) % 7;   // days since Monday
    zdate::DateTime out = jan4;
    fromSeconds(secondsOf(jan4) - back * kSecondsPerDay, out);
    return out;
}

// The start of the unit that holds v.  Weeks: WW from 1 January, W from the
// 1st of the month, IW from Monday, D from Sunday.
bool truncate(const zdate::DateTime& in, Unit u, zdate::DateTime& out) {
    zdate::DateTime v = in;
    v.nanosecond = 0;
    v.hasZone = false;
    auto back = [&](int days) { return fromSeconds(secondsOf(startOfDay(v)) - int64_t{days} * kSecondsPerDay, out); };
    switch (u) {
    case Unit::century:
        v = startOfDay(v);
        v.year = static_cast<int16_t>((v.year - 1) / 100 * 100 + 1);
        v.month = v.day = 1;
        out = v;
        return true;
    case Unit::year: v = startOfDay(v); v.month = v.day = 1; out = v; return true;
    case Unit::isoYear: {
        int week = 0, year = 0;
        zdate::isoWeek(v, week, year);
        out = isoYearStart(year);
        return out.year >= 1;
    }
    case Unit::quarter:
        v = startOfDay(v);
        v.month = static_cast<uint8_t>((v.month - 1) / 3 * 3 + 1);
        v.day = 1;
        out = v;
        return true;
    case Unit::month: v = startOfDay(v); v.day = 1; out = v; return true;
    case Unit::week: return back((zdate::dayOfYear(v) - 1) % 7);
    case Unit::monthWeek: return back((v.day - 1) % 7);
    case Unit::isoWeek: return back((zdate::dayOfWeek(v) + 5) % 7);
    case Unit::weekday: return back(zdate::dayOfWeek(v) - 1);
    case Unit::day: out = startOfDay(v); return true;
    case Unit::hour: v.minute = v.second = 0; out = v; return true;
    case Unit::minute: v.second = 0; out = v; return true;
    case Unit::bad: break;
    }
    return false;
}

// The start of the next unit after `start` (a start of unit u).
bool nextUnit(const zdate::DateTime& start, Unit u, zdate::DateTime& out) {
    zdate::DateTime v = start;
    switch (u) {
    case Unit::century: v.year = static_cast<int16_t>(v.year + 100); break;
    case Unit::year: v.year = static_cast<int16_t>(v.year + 1); break;
    case Unit::isoYear: {
        int week = 0, year = 0;
        zdate::DateTime mid = start;
        fromSeconds(secondsOf(start) + 7 * kSecondsPerDay, mid);
        zdate::isoWeek(mid, week, year);
        out = isoYearStart(year + 1);
        return true;
    }
    case Unit::quarter: v.month = static_cast<uint8_t>(v.month + 3); break;
    case Unit::month: v.month = static_cast<uint8_t>(v.month + 1); break;
    case Unit::week:
    case Unit::monthWeek:
    case Unit::isoWeek:
    case Unit::weekday: return fromSeconds(secondsOf(start) + 7 * kSecondsPerDay, out);
    case Unit::day: return fromSeconds(secondsOf(start) + kSecondsPerDay, out);
    case Unit::hour: return fromSeconds(secondsOf(start) + 3600, out);
    case Unit::minute: return fromSeconds(secondsOf(start) + 60, out);
    case Unit::bad: return false;
    }
    if (v.month > 12) {
        v.month = static_cast<uint8_t>(v.month - 12);
        v.year = static_cast<int16_t>(v.year + 1);
    }
    if (v.year > zdate::kMaxYear) return false;
    out = v;
    return true;
}

// Where ROUND goes up: the middle of the unit, except for the calendar units
// the server rounds at a fixed day (the 16th, 1 July, the 16th of a
// quarter's second month, the year 51 of a century).
bool roundsUp(const zdate::DateTime& v, const zdate::DateTime& start, const zdate::DateTime& next, Unit u) {
    switch (u) {
    case Unit::century: return (v.year - 1) % 100 >= 50;
    case Unit::year: return v.month >= 7;
    case Unit::quarter: return (v.month - 1) % 3 > 1 || ((v.month - 1) % 3 == 1 && v.day >= 16);
    case Unit::month: return v.day >= 16;
    default: break;
    }
    int64_t from = secondsOf(start), to = secondsOf(next), at = secondsOf(v);
    return (at - from) * 2 >= to - from;
}

void truncOrRound(sqlite3_context* c, int n, sqlite3_value** v, bool round) {
    zdate::DateTime dt;
    Arg a = dateArg(c, v[0], dt);
    if (a == Arg::failed) return;
    if (a == Arg::null || (n > 1 && isNull(v[1]))) return sqlite3_result_null(c);
    Unit u = n > 1 ? unitOf(textOf(v[1])) : Unit::day;
    if (u == Unit::bad) return resultError(c, code::kDateFormatNotRecognised);
    zdate::DateTime start, next;
    if (!truncate(dt, u, start)) return resultYearError(c, code::kUnimplemented);
    if (round && nextUnit(start, u, next) && roundsUp(dt, start, next, u)) start = next;
    resultDate(c, start);
}

void fnDateTrunc(sqlite3_context* c, int n, sqlite3_value** v) { truncOrRound(c, n, v, false); }
void fnDateRound(sqlite3_context* c, int n, sqlite3_value** v) { truncOrRound(c, n, v, true); }

// ZDL_EXTRACT(field, value): YEAR, MONTH, DAY of a date; HOUR, MINUTE and
// SECOND (with its fraction, exact) of a timestamp only, as the server has
// it (ZDL-30076 for a DATE).
void fnExtract(sqlite3_context* c, int, sqlite3_value** v) {
    zdate::DateTime dt;
    std::string_view f = textOf(v[0]);
    bool stamp = sqlite3_value_subtype(v[1]) == kSubtypeTimestamp ||
                 sqlite3_value_subtype(v[1]) == kSubtypeTimestampTz ||
                 (isDateValue(v[1]) && sqlite3_value_subtype(v[1]) != kSubtypeDate && textOf(v[1]).size() > 19);
    Arg a = dateArg(c, v[1], dt);
    if (a == Arg::failed) return;
    if (a == Arg::null) return sqlite3_result_null(c);
    if (f == "YEAR") return sqlite3_result_int64(c, dt.year);
    if (f == "MONTH") return sqlite3_result_int64(c, dt.month);
    if (f == "DAY") return sqlite3_result_int64(c, dt.day);
    if (!stamp) return resultError(c, code::kExtractField, f);
    if (f == "HOUR") return sqlite3_result_int64(c, dt.hour);
    if (f == "MINUTE") return sqlite3_result_int64(c, dt.minute);
    resultRatio(c, int64_t{dt.second} * 1000000000 + dt.nanosecond, 1000000000);
}

using sqlfn::FunctionEntry;

// The functions that read the session's formats or clock are not
// deterministic; the rest are, so that CHECK constraints may use them (their
// text arguments read through the session's format, as the server's do).
constexpr FunctionEntry kFunctions[] = {
    {"ZDL_SYSDATE", 0, false, fnSysdate},
    {"ZDL_SYSTIMESTAMP", 0, false, fnSystimestamp},
    {"ZDL_DATE_VALUE", 1, true, fnDateValue},
    {"ZDL_TIMESTAMP_VALUE", 1, true, fnTimestampValue},
    {"ZDL_AS_DATE", 1, false, fnAsDate},
    {"ZDL_AS_TIMESTAMP", 1, false, fnAsTimestamp},
    {"ZDL_DATE_ADD", 2, true, fnDateAdd},
    {"ZDL_DATE_RADD", 2, true, fnDateRadd},
    {"ZDL_DATE_SUB", 2, true, fnDateSub},
    {"ZDL_DATE_DIFF", 2, true, fnDateDiff},
    {"ZDL_DATE_TRUNC", 1, true, fnDateTrunc},
    {"ZDL_DATE_TRUNC", 2, true, fnDateTrunc},
    {"ZDL_DATE_ROUND", 1, true, fnDateRound},
    {"ZDL_DATE_ROUND", 2, true, fnDateRound},
    {"TO_CHAR", 1, false, fnToChar},
    {"TO_CHAR", 2, false, fnToChar},
    {"TO_CHAR", 3, false, fnToChar},
    {"TO_DATE", 1, false, fnToDate},
    {"TO_DATE", 2, false, fnToDate},
    {"TO_DATE", 3, false, fnToDate},
    {"TO_TIMESTAMP", 1, false, fnToTimestamp},
    {"TO_TIMESTAMP", 2, false, fnToTimestamp},
    {"TO_TIMESTAMP", 3, false, fnToTimestamp},
    {"ADD_MONTHS", 2, true, fnAddMonths},
    {"LAST_DAY", 1, true, fnLastDay},
    {"MONTHS_BETWEEN", 2, true, fnMonthsBetween},
    {"NEXT_DAY", 2, true, fnNextDay},
    {"ZDL_EXTRACT", 2, false, fnExtract},
};

}  // namespace

bool isDateValue(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    return isDateSubtype(sqlite3_value_subtype(v)) || looksLikeStoredDate(textOf(v));
}

bool isStoredDateText(std::string_view text) { return text.size() == 19 && looksLikeStoredDate(text); }

bool isStoredTimestampText(std::string_view text, bool& zone) {
    if (text.size() <= 19 || !looksLikeStoredDate(text)) return false;
    zone = text.find_first_of("+-", 19) != std::string_view::npos;
    return true;
}

int convertBoundDatetime(Session& s, bool timestamp, Value& v, Diag& d) {
    if (v.type != SQLITE_TEXT || v.bytes.empty() || looksLikeStoredDate(v.bytes)) return kOk;
    zdate::DateTime dt;
    int32_t code = 0;
    if (!parseThrough(s, timestamp ? s.timestampModel : s.dateModel, v.bytes, dt, code))
        return code == code::kUnimplemented ? raise(d, code, "dates before the year 1 (BC)") : raise(d, code);
    dt.hasZone = false;
    if (!timestamp) dt.nanosecond = 0;
    v.bytes = isoOf(dt, timestamp ? 6 : 0);
    return kOk;
}

int addDaysToDate(std::string_view date, const znum::Number& days, bool subtract, std::string& out, Diag& d) {
    zdate::DateTime dt;
    if (zdate::dateFromIso(date, dt) != zdate::Status::ok) return raise(d, code::kDateNotValid);
    return shiftDate(dt, days, subtract, out, d);
}

int daysBetweenDates(std::string_view a, std::string_view b, znum::Number& out, Diag& d) {
    zdate::DateTime x, y;
    if (zdate::dateFromIso(a, x) != zdate::Status::ok || zdate::dateFromIso(b, y) != zdate::Status::ok)
        return raise(d, code::kDateNotValid);
    return daysBetween(x, y, out, d);
}

void dateArithmetic(sqlite3_context* c, sqlite3_value** v, char op) {
    bool da = isDateValue(v[0]), db = isDateValue(v[1]);
    if (op == '+' && da && db) return resultError(c, code::kDatePlusDate);
    if (op == '+') return da ? addDays(c, v[0], v[1], false) : addDays(c, v[1], v[0], false);
    if (op == '-' && da) return fnDateSub(c, 2, v);
    resultError(c, code::kInconsistentTypes, "expected NUMBER got DATE");
}

void dateTrunc(sqlite3_context* c, int argc, sqlite3_value** v) { truncOrRound(c, argc, v, false); }
void dateRound(sqlite3_context* c, int argc, sqlite3_value** v) { truncOrRound(c, argc, v, true); }

bool isDateFunction(const char* name) {
    if (!name) return false;
    return sqlfn::inFunctionTable(kFunctions, name);
}

sqlfn::Arity dateFunctionArity(std::string_view name, size_t count) { return sqlfn::arityIn(kFunctions, name, count); }

int registerDateFunctions(Session& s, Diag& d) {
    return sqlfn::registerFunctionTable(s, kFunctions, d);
}

}  // namespace zeng
