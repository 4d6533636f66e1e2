// Object and system privileges; see grants.h.  The owner of an object, or a
// user who manages users, grants and revokes object privileges; ALL
// [PRIVILEGES] stands for the four.  System privileges are granted by one
// who manages users.
#include "engine/grants.h"

#include <sqlite3.h>

#include "engine/catalogue.h"
#include "engine/catcache.h"
#include "engine/codes.h"
#include "engine/database.h"
#include "engine/dictionary.h"
#include "engine/objtype.h"
#include "engine/privileges.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"
#include "engine/words.h"

namespace zeng {
namespace {

// Decides who may use which object or make which definition, and carries out GRANT and REVOKE.
// Object grants are rows in ZDL_GRANTS; loadGrants copies those of the session's user and of
// PUBLIC into the session, and the lookups read that copy, so it must be loaded before they are
// asked. System privileges are bits in one mask on the user's record, tested against what a
// definition needs. Both grant statements read the whole text first and then write to the SYS
// catalogue inside one transaction, so a statement takes effect entirely or not at all.
constexpr const char* kObjectPrivileges[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};

// The position goes to both the statement and the diagnostic. The statement's field has 16 bits,
// so a larger offset is held at the limit instead of wrapping: 70000 is reported as 65535, where a
// plain cast would give 4464.
int errorAt(Statement& st, Diag& d, size_t offset, int32_t c, std::string_view detail = {}) {
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return detail.empty() ? raise(d, c) : raise(d, c, detail);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call. The
// length of -1 means the text is read up to its first NUL.
void bind(sqlite3_stmt* q, int i, const std::string& v) { sqlite3_bind_text(q, i, v.c_str(), -1, SQLITE_TRANSIENT); }

using namespace priv;

// The last field matters to REVOKE: where it is true, the user must hold the privilege or the
// statement fails; where it is false, taking away what is not held passes without error.
constexpr SystemPrivilegeName kSystemNames[] = {
    {"CREATE SESSION", kCreateSession, true},
    {"CREATE TABLE", kCreateTable, true},
    {"CREATE VIEW", kCreateView, true},
    {"CREATE SEQUENCE", kCreateSequence, true},
    {"CREATE SYNONYM", kCreateSynonym, true},
    {"CREATE PUBLIC SYNONYM", kCreatePublicSynonym, true},
    {"CREATE PROCEDURE", kCreateProcedure, true},
    {"CREATE TRIGGER", kCreateTrigger, true},
    {"CREATE TYPE", kCreateType, true},
    {"UNLIMITED TABLESPACE", kUnlimitedTablespace, true},
    {"SELECT ANY TABLE", kSelectAnyTable, true},
    {"DBA", kDbaRole, false},
    {"CONNECT", kConnectRole, false},
    {"RESOURCE", kResourceRole, false},
    {"SYSDBA", kSysdba, false},
    {"SYSOPER", kSysoper, false},
    {"SYSBACKUP", kSysbackup, false},
    {"SYSKM", kSyskm, false},
    {"SYSDG", kSyssby, false},
    {"SYSSBY", kSyssby, false},
};

// The privilege named by the words at i (the longest name that fits);
// `i` moves past it.
const SystemPrivilegeName* privilegeAt(const Words& w, size_t& i) {
    const SystemPrivilegeName* best = nullptr;
    size_t bestWords = 0;
    for (const auto& p : kSystemNames) {
        std::string_view name(p.name);
        size_t k = 0;
        bool fits = true;
        while (!name.empty()) {
            size_t sp = name.find(' ');
            std::string_view part = name.substr(0, sp);
            // Names are compared word by word, so the spacing in the statement does not matter.
            // For CREATE PUBLIC SYNONYM, the entry CREATE SYNONYM fails at its second word, while
            // the full entry fits with k = 3 and moves i on by three.
            if (w.word(i + k) != part) { fits = false; break; }
            ++k;
            name = sp == std::string_view::npos ? std::string_view() : name.substr(sp + 1);
        }
        // Only a strictly longer fit replaces the best one, so the order of the table has no
        // bearing on names of different lengths.
        if (fits && k > bestWords) { best = &p; bestWords = k; }
    }
    if (best) i += bestWords;
    return best;
}

// Which privilege a definition needs, by its command type; 0: none.
uint32_t neededFor(const Statement& st) {
    switch (st.cls.commandType) {
    case 1: return kCreateTable;
    case 21: return kCreateView;
    case 13: return kCreateSequence;
    case 24: case 91: case 94: case 97: return kCreateProcedure;
    case 59: return kCreateTrigger;
    case 77: case 81: return kCreateType;
    case 19: {
        // A public synonym is checked where it is made (synonyms.cpp).
        Words w;
        Diag ignored;
        if (splitWords(st.text, w, ignored) != kOk) return 0;
        // The word is looked for past the verb because OR REPLACE may stand between: in CREATE OR
        // REPLACE PUBLIC SYNONYM it is word 3.
        for (size_t i = 1; i < w.size() && i < 5; ++i)
            if (w.word(i) == "PUBLIC") return 0;
        return kCreateSynonym;
    }
    default: return 0;
    }
}

}  // namespace

int loadGrants(Session& s, Diag& d) {
    // Read once while the rights generation stands (catcache.h).
    bool keep = factsUsable(s);
    // When the session's facts are usable and the grants have been read, s.grants stands and the
    // catalogue is not queried.
    if (keep && s.facts.grantsRead) return kOk;
    SqliteStmt q;
    if (prepareInternal(s.db->sys.get(),
                        "SELECT OWNER, OBJECT_NAME, PRIVILEGE FROM ZDL_GRANTS WHERE GRANTEE IN (?1, 'PUBLIC')", q,
                        d) != kOk)
        return kError;
    bind(q.get(), 1, s.user());
    std::vector<ObjectGrant> out;
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        out.push_back({columnText(q.get(), 0), columnText(q.get(), 1), columnText(q.get(), 2)});
    if (rc != SQLITE_DONE) return raiseSqlite(d, s.db->sys.get(), rc, "SYS catalogue");
    // The list is replaced only after every row has been read, so a failed read leaves the
    // session's earlier grants whole. The read is marked as reusable only if the facts were usable
    // at the start; otherwise the next call queries again.
    s.grants = std::move(out);
    s.facts.grantsRead = keep;
    return kOk;
}

// An exact, case-sensitive match against the loaded grants. Rows given to PUBLIC count like the
// user's own, since loadGrants fetches both.
bool granted(const Session& s, std::string_view owner, std::string_view object, std::string_view privilege) {
    for (const auto& g : s.grants)
        if (g.owner == owner && g.object == object && g.privilege == privilege) return true;
    return false;
}

bool grantedAny(const Session& s, std::string_view owner, std::string_view object) {
    for (const auto& g : s.grants)
        if (g.owner == owner && g.object == object) return true;
    return false;
}

// Returns 0 when the access is allowed, otherwise the error code to raise. A user with no grant at
// all on the object is told that it does not exist, so its existence is not given away. One who
// holds INSERT but tries UPDATE already knows of it and gets the privilege error.
int32_t objectRefusal(const Session& s, std::string_view owner, std::string_view object, std::string_view privilege) {
    if (s.manageUsers() || owner == s.user()) return 0;
    if (privilege == "SELECT" && (s.systemPrivileges & priv::kSelectAnyTable) != 0) return 0;
    if (granted(s, owner, object, privilege)) return 0;
    return grantedAny(s, owner, object) ? code::kInsufficientPrivileges : code::kTableNotFound;
}

namespace {

// Whether owner's object is a dropped table waiting in the recycle bin.
bool inRecycleBin(Session& s, const std::string& owner, const std::string& object) {
    // rfind with position 0 is a prefix test. It spares ordinary names the catalogue query below.
    if (object.rfind("BIN$", 0) != 0) return false;
    std::vector<RecycleBinEntry> all;
    Diag ignored;
    if (recycleBinEntries(s.db->sys.get(), owner, all, ignored) != kOk) return false;
    for (const auto& e : all)
        if (e.objectName == object) return true;
    return false;
}

}  // namespace

int32_t objectAccess(Session& s, const std::string& owner, const std::string& object, const char* privilege) {
    bool read = std::string_view(privilege) == "SELECT";
    // A dropped table may be read by its recycle-bin name, never changed.
    if (!read && inRecycleBin(s, owner, object)) return code::kRecycleBinObject;
    if (owner == kSysSchema) {
        if (object.size() >= 4 && sqlite3_strnicmp(object.c_str(), "ZDL_", 4) == 0)
            return read ? code::kTableNotFound : 0;
        bool dbaOnly = false;
        // The call fills dbaOnly, so it must stay to the left of the test that reads it.
        if (read && isDictionaryView(object.c_str(), &dbaOnly) && dbaOnly && !s.manageUsers())
            return code::kTableNotFound;
        return 0;
    }
    if (owner == s.user() || s.manageUsers()) return 0;
    // Grants count at once, also those given since the session began.
    Diag ignored;
    // If the grants cannot be read, access is refused, not decided from an older list.
    if (loadGrants(s, ignored) != kOk) return code::kTableNotFound;
    return objectRefusal(s, owner, object, privilege);
}

// Each owner appears once, in the order first met in the loaded grants. The user's own schema is
// not added for being their own.
std::vector<std::string> grantedSchemas(const Session& s) {
    std::vector<std::string> out;
    for (const auto& g : s.grants) {
        bool seen = false;
        for (const auto& o : out) seen = seen || o == g.owner;
        if (!seen) out.push_back(g.owner);
    }
    return out;
}

// Tells the two kinds of GRANT and REVOKE apart by the word ON: GRANT SELECT ON T TO U has it,
// GRANT DBA TO U does not. Text that cannot be split counts as not an object grant.
bool isObjectGrant(std::string_view text) {
    Words w;
    Diag ignored;
    if (splitWords(text, w, ignored) != kOk) return false;
    for (size_t i = 1; i < w.size(); ++i)
        if (w.word(i) == "ON") return true;
    return false;
}

// GRANT p[, p] ON [schema.]object TO grantee[, grantee] [WITH GRANT OPTION]
// REVOKE p[, p] ON [schema.]object FROM grantee[, grantee]
int runObjectGrant(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    bool grant = w.word(0) == "GRANT";
    std::vector<std::string> privs;
    bool all = false;
    size_t i = 1;
    for (;;) {
        std::string p = w.word(i);
        if (p == "ALL") {
            all = true;
            for (const char* x : kObjectPrivileges) privs.push_back(x);
            // Only the optional word is stepped over here; the increment after the branches passes
            // the privilege itself.
            if (w.word(i + 1) == "PRIVILEGES") ++i;
        } else if (p == "EXECUTE") {
            privs.push_back(p);   // of a type (objtype.h)
        } else {
            bool known = false;
            for (const char* x : kObjectPrivileges) known = known || p == x;
            if (!known) return errorAt(st, d, w.offset(i), code::kUnimplemented, "this object privilege");
            privs.push_back(p);
        }
        ++i;
        if (!w.isOp(i, ",")) break;
        ++i;
    }
    if (w.word(i) != "ON") return errorAt(st, d, w.offset(i), code::kInvalidStatement);
    ++i;
    std::string owner, object;
    // objectAt moves i past the name, so the start is kept for errors that concern the object.
    size_t at = i;
    if (!w.objectAt(i, owner, object)) return errorAt(st, d, w.offset(at), code::kInvalidIdentifier, "object name");
    if (owner.empty()) owner = s.user();
    // Holding a privilege on another's object does not let a user pass it on; only ownership or
    // the right to manage users counts.
    if (owner != s.user() && !s.manageUsers()) return errorAt(st, d, w.offset(at), code::kInsufficientPrivileges);
    // A type's one privilege is EXECUTE (ALL stands for it); a table's is never.
    bool type = isTypeName(s, owner, object);
    // ALL was expanded to the four table privileges before the object was known. For a type they
    // must be replaced, or the loop below would refuse them.
    if (type && all) privs = {"EXECUTE"};
    for (const auto& p : privs) {
        if (type && p != "EXECUTE") return errorAt(st, d, w.offset(1), code::kTypePrivilege);
        if (!type && p == "EXECUTE") return errorAt(st, d, w.offset(1), code::kExecuteOnTable);
    }
    if (w.word(i) != (grant ? "TO" : "FROM")) return errorAt(st, d, w.offset(i), code::kInvalidStatement);
    ++i;
    std::vector<std::string> grantees;
    for (;;) {
        std::string g;
        if (w.word(i) == kPublic) g = kPublic;
        else if (!w.nameAt(i, g)) return errorAt(st, d, w.offset(i), code::kInvalidIdentifier, "user name");
        // PUBLIC has no user record to find; any other grantee must exist before anything is
        // written.
        if (g != kPublic) {
            UserRecord u;
            bool found = false;
            if (findUser(s.db->sys.get(), g, u, found, d) != kOk) return kError;
            if (!found) return errorAt(st, d, w.offset(i), code::kUserNotFound, g);
        }
        grantees.push_back(g);
        ++i;
        if (!w.isOp(i, ",")) break;
        ++i;
    }
    // The option is accepted and stepped over, but nothing is stored for it: the insert below has
    // no column that records it.
    if (grant && w.word(i) == "WITH" && w.word(i + 1) == "GRANT" && w.word(i + 2) == "OPTION") i += 3;
    if (i != w.size()) return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
    sqlite3* sys = s.db->sys.get();
    // IMMEDIATE takes the write lock at the start, before the first row is touched. Two grantees
    // and ALL on a table make eight rows, which are kept or undone together.
    if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
    SqliteStmt q;
    const char* sql = grant ? "INSERT OR IGNORE INTO ZDL_GRANTS(GRANTEE, OWNER, OBJECT_NAME, PRIVILEGE, GRANTOR) "
                              "VALUES(?1, ?2, ?3, ?4, ?5)"
                            : "DELETE FROM ZDL_GRANTS WHERE GRANTEE = ?1 AND OWNER = ?2 AND OBJECT_NAME = ?3 "
                              "AND PRIVILEGE = ?4";
    int rc = prepareInternal(sys, sql, q, d);
    bool missing = false;
    for (const auto& g : grantees)
        for (const auto& p : privs) {
            // The break leaves only the inner loop; the outer one runs on, but each further
            // grantee stops here at once. A failed prepare takes the same way to the rollback.
            if (rc != kOk) break;
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            sqlite3_reset(q.get());
            bind(q.get(), 1, g);
            bind(q.get(), 2, owner);
            bind(q.get(), 3, object);
            bind(q.get(), 4, p);
            // The DELETE has no fifth parameter, so the grantor is bound for a grant alone.
            if (grant) bind(q.get(), 5, s.user());
            int step = sqlite3_step(q.get());
            if (step != SQLITE_DONE) rc = raiseSqlite(d, sys, step, "SYS catalogue");
            else if (!grant && sqlite3_changes(sys) == 0) missing = true;
        }
    // The statement is finalized before the transaction ends, so it cannot stand in the way of the
    // commit or rollback.
    q.reset();
    if (rc != kOk || missing) {
        // The rollback reports into a diagnostic of its own, so that the error already in d
        // survives.
        Diag ignored;
        execInternal(sys, "ROLLBACK", ignored);
        return missing ? errorAt(st, d, w.offset(0), code::kRevokeNotGranted) : kError;
    }
    return execInternal(sys, "COMMIT", d);
}

std::span<const SystemPrivilegeName> systemPrivilegeNames() { return kSystemNames; }

// The rights are refreshed first, so the answer does not rest on what the session held at logon.
// If that fails the answer is no. With several bits asked for, all must be held: a mask of 0101
// does not satisfy 0011.
bool holdsSystemPrivilege(Session& s, uint32_t bits) {
    Diag ignored;
    if (refreshRights(s, ignored) != kOk) return false;
    if (s.manageUsers()) return true;
    return (s.systemPrivileges & bits) == bits;
}

// A definition that neededFor maps to 0 passes without a look at the user's rights. A refusal
// points at the statement's verb.
int checkDefinitionPrivilege(Statement& st, Diag& d) {
    uint32_t needed = neededFor(st);
    if (needed == 0 || holdsSystemPrivilege(*st.session, needed)) return kOk;
    return errorAt(st, d, st.cls.verbOffset, code::kInsufficientPrivileges);
}

int runSystemGrant(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    bool grant = w.word(0) == "GRANT";
    uint32_t bits = 0;
    std::vector<const SystemPrivilegeName*> named;
    size_t i = 1;
    for (;;) {
        size_t at = i;
        const SystemPrivilegeName* p = privilegeAt(w, i);
        if (!p) return errorAt(st, d, w.offset(at), code::kInvalidPrivilege);
        // The entries are kept beside the combined mask because the REVOKE check needs each name's
        // own bits and its listed flag.
        named.push_back(p);
        bits |= p->bits;
        if (!w.isOp(i, ",")) break;
        ++i;
    }
    if (w.word(i) != (grant ? "TO" : "FROM")) return errorAt(st, d, w.offset(i), code::kInvalidStatement);
    ++i;
    std::vector<std::pair<std::string, size_t>> users;
    for (;;) {
        std::string name;
        if (w.word(i) == kPublic) return errorAt(st, d, w.offset(i), code::kUnimplemented, "system privileges to PUBLIC");
        if (!w.nameAt(i, name)) return errorAt(st, d, w.offset(i), code::kInvalidIdentifier, "user name");
        // The offset is stored with the name because users are looked up only after the whole
        // statement is read, when i has moved on.
        users.emplace_back(name, w.offset(i));
        ++i;
        if (!w.isOp(i, ",")) break;
        ++i;
    }
    // WITH ADMIN OPTION is taken; every grant here is without it.
    if (grant && w.word(i) == "WITH" && w.word(i + 1) == "ADMIN" && w.word(i + 2) == "OPTION") i += 3;
    if (i != w.size()) return errorAt(st, d, w.offset(i), code::kNotProperlyEnded);
    sqlite3* sys = s.db->sys.get();
    // New masks are worked out for all users before the first write, in the same order as users.
    // An unknown name, or a privilege not held, therefore ends the statement with nothing to undo.
    std::vector<uint32_t> now;
    for (const auto& [name, offset] : users) {
        UserRecord u;
        bool found = false;
        if (findUser(sys, name, u, found, d) != kOk) return kError;
        if (!found) return errorAt(st, d, offset, code::kUserNotFound, name);
        if (!grant)
            for (const auto* p : named)
                if (p->listed && (u.privileges & p->bits) != p->bits)
                    return errorAt(st, d, w.offset(0), code::kSystemPrivilegeNotGranted, name);
        // Granting 0010 to a user with 0101 gives 0111; revoking 0001 from 0101 gives 0100. The
        // mask is computed in full and stored whole, so a user named twice simply gets the same
        // value twice.
        now.push_back(grant ? (u.privileges | bits) : (u.privileges & ~bits));
    }
    if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
    for (size_t k = 0; k < users.size(); ++k) {
        if (updatePrivileges(sys, users[k].first, now[k], d) != kOk) {
            Diag ignored;
            execInternal(sys, "ROLLBACK", ignored);
            return kError;
        }
    }
    return execInternal(sys, "COMMIT", d);
}

// Gives existing accounts the usual privileges a single time, with the system_privileges parameter
// as the mark that it was done. The first look takes no write lock, so later opens return quickly.
int upgradeSystemPrivileges(sqlite3* sys, Diag& d) {
    std::string value;
    bool found = false;
    if (getParameter(sys, "system_privileges", value, found, d) != kOk) return kError;
    if (found) return kOk;
    // Once only, even with two processes opening the database together: a
    // revoke made after the first must stand.
    if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
    // Another process may have done the work between the first look and the lock, so the mark is
    // read again now that no one else can write.
    int rc = getParameter(sys, "system_privileges", value, found, d);
    if (rc == kOk && found) return execInternal(sys, "COMMIT", d);
    // The usual set, without CREATE SESSION: an account that could not
    // log on stays so.
    SqliteStmt q;
    // The OR only adds bits; whatever a user already holds is kept.
    if (rc == kOk) rc = prepareInternal(sys, "UPDATE ZDL_USERS SET PRIVILEGES = PRIVILEGES | ?1", q, d);
    if (rc == kOk) {
        sqlite3_bind_int64(q.get(), 1, kUsualUser & ~kCreateSession);
        int step = sqlite3_step(q.get());
        if (step != SQLITE_DONE) rc = raiseSqlite(d, sys, step, "SYS catalogue");
    }
    q.reset();
    // The mark is written in the same transaction as the update. Were they separate, a failure
    // between them could leave the work done but unmarked, and the next open would restore
    // privileges revoked since.
    if (rc == kOk) rc = setParameter(sys, "system_privileges", "1", d);
    if (rc != kOk) {
        Diag ignored;
        execInternal(sys, "ROLLBACK", ignored);
        return kError;
    }
    return execInternal(sys, "COMMIT", d);
}

}  // namespace zeng
