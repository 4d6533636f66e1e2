// The Zendal functions of the dialect, registered on each session's
// connection: DECODE, NVL, TO_NUMBER, LPAD, RPAD, SUBSTR, INSTR,
// SYS_CONTEXT, USERENV, EMPTY_CLOB, EMPTY_BLOB, BFILENAME and the pseudo-column
// function the translator puts in place of USER.  The date functions are
// datefn.h's, the exact number functions numeric.h's.
#pragma once

#include <cstddef>
#include <string_view>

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

// True when `name` (any case) is one of the engine's own functions, the
// ZDL_ ones that the SQL it generates calls: the user's text cannot call
// them (the parser refuses the name, as it would an unknown function).
bool isInternalFunction(std::string_view name);

// False when `name` (upper case) is a function of the dialect that takes
// no `count` arguments (ZDL-00909 when the statement is compiled); true
// for any other name.
bool takesArguments(std::string_view name, size_t count);

}  // namespace zeng
