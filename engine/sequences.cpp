// Sequences in the SYS catalogue; see sequences.h.  Values are 64-bit
// integers: the limits of a sequence lie within them.
#include "engine/sequences.h"

#include <sqlite3.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

#include "engine/codes.h"
#include "engine/grants.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"
#include "engine/words.h"

namespace zeng {
namespace {

// Records where in the statement text the error lies, in both the statement and the diagnostics.
// The field in Statement is 16 bits wide, so an offset of 70000 is stored as 65535 rather than
// wrapping to a small, misleading position.
int errorAt(Statement& st, Diag& d, size_t offset, int32_t c, std::string_view detail = {}) {
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return detail.empty() ? raise(d, c) : raise(d, c, detail);
}

// A signed whole number at w[i] (a '-' or '+' token may come first).
bool integerAt(const Words& w, size_t& i, int64_t& out) {
    bool negative = false;
    if (w.isOp(i, "-") || w.isOp(i, "+")) {
        negative = w.isOp(i, "-");
        ++i;
    }
    if (i >= w.size() || w.toks[i].kind != TokenKind::number) return false;
    std::string digits = w.raw(i);
    if (digits.empty()) return false;
    // A number token may hold more than digits, so a point or an exponent, as in 1.5 or 1e3, is
    // refused here.
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    // Read as unsigned so that the most negative value fits; anything past
    // the 64-bit range is refused rather than wrapped.
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
    // The negative side reaches one further than the positive: 9223372036854775808 is accepted
    // after a '-' and refused without one. On a refusal `out` keeps its value, but `i` may already
    // be past the sign.
    if (v > kMax + (negative ? 1 : 0)) return false;
    out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    ++i;
    return true;
}

// The has flags tell an option that was left out from one given as 0. The defaults of the limits
// and the start depend on the sign of the increment, so they can be filled in only once all
// options are read.
struct SequenceSpec {
    int64_t start = 0, increment = 1, minValue = 0, maxValue = 0, cache = 20;
    bool hasStart = false, hasMin = false, hasMax = false, cycle = false;
};

// Reads the options from word i in whatever order they come, fills in the defaults, checks the
// result and inserts one catalogue row. When an option with a number is repeated, the last one
// stands.
int createSequence(Statement& st, const Words& w, size_t i, const std::string& owner, const std::string& name,
                   Diag& d) {
    SequenceSpec q;
    while (i < w.size()) {
        std::string x = w.word(i);
        // integerAt moves `i` even when it fails, so the position of the option's keyword is kept
        // for the error.
        size_t at = i;
        if (x == "START" && w.word(i + 1) == "WITH") {
            i += 2;
            if (!integerAt(w, i, q.start)) return errorAt(st, d, w.offset(at), code::kInvalidNumber);
            q.hasStart = true;
        } else if (x == "INCREMENT" && w.word(i + 1) == "BY") {
            i += 2;
            if (!integerAt(w, i, q.increment)) return errorAt(st, d, w.offset(at), code::kInvalidNumber);
        } else if (x == "MINVALUE" || x == "MAXVALUE" || x == "CACHE") {
            ++i;
            int64_t v = 0;
            if (!integerAt(w, i, v)) return errorAt(st, d, w.offset(at), code::kInvalidNumber);
            if (x == "MINVALUE") { q.minValue = v; q.hasMin = true; }
            else if (x == "MAXVALUE") { q.maxValue = v; q.hasMax = true; }
            else q.cache = v;
        } else if (x == "NOMINVALUE" || x == "NOMAXVALUE" || x == "ORDER" || x == "NOORDER") {
            ++i;
        } else if (x == "CYCLE" || x == "NOCYCLE") {
            q.cycle = x == "CYCLE";
            ++i;
        } else if (x == "NOCACHE") {
            q.cache = 0;
            ++i;
        } else {
            return errorAt(st, d, w.offset(i), code::kInvalidStatement);
        }
    }
    // This comes before the defaults because the sign of the increment picks them, and a zero has
    // no direction.
    if (q.increment == 0) return errorAt(st, d, w.offset(0), code::kSequenceIncrement);
    bool up = q.increment > 0;
    // INCREMENT BY -1 alone gives the limits LLONG_MIN + 1 to -1 and the start -1. The defaults
    // stop one short of the 64-bit ends, so a next value clamped to LLONG_MAX or LLONG_MIN in
    // nextval still lies outside them.
    if (!q.hasMin) q.minValue = up ? 1 : LLONG_MIN + 1;
    if (!q.hasMax) q.maxValue = up ? LLONG_MAX - 1 : -1;
    if (q.minValue >= q.maxValue) return errorAt(st, d, w.offset(0), code::kSequenceLimits);
    if (!q.hasStart) q.start = up ? q.minValue : q.maxValue;
    if (q.start < q.minValue) return errorAt(st, d, w.offset(0), code::kSequenceStartLow);
    if (q.start > q.maxValue) return errorAt(st, d, w.offset(0), code::kSequenceStartHigh);
    sqlite3* sys = st.session->db->sys.get();
    SqliteStmt ins;
    if (prepareInternal(sys, "INSERT INTO ZDL_SEQUENCES(OWNER, SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, "
                             "CYCLE_FLAG, CACHE_SIZE, LAST_NUMBER) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                        ins, d) != kOk)
        return kError;
    sqlite3_bind_text(ins.get(), 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(ins.get(), 3, q.minValue);
    sqlite3_bind_int64(ins.get(), 4, q.maxValue);
    sqlite3_bind_int64(ins.get(), 5, q.increment);
    sqlite3_bind_text(ins.get(), 6, q.cycle ? "Y" : "N", -1, SQLITE_STATIC);
    sqlite3_bind_int64(ins.get(), 7, q.cache);
    // LAST_NUMBER, bound below to the start, holds the value the next NEXTVAL will hand out, not
    // the last one handed out.
    sqlite3_bind_int64(ins.get(), 8, q.start);
    int rc = sqlite3_step(ins.get());
    // An extended result code keeps its primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE,
    // 2067, masks to 19, SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return errorAt(st, d, w.offset(2), code::kNameInUse);
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// SQL NULL becomes an empty string. The text is copied because SQLite's pointer lasts only as long
// as the value is left alone.
std::string argText(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The record goes back as "ZDL-nnnnn: text", which the statement layer
// turns into its code again.
void fnError(sqlite3_context* ctx, int32_t c, const std::string& detail) {
    Diag d;
    if (detail.empty()) raise(d, c);
    else raise(d, c, detail);
    std::string msg = formatRecord(d.records.front());
    sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
}

// Looks only at the rights and grants the session already holds, so a caller must load the grants
// again before it takes a refusal as final.
bool mayUse(Session& s, const std::string& owner, const std::string& name) {
    return owner == s.user() || s.manageUsers() || granted(s, owner, name, "SELECT");
}

// One value: read, step and store in a short transaction of its own.
void nextval(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Session& s = sqlfn::sessionOf(ctx);
    std::string owner = argText(argv[0]), name = argText(argv[1]);
    if (!mayUse(s, owner, name)) {
        Diag ignored;
        // The grant may be newer than the session's copy, so one reload and a second check decide.
        // A refusal gives the same error as a missing sequence, which does not reveal that the
        // name exists.
        loadGrants(s, ignored);
        if (!mayUse(s, owner, name)) return fnError(ctx, code::kSequenceNotFound, {});
    }
    sqlite3* sys = s.db->sys.get();
    Diag d;
    // A definition that draws values (CREATE TABLE ... AS SELECT s.NEXTVAL)
    // holds the catalogue's transaction already: the value goes with it.
    bool nested = sqlite3_get_autocommit(sys) == 0;
    // BEGIN IMMEDIATE takes the write lock before the read, so no other connection can draw the
    // same value between the SELECT and the UPDATE. SQLite does not nest BEGIN, hence the
    // savepoint inside an open transaction.
    if (execInternal(sys, nested ? "SAVEPOINT ZDL_NEXTVAL" : "BEGIN IMMEDIATE", d) != kOk)
        return fnError(ctx, code::kResourceBusy, "sequence");
    // ROLLBACK TO undoes the work but leaves the savepoint on the stack, so RELEASE must follow
    // it.
    auto rollback = [&] {
        Diag ignored;
        execInternal(sys, nested ? "ROLLBACK TO ZDL_NEXTVAL; RELEASE ZDL_NEXTVAL" : "ROLLBACK", ignored);
    };
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, LAST_NUMBER FROM ZDL_SEQUENCES "
                             "WHERE OWNER = ?1 AND SEQUENCE_NAME = ?2", q, d) != kOk) {
        rollback();
        return fnError(ctx, code::kInternal, "sequence");
    }
    sqlite3_bind_text(q.get(), 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q.get()) != SQLITE_ROW) {
        rollback();
        return fnError(ctx, code::kSequenceNotFound, {});
    }
    int64_t lo = sqlite3_column_int64(q.get(), 0), hi = sqlite3_column_int64(q.get(), 1);
    int64_t inc = sqlite3_column_int64(q.get(), 2);
    const unsigned char* flag = sqlite3_column_text(q.get(), 3);
    // The flag is turned into a bool here because its text pointer does not outlive the reset of
    // the query.
    bool cycle = flag && flag[0] == 'Y';
    int64_t value = sqlite3_column_int64(q.get(), 4);
    q.reset();
    // The test is on the stored value, so the last value within the limits is still handed out.
    // With limits 1 to 3 and increment 2, the calls give 1 and 3 and store 5; the next call fails,
    // or with CYCLE gives 1 again.
    if (value < lo || value > hi) {
        if (!cycle) {
            rollback();
            return fnError(ctx, code::kSequenceExhausted, owner + "." + name);
        }
        // A cycle restarts at the limit, not at the START WITH value.
        value = inc > 0 ? lo : hi;
    }
    int64_t next = 0;
    // Past the 64-bit range counts as past the limit.
    if (__builtin_add_overflow(value, inc, &next)) next = inc > 0 ? LLONG_MAX : LLONG_MIN;
    SqliteStmt u;
    if (prepareInternal(sys, "UPDATE ZDL_SEQUENCES SET LAST_NUMBER = ?3 WHERE OWNER = ?1 AND SEQUENCE_NAME = ?2", u,
                        d) != kOk) {
        rollback();
        return fnError(ctx, code::kInternal, "sequence");
    }
    sqlite3_bind_text(u.get(), 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(u.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(u.get(), 3, next);
    // The update is reset before the transaction ends, and a failure of either step takes the same
    // way out, so no value is returned that was not stored.
    if (sqlite3_step(u.get()) != SQLITE_DONE ||
        (u.reset(), execInternal(sys, nested ? "RELEASE ZDL_NEXTVAL" : "COMMIT", d)) != kOk) {
        rollback();
        return fnError(ctx, code::kResourceBusy, "sequence");
    }
    // Set only after the commit or release, so a failed draw leaves the session's earlier CURRVAL
    // as it was.
    s.currval[owner + "." + name] = value;
    sqlite3_result_int64(ctx, value);
}

// Answers from the session's own map, which nextval fills under the same "owner.name" key, and
// does not read the catalogue. Values drawn by other sessions therefore do not show, and before
// the first NEXTVAL there is an error.
void currval(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Session& s = sqlfn::sessionOf(ctx);
    std::string key = argText(argv[0]) + "." + argText(argv[1]);
    auto it = s.currval.find(key);
    if (it == s.currval.end()) return fnError(ctx, code::kCurrvalUndefined, key);
    sqlite3_result_int64(ctx, it->second);
}

}  // namespace

// The comparison ignores case, and a null name is simply not a sequence function.
bool isSequenceFunction(const char* name) {
    return name && (sqlite3_stricmp(name, "ZDL_NEXTVAL") == 0 || sqlite3_stricmp(name, "ZDL_CURRVAL") == 0);
}

int registerSequenceFunctions(Session& s, Diag& d) {
    // Neither deterministic nor innocuous: a value is taken per call.
    const struct {
        const char* name;
        sqlfn::ScalarFn fn;
    } functions[] = {{"ZDL_NEXTVAL", nextval}, {"ZDL_CURRVAL", currval}};
    for (const auto& f : functions) {
        sqlfn::Callbacks cb;
        // The callbacks work on this session through the pointer, so it must outlive the
        // connection; closeSession resets the connection first.
        cb.data = &s;
        cb.scalar = f.fn;
        // The fixed count of two lets the callbacks read argv[0] and argv[1] unchecked.
        // SQLITE_DIRECTONLY keeps views, triggers and other schema expressions from calling them.
        int rc = sqlfn::createFunction(s.conn.get(), f.name, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    }
    return kOk;
}

// Handles both statements: the name and the right to the schema are checked alike, then CREATE
// goes to createSequence. Any other first word is carried out as a DROP, so the caller must pass
// nothing else.
int runSequenceDdl(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    // Words 0 and 1 are the verb and SEQUENCE; objectAt moves `i` past the name, to the options or
    // the end.
    size_t i = 2;
    std::string owner, name;
    if (!w.objectAt(i, owner, name)) return errorAt(st, d, w.offset(2), code::kInvalidIdentifier, "sequence name");
    if (owner.empty()) owner = s.user();
    if (owner != s.user() && !s.manageUsers()) return errorAt(st, d, w.offset(2), code::kInsufficientPrivileges);
    if (w.word(0) == "CREATE") return createSequence(st, w, i, owner, name, d);
    if (i != w.size()) return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
    sqlite3* sys = s.db->sys.get();
    SqliteStmt del;
    if (prepareInternal(sys, "DELETE FROM ZDL_SEQUENCES WHERE OWNER = ?1 AND SEQUENCE_NAME = ?2", del, d) != kOk)
        return kError;
    sqlite3_bind_text(del.get(), 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(del.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(del.get()) != SQLITE_DONE) return raiseSqlite(d, sys, SQLITE_ERROR, "SYS catalogue");
    // A DELETE that matches no row still succeeds, so the change count is what shows that the
    // sequence does not exist.
    if (sqlite3_changes(sys) == 0) return errorAt(st, d, w.offset(2), code::kSequenceNotFound);
    // Without this, a new sequence of the same name would show the old one's CURRVAL in this
    // session before its first NEXTVAL.
    s.currval.erase(owner + "." + name);
    return kOk;
}

}  // namespace zeng
