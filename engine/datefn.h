// The dialect's DATE and TIMESTAMP functions, registered on each session's
// connection: the pseudo-column functions for SYSDATE and SYSTIMESTAMP,
// TO_CHAR, TO_DATE, TO_TIMESTAMP, ADD_MONTHS, MONTHS_BETWEEN, LAST_DAY,
// NEXT_DAY, the date forms of TRUNC and ROUND, the date arithmetic the
// generator puts in place of + and -, and the implicit conversion of text
// in the session's NLS formats.
//
// DATE values are ISO text "YYYY-MM-DD HH24:MI:SS" (subtype kSubtypeDate
// when an expression computed them), which sorts in date order for the
// years 1 to 9999; dates before year 1 are refused (ZDL-03001) so that the
// stored form keeps that order.  TIMESTAMP values are the same text with
// six fraction digits.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/diag.h"
#include "platform/number/number.h"

namespace zeng {

struct Session;
struct Value;
namespace sqlfn {
enum class Arity : uint8_t;   // sqlfnargs.h
}

int registerDateFunctions(Session& s, Diag& d);

// True when `name` (any case) is one of the functions above.
bool isDateFunction(const char* name);
// Whether date function `name` takes `count` arguments (unknown for a
// name that is none of them).
sqlfn::Arity dateFunctionArity(std::string_view name, size_t count);

// True when the value is a date or timestamp: a date subtype, or text in
// the stored form.
bool isDateValue(sqlite3_value* v);

// True when the text is a DATE in its stored form "YYYY-MM-DD HH24:MI:SS";
// a TIMESTAMP in its own (a fraction, perhaps a zone, which sets `zone`).
bool isStoredDateText(std::string_view text);
bool isStoredTimestampText(std::string_view text, bool& zone);

// A bound value that meets a DATE (timestamp false) or a TIMESTAMP: text
// becomes the stored form, read through the session's format; other values
// stay.  Errors: the codes of text that does not read (1858, 1861, ...).
int convertBoundDatetime(Session& s, bool timestamp, Value& v, Diag& d);

// a op b where a or b is a date value (op '+', '-', '*' or '/'), for the
// number arithmetic when the generator could not tell a date operand.
void dateArithmetic(sqlite3_context* c, sqlite3_value** v, char op);

// The arithmetic of DATE values over their stored forms (a date or
// timestamp isStoredDateText or isStoredTimestampText reads), which the
// functions above and the block executor's own evaluation share: `date`
// plus `days` (minus, with `subtract`), fractions of a day to the nearest
// second, as the stored form of a DATE; and the NUMBER of days from `b` to
// `a`.  kError with the server's error in `d`.
int addDaysToDate(std::string_view date, const znum::Number& days, bool subtract, std::string& out, Diag& d);
int daysBetweenDates(std::string_view a, std::string_view b, znum::Number& out, Diag& d);

// TRUNC(date [, unit]) and ROUND(date [, unit]) for the number functions
// when their first argument is a date value (isDateValue): they read no
// session state then, so that a caller registered without one may use them.
void dateTrunc(sqlite3_context* c, int argc, sqlite3_value** v);
void dateRound(sqlite3_context* c, int argc, sqlite3_value** v);

}  // namespace zeng
