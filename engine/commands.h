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

// Whether a statement that writes is still running on the session: a
// definition, COMMIT or ROLLBACK reached from a stored function it calls
// would end or split the transaction under it.
bool writeInProgress(Session& s);

}  // namespace zeng
