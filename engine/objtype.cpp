// The catalogue of user-defined types and the questions asked of it; see
// objtype.h.  Names reach the catalogue only as bound values.
#include "engine/objtype.h"

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/grants.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"

namespace zeng {
namespace {

// Reads and writes the rows that describe types, object tables and nested-table storage in the SYS
// database. A lookup by name first turns owner and name into a number; typeById then loads the
// whole definition under that number and keeps complete ones in the session's TypeCache, so later
// calls skip the catalogue. Declarations are resolved through the same path, after the scalar
// parser has had its turn. The table functions keep rows in step as tables are created, dropped or
// renamed. ensureTypeCatalogue must have run on a database before the other functions query it.
constexpr const char* kTypeTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS ZDL_TYPES(TYPE_ID INTEGER PRIMARY KEY AUTOINCREMENT, OWNER VARCHAR2(128) NOT NULL,
  NAME VARCHAR2(128) NOT NULL, KIND TEXT NOT NULL, FINAL INTEGER NOT NULL DEFAULT 1,
  INSTANTIABLE INTEGER NOT NULL DEFAULT 1, ELEM_DECL TEXT, ELEM_TYPE_ID INTEGER, UPPER_BOUND INTEGER,
  TYPECODE VARCHAR2(30), ATTRIBUTES NUMBER, METHODS NUMBER, FINAL_FLAG VARCHAR2(3), INSTANTIABLE_FLAG VARCHAR2(3),
  INCOMPLETE VARCHAR2(3), COLL_TYPE VARCHAR2(30), COLL_UPPER_BOUND NUMBER, ELEM_TYPE_MOD VARCHAR2(7),
  ELEM_TYPE_OWNER VARCHAR2(128), ELEM_TYPE_NAME VARCHAR2(128), ELEM_LENGTH NUMBER, ELEM_PRECISION NUMBER,
  ELEM_SCALE NUMBER, UNIQUE(OWNER, NAME));
CREATE TABLE IF NOT EXISTS ZDL_TYPE_ATTRS(TYPE_ID INTEGER NOT NULL, POSITION INTEGER NOT NULL,
  NAME VARCHAR2(128) NOT NULL, DECL TEXT NOT NULL, ATTR_TYPE_ID INTEGER, ATTR_TYPE_MOD VARCHAR2(7),
  ATTR_TYPE_OWNER VARCHAR2(128), ATTR_TYPE_NAME VARCHAR2(128), LENGTH NUMBER, PRECISION NUMBER, SCALE NUMBER,
  ATTR_NO NUMBER, PRIMARY KEY(TYPE_ID, POSITION));
CREATE TABLE IF NOT EXISTS ZDL_TYPE_METHODS(TYPE_ID INTEGER NOT NULL, METHOD_NO INTEGER NOT NULL,
  NAME VARCHAR2(128) NOT NULL, KIND TEXT NOT NULL, ORDERING TEXT, IS_FUNCTION INTEGER NOT NULL, RESULT_DECL TEXT,
  FINAL INTEGER NOT NULL, INSTANTIABLE INTEGER NOT NULL, METHOD_TYPE VARCHAR2(6), PARAMETERS NUMBER, RESULTS NUMBER,
  FINAL_FLAG VARCHAR2(3), INSTANTIABLE_FLAG VARCHAR2(3), METHOD_NUMBER NUMBER, PRIMARY KEY(TYPE_ID, METHOD_NO));
CREATE TABLE IF NOT EXISTS ZDL_TYPE_PARAMS(TYPE_ID INTEGER NOT NULL, METHOD_NO INTEGER NOT NULL,
  POSITION INTEGER NOT NULL, NAME TEXT NOT NULL, MODE TEXT NOT NULL, DECL TEXT NOT NULL,
  DEFAULTED INTEGER NOT NULL, PRIMARY KEY(TYPE_ID, METHOD_NO, POSITION));
CREATE TABLE IF NOT EXISTS ZDL_OBJECT_TABLES(TABLE_NO INTEGER PRIMARY KEY AUTOINCREMENT, OWNER TEXT NOT NULL,
  TABLE_NAME TEXT NOT NULL, TYPE_ID INTEGER NOT NULL, UNIQUE(OWNER, TABLE_NAME));
CREATE TABLE IF NOT EXISTS ZDL_NESTED_TABLES(OWNER TEXT NOT NULL, TABLE_NAME TEXT NOT NULL,
  COLUMN_NAME TEXT NOT NULL, STORAGE_NAME TEXT NOT NULL, PRIMARY KEY(OWNER, STORAGE_NAME));
INSERT OR IGNORE INTO ZDL_TYPES(TYPE_ID, OWNER, NAME, KIND, TYPECODE, ATTRIBUTES, METHODS, FINAL_FLAG,
  INSTANTIABLE_FLAG, INCOMPLETE) VALUES(1, 'SYS', 'XMLTYPE', 'OPAQUE', 'OPAQUE', X'80', X'80', 'YES', 'YES', 'NO');
)sql";

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed string may be freed or changed
// before the statement is stepped. The length is passed explicitly, so the view needs no
// terminating zero.
void bindText(sqlite3_stmt* q, int i, std::string_view t) {
    sqlite3_bind_text(q, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// Maps the stored KIND word; a word not tested here, OBJECT among them, yields an object type.
TypeKind kindOf(const std::string& k) {
    if (k == "VARRAY") return TypeKind::varray;
    if (k == "TABLE") return TypeKind::table;
    if (k == "OPAQUE") return TypeKind::opaque;
    if (k == "INCOMPLETE") return TypeKind::incomplete;
    return TypeKind::object;
}

// Turns a stored declaration back into a ColumnType. One that typeFromDeclaration rejects is read
// as VARCHAR2 instead of failing the whole type.
ColumnType declOf(const std::string& decl) {
    ColumnType t;
    if (!typeFromDeclaration(decl, t)) {
        // Start again from a fresh value, so that nothing a failed parse may have left in t
        // survives.
        t = ColumnType{};
        t.type = kTypeVarchar2;
    }
    return t;
}

// Builds one TypeInfo from four queries in turn: the type row, its attributes, its methods and
// their parameters. A number with no row is not an error: the result is kOk with out null, so
// callers must test both. No rights are checked here and the session cache is not touched;
// typeById does the caching.
int readType(sqlite3* sys, uint32_t id, std::shared_ptr<TypeInfo>& out, Diag& d) {
    out.reset();
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT OWNER, NAME, KIND, FINAL, INSTANTIABLE, ELEM_DECL, UPPER_BOUND FROM ZDL_TYPES "
                             "WHERE TYPE_ID = ?1",
                        q, d) != kOk)
        return kError;
    sqlite3_bind_int64(q.get(), 1, id);
    int rc = sqlite3_step(q.get());
    if (rc == SQLITE_DONE) return kOk;
    if (rc != SQLITE_ROW) return raiseSqlite(d, sys, rc, "SYS catalogue");
    auto t = std::make_shared<TypeInfo>();
    t->id = id;
    t->owner = columnText(q.get(), 0);
    t->name = columnText(q.get(), 1);
    t->kind = kindOf(columnText(q.get(), 2));
    t->final = sqlite3_column_int(q.get(), 3) != 0;
    t->instantiable = sqlite3_column_int(q.get(), 4) != 0;
    // Only collections have an element and a limit. A NULL UPPER_BOUND is read as 0, so a limit of
    // 0 stands for a collection that has none recorded.
    if (t->isCollection()) {
        t->element.type = declOf(columnText(q.get(), 5));
        t->limit = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 6));
    }
    q.reset();
    if (prepareInternal(sys, "SELECT NAME, DECL FROM ZDL_TYPE_ATTRS WHERE TYPE_ID = ?1 ORDER BY POSITION", q, d) != kOk)
        return kError;
    sqlite3_bind_int64(q.get(), 1, id);
    // ORDER BY POSITION makes the index in attrs follow the declared order, so the vector needs no
    // position field of its own.
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        t->attrs.push_back({columnText(q.get(), 0), declOf(columnText(q.get(), 1))});
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    q.reset();
    if (prepareInternal(sys, "SELECT METHOD_NO, NAME, KIND, ORDERING, IS_FUNCTION, RESULT_DECL, FINAL, INSTANTIABLE "
                             "FROM ZDL_TYPE_METHODS WHERE TYPE_ID = ?1 ORDER BY METHOD_NO",
                        q, d) != kOk)
        return kError;
    sqlite3_bind_int64(q.get(), 1, id);
    // numbers[k] is the METHOD_NO of t->methods[k]. The two vectors must grow together, because
    // the parameter rows below find their method through this pairing.
    std::vector<int64_t> numbers;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        TypeMethod m;
        numbers.push_back(sqlite3_column_int64(q.get(), 0));
        m.name = columnText(q.get(), 1);
        std::string kind = columnText(q.get(), 2), ordering = columnText(q.get(), 3);
        // Words other than STATIC and CONSTRUCTOR give a member method, and an ordering other than
        // MAP or ORDER gives none.
        m.kind = kind == "STATIC" ? MethodKind::statik : kind == "CONSTRUCTOR" ? MethodKind::constructor : MethodKind::member;
        m.ordering = ordering == "MAP" ? MethodOrdering::map : ordering == "ORDER" ? MethodOrdering::order : MethodOrdering::none;
        m.isFunction = sqlite3_column_int(q.get(), 4) != 0;
        // A procedure keeps the default ColumnType as its result, so isFunction has to be tested
        // before result is used.
        if (m.isFunction) m.result = declOf(columnText(q.get(), 5));
        m.final = sqlite3_column_int(q.get(), 6) != 0;
        m.instantiable = sqlite3_column_int(q.get(), 7) != 0;
        t->methods.push_back(std::move(m));
    }
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    q.reset();
    if (prepareInternal(sys, "SELECT METHOD_NO, NAME, MODE, DECL, DEFAULTED FROM ZDL_TYPE_PARAMS WHERE TYPE_ID = ?1 "
                             "ORDER BY METHOD_NO, POSITION",
                        q, d) != kOk)
        return kError;
    sqlite3_bind_int64(q.get(), 1, id);
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        int64_t no = sqlite3_column_int64(q.get(), 0);
        // Matches by number instead of using it as an index, since METHOD_NO need not equal the
        // vector position. With methods numbered 1 and 3, a parameter row for 3 is found at k = 1
        // and goes to methods[1]. Rows arrive in POSITION order, so params ends up in call order.
        for (size_t k = 0; k < numbers.size(); ++k) {
            if (numbers[k] != no) continue;
            TypeMethodParam p;
            p.name = columnText(q.get(), 1);
            std::string mode = columnText(q.get(), 2);
            p.mode = mode == "OUT" ? 2 : mode == "IN OUT" ? 3 : 1;
            p.type = declOf(columnText(q.get(), 3));
            p.defaulted = sqlite3_column_int(q.get(), 4) != 0;
            t->methods[k].params.push_back(std::move(p));
        }
    }
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    // Handed over only once all four reads have succeeded, so a failure part way leaves out null
    // and not half filled.
    out = std::move(t);
    return kOk;
}

// Creates the cache on the session's first type lookup. The reference points into the object
// s.types owns, so it holds only while that pointer is not replaced.
TypeCache& cacheOf(Session& s) {
    if (!s.types) s.types = std::make_shared<TypeCache>();
    return *s.types;
}

// Exact, case-sensitive match on owner and name, with no rights check. No match returns kOk with
// id 0, which is free to mean none because the catalogue numbers its types from 1.
int typeIdByName(sqlite3* sys, const std::string& owner, const std::string& name, uint32_t& id, Diag& d) {
    id = 0;
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT TYPE_ID FROM ZDL_TYPES WHERE OWNER = ?1 AND NAME = ?2", q, d) != kOk) return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, name);
    int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW) id = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 0));
    else if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

}  // namespace

uint16_t TypeInfo::typeCode() const {
    switch (kind) {
    case TypeKind::varray:
    case TypeKind::table: return kTypeCodeCollection;
    case TypeKind::opaque: return kTypeCodeOpaque;
    // Object types and incomplete ones both report the object code.
    default: return kTypeCodeObject;
    }
}

// Can be run again on an existing database: IF NOT EXISTS leaves present tables alone, and INSERT
// OR IGNORE keeps an XMLTYPE row that is already there.
int ensureTypeCatalogue(sqlite3* sys, Diag& d) { return execInternal(sys, kTypeTablesSql, d); }

// Answers from the session cache when it can, else through readType. A number without a row is not
// remembered, so it is looked up afresh on each call.
int typeById(Session& s, uint32_t id, TypeRef& out, Diag& d) {
    TypeCache& c = cacheOf(s);
    auto it = c.byId.find(id);
    if (it != c.byId.end()) {
        out = it->second;
        return kOk;
    }
    std::shared_ptr<TypeInfo> t;
    if (readType(s.db->sys.get(), id, t, d) != kOk) return kError;
    out = t;
    // An incomplete type is completed under its number (ddltype.h).
    if (t && t->kind != TypeKind::incomplete) c.byId.emplace(id, out);
    return kOk;
}

// Ignores visibility on purpose of the question asked: a name is taken even when the session may
// not see the type. A failed catalogue read answers false, and its error is dropped.
bool isTypeName(Session& s, const std::string& owner, const std::string& name) {
    uint32_t id = 0;
    Diag ignored;
    return typeIdByName(s.db->sys.get(), owner, name, id, ignored) == kOk && id != 0;
}

// The tests that need no grants come first, so grants are loaded only for another user's type. If
// loading them fails, the answer is false: access is refused when it cannot be established.
bool typeVisible(Session& s, const TypeInfo& t) {
    if (t.owner == s.user() || t.owner == kSysSchema || s.manageUsers()) return true;
    Diag ignored;
    if (loadGrants(s, ignored) != kOk) return false;
    return granted(s, t.owner, t.name, "EXECUTE");
}

int findType(Session& s, const std::string& owner, const std::string& name, TypeRef& out, Diag& d) {
    out.reset();
    sqlite3* sys = s.db->sys.get();
    uint32_t id = 0;
    // Without an owner the user's own type hides a SYS type of the same name; SYS is asked only
    // when the first lookup left id at 0. With an owner given there is no fallback.
    if (owner.empty()) {
        if (typeIdByName(sys, s.user(), name, id, d) != kOk) return kError;
        if (id == 0 && typeIdByName(sys, kSysSchema, name, id, d) != kOk) return kError;
    } else if (typeIdByName(sys, owner, name, id, d) != kOk) {
        return kError;
    }
    if (id == 0) return kOk;
    TypeRef t;
    if (typeById(s, id, t, d) != kOk) return kError;
    // A type the session may not use is reported just like one that does not exist, with kOk and a
    // null out, so the caller's error does not reveal it. This can only happen when an owner was
    // named, since the user's own types and those of SYS are always visible.
    if (t && typeVisible(s, *t)) out = std::move(t);
    return kOk;
}

// Decides by the shape of the word list. POINT_T alone is a name, SCOTT . POINT_T is three words
// with the dot as its own word, and a leading REF shifts both shapes by one through k. Longer
// forms such as NUMBER ( 10 ) fit neither shape and go straight to the scalar parser.
int declaredTypeOf(Session& s, const std::vector<std::string>& words, ColumnType& out, Diag& d) {
    out = ColumnType{};
    if (words.empty()) return raise(d, code::kInvalidDatatype);
    // [schema.]name, REF [schema.]name, XMLTYPE, SYS.XMLTYPE
    bool ref = words[0] == "REF";
    size_t k = ref ? 1 : 0;
    std::string owner, name;
    if (words.size() == k + 1) {
        name = words[k];
    } else if (words.size() == k + 3 && words[k + 1] == ".") {
        owner = words[k];
        name = words[k + 2];
    } else {
        // REF without a usable name after it ends here too: the single word REF has size 1, while
        // the shortest valid form needs 2.
        return ref ? raise(d, code::kInvalidDatatype) : parseDeclaredType(words, out, d);
    }
    if (!ref && owner.empty()) {
        // A scalar type of the engine wins over a type of that name.
        Diag scalar;
        if (parseDeclaredType(words, out, scalar) == kOk) return kOk;
        out = ColumnType{};
        // The scalar attempt reports into its own Diag. Invalid datatype only means that the word
        // is no scalar, so it is dropped and the name is looked up as a type; other errors are
        // copied to the caller and end the search.
        if (scalar.firstCode() != code::kInvalidDatatype) {
            for (auto& r : scalar.records) d.records.push_back(r);
            return kError;
        }
    }
    TypeRef t;
    if (findType(s, owner, name, t, d) != kOk) return kError;
    if (!t) return raise(d, code::kInvalidDatatype);
    // An incomplete type is refused even behind REF, and a REF may point only to an object type,
    // not to a collection or XMLTYPE.
    if (t->kind == TypeKind::incomplete || (ref && t->kind != TypeKind::object))
        return raise(d, code::kInvalidDatatype);
    out.type = ref ? kTypeRef : kTypeNamed;
    out.typeId = t->id;
    out.sizeKnown = true;
    return kOk;
}

// Reads just the name row, without the session, the cache or a rights check. Failure and absence
// both give false, with owner and name left as they were.
bool typeNameOf(sqlite3* sys, uint32_t id, std::string& owner, std::string& name) {
    SqliteStmt q;
    Diag ignored;
    if (prepareInternal(sys, "SELECT OWNER, NAME FROM ZDL_TYPES WHERE TYPE_ID = ?1", q, ignored) != kOk) return false;
    sqlite3_bind_int64(q.get(), 1, id);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return false;
    owner = columnText(q.get(), 0);
    name = columnText(q.get(), 1);
    return true;
}

// For type POINT_T of SCOTT, viewer SCOTT gets POINT_T and any other viewer SCOTT.POINT_T, with
// REF in front for a reference. XMLTYPE is answered before the lookup so that it never shows its
// SYS owner. A number whose row cannot be read gives REF or UNDEFINED, not an error.
std::string typeText(sqlite3* sys, const ColumnType& t, std::string_view viewer) {
    if (t.type != kTypeNamed && t.type != kTypeRef) return typeDisplayName(t);
    if (t.type == kTypeNamed && t.typeId == kXmlTypeId) return "XMLTYPE";
    std::string owner, name;
    if (!typeNameOf(sys, t.typeId, owner, name)) return t.type == kTypeRef ? "REF" : "UNDEFINED";
    std::string shown = owner == viewer ? name : owner + "." + name;
    return t.type == kTypeRef ? "REF " + shown : shown;
}

// Returns 0 both for an ordinary table and for a failed read. tableNumber may be null, and it is
// written only when a row is found, so callers must look at the result before using it.
uint32_t objectTableType(Session& s, const std::string& owner, const std::string& table, uint32_t* tableNumber) {
    SqliteStmt q;
    Diag ignored;
    if (prepareInternal(s.db->sys.get(), "SELECT TYPE_ID, TABLE_NO FROM ZDL_OBJECT_TABLES WHERE OWNER = ?1 AND TABLE_NAME = ?2",
                        q, ignored) != kOk)
        return 0;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, table);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return 0;
    if (tableNumber) *tableNumber = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 1));
    return static_cast<uint32_t>(sqlite3_column_int64(q.get(), 0));
}

// The reverse of objectTableType, going from the number a REF carries to the table. The three
// outputs are set only when the result is true.
bool objectTableOf(Session& s, uint32_t n, std::string& owner, std::string& table, uint32_t& typeId) {
    SqliteStmt q;
    Diag ignored;
    if (prepareInternal(s.db->sys.get(), "SELECT OWNER, TABLE_NAME, TYPE_ID FROM ZDL_OBJECT_TABLES WHERE TABLE_NO = ?1", q,
                        ignored) != kOk)
        return false;
    sqlite3_bind_int64(q.get(), 1, n);
    if (sqlite3_step(q.get()) != SQLITE_ROW) return false;
    owner = columnText(q.get(), 0);
    table = columnText(q.get(), 1);
    typeId = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 2));
    return true;
}

// OR REPLACE deletes an existing row for the same owner and table and inserts a new one. TABLE_NO
// is not supplied, so the new row gets a fresh number, and objectTableOf no longer finds the table
// under the old one.
int addObjectTable(Session& s, const std::string& owner, const std::string& table, uint32_t typeId, Diag& d) {
    sqlite3* sys = s.db->sys.get();
    SqliteStmt q;
    if (prepareInternal(sys, "INSERT OR REPLACE INTO ZDL_OBJECT_TABLES(OWNER, TABLE_NAME, TYPE_ID) VALUES(?1, ?2, ?3)", q,
                        d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, table);
    sqlite3_bind_int64(q.get(), 3, typeId);
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// The key is owner and storage name, so two nested columns of one owner cannot share a storage
// name even when they belong to different tables.
int addNestedTable(Session& s, const std::string& owner, const std::string& table, const std::string& column,
                   const std::string& storage, Diag& d) {
    sqlite3* sys = s.db->sys.get();
    SqliteStmt q;
    if (prepareInternal(sys, "INSERT OR IGNORE INTO ZDL_NESTED_TABLES(OWNER, TABLE_NAME, COLUMN_NAME, STORAGE_NAME) "
                             "VALUES(?1, ?2, ?3, ?4)",
                        q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, table);
    bindText(q.get(), 3, column);
    bindText(q.get(), 4, storage);
    int rc = sqlite3_step(q.get());
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    // OR IGNORE turns a key clash into a successful step that inserts nothing, so the change count
    // is what tells a taken name apart. It must be read before another write on this connection
    // alters it.
    if (sqlite3_changes(sys) == 0) return raise(d, code::kNameInUse);
    return kOk;
}

// Clears both tables by owner and table name; matching no rows is success, so it can be called for
// ordinary tables. It opens no transaction of its own, so undoing the first delete when the second
// fails is up to the caller.
int forgetTableTypes(Session& s, const std::string& owner, const std::string& table, Diag& d) {
    sqlite3* sys = s.db->sys.get();
    for (const char* sql : {"DELETE FROM ZDL_OBJECT_TABLES WHERE OWNER = ?1 AND TABLE_NAME = ?2",
                            "DELETE FROM ZDL_NESTED_TABLES WHERE OWNER = ?1 AND TABLE_NAME = ?2"}) {
        SqliteStmt q;
        if (prepareInternal(sys, sql, q, d) != kOk) return kError;
        bindText(q.get(), 1, owner);
        bindText(q.get(), 2, table);
        int rc = sqlite3_step(q.get());
        if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    }
    return kOk;
}

// Only TABLE_NAME changes. TABLE_NO stays, so REFs to rows of a renamed object table still
// resolve, and nested columns keep their storage names.
int renameTableTypes(Session& s, const std::string& owner, const std::string& from, const std::string& to, Diag& d) {
    sqlite3* sys = s.db->sys.get();
    for (const char* sql : {"UPDATE ZDL_OBJECT_TABLES SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2",
                            "UPDATE ZDL_NESTED_TABLES SET TABLE_NAME = ?3 WHERE OWNER = ?1 AND TABLE_NAME = ?2"}) {
        SqliteStmt q;
        if (prepareInternal(sys, sql, q, d) != kOk) return kError;
        bindText(q.get(), 1, owner);
        bindText(q.get(), 2, from);
        bindText(q.get(), 3, to);
        int rc = sqlite3_step(q.get());
        if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    }
    return kOk;
}

// Looks in the catalogue first, since object tables are listed there by type number, and opens the
// schema files only when that finds nothing. It stops at the first match; an empty out with kOk
// means none was found.
int tableUsingType(Session& s, uint32_t id, std::string& out, Diag& d) {
    out.clear();
    sqlite3* sys = s.db->sys.get();
    {
        SqliteStmt q;
        if (prepareInternal(sys, "SELECT OWNER, TABLE_NAME FROM ZDL_OBJECT_TABLES WHERE TYPE_ID = ?1", q, d) != kOk)
            return kError;
        sqlite3_bind_int64(q.get(), 1, id);
        if (sqlite3_step(q.get()) == SQLITE_ROW) {
            out = columnText(q.get(), 0) + "." + columnText(q.get(), 1);
            return kOk;
        }
    }
    // The columns of every schema file: each is read through a connection
    // of its own, read-only.
    std::vector<std::string> users;
    {
        SqliteStmt q;
        if (prepareInternal(sys, "SELECT USER_NAME FROM ZDL_USERS ORDER BY USER_NAME", q, d) != kOk) return kError;
        while (sqlite3_step(q.get()) == SQLITE_ROW) users.push_back(columnText(q.get(), 0));
    }
    for (const auto& u : users) {
        std::string path = s.db->dir + "/" + u + kSchemaFileSuffix;
        SqliteDb file;
        // Opening read-only never creates a file, so a user without a schema file is passed over
        // and does not gain an empty one.
        if (sqlite3_open_v2(path.c_str(), file.out(), SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) continue;
        // Lets a read wait for another connection's lock for a while instead of failing at once.
        sqlite3_busy_timeout(file.get(), kBusyTimeoutMs);
        SqliteStmt q;
        if (sqlite3_prepare_v2(file.get(),
                               "SELECT m.name, c.type FROM sqlite_schema m, pragma_table_info(m.name) c "
                               "WHERE m.type = 'table'",
                               -1, q.out(), nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            ColumnType t;
            if (!typeFromDeclaration(columnText(q.get(), 1), t)) continue;
            // Compares only the number in the column's own declaration. A column of type A whose
            // attribute has type B matches a search for A, not one for B.
            if ((t.type == kTypeNamed || t.type == kTypeRef) && t.typeId == id) {
                out = u + "." + columnText(q.get(), 0);
                return kOk;
            }
        }
    }
    return kOk;
}

}  // namespace zeng
