// Synonyms in the SYS catalogue; see synonyms.h.  A synonym may name an
// object that does not exist (yet): the statement that uses it then finds
// no such table, as it would with the object's own name.
#include "engine/synonyms.h"

#include <sqlite3.h>

#include "engine/codes.h"
#include "engine/grants.h"
#include "engine/privileges.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"
#include "engine/words.h"

namespace zeng {
namespace {

// Raises `c` with the place of the offending word, and returns what `raise` returns so that
// callers can return it directly. The statement's offset field has 16 bits, so a larger offset is
// held at its maximum: 70000 is told as 65535 in both the statement and the diagnostic.
int errorAt(Statement& st, Diag& d, size_t offset, int32_t c, std::string_view detail = {}) {
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return detail.empty() ? raise(d, c) : raise(d, c, detail);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so `v` need not outlive the call; the length of
// -1 reads up to the first NUL.
void bind(sqlite3_stmt* q, int i, const std::string& v) { sqlite3_bind_text(q, i, v.c_str(), -1, SQLITE_TRANSIENT); }

}  // namespace

// Looks up one level only: the object found is not itself tried as a synonym. False leaves `owner`
// and `object` as they were, and a failed query gives the same answer as no synonym.
bool findSynonym(Session& s, const std::string& name, std::string& owner, std::string& object) {
    SqliteStmt q;
    Diag ignored;
    // The user's own before the public one.
    if (prepareInternal(s.db->sys.get(),
                        "SELECT TABLE_OWNER, TABLE_NAME FROM ZDL_SYNONYMS WHERE SYNONYM_NAME = ?2 "
                        "AND OWNER IN (?1, 'PUBLIC') ORDER BY OWNER = 'PUBLIC'",
                        q, ignored) != kOk)
        return false;
    bind(q.get(), 1, s.user());
    bind(q.get(), 2, name);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return false;
    owner = columnText(q.get(), 0);
    object = columnText(q.get(), 1);
    return true;
}

// The whole statement is parsed and the rights checked before the catalogue is written. Any first
// word but CREATE takes the deleting branch.
int runSynonymDdl(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    bool create = w.word(0) == "CREATE";
    // The next word to read: CREATE OR REPLACE PUBLIC SYNONYM moves it from 3 to 4 to 5, where the
    // name starts.
    size_t i = 1;
    bool replace = false, isPublic = false;
    if (create && w.word(1) == "OR" && w.word(2) == "REPLACE") {
        replace = true;
        i = 3;
    }
    if (w.word(i) == "PUBLIC") {
        isPublic = true;
        ++i;
    }
    if (w.word(i) != "SYNONYM") return errorAt(st, d, w.offset(i), code::kInvalidStatement);
    ++i;
    std::string owner, name;
    size_t at = i;
    if (!w.objectAt(i, owner, name)) return errorAt(st, d, w.offset(at), code::kInvalidIdentifier, "synonym name");
    if (isPublic) {
        if (!owner.empty()) return errorAt(st, d, w.offset(at), code::kInvalidStatement);
        owner = kPublic;
        // The system privilege counts for CREATE alone; removing a public synonym takes the right
        // to manage users.
        if (!s.manageUsers() && !(create && holdsSystemPrivilege(s, priv::kCreatePublicSynonym)))
            return errorAt(st, d, w.offset(0), code::kInsufficientPrivileges);
    } else {
        if (owner.empty()) owner = s.user();
        if (owner != s.user() && !s.manageUsers()) return errorAt(st, d, w.offset(at), code::kInsufficientPrivileges);
    }
    sqlite3* sys = s.db->sys.get();
    SqliteStmt q;
    if (!create) {
        // FORCE is accepted as the last word only, and changes nothing in what is deleted.
        if (i != w.size() && !(w.word(i) == "FORCE" && i + 1 == w.size()))
            return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
        if (prepareInternal(sys, "DELETE FROM ZDL_SYNONYMS WHERE OWNER = ?1 AND SYNONYM_NAME = ?2", q, d) != kOk)
            return kError;
        bind(q.get(), 1, owner);
        bind(q.get(), 2, name);
        int rc = sqlite3_step(q.get());
        if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
        // No row deleted means that there was no such synonym, which the DELETE itself does not
        // report as an error.
        if (sqlite3_changes(sys) == 0)
            return errorAt(st, d, w.offset(at), isPublic ? code::kPublicSynonymNotFound : code::kSynonymNotFound);
        return kOk;
    }
    if (w.word(i) != "FOR") return errorAt(st, d, w.offset(i), code::kInvalidStatement);
    ++i;
    std::string targetOwner, target;
    at = i;
    if (!w.objectAt(i, targetOwner, target)) return errorAt(st, d, w.offset(at), code::kInvalidIdentifier, "object name");
    if (i != w.size()) return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
    // An unqualified target belongs to the user running the statement, even when the synonym is
    // public or another user's, and is stored so.
    if (targetOwner.empty()) targetOwner = s.user();
    const char* sql = replace ? "INSERT INTO ZDL_SYNONYMS(OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME) "
                                "VALUES(?1, ?2, ?3, ?4) ON CONFLICT(OWNER, SYNONYM_NAME) DO UPDATE SET "
                                "TABLE_OWNER = excluded.TABLE_OWNER, TABLE_NAME = excluded.TABLE_NAME"
                              : "INSERT INTO ZDL_SYNONYMS(OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME) "
                                "VALUES(?1, ?2, ?3, ?4)";
    if (prepareInternal(sys, sql, q, d) != kOk) return kError;
    bind(q.get(), 1, owner);
    bind(q.get(), 2, name);
    bind(q.get(), 3, targetOwner);
    bind(q.get(), 4, target);
    int rc = sqlite3_step(q.get());
    // The mask reduces an extended code to its primary one: 2067 (a unique constraint) gives 19,
    // SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return errorAt(st, d, w.offset(0), code::kNameInUse);
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

}  // namespace zeng
