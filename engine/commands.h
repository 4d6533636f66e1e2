// Statements the engine runs itself instead of handing them to SQLite:
// transaction control, ALTER SESSION, user administration and the fixed
// blocks that the client sends.
#pragma once

#include <string_view>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;
struct BindSource;

int runTransactionControl(Statement& st, Diag& d);
int runAlterSession(Statement& st, Diag& d);
int runUserAdmin(Statement& st, Diag& d);
int runObjectDdl(Statement& st, Diag& d);
int runBlock(Statement& st, const BindSource& binds, Diag& d);

}  // namespace zeng
