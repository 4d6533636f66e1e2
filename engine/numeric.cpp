// Exact NUMBER storage and its functions; see numeric.h.
#include "engine/numeric.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/codes.h"
#include "engine/datefn.h"
#include "engine/sqlfnargs.h"
#include "engine/sqlite_util.h"

namespace zeng {
namespace {

// The code is raised into a local Diag only to get its formatted record; SQLite copies the
// message, so the string may end with this call.
void numericError(sqlite3_context* c, int32_t code) {
    Diag d;
    raise(d, code);
    std::string msg = formatRecord(d.records.front());
    sqlite3_result_error(c, msg.c_str(), static_cast<int>(msg.size()));
}

// Call it only with a failed status: whatever is not divideByZero is reported as an overflow, ok
// included.
void statusError(sqlite3_context* c, znum::Status st) {
    numericError(c, st == znum::Status::divideByZero ? code::kDivisorZero : code::kNumericOverflow);
}

// An empty text counts as NULL too. An empty BLOB does not, and numberFromKey later refuses it.
bool isNullValue(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// A key given as the argument is decoded and written again, so applying the function twice changes
// nothing. Text that is no number is an error, not NULL.
void fnKey(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullValue(v[0])) return sqlite3_result_null(c);
    znum::Number n;
    if (!numberOfValue(v[0], n)) return numericError(c, code::kInvalidNumber);
    resultNumberKey(c, n);
}

// The canonical text of a number, for the places that want text
// (concatenation, LIKE, SQLite's own text functions): a key's, or an
// integer's or a double's as the server writes the number.
void fnNumText(sqlite3_context* c, int, sqlite3_value** v) {
    znum::Number n;
    int t = sqlite3_value_type(v[0]);
    // A BLOB counts as a number only when its bytes decode as a key. Text, NULL and other BLOBs go
    // back unchanged below, as does a number that cannot be converted.
    bool number = t == SQLITE_INTEGER || t == SQLITE_FLOAT ||
                  (t == SQLITE_BLOB &&
                   numberFromKey(sqlite3_value_blob(v[0]), static_cast<size_t>(sqlite3_value_bytes(v[0])), n));
    if (!number || !numberOfValue(v[0], n)) return sqlite3_result_value(c, v[0]);
    char text[200];
    size_t len = 0;
    znum::numToTextCanonical(n, text, sizeof text, &len);
    sqlite3_result_text(c, text, static_cast<int>(len), SQLITE_TRANSIENT);
}

void fnAbs(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullValue(v[0])) return sqlite3_result_null(c);
    znum::Number n, r;
    if (!numberOfValue(v[0], n)) return numericError(c, code::kInvalidNumber);
    znum::numAbs(n, r);
    resultNumberKey(c, r);
}

void fnRound(sqlite3_context* c, int argc, sqlite3_value** v) {
    if (isNullValue(v[0]) || (argc > 1 && isNullValue(v[1]))) return sqlite3_result_null(c);
    // This has to come before numberOfValue, which would try to read the date as a number.
    if (isDateValue(v[0])) return dateRound(c, argc, v);   // a date the generator could not type
    znum::Number n, r, p;
    if (!numberOfValue(v[0], n)) return numericError(c, code::kInvalidNumber);
    int64_t places = 0;
    if (argc > 1) {
        if (!numberOfValue(v[1], p) || znum::numToInt(p, places) != znum::Status::ok)
            return numericError(c, code::kInvalidNumber);
        // Clamped so that the narrowing to int below cannot change the value: 5000000000 places
        // become 1000.
        if (places > 1000) places = 1000;
        if (places < -1000) places = -1000;
    }
    znum::Status st = znum::numRound(n, static_cast<int>(places), r);
    if (st != znum::Status::ok) return statusError(c, st);
    resultNumberKey(c, r);
}

// SUM and AVG: an exact running sum (38 digits, like every result).
struct SumState {
    // SQLite hands out this state as zeroed memory and no constructor runs, so a length of 0 means
    // that stateOf has not yet put a proper zero here.
    znum::Number sum;
    // The non-NULL values now in the sum: the divisor of AVG, and 0 when the result is NULL.
    int64_t count;
    // Set by the first value that cannot be read or added and never cleared; later steps and
    // inverses then leave the sum alone.
    bool failed;
};

// With create false the size passed is 0, so SQLite allocates nothing and returns null if no step
// has made a state.
SumState* stateOf(sqlite3_context* c, bool create) {
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(SumState)) : 0));
    if (s && s->sum.len == 0) s->sum = znum::numZero();
    return s;
}

void sumStep(sqlite3_context* c, int, sqlite3_value** v) {
    // NULLs are skipped before the state is made, so a group of nothing but NULLs ends with no
    // state and a NULL result.
    if (isNullValue(v[0])) return;
    SumState* s = stateOf(c, true);
    if (!s) return sqlite3_result_error_nomem(c);
    if (s->failed) return;
    znum::Number n;
    if (!numberOfValue(v[0], n)) {
        s->failed = true;
        return numericError(c, code::kInvalidNumber);
    }
    znum::Status st = znum::numAdd(s->sum, n, s->sum);
    if (st != znum::Status::ok) {
        s->failed = true;
        return statusError(c, st);
    }
    ++s->count;
}

// Takes a row out again when a window frame moves past it. With frames of two rows over 10, 20, 30
// the sum goes from 30 to 50 as 30 enters and 10 leaves, and the count is 2 again.
void sumInverse(sqlite3_context* c, int, sqlite3_value** v) {
    if (isNullValue(v[0])) return;
    SumState* s = stateOf(c, true);
    if (!s || s->failed) return;
    znum::Number n;
    if (!numberOfValue(v[0], n)) return;
    znum::numSubtract(s->sum, n, s->sum);
    --s->count;
}

void sumValue(sqlite3_context* c) {
    SumState* s = stateOf(c, false);
    // Inverse calls can bring the count back to 0, so an empty window frame gives NULL and not the
    // number 0.
    if (!s || s->count == 0) return sqlite3_result_null(c);
    if (s->failed) return numericError(c, code::kInvalidNumber);
    resultNumberKey(c, s->sum);
}

// Divides the exact sum by the count, so 1 and 2 give 3 / 2 = 1.5. The count is not 0 once the
// first test has passed.
void avgValue(sqlite3_context* c) {
    SumState* s = stateOf(c, false);
    if (!s || s->count == 0) return sqlite3_result_null(c);
    if (s->failed) return numericError(c, code::kInvalidNumber);
    znum::Number count, r;
    znum::numFromInt(s->count, count);
    znum::Status st = znum::numDivide(s->sum, count, r);
    if (st != znum::Status::ok) return statusError(c, st);
    resultNumberKey(c, r);
}

}  // namespace

bool keepsNumberKeys(const ColumnType& t) {
    return t.type == kTypeNumber && !t.nativeInteger;
}

// The caller's buffer must hold kNumberKeyBytes, the longest data plus the end byte. Zero starts
// with 0x80 and so gets no end byte. Where -1.5 has a further pair, -1 already has 102, which is
// above any pair, so -1 sorts after -1.5.
size_t numberKey(const znum::Number& n, uint8_t* out) {
    size_t len = n.len;
    std::memcpy(out, n.data, len);
    if (len > 0 && n.data[0] < 0x80) out[len++] = kNegativeEnd;
    return len;
}

bool numberFromKey(const void* key, size_t length, znum::Number& out) {
    const auto* p = static_cast<const uint8_t*>(key);
    // The length is tested before the first byte is read, as SQLite gives a null pointer for an
    // empty BLOB.
    if (length == 0 || length > kNumberKeyBytes) return false;
    bool negative = p[0] < 0x80;
    if (negative) {
        // A negative key needs at least one data byte before its end byte; the end byte is then
        // cut off, since it is not part of the number's own data.
        if (length < 2 || p[length - 1] != kNegativeEnd) return false;
        --length;
    }
    return znum::numFromBytes(p, length, out) == znum::Status::ok;
}

// NULL gives false like an unreadable value, so callers that answer NULL for NULL test for it
// first.
bool numberOfValue(sqlite3_value* v, znum::Number& out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return znum::numFromInt(sqlite3_value_int64(v), out) == znum::Status::ok;
    case SQLITE_FLOAT: return znum::numFromDouble(sqlite3_value_double(v), out) == znum::Status::ok;
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, because fetching may convert the encoding and
        // the count must be that of the UTF-8 form.
        const unsigned char* p = sqlite3_value_text(v);
        std::string_view t(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)));
        return znum::numFromText(t, out) == znum::Status::ok;
    }
    case SQLITE_BLOB:
        return numberFromKey(sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v)), out);
    default: return false;
    }
}

void resultNumberKey(sqlite3_context* c, const znum::Number& n) {
    uint8_t key[kNumberKeyBytes];
    size_t len = numberKey(n, key);
    sqlite3_result_blob(c, key, static_cast<int>(len), SQLITE_TRANSIENT);
    // The subtype is set after the BLOB, since setting a result value clears it.
    sqlite3_result_subtype(c, kSubtypeNumber);
}

namespace {

// ROUND has an entry for each argument count; both lead to fnRound, which looks at argc.
constexpr sqlfn::FunctionEntry kScalars[] = {
    {"ZDL_KEY", 1, true, fnKey}, {"ZDL_NUMTEXT", 1, true, fnNumText}, {"ABS", 1, true, fnAbs},
    {"ROUND", 1, true, fnRound}, {"ROUND", 2, true, fnRound},
};

}  // namespace

sqlfn::Arity numericFunctionArity(std::string_view name, size_t count) { return sqlfn::arityIn(kScalars, name, count); }

// ABS and ROUND take the place of SQLite's built-in functions of the same name and argument count
// on this connection. The first failure ends the registration and leaves the earlier functions in
// place.
int registerNumericFunctions(sqlite3* db, Diag& d) {
    int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
    for (const auto& f : kScalars) {
        sqlfn::Callbacks cb;
        cb.scalar = f.fn;
        int rc = sqlfn::createFunction(db, f.name, f.args, flags, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, db, rc);
    }
    const struct {
        const char* name;
        sqlfn::FinalFn result;
    } aggregates[] = {{"ZDL_SUM", sumValue}, {"ZDL_AVG", avgValue}};
    for (const auto& a : aggregates) {
        sqlfn::Callbacks cb;
        cb.step = sumStep;
        // One callback serves the group's end and each window row, so it must only read the state
        // and never change it.
        cb.final = cb.value = a.result;
        cb.inverse = sumInverse;
        int rc = sqlfn::createFunction(db, a.name, 1, flags, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, db, rc);
    }
    return kOk;
}

}  // namespace zeng
