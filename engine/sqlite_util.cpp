// SQLite helpers of the engine: error mapping and internal statements.
#include "engine/sqlite_util.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/codes.h"

namespace zeng {
namespace {

// substr clamps to the length of s, so an s shorter than p compares unequal instead of reading
// past its end.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The part of a SQLite message after `prefix`, upper-cased quotes kept.
std::string_view after(std::string_view msg, std::string_view prefix) {
    // The caller must have matched prefix first: substr throws when prefix is longer than msg. The
    // result is a view into msg's own storage and lives no longer than that.
    return msg.substr(prefix.size());
}

// Each dot closes one quoted part and opens the next, so T.C becomes "T"."C"; a name without a dot
// gets just the outer quotes.
std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '.') { out += "\".\""; continue; }
        out.push_back(c);
    }
    out += '"';
    return out;
}

// A message that already carries a server code (raised by one of the
// engine's SQL functions) keeps it.
bool raiseCoded(Diag& d, std::string_view msg) {
    // The form is ZDL-, five digits at offsets 4 to 8, then a colon and a space. The length test
    // comes first so that msg[9] and msg[10] exist; a message of exactly 11 characters passes with
    // an empty text.
    if (msg.size() < 11 || msg.substr(0, 4) != "ZDL-" || msg[9] != ':' || msg[10] != ' ') return false;
    int32_t c = 0;
    for (size_t i = 4; i < 9; ++i) {
        // Nothing has been added to d yet, so after a false the caller can go on matching the same
        // message. Five digits reach at most 99999, which fits int32_t: "ZDL-00904: x" gives 904
        // and the text "x".
        if (msg[i] < '0' || msg[i] > '9') return false;
        c = c * 10 + (msg[i] - '0');
    }
    d.records.push_back({c, std::string(msg.substr(11))});
    return true;
}

// What SQLite's result says when no mapping knows its message: the
// server's internal error, whose arguments are the result code's name and
// extended number, for SQLite's own sentence is no message for a user.
int raiseUnknown(Diag& d, int ext) {
    // Indexed by primary result code, so the order must follow SQLite's numbering from 0
    // (SQLITE_OK) to 28 (SQLITE_WARNING). A code beyond the table, such as 101, is written as its
    // number.
    static constexpr const char* kNames[] = {
        "SQLITE_OK", "SQLITE_ERROR", "SQLITE_INTERNAL", "SQLITE_PERM", "SQLITE_ABORT", "SQLITE_BUSY",
        "SQLITE_LOCKED", "SQLITE_NOMEM", "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR", "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL", "SQLITE_CANTOPEN", "SQLITE_PROTOCOL", "SQLITE_EMPTY", "SQLITE_SCHEMA",
        "SQLITE_TOOBIG", "SQLITE_CONSTRAINT", "SQLITE_MISMATCH", "SQLITE_MISUSE", "SQLITE_NOLFS", "SQLITE_AUTH",
        "SQLITE_FORMAT", "SQLITE_RANGE", "SQLITE_NOTADB", "SQLITE_NOTICE", "SQLITE_WARNING",
    };
    // The low byte of an extended code is its primary code: 516 is 2 * 256 + 4, so the name is
    // that of entry 4, SQLITE_ABORT, and 516 follows as the second argument. A plain 4 gives the
    // name alone.
    int primary = ext & 0xff;
    std::string arguments = primary < static_cast<int>(std::size(kNames)) ? kNames[primary] : std::to_string(primary);
    // Each argument in its brackets: "[SQLITE_ABORT], [516]".
    if (ext != primary) arguments += "], [" + std::to_string(ext);
    return raise(d, code::kInternal, arguments);
}

// "table T has 2 columns but 3 values were supplied", "3 values for 2
// columns": too many values or not enough, as the counts say.
bool raiseValueCount(Diag& d, std::string_view msg) {
    // sscanf needs a terminated string, which a view does not promise, hence the copy. A message
    // beginning with "table" fails at the first number of the short form and is then tried in the
    // long form, scanned from " has " so that the table's name need not be parsed.
    long columns = -1, values = -1;
    std::string m(msg);
    if (std::sscanf(m.c_str(), "%ld values for %ld columns", &values, &columns) != 2) {
        size_t has = m.find(" has ");
        if (!startsWith(msg, "table ") || has == std::string::npos ||
            std::sscanf(m.c_str() + has, " has %ld columns but %ld values were supplied", &columns, &values) != 2)
            return false;
    }
    // Three values for 2 columns is too many; one value for 2 columns is not enough.
    raise(d, values > columns ? code::kTooManyValues : code::kNotEnoughValues);
    return true;
}

// "unsafe use of F()": SQLite will not call the function where it stands
// (a view, a default, a check).  A sequence's functions are the engine's.
int raiseUnsafeUse(Diag& d, std::string_view what) {
    if (startsWith(what, "virtual table")) return raise(d, code::kTableNotFound);
    if (startsWith(what, "ZDL_NEXTVAL(") || startsWith(what, "ZDL_CURRVAL(")) return raise(d, code::kSequenceNotAllowed);
    return raise(d, code::kUnitNotAllowed);
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// SQLite gives many different failures the one code SQLITE_ERROR, so only the wording tells them
// apart. The first match wins, and a coded message is tried before all others because its free
// text could contain one of the phrases below.
int raiseError(Diag& d, std::string_view msg) {
    if (raiseCoded(d, msg)) return kError;
    if (startsWith(msg, "no such table: ")) return raise(d, code::kTableNotFound);
    if (startsWith(msg, "no such view: ")) return raise(d, code::kTableNotFound);
    if (startsWith(msg, "no such column: ")) return raise(d, code::kInvalidIdentifier, quotedName(after(msg, "no such column: ")));
    if (startsWith(msg, "no such function: ")) return raise(d, code::kInvalidIdentifier, quotedName(after(msg, "no such function: ")));
    // Searched for anywhere, because SQLite puts the object's name before these words.
    if (msg.find("already exists") != std::string_view::npos ||
        startsWith(msg, "there is already another table or index with this name"))
        return raise(d, code::kNameInUse);
    if (startsWith(msg, "incomplete input")) return raise(d, code::kUnexpectedEnd);
    if (startsWith(msg, "unrecognized token")) return raise(d, code::kInvalidCharacter);
    if (msg.find("syntax error") != std::string_view::npos) return raise(d, code::kInvalidStatement);
    if (startsWith(msg, "wrong number of arguments")) return raise(d, code::kInvalidArgumentCount);
    if (startsWith(msg, "misuse of aggregate") || startsWith(msg, "misuse of aliased aggregate"))
        return raise(d, code::kGroupFunctionNotAllowed);
    if (startsWith(msg, "misuse of window function") || startsWith(msg, "misuse of aliased window function"))
        return raise(d, code::kWindowNotAllowed);
    if (contains(msg, "ORDER BY term out of range") || contains(msg, "ORDER BY term does not match any column"))
        return raise(d, code::kOrderByPosition);
    if (startsWith(msg, "ORDER BY clause should come after")) return raise(d, code::kNotProperlyEnded);
    if (startsWith(msg, "HAVING clause on a non-aggregate query")) return raise(d, code::kNotGroupByExpression);
    // A true result means the error is already recorded in d, so raising again here would report
    // it twice.
    if (raiseValueCount(d, msg)) return kError;
    if (startsWith(msg, "unsafe use of ")) return raiseUnsafeUse(d, after(msg, "unsafe use of "));
    if (startsWith(msg, "object name reserved for internal use")) return raise(d, code::kInvalidTableName);
    // The engine begins its own work while a statement runs: user code in
    // the statement tried to define something.
    if (startsWith(msg, "cannot start a transaction within a transaction"))
        return raise(d, code::kTransactionInsideStatement);
    if (startsWith(msg, "ambiguous column name")) return raise(d, code::kAmbiguousColumn);
    if (startsWith(msg, "duplicate column name")) return raise(d, code::kDuplicateColumn);
    if (startsWith(msg, "no such savepoint: ")) return raise(d, code::kSavepointUnknown, after(msg, "no such savepoint: "));
    if (msg.find("do not have the same number of result columns") != std::string_view::npos)
        return raise(d, code::kColumnCountMismatch);
    if (startsWith(msg, "integer overflow")) return raise(d, code::kNumericOverflow);
    if (startsWith(msg, "not authorized")) return raise(d, code::kInsufficientPrivileges);
    if (startsWith(msg, "parser stack overflow") || startsWith(msg, "Expression tree is too large"))
        return raise(d, code::kNestedTooDeeply);
    // The plain code is passed, so the internal error carries just the name SQLITE_ERROR and no
    // extended number.
    return raiseUnknown(d, SQLITE_ERROR);
}

int raiseConstraint(Diag& d, int ext, std::string_view msg) {
    // Without the expected prefix the whole message becomes the detail, unquoted, which also keeps
    // after() within its precondition.
    auto detail = [&](std::string_view prefix) -> std::string {
        if (startsWith(msg, prefix)) return quotedName(after(msg, prefix));
        return std::string(msg);
    };
    // A constraint of the engine's own (a trigger's RAISE) names itself.
    if (raiseCoded(d, msg)) return kError;
    // An uncoded message from here on is sorted by extended code, since the primary code is
    // SQLITE_CONSTRAINT for every kind.
    switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return raise(d, code::kUniqueViolated, detail(ext == SQLITE_CONSTRAINT_UNIQUE ? "UNIQUE constraint failed: "
                                                                                       : "PRIMARY KEY constraint failed: "));
    case SQLITE_CONSTRAINT_NOTNULL:
        return raise(d, code::kNullInsert, detail("NOT NULL constraint failed: "));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        // SQLite's foreign key message names neither the constraint nor its table, so a fixed word
        // fills the argument.
        return raise(d, code::kParentKeyNotFound, "unnamed");
    default:
        // CHECK is recognised by its text; other kinds of constraint failure end as the internal
        // error with their extended number.
        if (!startsWith(msg, "CHECK constraint failed: ")) return raiseUnknown(d, ext);
        return raise(d, code::kCheckViolated, detail("CHECK constraint failed: "));
    }
}

}  // namespace

// Call this before anything else uses db: the message and extended code are those of the
// connection's latest call, and msg points into memory SQLite owns. With a null db, both come from
// rc alone.
int raiseSqlite(Diag& d, sqlite3* db, int rc, std::string_view what) {
    std::string_view msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    // rc may be primary or extended; the mask lets both reach the same case.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: return raiseConstraint(d, ext, msg);
    case SQLITE_INTERRUPT: return raise(d, code::kCancelled);
    case SQLITE_BUSY:
        // Another connection has written since this transaction's snapshot was taken, so waiting
        // cannot help as it can with an ordinary lock; the transaction has to start again.
        if (ext == SQLITE_BUSY_SNAPSHOT) return raise(d, code::kSerialise);
        return raise(d, code::kResourceBusy, what.empty() ? std::string_view("database") : what);
    case SQLITE_LOCKED: return raise(d, code::kResourceBusy, what.empty() ? std::string_view("table") : what);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return what.empty() ? raise(d, code::kDataBlockCorrupt) : raise(d, code::kDataBlockCorrupt, what);
    case SQLITE_READONLY: return raise(d, code::kReadOnly);
    case SQLITE_NOMEM: return raise(d, code::kOutOfMemory);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PERM: return what.empty() ? raise(d, code::kIoError) : raise(d, code::kIoError, what);
    case SQLITE_TOOBIG: return raise(d, code::kValueTooLarge, "(value too big)");
    case SQLITE_MISMATCH: return raise(d, code::kInvalidNumber);
    case SQLITE_RANGE: return raise(d, code::kBadBindVariable);
    case SQLITE_AUTH: return raise(d, code::kInsufficientPrivileges);
    case SQLITE_ERROR: return raiseError(d, msg);
    default: return raiseUnknown(d, ext);
    }
}

// Runs every statement in sql, stopping at the first failure, and discards any rows. No message
// buffer is requested, because raiseSqlite reads the text from db.
int execInternal(sqlite3* db, const char* sql, Diag& d) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, db, rc);
    return kOk;
}

// Compiles just the first statement of sql, as the tail pointer is null. Text holding only blanks
// or comments succeeds with a null statement.
int prepareInternal(sqlite3* db, const char* sql, SqliteStmt& out, Diag& d) {
    int rc = sqlite3_prepare_v2(db, sql, -1, out.out(), nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, db, rc);
    return kOk;
}

// The text is fetched before the byte count, so the count is that of the UTF-8 form and embedded
// zero bytes are kept. The copy is needed because SQLite's pointer dies at the next step or reset.
// NULL and an empty string both come back empty.
std::string columnText(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    if (!t) return {};
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, i)));
}

}  // namespace zeng
