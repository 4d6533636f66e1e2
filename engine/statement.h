// Statements: prepared from any text (errors wait for execute, so that the
// error and its offset belong to the execution), executed with bind values
// taken through a BindSource, and read row by row.
//
// A query's first row is read at execute, so that run-time errors come
// with the execute.  Select items whose type or size the declarations do
// not give (expressions) are measured from the rows: the first rows are
// read ahead and kept until they are fetched.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/classify.h"
#include "engine/diag.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/stmtcache.h"
#include "engine/translate.h"
#include "engine/types.h"
#include "engine/value.h"

namespace zeng {

inline constexpr uint32_t kExecDescribeOnly = 16;
inline constexpr uint32_t kExecCommitOnSuccess = 32;
inline constexpr size_t kLookaheadRows = 1000;
inline constexpr size_t kLookaheadBytes = 4u << 20;

// The data type the describe gives a CURSOR(...) item.
inline constexpr uint16_t kTypeCursor = 116;
inline constexpr uint32_t kCursorTextSize = 23;   // its data and display size

struct MergePlan;

struct ColumnInfo {
    std::string name;
    ColumnType type;
    bool nullable = true;
    bool computed = false;    // no declaration: an expression, typed by its values
};

// Where bind values come from and where output values go.
struct Statement;

struct BindSource {
    void* ctx = nullptr;
    // Fills slot `slot` for iteration `iteration`; kNoData when the slot is
    // not bound.
    int (*get)(void* ctx, size_t slot, uint32_t iteration, Value& out, Diag& d) = nullptr;
    // Stores an output value into a slot (blocks that assign to binds).
    int (*put)(void* ctx, size_t slot, const Value& v, Diag& d) = nullptr;
    // Array binds a block fills (DBMS_OUTPUT.GET_LINES): the elements the
    // slot takes (0: a single value), one element, and the count filled.
    uint32_t (*capacity)(void* ctx, size_t slot) = nullptr;
    int (*putElement)(void* ctx, size_t slot, uint32_t element, const Value& v, Diag& d) = nullptr;
    void (*setCount)(void* ctx, size_t slot, uint32_t count) = nullptr;
    // A cursor a block opened for a REF CURSOR bind; takes the statement.
    int (*putCursor)(void* ctx, size_t slot, std::unique_ptr<Statement>& cursor, Diag& d) = nullptr;
    // The type and maximum size the slot's bind declares, for a select item
    // that is the bind alone; false when the bind does not say.
    bool (*declared)(void* ctx, size_t slot, ColumnType& out) = nullptr;
};

// The rows a query read ahead, taken from the front.  A statement that
// reads none (every DML statement) allocates nothing for them.
struct RowQueue {
    std::vector<std::vector<Value>> rows;
    size_t head = 0;
    bool empty() const { return head == rows.size(); }
    size_t size() const { return rows.size() - head; }
    std::vector<Value>& front() { return rows[head]; }
    void push_back(std::vector<Value> row) { rows.push_back(std::move(row)); }
    void pop_front() {
        std::vector<Value>().swap(rows[head]);
        if (++head == rows.size()) clear();
    }
    void clear() {
        rows.clear();
        head = 0;
    }
    auto begin() const { return rows.begin() + static_cast<std::ptrdiff_t>(head); }
    auto end() const { return rows.end(); }
};

struct Statement {
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Gives the prepared statement back to the compiled form it came from.
    ~Statement();

    Session* session = nullptr;
    std::string text;
    Classification cls;
    Translation tr;
    int translation = 0;          // 0 not yet, 1 done, -1 failed (translateError)
    Diag translateError;
    // The session's compiled form the translation came from (stmtcache.h),
    // the values of its literal binds, and the rules `stmt` was compiled
    // under.
    std::shared_ptr<CompiledForm> form;
    std::vector<Value> literals;
    // `tr`'s spans are still those of the form's own text (stmtcache.h),
    // made this text's when an error first needs them (textOffsetsOf).
    bool formOffsets = false;
    SqlRules preparedRules = SqlRules::user;
    // The session's rights generation (session.h) its rights were last
    // checked under: by its translation, its execute, or a fetch that checked
    // them again.  A statement kept past a grant change is translated afresh
    // at its next execute, and a held cursor checked again at its next fetch.
    int64_t rightsGeneration = -1;
    int64_t catalogueGeneration = -1;   // and the catalogue generation it was translated under
    bool givenTranslation = false;   // `tr` was made elsewhere (a CURSOR item's query)
    bool lockRefused = false;        // the translation failed for a write lock it could not have (session.h)
    SqliteStmt stmt;
    std::vector<ColumnInfo> columns;
    bool compiled = false;

    bool executed = false;
    bool finished = true;         // no more rows from `stmt`
    bool pendingRow = false;      // `stmt` holds a row not yet delivered
    bool currentFromBuffer = false;
    RowQueue lookahead;
    std::vector<Value> current;
    uint64_t rowCount = 0;        // rows processed: changed by DML, fetched by a query
    uint16_t errorOffset = 0;     // parse-error offset of the last execute
    bool warningCompiled = false;
    // Cursors a block returned with DBMS_SQL.RETURN_RESULT, in order.
    std::vector<std::unique_ptr<Statement>> implicitResults;
    bool internal = false;                 // made by the engine (merge.h): may name ZDL$ROWID
    std::shared_ptr<const MergePlan> merge;   // a MERGE's statements (merge.h)
};

int prepareStatement(Session& s, std::string_view text, std::unique_ptr<Statement>& out, Diag& d);

// The name look-up and the rights check the resolver makes for the
// session's SQL (sqltree.h's Catalog): the schema of the object an
// unqualified name denotes (the user's own, else SYS's, never another's),
// and whether the session may do `privilege` to it (0, or the refusing
// code); `schema` empty for an unqualified name.
bool locateObject(Session& s, const std::string& object, std::string& owner);
// The type SQLite's table list gives the object `name` of the attached
// schema `db` ("main" for the user's own): "table", "view" and the like, ""
// when it has none.  Only that schema's file is read (session.h: a read of
// another file inside a transaction would keep its view there).
std::string schemaObjectType(Session& s, const std::string& db, const std::string& name);
int32_t objectNameAccess(Session& s, const std::string& schema, const std::string& object, const char* privilege);

// Placeholders of the text: every occurrence, and the distinct names.
int statementPlaceholders(Statement& st, Diag& d);

int executeStatement(Statement& st, const BindSource& binds, uint32_t iterations, uint32_t mode, Diag& d);

// The SQLite text a query or DML statement runs as (its names resolved,
// its rights checked), without running it (EXPLAIN PLAN); null after the
// error, whose offset is in the statement's text.
const Translation* statementTranslation(Statement& st, Diag& d);

// How stale a held cursor's view of the rights may grow: a fetch call
// reads the catalogue's rights generation again once this long has passed
// since the session last read it (a statement of the session reads it
// every time).  A fetch costs no catalogue read in between.
inline constexpr int kHeldCursorRecheckMs = 50;

// Before a fetch call on a query the caller holds open: the session's
// rights brought up to date (within kHeldCursorRecheckMs), and after a
// grant change the rights of what the cursor reads checked again, as a
// fresh compile would check them.  A refusal (ZDL-00942, ZDL-01031,
// ZDL-00028) closes the cursor.
int checkHeldCursor(Statement& st, Diag& d);

// Moves to the next row: kOk with a current row, kNoData at the end, kError.
int fetchRow(Statement& st, Diag& d);
// What a step that gave no row means: kNoData at the end, else kError.
int stepEnded(Statement& st, int rc, Diag& d);
// fetchRow for the row loop of an array fetch: a query that reads straight
// from SQLite steps without a call.
inline int fetchNextRow(Statement& st, Diag& d) {
    if (!st.executed || st.cls.cls != StatementClass::query || !st.lookahead.empty() || st.pendingRow || st.finished)
        return fetchRow(st, d);
    st.currentFromBuffer = false;
    int rc = sqlite3_step(st.stmt.get());
    if (rc != SQLITE_ROW) return stepEnded(st, rc, d);
    ++st.rowCount;
    return kOk;
}
void currentCell(const Statement& st, size_t column, Cell& out);
// The SQLite statement holding the current row, whose values a caller may
// read in place (sqlite3_column_value); null when the row came from the
// look-ahead buffer, where only currentCell reads it.
inline sqlite3_stmt* currentRowStatement(const Statement& st) {
    return st.currentFromBuffer ? nullptr : st.stmt.get();
}

// Opens the nested query of the CURSOR(...) item in column `column` of the
// current row, with that row's outer values: an executed query in `out`.
int openCursorItem(Statement& parent, size_t column, std::unique_ptr<Statement>& out, Diag& d);

// Ends a query's cursor (statement release, or a new execute).
void closeCursor(Statement& st);

// A stable identifier of the statement text (statement attribute 504).
std::string sqlId(std::string_view text);

}  // namespace zeng
