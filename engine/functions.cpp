// The dialect's SQL functions over SQLite values; see functions.h.
//
// Every function follows the server's rule that an empty string is NULL:
// an empty text result is returned as NULL.  Errors are reported as
// "ZDL-nnnnn: text" so that the statement layer keeps the code.
//
// A text result is bounded by the dialect's text limit (kMaxVarchar2
// bytes, as a VARCHAR2 holds): a function works its result's size out
// before it builds the result, and answers ZDL-01489 past the limit.  A
// text already past the limit (a LOB's) may go through a function, but
// does not grow there.  Integer arguments are checked against their range
// before any arithmetic on them.
#include "engine/functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/bfile.h"
#include "engine/codes.h"
#include "engine/datefn.h"
#include "engine/dictionary.h"
#include "engine/instance_fixed.h"
#include "engine/numeric.h"
#include "engine/session.h"
#include "engine/sessionstats.h"
#include "engine/sqlfnargs.h"
#include "engine/utf8.h"
#include "platform/number/number.h"

namespace zeng {
namespace {

using sqlfn::iequal;
using sqlfn::isNull;
using sqlfn::resultError;
using sqlfn::resultText;
using sqlfn::sessionOf;
using sqlfn::textOf;

// Copies the argument, keeping a date subtype.
void resultValue(sqlite3_context* c, sqlite3_value* v) {
    sqlite3_result_value(c, v);
    if (unsigned st = sqlite3_value_subtype(v)) sqlite3_result_subtype(c, st);
}

bool numberOf(sqlite3_value* v, znum::Number& out) { return numberOfValue(v, out); }

// Number results are keys (numeric.h), whatever the arguments were: exact,
// ordered like stored values, and of the one form the generator gives
// every NUMBER expression (sqltree.h).
void resultNumber(sqlite3_context* c, const znum::Number& n) { resultNumberKey(c, n); }
bool isNumberKey(sqlite3_value* v);

// An integer argument (a key too), the fraction cut off; beyond 64 bits
// it stops at the nearest end.
int64_t intArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_BLOB) return sqlite3_value_int64(v);
    znum::Number n;
    int64_t i = 0;
    if (!numberOfValue(v, n)) return 0;
    if (znum::numToInt(n, i) != znum::Status::ok) return znum::numIsNegative(n) ? INT64_MIN : INT64_MAX;
    return i;
}

bool isNumberKey(sqlite3_value* v) {
    znum::Number n;
    return sqlite3_value_type(v) == SQLITE_BLOB && numberOfValue(v, n);
}

// A number of decimal places: past a thousand every number is the same.
int placesArg(sqlite3_value* v) {
    int64_t p = intArg(v);
    return static_cast<int>(p > 1000 ? 1000 : p < -1000 ? -1000 : p);
}

// True when a text result of `bytes` bytes may be given.
bool fitsTextLimit(size_t bytes) { return bytes <= kMaxVarchar2; }

// --- pseudo-columns --------------------------------------------------------

void fnUser(sqlite3_context* c, int, sqlite3_value**) { resultText(c, sessionOf(c).user()); }

// --- choice -------------------------------------------------------------------

bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    if (isNull(a) || isNull(b)) return isNull(a) && isNull(b);   // DECODE matches NULL with NULL
    if (isNumberKey(a) || isNumberKey(b)) {
        znum::Number x, y;
        int cmp = 1;
        return numberOf(a, x) && numberOf(b, y) && znum::numCompare(x, y, cmp) == znum::Status::ok && cmp == 0;
    }
    int ta = sqlite3_value_numeric_type(a), tb = sqlite3_value_numeric_type(b);
    bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb && sqlite3_value_type(a) != SQLITE_TEXT && sqlite3_value_type(b) != SQLITE_TEXT)
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    if (na && nb) {
        znum::Number x, y;
        int cmp = 1;
        if (numberOf(a, x) && numberOf(b, y) && znum::numCompare(x, y, cmp) == znum::Status::ok) return cmp == 0;
    }
    return textOf(a) == textOf(b);
}

void fnDecode(sqlite3_context* c, int n, sqlite3_value** v) {
    if (n < 3) return resultError(c, code::kInvalidArgumentCount);   // a view stored before the parser checked
    for (int i = 1; i + 1 < n; i += 2)
        if (sameValue(v[0], v[i])) return resultValue(c, v[i + 1]);
    if (n % 2 == 0) return resultValue(c, v[n - 1]);
    sqlite3_result_null(c);
}

void fnNvl(sqlite3_context* c, int, sqlite3_value** v) { resultValue(c, isNull(v[0]) ? v[1] : v[0]); }
void fnNvl2(sqlite3_context* c, int, sqlite3_value** v) { resultValue(c, isNull(v[0]) ? v[2] : v[1]); }

// CONCAT(a, b): past the text limit only when a or b is already (a LOB).
void fnConcat(sqlite3_context* c, int, sqlite3_value** v) {
    std::string_view a = textOf(v[0]), b = textOf(v[1]);
    if (!fitsTextLimit(a.size() + b.size()) && fitsTextLimit(a.size()) && fitsTextLimit(b.size()))
        return resultError(c, code::kConcatTooLong);
    std::string r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    resultText(c, r);
}

// ZDL_CONCAT(chain): a || chain of the generator whose operands are no
// LOBs, as SQLite joined it: the text limit holds for it, and '' is NULL.
void fnConcatChain(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    if (!fitsTextLimit(static_cast<size_t>(sqlite3_value_bytes(v[0])))) return resultError(c, code::kConcatTooLong);
    sqlite3_result_value(c, v[0]);
}

// --- conversions ----------------------------------------------------------------

void fnToNumber(sqlite3_context* c, int n, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    znum::Number num;
    if (n > 1) {
        znum::Format f;
        if (znum::numParseFormat(textOf(v[1]), f) != znum::Status::ok)
            return resultError(c, code::kArgumentInvalid, "number format model");
        if (znum::numParseWithFormat(textOf(v[0]), &f, sessionOf(c).numberSettings, num) != znum::Status::ok)
            return resultError(c, code::kInvalidNumber);
    } else if (!numberOf(v[0], num)) {
        return resultError(c, code::kInvalidNumber);
    }
    resultNumber(c, num);
}

// --- text ---------------------------------------------------------------------------

// LPAD and RPAD: `width` characters, and no more bytes than the text
// limit (the result is cut there, as it is cut to the width).
void pad(sqlite3_context* c, int n, sqlite3_value** v, bool left) {
    if (isNull(v[0]) || isNull(v[1])) return sqlite3_result_null(c);
    int64_t width = intArg(v[1]);
    std::string_view padText = n > 2 ? textOf(v[2]) : std::string_view(" ");
    if (width <= 0 || (n > 2 && isNull(v[2]))) return sqlite3_result_null(c);
    if (width > static_cast<int64_t>(kMaxVarchar2)) width = kMaxVarchar2;
    std::string_view s = textOf(v[0]);
    size_t have = utf8::length(s);
    size_t want = static_cast<size_t>(width);
    if (have >= want) {
        size_t cut = std::min<size_t>(utf8::offsetOf(s, want), kMaxVarchar2);
        return resultText(c, s.substr(0, utf8::cutAt(s, cut)));
    }
    size_t need = want - have;
    std::string out;
    size_t room = kMaxVarchar2;
    out.reserve(std::min<size_t>(room, s.size() + need * padText.size()));
    auto add = [&](std::string_view piece) {
        size_t take = piece.size() <= room ? piece.size() : utf8::cutAt(piece, room);
        out.append(piece.substr(0, take));
        room = take < piece.size() ? 0 : room - take;
    };
    auto fill = [&] {
        for (size_t i = 0, at = 0; i < need && room > 0; ++i) {
            size_t end = at + 1;
            while (end < padText.size() && utf8::isContinuation(static_cast<unsigned char>(padText[end]))) ++end;
            add(padText.substr(at, end - at));
            at = end < padText.size() ? end : 0;
        }
    };
    if (left) fill();
    add(s);
    if (!left) fill();
    resultText(c, out);
}

void fnLpad(sqlite3_context* c, int n, sqlite3_value** v) { pad(c, n, v, true); }
void fnRpad(sqlite3_context* c, int n, sqlite3_value** v) { pad(c, n, v, false); }

void fnSubstr(sqlite3_context* c, int n, sqlite3_value** v) {
    if (isNull(v[0]) || isNull(v[1]) || (n > 2 && isNull(v[2]))) return sqlite3_result_null(c);
    std::string_view s = textOf(v[0]);
    int64_t len = static_cast<int64_t>(utf8::length(s));
    int64_t pos = intArg(v[1]);
    if (pos == 0) pos = 1;
    if (pos < 0) pos = len + pos + 1;
    if (pos < 1 || pos > len) return sqlite3_result_null(c);
    int64_t count = n > 2 ? intArg(v[2]) : len - pos + 1;
    if (count < 1) return sqlite3_result_null(c);
    if (count > len - pos + 1) count = len - pos + 1;
    size_t b = utf8::offsetOf(s, static_cast<size_t>(pos - 1));
    size_t e = utf8::offsetOf(s, static_cast<size_t>(pos - 1 + count));
    resultText(c, s.substr(b, e - b));
}

void fnInstr(sqlite3_context* c, int n, sqlite3_value** v) {
    for (int i = 0; i < n; ++i)
        if (isNull(v[i])) return sqlite3_result_null(c);
    std::string_view s = textOf(v[0]), sub = textOf(v[1]);
    int64_t pos = n > 2 ? intArg(v[2]) : 1;
    int64_t occ = n > 3 ? intArg(v[3]) : 1;
    if (occ < 1) return resultError(c, code::kArgumentOutOfRange, std::to_string(occ));
    if (pos == 0) return sqlite3_result_int64(c, 0);   // a search from position 0 finds nothing
    int64_t len = static_cast<int64_t>(utf8::length(s));
    if (pos > 0) {
        size_t from = utf8::offsetOf(s, static_cast<size_t>(pos - 1));
        while (from <= s.size()) {
            size_t at = s.find(sub, from);
            if (at == std::string_view::npos) break;
            if (--occ == 0) return sqlite3_result_int64(c, static_cast<int64_t>(utf8::length(s.substr(0, at))) + 1);
            from = at + 1;
        }
    } else {
        int64_t start = len + pos;   // 0-based character index to search back from
        for (int64_t i = start; i >= 0; --i) {
            size_t at = utf8::offsetOf(s, static_cast<size_t>(i));
            if (s.substr(at, sub.size()) == sub && --occ == 0) return sqlite3_result_int64(c, i + 1);
        }
    }
    sqlite3_result_int64(c, 0);
}

// Case of a character beyond ASCII: Latin-1, Latin Extended-A, Greek and
// Cyrillic, the letters the engine's text holds most; others stay.
char32_t upperOf(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddUpper) return (c % 2 == 0) ? c - 1 : c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}
char32_t lowerOf(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (oddUpper) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}
bool isLetterOrDigit(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return upperOf(c) != c || lowerOf(c) != c || c == 0xDF;
}

// Reads the character at s[i] (a lone byte that is no UTF-8 stays a byte).
char32_t decodeAt(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        ++i;
        return 0xFFFFFFFF;
    }
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char x = static_cast<unsigned char>(s[i + k]);
        if (!utf8::isContinuation(x)) {
            ++i;
            return 0xFFFFFFFF;
        }
        c = (c << 6) | (x & 0x3F);
    }
    i += n;
    return c;
}
void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// 0 lower, 1 upper, 2 the first letter of each word upper and the rest lower.
void recase(sqlite3_context* c, sqlite3_value* v, int how) {
    if (isNull(v)) return sqlite3_result_null(c);
    std::string_view s = textOf(v);
    std::string out;
    out.reserve(s.size());
    bool start = true;
    for (size_t i = 0; i < s.size();) {
        size_t at = i;
        char32_t ch = decodeAt(s, i);
        if (ch == 0xFFFFFFFF) {
            out.append(s.substr(at, i - at));
            start = true;
            continue;
        }
        bool word = isLetterOrDigit(ch);
        bool up = how == 1 || (how == 2 && start);
        encode(up ? upperOf(ch) : lowerOf(ch), out);
        start = !word;
    }
    resultText(c, out);
}
void fnInitcap(sqlite3_context* c, int, sqlite3_value** v) { recase(c, v[0], 2); }
void fnUpper(sqlite3_context* c, int, sqlite3_value** v) { recase(c, v[0], 1); }
void fnLower(sqlite3_context* c, int, sqlite3_value** v) { recase(c, v[0], 0); }

// REPLACE(s, from [, to]): a NULL or missing `to` removes `from`.  The
// result's size is counted first: past the text limit it is ZDL-01489,
// unless it is no longer than `s` (a LOB's text that does not grow).
void fnReplace(sqlite3_context* c, int n, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    std::string_view s = textOf(v[0]);
    std::string_view from = textOf(v[1]);
    std::string_view to = n > 2 && !isNull(v[2]) ? textOf(v[2]) : std::string_view();
    if (from.empty()) return resultText(c, s);
    size_t found = 0;
    for (size_t at = s.find(from); at != std::string_view::npos; at = s.find(from, at + from.size())) ++found;
    size_t bytes = s.size() - found * from.size() + found * to.size();
    if (!fitsTextLimit(bytes) && bytes > s.size()) return resultError(c, code::kConcatTooLong);
    std::string r;
    r.reserve(bytes);
    size_t i = 0;
    for (size_t at = s.find(from); at != std::string_view::npos; at = s.find(from, i)) {
        r.append(s.substr(i, at - i)).append(to);
        i = at + from.size();
    }
    r.append(s.substr(i));
    resultText(c, r);
}

// ZDL_TRIM(how, set, s): TRIM([LEADING | TRAILING | BOTH] [c] FROM s), how
// 'L', 'T' or 'B'; the character to trim is one character (ZDL-30001).
void fnTrimFrom(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[2]) || isNull(v[1])) return sqlite3_result_null(c);
    std::string_view how = textOf(v[0]), set = textOf(v[1]), s = textOf(v[2]);
    if (utf8::length(set) != 1) return resultError(c, code::kTrimSetTooLong);
    size_t b = 0, e = s.size();
    if (how != "T")
        while (b + set.size() <= e && s.compare(b, set.size(), set) == 0) b += set.size();
    if (how != "L")
        while (e >= b + set.size() && s.compare(e - set.size(), set.size(), set) == 0) e -= set.size();
    resultText(c, s.substr(b, e - b));
}

// --- numbers ------------------------------------------------------------------------

void fnTrunc(sqlite3_context* c, int n, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    if (isDateValue(v[0])) return dateTrunc(c, n, v);   // a date the generator could not type
    znum::Number num, out;
    if (!numberOf(v[0], num)) return resultError(c, code::kInvalidNumber);
    int places = n > 1 ? placesArg(v[1]) : 0;
    if (znum::numTrunc(num, places, out) != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    resultNumber(c, out);
}

// MOD(a, b): the sign of a; b = 0 gives a (platform/number, exact).
void fnMod(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0]) || isNull(v[1])) return sqlite3_result_null(c);
    znum::Number a, b, r;
    if (!numberOf(v[0], a) || !numberOf(v[1], b)) return resultError(c, code::kInvalidNumber);
    if (znum::numMod(a, b, r) != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    resultNumber(c, r);
}

// CEIL and FLOOR: the whole number at or above (below) the argument.
void ceilFloor(sqlite3_context* c, sqlite3_value** v, bool up) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    znum::Number a, whole, one, r;
    if (!numberOf(v[0], a)) return resultError(c, code::kInvalidNumber);
    if (znum::numTrunc(a, 0, whole) != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    r = whole;
    int cmp = 0;
    znum::numCompare(a, whole, cmp);
    if ((up && cmp > 0) || (!up && cmp < 0)) {
        znum::numFromInt(1, one);
        znum::Status st = up ? znum::numAdd(whole, one, r) : znum::numSubtract(whole, one, r);
        if (st != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    }
    resultNumber(c, r);
}
void fnCeil(sqlite3_context* c, int, sqlite3_value** v) { ceilFloor(c, v, true); }
void fnFloor(sqlite3_context* c, int, sqlite3_value** v) { ceilFloor(c, v, false); }

void fnSign(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    znum::Number a;
    if (!numberOf(v[0], a)) return resultError(c, code::kInvalidNumber);
    znum::Number r;
    znum::numFromInt(znum::numIsZero(a) ? 0 : znum::numIsNegative(a) ? -1 : 1, r);
    resultNumber(c, r);
}

void fnSqrt(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    znum::Number a, r;
    if (!numberOf(v[0], a)) return resultError(c, code::kInvalidNumber);
    if (znum::numIsNegative(a)) return resultError(c, code::kArgumentOutOfRange, znum::numToString(a));
    if (znum::numSqrt(a, r) != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    resultNumber(c, r);
}

// POWER(x, n): decimal for a whole n of up to kMaxWholePower (exact to
// the 38th digit), binary doubles otherwise; a negative x with a
// fractional n is out of range.
void fnPower(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0]) || isNull(v[1])) return sqlite3_result_null(c);
    znum::Number x, e, whole, r;
    if (!numberOf(v[0], x) || !numberOf(v[1], e)) return resultError(c, code::kInvalidNumber);
    int64_t n = 0;
    bool integral = znum::numTrunc(e, 0, whole) == znum::Status::ok && whole == e &&
                    znum::numToInt(e, n) == znum::Status::ok && n >= -znum::kMaxWholePower &&
                    n <= znum::kMaxWholePower;
    if (integral) {
        znum::Status st = znum::numPower(x, static_cast<int>(n), r);
        if (st == znum::Status::divideByZero) return resultError(c, code::kDivisorZero);
        if (st != znum::Status::ok) return resultError(c, code::kNumericOverflow);
        return resultNumber(c, r);
    }
    double dx = 0, de = 0;
    znum::numToDouble(x, dx);
    znum::numToDouble(e, de);
    if (dx < 0) return resultError(c, code::kArgumentOutOfRange, znum::numToString(x));
    double p = std::pow(dx, de);
    if (!std::isfinite(p) || znum::numFromDouble(p, r) != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    resultNumber(c, r);
}

// GREATEST and LEAST compare as the first argument's type: as numbers when
// it is one (text that is no number is ZDL-01722), else as text.
void extreme(sqlite3_context* c, int n, sqlite3_value** v, bool greatest) {
    if (n < 1) return resultError(c, code::kInvalidArgumentCount);   // a view stored before the parser checked
    int best = 0;
    for (int i = 0; i < n; ++i)
        if (isNull(v[i])) return sqlite3_result_null(c);
    int t0 = sqlite3_value_type(v[0]);
    bool numbers = t0 == SQLITE_INTEGER || t0 == SQLITE_FLOAT || isNumberKey(v[0]);
    znum::Number bestNum;
    if (numbers && !numberOf(v[0], bestNum)) return resultError(c, code::kInvalidNumber);
    for (int i = 1; i < n; ++i) {
        int cmp = 0;
        if (numbers) {
            znum::Number a;
            if (!numberOf(v[i], a)) return resultError(c, code::kInvalidNumber);
            znum::numCompare(a, bestNum, cmp);
            if (greatest ? cmp > 0 : cmp < 0) bestNum = a;
        } else {
            cmp = textOf(v[i]).compare(textOf(v[best]));
        }
        if (greatest ? cmp > 0 : cmp < 0) best = i;
    }
    if (numbers) return resultNumber(c, bestNum);
    if (sqlite3_value_type(v[best]) == SQLITE_TEXT) return resultValue(c, v[best]);
    resultText(c, textOf(v[best]));
}
void fnGreatest(sqlite3_context* c, int n, sqlite3_value** v) { extreme(c, n, v, true); }
void fnLeast(sqlite3_context* c, int n, sqlite3_value** v) { extreme(c, n, v, false); }

// CHR(n) and ASCII(s) in the database character set, UTF-8: a character
// stands for the number its bytes make (CHR(50089) is 'é', 0xC3A9).
void fnChr(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    int64_t x = intArg(v[0]);
    if (x < 0 || x > 0xFFFFFFFF) return resultError(c, code::kArgumentInvalid, "CHR code");
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (uint8_t b = static_cast<uint8_t>(x >> shift); b || !bytes.empty() || shift == 0) bytes.push_back(static_cast<char>(b));
    size_t i = 0;
    if (x >= 0x80 && (decodeAt(bytes, i) == 0xFFFFFFFF || i != bytes.size()))
        return resultError(c, code::kArgumentInvalid, "CHR code");
    sqlite3_result_text(c, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void fnAscii(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    std::string_view s = textOf(v[0]);
    size_t e = utf8::offsetOf(s, 1);
    int64_t n = 0;
    for (size_t i = 0; i < e && i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(s[i]);
    sqlite3_result_int64(c, n);
}

void fnBitand(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0]) || isNull(v[1])) return sqlite3_result_null(c);
    znum::Number r;
    znum::numFromInt(intArg(v[0]) & intArg(v[1]), r);
    resultNumber(c, r);
}

// --- session context ------------------------------------------------------------------

// The USERENV values the engine knows; empty when the name is unknown.
std::string userenv(Session& s, std::string_view p) {
    if (iequal(p, "SESSION_USER") || iequal(p, "CURRENT_USER") || iequal(p, "CURRENT_SCHEMA")) return s.user();
    if (iequal(p, "DB_NAME") || iequal(p, "INSTANCE_NAME") || iequal(p, "SERVICE_NAME")) return databaseName(s);
    if (iequal(p, "CON_NAME")) return containerName(s);
    if (iequal(p, "CURRENT_EDITION_NAME")) return kBaseEdition;
    if (iequal(p, "MODULE")) return s.module;
    if (iequal(p, "LANGUAGE")) return "AMERICAN_AMERICA.AL32UTF8";
    if (iequal(p, "NLS_DATE_FORMAT")) return s.dateFormat;
    if (iequal(p, "ISDBA")) return (s.logon.mode & 0x2) ? "TRUE" : "FALSE";
    if (iequal(p, "CON_ID")) return std::to_string(containerId(s));
    if (iequal(p, "CDB_NAME")) return sessionCdbName(s);
    if (iequal(p, "IS_APPLICATION_ROOT")) return "NO";
    if (iequal(p, "AUTHENTICATION_METHOD")) return s.logon.mode ? "OS" : "PASSWORD";
    if (iequal(p, "SID") || iequal(p, "SESSIONID")) return std::to_string(sessionNumber(s));
    return {};
}

void fnSysContext(sqlite3_context* c, int, sqlite3_value** v) {
    if (!iequal(textOf(v[0]), "USERENV")) return sqlite3_result_null(c);
    resultText(c, userenv(sessionOf(c), textOf(v[1])));
}

void fnUserenv(sqlite3_context* c, int, sqlite3_value** v) {
    std::string_view p = textOf(v[0]);
    if (iequal(p, "SESSIONID")) return sqlite3_result_int64(c, sessionNumber(sessionOf(c)));
    resultText(c, userenv(sessionOf(c), p));
}

// XS_SYS_CONTEXT: the engine has no application sessions, so the one
// attribute clients read, XS$SESSION's USERNAME, is the no-user name.
void fnXsSysContext(sqlite3_context* c, int, sqlite3_value** v) {
    if (iequal(textOf(v[0]), "XS$SESSION") && iequal(textOf(v[1]), "USERNAME")) return resultText(c, "XS$NULL");
    sqlite3_result_null(c);
}

// The arithmetic operators: decimal, so that text that is no number is
// ZDL-01722 and a zero divisor ZDL-01476, as the server has them.
void arithmetic(sqlite3_context* c, sqlite3_value** v, char op) {
    if (isNull(v[0]) || isNull(v[1])) return sqlite3_result_null(c);
    znum::Number a, b, r;
    if (isDateValue(v[0]) || isDateValue(v[1])) return dateArithmetic(c, v, op);   // dates the generator could not type
    if (!numberOf(v[0], a) || !numberOf(v[1], b)) return resultError(c, code::kInvalidNumber);
    znum::Status st = znum::Status::ok;
    switch (op) {
    case '+': st = znum::numAdd(a, b, r); break;
    case '-': st = znum::numSubtract(a, b, r); break;
    case '*': st = znum::numMultiply(a, b, r); break;
    default: st = znum::numDivide(a, b, r); break;
    }
    if (st == znum::Status::divideByZero) return resultError(c, code::kDivisorZero);
    if (st != znum::Status::ok) return resultError(c, code::kNumericOverflow);
    resultNumber(c, r);
}
void fnAdd(sqlite3_context* c, int, sqlite3_value** v) { arithmetic(c, v, '+'); }
void fnSub(sqlite3_context* c, int, sqlite3_value** v) { arithmetic(c, v, '-'); }
void fnMul(sqlite3_context* c, int, sqlite3_value** v) { arithmetic(c, v, '*'); }
void fnDiv(sqlite3_context* c, int, sqlite3_value** v) { arithmetic(c, v, '/'); }

// A declaration's numbers as ZDL_STORE and ZDL_CAST take them (type,
// size, charLength, precision, scale from args[0..4]); false for anything
// outside what a declaration holds.
struct Declared {
    int64_t type = 0, size = 0, chars = 0;
    int precision = 0, scale = 0;
};
bool declaredOf(sqlite3_value** args, Declared& out) {
    out.type = intArg(args[0]);
    out.size = intArg(args[1]);
    out.chars = intArg(args[2]);
    int64_t precision = intArg(args[3]), scale = intArg(args[4]);
    auto within = [](int64_t x, int64_t lo, int64_t hi) { return x >= lo && x <= hi; };
    if (!within(out.size, 0, kMaxVarchar2) || !within(out.chars, 0, kMaxVarchar2) || !within(precision, 0, 126) ||
        !within(scale, -127, 127))
        return false;
    out.precision = static_cast<int>(precision);
    out.scale = static_cast<int>(scale);
    return true;
}

// n held to NUMBER(p,s): rounded half away from zero at scale s, and false
// when more than p - s integer digits remain.  FLOAT(b) (scale -127) keeps
// the decimal digits its b binary ones hold, b x log10(2) rounded up.
bool fitNumber(znum::Number& n, int precision, int scale) {
    if (precision <= 0) return true;
    znum::Number r;
    if (scale == -127) {
        int digits = (precision * 30103 + 99999) / 100000;
        if (znum::numRoundDigits(n, digits, r) != znum::Status::ok) return false;
        n = r;
        return true;
    }
    if (znum::numRound(n, scale, r) != znum::Status::ok) return false;
    // |r| must stay below 10^(precision - scale).
    if (!znum::numBelowPowerOfTen(r, precision - scale)) return false;
    n = r;
    return true;
}

// The text of a value where text is wanted: a number as its canonical
// text (a key, or a number SQLite holds), anything else as it is.
std::string textOfValue(sqlite3_value* v) {
    znum::Number n;
    int t = sqlite3_value_type(v);
    if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT || t == SQLITE_BLOB) && numberOf(v, n) &&
        (t != SQLITE_BLOB || isNumberKey(v)))
        return znum::numToString(n);
    return std::string(textOf(v));
}

// A value on its way into a column: ZDL_STORE(value, type, size,
// charLength, precision, scale, name).  Text is held to the declared
// length (ZDL-12899 naming the column) and CHAR is blank-padded to it;
// NUMBER(p,s) rounds half away from zero at scale s and refuses a value
// with more than p - s integer digits (ZDL-01438); BINARY_FLOAT and
// BINARY_DOUBLE take a NUMBER as a binary value.  The generator writes
// the declaration's numbers; anything outside what a declaration holds is
// refused before it is used.
void fnStore(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    Declared t;
    if (!declaredOf(v + 1, t)) return resultError(c, code::kArgumentInvalid, "ZDL_STORE");
    std::string_view name = textOf(v[6]);
    if (t.type == 1 || t.type == 96) {
        if (sqlite3_value_type(v[0]) == SQLITE_BLOB) return resultValue(c, v[0]);
        // Read in place; only a CHAR value padded to its width is a copy
        // (every row written passes here).
        std::string_view text = textOf(v[0]);
        int64_t actual = t.chars > 0 ? static_cast<int64_t>(utf8::length(text)) : static_cast<int64_t>(text.size());
        int64_t maximum = t.chars > 0 ? t.chars : t.size;
        if (maximum > 0 && actual > maximum)
            return resultError(c, code::kValueTooLarge,
                               std::string(name) + " (actual: " + std::to_string(actual) + ", maximum: " +
                                   std::to_string(maximum) + ")");
        if (t.type == 96 && maximum > actual) {
            std::string padded(text);
            padded.append(static_cast<size_t>(maximum - actual), ' ');
            return resultText(c, padded, sqlite3_value_subtype(v[0]));
        }
        return resultText(c, text, sqlite3_value_subtype(v[0]));
    }
    if (t.type == 2 || t.type == kStoreNativeInteger) {
        znum::Number n;
        if (!numberOf(v[0], n)) return resultError(c, code::kInvalidNumber);
        if (!fitNumber(n, t.precision, t.scale)) return resultError(c, code::kValueTooLargeForPrecision);
        // A column kept as SQLite integers (types.h) takes only what one
        // holds exactly: a double would lose digits.
        if (t.type == kStoreNativeInteger) {
            int64_t i = 0;
            if (znum::numToInt(n, i) != znum::Status::ok) return resultError(c, code::kValueTooLargeForPrecision);
            return sqlite3_result_int64(c, i);
        }
        return resultNumber(c, n);
    }
    if ((t.type == kTypeBinaryFloat || t.type == kTypeBinaryDouble) && isNumberKey(v[0])) {
        // A NUMBER's key is bytes to SQLite: the column takes the nearest
        // binary value, as CAST gives it.
        znum::Number n;
        double d = 0;
        if (!numberOf(v[0], n) || znum::numToDouble(n, d) != znum::Status::ok)
            return resultError(c, code::kInvalidNumber);
        if (t.type == kTypeBinaryFloat) d = static_cast<float>(d);
        return sqlite3_result_double(c, d);
    }
    // A BFILE column holds BFILE values only; what the statement's tree
    // could not tell (a bind's value) is told here.
    if (t.type == kTypeBfile) {
        std::string directory, file;
        int kind = sqlite3_value_type(v[0]);
        std::string_view bytes;
        if (kind == SQLITE_BLOB)
            bytes = {static_cast<const char*>(sqlite3_value_blob(v[0])), static_cast<size_t>(sqlite3_value_bytes(v[0]))};
        if (kind != SQLITE_BLOB || !decodeBfile(bytes, directory, file))
            return resultError(c, code::kInconsistentTypes,
                               kind == SQLITE_TEXT   ? "expected BFILE got CHAR"
                               : kind == SQLITE_BLOB ? "expected BFILE got BINARY"
                                                     : "expected BFILE got NUMBER");
    }
    resultValue(c, v[0]);
}

// CAST(x AS type) for the types that are not dates: ZDL_CAST(value, type,
// size, charLength, precision, scale).  A number rounds and is checked as
// a column of the type holds it (ZDL-01438); text, and a number's text, is
// cut to the type's length (characters or bytes) and CHAR padded to it;
// BINARY_FLOAT and BINARY_DOUBLE are the nearest binary value.
void fnCast(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0])) return sqlite3_result_null(c);
    Declared t;
    if (!declaredOf(v + 1, t)) return resultError(c, code::kArgumentInvalid, "ZDL_CAST");
    switch (t.type) {
    case kTypeNumber: {
        znum::Number n;
        if (!numberOf(v[0], n)) return resultError(c, code::kInvalidNumber);
        if (!fitNumber(n, t.precision, t.scale)) return resultError(c, code::kValueTooLargeForPrecision);
        return resultNumber(c, n);
    }
    case kTypeBinaryFloat:
    case kTypeBinaryDouble: {
        znum::Number n;
        double d = 0;
        if (!numberOf(v[0], n) || znum::numToDouble(n, d) != znum::Status::ok)
            return resultError(c, code::kInvalidNumber);
        if (t.type == kTypeBinaryFloat) d = static_cast<float>(d);
        return sqlite3_result_double(c, d);
    }
    case kTypeVarchar2:
    case kTypeChar: {
        std::string text = textOfValue(v[0]);
        size_t keep = t.chars > 0 ? utf8::offsetOf(text, static_cast<size_t>(t.chars))
                                  : utf8::cutAt(text, static_cast<size_t>(t.size));
        text.resize(keep);
        int64_t have = t.chars > 0 ? static_cast<int64_t>(utf8::length(text)) : static_cast<int64_t>(text.size());
        int64_t width = t.chars > 0 ? t.chars : t.size;
        if (t.type == kTypeChar && width > have) text.append(static_cast<size_t>(width - have), ' ');
        return resultText(c, text);
    }
    case kTypeClob:
    case kTypeLong: return resultText(c, textOfValue(v[0]));
    default: return resultValue(c, v[0]);
    }
}

// ZDL_ROWNUM_LIMIT(op, v): how many rows a block takes under the condition
// "ROWNUM op v".  Numbers go 1, 2, 3 ... and stop at the first row that
// fails, so "> 1" takes none and "<> 3" two.
void fnRownumLimit(sqlite3_context* c, int, sqlite3_value** v) {
    constexpr int64_t kAll = INT64_MAX;
    if (isNull(v[1])) return sqlite3_result_int64(c, 0);
    znum::Number n;
    if (!numberOf(v[1], n)) return resultError(c, code::kInvalidNumber);
    double x = 0;
    znum::numToDouble(n, x);
    std::string_view op = textOf(v[0]);
    // The rows 1..k that pass: k when the first failing number is k + 1.
    auto upTo = [](double k) -> int64_t {
        if (!(k >= 0)) return 0;
        return k >= 9.2e18 ? kAll : static_cast<int64_t>(k);
    };
    int64_t r = 0;
    if (op == "<=") r = upTo(std::floor(x));
    else if (op == "<") r = upTo(std::ceil(x) - 1);
    else if (op == "=") r = x == 1 ? 1 : 0;
    else if (op == ">") r = x < 1 ? kAll : 0;
    else if (op == ">=") r = x <= 1 ? kAll : 0;
    else if (op == "<>") r = x >= 1 && x == std::floor(x) ? upTo(x - 1) : kAll;
    sqlite3_result_int64(c, r);
}

// An empty LOB is a zero-length BLOB value: unlike '', it is not NULL.
void fnEmptyLob(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_zeroblob(c, 0); }

// BFILENAME(directory, file): the BFILE of that file, NULL when either
// name is.  The names are kept as given (a directory alias is not folded
// to upper case); nothing checks that the directory or the file exists.
void fnBfilename(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNull(v[0]) || isNull(v[1])) return sqlite3_result_null(c);
    std::string value = encodeBfile(textOf(v[0]), textOf(v[1]));
    sqlite3_result_blob(c, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// A column's default as the engine keeps it: ZDL_DEFAULT(value, text) is
// the value; the text is the default as written, for the dictionary.
void fnDefault(sqlite3_context* c, int, sqlite3_value** v) { resultValue(c, v[0]); }

using sqlfn::FunctionEntry;

constexpr FunctionEntry kFunctions[] = {
    {"ZDL_USER", 0, false, fnUser},
    {"ZDL_ADD", 2, true, fnAdd},
    {"ZDL_SUB", 2, true, fnSub},
    {"ZDL_MUL", 2, true, fnMul},
    {"ZDL_DIV", 2, true, fnDiv},
    {"ZDL_STORE", 7, true, fnStore},
    {"ZDL_CAST", 6, true, fnCast},
    {"DECODE", -1, true, fnDecode, 3},
    {"NVL", 2, true, fnNvl},
    {"NVL2", 3, true, fnNvl2},
    {"CONCAT", 2, true, fnConcat},
    {"ZDL_CONCAT", 1, true, fnConcatChain},
    {"TO_NUMBER", 1, true, fnToNumber},
    {"TO_NUMBER", 2, true, fnToNumber},
    {"LPAD", 2, true, fnLpad},
    {"LPAD", 3, true, fnLpad},
    {"RPAD", 2, true, fnRpad},
    {"RPAD", 3, true, fnRpad},
    {"SUBSTR", 2, true, fnSubstr},
    {"SUBSTR", 3, true, fnSubstr},
    {"INSTR", 2, true, fnInstr},
    {"INSTR", 3, true, fnInstr},
    {"INSTR", 4, true, fnInstr},
    {"INITCAP", 1, true, fnInitcap},
    {"REPLACE", 2, true, fnReplace},
    {"REPLACE", 3, true, fnReplace},
    {"ZDL_TRIM", 3, true, fnTrimFrom},
    {"UPPER", 1, true, fnUpper},
    {"LOWER", 1, true, fnLower},
    {"CEIL", 1, true, fnCeil},
    {"FLOOR", 1, true, fnFloor},
    {"SIGN", 1, true, fnSign},
    {"SQRT", 1, true, fnSqrt},
    {"POWER", 2, true, fnPower},
    {"TRUNC", 1, true, fnTrunc},
    {"TRUNC", 2, true, fnTrunc},
    {"MOD", 2, true, fnMod},
    {"GREATEST", -1, true, fnGreatest, 1},
    {"LEAST", -1, true, fnLeast, 1},
    {"CHR", 1, true, fnChr},
    {"ASCII", 1, true, fnAscii},
    {"BITAND", 2, true, fnBitand},
    {"SYS_CONTEXT", 2, false, fnSysContext},
    {"XS_SYS_CONTEXT", 2, false, fnXsSysContext},
    {"USERENV", 1, false, fnUserenv},
    {"EMPTY_CLOB", 0, true, fnEmptyLob},
    {"ZDL_ROWNUM_LIMIT", 2, true, fnRownumLimit},
    {"EMPTY_BLOB", 0, true, fnEmptyLob},
    {"BFILENAME", 2, true, fnBfilename},
    {"ZDL_DEFAULT", 2, false, fnDefault},
};

}  // namespace

bool isInternalFunction(std::string_view name) { return name.size() > 4 && iequal(name.substr(0, 4), "ZDL_"); }

bool takesArguments(std::string_view name, size_t count) {
    sqlfn::Arity a = sqlfn::arityIn(kFunctions, name, count);
    if (a == sqlfn::Arity::unknown) a = dateFunctionArity(name, count);
    if (a == sqlfn::Arity::unknown) a = numericFunctionArity(name, count);
    return a != sqlfn::Arity::refuses;
}

bool isEngineFunction(const char* name) {
    if (!name) return false;
    std::string_view n(name);
    if (sqlfn::inFunctionTable(kFunctions, n) || isDateFunction(name)) return true;
    for (const char* f : {"ZDL_KEY", "ZDL_NUMTEXT", "ZDL_SUM", "ZDL_AVG"})
        if (iequal(n, f)) return true;
    return false;
}

int registerFunctions(Session& s, Diag& d) {
    if (sqlfn::registerFunctionTable(s, kFunctions, d) != kOk) return kError;
    return registerNumericFunctions(s.conn.get(), d);
}

}  // namespace zeng
