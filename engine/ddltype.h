// Definitions of user-defined types: CREATE [OR REPLACE] TYPE (an object
// type with its attributes and method declarations, a VARRAY or TABLE
// collection type, or an incomplete type), CREATE [OR REPLACE] TYPE BODY
// (the methods' bodies in Kavel), DROP TYPE [FORCE] and DROP TYPE BODY.
//
// A type and its body are stored units (objtype.h): a text that does not
// compile is kept INVALID with its errors (USER_ERRORS) and the CREATE
// answers success with information (ZDL-24344), as for procedures.  A type
// whose attributes name a type it cannot see, a type body without its type
// or with a method the type does not declare, are such errors.
//
// Dependents: a type used by another type (an attribute, an element, a
// REF) or by a table (a column, an object table) is not replaced or
// dropped (ZDL-02303).  FORCE drops or replaces it all the same when only
// types depend on it, and those become INVALID; a table that depends on it
// always keeps it (its rows would lose their values).
#pragma once

#include "engine/diag.h"

namespace zeng {

struct Statement;

int createType(Statement& st, Diag& d);
int dropType(Statement& st, Diag& d);

}  // namespace zeng
