// Statement preparation, execution and row delivery; see statement.h.
#include "engine/statement.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "engine/catalogue.h"
#include "engine/catcache.h"
#include "engine/codes.h"
#include "engine/commands.h"
#include "engine/datefn.h"
#include "engine/ddl.h"
#include "engine/ddlcons.h"
#include "engine/dictionary.h"
#include "engine/explain.h"
#include "engine/functions.h"
#include "engine/grants.h"
#include "engine/instance_sql.h"
#include "engine/kavel/kavel.h"
#include "engine/lexer.h"
#include "engine/merge.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/rules.h"
#include "engine/synonyms.h"

namespace zeng {
namespace {

bool onlySpace(std::string_view s) {
    std::vector<Token> toks;
    Diag ignored;
    if (tokenize(s, toks, ignored) != kOk) return false;
    for (const auto& t : toks)
        if (t.kind != TokenKind::space) return false;
    return true;
}

bool iequal(const char* a, const std::string& b) {
    if (!a) return false;
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// CREATE, ALTER and DROP of stored units (and of what blocks define).
bool definesUnit(uint16_t commandType) {
    constexpr uint16_t kTypes[] = {24, 25, 59, 60, 68, 77, 78, 81, 83, 91, 92, 94, 95, 97, 98};
    for (uint16_t t : kTypes)
        if (t == commandType) return true;
    return false;
}

// The session's look-up for a translation: the facts it reads are kept
// while the catalogue stands (catcache.h), and the rights checks it makes
// are noted for the compiled form that keeps the translation.
struct CatalogContext {
    Session* s;
    std::vector<AccessCheck>* checks;
};

bool catalogHasNow(Session& s, const std::string& db, const std::string& table) {
    return !schemaObjectType(s, db, table).empty();
}

bool catalogHas(Session& s, const std::string& db, const std::string& table) {
    if (!factsUsable(s)) return catalogHasNow(s, db, table);
    std::string key = factKey(db, table);
    auto it = s.facts.present.find(key);
    if (it != s.facts.present.end()) return it->second;
    bool found = catalogHasNow(s, db, table);
    s.facts.present.emplace(std::move(key), found);
    return found;
}

// A table's or view's columns as SQLite keeps them.
bool catalogColumnsNow(Session& s, const std::string& schema, const std::string& table,
                       std::vector<CatalogColumn>& out) {
    SqlRulesScope engine(s, SqlRules::engine);
    if (table.size() >= 7 && sqlite3_strnicmp(table.c_str(), "sqlite_", 7) == 0) return false;
    std::string db = schema.empty() ? std::string("main") : schema;
    // An unqualified dictionary view is SYS's unless the user has its own.
    if (schema.empty() && isDictionaryView(table.c_str()) && !catalogHas(s, "main", table)) db = kSysSchema;
    // Another user's schema is attached when a statement first names it;
    // attached only after translation, its columns would go untyped there
    // (numbers compared through conversions, dates as text).
    if (!schema.empty() && schema != kSysSchema) {
        Diag ignored;   // an unreachable schema is the authorizer's to refuse
        attachSchemas(s, {schema}, ignored);
    }
    // Only the tables and views of the schema; SQLite's own table-valued
    // functions are not the dialect's and stay out of sight.
    std::string kind = schemaObjectType(s, db, table);
    if (kind != "table" && kind != "view") return false;
    bool view = kind == "view";
    SqliteStmt q;
    const char* sql = "SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2)";
    if (sqlite3_prepare_v2(s.conn.get(), sql, -1, q.out(), nullptr) != SQLITE_OK) return false;
    std::string file = dictionarySchemaOf(s, db, table);
    sqlite3_bind_text(q.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(q.get(), 2, file.data(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
    out.clear();
    while (sqlite3_step(q.get()) == SQLITE_ROW) {
        CatalogColumn c;
        const unsigned char* name = sqlite3_column_text(q.get(), 0);
        const unsigned char* decl = sqlite3_column_text(q.get(), 1);
        c.name = name ? reinterpret_cast<const char*>(name) : "";
        c.typed = decl && *decl && typeFromDeclaration(reinterpret_cast<const char*>(decl), c.type);
        c.notNull = sqlite3_column_int(q.get(), 2) != 0;
        out.push_back(std::move(c));
    }
    // A view of SYS found for an unqualified name is SYS's, whoever asks.
    if (view) typeViewColumns(s, db == kSysSchema ? std::string(kSysSchema) : schema.empty() ? s.user() : schema, table, out);
    return !out.empty();
}

// The generator's look-ups of object types and object tables (objtype.h):
// read at each translation, with the rights the session holds now.
bool catalogObjectType(void* ctx, const std::string& schema, const std::string& name, TypeRef& out) {
    Diag ignored;
    return findType(*static_cast<CatalogContext*>(ctx)->s, schema, name, out, ignored) == kOk && out;
}

bool catalogObjectTypeById(void* ctx, uint32_t id, TypeRef& out) {
    Diag ignored;
    return typeById(*static_cast<CatalogContext*>(ctx)->s, id, out, ignored) == kOk && out;
}

uint32_t catalogObjectTable(void* ctx, const std::string& schema, const std::string& table, uint32_t& number) {
    Session& s = *static_cast<CatalogContext*>(ctx)->s;
    return objectTableType(s, schema.empty() ? s.user() : schema, table, &number);
}

void withObjectTypes(Catalog& c) {
    c.objectType = catalogObjectType;
    c.objectTypeById = catalogObjectTypeById;
    c.objectTable = catalogObjectTable;
}

// The resolver's look-up of a table's or view's columns.
bool catalogColumns(void* ctx, const std::string& schema, const std::string& table, std::vector<CatalogColumn>& out) {
    Session& s = *static_cast<CatalogContext*>(ctx)->s;
    if (!factsUsable(s)) return catalogColumnsNow(s, schema, table, out);
    std::string key = factKey(schema, table);
    auto it = s.facts.tables.find(key);
    if (it == s.facts.tables.end()) {
        TableFacts f;
        f.found = catalogColumnsNow(s, schema, table, f.columns);
        it = s.facts.tables.emplace(std::move(key), std::move(f)).first;
    }
    if (!it->second.found) return false;
    out = it->second.columns;
    return true;
}

bool catalogSynonym(void* ctx, const std::string& name, std::string& owner, std::string& object) {
    Session& s = *static_cast<CatalogContext*>(ctx)->s;
    if (!factsUsable(s)) return findSynonym(s, name, owner, object);
    auto it = s.facts.synonyms.find(name);
    if (it == s.facts.synonyms.end()) {
        SynonymFacts f;
        f.found = findSynonym(s, name, f.owner, f.object);
        it = s.facts.synonyms.emplace(name, std::move(f)).first;
    }
    if (!it->second.found) return false;
    owner = it->second.owner;
    object = it->second.object;
    return true;
}

bool catalogLocate(void* ctx, const std::string& object, std::string& owner) {
    return locateObject(*static_cast<CatalogContext*>(ctx)->s, object, owner);
}

std::string catalogReadFrom(void* ctx, const std::string& owner, const std::string& object) {
    return dictionaryReadFrom(*static_cast<CatalogContext*>(ctx)->s, owner, object);
}

int32_t catalogAccess(void* ctx, const std::string& schema, const std::string& object, const char* privilege) {
    auto* cx = static_cast<CatalogContext*>(ctx);
    if (cx->checks) cx->checks->push_back({schema, object, privilege});
    return objectNameAccess(*cx->s, schema, object, privilege);
}

// The file of the table a DML statement writes is locked before the
// resolver reads it (sqltree.h): a qualified name's schema, or the user's
// own when the name is a table there as SQLite's schema already has it
// (read nowhere); another unqualified name asks again through its synonym.
int catalogWrites(void* ctx, const std::string& schema, const std::string& table, Diag& d) {
    Session& s = *static_cast<CatalogContext*>(ctx)->s;
    if (!s.conn.get() || sqlite3_get_autocommit(s.conn.get()) || schema == kSysSchema) return kOk;
    if (schema.empty() && sqlite3_table_column_metadata(s.conn.get(), "main", table.c_str(), nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr) != SQLITE_OK)
        return kOk;
    if (!schema.empty()) {
        Diag ignored;   // an unreachable schema is the rights check's to refuse
        attachSchemas(s, {schema}, ignored);
    }
    if (holdSchemaFile(s, schema.empty() ? std::string("main") : schema, d) == kOk) return kOk;
    s.writeLockRefused = true;
    return kError;
}

int translateOnce(Statement& st) {
    if (st.translation != 0) return st.translation == 1 ? kOk : kError;
    st.rightsGeneration = st.session->rightsGeneration;
    if (st.cls.commandType == 189) {
        // MERGE runs as statements of its pieces (merge.h); its own
        // translation holds only its placeholders.
        auto plan = std::make_shared<MergePlan>();
        if (scanPlaceholders(st.text, st.tr, st.translateError) == kOk &&
            planMerge(st.text, *plan, st.translateError) == kOk) {
            st.merge = std::move(plan);
            st.translation = 1;
            return kOk;
        }
        st.translation = -1;
        return kError;
    }
    // A statement of the user's reads the catalogue as committed now.
    if (!st.internal && !st.givenTranslation) freshStatementView(*st.session);
    std::vector<AccessCheck> checks;
    CatalogContext cx{st.session, &checks};
    Catalog catalog{&cx, catalogColumns, catalogSynonym, catalogAccess, catalogLocate};
    withObjectTypes(catalog);
    catalog.writes = catalogWrites;
    catalog.readFrom = catalogReadFrom;
    TranslateOptions o;
    o.catalog = &catalog;
    o.sessionUser = st.session->user();
    o.cls = st.cls.cls;
    o.commandType = st.cls.commandType;
    o.internal = st.internal;
    // Under running blocks the statement's tree has only the nesting they
    // leave: their frames are on the stack too.
    o.nesting = kMaxNesting - std::min(kMaxNesting, kavel::nestingHeld(*st.session));
    st.session->writeLockRefused = false;
    st.catalogueGeneration = st.session->catalogueGeneration;
    bool translatable = st.cls.cls == StatementClass::query || st.cls.cls == StatementClass::dml;
    int rc = translatable ? compiledTranslation(*st.session, st.text, o, checks, st.tr, st.literals, st.form,
                                                st.formOffsets, st.translateError)
                          : translate(st.text, o, st.tr, st.translateError);
    if (rc == kOk) {
        st.translation = 1;
        return kOk;
    }
    st.translation = -1;
    st.lockRefused = st.session->writeLockRefused;
    st.session->writeLockRefused = false;
    return kError;
}

// True when the statement's own translation checked rights or read
// catalogue facts that may have changed since: the session's rights or
// catalogue generation has moved.
bool rightsMoved(const Statement& st) {
    bool translatable = st.cls.cls == StatementClass::query || st.cls.cls == StatementClass::dml;
    return translatable && !st.givenTranslation && (st.translation == 1 || st.translation == -1) &&
           (st.rightsGeneration != st.session->rightsGeneration ||
            st.catalogueGeneration != st.session->catalogueGeneration);
}

// Drops what the statement's translation made, so that the next execute
// resolves and checks its names again, as a fresh prepare would.
void forgetTranslation(Statement& st) {
    st.stmt.reset();
    st.compiled = false;
    st.translation = 0;
    st.translateError.clear();
    st.tr = Translation{};
    st.merge.reset();
    st.form.reset();
    st.literals.clear();
    st.formOffsets = false;
    st.rightsGeneration = -1;
    st.catalogueGeneration = -1;
}

void copyDiag(const Diag& from, Diag& to) {
    for (const auto& r : from.records) to.records.push_back(r);
    if (from.errorOffset >= 0) to.errorOffset = from.errorOffset;
}

// Where name `n` (of a table or function) starts in the original text, at
// the start of its qualified form; the verb when it is not found.
size_t namePosition(const Statement& st, std::string n) {
    auto dot = n.rfind('.');
    if (dot != std::string::npos) n = n.substr(dot + 1);
    std::string upper = st.text;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t at = n.empty() ? std::string::npos : upper.find(n);
    if (at == std::string::npos) return st.cls.verbOffset;
    while (at > 0 && (upper[at - 1] == '.' || std::isalnum(static_cast<unsigned char>(upper[at - 1])) ||
                      upper[at - 1] == '_' || upper[at - 1] == '"'))
        --at;
    return at;
}

// The translation with its spans in the statement's own text.
Translation& textOffsetsOf(Statement& st) {
    if (st.formOffsets && st.form) textOffsets(*st.form, st.text, st.tr);
    st.formOffsets = false;
    return st.tr;
}

// Where in the original text a failed compile points.
size_t errorPosition(Statement& st, const Diag& d, int sqliteOffset) {
    if (sqliteOffset >= 0) return textOffsetsOf(st).originalOffset(static_cast<size_t>(sqliteOffset));
    // A missing table: point at its name in the text.
    if (!d.empty() && d.firstCode() == code::kTableNotFound) {
        const char* msg = sqlite3_errmsg(st.session->conn.get());
        const char* name = std::strstr(msg, ": ");
        if (name) return namePosition(st, name + 2);
    }
    return st.cls.verbOffset;
}

int fail(Statement& st, Diag& d, size_t offset) {
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return kError;
}

// True when sql[0, end) compiles on its own.
bool endsCompleteStatement(Session& s, const std::string& sql, size_t end) {
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v3(s.conn.get(), sql.data(), static_cast<int>(end), kUserPrepareFlags, &probe, nullptr);
    sqlite3_finalize(probe);
    return rc == SQLITE_OK && probe != nullptr;
}

int compile(Statement& st, Diag& d) {
    if (st.compiled) {
        sqlite3_reset(st.stmt.get());
        sqlite3_clear_bindings(st.stmt.get());
        return kOk;
    }
    if (translateOnce(st) != kOk) {
        copyDiag(st.translateError, d);
        return fail(st, d, st.translateError.errorOffset >= 0 ? static_cast<size_t>(st.translateError.errorOffset)
                                                              : st.cls.verbOffset);
    }
    Session& s = *st.session;
    // A text that names no other schema has none to attach; the rights
    // its names need were checked by its translation.
    if (!st.tr.schemas.empty() && attachSchemas(s, st.tr.schemas, d) != kOk) return fail(st, d, st.cls.verbOffset);
    st.preparedRules = s.rules;
    if (st.form) {
        // A statement compiled from the same translation, under the same rules.
        st.stmt = takePrepared(*st.form, s.rules);
        if (st.stmt.get()) {
            st.compiled = true;
            return kOk;
        }
    }
    const char* tail = nullptr;
    // Compiled under the session's rules, which a recompile meets again.
    unsigned flags = st.tr.engineTables ? kEngineTablePrepareFlags : kUserPrepareFlags;
    int rc = sqlite3_prepare_v3(s.conn.get(), st.tr.sql.data(), static_cast<int>(st.tr.sql.size()),
                                SQLITE_PREPARE_PERSISTENT | flags, st.stmt.out(), &tail);
    if (rc != SQLITE_OK) {
        int off = sqlite3_error_offset(s.conn.get());
        bool syntax = std::strstr(sqlite3_errmsg(s.conn.get()), "syntax error") != nullptr;
        std::string refused;
        raiseStatementSqlite(s, d, rc, &refused);
        st.stmt.reset();
        if (!refused.empty()) return fail(st, d, namePosition(st, refused));
        if (syntax && off > 0 && endsCompleteStatement(s, st.tr.sql, static_cast<size_t>(off))) {
            // The text before the bad word is a whole statement: the rest
            // is too much, as "SQL command not properly ended" says.
            d.records.back() = DiagRecord{code::kNotProperlyEnded, std::string(standardText(code::kNotProperlyEnded))};
        }
        return fail(st, d, errorPosition(st, d, off));
    }
    if (!st.stmt.get()) {
        raise(d, code::kInvalidStatement);
        return fail(st, d, st.cls.verbOffset);
    }
    size_t used = static_cast<size_t>(tail - st.tr.sql.data());
    if (used < st.tr.sql.size() && !onlySpace(std::string_view(st.tr.sql).substr(used))) {
        size_t at = used;
        while (at < st.tr.sql.size() && std::isspace(static_cast<unsigned char>(st.tr.sql[at]))) ++at;
        st.stmt.reset();
        raise(d, code::kNotProperlyEnded);
        return fail(st, d, textOffsetsOf(st).originalOffset(at));
    }
    st.compiled = true;
    return kOk;
}

// `kept` is SQLITE_STATIC for a value that outlives the binding.
int bindValue(sqlite3_stmt* s, int index, const Value& v, sqlite3_destructor_type kept = SQLITE_TRANSIENT) {
    switch (v.type) {
    case SQLITE_INTEGER: return sqlite3_bind_int64(s, index, v.i);
    case SQLITE_FLOAT: return sqlite3_bind_double(s, index, v.d);
    case SQLITE_TEXT:
        if (v.bytes.empty()) return sqlite3_bind_null(s, index);   // '' is NULL
        return sqlite3_bind_text64(s, index, v.bytes.data(), v.bytes.size(), kept, SQLITE_UTF8);
    case SQLITE_BLOB:
        if (v.bytes.empty() && v.tag == ValueTag::none) return sqlite3_bind_null(s, index);
        return sqlite3_bind_blob64(s, index, v.bytes.data(), v.bytes.size(), kept);
    default: return sqlite3_bind_null(s, index);
    }
}

int bindAll(Statement& st, const BindSource& binds, uint32_t iteration, Diag& d) {
    for (size_t slot = 0; slot < st.tr.slotNames.size(); ++slot) {
        Value v;
        int rc = binds.get ? binds.get(binds.ctx, slot, iteration, v, d) : kNoData;
        if (rc == kNoData) {
            raise(d, code::kNotAllBound);
            size_t off = st.cls.verbOffset;
            for (const auto& p : st.tr.placeholders)
                if (p.slot == slot) { off = p.offset; break; }
            return fail(st, d, off);
        }
        if (rc != kOk) return kError;
        if (slot < st.tr.slotTypes.size() &&
            (st.tr.slotTypes[slot] == SqlType::date || st.tr.slotTypes[slot] == SqlType::timestamp) &&
            convertBoundDatetime(*st.session, st.tr.slotTypes[slot] == SqlType::timestamp, v, d) != kOk) {
            size_t off = st.cls.verbOffset;
            for (const auto& p : st.tr.placeholders)
                if (p.slot == slot) { off = p.offset; break; }
            return fail(st, d, off);
        }
        int brc = bindValue(st.stmt.get(), static_cast<int>(slot + 1), v);
        if (brc != SQLITE_OK) return raiseSqlite(d, st.session->conn.get(), brc);
    }
    // The literals the compiled form binds come after the placeholders;
    // their values stay in the statement, unchanged, while it is bound.
    for (size_t j = 0; j < st.literals.size(); ++j) {
        int brc = bindValue(st.stmt.get(), static_cast<int>(st.tr.slotNames.size() + j + 1), st.literals[j],
                            SQLITE_STATIC);
        if (brc != SQLITE_OK) return raiseSqlite(d, st.session->conn.get(), brc);
    }
    return kOk;
}

// Describe of the select list from the declarations.
void describeColumns(Statement& st) {
    sqlite3_stmt* s = st.stmt.get();
    int n = sqlite3_column_count(s);
    st.columns.assign(static_cast<size_t>(n), ColumnInfo{});
    for (int i = 0; i < n; ++i) {
        ColumnInfo& c = st.columns[static_cast<size_t>(i)];
        const char* name = sqlite3_column_name(s, i);
        const char* origin = sqlite3_column_origin_name(s, i);
        const char* table = sqlite3_column_table_name(s, i);
        const char* dbName = sqlite3_column_database_name(s, i);
        const char* decl = sqlite3_column_decltype(s, i);
        std::string nm = name ? name : "";
        bool keep = origin && iequal(origin, nm);
        for (const auto& q : st.tr.quotedNames)
            if (q == nm) keep = true;
        c.name = keep ? nm : serverColumnName(nm);
        c.type = ColumnType{};
        if (decl && typeFromDeclaration(decl, c.type)) {
            // declared
        } else if (st.tr.itemColumns.size() == static_cast<size_t>(n) &&
                   st.tr.itemColumns[static_cast<size_t>(i)].type != 0) {
            // An expression of a declared type (a CAST): described as it.
            c.type = st.tr.itemColumns[static_cast<size_t>(i)];
            c.type.sizeKnown = true;
            c.type.nativeInteger = false;
            c.computed = true;
        } else if (st.tr.itemTypes.size() == static_cast<size_t>(n) &&
                   (st.tr.itemTypes[static_cast<size_t>(i)] == SqlType::number ||
                    st.tr.itemTypes[static_cast<size_t>(i)] == SqlType::native)) {
            // A number expression: its values may be keys (numeric.h); one
            // SQLite computes (ROWNUM, COUNT, LENGTH) is a NUMBER too, rows or none.
            c.type.type = kTypeNumber; c.type.size = 22; c.type.scale = -127; c.type.sizeKnown = true;
            c.computed = true;
        } else if (st.tr.itemTypes.size() == static_cast<size_t>(n) &&
                   st.tr.itemTypes[static_cast<size_t>(i)] == SqlType::date) {
            // A date expression: a sort or a subquery may have lost the
            // values' date mark.
            c.type.type = kTypeDate; c.type.size = 7; c.type.sizeKnown = true;
            c.computed = true;
        } else {
            c.type.type = 0;   // unknown until a value is seen
            c.computed = true;
        }
        if (origin && table && dbName) {
            int notNull = 0, pk = 0, autoinc = 0;
            const char *dt = nullptr, *coll = nullptr;
            if (sqlite3_table_column_metadata(st.session->conn.get(), dbName, table, origin, &dt, &coll, &notNull, &pk,
                                              &autoinc) == SQLITE_OK)
                c.nullable = !notNull && !pk;
        }
    }
}

bool needsMeasuring(const Statement& st) {
    for (const auto& c : st.columns)
        if (c.type.type == 0 || !c.type.sizeKnown) return true;
    return false;
}

// Column i of the current row as a value of its own.  Its bytes are a
// copy, which memory may not hold: std::bad_alloc, which the read-ahead
// turns into ZDL-04030.
Value valueOf(sqlite3_stmt* s, int i) {
    Value v;
    v.type = sqlite3_column_type(s, i);
    switch (v.type) {
    case SQLITE_INTEGER: v.i = sqlite3_column_int64(s, i); break;
    case SQLITE_FLOAT: v.d = sqlite3_column_double(s, i); break;
    case SQLITE_TEXT: {
        const unsigned char* t = sqlite3_column_text(s, i);
        v.bytes.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, i)));
        break;
    }
    case SQLITE_BLOB: {
        const void* b = sqlite3_column_blob(s, i);
        v.bytes.assign(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(s, i)));
        break;
    }
    default: break;
    }
    v.subtype = sqlite3_value_subtype(sqlite3_column_value(s, i));
    return v;
}

// True when item i is of a type the generator could not tell (a column of
// a subquery) and every value read ahead is a DATE in its stored form: a
// sort has taken the values' date mark, not their being dates.
bool undeclaredDates(const Statement& st, size_t i) {
    if (st.tr.itemTypes.size() != st.columns.size() || st.tr.itemTypes[i] != SqlType::unknown) return false;
    bool any = false;
    for (const auto& row : st.lookahead) {
        const Value& v = row[i];
        if (v.type == SQLITE_NULL) continue;
        if (v.type != SQLITE_TEXT || !isStoredDateText(v.bytes)) return false;
        any = true;
    }
    return any;
}

// The timestamp type of item i when the generator typed it TIMESTAMP and
// every value read ahead is one in its stored form (a sort has taken their
// mark); 0 otherwise.
uint16_t undeclaredTimestamps(const Statement& st, size_t i) {
    if (st.tr.itemTypes.size() != st.columns.size() || st.tr.itemTypes[i] != SqlType::timestamp) return 0;
    bool any = false, zone = false;
    for (const auto& row : st.lookahead) {
        const Value& v = row[i];
        if (v.type == SQLITE_NULL) continue;
        bool z = false;
        if (v.type != SQLITE_TEXT || !isStoredTimestampText(v.bytes, z)) return 0;
        any = true;
        zone = zone || z;
    }
    return any ? (zone ? kTypeTimestampTz : kTypeTimestamp) : 0;
}

// Types and sizes of the undeclared items, from the rows read ahead.
void measure(Statement& st, bool complete) {
    for (size_t i = 0; i < st.columns.size(); ++i) {
        ColumnType& t = st.columns[i].type;
        bool unknownType = t.type == 0;
        size_t longest = 0;
        const Value* first = nullptr;
        for (const auto& row : st.lookahead) {
            const Value& v = row[i];
            if (v.type == SQLITE_NULL || (v.type == SQLITE_TEXT && v.bytes.empty())) continue;
            if (!first) first = &v;
            size_t len = v.type == SQLITE_TEXT || v.type == SQLITE_BLOB ? v.bytes.size() : 0;
            if (len > longest) longest = len;
        }
        if (unknownType) {
            t = ColumnType{};
            if (!first) {
                t.type = kTypeVarchar2;
            } else if (first->type == SQLITE_INTEGER || first->type == SQLITE_FLOAT) {
                t.type = kTypeNumber; t.size = 22; t.scale = -127; t.sizeKnown = true;
            } else if (first->subtype == kSubtypeDate || undeclaredDates(st, i)) {
                t.type = kTypeDate; t.size = 7; t.sizeKnown = true;
            } else if (first->subtype == kSubtypeTimestamp || undeclaredTimestamps(st, i) == kTypeTimestamp) {
                t.type = kTypeTimestamp; t.size = 11; t.sizeKnown = true;
            } else if (first->subtype == kSubtypeTimestampTz || undeclaredTimestamps(st, i) == kTypeTimestampTz) {
                t.type = kTypeTimestampTz; t.size = 13; t.sizeKnown = true;
            } else if (first->type == SQLITE_BLOB && first->subtype == kSubtypeNumber) {
                t.type = kTypeNumber; t.size = 22; t.scale = -127; t.sizeKnown = true;
            } else if (first->type == SQLITE_BLOB) {
                t.type = kTypeRaw;
            } else {
                t.type = kTypeVarchar2;
            }
        }
        if (!t.sizeKnown) {
            uint32_t size = static_cast<uint32_t>(longest > kMaxVarchar2 ? kMaxVarchar2 : longest);
            if (!complete && size < kDefaultTextSize) size = kDefaultTextSize;
            t.size = size;
            t.sizeKnown = true;
        }
    }
}

int stepError(Statement& st, int rc, Diag& d) {
    raiseStatementSqlite(*st.session, d, rc);
    st.finished = true;
    st.pendingRow = false;
    sqlite3_reset(st.stmt.get());
    return kError;
}

// The hidden columns of CURSOR(...) items leave the select list, and each
// such item is described as a cursor.
void describeCursorItems(Statement& st) {
    const Translation& tr = st.tr;
    if (tr.cursorItems.empty() || tr.hiddenColumns > st.columns.size()) return;
    size_t visible = st.columns.size() - tr.hiddenColumns;
    st.columns.resize(visible);
    for (const CursorItem& item : tr.cursorItems) {
        if (item.fromEnd >= visible) continue;
        ColumnInfo& c = st.columns[visible - 1 - item.fromEnd];
        c.type = ColumnType{};
        c.type.type = kTypeCursor;
        c.type.size = kCursorTextSize;
        c.type.sizeKnown = true;
        c.computed = false;
    }
}

// A select item that is a bind alone is described as the bind declares
// it: its type, and the most it may hold rather than what it holds now.
void describeBindItems(Statement& st, const BindSource& binds) {
    const auto& items = st.tr.itemBinds;
    if (!binds.declared || items.size() != st.columns.size()) return;
    for (size_t i = 0; i < items.size(); ++i) {
        ColumnType t;
        if (items[i] == 0 || !binds.declared(binds.ctx, items[i] - 1, t)) continue;
        t.sizeKnown = true;
        st.columns[i].type = t;
    }
}

int cursorBind(void* ctx, size_t slot, uint32_t, Value& out, Diag&) {
    auto* values = static_cast<std::vector<Value>*>(ctx);
    if (slot >= values->size()) return kNoData;
    out = (*values)[slot];
    return kOk;
}

int executeQuery(Statement& st, const BindSource& binds, uint32_t mode, Diag& d) {
    if (compile(st, d) != kOk) return kError;
    if (bindAll(st, binds, 0, d) != kOk) return kError;
    describeColumns(st);
    describeCursorItems(st);
    describeBindItems(st, binds);
    st.executed = true;
    if (mode & kExecDescribeOnly) {
        st.finished = true;
        measure(st, false);
        return kOk;
    }
    st.finished = false;
    int rc = sqlite3_step(st.stmt.get());
    if (rc == SQLITE_DONE) {
        st.finished = true;
        sqlite3_reset(st.stmt.get());
    } else if (rc == SQLITE_ROW) {
        st.pendingRow = true;
    } else {
        return stepError(st, rc, d);
    }
    if (!needsMeasuring(st)) return kOk;
    // Read ahead to measure the undeclared items.
    size_t bytes = 0;
    int n = sqlite3_column_count(st.stmt.get());
    while (st.pendingRow && st.lookahead.size() < kLookaheadRows && bytes < kLookaheadBytes) {
        try {
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                row.push_back(valueOf(st.stmt.get(), i));
                bytes += row.back().bytes.size() + sizeof(Value);
            }
            st.lookahead.push_back(std::move(row));
        } catch (const std::bad_alloc&) {
            st.lookahead.clear();
            return stepError(st, SQLITE_NOMEM, d);
        }
        rc = sqlite3_step(st.stmt.get());
        if (rc == SQLITE_DONE) {
            st.pendingRow = false;
            st.finished = true;
            sqlite3_reset(st.stmt.get());
        } else if (rc != SQLITE_ROW) {
            st.lookahead.clear();
            return stepError(st, rc, d);
        }
    }
    measure(st, st.finished);
    return kOk;
}

enum class Savepoint { take, release, rollback };

// The savepoint of each DML statement, its statements prepared once per
// session.
int execSavepoint(Session& s, Savepoint step, Diag& d) {
    static constexpr const char* kSql[] = {"SAVEPOINT ZDL_STATEMENT", "RELEASE ZDL_STATEMENT",
                                           "ROLLBACK TO ZDL_STATEMENT"};
    SqlRulesScope engine(s, SqlRules::engine);
    SqliteStmt& q = s.statementSavepoint[static_cast<int>(step)];
    if (!q.get() && prepareInternal(s.conn.get(), kSql[static_cast<int>(step)], q, d) != kOk) return kError;
    int rc = sqlite3_step(q.get());
    sqlite3_reset(q.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return raiseSqlite(d, s.conn.get(), rc);
    return kOk;
}

int executeDml(Statement& st, const BindSource& binds, uint32_t iterations, uint32_t mode, Diag& d) {
    if (compile(st, d) != kOk) return kError;
    Session& s = *st.session;
    if (beginTransaction(s, d) != kOk) return kError;
    st.executed = true;
    if (iterations == 0) iterations = 1;
    for (uint32_t it = 0; it < iterations; ++it) {
        if (execSavepoint(s, Savepoint::take, d) != kOk) return kError;
        sqlite3_reset(st.stmt.get());
        int rc = SQLITE_OK;
        // Whatever fails between the savepoint and its release, memory
        // running out included, undoes this statement alone.
        try {
            if (bindAll(st, binds, it, d) != kOk) {
                rc = SQLITE_ERROR;
            } else {
                // A break stops the write without ending the transaction.
                WriteStep writing(s);
                while ((rc = sqlite3_step(st.stmt.get())) == SQLITE_ROW) {
                }
            }
        } catch (const std::bad_alloc&) {
            rc = SQLITE_NOMEM;
        }
        if (rc != SQLITE_DONE) {
            if (rc == SQLITE_NOMEM && d.empty()) raise(d, code::kOutOfMemory);
            else if (rc != SQLITE_ERROR || d.empty()) raiseStatementSqlite(s, d, rc);
            sqlite3_reset(st.stmt.get());
            // The failed statement alone is undone; the transaction goes on.
            Diag ignored;
            execSavepoint(s, Savepoint::rollback, ignored);
            execSavepoint(s, Savepoint::release, ignored);
            // Unless SQLite has ended it (an interrupt of a write that
            // built nothing after a break, stops.h).
            if (sqlite3_get_autocommit(s.conn.get())) s.inTransaction = s.userSavepoints = false;
            return kError;
        }
        st.rowCount += static_cast<uint64_t>(sqlite3_changes64(s.conn.get()));
        sqlite3_reset(st.stmt.get());
        if (execSavepoint(s, Savepoint::release, d) != kOk) return kError;
    }
    if (mode & kExecCommitOnSuccess) return commitTransaction(s, d);
    return kOk;
}

int executeDdl(Statement& st, Diag& d) {
    Session& s = *st.session;
    if (!handlesDefinition(st.cls.commandType) && translateOnce(st) == kOk && !st.tr.placeholders.empty()) {
        raise(d, code::kBindInDdl);
        return fail(st, d, st.tr.placeholders.front().offset);
    }
    // A definition ends the transaction before it, as the server does.
    if (commitTransaction(s, d) != kOk) return kError;
    st.executed = true;
    if (!handlesDefinition(st.cls.commandType)) return kOk;   // COMMENT ON: kept nowhere
    int rc = runDefinition(st, d);
    if (rc == kError) return fail(st, d, d.errorOffset >= 0 ? static_cast<size_t>(d.errorOffset) : st.cls.verbOffset);
    return rc;
}

}  // namespace

namespace {

// A schema name quoted for the SQL text: names of attached schemas cannot
// be bound.
std::string quotedSchema(const std::string& db) {
    std::string out = "\"";
    for (char c : db) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
    return out;
}

}  // namespace

std::string schemaObjectType(Session& s, const std::string& db, const std::string& name) {
    if (name.find('\0') != std::string::npos) return {};
    // The dictionary's views are SYS's, made in the connection's temporary
    // schema when first named (dictionary.h).
    if (dictionarySchemaOf(s, db, name) == kDictionaryViewSchema) return "view";
    sqlite3* c = s.conn.get();
    SqlRulesScope engine(s, SqlRules::engine);
    // A table is told by SQLite's schema of the file once that is brought
    // up to the file's (a statement that reads the file does it, and takes
    // the same read view as the pragma below): the pragma first works out
    // the columns of every view of the schema, the most of a first
    // statement's cost in a schema of many views (SYS).  No schema file
    // holds a virtual table (the rules refuse them); SQLite's own tables
    // go the pragma's way.
    if (name.size() < 7 || sqlite3_strnicmp(name.c_str(), "sqlite_", 7) != 0) {
        std::string verify = "SELECT 1 FROM " + quotedSchema(db) + ".sqlite_schema WHERE 0";
        SqliteStmt v;
        if (sqlite3_prepare_v2(c, verify.c_str(), static_cast<int>(verify.size()), v.out(), nullptr) != SQLITE_OK ||
            sqlite3_step(v.get()) != SQLITE_DONE)
            return {};
        v.reset();
        if (sqlite3_table_column_metadata(c, db.c_str(), name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) == SQLITE_OK)
            return "table";
    }
    // The table-valued pragma_table_list reads every attached file whatever
    // its WHERE says; the pragma named with its schema reads that one only.
    // Neither name can be bound there: both go in quoted.
    std::string sql = "PRAGMA " + quotedSchema(db) + ".table_list('";
    for (char ch : name) {
        sql.push_back(ch);
        if (ch == '\'') sql.push_back('\'');
    }
    sql += "')";
    SqliteStmt q;
    if (sqlite3_prepare_v2(c, sql.c_str(), static_cast<int>(sql.size()), q.out(), nullptr) != SQLITE_OK ||
        sqlite3_step(q.get()) != SQLITE_ROW)
        return {};
    return columnText(q.get(), 2);
}

bool locateObject(Session& s, const std::string& object, std::string& owner) {
    SqlRulesScope engine(s, SqlRules::engine);
    if (catalogHas(s, "main", object)) owner = s.user();
    else if (s.user() != kSysSchema && catalogHas(s, kSysSchema, object)) owner = kSysSchema;
    else return false;
    return true;
}

// Made before SQLite compiles anything: SQLite's authorizer sees no column
// read for COUNT(*), so it alone would let a row count of any reachable
// table out.
int32_t objectNameAccess(Session& s, const std::string& schema, const std::string& object, const char* privilege) {
    std::string owner = schema;
    // A database that is not open has its fixed views and nothing else.
    if (owner.empty() && !locateObject(s, object, owner))
        return s.instance.fixedOnly ? code::kDatabaseNotOpen : code::kTableNotFound;
    if (s.instance.fixedOnly && owner != s.user() && owner != kSysSchema) return code::kDatabaseNotOpen;
    return objectAccess(s, owner, object, privilege);
}

namespace {

int prepareOne(Session& s, std::string_view text, std::unique_ptr<Statement>& out) {
    auto st = std::make_unique<Statement>();
    st->session = &s;
    // A text handed over with its terminating NUL counted loses it.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    st->text.assign(text);
    st->cls = classify(st->text);
    out = std::move(st);
    return kOk;
}

int placeholdersOf(Statement& st, Diag& d) {
    bool translatable = st.cls.cls == StatementClass::query || st.cls.cls == StatementClass::dml ||
                        st.cls.cls == StatementClass::ddl;
    if (translatable) {
        if (translateOnce(st) == kOk) return kOk;
        // A text that does not translate still has its placeholders.
    }
    if (st.translation == 0 || st.translation == -1) {
        Translation t;
        if (scanPlaceholders(st.text, t, d) != kOk) return kError;
        if (st.translation == 0) {
            st.tr = std::move(t);
            st.translation = 2;   // placeholders only
        } else {
            st.tr.placeholders = t.placeholders;
            st.tr.slotNames = t.slotNames;
        }
    }
    return kOk;
}

// The engine's entry points run under this guard: a C++ exception must not
// leave the engine (its caller is C code, the call interface).  Memory
// running out is ZDL-04030 and any other exception ZDL-00600; the
// statement is closed and the session goes on.
template <class Call>
int guarded(Statement* st, Diag& d, Call&& call) noexcept {
    int32_t failed = 0;
    char what[160] = "an unexpected condition";
    try {
        return call();
    } catch (const std::bad_alloc&) {
        failed = code::kOutOfMemory;
    } catch (const std::exception& e) {
        failed = code::kInternal;
        std::snprintf(what, sizeof what, "%s", e.what());
    } catch (...) {
        failed = code::kInternal;
    }
    try {
        if (st) closeCursor(*st);
        if (failed == code::kOutOfMemory) raise(d, failed);
        else raise(d, failed, what);
    } catch (...) {
        // Not even the record fits: the status alone tells.
    }
    return kError;
}

// After a definition: the dictionary follows it, and the catalogue
// generation moves, so that every session (this one at once) reads the
// catalogue afresh.  The definition has committed before: another session
// may translate under the old number until the bump commits, as it could
// between its own translation and execution before.
void definitionMade(Session& s) {
    dictionaryChanged(s);
    forgetCatalogueFacts(s);
    Diag ignored;
    bumpCatalogueGeneration(s.db->sys.get(), ignored);
}

int runStatement(Statement& st, const BindSource& binds, uint32_t iterations, uint32_t mode, Diag& d) {
    Session& s = *st.session;
    closeCursor(st);
    st.implicitResults.clear();
    st.rowCount = 0;
    st.errorOffset = 0;
    st.executed = false;
    // What the instance lets the session do now (instance.h).
    if (admitStatement(st, d) != kOk) return kError;
    if (s.logon.preliminary || !s.conn.get()) return raise(d, code::kNotAvailable);
    // Rights as the catalogue has them now, for this statement's every check.
    if (refreshRights(s, d) != kOk) return kError;
    if (rightsMoved(st)) forgetTranslation(st);
    st.rightsGeneration = s.rightsGeneration;   // what this execute is checked under
    bool users = !st.internal && !st.givenTranslation;
    if (users && (st.cls.cls == StatementClass::query || st.cls.cls == StatementClass::dml)) freshStatementView(s);
    startStatementClock(s);
    switch (st.cls.cls) {
    case StatementClass::query: return executeQuery(st, binds, mode, d);
    case StatementClass::dml:
        if (st.cls.commandType == 189) {
            if (translateOnce(st) != kOk) {
                copyDiag(st.translateError, d);
                return fail(st, d, st.translateError.errorOffset >= 0 ? static_cast<size_t>(st.translateError.errorOffset)
                                                                      : st.cls.verbOffset);
            }
            return executeMerge(st, binds, iterations, mode, d);
        }
        return executeDml(st, binds, iterations, mode, d);
    case StatementClass::ddl: {
        if (checkDefinitionPrivilege(st, d) != kOk) return kError;
        int rc = executeDdl(st, d);
        if (rc == kOk || rc == kSuccessWithInfo) definitionMade(s);
        return rc;
    }
    case StatementClass::explain: st.executed = true; return runExplainPlan(st, binds, d);
    case StatementClass::transaction: st.executed = true; return runTransactionControl(st, d);
    case StatementClass::alterSession: st.executed = true; return runAlterSession(st, d);
    case StatementClass::userAdmin: st.executed = true; return runUserAdmin(st, d);
    case StatementClass::instance: st.executed = true; return runInstanceStatement(st, d);
    case StatementClass::objectDdl: {
        st.executed = true;
        if (checkDefinitionPrivilege(st, d) != kOk) return kError;
        int rc = runObjectDdl(st, d);
        if (rc == kOk) definitionMade(s);
        return rc;
    }
    case StatementClass::block: {
        if (statementPlaceholders(st, d) != kOk) return kError;
        st.executed = true;
        if (checkDefinitionPrivilege(st, d) != kOk) return kError;
        int rc = runBlock(st, binds, d);
        if (definesUnit(st.cls.commandType)) definitionMade(s);   // a failed compile stores the unit too
        if (rc == kOk && (mode & kExecCommitOnSuccess)) return commitTransaction(s, d);
        return rc;
    }
    case StatementClass::unsupported: {
        std::string what;
        for (char c : st.text.substr(st.cls.verbOffset, 40)) {
            if (c == '\n' || c == '(' || c == ';') break;
            what.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        while (!what.empty() && what.back() == ' ') what.pop_back();
        raise(d, code::kUnimplemented, what);
        return fail(st, d, st.cls.verbOffset);
    }
    case StatementClass::empty:
    case StatementClass::unknown:
    default:
        raise(d, code::kInvalidStatement);
        return fail(st, d, st.cls.verbOffset);
    }
}

int nextRow(Statement& st, Diag& d) {
    if (!st.executed || st.cls.cls != StatementClass::query) return raise(d, code::kFetchOutOfSequence);
    if (!st.lookahead.empty()) {
        st.current = std::move(st.lookahead.front());
        st.lookahead.pop_front();
        st.currentFromBuffer = true;
        ++st.rowCount;
        return kOk;
    }
    st.currentFromBuffer = false;
    if (st.pendingRow) {
        st.pendingRow = false;
        ++st.rowCount;
        return kOk;
    }
    if (st.finished) return kNoData;
    int rc = sqlite3_step(st.stmt.get());
    if (rc == SQLITE_ROW) {
        ++st.rowCount;
        return kOk;
    }
    return stepEnded(st, rc, d);
}

int recheckHeldCursor(Statement& st, Diag& d) {
    Session& s = *st.session;
    Diag why;
    int rc = kOk;
    auto sinceRead = std::chrono::steady_clock::now() - s.rightsReadAt;
    if (s.killed || sinceRead >= std::chrono::milliseconds(kHeldCursorRecheckMs)) rc = refreshRights(s, why);
    if (rc == kOk && st.rightsGeneration != s.rightsGeneration && !st.internal) {
        // What the text names, resolved and checked as now; the cursor
        // itself goes on reading what it was compiled to read.
        CatalogContext cx{st.session, nullptr};
        Catalog catalog{&cx, catalogColumns, catalogSynonym, catalogAccess};
        withObjectTypes(catalog);
        TranslateOptions o;
        o.catalog = &catalog;
        o.sessionUser = s.user();
        o.cls = st.cls.cls;
        o.commandType = st.cls.commandType;
        Translation fresh;
        rc = translate(st.text, o, fresh, why);
        if (rc == kOk) st.rightsGeneration = s.rightsGeneration;
    }
    if (rc == kOk) return kOk;
    closeCursor(st);
    st.executed = false;
    copyDiag(why, d);
    return kError;
}

}  // namespace

Statement::~Statement() {
    if (form && stmt.get() && compiled) givePrepared(*form, std::move(stmt), preparedRules);
}

int prepareStatement(Session& s, std::string_view text, std::unique_ptr<Statement>& out, Diag& d) {
    return guarded(nullptr, d, [&] { return prepareOne(s, text, out); });
}

int statementPlaceholders(Statement& st, Diag& d) {
    return guarded(&st, d, [&] { return placeholdersOf(st, d); });
}

int executeStatement(Statement& st, const BindSource& binds, uint32_t iterations, uint32_t mode, Diag& d) {
    int rc = guarded(&st, d, [&] { return runStatement(st, binds, iterations, mode, d); });

    // A translation that failed for a lock it could not have then is made
    // again at the next execute, when the lock may be free.
    if (st.lockRefused) {
        forgetTranslation(st);
        st.lockRefused = false;
    }
    return rc;
}

const Translation* statementTranslation(Statement& st, Diag& d) {
    const Translation* out = nullptr;
    guarded(&st, d, [&] {
        if (translateOnce(st) != kOk) {
            copyDiag(st.translateError, d);
            return fail(st, d, st.translateError.errorOffset >= 0 ? static_cast<size_t>(st.translateError.errorOffset)
                                                                  : st.cls.verbOffset);
        }
        out = &textOffsetsOf(st);
        return kOk;
    });
    return out;
}

int fetchRow(Statement& st, Diag& d) {
    return guarded(&st, d, [&] { return nextRow(st, d); });
}

int checkHeldCursor(Statement& st, Diag& d) {
    return guarded(&st, d, [&] { return recheckHeldCursor(st, d); });
}


int stepEnded(Statement& st, int rc, Diag& d) {
    if (rc == SQLITE_DONE) {
        st.finished = true;
        sqlite3_reset(st.stmt.get());
        return kNoData;
    }
    return stepError(st, rc, d);
}

void currentCell(const Statement& st, size_t column, Cell& out) {
    out = Cell{};
    if (st.currentFromBuffer) {
        if (column >= st.current.size()) return;
        const Value& v = st.current[column];
        out.type = v.type;
        out.i = v.i;
        out.d = v.d;
        out.p = v.bytes.data();
        out.n = v.bytes.size();
        out.subtype = v.subtype;
        return;
    }
    // The column's value is read in place: one lookup of the column instead
    // of one per call.  A session's connection is used by one thread at a
    // time, so the value needs no protection of its own.
    sqlite3_value* v = sqlite3_column_value(st.stmt.get(), static_cast<int>(column));
    out.type = sqlite3_value_type(v);
    switch (out.type) {
    case SQLITE_INTEGER: out.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: out.d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        out.p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        out.n = static_cast<size_t>(sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB:
        out.p = static_cast<const char*>(sqlite3_value_blob(v));
        out.n = static_cast<size_t>(sqlite3_value_bytes(v));
        break;
    default: break;
    }
    // Only an expression can carry a date mark.
    if (column < st.columns.size() && st.columns[column].computed) out.subtype = sqlite3_value_subtype(v);
}

int openCursorItem(Statement& parent, size_t column, std::unique_ptr<Statement>& out, Diag& d) {
    const Translation& tr = parent.tr;
    size_t visible = parent.columns.size();
    const CursorItem* item = nullptr;
    for (const CursorItem& c : tr.cursorItems)
        if (c.fromEnd < visible && visible - 1 - c.fromEnd == column) item = &c;
    if (!item || !item->query || !parent.executed) return raise(d, code::kFetchOutOfSequence);
    // The outer values are taken now: the nested query binds them at once.
    std::vector<Value> values;
    values.reserve(item->refColumns.size());
    for (size_t ref : item->refColumns) {
        Cell c;
        currentCell(parent, visible + ref, c);
        Value v;
        v.type = c.type;
        v.i = c.i;
        v.d = c.d;
        if (c.p) v.bytes.assign(c.p, c.n);
        v.subtype = c.subtype;
        values.push_back(std::move(v));
    }
    auto st = std::make_unique<Statement>();
    st->session = parent.session;
    st->text = parent.text;
    st->cls = parent.cls;
    st->tr = *item->query;
    st->translation = 1;
    st->givenTranslation = true;
    BindSource src{&values, cursorBind, nullptr};
    if (executeStatement(*st, src, 1, 0, d) != kOk) return kError;
    out = std::move(st);
    return kOk;
}

void closeCursor(Statement& st) {
    st.lookahead.clear();
    st.current.clear();
    st.currentFromBuffer = false;
    st.pendingRow = false;
    st.finished = true;
    if (st.stmt.get()) sqlite3_reset(st.stmt.get());
}

std::string sqlId(std::string_view text) {
    // 64-bit FNV-1a of the text, written in 13 base-32 digits.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static constexpr char digits[] = "0123456789abcdfghjkmnpqrstuvwxyz";
    std::string out(13, '0');
    for (int i = 12; i >= 0; --i) {
        out[static_cast<size_t>(i)] = digits[h & 31];
        h >>= 5;
    }
    return out;
}

}  // namespace zeng
