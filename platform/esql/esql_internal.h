// The runtime's process-wide state: the connections with their statements,
// the status area and the last error, and the helpers that record a call's
// outcome in them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/faults.h"
#include "platform/esql/esql.h"
#include "platform/zdx/zdx.h"

namespace zesql::detail {

// One statement of a unit at one connection, with its cursor.
struct Statement {
    ZDXStmt* handle = nullptr;
    std::string text;            // as prepared; a closed cursor is prepared again from it
    bool prepared = false;
    bool query = false;
    bool described = false;      // the select list is known (described or opened)
    bool open = false;           // the cursor is open
    uint64_t rows = 0;           // rows fetched since OPEN
};

struct Connection {
    bool borrowed = false;       // the default connection: the handles are the program's
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXServer* server = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXSession* session = nullptr;
    std::map<std::pair<const Unit*, uint16_t>, Statement> statements;
};

struct Runtime {
    std::recursive_mutex mutex;
    StatusArea status;
    std::string lastError;       // the full text of the last failing call
    ZDXEnv* env = nullptr;       // the environment of the named connections, made at the first CONNECT
    bool haveDefault = false;
    Connection defaultConnection;
    std::map<std::string, std::unique_ptr<Connection>> named;
#ifdef ZENDAL_TEST_HOOKS
    zeng::FaultTable faults;     // statement kinds a test made fail (ZENDAL_ESQL_FAULT)
#endif
};

// The one runtime of the process.
Runtime& runtime();

// Outcomes.  Each sets the status area and returns its code.
int32_t succeed(Runtime& rt);
// The first error record of `err` (or `fallbackCode` when it holds none);
// the parse offset of `stmt` when one is given.
int32_t failFrom(Runtime& rt, ZDXError* err, ZDXStmt* stmt, int32_t fallbackCode);
// An error the runtime raises itself: the engine's standard text of `code`.
int32_t failWith(Runtime& rt, int32_t code, const char* detail = nullptr);

// The connection a call names, or null.
Connection* connectionOf(Runtime& rt, const char* database);

// Connections and statements.
int32_t connect(Runtime& rt, const Call& call);
int32_t releaseConnection(Runtime& rt, const char* database, bool commit);
void releaseStatements(Connection& c);
int32_t runStatement(Runtime& rt, Connection& c, const Unit* unit, const TableEntry& entry, const Call& call);

}  // namespace zesql::detail
