// Transaction control, ALTER SESSION, user administration and the client's
// fixed blocks; see commands.h.  Names in these statements are checked as
// identifiers before use, and values go through bound parameters.
#include "engine/commands.h"

#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/grants.h"
#include "engine/identifier.h"
#include "engine/kavel/kavel.h"
#include "engine/lexer.h"
#include "engine/password.h"
#include "engine/privileges.h"
#include "engine/sequences.h"
#include "engine/statement.h"
#include "engine/synonyms.h"
#include "engine/words.h"

namespace zeng {
namespace {

int errorAt(Statement& st, Diag& d, size_t offset, int32_t c, std::string_view detail = {}) {
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return detail.empty() ? raise(d, c) : raise(d, c, detail);
}

// A user name token: a word (folded) or a quoted name.
bool userNameAt(const Words& w, size_t i, std::string& out) {
    if (i >= w.size()) return false;
    if (w.toks[i].kind == TokenKind::word || w.toks[i].kind == TokenKind::quoted)
        return normaliseUserName(w.raw(i), out);
    return false;
}

// A savepoint name: an identifier only.
bool savepointNameAt(const Words& w, size_t i, std::string& out) {
    if (i >= w.size()) return false;
    if (w.toks[i].kind == TokenKind::word) {
        out = w.word(i);
        return isStoredUserName(out);
    }
    return false;
}

bool isString(const Words& w, size_t i) { return i < w.size() && w.toks[i].kind == TokenKind::string; }

// The words COMMIT takes after [WORK]: [COMMENT 'text'] [WRITE [WAIT |
// NOWAIT] [IMMEDIATE | BATCH]] (the two choices in either order), or FORCE
// 'text' [, number].  `i` moves past them; false when one of them lacks
// its text or number (`i` is then where it should be).
bool commitWords(const Words& w, size_t& i) {
    if (w.word(i) == "FORCE") {
        if (!isString(w, ++i)) return false;
        if (!w.isOp(++i, ",")) return true;
        if (++i >= w.size() || w.toks[i].kind != TokenKind::number) return false;
        ++i;
        return true;
    }
    if (w.word(i) == "COMMENT") {
        if (!isString(w, ++i)) return false;
        ++i;
    }
    if (w.word(i) != "WRITE") return true;
    bool wait = false, batch = false;
    for (++i;; ++i) {
        std::string x = w.word(i);
        if (!wait && (x == "WAIT" || x == "NOWAIT")) wait = true;
        else if (!batch && (x == "IMMEDIATE" || x == "BATCH")) batch = true;
        else return true;
    }
}


int runSavepointSql(Session& s, const char* verb, const std::string& name, Diag& d) {
    // The name has passed isStoredUserName: letters, digits, '_', '$', '#'.
    std::string sql = std::string(verb) + " \"ZDL_SP_" + name + "\"";
    SqlRulesScope engine(s, SqlRules::engine);
    return execInternal(s.conn.get(), sql.c_str(), d);
}

}  // namespace

int runTransactionControl(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    std::string verb = w.word(0);
    if (verb == "SET") return kOk;   // SET TRANSACTION: one isolation level only
    if (verb == "SAVEPOINT") {
        std::string name;
        if (!savepointNameAt(w, 1, name)) return errorAt(st, d, w.offset(1), code::kInvalidIdentifier, "savepoint name");
        if (w.size() > 2) return errorAt(st, d, w.offset(2), code::kNotProperlyEnded);
        if (beginTransaction(s, d) != kOk) return kError;
        if (runSavepointSql(s, "SAVEPOINT", name, d) != kOk) return kError;
        s.userSavepoints = true;
        return kOk;
    }
    // Whatever follows the verb is read whole before anything is done: a
    // statement with words too many (another statement run on after a
    // missing terminator) changes nothing.
    size_t i = 1;
    if (w.word(i) == "WORK") ++i;
    if (verb == "COMMIT") {
        if (!commitWords(w, i) || i < w.size()) return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
        if (writeInProgress(s)) return errorAt(st, d, w.offset(0), code::kTransactionInsideStatement);
        // COMMENT, WRITE and FORCE choose for distributed work and the log,
        // which the engine has none of: each is a plain commit.
        return commitTransaction(s, d);
    }
    // ROLLBACK [WORK] [TO [SAVEPOINT] name | FORCE 'text']
    if (w.word(i) != "TO") {
        if (w.word(i) == "FORCE") {
            if (!isString(w, i + 1)) return errorAt(st, d, w.offset(i + 1), code::kNotProperlyEnded);
            i += 2;
        }
        if (i < w.size()) return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
        if (writeInProgress(s)) return errorAt(st, d, w.offset(0), code::kTransactionInsideStatement);
        return rollbackTransaction(s, d);
    }
    ++i;
    if (w.word(i) == "SAVEPOINT") ++i;
    std::string name;
    if (!savepointNameAt(w, i, name)) return errorAt(st, d, w.offset(i), code::kInvalidIdentifier, "savepoint name");
    if (i + 1 < w.size()) return errorAt(st, d, w.offset(i + 1), code::kNotProperlyEnded);
    if (writeInProgress(s)) return errorAt(st, d, w.offset(0), code::kTransactionInsideStatement);
    if (!s.inTransaction) return errorAt(st, d, w.offset(i), code::kSavepointUnknown, name);
    Diag inner;
    if (runSavepointSql(s, "ROLLBACK TO", name, inner) != kOk) return errorAt(st, d, w.offset(i), code::kSavepointUnknown, name);
    return kOk;
}

int runAlterSession(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    if (w.word(2) != "SET") return kOk;   // ALTER SESSION ENABLE/DISABLE ...: nothing to do here
    size_t i = 3;
    while (i < w.size()) {
        std::string name = w.word(i);
        // EVENTS 'text', which SET XMLOPTIMIZATIONCHECK sends: no effect here.
        if (name == "EVENTS" && i + 1 < w.size() && w.toks[i + 1].kind == TokenKind::string) {
            i += 2;
            continue;
        }
        if (name.empty() || !w.isOp(i + 1, "=") || i + 2 >= w.size())
            return errorAt(st, d, w.offset(i), code::kInvalidStatement);
        const Token& v = w.toks[i + 2];
        std::string value = v.kind == TokenKind::string ? stringValue(w.text, v) : w.raw(i + 2);
        if (setSessionParameter(s, name, value, d) != kOk) {
            size_t at = d.records.empty() || d.records.back().code != code::kAlterSessionOption ? v.pos : w.offset(i);
            st.errorOffset = static_cast<uint16_t>(at > 0xffff ? 0xffff : at);
            d.errorOffset = static_cast<int32_t>(st.errorOffset);
            return kError;
        }
        i += 3;
    }
    return kOk;
}

namespace {

// CREATE USER / ALTER USER clauses: IDENTIFIED BY pw, PASSWORD EXPIRE,
// ACCOUNT LOCK | UNLOCK; other clauses (DEFAULT TABLESPACE ...) are
// accepted and ignored.
struct UserClauses {
    bool hasPassword = false;
    std::string password;
    bool expire = false;
    int lock = 0;   // 1 lock, -1 unlock
};

int userClauses(Statement& st, const Words& w, size_t i, UserClauses& u, Diag& d) {
    while (i < w.size()) {
        std::string x = w.word(i);
        if (x == "IDENTIFIED" && w.word(i + 1) == "BY" && i + 2 < w.size()) {
            const Token& t = w.toks[i + 2];
            if (t.kind == TokenKind::quoted) u.password = w.raw(i + 2).substr(1, t.len - 2);
            else if (t.kind == TokenKind::word || t.kind == TokenKind::number) u.password = w.raw(i + 2);
            else return errorAt(st, d, t.pos, code::kMissingPassword);
            u.hasPassword = true;
            i += 3;
        } else if (x == "PASSWORD" && w.word(i + 1) == "EXPIRE") {
            u.expire = true;
            i += 2;
        } else if (x == "ACCOUNT" && (w.word(i + 1) == "LOCK" || w.word(i + 1) == "UNLOCK")) {
            u.lock = w.word(i + 1) == "LOCK" ? 1 : -1;
            i += 2;
        } else if (x == "DEFAULT" || x == "TEMPORARY" || x == "QUOTA" || x == "PROFILE") {
            i += 2;
            while (i < w.size() && (w.word(i) == "ON" || w.toks[i].kind != TokenKind::word || w.word(i) == "UNLIMITED")) ++i;
        } else {
            return errorAt(st, d, w.offset(i), code::kInvalidStatement);
        }
    }
    return kOk;
}

}  // namespace

// A statement that writes and has not finished: the COMMIT or ROLLBACK
// comes from a stored function it calls, and ending the transaction under
// it would undo or keep half of it.  (A query left open for fetching is no
// hindrance: its rows may be fetched across a commit.)
bool writeInProgress(Session& s) {
    for (sqlite3_stmt* p = sqlite3_next_stmt(s.conn.get(), nullptr); p; p = sqlite3_next_stmt(s.conn.get(), p))
        if (sqlite3_stmt_busy(p) && !sqlite3_stmt_readonly(p)) return true;
    return false;
}

int runUserAdmin(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    if ((w.word(0) == "GRANT" || w.word(0) == "REVOKE") && isObjectGrant(st.text)) return runObjectGrant(st, d);
    if (!s.manageUsers()) return errorAt(st, d, w.offset(0), code::kInsufficientPrivileges);
    Database& db = *s.db;
    std::string verb = w.word(0);
    if (verb == "GRANT" || verb == "REVOKE") return runSystemGrant(st, d);
    std::string name;
    if (!userNameAt(w, 2, name)) return errorAt(st, d, w.offset(2), code::kInvalidIdentifier, "user name");
    if (verb == "DROP") {
        if (name == s.user() || name == kSysSchema) return errorAt(st, d, w.offset(2), code::kInsufficientPrivileges);
        if (dropUser(db, "\"" + name + "\"", d) != kOk) {
            st.errorOffset = static_cast<uint16_t>(w.offset(2));
            return kError;
        }
        return kOk;
    }
    UserClauses u;
    if (userClauses(st, w, 3, u, d) != kOk) return kError;
    std::string quoted = "\"" + name + "\"";
    int rc = kOk;
    if (verb == "CREATE") {
        if (!u.hasPassword) {
            rc = errorAt(st, d, w.offset(3), code::kMissingPassword);
        } else {
            rc = createUser(db, quoted, u.password, 0, d);   // privileges come by GRANT
        }
    } else {   // ALTER
        if (u.hasPassword) rc = setUserPassword(db, quoted, u.password, d);
    }
    if (rc == kOk && u.lock != 0) rc = setUserStatus(db, quoted, u.lock > 0 ? AccountStatus::locked : AccountStatus::open, 0, d);
    if (rc == kOk && u.expire) rc = setUserStatus(db, quoted, AccountStatus::expired, 0, d);
    wipe(u.password);
    return rc;
}

// Blocks, CALL and stored-unit definitions: the Kavel interpreter
// (engine/kavel), the client's own fixed blocks included.
int runBlock(Statement& st, const BindSource& binds, Diag& d) { return kavel::runStatement(st, binds, d); }

int runObjectDdl(Statement& st, Diag& d) {
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    for (size_t i = 1; i < w.size() && i < 5; ++i) {
        if (w.word(i) == "SEQUENCE") return runSequenceDdl(st, d);
        if (w.word(i) == "SYNONYM") return runSynonymDdl(st, d);
    }
    return errorAt(st, d, w.offset(0), code::kInvalidStatement);
}

}  // namespace zeng
