// Data definition of the dialect: CREATE/ALTER/DROP TABLE, TRUNCATE,
// CREATE/DROP VIEW and CREATE/DROP INDEX, parsed here from the statement's
// tokens and carried out as SQLite definitions the engine generates.
// Expressions inside a definition (DEFAULT, CHECK, a view's query) go
// through the dialect's tree, so that they mean what they mean in a query.
#pragma once

#include <cstdint>

#include "engine/diag.h"

namespace zeng {

struct Statement;

// True for the command types this module carries out.
bool handlesDefinition(uint16_t commandType);

// Runs the definition of `st` (its transaction already committed); the
// error offset goes into the statement on failure.
int runDefinition(Statement& st, Diag& d);

}  // namespace zeng
