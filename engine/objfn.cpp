// The object functions of the generated SQL; see objfn.h.
#include "engine/objfn.h"

#include "engine/codes.h"
#include "engine/ddlcons.h"
#include "engine/grants.h"
#include "engine/kavel/kavel.h"
#include "engine/kavel/kvlexec.h"
#include "engine/numeric.h"
#include "engine/objconv.h"
#include "engine/objtype.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/xmllib.h"

namespace zeng {
namespace {

using sqlfn::resultError;
using sqlfn::sessionOf;

// Copies the bytes, so the Value stays usable after SQLite has moved on from its own. NULL leaves
// just the type and subtype set.
Value valueOf(sqlite3_value* v) {
    Value out;
    out.type = sqlite3_value_type(v);
    switch (out.type) {
    case SQLITE_INTEGER: out.i = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: out.d = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* p = out.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
        // SQLite may return a null pointer for a value of no bytes; the empty literal gives assign
        // a valid one.
        out.bytes.assign(static_cast<const char*>(p ? p : ""), static_cast<size_t>(sqlite3_value_bytes(v)));
        break;
    }
    default: break;
    }
    // Kept because toElement recognises a number key by its subtype.
    out.subtype = sqlite3_value_subtype(v);
    return out;
}

void result(sqlite3_context* c, const Value& v) {
    switch (v.type) {
    case SQLITE_INTEGER: sqlite3_result_int64(c, v.i); break;
    case SQLITE_FLOAT: sqlite3_result_double(c, v.d); break;
    case SQLITE_TEXT:
        // Empty text leaves as NULL, while an empty BLOB stays a BLOB.
        if (v.bytes.empty()) return sqlite3_result_null(c);
        sqlite3_result_text(c, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SQLITE_BLOB:
        sqlite3_result_blob(c, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    default: sqlite3_result_null(c); return;
    }
    // This must follow the value, since setting a result clears the subtype.
    if (v.subtype) sqlite3_result_subtype(c, v.subtype);
}

void resultDiag(sqlite3_context* c, const Diag& d) {
    // A failure that left no record still has to end in an error, and front() on an empty list
    // would be undefined.
    if (d.empty()) return resultError(c, code::kInternal, "an object function");
    std::string msg = formatRecord(d.records.front());
    sqlite3_result_error(c, msg.c_str(), static_cast<int>(msg.size()));
}

// The type of number argument `v`; null after setting the error.
TypeRef typeArg(sqlite3_context* c, sqlite3_value* v) {
    Session& s = sessionOf(c);
    TypeRef t;
    Diag d;
    // The argument must be an integer, the id of a type; text that looks like a number is refused.
    if (sqlite3_value_type(v) != SQLITE_INTEGER || typeById(s, static_cast<uint32_t>(sqlite3_value_int64(v)), t, d) != kOk ||
        !t) {
        // A lookup that has already raised an error keeps it; the general one covers a wrong
        // argument and a type not found.
        if (d.empty()) raise(d, code::kInvalidDatatype);
        resultDiag(c, d);
        return nullptr;
    }
    return t;
}

// The quoted three-part name that toElement puts into its length and precision errors.
std::string attributeName(const TypeInfo& t, const std::string& attr) {
    return "\"" + t.owner + "\".\"" + t.name + "\".\"" + attr + "\"";
}

// The first argument is the type id, followed by one value for each attribute in declared order.
// The encoded result has no subtype: toElement knows it by its header, which is how one
// constructor's result can be an argument of another.
void fnObject(sqlite3_context* c, int argc, sqlite3_value** v) {
    TypeRef t = typeArg(c, v[0]);
    if (!t) return;
    if (t->kind != TypeKind::object) return resultError(c, code::kInvalidDatatype);
    // No attribute may be left out: a type with two attributes needs argc 3, and a NULL has to be
    // passed as such.
    if (static_cast<size_t>(argc - 1) != t->attrs.size()) return resultError(c, code::kConstructorArguments, t->qualified());
    ObjValue o;
    o.kind = 'O';
    o.typeId = t->id;
    o.elems.resize(t->attrs.size());
    Session& s = sessionOf(c);
    for (size_t k = 0; k < t->attrs.size(); ++k) {
        Diag d;
        // Argument k + 1 belongs to attribute k, as the type id comes first. The first value that
        // does not fit ends the call with its error.
        if (toElement(s, t->attrs[k].type, valueOf(v[k + 1]), attributeName(*t, t->attrs[k].name), o.elems[k], d) != kOk)
            return resultDiag(c, d);
    }
    std::string bytes = encodeValue(o);
    sqlite3_result_blob(c, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void fnCollection(sqlite3_context* c, int argc, sqlite3_value** v) {
    TypeRef t = typeArg(c, v[0]);
    if (!t) return;
    if (!t->isCollection()) return resultError(c, code::kInvalidDatatype);
    // With the type id alone this is 0 and the result is an empty collection, which is not NULL.
    size_t n = static_cast<size_t>(argc - 1);
    // Only a VARRAY has a limit, and it is checked before any element is converted.
    if (t->kind == TypeKind::varray && n > t->limit) return resultError(c, code::kVarrayLimit);
    ObjValue o;
    o.kind = 'C';
    o.typeId = t->id;
    o.elems.resize(n);
    Session& s = sessionOf(c);
    for (size_t k = 0; k < n; ++k) {
        Diag d;
        if (toElement(s, t->element.type, valueOf(v[k + 1]), "\"" + t->owner + "\".\"" + t->name + "\"", o.elems[k], d) != kOk)
            return resultDiag(c, d);
    }
    std::string bytes = encodeValue(o);
    sqlite3_result_blob(c, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// Follows a path of attribute positions counted from 1. With the positions 2 and 1 it takes the
// second attribute of the object, decodes that as an object and returns its first attribute.
void fnAttr(sqlite3_context* c, int argc, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    Session& s = sessionOf(c);
    std::string bytes(static_cast<const char*>(sqlite3_value_blob(v[0])), static_cast<size_t>(sqlite3_value_bytes(v[0])));
    ColumnType at;
    for (int k = 1; k < argc; ++k) {
        ObjValue o;
        // Tested at each step, so a path that runs through a number, a collection or a REF is an
        // error here; a REF is not followed.
        if (!decodeValue(bytes, o) || o.kind != 'O') return resultError(c, code::kNotObjectOrRef, "an attribute of no object");
        TypeRef t;
        Diag d;
        if (typeById(s, o.typeId, t, d) != kOk || !t) return resultDiag(c, d);
        int64_t p = sqlite3_value_int64(v[k]);
        // The position indexes both the stored elements and the type's attributes below, so it has
        // to lie within both.
        if (p < 1 || static_cast<size_t>(p) > o.elems.size() || static_cast<size_t>(p) > t->attrs.size())
            return resultError(c, code::kArgumentInvalid, "ZDL_ATTR");
        const ObjElem& e = o.elems[static_cast<size_t>(p - 1)];
        at = t->attrs[static_cast<size_t>(p - 1)].type;
        // A NULL on the way makes the whole path NULL, whatever positions follow.
        if (e.tag == ElemTag::null) return sqlite3_result_null(c);
        if (k + 1 < argc) {
            // More positions follow, so the element's bytes become the object that the next round
            // decodes.
            bytes = e.bytes;
            continue;
        }
        return result(c, fromElement(at, e));
    }
    sqlite3_result_null(c);
}

// Packs type id, table and row id without looking the row up. A NULL row id gives a NULL REF, and
// whether the row exists is found out by fnDeref.
void fnRef(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[2]) == SQLITE_NULL) return sqlite3_result_null(c);
    RefValue r;
    r.typeId = static_cast<uint32_t>(sqlite3_value_int64(v[0]));
    r.table = static_cast<uint32_t>(sqlite3_value_int64(v[1]));
    r.rowid = sqlite3_value_int64(v[2]);
    std::string bytes = encodeRef(r);
    sqlite3_result_blob(c, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// The object a REF points to: its table's row as an object of the type.
void fnDeref(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    Session& s = sessionOf(c);
    RefValue r;
    std::string bytes(static_cast<const char*>(sqlite3_value_blob(v[0])), static_cast<size_t>(sqlite3_value_bytes(v[0])));
    if (sqlite3_value_type(v[0]) != SQLITE_BLOB || !decodeRef(bytes, r))
        return resultError(c, code::kNotObjectOrRef, "DEREF of no REF");
    std::string owner, table;
    uint32_t typeId = 0;
    // A REF whose table is gone, or now holds objects of another type, is dangling and gives NULL,
    // not an error.
    if (!objectTableOf(s, r.table, owner, table, typeId) || typeId != r.typeId) return sqlite3_result_null(c);
    // The right to read is checked here, before the query below switches to the engine's own
    // rules.
    if (int32_t refused = objectAccess(s, owner, table, "SELECT"); refused != 0) return resultError(c, refused);
    TypeRef t;
    Diag d;
    if (typeById(s, typeId, t, d) != kOk || !t) return resultDiag(c, d);
    std::string sql = "SELECT ";
    // The columns are listed in attribute order, so result column k is attribute k. A type with X
    // and Y gives SELECT "X", "Y" from the table for the one row id.
    for (size_t k = 0; k < t->attrs.size(); ++k) sql += (k ? ", " : "") + quoteName(t->attrs[k].name);
    sql += " FROM " + schemaAlias(s, owner) + "." + quoteName(table) + " WHERE rowid = ?1";
    // Another user's schema has to be attached before the statement that names it is prepared.
    if (owner != s.user() && attachSchemas(s, {owner}, d) != kOk) return resultDiag(c, d);
    // In force until the function returns, so it covers preparing and stepping. Under these rules
    // callMethod refuses to run, so the query cannot start user code through it.
    SqlRulesScope engine(s, SqlRules::engine);
    SqliteStmt q;
    if (sqlite3_prepare_v2(s.conn.get(), sql.c_str(), -1, q.out(), nullptr) != SQLITE_OK) return sqlite3_result_null(c);
    sqlite3_bind_int64(q.get(), 1, r.rowid);
    // A row deleted since the REF was made also reads as NULL.
    if (sqlite3_step(q.get()) != SQLITE_ROW) return sqlite3_result_null(c);
    ObjValue o;
    o.kind = 'O';
    o.typeId = typeId;
    o.elems.resize(t->attrs.size());
    for (size_t k = 0; k < t->attrs.size(); ++k) {
        Diag e;
        // Stored values carry no subtype, so toElement reads a number key by its bytes and the
        // declared type.
        if (toElement(s, t->attrs[k].type, valueOf(sqlite3_column_value(q.get(), static_cast<int>(k))),
                      attributeName(*t, t->attrs[k].name), o.elems[k], e) != kOk)
            return resultDiag(c, e);
    }
    std::string out = encodeValue(o);
    sqlite3_result_blob(c, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// The text is returned as it came; parsing it only proves that it is well formed.
void fnXmltype(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlfn::isNull(v[0])) return sqlite3_result_null(c);
    std::string text(sqlfn::textOf(v[0]));
    Diag d;
    if (checkXml(text, d) != 0) return resultDiag(c, d);
    sqlfn::resultText(c, text);
}

// ZDL_CHECK_TYPE(value, type, kind): a value on its way into a column of
// a named type (kind 'O'), a REF ('R') or XMLTYPE ('X') is one.
void fnCheckType(sqlite3_context* c, int, sqlite3_value** v) {
    if (sqlfn::isNull(v[0])) return sqlite3_result_null(c);
    // An empty kind stands for 'O'.
    char want = sqlfn::textOf(v[2]).empty() ? 'O' : sqlfn::textOf(v[2])[0];
    if (want == 'X') {
        // XMLTYPE values are text, so they have no header to compare: the storage type and a parse
        // decide.
        if (sqlite3_value_type(v[0]) != SQLITE_TEXT) return resultError(c, code::kInconsistentTypes, "expected SYS.XMLTYPE");
        Diag d;
        if (checkXml(std::string(sqlfn::textOf(v[0])), d) != 0) return resultDiag(c, d);
        return sqlite3_result_value(c, v[0]);
    }
    char kind = 0;
    uint32_t id = 0;
    // Stays empty when the value is no BLOB, which leaves no header that could match.
    std::string_view bytes;
    if (sqlite3_value_type(v[0]) == SQLITE_BLOB)
        bytes = {static_cast<const char*>(sqlite3_value_blob(v[0])), static_cast<size_t>(sqlite3_value_bytes(v[0]))};
    // The type id must be the one asked for, and the value must be a REF exactly when a REF is
    // wanted, because both kinds carry the id of the object type.
    bool fits = encodedHeader(bytes, kind, id) && id == static_cast<uint32_t>(sqlite3_value_int64(v[1])) &&
                (want == 'R') == (kind == 'R');
    if (!fits) {
        TypeRef t;
        Diag ignored;
        // The type is looked up only to name it in the error, so a failed lookup does not matter.
        typeById(sessionOf(c), static_cast<uint32_t>(sqlite3_value_int64(v[1])), t, ignored);
        return resultError(c, code::kInconsistentTypes,
                           "expected " + std::string(want == 'R' ? "REF " : "") + (t ? t->qualified() : "an object"));
    }
    sqlite3_result_value(c, v[0]);
}

// A method runs user code: never on behalf of the engine's own statements.
void callMethod(sqlite3_context* c, int argc, sqlite3_value** v, bool statik) {
    Session& s = sessionOf(c);
    if (s.rules == SqlRules::engine) return resultError(c, code::kInvalidIdentifier, "a method here");
    TypeRef t = typeArg(c, v[0]);
    if (!t) return;
    std::string name(sqlfn::textOf(v[1]));
    std::vector<Value> args;
    // For a member method the first of these is the object itself, and the method's own arguments
    // follow. For a static one they are all arguments.
    for (int k = 2; k < argc; ++k) args.push_back(valueOf(v[k]));
    // A member method of a NULL object is not run.
    if (!statik && (args.empty() || args[0].type == SQLITE_NULL)) return sqlite3_result_null(c);
    Value out;
    Diag d;
    if (kavel::callMethod(s, *t, name, statik, args, out, nullptr, d) != kOk) return resultDiag(c, d);
    // A number leaves as SQLite's own when that holds it exactly.
    result(c, kavel::sqlNumberForm(out, true));
}

// Two entry points, because a SQLite callback has no room for the extra flag.
void fnMethod(sqlite3_context* c, int argc, sqlite3_value** v) { callMethod(c, argc, v, false); }
void fnStatic(sqlite3_context* c, int argc, sqlite3_value** v) { callMethod(c, argc, v, true); }

using sqlfn::FunctionEntry;

// The three entries with false read table rows or run user code, so the same arguments can give
// another result later.
constexpr FunctionEntry kFunctions[] = {
    {"ZDL_OBJECT", -1, true, fnObject, 1},
    {"ZDL_COLL", -1, true, fnCollection, 1},
    {"ZDL_ATTR", -1, true, fnAttr, 2},
    {"ZDL_REF", 3, true, fnRef},
    {"ZDL_DEREF", 1, false, fnDeref},
    {"ZDL_XMLTYPE", 1, true, fnXmltype},
    {"ZDL_METHOD", -1, false, fnMethod, 3},
    {"ZDL_STATIC", -1, false, fnStatic, 2},
    {"ZDL_CHECK_TYPE", 3, true, fnCheckType},
};

// Takes the place of the XML library's default handler, which writes to standard error.
void quietErrors(void*, const char*, ...) {}

}  // namespace

// Returns 0 for a well-formed document, or 1 with the reason in d, also when the library cannot be
// had.
int checkXml(const std::string& text, Diag& d) {
    const XmlLibrary* x = xmlLibrary(d);
    if (!x) return 1;
    // The parser reads nothing outside the text and prints nothing.
    x->xmlSetGenericErrorFunc(nullptr, quietErrors);
    // The last error outlives a parse, so it is cleared to make sure that the message read below
    // belongs to this text.
    x->xmlResetLastError();
    // XML_PARSE_NONET keeps the parser from fetching anything over the network; the other two
    // silence its reports, which are taken from the last error instead.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = x->xmlReadMemory(text.data(), static_cast<int>(text.size()), "value", nullptr, options);
    if (doc) {
        x->xmlFreeDoc(doc);
        return 0;
    }
    const xmlError* e = x->xmlGetLastError();
    // The library's messages end in a line break, which is trimmed off before the text goes into
    // the record.
    std::string why = e && e->message ? e->message : "not an XML document";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    raise(d, code::kXmlParse, why);
    return 1;
}

// Lets the library lay the document out, then sets each line's indentation anew. The result is 1
// for text that does not parse; the reason stays in the local Diag, and out is not touched on
// failure.
int indentXml(const std::string& text, uint32_t indent, std::string& out) {
    Diag d;
    if (checkXml(text, d) != 0) return 1;
    const XmlLibrary* x = xmlLibrary(d);
    // Blank text between elements is dropped, since the library does not indent an element that
    // has text among its children.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;
    xmlDocPtr doc = x->xmlReadMemory(text.data(), static_cast<int>(text.size()), "value", nullptr, options);
    if (!doc) return 1;
    xmlChar* dumped = nullptr;
    int size = 0;
    x->xmlDocDumpFormatMemory(doc, &dumped, &size, 1);
    x->xmlFreeDoc(doc);
    if (!dumped) return 1;
    // Copied before the buffer is released; the document can be freed earlier because the dump
    // does not point into it.
    std::string laid(reinterpret_cast<const char*>(dumped), static_cast<size_t>(size));
    xmlRelease(*x, dumped);
    // The parser's layout indents by two blanks a level; the declaration
    // it adds stays out unless the text had one.
    if (text.compare(0, 5, "<?xml") != 0 && laid.compare(0, 5, "<?xml") == 0) {
        // Just the first line goes, as the library writes the declaration on a line of its own.
        size_t nl = laid.find('\n');
        laid.erase(0, nl == std::string::npos ? laid.size() : nl + 1);
    }
    out.clear();
    size_t at = 0;
    while (at < laid.size()) {
        size_t nl = laid.find('\n', at);
        std::string line = laid.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        size_t blanks = line.find_first_not_of(' ');
        if (blanks == std::string::npos) blanks = line.size();
        // Two blanks make one level: with an indent of 3, a line that starts with 4 blanks gets 6.
        // With 0 each line starts at the margin.
        out.append((blanks / 2) * indent, ' ');
        out.append(line, blanks, std::string::npos);
        if (nl == std::string::npos) break;
        at = nl + 1;
        // A break is added only when more text follows, so the result does not end in the line
        // break that the library writes last.
        if (at < laid.size()) out.push_back('\n');
    }
    return 0;
}

int registerObjectFunctions(Session& s, Diag& d) { return sqlfn::registerFunctionTable(s, kFunctions, d); }

// A null name is simply no object function.
bool isObjectFunction(const char* name) { return name && sqlfn::inFunctionTable(kFunctions, name); }

}  // namespace zeng
