// XMLQUERY and the zdl_xmltable table of XMLTABLE; see xmltable.h.
#include "engine/xmltable.h"

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/xquery.h"

namespace zeng {
namespace {

// XMLQUERY(query [, context]): NULL for a NULL query or an empty result.
void fnXmlQuery(sqlite3_context* c, int n, sqlite3_value** v) {
    if (sqlfn::isNull(v[0])) return sqlite3_result_null(c);
    std::string query(sqlfn::textOf(v[0]));
    std::string context;
    // One callback serves both registered forms, so v[1] may be read only when n says it is there;
    // a NULL context counts as none given.
    bool hasContext = n > 1 && !sqlfn::isNull(v[1]);
    if (hasContext) context.assign(sqlfn::textOf(v[1]));
    Diag d;
    std::string text;
    bool empty = true;
    if (evaluateXQueryText(query, hasContext ? &context : nullptr, text, empty, d) != kOk) {
        // evaluateXQueryText has raised into `d` when it fails, so there is a first record to
        // format.
        std::string msg = formatRecord(d.records.front());
        sqlite3_result_error(c, msg.c_str(), static_cast<int>(msg.size()));
        return;
    }
    sqlfn::resultText(c, text);
}

// --- zdl_xmltable ----------------------------------------------------------------

struct XmlTable {
    // SQLite sees only `base`; it must stay the first member, because the callbacks cast the base
    // pointer back to the whole struct.
    sqlite3_vtab base;
    Session* session;
};

// One scan of the table: xmlFilter computes the whole result into `items`, and `row` then walks
// over it.
struct XmlCursor {
    sqlite3_vtab_cursor base;
    std::vector<std::string> items;
    size_t row = 0;
};

// These follow the column order of the CREATE TABLE text in xmlConnect; the two must change
// together.
enum : int { kColumnValue = 0, kQueryArgument = 1, kContextArgument = 2 };

int xmlConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* session = static_cast<Session*>(aux);
    // The scope lasts until the function returns, so it covers the CREATE TABLE text that SQLite
    // parses in the next call.
    SqlRulesScope engine(*session, SqlRules::engine);
    // SQLite takes the values of a table-valued call as equality constraints on the hidden
    // columns, in order: the first is `query`, the second `context`.
    int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(COLUMN_VALUE CLOB, query HIDDEN, context HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new (std::nothrow) XmlTable{};
    if (!t) return SQLITE_NOMEM;
    t->session = session;
    *out = &t->base;
    return SQLITE_OK;
}

int xmlDisconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<XmlTable*>(v);
    return SQLITE_OK;
}

// The query is required; the context is not.  idxNum: bit 0 the query,
// bit 1 the context, in the order of the arguments SQLite passes.
int xmlBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    // -1 means no constraint on that column was found.
    int query = -1, context = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (c.iColumn == kQueryArgument) {
            // An unusable constraint means the argument's value is not yet known in this join
            // order; SQLITE_CONSTRAINT makes the planner try another order.
            if (!c.usable) return SQLITE_CONSTRAINT;
            query = i;
        } else if (c.iColumn == kContextArgument) {
            if (!c.usable) return SQLITE_CONSTRAINT;
            context = i;
        }
    }
    if (query < 0) return SQLITE_CONSTRAINT;
    // argvIndex counts from 1 and is the place of the value in xmlFilter's argv. With both
    // arguments the query gets 1, the context 2, and idxNum ends as 1 | 2 = 3.
    int next = 1;
    info->aConstraintUsage[query].argvIndex = next++;
    // SQLite must not check the equality again: xmlColumn sets no value for the hidden columns, so
    // the comparison would be with NULL and drop the rows.
    info->aConstraintUsage[query].omit = 1;
    info->idxNum = 1;
    if (context >= 0) {
        info->aConstraintUsage[context].argvIndex = next++;
        info->aConstraintUsage[context].omit = 1;
        info->idxNum |= 2;
    }
    info->estimatedCost = 1000;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int xmlOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) XmlCursor{};
    if (!c) return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int xmlClose(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<XmlCursor*>(c);
    return SQLITE_OK;
}

int failTable(sqlite3_vtab_cursor* cur, const Diag& d) {
    // SQLite owns zErrMsg and frees it with sqlite3_free, so an older message is released first
    // and the new one comes from sqlite3_mprintf.
    sqlite3_free(cur->pVtab->zErrMsg);
    cur->pVtab->zErrMsg = sqlite3_mprintf("%s", formatRecord(d.records.front()).c_str());
    return SQLITE_ERROR;
}

int xmlFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<XmlCursor*>(cur);
    // SQLite is C code, so no C++ exception may leave a callback; one thrown here becomes
    // SQLITE_NOMEM.
    try {
        // SQLite may filter the same cursor again, as for the inner table of a join, so the former
        // scan's rows and position go first.
        c->items.clear();
        c->row = 0;
        // A NULL query gives a table without rows: `items` is empty and xmlEof is true at once.
        if (argc < 1 || sqlfn::isNull(argv[0])) return SQLITE_OK;
        std::string query(sqlfn::textOf(argv[0]));
        std::string context;
        bool hasContext = (idxNum & 2) && argc > 1 && !sqlfn::isNull(argv[1]);
        if (hasContext) context.assign(sqlfn::textOf(argv[1]));
        Diag d;
        if (evaluateXQuery(query, hasContext ? &context : nullptr, c->items, d) != kOk) return failTable(cur, d);
        return SQLITE_OK;
    } catch (...) {
        return SQLITE_NOMEM;
    }
}

int xmlNext(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<XmlCursor*>(cur)->row;
    return SQLITE_OK;
}

int xmlEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<XmlCursor*>(cur);
    return c->row >= c->items.size();
}

int xmlColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<XmlCursor*>(cur);
    // The hidden columns are left without a result, which SQLite reads as NULL.
    if (i != kColumnValue) return SQLITE_OK;
    const std::string& item = c->items[c->row];
    // An empty text is NULL in the dialect, as in textValue. Other text is copied by
    // SQLITE_TRANSIENT, since the next xmlFilter clears `items`.
    if (item.empty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, item.data(), static_cast<int>(item.size()), SQLITE_TRANSIENT);
    return SQLITE_OK;
}

int xmlRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(reinterpret_cast<XmlCursor*>(cur)->row);
    return SQLITE_OK;
}

sqlite3_module xmlModule() {
    // xCreate stays null, which makes the table usable by its name alone and not through CREATE
    // VIRTUAL TABLE.
    sqlite3_module m{};
    m.xConnect = xmlConnect;
    m.xBestIndex = xmlBestIndex;
    m.xDisconnect = xmlDisconnect;
    m.xDestroy = xmlDisconnect;
    m.xOpen = xmlOpen;
    m.xClose = xmlClose;
    m.xFilter = xmlFilter;
    m.xNext = xmlNext;
    m.xEof = xmlEof;
    m.xColumn = xmlColumn;
    m.xRowid = xmlRowid;
    return m;
}

// SQLite keeps the pointer to the module, so the module has to live as long as the connections
// that use it.
const sqlite3_module kXmlModule = xmlModule();

}  // namespace

int registerXmlFunctions(Session& s, Diag& d) {
    for (int args : {1, 2}) {
        sqlfn::Callbacks cb;
        cb.data = &s;
        cb.scalar = fnXmlQuery;
        int rc = sqlfn::createFunction(s.conn.get(), "XMLQUERY", args, SQLITE_UTF8 | SQLITE_INNOCUOUS, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    }
    // The session arrives as `aux` in xmlConnect. No destructor is given, so SQLite does not free
    // it, and it must outlive its use by the table.
    int rc = sqlite3_create_module_v2(s.conn.get(), "zdl_xmltable", &kXmlModule, &s, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc, "XMLTABLE");
    return kOk;
}

bool isXmlFunction(const char* name) { return name && sqlite3_stricmp(name, "XMLQUERY") == 0; }

}  // namespace zeng
