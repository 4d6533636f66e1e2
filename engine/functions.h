// The Zendal functions of the dialect, registered on each session's
// connection: DECODE, NVL, TO_NUMBER, LPAD, RPAD, SUBSTR, INSTR,
// SYS_CONTEXT, USERENV, EMPTY_CLOB, EMPTY_BLOB and the pseudo-column
// function the translator puts in place of USER.  The date functions are
// datefn.h's.
#pragma once

#include "engine/diag.h"

namespace zeng {

struct Session;

// Value subtypes that mark what a text value is, so that a DATE computed by
// an expression is still shown as a date.
inline constexpr unsigned kSubtypeDate = 'D';
inline constexpr unsigned kSubtypeTimestamp = 'T';
inline constexpr unsigned kSubtypeTimestampTz = 'Z';

int registerFunctions(Session& s, Diag& d);

// True when `name` (any case) is one of the functions above or datefn.h's.
bool isEngineFunction(const char* name);

}  // namespace zeng
