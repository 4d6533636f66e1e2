// SQLite helpers of the engine: error mapping and internal statements.
#include "engine/sqlite_util.h"

#include <cstring>

#include "engine/codes.h"

namespace zeng {
namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The part of a SQLite message after `prefix`, upper-cased quotes kept.
std::string_view after(std::string_view msg, std::string_view prefix) {
    return msg.substr(prefix.size());
}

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
    if (msg.size() < 11 || msg.substr(0, 4) != "ZDL-" || msg[9] != ':' || msg[10] != ' ') return false;
    int32_t c = 0;
    for (size_t i = 4; i < 9; ++i) {
        if (msg[i] < '0' || msg[i] > '9') return false;
        c = c * 10 + (msg[i] - '0');
    }
    d.records.push_back({c, std::string(msg.substr(11))});
    return true;
}

int raiseError(Diag& d, std::string_view msg) {
    if (raiseCoded(d, msg)) return kError;
    if (startsWith(msg, "no such table: ")) return raise(d, code::kTableNotFound);
    if (startsWith(msg, "no such view: ")) return raise(d, code::kTableNotFound);
    if (startsWith(msg, "no such column: ")) return raise(d, code::kInvalidIdentifier, quotedName(after(msg, "no such column: ")));
    if (startsWith(msg, "no such function: ")) return raise(d, code::kInvalidIdentifier, quotedName(after(msg, "no such function: ")));
    if (msg.find("already exists") != std::string_view::npos ||
        startsWith(msg, "there is already another table or index with this name"))
        return raise(d, code::kNameInUse);
    if (startsWith(msg, "incomplete input")) return raise(d, code::kUnexpectedEnd);
    if (startsWith(msg, "unrecognized token")) return raise(d, code::kInvalidCharacter);
    if (msg.find("syntax error") != std::string_view::npos)
        return raise(d, code::kInvalidStatement, msg);
    if (startsWith(msg, "wrong number of arguments")) return raise(d, code::kInvalidArgumentCount);
    if (startsWith(msg, "misuse of aggregate")) return raise(d, code::kGroupFunctionNotAllowed);
    if (startsWith(msg, "ambiguous column name")) return raise(d, code::kAmbiguousColumn);
    if (startsWith(msg, "duplicate column name")) return raise(d, code::kDuplicateColumn);
    if (startsWith(msg, "no such savepoint: ")) return raise(d, code::kSavepointUnknown, after(msg, "no such savepoint: "));
    if (msg.find("do not have the same number of result columns") != std::string_view::npos)
        return raise(d, code::kColumnCountMismatch);
    if (startsWith(msg, "integer overflow")) return raise(d, code::kNumericOverflow);
    if (startsWith(msg, "not authorized")) return raise(d, code::kInsufficientPrivileges);
    if (startsWith(msg, "parser stack overflow") || startsWith(msg, "Expression tree is too large"))
        return raise(d, code::kNestedTooDeeply);
    return raise(d, code::kInternal, msg);
}

int raiseConstraint(Diag& d, int ext, std::string_view msg) {
    auto detail = [&](std::string_view prefix) -> std::string {
        if (startsWith(msg, prefix)) return quotedName(after(msg, prefix));
        return std::string(msg);
    };
    // A constraint of the engine's own (a trigger's RAISE) names itself.
    if (raiseCoded(d, msg)) return kError;
    switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return raise(d, code::kUniqueViolated, detail(ext == SQLITE_CONSTRAINT_UNIQUE ? "UNIQUE constraint failed: "
                                                                                       : "PRIMARY KEY constraint failed: "));
    case SQLITE_CONSTRAINT_NOTNULL:
        return raise(d, code::kNullInsert, detail("NOT NULL constraint failed: "));
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return raise(d, code::kParentKeyNotFound, "unnamed");
    default:
        return raise(d, code::kCheckViolated, detail("CHECK constraint failed: "));
    }
}

}  // namespace

int raiseSqlite(Diag& d, sqlite3* db, int rc, std::string_view what) {
    std::string_view msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: return raiseConstraint(d, ext, msg);
    case SQLITE_INTERRUPT: return raise(d, code::kCancelled);
    case SQLITE_BUSY:
        if (ext == SQLITE_BUSY_SNAPSHOT) return raise(d, code::kSerialise);
        return raise(d, code::kResourceBusy, what.empty() ? std::string_view("database") : what);
    case SQLITE_LOCKED: return raise(d, code::kResourceBusy, what.empty() ? std::string_view("table") : what);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return raise(d, code::kDataBlockCorrupt, what.empty() ? msg : what);
    case SQLITE_READONLY: return raise(d, code::kReadOnly);
    case SQLITE_NOMEM: return raise(d, code::kOutOfMemory);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_PERM: return raise(d, code::kIoError, what.empty() ? msg : what);
    case SQLITE_TOOBIG: return raise(d, code::kValueTooLarge, "(value too big)");
    case SQLITE_MISMATCH: return raise(d, code::kInvalidNumber);
    case SQLITE_RANGE: return raise(d, code::kBadBindVariable);
    case SQLITE_AUTH: return raise(d, code::kInsufficientPrivileges);
    case SQLITE_ERROR: return raiseError(d, msg);
    default: return raise(d, code::kInternal, msg);
    }
}

int execInternal(sqlite3* db, const char* sql, Diag& d) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, db, rc);
    return kOk;
}

int prepareInternal(sqlite3* db, const char* sql, SqliteStmt& out, Diag& d) {
    int rc = sqlite3_prepare_v2(db, sql, -1, out.out(), nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, db, rc);
    return kOk;
}

std::string columnText(sqlite3_stmt* s, int i) {
    const unsigned char* t = sqlite3_column_text(s, i);
    if (!t) return {};
    return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, i)));
}

}  // namespace zeng
