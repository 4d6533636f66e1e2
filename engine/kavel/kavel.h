// Kavel, the engine's block language: anonymous blocks, stored procedures,
// functions and packages, and the packages the client calls.  This is the
// interface the rest of the engine sees; the interpreter's own records are
// in kvlint.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/diag.h"

struct sqlite3;

namespace zeng {

struct Session;
struct Statement;
struct BindSource;
struct TypeInfo;
struct Value;

namespace kavel {

// Runs a statement of the block class: an anonymous block, CALL, or the
// CREATE / DROP of a stored unit.  A unit that compiles with errors is
// kept, marked INVALID, and the call answers kSuccessWithInfo with 24344.
int runStatement(Statement& st, const BindSource& binds, Diag& d);

// Runs method `name` of object type `t` from its TYPE BODY: the body's
// subprogram of that name taking `args` (SELF first unless `statik`).
// `out` receives a function's value; `self`, when given, SELF as the
// method left it (a member procedure's changes).  The errors are a call's:
// ZDL-06550 for a method or body that is not there or does not compile,
// an unhandled exception with its "ZDL-06512: at" lines.
int callMethod(Session& s, const TypeInfo& t, const std::string& name, bool statik, const std::vector<Value>& args,
               Value& out, Value* self, Diag& d);

// Makes the session's stored functions callable from SQL (at session start).
int registerStoredFunctions(Session& s, Diag& d);

// True when `name` (any case) is a function the interpreter registered on
// the session's connection; the SQL rules let such calls through.
bool isSessionFunction(const Session& s, const char* name);

// Creates the catalogue tables and views of stored units when missing.
int ensureCatalogue(sqlite3* sys, Diag& d);

// Frees the session's interpreter state (package variables, output buffer).
void endSession(Session& s);

// How much of the nesting limit (nesting.h) the session's running blocks
// and calls hold: a statement they run may nest only the rest.
size_t nestingHeld(const Session& s);

}  // namespace kavel
}  // namespace zeng
