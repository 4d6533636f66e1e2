// CREATE TYPE, CREATE TYPE BODY and DROP TYPE; see ddltype.h.  The type's
// text is read with the block language's tokens (engine/kavel), so that
// errors carry the line and column of the source kept in USER_SOURCE.
// Catalogue writes are one transaction of the SYS connection, with bound
// values only.
#include "engine/ddltype.h"

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/kavel/kavel.h"
#include "engine/kavel/kvlint.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"
#include "engine/statement.h"

namespace zeng {
namespace {

using kavel::CompileError;
using kavel::Source;
using kavel::compileText;

// Binds with an explicit length, so the view needs no terminating NUL, and with SQLITE_TRANSIENT,
// so SQLite takes its own copy. insertType depends on that copy: it passes the temporary string
// storageDeclaration returns, which is gone before the statement is stepped.
void bindText(sqlite3_stmt* q, int i, std::string_view t) {
    sqlite3_bind_text(q, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// A NUMBER column of the catalogue holds number keys (numeric.h).
void bindNumber(sqlite3_stmt* q, int i, int64_t v) {
    znum::Number n;
    // A value that cannot be turned into a number is stored as NULL and not reported, since the
    // function has no way to return an error.
    if (znum::numFromInt(v, n) != znum::Status::ok) {
        sqlite3_bind_null(q, i);
        return;
    }
    uint8_t key[kNumberKeyBytes];
    size_t len = numberKey(n, key);
    sqlite3_bind_blob(q, i, key, static_cast<int>(len), SQLITE_TRANSIENT);
}

// How the dictionary shows a declared type: its modifier (REF), owner and
// name, length, precision and scale (columns ?first .. ?first+5).
void bindTypeColumns(sqlite3* sys, sqlite3_stmt* q, int first, const ColumnType& t) {
    // The six columns are cleared first because insertType runs one prepared statement for many
    // attributes and sqlite3_reset keeps old bindings. Without this, an attribute with no
    // precision would take over the precision of the attribute before it.
    for (int k = 0; k < 6; ++k) sqlite3_bind_null(q, first + k);
    if (t.type == kTypeNamed || t.type == kTypeRef) {
        std::string owner, name;
        if (t.type == kTypeRef) bindText(q, first, "REF");
        // If the number has no name in the catalogue, owner and name stay NULL, and the REF
        // modifier, if bound, still stands.
        if (typeNameOf(sys, t.typeId, owner, name)) {
            bindText(q, first + 1, owner);
            bindText(q, first + 2, name);
        }
        return;
    }
    std::string shown = typeDisplayName(t);
    bool timestamp = t.type == kTypeTimestamp || t.type == kTypeTimestampTz || t.type == kTypeTimestampLtz;
    // Length, precision and scale have columns of their own, so a shown name of the form X(10,2)
    // is cut to X. A timestamp keeps its parenthesis, because none of the columns bound below
    // would carry that number.
    if (!timestamp && shown.find('(') != std::string::npos) shown.resize(shown.find('('));
    bindText(q, first + 2, shown);
    // The length is counted in characters when the type was declared with character semantics,
    // otherwise it is the size.
    if (t.type == kTypeVarchar2 || t.type == kTypeChar || t.type == kTypeRaw)
        bindNumber(q, first + 3, t.charSemantics ? t.charLength : t.size);
    // A precision of 0 leaves both precision and scale NULL. With a precision set, a scale of -127
    // is still left NULL, so the row shows the precision alone.
    if (t.type == kTypeNumber && t.precision > 0) {
        bindNumber(q, first + 4, t.precision);
        if (t.scale != -127) bindNumber(q, first + 5, t.scale);
    }
}

// Runs a catalogue statement once. A returned row counts as success too. The statement is not
// reset here, so a caller that runs it in a loop has to reset it before binding the next row.
int stepDone(sqlite3* sys, sqlite3_stmt* q, Diag& d) {
    int rc = sqlite3_step(q);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// The SYS transaction of a definition; rolled back unless committed.
struct SysWork {
    // The connection is borrowed; the object manages the transaction on it and does not close it.
    sqlite3* sys;
    bool open = false;
    explicit SysWork(sqlite3* db) : sys(db) {}
    // BEGIN IMMEDIATE takes the write lock at the start, so what the callers then read (does the
    // name exist, which number has it) cannot be changed by another connection before they write.
    // The flag is set after success, so a failed begin leaves the destructor nothing to undo.
    int begin(Diag& d) {
        if (execInternal(sys, "BEGIN IMMEDIATE", d) != kOk) return kError;
        open = true;
        return kOk;
    }
    int commit(Diag& d) {
        open = false;
        return execInternal(sys, "COMMIT", d);
    }
    ~SysWork() {
        // This is what lets the callers leave with a plain return at any error after begin: the
        // rows written so far are undone here.
        if (open) {
            // The rollback reports into its own Diag, so the error that made the caller return
            // remains the one the user sees.
            Diag ignored;
            execInternal(sys, "ROLLBACK", ignored);
        }
    }
};

// A parsed attribute, element or parameter type: its words, where it
// starts, and what it became.
struct TypeWords {
    // One entry per token, punctuation included and quotes removed: NUMBER(10,2) gives the six
    // entries NUMBER, (, 10, the comma, 2 and ).
    std::vector<std::string> words;
    // An index into the source's tokens, not a character offset; SpecParser::note turns it into a
    // line and column.
    size_t at = 0;
    bool unsized = false;   // a parameter may leave out a length
};

// An attribute of an object type. The parser fills name, at and type; resolved is set later by
// resolveSpec, and insertType reads it.
struct Attr {
    std::string name;
    size_t at = 0;
    TypeWords type;
    ColumnType resolved;
};

struct Param {
    std::string name;
    // 1 is IN, 2 is OUT and 3 is IN OUT; a parameter without a mode word stays at 1.
    int mode = 1;
    bool defaulted = false;
    TypeWords type;
    ColumnType resolved;
};

// A method as declared in the type. Its position in Spec::methods, counted from 1, becomes the
// METHOD_NO that ties its parameter rows to it.
struct Method {
    std::string name;
    // The token index of the word PROCEDURE or FUNCTION, where errors about the method are
    // reported.
    size_t at = 0;
    MethodKind kind = MethodKind::member;
    MethodOrdering ordering = MethodOrdering::none;
    bool isFunction = false, final = false, instantiable = true;
    // The parameters without SELF; insertType adds SELF back when it writes the number of
    // parameters.
    std::vector<Param> params;
    // Stays without words for a procedure and for a constructor, so resolveSpec must not resolve
    // it for those.
    TypeWords result;
    ColumnType resolved;
};

// The whole declaration on its way from text to catalogue: SpecParser fills it, resolveSpec turns
// the type words into column types, and insertType writes it. The attributes and methods are used
// when kind is object, the element and limit when it is a collection.
struct Spec {
    std::string owner, name;
    // Stays incomplete when the text ends after the name, which is how a forward declaration is
    // told from a full one.
    TypeKind kind = TypeKind::incomplete;
    bool force = false, final = true, instantiable = true;
    std::vector<Attr> attrs;
    std::vector<Method> methods;
    TypeWords element;
    ColumnType elementType;
    // The largest number of elements of a VARRAY; 0 for a TABLE, whose upper bound is written as
    // NULL.
    uint32_t limit = 0;

    bool isCollection() const { return kind == TypeKind::varray || kind == TypeKind::table; }
};

// Thrown to leave the parser from any depth. It carries nothing, because the error is already in
// the list when it is thrown; createType catches it and goes on to store the text with its errors.
struct ParseFail {};

// The type text's reader: errors become compilation errors of the unit.
struct SpecParser {
    const Source& s;
    std::vector<CompileError>& errors;
    // The index of the next token to read. Methods that test the words ahead leave it alone, and
    // those that accept a word move it past that word.
    size_t i = 0;

    // For errors after which the rest of the text cannot be read sensibly: records the error and
    // unwinds to createType. So a text yields at most one such error.
    [[noreturn]] void fail(size_t at, std::string text) {
        note(at, std::move(text));
        throw ParseFail{};
    }
    // Records an error and carries on. resolveSpec uses it so that several wrong types are
    // reported in one compilation.
    void note(size_t at, std::string text) {
        CompileError e;
        s.where(at, e.line, e.col);
        e.text = std::move(text);
        errors.push_back(std::move(e));
    }
    [[noreturn]] void unexpected(const char* expected) {
        std::string got = i < s.toks.size() ? s.raw(i) : "end of text";
        fail(i, compileText(103, "\"" + got + "\" where " + expected + " was expected"));
    }
    std::string w(size_t k = 0) const { return s.word(i + k); }
    bool op(std::string_view o, size_t k = 0) const { return s.isOp(i + k, o); }
    // A single closing semicolon counts as the end, so "TYPE T" and "TYPE T;" both declare an
    // incomplete type, while a semicolon with more tokens after it does not end the text.
    bool atEnd() const { return i >= s.toks.size() || (op(";") && i + 1 >= s.toks.size()); }
    void expectWord(const char* word) {
        if (w() != word) unexpected(word);
        ++i;
    }
    void expectOp(const char* o) {
        if (!op(o)) unexpected(o);
        ++i;
    }
    // Reads a name and moves past it. A quoted name is taken from the raw text with its two quotes
    // cut off, so its letters stay as written.
    std::string name() {
        if (s.kind(i) == TokenKind::word) return s.word(i++);
        if (s.kind(i) == TokenKind::quoted) {
            std::string r = s.raw(i++);
            return r.substr(1, r.size() - 2);
        }
        unexpected("a name");
    }
    // The words of a type up to one of the stop words or operators at depth 0.
    TypeWords typeWords(std::initializer_list<const char*> stops) {
        // The index is left on the stop word, which the caller then has to check. At the end of
        // the text the loop simply ends, and the caller's own check for what must follow reports
        // it.
        TypeWords t;
        t.at = i;
        int depth = 0;
        for (; i < s.toks.size(); ++i) {
            bool stop = false;
            // Stops count outside parentheses alone. In NUMBER(10,2), B the opening parenthesis
            // raises depth to 1, so the first comma is kept as part of the type; the closing one
            // brings it back to 0 and the second comma ends it. The test comes before the depth
            // changes, so the parenthesis that closes the surrounding list stops the loop too.
            if (depth == 0)
                for (const char* x : stops)
                    if (s.isOp(i, x) || s.word(i) == x) stop = true;
            if (stop) break;
            if (op("(")) ++depth;
            if (op(")")) --depth;
            if (s.kind(i) == TokenKind::quoted) t.words.push_back(s.raw(i).substr(1, s.raw(i).size() - 2));
            else if (s.kind(i) == TokenKind::word) t.words.push_back(s.word(i));
            else t.words.push_back(s.raw(i));
        }
        if (t.words.empty()) unexpected("a type");
        return t;
    }

    // Reads an optional parameter list. A method without a parenthesis after its name has no
    // parameters and the index does not move; once a parenthesis is open, at least one parameter
    // is required.
    void params(Method& m) {
        if (!op("(")) return;
        ++i;
        for (;;) {
            Param p;
            p.name = name();
            // IN OUT has to be tested before IN, or OUT would be read as the first word of the
            // type.
            if (w() == "IN" && w(1) == "OUT") { p.mode = 3; i += 2; }
            else if (w() == "IN") { ++i; }
            else if (w() == "OUT") { p.mode = 2; ++i; }
            if (w() == "NOCOPY") ++i;
            p.type = typeWords({",", ")", ":=", "DEFAULT"});
            // Makes resolveSpec use paramType, which accepts VARCHAR2 and the like without a
            // length.
            p.type.unsized = true;
            // The default's expression is passed over and only its presence is kept; the full text
            // remains in the stored source.
            if (op(":=") || w() == "DEFAULT") {
                p.defaulted = true;
                int depth = 0;
                // Runs to the comma or parenthesis that ends this parameter. For := f(1, 2), the
                // opening parenthesis makes depth 1, the inner comma is skipped, the closing one
                // fails the test against 0 while lowering depth to 0, and the next comma ends the
                // default. The decrement sits inside the test, so the two cannot be separated.
                for (++i; i < s.toks.size(); ++i) {
                    if (op("(")) ++depth;
                    else if (op(")") && depth-- == 0) break;
                    else if (op(",") && depth == 0) break;
                }
            }
            // SELF is every member method's own; it is not listed.
            if (p.name != "SELF") m.params.push_back(std::move(p));
            if (op(",")) { ++i; continue; }
            expectOp(")");
            break;
        }
    }

    // A method declaration at i, after its FINAL / INSTANTIABLE words.
    bool method(Spec& sp) {
        // Returns false with the index unmoved when no method starts here, and object() then reads
        // the same tokens as an attribute.
        Method m;
        // Remembers whether modifier words were taken. After FINAL, say, there is no way back to
        // reading an attribute, so a missing MEMBER, STATIC or CONSTRUCTOR is then an error.
        size_t start = i;
        for (;;) {
            std::string x = w();
            if (x == "NOT" && (w(1) == "FINAL" || w(1) == "INSTANTIABLE" || w(1) == "OVERRIDING")) {
                if (w(1) == "INSTANTIABLE") m.instantiable = false;
                i += 2;
            } else if (x == "FINAL") { m.final = true; ++i; }
            else if (x == "INSTANTIABLE" || x == "OVERRIDING") ++i;
            else break;
        }
        std::string x = w();
        if (x == "MAP" || x == "ORDER") {
            // MAP or ORDER goes with MEMBER alone. The word is read again below so that the choice
            // of kind sees MEMBER and not the ordering word.
            m.ordering = x == "MAP" ? MethodOrdering::map : MethodOrdering::order;
            ++i;
            if (w() != "MEMBER") unexpected("MEMBER");
            x = w();
        }
        if (x == "MEMBER") m.kind = MethodKind::member;
        else if (x == "STATIC") m.kind = MethodKind::statik;
        else if (x == "CONSTRUCTOR") m.kind = MethodKind::constructor;
        else if (i != start) unexpected("MEMBER, STATIC or CONSTRUCTOR");
        else return false;
        ++i;
        m.at = i;
        if (w() == "PROCEDURE") m.isFunction = false;
        else if (w() == "FUNCTION") m.isFunction = true;
        else unexpected("PROCEDURE or FUNCTION");
        ++i;
        m.name = name();
        params(m);
        if (m.isFunction) {
            expectWord("RETURN");
            // A constructor's result is the fixed phrase SELF AS RESULT, so no type is parsed;
            // insertType writes the type itself as the result.
            if (m.kind == MethodKind::constructor) {
                if (w() != "SELF" || w(1) != "AS" || w(2) != "RESULT") unexpected("SELF AS RESULT");
                i += 3;
            } else {
                m.result = typeWords({",", ")"});
                m.result.unsized = true;
            }
        } else if (m.kind == MethodKind::constructor || m.ordering != MethodOrdering::none) {
            // Reached by a PROCEDURE that is a constructor or has MAP or ORDER: these have to
            // return a value.
            fail(m.at, compileText(103, "a PROCEDURE where a FUNCTION was expected"));
        }
        if (w() == "PRAGMA") fail(i, compileText(999, "PRAGMA in a type"));
        // The method is moved into the specification at the end, so a declaration that fails half
        // way leaves no partial entry.
        sp.methods.push_back(std::move(m));
        return true;
    }

    void object(Spec& sp) {
        expectOp("(");
        for (;;) {
            if (w() == "PRAGMA") fail(i, compileText(999, "PRAGMA in a type"));
            // A method is tried first because it starts with known words; whatever does not is
            // taken as an attribute name followed by its type. Attributes and methods may
            // therefore come in any order.
            if (!method(sp)) {
                Attr a;
                a.at = i;
                a.name = name();
                a.type = typeWords({",", ")"});
                sp.attrs.push_back(std::move(a));
            }
            if (op(",")) { ++i; continue; }
            expectOp(")");
            break;
        }
        // The modifiers after the closing parenthesis may come in any order. A type starts out
        // final and instantiable, so the plain words change nothing and the NOT forms alone set a
        // flag.
        for (;;) {
            if (w() == "NOT" && w(1) == "FINAL") { sp.final = false; i += 2; }
            else if (w() == "NOT" && w(1) == "INSTANTIABLE") { sp.instantiable = false; i += 2; }
            else if (w() == "FINAL" || w() == "INSTANTIABLE") ++i;
            else if (w() == "NOT" && w(1) == "PERSISTABLE") i += 2;
            else if (w() == "PERSISTABLE") ++i;
            else break;
        }
    }

    void collection(Spec& sp) {
        if (w() == "TABLE") {
            sp.kind = TypeKind::table;
            ++i;
        } else {
            sp.kind = TypeKind::varray;
            if (w() == "VARYING") {
                ++i;
                expectWord("ARRAY");
            } else {
                expectWord("VARRAY");
            }
            expectOp("(");
            size_t at = i;
            long n = 0;
            std::string raw = s.raw(i);
            // Accepts nothing but digits, nine at most, so the largest size is 999999999, which
            // fits both std::stol and the 32-bit limit. Forms such as 1e3 or 2.5 are refused by
            // the digit test, and 0 by the check after it.
            bool whole = s.kind(i) == TokenKind::number && !raw.empty() && raw.size() <= 9 &&
                         raw.find_first_not_of("0123456789") == std::string::npos;
            if (whole) n = std::stol(raw);
            if (!whole || n < 1) fail(at, compileText(103, "\"" + raw + "\" where a size above 0 was expected"));
            sp.limit = static_cast<uint32_t>(n);
            ++i;
            expectOp(")");
        }
        expectWord("OF");
        // NOT is a stop word so that a NOT NULL after the element type does not become part of the
        // type's words.
        sp.element = typeWords({"NOT", ";"});
        if (w() == "NOT" && w(1) == "NULL") i += 2;
    }

    void spec(Spec& sp) {
        expectWord("TYPE");
        sp.name = name();
        // The first name was the schema when a dot follows, so it moves to owner and the type's
        // name is read after the dot.
        if (op(".")) {
            ++i;
            sp.owner = sp.name;
            sp.name = name();
        }
        // Kept for createType, which passes it to clearDependents when an existing type is
        // replaced.
        if (w() == "FORCE") { sp.force = true; ++i; }
        if (w() == "OID") unexpected("AS");
        if (w() == "AUTHID") {
            ++i;
            if (w() != "CURRENT_USER" && w() != "DEFINER") unexpected("CURRENT_USER or DEFINER");
            ++i;
        }
        // Returning here leaves kind at incomplete. The test comes after FORCE and AUTHID, so both
        // may stand in an incomplete declaration.
        if (atEnd()) return;   // an incomplete type
        if (w() == "UNDER") fail(i, compileText(999, "UNDER (subtypes)"));
        if (w() != "AS" && w() != "IS") unexpected("AS");
        ++i;
        if (w() == "OBJECT") {
            sp.kind = TypeKind::object;
            ++i;
            object(sp);
        } else if (w() == "VARRAY" || w() == "VARYING" || w() == "TABLE") {
            collection(sp);
        } else {
            unexpected("OBJECT, VARRAY or TABLE");
        }
        // One closing semicolon is optional; anything after it is an error, so a second statement
        // cannot hide behind the type.
        if (op(";")) ++i;
        if (i < s.toks.size()) unexpected("end of text");
    }
};

// Joins without blanks, so the words S, . and T read as S.T in a message.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += w;
    return out;
}

// A parameter's or result's type: also VARCHAR2, CHAR, RAW and NUMBER
// without their numbers, and the integer types of the block language.
int paramType(Session& s, const TypeWords& t, ColumnType& out, Diag& d) {
    const std::string& w = t.words[0];
    if (t.words.size() == 1) {
        if (w == "VARCHAR2" || w == "VARCHAR" || w == "NVARCHAR2" || w == "CHAR" || w == "NCHAR" || w == "RAW") {
            // No size is given here. insertType takes a size of 0 on these types as the sign to
            // store the bare name instead of a storage declaration.
            out = ColumnType{};
            // The search for CHAR must match at the start: in CHAR it is found at 0, but in
            // VARCHAR2 at 3, which therefore falls through to the variable type.
            out.type = w == "RAW" ? kTypeRaw : w.find("CHAR") == 0 || w == "NCHAR" ? kTypeChar : kTypeVarchar2;
            out.form = w[0] == 'N' ? 2 : 1;
            return kOk;
        }
        // The block language's integer names are described as INTEGER, which parseDeclaredType
        // knows.
        if (w == "PLS_INTEGER" || w == "BINARY_INTEGER" || w == "NATURAL" || w == "POSITIVE") {
            std::vector<std::string> words{"INTEGER"};
            return parseDeclaredType(words, out, d);
        }
    }
    return declaredTypeOf(s, t.words, out, d);
}

// Resolves every type the type's declaration names; each one that does not
// resolve is a compilation error at it.
void resolveSpec(Session& s, Spec& sp, uint32_t selfId, SpecParser& p) {
    // Resolves one type, or notes an error at its first token. The attribute flag is true for
    // attributes and collection elements, which are stored as part of a value, and false for
    // method parameters and results.
    auto resolve = [&](TypeWords& t, ColumnType& out, bool attribute) {
        Diag d;
        const auto& words = t.words;
        bool ref = !words.empty() && words[0] == "REF";
        // The type itself: only through a REF (a type holding itself is no type).
        std::string last = words.empty() ? std::string() : words.back();
        // Recognises the type's own name in four shapes by the number of words: T has 1, REF T has
        // 2, S . T has 3 and REF S . T has 4. The longer ones must also name the type's own
        // schema, which is why createType sets sp.owner before resolving.
        bool self = (words.size() == (ref ? 2u : 1u) && last == sp.name) ||
                    (words.size() == (ref ? 4u : 3u) && last == sp.name && words[ref ? 1 : 0] == sp.owner);
        if (self) {
            // A method may take and give the type itself.
            if (!ref && attribute) {
                p.note(t.at, compileText(318, "the type " + sp.name + " holds itself; only a REF may"));
                return;
            }
            // Built by hand instead of looked up, because the catalogue does not yet describe the
            // type being compiled. selfId is already valid: createType makes the row before it
            // resolves.
            out = ColumnType{};
            out.type = ref ? kTypeRef : kTypeNamed;
            out.typeId = selfId;
            out.sizeKnown = true;
            return;
        }
        int rc = t.unsized ? paramType(s, t, out, d) : declaredTypeOf(s, words, out, d);
        if (rc != kOk) {
            // Tells an unknown type name from a faulty declaration. A lone word, a
            // schema-qualified name or a REF that gives the invalid datatype error is reported as
            // an undeclared name; other failures carry the first diagnostic's own text.
            bool named = d.firstCode() == code::kInvalidDatatype && (words.size() == 1 || words[1] == "." || ref);
            std::string shown = ref ? joined({words.begin() + 1, words.end()}) : joined(words);
            p.note(t.at, named ? compileText(201, shown)
                               : compileText(215, d.empty() ? shown : d.records.front().text + ": " + shown));
            return;
        }
        if (attribute && (out.type == kTypeLong || out.type == kTypeLongRaw))
            p.note(t.at, compileText(999, "the type " + joined(words) + " in a type"));
    };
    // Compares each attribute with those before it, so the error stands at the later declaration
    // and not at the first.
    for (size_t k = 0; k < sp.attrs.size(); ++k) {
        for (size_t j = 0; j < k; ++j)
            if (sp.attrs[j].name == sp.attrs[k].name)
                p.note(sp.attrs[k].at, compileText(410, "the attribute " + sp.attrs[k].name + " is declared twice"));
        resolve(sp.attrs[k].type, sp.attrs[k].resolved, true);
    }
    if (sp.kind == TypeKind::object && sp.attrs.empty())
        p.note(0, compileText(589, "the object type " + sp.name + " has no attributes"));
    if (sp.isCollection()) resolve(sp.element, sp.elementType, true);
    // Counts MAP and ORDER methods together: the first passes, and every further one gets an error
    // at its own place.
    int orderings = 0;
    for (auto& m : sp.methods) {
        for (auto& pm : m.params) resolve(pm.type, pm.resolved, false);
        // A constructor is left out because its result has no words to resolve.
        if (m.isFunction && m.kind != MethodKind::constructor) resolve(m.result, m.resolved, false);
        if (m.kind == MethodKind::constructor && m.name != sp.name)
            p.note(m.at, compileText(103, "the constructor " + m.name + " of the type " + sp.name));
        if (m.ordering != MethodOrdering::none && ++orderings > 1)
            p.note(m.at, compileText(154, "a type has one MAP or ORDER method at most"));
    }
}

// Methods, parameters and the type's own row.
int insertType(sqlite3* sys, const Spec& sp, uint32_t id, Diag& d) {
    // Writes a compiled type. The row in ZDL_TYPES must already exist under id, since it is
    // updated here, and the detail rows of an earlier definition must be gone. It runs inside the
    // caller's transaction, so an error half way needs no clean-up here.
    const char* kind = sp.kind == TypeKind::object ? "OBJECT"
                       : sp.kind == TypeKind::varray ? "VARRAY"
                       : sp.kind == TypeKind::table ? "TABLE"
                                                    : "INCOMPLETE";
    SqliteStmt q;
    if (prepareInternal(sys, "UPDATE ZDL_TYPES SET KIND = ?2, FINAL = ?3, INSTANTIABLE = ?4, ELEM_DECL = ?5, "
                             "ELEM_TYPE_ID = ?6, UPPER_BOUND = ?7, TYPECODE = ?8, ATTRIBUTES = ?9, METHODS = ?10, "
                             "FINAL_FLAG = ?11, INSTANTIABLE_FLAG = ?12, INCOMPLETE = ?13, COLL_TYPE = ?14, "
                             "COLL_UPPER_BOUND = ?15, ELEM_TYPE_MOD = ?16, ELEM_TYPE_OWNER = ?17, "
                             "ELEM_TYPE_NAME = ?18, ELEM_LENGTH = ?19, ELEM_PRECISION = ?20, ELEM_SCALE = ?21 "
                             "WHERE TYPE_ID = ?1",
                        q, d) != kOk)
        return kError;
    bindText(q.get(), 8, sp.isCollection() ? "COLLECTION" : "OBJECT");
    bindNumber(q.get(), 9, static_cast<int64_t>(sp.attrs.size()));
    bindNumber(q.get(), 10, static_cast<int64_t>(sp.methods.size()));
    bindText(q.get(), 11, sp.final ? "YES" : "NO");
    bindText(q.get(), 12, sp.instantiable ? "YES" : "NO");
    bindText(q.get(), 13, sp.kind == TypeKind::incomplete ? "YES" : "NO");
    // The collection columns start as NULL for object and incomplete types. This has to come
    // before the block that fills them for a collection.
    for (int k = 14; k <= 21; ++k) sqlite3_bind_null(q.get(), k);
    // Replaces the OBJECT bound above: an incomplete type has no type code yet.
    if (sp.kind == TypeKind::incomplete) sqlite3_bind_null(q.get(), 8);
    if (sp.isCollection()) {
        bindText(q.get(), 14, sp.kind == TypeKind::varray ? "VARYING ARRAY" : "TABLE");
        if (sp.kind == TypeKind::varray) bindNumber(q.get(), 15, sp.limit);
        // Fills parameters 16 to 21, from the element's modifier through to its scale.
        bindTypeColumns(sys, q.get(), 16, sp.elementType);
    }
    sqlite3_bind_int64(q.get(), 1, id);
    bindText(q.get(), 2, kind);
    sqlite3_bind_int(q.get(), 3, sp.final ? 1 : 0);
    sqlite3_bind_int(q.get(), 4, sp.instantiable ? 1 : 0);
    if (sp.isCollection()) {
        bindText(q.get(), 5, storageDeclaration(sp.elementType));
        // A type number of 0 means the element is not a named type. The number stored here is what
        // typeDependents searches when the element's type is to be dropped.
        if (sp.elementType.typeId) sqlite3_bind_int64(q.get(), 6, sp.elementType.typeId);
        else sqlite3_bind_null(q.get(), 6);
        if (sp.kind == TypeKind::varray) sqlite3_bind_int64(q.get(), 7, sp.limit);
        else sqlite3_bind_null(q.get(), 7);
    } else {
        sqlite3_bind_null(q.get(), 5);
        sqlite3_bind_null(q.get(), 6);
        sqlite3_bind_null(q.get(), 7);
    }
    if (stepDone(sys, q.get(), d) != kOk) return kError;
    q.reset();
    if (prepareInternal(sys, "INSERT INTO ZDL_TYPE_ATTRS(TYPE_ID, POSITION, NAME, DECL, ATTR_TYPE_ID, ATTR_TYPE_MOD, "
                             "ATTR_TYPE_OWNER, ATTR_TYPE_NAME, LENGTH, PRECISION, SCALE, ATTR_NO) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                        q, d) != kOk)
        return kError;
    for (size_t k = 0; k < sp.attrs.size(); ++k) {
        const Attr& a = sp.attrs[k];
        // The reset makes the statement ready for the next row but keeps its bindings, so each
        // pass binds every parameter again, with NULL where there is no value.
        sqlite3_reset(q.get());
        sqlite3_bind_int64(q.get(), 1, id);
        sqlite3_bind_int64(q.get(), 2, static_cast<int64_t>(k + 1));
        bindText(q.get(), 3, a.name);
        bindText(q.get(), 4, storageDeclaration(a.resolved));
        if (a.resolved.typeId) sqlite3_bind_int64(q.get(), 5, a.resolved.typeId);
        else sqlite3_bind_null(q.get(), 5);
        bindTypeColumns(sys, q.get(), 6, a.resolved);
        // The same position as parameter 2, which holds a plain integer; this column is a NUMBER
        // and so takes a number key.
        bindNumber(q.get(), 12, static_cast<int64_t>(k + 1));
        if (stepDone(sys, q.get(), d) != kOk) return kError;
    }
    q.reset();
    SqliteStmt mq, pq;
    if (prepareInternal(sys, "INSERT INTO ZDL_TYPE_METHODS(TYPE_ID, METHOD_NO, NAME, KIND, ORDERING, IS_FUNCTION, "
                             "RESULT_DECL, FINAL, INSTANTIABLE, METHOD_TYPE, PARAMETERS, RESULTS, FINAL_FLAG, "
                             "INSTANTIABLE_FLAG, METHOD_NUMBER) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
                        mq, d) != kOk ||
        prepareInternal(sys, "INSERT INTO ZDL_TYPE_PARAMS(TYPE_ID, METHOD_NO, POSITION, NAME, MODE, DECL, DEFAULTED) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                        pq, d) != kOk)
        return kError;
    for (size_t k = 0; k < sp.methods.size(); ++k) {
        const Method& m = sp.methods[k];
        sqlite3_reset(mq.get());
        sqlite3_bind_int64(mq.get(), 1, id);
        sqlite3_bind_int64(mq.get(), 2, static_cast<int64_t>(k + 1));
        bindText(mq.get(), 3, m.name);
        bindText(mq.get(), 4, m.kind == MethodKind::statik ? "STATIC" : m.kind == MethodKind::constructor ? "CONSTRUCTOR" : "MEMBER");
        if (m.ordering == MethodOrdering::none) sqlite3_bind_null(mq.get(), 5);
        else bindText(mq.get(), 5, m.ordering == MethodOrdering::map ? "MAP" : "ORDER");
        sqlite3_bind_int(mq.get(), 6, m.isFunction ? 1 : 0);
        if (m.isFunction && m.kind != MethodKind::constructor) bindText(mq.get(), 7, storageDeclaration(m.resolved));
        else if (m.kind == MethodKind::constructor) {
            // A constructor's stored result is a reference by number to the type being created.
            ColumnType self;
            self.type = kTypeNamed;
            self.typeId = id;
            bindText(mq.get(), 7, storageDeclaration(self));
        } else sqlite3_bind_null(mq.get(), 7);
        sqlite3_bind_int(mq.get(), 8, m.final ? 1 : 0);
        sqlite3_bind_int(mq.get(), 9, m.instantiable ? 1 : 0);
        bindText(mq.get(), 10, m.ordering == MethodOrdering::map     ? "MAP"
                               : m.ordering == MethodOrdering::order ? "ORDER"
                                                                     : "PUBLIC");
        // SELF is counted for members and constructors although it is not listed: a member with
        // two written parameters is stored as 3, a static method with two as 2.
        bindNumber(mq.get(), 11, static_cast<int64_t>(m.params.size() + (m.kind == MethodKind::statik ? 0 : 1)));
        bindNumber(mq.get(), 12, m.isFunction ? 1 : 0);
        bindText(mq.get(), 13, m.final ? "YES" : "NO");
        bindText(mq.get(), 14, m.instantiable ? "YES" : "NO");
        bindNumber(mq.get(), 15, static_cast<int64_t>(k + 1));
        if (stepDone(sys, mq.get(), d) != kOk) return kError;
        for (size_t j = 0; j < m.params.size(); ++j) {
            const Param& pm = m.params[j];
            sqlite3_reset(pq.get());
            sqlite3_bind_int64(pq.get(), 1, id);
            // The same number as the method's row above, which links the parameter to it.
            sqlite3_bind_int64(pq.get(), 2, static_cast<int64_t>(k + 1));
            sqlite3_bind_int64(pq.get(), 3, static_cast<int64_t>(j + 1));
            bindText(pq.get(), 4, pm.name);
            bindText(pq.get(), 5, pm.mode == 2 ? "OUT" : pm.mode == 3 ? "IN OUT" : "IN");
            // An unsized text keeps its bare name, which reads back without a size.
            bool bare = (pm.resolved.type == kTypeVarchar2 || pm.resolved.type == kTypeChar || pm.resolved.type == kTypeRaw) &&
                        pm.resolved.size == 0;
            bindText(pq.get(), 6, bare ? pm.type.words[0] : storageDeclaration(pm.resolved));
            sqlite3_bind_int(pq.get(), 7, pm.defaulted ? 1 : 0);
            if (stepDone(sys, pq.get(), d) != kOk) return kError;
        }
    }
    return kOk;
}

// Removes a type's description. With typeRow false the row in ZDL_TYPES stays, so that an
// incomplete type can be completed under its old number.
int deleteTypeRows(sqlite3* sys, uint32_t id, bool typeRow, Diag& d) {
    static constexpr const char* kDeletes[] = {
        "DELETE FROM ZDL_TYPE_ATTRS WHERE TYPE_ID = ?1",
        "DELETE FROM ZDL_TYPE_METHODS WHERE TYPE_ID = ?1",
        "DELETE FROM ZDL_TYPE_PARAMS WHERE TYPE_ID = ?1",
        "DELETE FROM ZDL_TYPES WHERE TYPE_ID = ?1",
    };
    // Depends on the order of the list: the delete from ZDL_TYPES is the fourth, so stopping after
    // three spares it.
    for (size_t k = 0; k < (typeRow ? 4u : 3u); ++k) {
        SqliteStmt q;
        if (prepareInternal(sys, kDeletes[k], q, d) != kOk) return kError;
        sqlite3_bind_int64(q.get(), 1, id);
        if (stepDone(sys, q.get(), d) != kOk) return kError;
    }
    return kOk;
}

// A type's number and kind as stored; an id of 0 means there is no such row.
struct TypeRow {
    uint32_t id = 0;
    std::string kind;
};

// Looks up a type by owner and name. Finding none is not an error: the result is kOk with id 0,
// and the callers have to test the id.
int typeRow(sqlite3* sys, const std::string& owner, const std::string& name, TypeRow& out, Diag& d) {
    out = TypeRow{};
    SqliteStmt q;
    if (prepareInternal(sys, "SELECT TYPE_ID, KIND FROM ZDL_TYPES WHERE OWNER = ?1 AND NAME = ?2", q, d) != kOk)
        return kError;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, name);
    int rc = sqlite3_step(q.get());
    if (rc == SQLITE_ROW) {
        out.id = static_cast<uint32_t>(sqlite3_column_int64(q.get(), 0));
        out.kind = columnText(q.get(), 1);
    } else if (rc != SQLITE_DONE) {
        return raiseSqlite(d, sys, rc, "SYS catalogue");
    }
    return kOk;
}

// Tells whether a stored unit of that kind exists, whether or not it compiled. A lookup that
// cannot be prepared or stepped answers false.
bool unitExists(sqlite3* sys, const std::string& owner, const std::string& name, const char* type) {
    SqliteStmt q;
    Diag ignored;
    if (prepareInternal(sys, "SELECT 1 FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3", q, ignored) != kOk)
        return false;
    bindText(q.get(), 1, owner);
    bindText(q.get(), 2, name);
    bindText(q.get(), 3, type);
    return sqlite3_step(q.get()) == SQLITE_ROW;
}

// Another object of the owner's by that name: a table or view, another
// kind of stored unit, a sequence or a synonym.
bool nameTaken(Session& s, const std::string& name) {
    // Tables and views are looked for in the session's own database, the other kinds in the SYS
    // catalogue. Types and type bodies are left out of the query because createType checks the
    // type's own name itself.
    if (!schemaObjectType(s, "main", name).empty()) return true;
    SqliteStmt q;
    Diag ignored;
    if (prepareInternal(s.db->sys.get(),
                        "SELECT 1 FROM ZDL_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE NOT IN ('TYPE', 'TYPE BODY') "
                        "UNION ALL SELECT 1 FROM ZDL_SEQUENCES WHERE OWNER = ?1 AND SEQUENCE_NAME = ?2 "
                        "UNION ALL SELECT 1 FROM ZDL_SYNONYMS WHERE OWNER = ?1 AND SYNONYM_NAME = ?2",
                        q, ignored) != kOk)
        return false;
    bindText(q.get(), 1, s.user());
    bindText(q.get(), 2, name);
    return sqlite3_step(q.get()) == SQLITE_ROW;
}

// The types that name type `id` (an attribute, an element), by name.
int typeDependents(sqlite3* sys, uint32_t id, std::vector<std::pair<std::string, std::string>>& out, Diag& d) {
    out.clear();
    SqliteStmt q;
    // UNION and IN give a type once even if several of its attributes name the same type. The last
    // condition leaves out the type itself: one with a REF to itself would otherwise stand in the
    // way of its own replacement.
    if (prepareInternal(sys, "SELECT OWNER, NAME FROM ZDL_TYPES WHERE TYPE_ID IN (SELECT TYPE_ID FROM ZDL_TYPE_ATTRS "
                             "WHERE ATTR_TYPE_ID = ?1 UNION SELECT TYPE_ID FROM ZDL_TYPES WHERE ELEM_TYPE_ID = ?1) "
                             "AND TYPE_ID <> ?1",
                        q, d) != kOk)
        return kError;
    sqlite3_bind_int64(q.get(), 1, id);
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) out.emplace_back(columnText(q.get(), 0), columnText(q.get(), 1));
    if (rc != SQLITE_DONE) return raiseSqlite(d, sys, rc, "SYS catalogue");
    return kOk;
}

// Marks the units of the given types, specification and body alike, as INVALID. Their rows in
// ZDL_TYPES are not touched.
int invalidate(sqlite3* sys, const std::vector<std::pair<std::string, std::string>>& types, Diag& d) {
    SqliteStmt q;
    if (prepareInternal(sys, "UPDATE ZDL_UNITS SET STATUS = 'INVALID' WHERE OWNER = ?1 AND NAME = ?2 AND "
                             "TYPE IN ('TYPE', 'TYPE BODY')",
                        q, d) != kOk)
        return kError;
    for (const auto& [owner, name] : types) {
        sqlite3_reset(q.get());
        bindText(q.get(), 1, owner);
        bindText(q.get(), 2, name);
        if (stepDone(sys, q.get(), d) != kOk) return kError;
    }
    return kOk;
}

// What stands in the way of replacing or dropping type `id`: a table
// always, dependent types unless FORCE (which makes them INVALID).
int clearDependents(Session& s, uint32_t id, bool force, Diag& d) {
    std::string table;
    // Tables are checked before FORCE is looked at, because FORCE does not get past them.
    if (tableUsingType(s, id, table, d) != kOk) return kError;
    if (!table.empty()) return raise(d, code::kTypeHasDependents);
    std::vector<std::pair<std::string, std::string>> types;
    if (typeDependents(s.db->sys.get(), id, types, d) != kOk) return kError;
    if (types.empty()) return kOk;
    if (!force) return raise(d, code::kTypeHasDependents);
    // Part of the caller's transaction: if the replacement or drop fails later, the dependents get
    // their former status back.
    return invalidate(s.db->sys.get(), types, d);
}

// The text a unit keeps: from its kind word on, without trailing blanks.
std::string unitSource(const Statement& st, const Source& w, size_t kindAt) {
    // Cuts the words before TYPE: CREATE OR REPLACE TYPE T AS ... is kept as TYPE T AS .... The
    // callers parse this shorter text again, so error positions refer to what is stored.
    std::string source = st.text.substr(w.toks[kindAt].pos);
    while (!source.empty() && (source.back() == ' ' || source.back() == '\n' || source.back() == '\r' || source.back() == '\t'))
        source.pop_back();
    return source;
}

int errorAt(Statement& st, Diag& d, size_t offset, int32_t c, std::string_view detail = {}) {
    // The statement's field has 16 bits, so an offset beyond 65535 is reported as 65535 instead of
    // wrapping round to a wrong place.
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return detail.empty() ? raise(d, c) : raise(d, c, detail);
}

// The methods of a body against those of its type: each body method is
// one the type declares (by kind, name and number of parameters), and
// each instantiable method of the type has its body.
void matchMethods(const kavel::Unit& u, const TypeInfo& t, std::vector<CompileError>& errors) {
    // Compares name, kind, function or procedure, and the number of parameters, but not their
    // types. Two overloads with equally many parameters therefore match each other's declarations
    // here.
    auto declared = [&](const kavel::Subprogram& sp, const TypeMethod& m) {
        MethodKind k = sp.role == kavel::MethodRole::statik        ? MethodKind::statik
                       : sp.role == kavel::MethodRole::constructor ? MethodKind::constructor
                                                                   : MethodKind::member;
        // The parsed body lists SELF among the parameters of members and constructors, while the
        // type's description does not. A member with SELF and X thus counts as 1. This relies on
        // SELF being present for every method that is not static.
        size_t own = sp.params.size() - (k == MethodKind::statik ? 0 : 1);
        return m.name == sp.name && m.kind == k && m.isFunction == sp.isFunction && m.params.size() == own;
    };
    for (const auto& sp : u.subs) {
        bool found = false;
        for (const auto& m : t.methods) found = found || declared(sp, m);
        if (!found) {
            // A body method without a declaration has a place in the text, so the error points at
            // it.
            CompileError e;
            u.src->where(sp.at, e.line, e.col);
            e.text = compileText(539, "the method " + sp.name + " is not declared in the type " + t.name);
            errors.push_back(std::move(e));
        }
    }
    for (const auto& m : t.methods) {
        // A method declared NOT INSTANTIABLE is not required to have a body.
        if (!m.instantiable) continue;
        bool found = false;
        for (const auto& sp : u.subs) found = found || declared(sp, m);
        if (!found) {
            CompileError e;
            // A missing method has no place in the body's text, so the error is put at its first
            // line and column.
            e.line = 1;
            e.col = 1;
            e.text = compileText(538, "the method " + m.name + " of the type " + t.name + " has no body");
            errors.push_back(std::move(e));
        }
    }
}

// Compiles and stores a type body. Errors in its text are collected and stored with the unit, and
// the caller then gets a warning; kError is for failures that keep the body from being stored.
int createBody(Statement& st, Session& s, const std::string& owner, const std::string& name, bool replace,
               const std::string& source, Diag& d) {
    std::shared_ptr<Source> src;
    if (kavel::makeSource(source, src, d) != kOk) return kError;
    kavel::Unit u;
    std::vector<CompileError> errors;
    TypeRef t;
    if (findType(s, owner, name, t, d) != kOk) return kError;
    bool ok = kavel::parseStored(src, 0, kavel::UnitKind::typeBody, u, errors) == kOk;
    // A body needs an object type: a missing type, a collection and an incomplete type all give
    // this error. It also guards the use of *t below.
    if (ok && (!t || t->kind != TypeKind::object)) {
        CompileError e;
        e.line = 1;
        e.col = 1;
        e.text = compileText(304, "the body of " + name + " has no object type of that name");
        errors.push_back(std::move(e));
        ok = false;
    }
    if (ok) {
        u.name = name;
        u.owner = owner;
        matchMethods(u, *t, errors);
        // The statements are checked once the methods match the type, so a mismatch is not
        // followed by further errors that stem from it.
        ok = errors.empty() && kavel::checkUnit(s, u, errors) == kOk;
    }
    // The session's open transaction is committed before the definition, and this happens for a
    // body with errors as well.
    if (commitTransaction(s, d) != kOk) return kError;
    sqlite3* sys = s.db->sys.get();
    if (kavel::ensureCatalogue(sys, d) != kOk) return kError;
    SysWork work(sys);
    if (work.begin(d) != kOk) return kError;
    // Without OR REPLACE an existing body stays as it is; the return rolls back through SysWork.
    if (unitExists(sys, owner, name, "TYPE BODY") && !replace) return raise(d, code::kNameInUse);
    if (kavel::storeUnitRows(sys, owner, name, "TYPE BODY", ok, source, errors, d) != kOk) return kError;
    if (work.commit(d) != kOk) return kError;
    (void)st;
    return ok ? kOk : warn(d, kavel::kCompiledWithErrors);
}

}  // namespace

// Creates, replaces or completes a type. The head of the statement is read here to find the name,
// the rest by SpecParser from the text that will be stored. A type with errors is still stored as
// a unit, with a warning.
int createType(Statement& st, Diag& d) {
    Session& s = *st.session;
    std::shared_ptr<Source> whole;
    if (kavel::makeSource(st.text, whole, d) != kOk) return kError;
    const Source& w = *whole;
    // Token 0 is CREATE; k moves over OR REPLACE and the edition words to the word TYPE.
    size_t k = 1;
    bool replace = false;
    if (w.word(1) == "OR" && w.word(2) == "REPLACE") {
        replace = true;
        k = 3;
    }
    while (w.word(k) == "EDITIONABLE" || w.word(k) == "NONEDITIONABLE") ++k;
    size_t kindAt = k;
    bool body = w.word(k + 1) == "BODY";
    size_t nameAt = k + (body ? 2 : 1);
    auto nameOf = [&](size_t i) {
        if (w.kind(i) == TokenKind::quoted) return w.raw(i).substr(1, w.raw(i).size() - 2);
        return w.word(i);
    };
    std::string owner = s.user(), name = nameOf(nameAt);
    if (w.isOp(nameAt + 1, ".")) {
        owner = name;
        name = nameOf(nameAt + 2);
    }
    if (name.empty())
        return errorAt(st, d, nameAt < w.toks.size() ? w.toks[nameAt].pos : st.text.size(), code::kInvalidIdentifier,
                       "type name");
    if (owner != s.user() && !s.manageUsers()) return errorAt(st, d, st.cls.verbOffset, code::kInsufficientPrivileges);
    if (owner != s.user()) return raise(d, code::kUnimplemented, "types in another schema");
    std::string source = unitSource(st, w, kindAt);
    if (body) return createBody(st, s, owner, name, replace, source, d);

    // A second source over the stored text alone, so that the positions of the errors count from
    // the word TYPE.
    std::shared_ptr<Source> src;
    if (kavel::makeSource(source, src, d) != kOk) return kError;
    std::vector<CompileError> errors;
    Spec sp;
    SpecParser p{*src, errors};
    bool parsed = true;
    try {
        // A failed parse does not end the statement: the text and its error are stored below, so
        // errors must outlive the exception.
        p.spec(sp);
    } catch (const ParseFail&) {
        parsed = false;
    }
    // From here on the statement changes the catalogue. Mistakes in its head were reported above,
    // before the session's transaction was committed.
    if (commitTransaction(s, d) != kOk) return kError;
    sqlite3* sys = s.db->sys.get();
    if (kavel::ensureCatalogue(sys, d) != kOk) return kError;
    SysWork work(sys);
    if (work.begin(d) != kOk) return kError;
    TypeRow old;
    if (typeRow(sys, owner, name, old, d) != kOk) return kError;
    bool exists = unitExists(sys, owner, name, "TYPE");
    // An incomplete type is completed without OR REPLACE, and keeps its
    // number: the REFs already made to it stay good.
    bool completes = old.id != 0 && old.kind == "INCOMPLETE";
    // A plain CREATE is refused over an existing type, with the one exception of an incomplete
    // type that is now completed.
    if (exists && !replace && !completes) return raise(d, code::kNameInUse);
    if (!exists && nameTaken(s, name)) return raise(d, code::kNameInUse);
    uint32_t id = completes ? old.id : 0;
    // A replaced type loses its row and gets a new number below, which is why nothing may still
    // depend on the old one. A completed type keeps its row and loses just the detail rows.
    if (old.id != 0 && !completes) {
        if (clearDependents(s, old.id, sp.force, d) != kOk) return kError;
        if (deleteTypeRows(sys, old.id, true, d) != kOk) return kError;
    } else if (completes && deleteTypeRows(sys, old.id, false, d) != kOk) {
        return kError;
    }
    if (id == 0) {
        // The row is made before the types are resolved, so that the declaration can refer to its
        // own type by number, as a REF to itself does.
        SqliteStmt q;
        if (prepareInternal(sys, "INSERT INTO ZDL_TYPES(OWNER, NAME, KIND) VALUES(?1, ?2, 'INCOMPLETE')", q, d) != kOk)
            return kError;
        bindText(q.get(), 1, owner);
        bindText(q.get(), 2, name);
        if (stepDone(sys, q.get(), d) != kOk) return kError;
        id = static_cast<uint32_t>(sqlite3_last_insert_rowid(sys));
    }
    // The owner found in the head is set even when the text names none, so that resolveSpec
    // recognises the type under its schema-qualified name.
    sp.owner = owner;
    // After a failed parse the specification is partial, and resolving it would add errors that
    // follow from the first.
    if (parsed) resolveSpec(s, sp, id, p);
    bool ok = errors.empty();
    // With errors, a type that was new or replaced loses the row just made, while one being
    // completed keeps its incomplete row and number.
    if (ok) {
        if (insertType(sys, sp, id, d) != kOk) return kError;
    } else if (!completes && deleteTypeRows(sys, id, true, d) != kOk) {
        // A type that does not compile has no description: only its unit.
        return kError;
    }
    if (kavel::storeUnitRows(sys, owner, name, "TYPE", ok, source, errors, d) != kOk) return kError;
    if (work.commit(d) != kOk) return kError;
    // A completed type keeps its number, so a description cached while it was incomplete would
    // otherwise still be found. It is dropped after the commit, when the new rows stand.
    if (s.types) s.types->byId.erase(id);
    return ok ? kOk : warn(d, kavel::kCompiledWithErrors);
}

// Drops a type together with its body, or the body alone. The statement is checked to its end
// before anything is committed or deleted.
int dropType(Statement& st, Diag& d) {
    Session& s = *st.session;
    std::shared_ptr<Source> whole;
    if (kavel::makeSource(st.text, whole, d) != kOk) return kError;
    const Source& w = *whole;
    // Tokens 0 and 1 are DROP TYPE; the name is the third word, or the fourth after BODY.
    size_t at = 2;
    bool body = w.word(2) == "BODY";
    if (body) at = 3;
    auto nameOf = [&](size_t i) {
        if (w.kind(i) == TokenKind::quoted) return w.raw(i).substr(1, w.raw(i).size() - 2);
        return w.word(i);
    };
    std::string owner = s.user(), name = nameOf(at);
    if (w.isOp(at + 1, ".")) {
        owner = name;
        at += 2;
        name = nameOf(at);
        // The error points at the schema name, which is two tokens before the type's name.
        if (owner != s.user() && !s.manageUsers()) return errorAt(st, d, w.toks[at - 2].pos, code::kInsufficientPrivileges);
    }
    bool force = false;
    size_t end = at + 1;
    // VALIDATE is accepted and leaves force false, so it behaves like a plain drop. Neither word
    // may follow DROP TYPE BODY.
    if (!body && (w.word(end) == "FORCE" || w.word(end) == "VALIDATE")) {
        force = w.word(end) == "FORCE";
        ++end;
    }
    // Anything left after the name and its option is an error at the first extra token. The index
    // is limited to the last token, so a missing name cannot read past the end.
    if (name.empty() || end < w.toks.size())
        return errorAt(st, d, at < w.toks.size() ? w.toks[std::min(end, w.toks.size() - 1)].pos : st.text.size(),
                       name.empty() ? code::kInvalidIdentifier : code::kNotProperlyEnded, "type name");
    if (commitTransaction(s, d) != kOk) return kError;
    sqlite3* sys = s.db->sys.get();
    if (kavel::ensureCatalogue(sys, d) != kOk) return kError;
    SysWork work(sys);
    if (work.begin(d) != kOk) return kError;
    // Dropping the body leaves the type's description and its dependents alone.
    if (body) {
        if (!unitExists(sys, owner, name, "TYPE BODY")) return raise(d, code::kObjectNotFound, owner + "." + name);
        if (kavel::deleteUnitRows(sys, owner, name, "TYPE BODY", d) != kOk) return kError;
        return work.commit(d);
    }
    TypeRow row;
    if (typeRow(sys, owner, name, row, d) != kOk) return kError;
    // A type that did not compile has a unit but no row in ZDL_TYPES, so both have to be missing
    // before the type counts as not found.
    if (row.id == 0 && !unitExists(sys, owner, name, "TYPE")) return raise(d, code::kObjectNotFound, owner + "." + name);
    if (row.id != 0) {
        // Comes before the deletes, because the dependents are found through the type's number.
        if (clearDependents(s, row.id, force, d) != kOk) return kError;
        if (deleteTypeRows(sys, row.id, true, d) != kOk) return kError;
    }
    if (kavel::deleteUnitRows(sys, owner, name, "TYPE", d) != kOk ||
        kavel::deleteUnitRows(sys, owner, name, "TYPE BODY", d) != kOk)
        return kError;
    SqliteStmt g;
    // The grants are kept by name, so leaving them would give a later object of the same name the
    // old one's privileges.
    if (prepareInternal(sys, "DELETE FROM ZDL_GRANTS WHERE OWNER = ?1 AND OBJECT_NAME = ?2", g, d) != kOk) return kError;
    bindText(g.get(), 1, owner);
    bindText(g.get(), 2, name);
    if (stepDone(sys, g.get(), d) != kOk) return kError;
    if (work.commit(d) != kOk) return kError;
    // Done after the commit, so a drop that is rolled back leaves the cached description in place.
    if (s.types && row.id) s.types->byId.erase(row.id);
    return kOk;
}

}  // namespace zeng
