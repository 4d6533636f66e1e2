// The Kavel executor: walks the tree of kvlparse.cpp.  Every expression
// and SQL statement of a block runs through the engine's own statement path
// (prepare, translate, execute under the session's user rules), with the
// locals it names turned into bind placeholders, so a block can do no more
// than its user could do with plain SQL.  Exceptions travel as a Flow
// result with the Raised record in the Interp; an unhandled one becomes the
// error of the call, with its "at line" trace.
#include "engine/kavel/kvlexec.h"
#include "engine/kavel/kvlobj.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/codes.h"
#include "engine/convert.h"
#include "engine/functions.h"
#include "engine/kavel/kavel.h"
#include "engine/kavel/kvleval.h"
#include "engine/kavel/kvlsql.h"
#include "engine/nesting.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/objvalue.h"
#include "engine/session.h"
#include "engine/statement.h"

namespace zeng::kavel {

// --- values --------------------------------------------------------------------

bool isNull(const Value& v) {
    // An empty text is NULL, and so is an empty blob without a tag. An empty blob that carries a
    // tag is an empty LOB, which is a value: coerce relies on that to keep it instead of storing
    // NULL.
    return v.type == SQLITE_NULL || (v.type == SQLITE_TEXT && v.bytes.empty()) ||
           (v.type == SQLITE_BLOB && v.bytes.empty() && v.tag == ValueTag::none);
}

// The Cell only points into v.bytes, so v has to stay unchanged until valueText has filled `out`.
// Anything but a CLOB is handed over as a NUMBER column would be, with the cell's own type and
// subtype beside it.
std::string toText(Session& s, const Value& v) {
    Cell c;
    c.type = v.type;
    c.i = v.i;
    c.d = v.d;
    c.p = v.bytes.data();
    c.n = v.bytes.size();
    c.subtype = v.subtype;
    ColumnType t;
    t.type = v.tag == ValueTag::clob ? kTypeClob : kTypeNumber;
    std::string out;
    valueText(s, t, c, out);
    return out;
}

// Kavel numbers are exact: an integer when int64 holds the value, else the
// key of numeric.h marked kSubtypeNumber (a double only in BINARY_FLOAT and
// BINARY_DOUBLE variables).  A key never meets SQL as bare bytes: emitValue
// hands it over as TO_NUMBER(:bind), so the statement types it a NUMBER.
Value kavelNumber(const znum::Number& n) {
    // The way back through numFromInt has to give n again before the integer form is taken. 42
    // returns as 42 and becomes a plain integer; 2.5 has no int64 that returns as 2.5, so it goes
    // on to the key form, as does a whole number too large for int64.
    int64_t whole = 0;
    znum::Number back;
    if (znum::numToInt(n, whole) == znum::Status::ok && znum::numFromInt(whole, back) == znum::Status::ok &&
        back == n)
        return intValue(whole);
    // The key's bytes are copied into the value, and the subtype set below is what tells them from
    // a user's binary data. Without it isNumberKey would answer false and the number would be
    // handled as a blob.
    uint8_t key[kNumberKeyBytes];
    size_t len = numberKey(n, key);
    Value v;
    v.type = SQLITE_BLOB;
    v.bytes.assign(reinterpret_cast<const char*>(key), len);
    v.subtype = kSubtypeNumber;
    return v;
}

// The mark decides, not the bytes: a blob without kSubtypeNumber is treated as binary data even
// when its bytes could be read as a key.
bool isNumberKey(const Value& v) { return v.type == SQLITE_BLOB && v.subtype == kSubtypeNumber; }

// Reads any form a number takes in a block into `out`, and answers false for NULL, for text that
// is no number and for a blob that is no key. The blob case does not ask for the subtype, so a
// caller that must keep binary data apart has to ask isNumberKey first.
bool exactNumber(const Value& v, znum::Number& out) {
    switch (v.type) {
    case SQLITE_INTEGER: return znum::numFromInt(v.i, out) == znum::Status::ok;
    case SQLITE_FLOAT: return znum::numFromDouble(v.d, out) == znum::Status::ok;
    case SQLITE_BLOB: return numberFromKey(v.bytes.data(), v.bytes.size(), out);
    case SQLITE_TEXT: {
        std::string_view t(v.bytes);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        // `used` makes the whole trimmed text count. ' 12 ' loses its blanks and gives 12; '12x'
        // may be read up to the x, but then `used` is less than the length and the answer is
        // false. Text of blanks alone is refused before it is read.
        size_t used = 0;
        return !t.empty() && znum::numFromText(t, out, &used) == znum::Status::ok && used == t.size();
    }
    default: return false;
    }
}

// What is no number comes out as 0, NULL included, so a caller that has to tell 0 from NULL asks
// isNull first, as truth and forNumeric do. A key too large or too fine for a double loses digits
// here; code that needs them uses exactNumber.
double numberOf(const Value& v) {
    if (v.type == SQLITE_INTEGER) return static_cast<double>(v.i);
    if (v.type == SQLITE_FLOAT) return v.d;
    znum::Number n;
    double d = 0;
    if (exactNumber(v, n) && znum::numToDouble(n, d) == znum::Status::ok) return d;
    return 0;
}

// Gives a number key a form that can be bound into a text the user wrote, where emitValue cannot
// wrap it in TO_NUMBER. Values that are no key pass through unchanged, and so does a key that
// cannot be read.
Value sqlNumberForm(const Value& v, bool keyLast) {
    znum::Number n;
    if (!isNumberKey(v) || !numberFromKey(v.bytes.data(), v.bytes.size(), n)) return v;
    double d = 0;
    znum::Number back;
    // The double is taken only when it converts back to the same number, so no digit is lost: 0.5
    // passes. A number with more digits than a double holds fails the test and is handled by the
    // last line.
    if (znum::numToDouble(n, d) == znum::Status::ok && znum::numFromDouble(d, back) == znum::Status::ok &&
        back == n) {
        Value out;
        out.type = SQLITE_FLOAT;
        out.d = d;
        return out;
    }
    // `keyLast` picks the form for what no double can hold: the key itself, or its decimal digits
    // as text.
    return keyLast ? v : textValue(znum::numToString(n));
}

namespace {

// Takes column `col` of the current row out as a block's value. The bytes are copied, so the value
// stays good after the next fetch or after the statement is closed, which setRecord and
// intoTargets depend on.
Value cellValue(const Statement& st, size_t col) {
    Cell c;
    currentCell(st, col, c);
    Value v;
    v.type = c.type;
    v.i = c.i;
    v.d = c.d;
    if (c.p) v.bytes.assign(c.p, c.n);
    v.subtype = c.subtype;
    // The CLOB tag comes from the column's declared type, as the cell alone does not show it. The
    // next step turns an empty text into a plain NULL, so the tag set here does not survive on
    // one.
    if (col < st.columns.size() && st.columns[col].type.type == kTypeClob && v.type != SQLITE_NULL) v.tag = ValueTag::clob;
    if (v.type == SQLITE_TEXT && v.bytes.empty()) v = Value{};
    // A NUMBER column or expression delivers keys; the block gets the number.
    znum::Number n;
    // A key is known by its subtype or by the NUMBER type of its column, and kavelNumber then
    // gives it its block form: a column value of 7 that arrives as a key becomes the integer 7. A
    // blob that does not read as a key stays as it came.
    if (v.type == SQLITE_BLOB && (c.subtype == kSubtypeNumber || (col < st.columns.size() && st.columns[col].type.type == kTypeNumber)) &&
        numberFromKey(v.bytes.data(), v.bytes.size(), n))
        v = kavelNumber(n);
    return v;
}

// On false `out` is left alone, and evalExpr goes on to its other roads with the literal.
bool parseNumber(std::string_view t, Value& out) {
    znum::Number n;
    if (!exactNumber(textValue(std::string(t)), n)) return false;
    out = kavelNumber(n);
    return true;
}

// Counts characters of UTF-8 by leaving out the continuation bytes, those of the form 10xxxxxx. An
// é is two bytes, 0xC3 and 0xA9; the second is skipped and the count is 1. The text is not checked
// for being well formed.
size_t charCount(std::string_view t) {
    size_t n = 0;
    for (unsigned char c : t)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The value `v` made to fit the declared type `t`: numbers from text,
// text from numbers, the length and precision checked (6502).
// An object variable holds an encoded value of its type (objvalue.h), an
// XMLTYPE one the XML text.
int coerceObject(Session& s, const TypeSpec& t, const Value& v, Value& out, Diag& d) {
    // XMLTYPE is recognised by name alone, with no owner given or with SYS. Its value is text, so
    // the test for an encoded object further down must not be reached for it.
    bool xml = t.name == "XMLTYPE" && (t.owner.empty() || t.owner == "SYS");
    if (xml) {
        if (v.type != SQLITE_TEXT) return raise(d, code::kInconsistentTypes, "expected SYS.XMLTYPE");
        out = v;
        return kOk;
    }
    char kind = 0;
    uint32_t id = 0;
    TypeRef held;
    // Four things must hold: the blob has an object's header, its kind is not 'R', its type id can
    // be found, and that type is the declared one. When the declaration names no owner, a type of
    // the session's user or of kSysSchema is accepted; otherwise the owners have to be the same.
    if (v.type == SQLITE_BLOB && encodedHeader(v.bytes, kind, id) && kind != 'R' && typeById(s, id, held, d) == kOk && held &&
        held->name == t.name && (t.owner.empty() ? (held->owner == s.user() || held->owner == kSysSchema) : held->owner == t.owner)) {
        out = v;
        out.tag = ValueTag::none;
        return kOk;
    }
    return raise(d, code::kInconsistentTypes, "expected " + (t.owner.empty() ? t.name : t.owner + "." + t.name));
}

// Every store into a typed variable comes through here: initial values, assignments, parameters
// and function results. `v` and `out` must be two different objects, because `out` is cleared
// while `v` is still to be read.
int coerce(Session& s, const TypeSpec& t, const Value& v, Value& out, Diag& d) {
    if (isNull(v)) {
        // NULL fits every type. Whether the variable may hold it is no question of type: declare
        // and assign test NOT NULL themselves, after this call.
        out = Value{};
        if (v.type == SQLITE_BLOB && v.tag != ValueTag::none) out = v;   // an empty LOB
        return kOk;
    }
    switch (t.base) {
    case BaseType::number:
    case BaseType::integer:
    case BaseType::binaryFloat:
    case BaseType::binaryDouble:
    case BaseType::boolean: {
        znum::Number n;
        if (!exactNumber(v, n)) {
            // Text and blobs get the message about conversion; a value that was numeric already
            // but has no exact form gets the bare error.
            if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB)
                return raise(d, kValueError, "character to number conversion error");
            return raise(d, kValueError);
        }
        if (t.base == BaseType::boolean) {
            // Any number but zero is stored as 1, so a BOOLEAN holds 0, 1 or NULL, whatever the
            // expression delivered. A value of 5 becomes 1.
            out = intValue(znum::numIsZero(n) ? 0 : 1);
            return kOk;
        }
        if (t.base == BaseType::binaryFloat || t.base == BaseType::binaryDouble) {
            if (v.type == SQLITE_FLOAT) { out = v; return kOk; }
            out = Value{};
            out.type = SQLITE_FLOAT;
            if (znum::numToDouble(n, out.d) != znum::Status::ok) return raise(d, kValueError);
            if (t.base == BaseType::binaryFloat) out.d = static_cast<float>(out.d);
            return kOk;
        }
        // NUMBER(p) is NUMBER(p,0); a bare NUMBER keeps the value as given.
        int places = t.base == BaseType::integer ? 0 : t.hasScale ? t.scale : t.precision > 0 ? 0 : INT32_MIN;
        // INT32_MIN stands for no rounding at all. The rounding comes before the precision check,
        // so that the check sees the value as it will be stored: where 999.7 rounds up to 1000, a
        // NUMBER(3) refuses it.
        if (places != INT32_MIN) {
            znum::Number r;
            if (znum::numRound(n, places, r) != znum::Status::ok) return raise(d, kValueError, "number precision too large");
            n = r;
        }
        if (t.base == BaseType::number && t.precision > 0) {
            // Digits left of the point: precision less scale.
            znum::Number limit;
            int cmp = 0;
            // The limit is the first power of ten that no longer fits. NUMBER(5,2) gives 1E3, so
            // 999.99 passes and 1000 is refused; NUMBER(2,4) gives 1E-2, so even 0.01 is too
            // large. The magnitude is compared, which makes the rule the same for negative
            // numbers.
            std::string lim = "1E" + std::to_string(t.precision - (t.hasScale ? t.scale : 0));
            znum::Number mag = n;
            if (znum::numFromText(lim, limit) == znum::Status::ok && znum::numAbs(n, mag) == znum::Status::ok &&
                znum::numCompare(mag, limit, cmp) == znum::Status::ok && cmp >= 0)
                return raise(d, kValueError, "number precision too large");
        }
        out = kavelNumber(n);
        return kOk;
    }
    case BaseType::varchar2:
    case BaseType::chr: {
        // Text and binary data are taken byte for byte. A number, including one in key form, goes
        // through toText, as the bytes of a key are no text.
        std::string text = (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) && !isNumberKey(v) ? v.bytes : toText(s, v);
        // A date travels as text marked kSubtypeDate; a string variable receives it as the session
        // displays dates. If the formatting fails, the bytes stay as they are.
        if (v.type == SQLITE_TEXT && v.subtype == kSubtypeDate) {
            std::string shown;
            if (formatSessionDate(s, v.bytes, shown)) text = shown;
        }
        size_t n = charCount(text);
        // Length is counted in characters, and a size of 0 means that no limit was declared.
        if (t.size > 0 && n > t.size) return raise(d, kValueError, "character string buffer too small");
        // The padding is counted in characters too. A CHAR(5) given é, one character of two bytes,
        // gets four blanks and is six bytes long.
        if (t.base == BaseType::chr && t.size > n) text.append(t.size - n, ' ');
        out = textValue(std::move(text));
        return kOk;
    }
    case BaseType::clob:
        // The tag is set after the value is copied, because the copy brings the tag of `v` with
        // it. The tag marks the value as a CLOB for toText and lets an empty blob count as a LOB
        // in isNull.
        out = (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) && !isNumberKey(v) ? v : textValue(toText(s, v));
        out.tag = ValueTag::clob;
        return kOk;
    case BaseType::object:
        return coerceObject(s, t, v, out, d);
    // The remaining types take the value without any check or conversion.
    default:
        out = v;
        return kOk;
    }
}

// The names a handler or a RAISE may use without a declaration. The numbers are positive, as
// Raised holds them; SQLCODE turns the sign when it reports one.
const struct {
    const char* name;
    int32_t code;
} kPredefined[] = {
    {"NO_DATA_FOUND", code::kNoDataFound}, {"TOO_MANY_ROWS", kTooManyRows}, {"ZERO_DIVIDE", kZeroDivide},
    {"VALUE_ERROR", kValueError}, {"INVALID_NUMBER", code::kInvalidNumber}, {"DUP_VAL_ON_INDEX", code::kUniqueViolated},
    {"CURSOR_ALREADY_OPEN", kCursorAlreadyOpen}, {"INVALID_CURSOR", kInvalidCursor},
    {"CASE_NOT_FOUND", kCaseNotFound}, {"LOGIN_DENIED", code::kInvalidLogon},
    {"NOT_LOGGED_ON", code::kNotLoggedOn}, {"TIMEOUT_ON_RESOURCE", 51},
};

// Returns 0 for a name that is not predefined, so 0 cannot serve as the number of an entry in the
// table.
int32_t predefinedCode(const std::string& name) {
    for (const auto& p : kPredefined)
        if (name == p.name) return p.code;
    return 0;
}

// One more level of the session's Kavel open for as long as it lives: a
// statement list, or a call (weight kCallNesting).  Past kMaxNesting the
// block answers ZDL-03002 instead of running on into the end of the stack.
class Nested {
public:
    // The weight is added at once and tooDeep is asked afterwards, so a level that turns out too
    // deep is counted as well and is given back by the destructor like any other. Copying is
    // deleted because a copy would give the weight back twice. The counter belongs to the
    // session's State, so a function called from SQL inside a block goes on counting where the
    // block stands.
    Nested(State& ks, size_t weight) : ks_(ks), weight_(weight) { ks_.depth += weight_; }
    ~Nested() { ks_.depth -= weight_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    bool tooDeep() const { return ks_.depth > kMaxNesting; }

private:
    State& ks_;
    size_t weight_;
};

int raiseTooDeep(Diag& d) { return raise(d, code::kNestedTooDeeply, nestingDetail()); }

// Whether a variable of type t holds numbers (NUMBER and its subtypes, the
// integer types; not BOOLEAN, whose 0 and 1 are no numbers to the user).
bool numericType(const TypeSpec& t) { return t.base == BaseType::number || t.base == BaseType::integer; }

// The most text an expression's AND and OR may come to in SQL: each writes
// its right operand twice, so alternating ones nested in each other double
// it at every level.
constexpr size_t kMaxExpressionText = size_t{1} << 20;

// A bind source over a vector of values: slot i is value i.
struct ValueBinds {
    // A pointer and no copy: the vector has to live, and keep its order, until the statement has
    // read its binds.
    std::vector<Value>* vals;
};

// A slot beyond the vector answers kNoData, which tells the caller that nothing was bound there,
// rather than an error of its own.
int getValue(void* ctx, size_t slot, uint32_t, Value& out, Diag&) {
    auto* vb = static_cast<ValueBinds*>(ctx);
    if (slot >= vb->vals->size()) return kNoData;
    out = (*vb->vals)[slot];
    return kOk;
}

}  // namespace

// --- the interpreter -------------------------------------------------------------

namespace {

// The arguments keep the frame and the source they were written in, so that whoever evaluates them
// later reads the caller's names and not the callee's.
void splitArgs(const Source& src, Range r, std::vector<CallArg>& out, Frame& f);

// Runs the code of one source within an interpreter. It holds nothing but references: the pending
// exception, the return value, the SQL attributes and the handlers' errors are all in Interp, so
// several Exec objects over different sources can work for the same call. The interpreter, the
// unit and its source must outlive it.
struct Exec {
    Interp& in;
    const Unit& unit;
    const Source& src;

    Exec(Interp& i, const Unit& u) : in(i), unit(u), src(*u.src) {}

    Session& s() { return in.s; }

    int line(size_t tok) const {
        int l = 0, c = 0;
        src.where(tok, l, c);
        return l;
    }

    // --- SQL text from a range --------------------------------------------------

    // `numeric`: the value is a numeric variable's (numericType), which SQL
    // must compare as a number whatever its form.
    int emitValue(std::string& sql, std::vector<Value>& vals, Value v, bool numeric = false) {
        // A key is wrapped on its own evidence, an integer only when the caller says that it came
        // from a numeric variable. An integer from elsewhere, such as SQLCODE or a cursor's
        // attribute, goes in bare.
        bool key = isNumberKey(v) || (numeric && v.type == SQLITE_INTEGER);
        vals.push_back(std::move(v));
        // A key as a bind is bytes to SQL, and an integer a placeholder of no
        // type, which SQLite compares with text apart from numbers: TO_NUMBER
        // makes either a NUMBER there.
        char number[24];
        // The value was pushed first, so the size is its number counted from 1: the first one is
        // :ZKV1 and reads vals[0]. The 24 characters hold any 64-bit size. Blanks on both sides
        // keep the placeholder apart from its neighbours in the text.
        auto written = std::to_chars(number, number + sizeof number, vals.size());
        sql += key ? " TO_NUMBER( :ZKV" : " :ZKV";
        sql.append(number, written.ptr);
        sql += key ? " ) " : " ";
        return kOk;
    }

    // --- the expression road ------------------------------------------------------
    // A block's AND and OR evaluate left to right and stop at the operand
    // that decides, where SQL's evaluate both.  So each goes to SQL as a CASE
    // that reads its left operand once and its right one only when needed,
    // with the NULL rules kept (NOT gives 0, 1 or NULL of any truth):
    //   a AND b   CASE NOT (a) WHEN 0 THEN NOT NOT (b) WHEN 1 THEN 1 = 0
    //             ELSE CASE NOT (b) WHEN 1 THEN 1 = 0 END END
    //   a OR b    CASE NOT (a) WHEN 1 THEN NOT NOT (b) WHEN 0 THEN 1 = 1
    //             ELSE CASE NOT (b) WHEN 0 THEN 1 = 1 END END
    // b's text is written twice over the same placeholders: its values are
    // bound once.  A chain is joined from the left, so that its text grows
    // with its length only.  A subquery keeps SQL's rules.

    // Whether token k is the keyword w (upper case): a word, not a member's
    // name; read without making the word's text.
    bool isWordAt(size_t k, std::string_view w) const {
        // The length is compared first, so the letters of most tokens are not looked at. A word
        // after a dot is refused, which keeps a column or field named like a keyword from
        // splitting an expression.
        if (src.kind(k) != TokenKind::word || src.toks[k].len != w.size() || src.isOp(k - 1, ".")) return false;
        for (size_t j = 0; j < w.size(); ++j) {
            char c = src.text[src.toks[k].pos + j];
            if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != w[j]) return false;
        }
        return true;
    }
    // Looks at every token, those within parentheses, subqueries and BETWEEN included. True
    // therefore means only that a closer look is needed, which partsOf and buildInside take; false
    // allows the short way.
    bool hasAndOr(Range r) const {
        for (size_t k = r.b; k < r.e; ++k)
            if (isWordAt(k, "AND") || isWordAt(k, "OR")) return true;
        return false;
    }

    // The token that closes the parenthesis or CASE at k (r.e when none does).
    size_t closing(Range r, size_t k) const {
        // Parentheses and CASEs are counted together, and the first token at which both counts are
        // back at zero closes the group. From the first parenthesis of ( a + ( b ) ) the count
        // goes 1, 2, 1, 0 and the last token is the answer. The token at k must open a group; any
        // other leaves both counts at zero and is returned itself.
        int parens = 0, cases = 0;
        for (size_t j = k; j < r.e; ++j) {
            if (src.isOp(j, "(")) ++parens;
            else if (src.isOp(j, ")")) --parens;
            else if (isWordAt(j, "CASE")) ++cases;
            else if (isWordAt(j, "END")) --cases;
            if (parens == 0 && cases == 0) return j;
        }
        return r.e;
    }

    // The parts of r between the tokens `sep` finds outside parentheses and
    // CASE (the AND of a BETWEEN is none of them).
    template <class Sep>
    std::vector<Range> partsOf(Range r, Sep sep) const {
        // Separators belong to no part, so the separator in front of part x is the token just
        // before its start; buildInside relies on this. A part may be empty, as the one between
        // CASE and its first WHEN is, and at least one part is returned.
        std::vector<Range> out;
        size_t from = r.b, between = 0;
        for (size_t k = r.b; k < r.e; ++k) {
            if (src.isOp(k, "(") || isWordAt(k, "CASE")) {
                k = closing(r, k);
                continue;
            }
            // Each BETWEEN claims the next AND at its own level. In a BETWEEN 1 AND 2 AND b the
            // first AND is taken by the counter and the second one splits, giving two parts: the
            // BETWEEN and b.
            if (isWordAt(k, "BETWEEN")) ++between;
            else if (between && isWordAt(k, "AND")) --between;
            else if (sep(k)) {
                out.push_back(Range{from, k});
                from = k + 1;
            }
        }
        out.push_back(Range{from, r.e});
        return out;
    }

    // OR is looked for before AND because it binds more loosely: a OR b AND c is cut into a and b
    // AND c, and the second part comes back here to be cut at its AND. When neither word stands at
    // the outer level, buildInside deals with those further in.
    int buildExpr(Frame& f, Range r, std::string& sql, std::vector<Value>& vals, Diag& d) {
        if (!hasAndOr(r)) return build(f, r, sql, vals, d);
        std::vector<Range> parts = partsOf(r, [&](size_t k) { return isWordAt(k, "OR"); });
        bool isOr = parts.size() > 1;
        if (!isOr) parts = partsOf(r, [&](size_t k) { return isWordAt(k, "AND"); });
        if (parts.size() == 1) return buildInside(f, r, sql, vals, d);
        return buildJoined(f, parts, parts.size(), isOr, sql, vals, d);
    }

    // The first n parts joined by AND (OR when isOr).
    int buildJoined(Frame& f, const std::vector<Range>& parts, size_t n, bool isOr, std::string& sql,
                    std::vector<Value>& vals, Diag& d) {
        // The chain nests on its left: for a AND b AND c the first two are written inside CASE NOT
        // ( ... ), and c follows in the branches. The left text is written once per level, so a
        // long chain grows evenly; it is the right operand that is written twice.
        if (n == 1) return buildExpr(f, parts[0], sql, vals, d);
        sql += "CASE NOT ( ";
        if (buildJoined(f, parts, n - 1, isOr, sql, vals, d) != kOk) return kError;
        sql += isOr ? ") WHEN 1 THEN NOT NOT ( " : ") WHEN 0 THEN NOT NOT ( ";
        // Marks where the right operand's text starts, so that it can be copied below. Building it
        // a second time instead would evaluate its package calls again and bind its values twice.
        size_t right = sql.size();
        if (buildExpr(f, parts[n - 1], sql, vals, d) != kOk) return kError;
        // The size is worked out before the copy is made: the text so far plus one more copy of
        // the right operand. With 700000 characters written and the operand starting at 100000
        // that is 1300000, which is over the limit of 1048576, and the expression is refused.
        if (2 * sql.size() - right > kMaxExpressionText) return raiseTooDeep(d);
        std::string again = sql.substr(right);
        sql += isOr ? ") WHEN 0 THEN 1 = 1 ELSE CASE NOT ( " : ") WHEN 1 THEN 1 = 0 ELSE CASE NOT ( ";
        sql += again;
        sql += isOr ? ") WHEN 0 THEN 1 = 1 END END " : ") WHEN 1 THEN 1 = 0 END END ";
        return kOk;
    }

    // r without AND or OR of its own: the ones inside its parentheses (but
    // a package's call, whose arguments the block evaluates, or a
    // subquery) and its CASEs are written as buildExpr writes them.
    int buildInside(Frame& f, Range r, std::string& sql, std::vector<Value>& vals, Diag& d) {
        // `from` is the first token not yet written. Groups that need no change are merely stepped
        // over and go out later, together with the tokens around them, in one call of build.
        size_t from = r.b;
        for (size_t k = r.b; k < r.e; ++k) {
            bool paren = src.isOp(k, "(");
            if (!paren && !isWordAt(k, "CASE")) continue;
            size_t end = closing(r, k);
            // A group that does not close is left as written, and the statement built from it is
            // what reports the error.
            if (end == r.e) break;
            // pkg.fn( has its dot two tokens before the parenthesis. Such a call has to reach
            // build in one piece, because build evaluates the arguments itself and replaces the
            // whole call by its value.
            bool qualified = paren && k >= r.b + 2 && src.isOp(k - 2, ".");
            bool query = paren && (src.word(k + 1) == "SELECT" || src.word(k + 1) == "WITH");
            if (qualified || query || !hasAndOr(Range{k + 1, end})) {
                k = end;
                continue;
            }
            // Writes what stands before the group. If that ends in a function's name, the
            // parenthesis now lies outside the range; build still sees it, since it looks at the
            // source's next token and not at the range's end.
            if (build(f, Range{from, k}, sql, vals, d) != kOk) return kError;
            // Parentheses hold items between commas; a CASE its parts
            // between WHEN, THEN and ELSE.
            std::vector<Range> items = partsOf(Range{k + 1, end}, [&](size_t j) {
                return paren ? src.isOp(j, ",") : isWordAt(j, "WHEN") || isWordAt(j, "THEN") || isWordAt(j, "ELSE");
            });
            sql += paren ? "( " : "CASE ";
            for (size_t x = 0; x < items.size(); ++x) {
                if (x) {
                    // The separator is copied from the source, so a comma, WHEN, THEN or ELSE
                    // appears just as the user wrote it.
                    size_t sep = items[x].b - 1;
                    sql.append(src.text, src.toks[sep].pos, src.toks[sep].len);
                    sql += ' ';
                }
                if (buildExpr(f, items[x], sql, vals, d) != kOk) return kError;
            }
            sql += paren ? ") " : "END ";
            // The group is finished: writing goes on after its closing token, and the loop's own
            // step moves past it.
            from = end + 1;
            k = end;
        }
        return build(f, Range{from, r.e}, sql, vals, d);
    }

    // End of the primary expression that starts at k (a package call's arguments).
    size_t primaryEnd(Range r, size_t k) const {
        while (k < r.e && (src.isOp(k, "-") || src.isOp(k, "+"))) ++k;
        if (k >= r.e) return k;
        // An expression in parentheses ends one token after the matching one, and the range's end
        // is returned when there is none. The callers in build and objectReference start on the
        // opening parenthesis and so come straight here.
        if (src.isOp(k, "(")) {
            int depth = 0;
            for (; k < r.e; ++k) {
                if (src.isOp(k, "(")) ++depth;
                else if (src.isOp(k, ")") && --depth == 0) return k + 1;
            }
            return k;
        }
        // A name is followed through its members and a % attribute, then through its argument list
        // if there is one: a call such as p.f(1) ends behind the closing parenthesis.
        ++k;
        while (k + 1 < r.e && src.isOp(k, ".") && src.kind(k + 1) == TokenKind::word) k += 2;
        if (k < r.e && src.isOp(k, "%")) k += 2;
        if (k < r.e && src.isOp(k, "(")) return primaryEnd(r, k);
        return k;
    }

    // Copies the tokens of r into SQL and replaces what the block knows by binds. The same routine
    // serves expressions and whole SQL statements, where a name the block does not know may be a
    // column or table and is copied. A plain name the frame knows is bound without asking whether
    // a column is called the same, so the local wins.
    int build(Frame& f, Range r, std::string& sql, std::vector<Value>& vals, Diag& d) {
        for (size_t k = r.b; k < r.e; ++k) {
            TokenKind kind = src.kind(k);
            const Token& t = src.toks[k];
            auto copy = [&] {
                sql.append(src.text, t.pos, t.len);
                sql += ' ';
            };
            // A placeholder of the block is read from the block's own binds and bound again under
            // a new name. Equal names find the same slot, so :x written twice reads the same outer
            // value each time.
            if (kind == TokenKind::placeholder) {
                size_t slot = in.bindSlot(src, k);
                Value v;
                if (slot == SIZE_MAX || !in.binds.get) return raise(d, code::kNotAllBound);
                int rc = in.binds.get(in.binds.ctx, slot, 0, v, d);
                if (rc == kNoData) return raise(d, code::kNotAllBound);
                if (rc != kOk) return kError;
                emitValue(sql, vals, std::move(v));
                continue;
            }
            // Operators, literals and quoted names go through unchanged. So does a word behind a
            // dot, which belongs to the name in front of it and must not be taken for a local of
            // that name.
            if (kind != TokenKind::word || (k > r.b && src.isOp(k - 1, "."))) {
                copy();
                continue;
            }
            std::string w = src.word(k);
            if (k + 2 < r.e + 1 && src.isOp(k + 1, "%")) {
                std::string attr = src.word(k + 2);
                Value v;
                // The attribute's value is read now and bound, so the SQL does not see the cursor
                // at all. The name may be SQL itself, which is no variable; attribute deals with
                // that before it looks into the frame.
                if (attribute(f, w, attr, v, d) != kOk) return kError;
                emitValue(sql, vals, std::move(v));
                k += 2;
                continue;
            }
            using namespace std::string_view_literals;
            if (w == "SQLCODE"sv || w == "SQLERRM"sv) {
                // Both names speak of the innermost error being handled. Outside a handler they
                // give 0 and the text for success.
                const Raised* h = in.handling.empty() ? nullptr : &in.handling.back();
                // Numbers are stored positive and reported negative: an error kept as 20001 reads
                // as -20001. A declared exception without a number of its own is stored as 1 and
                // reads as 1, without the sign.
                if (w == "SQLCODE"sv) emitValue(sql, vals, intValue(h ? (h->code == 1 && h->user ? 1 : -h->code) : 0));
                else emitValue(sql, vals, textValue(h ? errm(*h) : "ZDL-0000: normal, successful completion"));
                continue;
            }
            if (w == "TRUE"sv || w == "FALSE"sv) {
                sql += w == "TRUE"sv ? "1 " : "0 ";
                continue;
            }
            // name.member may be an object's attribute or method, a record's field, or something
            // in a package. The frame is asked first, so a variable hides a package of the same
            // name; what is none of these is copied as a column behind its table.
            if (k + 2 < r.e && src.isOp(k + 1, ".") && src.kind(k + 2) == TokenKind::word) {
                std::string field = src.word(k + 2);
                Var* v = f.find(w);
                if (v && v->type.base == BaseType::object) {
                    size_t end = k;
                    Value out;
                    if (objectReference(f, r, k, end, out, d) != kOk) return kError;
                    emitValue(sql, vals, std::move(out));
                    // `end` is the token after the reference, and the loop adds one, so k stops on
                    // the last token used.
                    k = end - 1;
                    continue;
                }
                if (v && !v->fieldNames.empty()) {
                    for (size_t x = 0; x < v->fieldNames.size(); ++x)
                        if (v->fieldNames[x] == field) {
                            emitValue(sql, vals, v->fields[x]);
                            k += 2;
                            goto next;
                        }
                    // A record whose fields are known but lack this one is an error here. Copied
                    // into the SQL, the name would be looked up as a column of some table.
                    return raise(d, kCompileFailed, where(k + 2) + compileText(302, field + " is not a field of " + w));
                }
                if (!v) {
                    PackageState* p = nullptr;
                    // Finding a package may run code: on its first use its declarations and its
                    // initialisation block are executed. For that reason, and because of the call
                    // below, evalExpr does not let build see an AND or OR with such a name before
                    // it has tried evalOperands.
                    if (packageOf(w, p, d) != kOk) return kError;
                    if (p) {
                        if (src.isOp(k + 3, "(")) {
                            size_t end = primaryEnd(r, k + 3);
                            Value out;
                            if (callInExpression(f, w, field, Range{k + 3, end}, out, d) != kOk) return kError;
                            emitValue(sql, vals, std::move(out));
                            k = end - 1;
                            continue;
                        }
                        // A variable of the package comes before a function of that name. When
                        // there is no such variable, the name may still be a function called
                        // without parentheses, which is searched among the body's subprograms.
                        Var* pv = p->frame.find(field);
                        if (!pv) {
                            // A function without arguments.
                            for (const auto& sp : p->body->subs)
                                if (sp.name == field && sp.isFunction) {
                                    Value out;
                                    if (callInExpression(f, w, field, Range{}, out, d) != kOk) return kError;
                                    emitValue(sql, vals, std::move(out));
                                    k += 2;
                                    goto next;
                                }
                        }
                        if (!pv) return raise(d, kCompileFailed, where(k + 2) + compileText(302, field + " is not declared in package " + w));
                        emitValue(sql, vals, pv->v, numericType(pv->type));
                        k += 2;
                        continue;
                    }
                }
                // Neither a variable with members nor a package: the name is left for SQL to
                // resolve, and its member is copied on the next round because a dot precedes it.
                copy();
                continue;
            }
            {
                Var* v = f.find(w);
                // A name in front of a parenthesis is a function's, even if a local is called the
                // same. Exceptions and declared cursors have no value to bind and go on as plain
                // words; a REF CURSOR is refused with an error of its own.
                if (v && !v->isException && !v->cursorDecl && !src.isOp(k + 1, "(")) {
                    if (v->type.base == BaseType::refCursor) return raise(d, kCompileFailed, where(k) + compileText(382, w));
                    emitValue(sql, vals, v->v, numericType(v->type));
                    continue;
                }
                // In a member method an attribute of SELF is named as it is.
                Var* self = v ? nullptr : f.find("SELF");
                // SELF is asked only when the frame has no variable of that name, so a parameter
                // or local hides an attribute. A function's name is left alone here as well.
                if (self && self->type.base == BaseType::object && !src.isOp(k + 1, "(") &&
                    hasAttribute(s(), self->v, w)) {
                    Value out;
                    if (readAttribute(s(), self->v, {w}, out, d) != kOk) return kError;
                    emitValue(sql, vals, std::move(out));
                    continue;
                }
            }
            copy();
        next:;
        }
        return kOk;
    }

    // v.attr[.attr ...] or v[.attr ...].method(args) of an object variable
    // at k: its value; `end` the token after it.
    int objectReference(Frame& f, Range r, size_t k, size_t& end, Value& out, Diag& d) {
        // Expects what build has checked: token k names an object variable, and a dot and a word
        // follow. That is why `names` has at least one entry and its last one can be taken below.
        Var* var = f.find(src.word(k));
        std::vector<std::string> names;
        size_t j = k + 1;
        while (j + 1 < r.e && src.isOp(j, ".") && src.kind(j + 1) == TokenKind::word) {
            names.push_back(src.word(j + 1));
            j += 2;
        }
        end = j;
        // With parentheses the last name is a method and those before it are the path to the
        // object it belongs to: in v.a.m(1) the path is a and the method m.
        if (j < r.e && src.isOp(j, "(")) {
            std::string method = names.back();
            names.pop_back();
            end = primaryEnd(r, j);
            return callMember(f, var->v, names, method, Range{j, end}, &out, nullptr, d);
        }
        // Without parentheses an attribute is tried first. Only if that fails is the last name
        // tried as a method.
        if (readAttribute(s(), var->v, names, out, d) == kOk) return kOk;
        // A member function without arguments may leave its parentheses out.
        Diag ignored;
        // The method's errors go into a separate record. If it works, the failed attribute read is
        // wiped from d; if it does not, d still holds the attribute's error, and that is the one
        // reported.
        std::string method = names.back();
        names.pop_back();
        if (callMember(f, var->v, names, method, Range{}, &out, nullptr, ignored) == kOk) {
            d.clear();
            return kOk;
        }
        return kError;
    }

    // The member method `method` of the object at `path` of `self`, with
    // the arguments in `args` ("(...)", empty for none): a function's value
    // into `result`, or for a procedure SELF as it left it into `selfOut`.
    int callMember(Frame& f, const Value& self, const std::vector<std::string>& path, const std::string& method,
                   Range args, Value* result, Value* selfOut, Diag& d) {
        // `result` says what is wanted: set for a function in an expression, null for a procedure
        // called as a statement. With an empty path the object is the variable's own value.
        Value object = self;
        if (!path.empty() && readAttribute(s(), self, path, object, d) != kOk) return kError;
        // A method cannot run on NULL, so the call stops here with its own error, before any
        // argument is evaluated.
        if (object.type == SQLITE_NULL) return raise(d, 6530);
        TypeRef t;
        if (objectType(s(), object, t, d) != kOk) return kError;
        if (!t) return raise(d, code::kNotObjectOrRef, method);
        std::vector<CallArg> a;
        if (!args.empty()) splitArgs(src, args, a, f);
        // SELF goes first, as callMethod expects. The number of values is therefore one more than
        // the number of arguments, and findMethod is given the count without SELF.
        std::vector<Value> values{object};
        for (auto& x : a) {
            Value v;
            if (evalExpr(f, x.r, v, d) != kOk) return kError;
            values.push_back(std::move(v));
        }
        const TypeMethod* m = findMethod(*t, method, false, a.size());
        // A method that exists but is of the other kind is refused like one that is missing, so a
        // procedure cannot stand in an expression and a function cannot be called as a statement.
        if (!m || m->isFunction != (result != nullptr))
            return raise(d, kCompileFailed, compileText(302, method + " is not a " +
                                                               (result ? "function" : "procedure") + " of " + t->name));
        Value out;
        if (callMethod(s(), *t, method, false, values, out, selfOut, d) != kOk) return kError;
        if (result) *result = std::move(out);
        return kOk;
    }

    // A quoted name loses its quotes and keeps its case; the result is used in messages.
    std::string nameAt(size_t tok) const {
        if (src.kind(tok) == TokenKind::quoted) return src.raw(tok).substr(1, src.raw(tok).size() - 2);
        return src.kind(tok) == TokenKind::word ? src.word(tok) : src.raw(tok);
    }

    std::string where(size_t tok) const {
        int l = 0, c = 0;
        src.where(tok, l, c);
        return "line " + std::to_string(l) + ", column " + std::to_string(c) + ":\n";
    }

    // The number is padded to five digits: code 942 gives ZDL-00942 and the text behind it. A
    // declared exception without a number has neither, and gets the fixed text alone.
    static std::string errm(const Raised& h) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "ZDL-%05d: ", static_cast<int>(h.code));
        if (h.user && h.code == 1) return "User-Defined Exception";
        return buf + h.text;
    }

    int attribute(Frame& f, const std::string& w, const std::string& attr, Value& v, Diag& d) {
        // `found` has three states: 1, 0, and -1 for not known yet. With -1 both %FOUND and
        // %NOTFOUND are NULL, which a condition takes as false; a loop that leaves on %NOTFOUND
        // before its first fetch therefore goes on.
        int found = -1;
        int64_t rows = 0;
        bool open = false;
        if (w == "SQL") {
            found = in.sqlFound;
            rows = in.sqlRows;
        } else {
            Var* var = f.find(w);
            if (!var || (!var->cursorDecl && var->type.base != BaseType::refCursor))
                return raise(d, kCompileFailed, compileText(201, w));
            // A cursor that is not open can answer one question, whether it is open. Each other
            // attribute raises the invalid cursor error.
            if (!var->cursor || !var->cursor->open) {
                if (attr == "ISOPEN") { v = intValue(0); return kOk; }
                return raise(d, kInvalidCursor);
            }
            found = var->cursor->found;
            rows = static_cast<int64_t>(var->cursor->rows);
            open = true;
        }
        if (attr == "FOUND") v = found < 0 ? Value{} : intValue(found);
        else if (attr == "NOTFOUND") v = found < 0 ? Value{} : intValue(!found);
        else if (attr == "ROWCOUNT") v = intValue(rows);
        else if (attr == "ISOPEN") v = intValue(open);
        else return raise(d, kCompileFailed, compileText(999, "the attribute %" + attr));
        return kOk;
    }

    // The placeholders written by emitValue are read from `vals` while the statement is executed,
    // so `vals` has to be the vector that was filled together with this text.
    int prepareRun(const std::string& sql, std::vector<Value>& vals, std::unique_ptr<Statement>& st, Diag& d) {
        if (prepareStatement(s(), sql, st, d) != kOk) return kError;
        ValueBinds vb{&vals};
        BindSource b{&vb, getValue, nullptr};
        return executeStatement(*st, b, 1, 0, d);
    }

    // Tries four roads from the cheapest on: a single literal or variable, the native tree,
    // operands one by one where a name has to be read ahead, and at last a SELECT from DUAL. A
    // road that does not apply leaves the expression to the next; an error ends it.
    int evalExpr(Frame& f, Range r, Value& out, Diag& d) {
        // Literals and plain variables need no statement.
        if (r.e == r.b + 1) {
            TokenKind k = src.kind(r.b);
            if (k == TokenKind::number && parseNumber(src.raw(r.b), out)) return kOk;
            if (k == TokenKind::string) { out = textValue(stringValue(src.text, src.toks[r.b])); return kOk; }
            std::string w = src.word(r.b);
            if (w == "NULL") { out = Value{}; return kOk; }
            if (w == "TRUE" || w == "FALSE") { out = intValue(w == "TRUE"); return kOk; }
            if (k == TokenKind::word) {
                // The value is copied with its subtype and tag, so a date or CLOB keeps its
                // nature. Exceptions and cursors are passed over here and meet their errors on a
                // later road.
                Var* v = f.find(w);
                if (v && !v->isException && !v->cursorDecl && v->type.base != BaseType::refCursor) {
                    out = v->v;
                    return kOk;
                }
            }
        }
        // The native road first; what it does not cover is selected from DUAL.
        bool native = true;
#ifdef ZENDAL_TEST_HOOKS
        native = !in.ks.sqlRoadOnly;
#endif
        if (native) {
            // The context lies on the stack and is used by readLeaf during this call alone.
            LeafContext names{this, &f};
            int rc = evalNative(s(), src, r, LeafReader{&names, readLeaf}, out, d);
#ifdef ZENDAL_TEST_HOOKS
            if (rc != kNoData) ++in.ks.nativeEvaluations;
#endif
            // Both a value and an error are final. kNoData alone lets the later roads run.
            if (rc != kNoData) return rc;
        }
        // Both roads read a name of a package, an object or a cursor before
        // the expression runs, and the read may run code or fail: the
        // operands of such an AND or OR are evaluated one by one (the native
        // road leaves those to this).
        if (hasAndOr(r) && readsAhead(f, r)) {
            // kNoData here means that the AND or OR does not join the whole expression, for
            // example when it stands inside a function's argument. The SQL road then takes it.
            int rc = evalOperands(f, r, out, d);
            if (rc != kNoData) return rc;
        }
        std::string sql = "SELECT ";
        std::vector<Value> vals;
        if (buildExpr(f, r, sql, vals, d) != kOk) return kError;
        sql += " FROM DUAL";
        std::unique_ptr<Statement> st;
        if (prepareRun(sql, vals, st, d) != kOk) return kError;
        // DUAL gives one row, whose first column is the result. Should no row come, the expression
        // is NULL.
        int rc = fetchRow(*st, d);
        if (rc == kError) return kError;
        out = rc == kOk ? cellValue(*st, 0) : Value{};
        return kOk;
    }

    // Whether r names a cursor's attribute, or a member of a package or an
    // object (the fields of a record are plain values).
    bool readsAhead(Frame& f, Range r) {
        for (size_t k = r.b + 1; k + 1 < r.e; ++k) {
            if (src.isOp(k, "%")) return true;
            if (!src.isOp(k, ".") || src.kind(k - 1) != TokenKind::word) continue;
            // A name the frame does not know may be a package's, and that is enough to answer
            // true; whether it is one is found out only when the operand is evaluated. Records
            // known to the frame are passed over.
            Var* v = f.find(src.word(k - 1));
            if (!v || v->type.base == BaseType::object) return true;
        }
        return false;
    }

    // r's operands of its AND or OR (within parentheses around it all),
    // left to right until one decides: kNoData when r is no such chain.
    int evalOperands(Frame& f, Range r, Value& out, Diag& d) {
        while (src.isOp(r.b, "(") && closing(r, r.b) == r.e - 1) r = Range{r.b + 1, r.e - 1};
        // Parentheses around the whole expression are gone by now: ((a OR b)) has become a OR b.
        // In (a) OR (b) the first parenthesis closes before the end, so nothing was removed and
        // the OR is found between the two.
        std::vector<Range> parts = partsOf(r, [&](size_t k) { return isWordAt(k, "OR"); });
        bool isOr = parts.size() > 1;
        if (!isOr) parts = partsOf(r, [&](size_t k) { return isWordAt(k, "AND"); });
        if (parts.size() == 1) return kNoData;
        // Three-valued: 0, 1, or 2 for NULL.
        int result = 0;
        // Each operand goes through evalExpr again and may take any road, including this one for a
        // chain inside it. Operands after the deciding one are not evaluated, so their calls do
        // not run and their errors do not appear.
        for (size_t k = 0; k < parts.size(); ++k) {
            Value v;
            if (evalExpr(f, parts[k], v, d) != kOk) return kError;
            int t = isNull(v) ? 2 : in.truth(v);
            if (k == 0) result = t;
            else if (isOr) result = result == 1 || t == 1 ? 1 : result == 2 || t == 2 ? 2 : 0;
            else result = result == 0 || t == 0 ? 0 : result == 2 || t == 2 ? 2 : 1;
            // OR stops at 1 and AND at 0; NULL does not stop either, because a later operand can
            // still decide. NULL OR 1 goes from 2 to 1, NULL OR 0 stays 2 and gives NULL, and NULL
            // AND 0 goes from 2 to 0.
            if (result == (isOr ? 1 : 0)) break;
        }
        out = result == 2 ? Value{} : intValue(result);
        return kOk;
    }

    // A name of a natively evaluated expression, read as build() binds it;
    // kNoData for a name build() reads otherwise (a package's, an object's).
    struct LeafContext {
        // What the plain callback of the native road needs to get back to this object and to the
        // frame the names are looked up in.
        Exec* exec;
        Frame* frame;
    };
    static int readLeaf(void* ctx, const Leaf& l, Value& out, bool& numeric, Diag& d) {
        auto* c = static_cast<LeafContext*>(ctx);
        return c->exec->leafValue(*c->frame, l, out, numeric, d);
    }
    // Has to agree with build name by name: an expression must give the same value and the same
    // error whichever road it takes. A new rule for names in one of them belongs in the other as
    // well.
    int leafValue(Frame& f, const Leaf& l, Value& out, bool& numeric, Diag& d) {
        // The flag is cleared first, and a plain variable is the one kind of leaf that may set it,
        // just as build passes it for plain variables but not for attributes or fields.
        numeric = false;
        switch (l.kind) {
        case LeafKind::placeholder: {
            size_t slot = in.bindSlot(src, l.tok);
            if (slot == SIZE_MAX || !in.binds.get) return raise(d, code::kNotAllBound);
            int rc = in.binds.get(in.binds.ctx, slot, 0, out, d);
            if (rc == kNoData) return raise(d, code::kNotAllBound);
            return rc;
        }
        case LeafKind::attribute: return attribute(f, l.name, l.member, out, d);
        case LeafKind::sqlcode:
        case LeafKind::sqlerrm: {
            const Raised* h = in.handling.empty() ? nullptr : &in.handling.back();
            if (l.kind == LeafKind::sqlcode) out = intValue(h ? (h->code == 1 && h->user ? 1 : -h->code) : 0);
            else out = textValue(h ? errm(*h) : "ZDL-0000: normal, successful completion");
            return kOk;
        }
        case LeafKind::field: {
            Var* v = f.find(l.name);
            // Objects, packages and records that have no fields yet are left to build, which knows
            // how to read them or how to report them.
            if (!v || v->type.base != BaseType::record || v->fieldNames.empty()) return kNoData;
            for (size_t x = 0; x < v->fieldNames.size(); ++x)
                if (v->fieldNames[x] == l.member) {
                    out = v->fields[x];
                    return kOk;
                }
            // The leaf starts at the record's name, so the member stands two tokens further,
            // behind the dot. The message points there, as the one in build does.
            return raise(d, kCompileFailed, where(l.tok + 2) + compileText(302, l.member + " is not a field of " + l.name));
        }
        case LeafKind::name: {
            Var* v = f.find(l.name);
            if (!v || v->isException || v->cursorDecl) return kNoData;
            if (v->type.base == BaseType::refCursor) return raise(d, kCompileFailed, where(l.tok) + compileText(382, l.name));
            out = v->v;
            numeric = numericType(v->type);
            return kOk;
        }
        }
        return kNoData;
    }

    // Both are defined further down, as they need findPackage and invoke, which work with Exec
    // themselves.
    int packageOf(const std::string& name, PackageState*& out, Diag& d);
    int callInExpression(Frame& f, const std::string& pkg, const std::string& fn, Range args, Value& out, Diag& d);

    // --- declarations ------------------------------------------------------

    int resolveAnchor(Frame& f, const TypeSpec& t, TypeSpec& out, Diag& d) {
        // Turns a %TYPE or %ROWTYPE into a type that can be used. A variable of that name is
        // preferred to a table; a type without an anchor is returned as it was written.
        out = t;
        if (!t.anchored) return kOk;
        std::vector<std::string> parts;
        for (size_t k = t.anchor.b; k < t.anchor.e; ++k)
            if (!src.isOp(k, ".")) parts.push_back(src.kind(k) == TokenKind::quoted ? src.raw(k).substr(1, src.raw(k).size() - 2) : src.word(k));
        if (parts.size() == 1) {
            if (Var* v = f.find(parts[0])) {
                // A record made from a cursor starts without fields. They come with the first row,
                // from intoTargets, or one at a time through assign.
                if (t.rowType && v->cursorDecl) { out.base = BaseType::record; return kOk; }
                out = v->type;
                return kOk;
            }
        }
        if (t.rowType) { out.base = BaseType::record; return kOk; }
        if (parts.size() >= 2) {
            // table.column%TYPE: the column's declared type.
            std::string sql = "SELECT " + parts[parts.size() - 1] + " FROM " + parts[parts.size() - 2] + " WHERE 1 = 0";
            // These names become part of an SQL text, so each character has to be a letter, a
            // digit, _, $ or #. A quoted name with a blank in it is refused here, before the text
            // is prepared.
            for (const auto& p : parts)
                for (char c : p)
                    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'))
                        return raise(d, kCompileFailed, compileText(201, t.name));
            std::unique_ptr<Statement> st;
            std::vector<Value> none;
            // The query's own error is kept apart and dropped: the user is told that the anchor is
            // not declared, with its place in the block.
            Diag inner;
            if (prepareRun(sql, none, st, inner) != kOk || st->columns.empty())
                return raise(d, kCompileFailed, where(t.anchor.b) + compileText(201, t.name));
            const ColumnType& c = st->columns[0].type;
            out = TypeSpec{};
            out.name = t.name;
            if (c.type == kTypeNumber) out.base = BaseType::number;
            else if (c.type == kTypeDate) out.base = BaseType::date;
            else if (c.type == kTypeClob) out.base = BaseType::clob;
            else if (c.type == kTypeChar) { out.base = BaseType::chr; out.size = c.charSemantics ? c.charLength : c.size; }
            else { out.base = BaseType::varchar2; out.size = c.charSemantics ? c.charLength : c.size; }
            return kOk;
        }
        return raise(d, kCompileFailed, where(t.anchor.b) + compileText(201, t.name));
    }

    // Declarations are worked through in order, and a variable joins the frame after its initial
    // value has been evaluated. So x NUMBER := x reads the x of an enclosing block, and a later
    // declaration can use the earlier ones. Names added before a failure stay in the frame.
    Flow declare(Frame& f, const std::vector<Decl>& decls, Diag& d) {
        for (const auto& dc : decls) {
            auto v = std::make_unique<Var>();
            v->name = dc.name;
            switch (dc.kind) {
            case DeclKind::exception:
                v->isException = true;
                break;
            case DeclKind::cursor:
                // The cursor points into the unit's declarations, so the unit has to live as long
                // as the frame does.
                v->cursorDecl = &dc;
                v->cursorSrc = &src;
                v->cursor = std::make_shared<Cursor>();
                break;
            case DeclKind::refType:
                continue;
            case DeclKind::pragmaInit: {
                Var* e = f.find(dc.name);
                if (!e || !e->isException) {
                    raise(d, kCompileFailed, where(dc.at) + compileText(201, dc.name));
                    return in.raiseDiag(d);
                }
                e->exceptionCode = dc.code < 0 ? -dc.code : dc.code;
                continue;
            }
            case DeclKind::variable: {
                if (resolveAnchor(f, dc.type, v->type, d) != kOk) return in.raiseDiag(d);
                v->constant = dc.constant;
                v->notNull = dc.notNull;
                // A REF CURSOR variable starts with a closed cursor of its own, so that asking for
                // its state finds an object.
                if (v->type.base == BaseType::refCursor) v->cursor = std::make_shared<Cursor>();
                if (!dc.init.empty()) {
                    Value x;
                    if (evalExpr(f, dc.init, x, d) != kOk || coerce(s(), v->type, x, v->v, d) != kOk) {
                        Flow fl = in.raiseDiag(d);
                        locate(dc.at);
                        return fl;
                    }
                }
                // Tested after the conversion, and also when there is no initial value at all: a
                // NOT NULL variable without one fails here.
                if (v->notNull && isNull(v->v)) {
                    raise(d, kValueError, "NOT NULL variable " + dc.name + " has no value");
                    Flow fl = in.raiseDiag(d);
                    locate(dc.at);
                    return fl;
                }
                break;
            }
            }
            f.vars.push_back(std::move(v));
        }
        return Flow::normal;
    }

    // Adds one line to the trace for each level of call. The innermost statement comes first and
    // sets `located`, so the IFs and loops around it add nothing. invoke clears the flag when an
    // exception leaves a subprogram, and the calling statement then adds its own line.
    void locate(size_t tok) {
        if (in.exc.located) return;
        in.exc.trace.push_back("at " + in.unitLabel + "line " + std::to_string(line(tok)));
        in.exc.located = true;
    }

    // --- blocks and statements ---------------------------------------------

    Flow block(Frame& parent, const Block& b) {
        // Locals live in this frame and are gone when the block ends. Names not found in it are
        // looked up in the parent, so inner declarations hide outer ones.
        Frame f;
        f.parent = &parent;
        Diag d;
        Flow fl = declare(f, b.decls, d);
        if (fl == Flow::normal) fl = list(f, b.body);
        if (fl == Flow::raised && !b.handlers.empty()) {
            // Declarations that failed are handled by the enclosing block.
            return handle(f, b, fl);
        }
        return fl;
    }

    bool matches(Frame& f, const Handler& h) {
        if (h.others) return true;
        for (const auto& n : h.names) {
            // A predefined name matches by number, and not when the pending exception is one that
            // the user declared.
            int32_t c = predefinedCode(n);
            if (c && in.exc.code == c && !in.exc.user) return true;
            if (c == code::kNoDataFound && in.exc.code == 100) return true;
            Var* v = nullptr;
            auto dot = n.find('.');
            if (dot == std::string::npos) {
                v = f.find(n);
            } else {
                PackageState* p = nullptr;
                // A package that cannot be found or loaded just means no match: the handler is
                // passed over, and the pending exception is not replaced by this error.
                Diag ignored;
                if (packageOf(n.substr(0, dot), p, ignored) == kOk && p) v = p->frame.find(n.substr(dot + 1));
            }
            if (v && v->isException) {
                if (in.exc.user == v) return true;
                if (v->exceptionCode && in.exc.code == v->exceptionCode) return true;
            }
        }
        return false;
    }

    Flow handle(Frame& f, const Block& b, Flow fl) {
        // The first handler that matches is taken, in the order written. If none does, the flow
        // stays raised and the exception goes on to the enclosing block.
        for (const auto& h : b.handlers) {
            if (!matches(f, h)) continue;
            // The error moves onto the handlers' stack before the body runs, because SQLCODE,
            // SQLERRM and a bare RAISE read it there. An error raised by the body starts from an
            // empty record and goes to the enclosing block: the result is returned without asking
            // this block's handlers again.
            in.handling.push_back(in.exc);
            in.exc = Raised{};
            Flow r = list(f, h.body);
            in.handling.pop_back();
            return r;
        }
        return fl;
    }

    Flow list(Frame& f, const NodeList& body) {
        // Each statement list counts as one level, so nested blocks, IFs and loops add up with the
        // calls around them. The level is given back on every way out.
        Nested level(in.ks, 1);
        if (level.tooDeep()) {
            Diag d;
            raiseTooDeep(d);
            return in.raiseDiag(d);
        }
        for (const auto& n : body) {
            // A cancel is looked for before each statement, so a loop with a body that does
            // nothing but NULL can still be stopped.
            if (breakPending(in.s)) {
                Diag d;
                raise(d, code::kCancelled);
                return in.raiseDiag(d);
            }
            Flow fl = statement(f, *n);
            // Any statement that raised gets its line here, including those that returned without
            // calling fail. locate does nothing if the line is known already.
            if (fl == Flow::raised) locate(n->at);
            // Whatever is not normal ends the list and is handed up unchanged: an EXIT passes
            // through blocks and IFs until a loop takes it, a RETURN until invoke does.
            if (fl != Flow::normal) return fl;
        }
        return Flow::normal;
    }

    Flow fail(Diag& d, size_t at) {
        Flow fl = in.raiseDiag(d);
        locate(at);
        return fl;
    }

    // The return value says whether the evaluation worked, `out` what it gave. A NULL condition
    // comes out as false.
    bool condition(Frame& f, Range r, bool& out, Diag& d) {
        Value v;
        if (evalExpr(f, r, v, d) != kOk) return false;
        out = in.truth(v);
        return true;
    }

    Flow statement(Frame& f, const Node& n) {
        Diag d;
        switch (n.kind) {
        case NodeKind::null: return Flow::normal;
        case NodeKind::block: return block(f, *n.block);
        case NodeKind::assign: {
            Value v;
            // The target of a cursor assignment is treated apart because evalExpr has no value for
            // a cursor variable and would raise an error. Both variables then share the same
            // cursor: a fetch through one moves the other.
            if (isRefCursorTarget(f, n.b)) {
                // rc1 := rc2 shares the cursor.
                std::shared_ptr<Cursor> c = cursorOf(f, n.b);
                if (assign(f, n.a, Value{}, c, d) != kOk) return fail(d, n.at);
                return Flow::normal;
            }
            if (evalExpr(f, n.b, v, d) != kOk) return fail(d, n.at);
            if (assign(f, n.a, v, nullptr, d) != kOk) return fail(d, n.at);
            return Flow::normal;
        }
        // Conditions are evaluated in order up to the first true one; those after it are not
        // touched, so their calls do not run.
        case NodeKind::ifs: {
            for (const auto& br : n.branches) {
                bool c = false;
                if (!condition(f, br.cond, c, d)) return fail(d, n.at);
                if (c) return list(f, br.body);
            }
            return n.hasElse ? list(f, n.elseBody) : Flow::normal;
        }
        case NodeKind::cases: {
            // The selector is evaluated once, the WHEN values one after another until one is
            // equal. A NULL selector equals nothing and ends in the ELSE, or in CASE_NOT_FOUND
            // when there is none.
            Value sel;
            if (!n.searched && evalExpr(f, n.a, sel, d) != kOk) return fail(d, n.at);
            for (const auto& br : n.branches) {
                bool hit = false;
                if (n.searched) {
                    if (!condition(f, br.cond, hit, d)) return fail(d, n.at);
                } else {
                    Value w;
                    if (evalExpr(f, br.cond, w, d) != kOk) return fail(d, n.at);
                    hit = equalValues(sel, w);
                }
                if (hit) return list(f, br.body);
            }
            if (n.hasElse) return list(f, n.elseBody);
            raise(d, kCaseNotFound);
            return fail(d, n.at);
        }
        case NodeKind::loop:
        case NodeKind::whiles:
            for (;;) {
                // WHILE tests before each pass, the first one included. A plain LOOP has no test
                // here and ends through EXIT, RETURN or an exception.
                if (n.kind == NodeKind::whiles) {
                    bool c = false;
                    if (!condition(f, n.a, c, d)) return fail(d, n.at);
                    if (!c) return Flow::normal;
                }
                Flow fl = list(f, n.body);
                if (fl == Flow::exitLoop) return Flow::normal;
                if (fl == Flow::continueLoop || fl == Flow::normal) continue;
                return fl;
            }
        case NodeKind::forNum: return forNumeric(f, n);
        case NodeKind::forCursor: return forCursor(f, n);
        case NodeKind::exitLoop:
        case NodeKind::continueLoop: {
            // With a WHEN that is false or NULL the statement does nothing and the list goes on.
            if (!n.a.empty()) {
                bool c = false;
                if (!condition(f, n.a, c, d)) return fail(d, n.at);
                if (!c) return Flow::normal;
            }
            return n.kind == NodeKind::exitLoop ? Flow::exitLoop : Flow::continueLoop;
        }
        case NodeKind::ret: {
            if (!n.a.empty()) {
                if (isRefCursorTarget(f, n.a)) {
                    // The result waits in the interpreter, a cursor apart from a value, until
                    // invoke picks it up. invoke saved the caller's own pending result before.
                    in.retCursor = cursorOf(f, n.a);
                } else if (evalExpr(f, n.a, in.ret, d) != kOk) {
                    return fail(d, n.at);
                }
            }
            return Flow::ret;
        }
        case NodeKind::raise: return raiseStatement(f, n);
        case NodeKind::sql: return sqlStatement(f, n);
        case NodeKind::selectInto: return selectInto(f, n);
        case NodeKind::open: return openCursor(f, n);
        case NodeKind::openFor: return openFor(f, n);
        case NodeKind::fetch: return fetch(f, n);
        case NodeKind::close: {
            std::shared_ptr<Cursor> c = cursorOf(f, n.a);
            if (!c || !c->open) {
                raise(d, kInvalidCursor);
                return fail(d, n.at);
            }
            // The statement is released before the flag is cleared. Other variables that share the
            // cursor see it closed as well.
            closeKept(*c);
            c->open = false;
            return Flow::normal;
        }
        case NodeKind::execImmediate: return execImmediate(f, n);
        case NodeKind::call: return call(f, n);
        }
        return Flow::normal;
    }

    bool equalValues(const Value& a, const Value& b) {
        if (isNull(a) || isNull(b)) return false;
        bool an = a.type == SQLITE_INTEGER || a.type == SQLITE_FLOAT || isNumberKey(a);
        bool bn = b.type == SQLITE_INTEGER || b.type == SQLITE_FLOAT || isNumberKey(b);
        // One number is enough to compare both sides as numbers: 1 equals the text '1.0'. Text
        // that is no number is simply not equal, with no error raised. Two values that are not
        // numbers are compared byte by byte.
        if (an || bn) {
            znum::Number x, y;
            int cmp = 1;
            return exactNumber(a, x) && exactNumber(b, y) && znum::numCompare(x, y, cmp) == znum::Status::ok && cmp == 0;
        }
        return a.bytes == b.bytes;
    }

    Flow forNumeric(Frame& f, const Node& n) {
        Diag d;
        Value lo, hi;
        // The bounds are evaluated once, before the first pass, so changing a variable used in
        // them does not change the number of passes.
        if (evalExpr(f, n.a, lo, d) != kOk || evalExpr(f, n.b, hi, d) != kOk) return fail(d, n.at);
        if (isNull(lo) || isNull(hi)) {
            raise(d, kValueError, "FOR loop bound is NULL");
            return fail(d, n.at);
        }
        // Bounds with a fraction are rounded to the nearest integer, halves away from zero: 1.5 ..
        // 3.4 runs from 2 to 3.
        int64_t a = std::llround(numberOf(lo)), b = std::llround(numberOf(hi));
        Frame lf;
        lf.parent = &f;
        auto idx = std::make_unique<Var>();
        idx->name = n.name;
        idx->type.base = BaseType::integer;
        // Marked constant so that assign refuses it as a target in the body. The loop itself
        // writes to the variable directly.
        idx->constant = true;
        Var* iv = idx.get();
        lf.vars.push_back(std::move(idx));
        // REVERSE swaps the starting end and not the bounds: 1 .. 3 runs 3, 2, 1. If the lower
        // bound is greater than the upper one, neither direction makes a pass.
        for (int64_t k = n.reverse ? b : a; n.reverse ? k >= a : k <= b; n.reverse ? --k : ++k) {
            iv->v = intValue(k);
            Flow fl = list(lf, n.body);
            if (fl == Flow::exitLoop) break;
            if (fl == Flow::continueLoop || fl == Flow::normal) continue;
            return fl;
        }
        return Flow::normal;
    }

    // Opens a cursor on a query range (with the frame's locals bound).
    int openQuery(Frame& f, const std::vector<Range>& parts, Cursor& c, Diag& d) {
        // All parts go into one text with one list of values, so the numbers of the placeholders
        // run on from part to part.
        std::string sql;
        std::vector<Value> vals;
        for (const auto& p : parts)
            if (build(f, p, sql, vals, d) != kOk) return kError;
        if (openKept(s(), src, parts.front().b, sql, vals, c, d) != kOk) {
            closeKept(c);
            return kError;
        }
        // What kind of statement it is shows only once it is prepared. Anything but a query is
        // closed again and refused.
        if (c.st->cls.cls != StatementClass::query) {
            closeKept(c);
            return raise(d, code::kInvalidStatement);
        }
        c.columns.clear();
        for (const auto& col : c.st->columns) c.columns.push_back(col.name);
        c.open = true;
        // Not known yet: until the first fetch %FOUND and %NOTFOUND are NULL and %ROWCOUNT is 0.
        c.found = -1;
        c.rows = 0;
        return kOk;
    }

    // The cursor frame of an explicit cursor with its parameters bound.
    int cursorFrame(Frame& f, Var& cv, const std::vector<Range>& args, const std::vector<std::string>& names, Frame& cf,
                    Diag& d) {
        // The parameters get a frame of their own inside the caller's, so the query sees them
        // before any caller's variable of the same name. Actual values and defaults are evaluated
        // in the caller's frame.
        cf.parent = &f;
        const Decl& dc = *cv.cursorDecl;
        if (args.size() > dc.params.size()) return raise(d, kCompileFailed, compileText(306, cv.name));
        for (size_t k = 0; k < dc.params.size(); ++k) {
            auto p = std::make_unique<Var>();
            p->name = dc.params[k].name;
            p->type = dc.params[k].type;
            Value v;
            size_t at = k;
            for (size_t x = 0; x < names.size(); ++x)
                if (names[x] == p->name) at = x;
            // `at` is the parameter's own position, or that of the argument that names it. For
            // parameters a and b and a call with b => 2 alone, a looks at position 0, finds
            // another name there and takes its default, while b was led to position 0 by name.
            if (at < args.size() && (names.size() <= at || names[at].empty() || names[at] == p->name)) {
                if (evalExpr(f, args[at], v, d) != kOk) return kError;
            } else if (!dc.params[k].deflt.empty()) {
                if (evalExpr(f, dc.params[k].deflt, v, d) != kOk) return kError;
            } else {
                return raise(d, kCompileFailed, compileText(306, cv.name));
            }
            if (coerce(s(), p->type, v, p->v, d) != kOk) return kError;
            cf.vars.push_back(std::move(p));
        }
        return kOk;
    }

    // Names and values are filled from the same list of columns, so entry k of one belongs to
    // entry k of the other. The cursor has to stand on a row.
    void setRecord(Var& rec, Cursor& c) {
        rec.fieldNames = c.columns;
        rec.fields.clear();
        for (size_t k = 0; k < c.columns.size(); ++k) rec.fields.push_back(cellValue(*c.st, k));
    }

    Flow forCursor(Frame& f, const Node& n) {
        Diag d;
        // The loop runs over a query written in it or over a declared cursor. Holding the shared
        // pointer keeps the cursor alive for the whole loop.
        std::shared_ptr<Cursor> c;
        if (!n.sqlParts.empty()) {
            c = std::make_shared<Cursor>();
            if (openQuery(f, n.sqlParts, *c, d) != kOk) return fail(d, n.at);
        } else {
            Var* cv = nullptr;
            if (openDeclared(f, n, n.b, cv, d) != kOk) return fail(d, n.at);
            c = cv->cursor;
        }
        Frame lf;
        lf.parent = &f;
        auto rec = std::make_unique<Var>();
        rec->name = n.name;
        rec->type.base = BaseType::record;
        Var* rv = rec.get();
        lf.vars.push_back(std::move(rec));
        Flow result = Flow::normal;
        for (;;) {
            int rc = fetchRow(*c->st, d);
            // A failed fetch leaves the loop and not the function, so that the cursor is closed
            // below like on every other way out: the end of the rows, EXIT, RETURN or an exception
            // in the body.
            if (rc == kError) { result = fail(d, n.at); break; }
            if (rc == kNoData) { c->found = 0; break; }
            c->found = 1;
            ++c->rows;
            setRecord(*rv, *c);
            Flow fl = list(lf, n.body);
            if (fl == Flow::exitLoop) break;
            if (fl == Flow::continueLoop || fl == Flow::normal) continue;
            result = fl;
            break;
        }
        closeKept(*c);
        c->open = false;
        return result;
    }

    // Opens the declared cursor named at r with the actual parameters of n
    // (OPEN c(...) and FOR x IN c(...)); a name that is no cursor, or a
    // cursor already open, is refused.
    int openDeclared(Frame& f, const Node& n, Range r, Var*& cv, Diag& d) {
        cv = varOf(f, r);
        if (!cv || !cv->cursorDecl) return raise(d, kCompileFailed, where(r.b) + compileText(201, nameAt(r.b)));
        if (cv->cursor->open) return raise(d, kCursorAlreadyOpen);
        // This frame lasts for the opening only. The query's values are bound then, so later
        // fetches do not need it, and changing a variable afterwards does not change the open
        // cursor's rows.
        Frame cf;
        if (cursorFrame(f, *cv, n.list, n.names, cf, d) != kOk) return kError;
        Exec ce(in, unit);
        return ce.openQuery(cf, {cv->cursorDecl->query}, *cv->cursor, d);
    }

    Flow openCursor(Frame& f, const Node& n) {
        Diag d;
        Var* cv = nullptr;
        if (openDeclared(f, n, n.a, cv, d) != kOk) return fail(d, n.at);
        return Flow::normal;
    }

    Flow openFor(Frame& f, const Node& n) {
        Diag d;
        // A new cursor is made each time instead of reusing the variable's. Another variable that
        // shares the old one keeps it, with its rows.
        auto c = std::make_shared<Cursor>();
        if (!n.sqlParts.empty()) {
            if (openQuery(f, n.sqlParts, *c, d) != kOk) return fail(d, n.at);
        } else {
            Value text;
            if (evalExpr(f, n.b, text, d) != kOk) return fail(d, n.at);
            std::vector<Value> vals;
            if (usingValues(f, n, vals, d) != kOk) return fail(d, n.at);
            // The statement's text is the user's own and its placeholders cannot be wrapped in
            // TO_NUMBER, so number keys become doubles or digits first.
            for (Value& v : vals) v = sqlNumberForm(v, false);
            std::unique_ptr<Statement> st;
            if (prepareRun(text.bytes, vals, st, d) != kOk) return fail(d, n.at);
            if (st->cls.cls != StatementClass::query) {
                raise(d, code::kInvalidStatement);
                return fail(d, n.at);
            }
            for (const auto& col : st->columns) c->columns.push_back(col.name);
            c->st = std::move(st);
            c->open = true;
        }
        // The variable gets the cursor last: if the query fails to open, it still holds the cursor
        // it had.
        if (assign(f, n.a, Value{}, c, d) != kOk) return fail(d, n.at);
        return Flow::normal;
    }

    int usingValues(Frame& f, const Node& n, std::vector<Value>& vals, Diag& d) {
        for (size_t k = 0; k < n.list.size(); ++k) {
            Value v;
            if (evalExpr(f, n.list[k], v, d) != kOk) return kError;
            vals.push_back(std::move(v));
        }
        return kOk;
    }

    int intoTargets(Frame& f, const std::vector<Range>& targets, Statement& st, Diag& d) {
        size_t ncol = st.columns.size();
        // A single record variable takes the whole row, and its fields are replaced by the names
        // and values of the columns. The second test below does the same for a row of one column,
        // which otherwise would look like a plain assignment.
        if (targets.size() == 1 && ncol > 1) {
            Var* rec = varOf(f, targets[0]);
            if (rec && rec->type.base == BaseType::record) {
                rec->fieldNames.clear();
                rec->fields.clear();
                for (size_t k = 0; k < ncol; ++k) {
                    rec->fieldNames.push_back(st.columns[k].name);
                    rec->fields.push_back(cellValue(st, k));
                }
                return kOk;
            }
        }
        if (targets.size() == 1 && ncol == targets.size()) {
            Var* rec = varOf(f, targets[0]);
            if (rec && rec->type.base == BaseType::record) {
                rec->fieldNames = {st.columns[0].name};
                rec->fields = {cellValue(st, 0)};
                return kOk;
            }
        }
        // Targets and columns have to be equal in number, with separate errors for too many
        // targets and for too few. This is tested before anything is assigned.
        if (targets.size() != ncol)
            return raise(d, kCompileFailed, where(targets[0].b) +
                                                compileText(targets.size() > ncol ? 947 : 913, targets.size() > ncol ? "not enough values" : "too many values"));
        // Assigned from left to right, each with its own conversion. If one fails, the targets
        // before it keep their new values.
        for (size_t k = 0; k < ncol; ++k)
            if (assign(f, targets[k], cellValue(st, k), nullptr, d) != kOk) return kError;
        return kOk;
    }

    Flow selectInto(Frame& f, const Node& n) {
        Diag d;
        std::string sql;
        std::vector<Value> vals;
        for (const auto& p : n.sqlParts)
            if (build(f, p, sql, vals, d) != kOk) return fail(d, n.at);
        KeptRun run;
        if (runKept(s(), src, n.at, sql, vals, run, d) != kOk) return fail(d, n.at);
        Statement* st = run.st;
        int rc = fetchRow(*st, d);
        if (rc == kError) return fail(d, n.at);
        if (rc == kNoData) {
            // The attributes are set before the exception is raised, so a handler that reads
            // SQL%FOUND or SQL%ROWCOUNT sees the result of this query.
            in.sqlFound = 0;
            in.sqlRows = 0;
            raise(d, code::kNoDataFound);
            return fail(d, n.at);
        }
        // The first row is stored before a second one is looked for. When TOO_MANY_ROWS follows,
        // the targets already hold that first row.
        if (intoTargets(f, n.list, *st, d) != kOk) return fail(d, n.at);
        rc = fetchRow(*st, d);
        if (rc == kOk) {
            in.sqlRows = 2;
            raise(d, kTooManyRows);
            return fail(d, n.at);
        }
        in.sqlFound = 1;
        in.sqlRows = 1;
        return Flow::normal;
    }

    Flow sqlStatement(Frame& f, const Node& n) {
        Diag d;
        std::string sql;
        std::vector<Value> vals;
        for (const auto& p : n.sqlParts)
            if (build(f, p, sql, vals, d) != kOk) return fail(d, n.at);
        KeptRun run;
        if (runKept(s(), src, n.at, sql, vals, run, d) != kOk) return fail(d, n.at);
        Statement* st = run.st;
        // Only DML sets the SQL attributes here; after any other statement they still tell of the
        // one before.
        if (st->cls.cls == StatementClass::dml) {
            in.sqlRows = static_cast<int64_t>(st->rowCount);
            in.sqlFound = st->rowCount > 0;
        }
        return Flow::normal;
    }

    Flow execImmediate(Frame& f, const Node& n) {
        Diag d;
        Value text;
        // The text is evaluated once, then the USING values in order; both happen before the text
        // is prepared.
        if (evalExpr(f, n.a, text, d) != kOk) return fail(d, n.at);
        if (isNull(text)) {
            raise(d, kValueError, "the statement text is NULL");
            return fail(d, n.at);
        }
        std::string sql = text.bytes;
        // A trailing ';' belongs to a block only.
        std::vector<Value> vals;
        if (usingValues(f, n, vals, d) != kOk) return fail(d, n.at);
        std::unique_ptr<Statement> st;
        if (prepareStatement(s(), sql, st, d) != kOk) return fail(d, n.at);
        // A block is run with binds that can be written back, while SQL gets its values once, at
        // execution. The class is known only after preparing.
        if (st->cls.cls == StatementClass::block) {
            // A dynamic block: the USING values are its binds, in order.
            if (statementPlaceholders(*st, d) != kOk) return fail(d, n.at);
            struct Dyn {
                std::vector<Value>* vals;
                Exec* ex;
                Frame* f;
                const Node* n;
            } dyn{&vals, this, &f, &n};
            BindSource b;
            b.ctx = &dyn;
            b.get = [](void* c, size_t slot, uint32_t, Value& out, Diag&) -> int {
                auto* x = static_cast<Dyn*>(c);
                if (slot >= x->vals->size()) return kNoData;
                out = (*x->vals)[slot];
                return kOk;
            };
            // Writes to a USING argument given as IN, mode 1, are refused. Otherwise the value is
            // stored twice: in the list, so that the dynamic block reads back what it wrote, and
            // in the variable named by the argument, through the usual assign with its type
            // checks.
            b.put = [](void* c, size_t slot, const Value& v, Diag& dd) -> int {
                auto* x = static_cast<Dyn*>(c);
                if (slot >= x->n->list.size() || x->n->modes[slot] == 1) return raise(dd, code::kNotAllBound);
                (*x->vals)[slot] = v;
                return x->ex->assign(*x->f, x->n->list[slot], v, nullptr, dd);
            };
            st->executed = true;
            if (runStatement(*st, b, d) == kError) return fail(d, n.at);
            return Flow::normal;
        }
        // The user's text takes the values as they are: a key would be bytes.
        for (Value& v : vals) v = sqlNumberForm(v, false);
        ValueBinds vb{&vals};
        BindSource b{&vb, getValue, nullptr};
        if (executeStatement(*st, b, 1, 0, d) == kError) return fail(d, n.at);
        if (st->cls.cls == StatementClass::query) {
            // A query without INTO is executed, but no row is fetched and no variable or attribute
            // changes.
            if (n.sqlParts.empty()) return Flow::normal;
            int rc = fetchRow(*st, d);
            if (rc == kError) return fail(d, n.at);
            if (rc == kNoData) {
                raise(d, code::kNoDataFound);
                return fail(d, n.at);
            }
            // The INTO targets of this statement are in sqlParts, as `list` holds the USING
            // arguments.
            if (intoTargets(f, n.sqlParts, *st, d) != kOk) return fail(d, n.at);
            if (fetchRow(*st, d) == kOk) {
                raise(d, kTooManyRows);
                return fail(d, n.at);
            }
            in.sqlRows = 1;
        } else if (st->cls.cls == StatementClass::dml) {
            in.sqlRows = static_cast<int64_t>(st->rowCount);
            in.sqlFound = st->rowCount > 0;
        }
        return Flow::normal;
    }

    Flow fetch(Frame& f, const Node& n) {
        Diag d;
        std::shared_ptr<Cursor> c = cursorOf(f, n.a);
        // A variable that is no cursor, a closed cursor, and one whose statement was handed to an
        // outer bind all end in the same error.
        if (!c || !c->open || !c->st) {
            raise(d, kInvalidCursor);
            return fail(d, n.at);
        }
        int rc = fetchRow(*c->st, d);
        if (rc == kError) return fail(d, n.at);
        if (rc == kNoData) {
            // Running out of rows is no error for FETCH: the targets keep their old values, and
            // %NOTFOUND is how the block learns of it.
            c->found = 0;
            return Flow::normal;
        }
        // The row counts as fetched before it is assigned, so it stays counted when a target
        // refuses its value.
        c->found = 1;
        ++c->rows;
        if (intoTargets(f, n.list, *c->st, d) != kOk) return fail(d, n.at);
        return Flow::normal;
    }

    Flow raiseStatement(Frame& f, const Node& n) {
        Diag d;
        if (n.name.empty()) {
            if (in.handling.empty()) {
                raise(d, kCompileFailed, where(n.at) + compileText(367, "RAISE without a name outside a handler"));
                return fail(d, n.at);
            }
            // A bare RAISE sends on the error of the innermost handler, with the trace it has
            // gathered. `located` is cleared so that the line of this RAISE is added to it.
            in.exc = in.handling.back();
            in.exc.located = false;
            return Flow::raised;
        }
        int32_t c = predefinedCode(n.name);
        Var* v = nullptr;
        auto dot = n.name.find('.');
        if (dot == std::string::npos) {
            v = f.find(n.name);
        } else {
            PackageState* p = nullptr;
            if (packageOf(n.name.substr(0, dot), p, d) != kOk) return fail(d, n.at);
            if (p) v = p->frame.find(n.name.substr(dot + 1));
        }
        // A declared exception is preferred to a predefined one of the same name. The variable's
        // address goes along as the identity that matches compares.
        if (v && v->isException) {
            in.exc = Raised{};
            in.exc.user = v;
            in.exc.userName = n.name;
            if (v->exceptionCode) {
                in.exc.code = v->exceptionCode;
                in.exc.text = std::string(standardText(v->exceptionCode));
            } else {
                in.exc.code = 1;
                in.exc.text = "User-Defined Exception";
            }
            return Flow::raised;
        }
        if (c) {
            raise(d, c);
            return in.raiseDiag(d);
        }
        raise(d, kCompileFailed, where(n.at) + compileText(201, n.name));
        return fail(d, n.at);
    }

    // --- targets -------------------------------------------------------------

    Var* varOf(Frame& f, Range r) {
        // Answers for a single token only: names with members are no plain variables and give
        // null. A quoted name is looked up in the case it was written in.
        if (r.e != r.b + 1) return nullptr;
        std::string w = src.kind(r.b) == TokenKind::quoted ? src.raw(r.b).substr(1, src.raw(r.b).size() - 2) : src.word(r.b);
        return f.find(w);
    }

    // Decides whether a statement deals with a cursor or with a value. It recognises a plain
    // variable and package.variable; when the package cannot be loaded the answer is no, and the
    // error appears on the ordinary road.
    bool isRefCursorTarget(Frame& f, Range r) {
        if (r.e != r.b + 1) {
            if (r.e == r.b + 3 && src.isOp(r.b + 1, ".")) {
                PackageState* p = nullptr;
                Diag ignored;
                if (packageOf(src.word(r.b), p, ignored) == kOk && p) {
                    Var* v = p->frame.find(src.word(r.b + 2));
                    return v && v->type.base == BaseType::refCursor;
                }
            }
            return false;
        }
        Var* v = varOf(f, r);
        return v && v->type.base == BaseType::refCursor;
    }

    // Returns null for a placeholder and for a name that is not found, which the callers turn into
    // the invalid cursor error or into a new, closed cursor.
    std::shared_ptr<Cursor> cursorOf(Frame& f, Range r) {
        if (src.kind(r.b) == TokenKind::placeholder) return nullptr;
        Var* v = varOf(f, r);
        if (!v && r.e == r.b + 3) {
            PackageState* p = nullptr;
            Diag ignored;
            if (packageOf(src.word(r.b), p, ignored) == kOk && p) v = p->frame.find(src.word(r.b + 2));
        }
        return v ? v->cursor : nullptr;
    }

    // The one way into a target, whatever its kind: an outer bind, an object's attribute, a
    // record's field, or a variable of the frame or of a package. `cur` is set when a cursor is
    // assigned, and `v` counts otherwise.
    int assign(Frame& f, Range r, const Value& v, const std::shared_ptr<Cursor>& cur, Diag& d) {
        if (src.kind(r.b) == TokenKind::placeholder) {
            size_t slot = in.bindSlot(src, r.b);
            if (slot == SIZE_MAX) return raise(d, code::kNotAllBound);
            if (cur) {
                if (!in.binds.putCursor) return raise(d, code::kUnimplemented, "cursor binds here");
                if (!cur->st) return raise(d, kInvalidCursor);
                // The statement itself moves out to the caller of the block, so the cursor here is
                // marked closed. A variable sharing it can no longer fetch.
                std::unique_ptr<Statement> st = std::move(cur->st);
                cur->open = false;
                return in.binds.putCursor(in.binds.ctx, slot, st, d);
            }
            if (!in.binds.put) return raise(d, code::kNotAllBound);
            Value out = v;
            // The receiver of a bind gets a date in the session's format, as a string variable
            // would.
            if (v.type == SQLITE_TEXT && v.subtype == kSubtypeDate) {
                std::string shown;
                if (formatSessionDate(s(), v.bytes, shown)) out = textValue(shown);
            }
            return in.binds.put(in.binds.ctx, slot, out, d);
        }
        // Object attributes are tried first. kNoData says that the target is something else; a
        // success or an error is final.
        if (int rc = assignAttribute(f, r, v, d); rc != kNoData) return rc;
        Var* target = nullptr;
        if (r.e == r.b + 1) {
            target = varOf(f, r);
        } else if (r.e == r.b + 3 && src.isOp(r.b + 1, ".")) {
            std::string a = src.word(r.b), b = src.word(r.b + 2);
            Var* rec = f.find(a);
            if (rec && rec->type.base == BaseType::record) {
                for (size_t k = 0; k < rec->fieldNames.size(); ++k)
                    if (rec->fieldNames[k] == b) {
                        rec->fields[k] = v;
                        return kOk;
                    }
                // A record from %ROWTYPE may have no fields yet, so a field that is not there is
                // added. Fields have no declared type here, and the value is stored as it is.
                rec->fieldNames.push_back(b);
                rec->fields.push_back(v);
                return kOk;
            }
            PackageState* p = nullptr;
            // A package is looked for only if no local has that name, the same order as in build.
            if (!rec && packageOf(a, p, d) != kOk) return kError;
            if (p) target = p->frame.find(b);
        }
        if (!target || target->isException || target->cursorDecl)
            return raise(d, kCompileFailed, where(r.b) + compileText(target ? 363 : 201, nameAt(r.b)));
        // Constants are refused here, and with them IN parameters and the index of a numeric FOR
        // loop, which carry the same mark.
        if (target->constant) return raise(d, kCompileFailed, where(r.b) + compileText(363, target->name));
        if (target->type.base == BaseType::refCursor) {
            target->cursor = cur ? cur : std::make_shared<Cursor>();
            return kOk;
        }
        // The conversion goes into a separate value, so that the variable keeps its old content
        // when the type or NOT NULL refuses the new one.
        Value x;
        if (coerce(s(), target->type, v, x, d) != kOk) return kError;
        if (target->notNull && isNull(x)) return raise(d, kValueError, "NULL assigned to a NOT NULL variable");
        target->v = std::move(x);
        return kOk;
    }

    // v.attr[.attr ...] := value of an object variable, and in a member
    // method attr := value of SELF's; kNoData for any other target.
    int assignAttribute(Frame& f, Range r, const Value& v, Diag& d) {
        if (src.kind(r.b) != TokenKind::word) return kNoData;
        std::string first = src.word(r.b);
        Var* var = f.find(first);
        std::vector<std::string> names;
        // The tokens after the variable have to be pairs of a dot and a name; any other shape is
        // left to assign.
        if (var && var->type.base == BaseType::object && r.e > r.b + 1) {
            for (size_t k = r.b + 1; k < r.e; k += 2) {
                if (!src.isOp(k, ".") || k + 1 >= r.e || src.kind(k + 1) != TokenKind::word) return kNoData;
                names.push_back(src.word(k + 1));
            }
        } else if (!var && r.e == r.b + 1) {
            // A single name the frame does not know may be an attribute of SELF. Since a known
            // variable never gets here, a local hides the attribute, as it does when reading.
            var = f.find("SELF");
            if (!var || var->type.base != BaseType::object || !hasAttribute(s(), var->v, first)) return kNoData;
            names.push_back(first);
        } else {
            return kNoData;
        }
        // SELF is refused as well when the method receives it as an IN parameter, which invoke
        // marks constant.
        if (var->constant) return raise(d, kCompileFailed, where(r.b) + compileText(363, var->name));
        return writeAttribute(s(), var->v, names, v, d);
    }

    // --- calls ---------------------------------------------------------------

    Flow call(Frame& f, const Node& n);
    // v[.attr ...].procedure(args) of an object variable, and a static
    // procedure type.procedure(args); false when the call is none of them.
    bool objectCall(Frame& f, const Node& n, const std::vector<std::string>& parts, Flow& flow);
};

}  // namespace

// --- Interp --------------------------------------------------------------------

Flow Interp::raiseDiag(const Diag& d) {
    // The record is replaced as a whole: the old trace, the declared exception and the `located`
    // mark must not stick to the new error. Code and text come from the first record of d, and the
    // line is added by locate afterwards.
    exc = Raised{};
    if (d.empty()) {
        exc.code = code::kInternal;
        exc.text = "an error without a record";
        return Flow::raised;
    }
    exc.code = d.records.front().code;
    exc.text = d.records.front().text;
    // A message that already carries a trace keeps it whole.
    return Flow::raised;
}

Flow Interp::raiseCode(int32_t c, std::string text) {
    exc = Raised{};
    exc.code = c;
    exc.text = std::move(text);
    return Flow::raised;
}

// NULL is false here. Code that has to keep NULL apart, such as evalOperands, asks isNull before
// it calls this.
bool Interp::truth(const Value& v) const {
    if (isNull(v)) return false;
    return numberOf(v) != 0;
}

// The slot is found by name, so each use of a placeholder leads to the same slot. SIZE_MAX means
// that there is none; the callers turn it into the error for an unbound name.
size_t Interp::bindSlot(const Source& src, size_t tok) const {
    if (!slotNames) return SIZE_MAX;
    std::string name = placeholderName(src.text, src.toks[tok]);
    for (size_t k = 0; k < slotNames->size(); ++k)
        if ((*slotNames)[k] == name) return k;
    return SIZE_MAX;
}

namespace {

// The unit being run and the frame its package names resolve in.
struct Invocation {
    // `sub` points into the unit's tree, and the shared pointer beside it keeps that tree alive
    // while the subprogram runs. `label` is the prefix of the trace lines.
    std::shared_ptr<Unit> unit;
    const Subprogram* sub = nullptr;
    PackageState* pkg = nullptr;
    std::string label;
};

int findPackage(Interp& in, const std::string& name, PackageState*& out, Diag& d);

// One name is a standalone unit. Two are a built-in package's, then a package's, then owner and
// unit. Three are accepted if the first is the session's user. When `builtin` comes back true
// nothing else is filled in, so a caller has to test it before it touches `sub`.
int findCallable(Interp& in, const std::vector<std::string>& parts, Invocation& out, bool& builtin, Diag& d) {
    builtin = false;
    const std::string& user = in.s.user();
    std::string pkg, name;
    if (parts.size() == 1) {
        name = parts[0];
    } else if (parts.size() == 2) {
        if (isBuiltinPackage(parts[0])) {
            builtin = true;
            return kOk;
        }
        pkg = parts[0];
        name = parts[1];
    } else if (parts.size() == 3 && parts[0] == user) {
        pkg = parts[1];
        name = parts[2];
    } else {
        return raise(d, kCompileFailed, compileText(201, parts.back()));
    }
    if (!pkg.empty()) {
        PackageState* p = nullptr;
        if (findPackage(in, pkg, p, d) != kOk) return kError;
        if (p) {
            for (const auto& sp : p->body->subs)
                if (sp.name == name) {
                    out.unit = p->body;
                    out.sub = &sp;
                    out.pkg = p;
                    out.label = "\"" + user + "." + pkg + "\", ";
                    return kOk;
                }
            // Once the package exists, a missing member is an error at once and no standalone unit
            // is tried.
            return raise(d, kCompileFailed, compileText(302, name + " is not declared in package " + pkg));
        }
        // No package has that name, but it may be the user's own: with user U, U.P is the unit P.
        if (parts.size() == 2 && pkg == user) {
            name = parts[1];
        } else {
            return raise(d, kCompileFailed, compileText(201, pkg));
        }
    }
    CachedUnit* cu = nullptr;
    // Procedures are tried before functions. The caller checks which kind it got, as the two are
    // called from different places.
    for (const char* type : {"PROCEDURE", "FUNCTION"}) {
        if (loadUnit(in.s, user, name, type, cu, d) != kOk) return kError;
        if (cu) break;
    }
    if (!cu) return raise(d, kCompileFailed, compileText(201, name));
    // The unit is stored but has no usable tree, so the error says invalid and not undeclared.
    if (!cu->unit) return raise(d, kCompileFailed, compileText(905, user + "." + name + " is invalid"));
    out.unit = cu->unit;
    out.sub = &cu->unit->sub;
    out.label = "\"" + user + "." + name + "\", ";
    return kOk;
}

// Runs a subprogram with its arguments; OUT values go back to the
// arguments' targets.  `result` receives a function's value.
Flow invoke(Interp& in, const Invocation& inv, std::vector<CallArg>& args, Value* result,
            std::shared_ptr<Cursor>* resultCursor, size_t callAt, const Source& callerSrc);

}  // namespace

int Interp::evalExpr(Frame& f, const Source& src, Range r, Value& out, Diag& d) {
    // The unit is a shell around a source that belongs to someone else: the shared pointer has no
    // owner and deletes nothing. The source has to outlive the call.
    Unit u;
    u.src = std::shared_ptr<Source>(std::shared_ptr<Source>{}, const_cast<Source*>(&src));
    Exec e(*this, u);
    return e.evalExpr(f, r, out, d);
}

int Interp::assign(Frame& f, const Source& src, Range target, const Value& v, const std::shared_ptr<Cursor>& cur,
                   Diag& d) {
    // Wraps the borrowed source as evalExpr above does; invoke comes this way to store OUT values
    // in the caller's frame.
    Unit u;
    u.src = std::shared_ptr<Source>(std::shared_ptr<Source>{}, const_cast<Source*>(&src));
    Exec e(*this, u);
    return e.assign(f, target, v, cur, d);
}

namespace {

int findPackage(Interp& in, const std::string& name, PackageState*& out, Diag& d) {
    out = nullptr;
    // A name that is no package is remembered for the rest of this interpreter's life, since build
    // asks again for every column written behind a table's name.
    if (in.notPackages.count(name)) return kOk;
    const std::string& user = in.s.user();
    CachedUnit* spec = nullptr;
    if (loadUnit(in.s, user, name, "PACKAGE", spec, d) != kOk) return kError;
    if (!spec) {
        in.notPackages.insert(name);
        return kOk;
    }
    CachedUnit* body = nullptr;
    if (loadUnit(in.s, user, name, "PACKAGE BODY", body, d) != kOk) return kError;
    if (!spec->unit) return raise(d, kCompileFailed, compileText(905, user + "." + name + " is invalid"));
    std::string key = user + "." + name;
    // The texts of specification and body together are the state's version. The separator keeps a
    // text that moved from one to the other from looking the same: ab and c differ from a and bc.
    std::string source = spec->source + '\x01' + (body ? body->source : std::string());
    auto& slot = in.ks.packages[key];
    // Same text, same state: the package's variables keep their values from one block to the next
    // within the session.
    if (slot && slot->source == source) {
        out = slot.get();
        return kOk;
    }
    if (body && !body->unit) return raise(d, kCompileFailed, compileText(905, user + "." + name + " body is invalid"));
    // A new (or changed) package: its state starts again.
    auto p = std::make_unique<PackageState>();
    p->source = source;
    p->spec = spec->unit;
    p->body = body ? body->unit : spec->unit;
    PackageState* raw = p.get();
    // The state is entered before its declarations run. Initialisation code that names its own
    // package then finds this entry, instead of starting the initialisation again without end.
    slot = std::move(p);
    Frame top;
    Exec es(in, *raw->spec);
    std::string saved = in.unitLabel;
    in.unitLabel = "\"" + key + "\", ";
    // Specification and body declare into the same frame, in this order, so the body sees the
    // public names. The initialisation block comes last, with that frame as its parent.
    Flow fl = es.declare(raw->frame, raw->spec->decls, d);
    if (fl == Flow::normal && body) {
        Exec eb(in, *raw->body);
        fl = eb.declare(raw->frame, raw->body->decls, d);
        if (fl == Flow::normal && raw->body->init) {
            fl = eb.block(raw->frame, *raw->body->init);
        }
    }
    in.unitLabel = saved;
    if (fl == Flow::raised) {
        // A package whose initialisation failed is forgotten, and its next use starts again from
        // the beginning. The pointer `raw` is dead from here on.
        in.ks.packages.erase(key);
        // The exception becomes an ordinary error record with its trace written into the text,
        // because the caller expects a return code and not a Flow.
        DiagRecord r{in.exc.code, in.exc.text};
        for (const auto& t : in.exc.trace) r.text += "\nZDL-06512: " + t;
        d.records.push_back(r);
        return kError;
    }
    out = raw;
    return kOk;
}

}  // namespace

int Exec::packageOf(const std::string& name, PackageState*& out, Diag& d) { return findPackage(in, name, out, d); }

namespace {

// Quoted parts lose their quotes and keep their case; the others are taken as the source gives
// words.
std::vector<std::string> nameParts(const Source& src, Range r) {
    std::vector<std::string> parts;
    for (size_t k = r.b; k < r.e; ++k) {
        if (src.isOp(k, ".")) continue;
        if (src.kind(k) == TokenKind::quoted) parts.push_back(src.raw(k).substr(1, src.raw(k).size() - 2));
        else parts.push_back(src.word(k));
    }
    return parts;
}

// Splits "(a, b => c)" into argument ranges.
void splitArgs(const Source& src, Range r, std::vector<CallArg>& out, Frame& f) {
    // The range has to include both parentheses; an empty pair gives no argument.
    size_t k = r.b + 1;
    size_t end = r.e - 1;   // the closing parenthesis
    if (k >= end) return;
    int depth = 0;
    size_t start = k;
    for (; k <= end; ++k) {
        if (k < end && src.isOp(k, "(")) ++depth;
        else if (k < end && src.isOp(k, ")")) --depth;
        // Commas split at the outer level only, and the closing parenthesis ends the last
        // argument. In (a, b => f(c, d)) the comma inside f is at depth 1, so there are two
        // arguments, the second named B with f(c, d) as its range.
        if (k == end || (depth == 0 && src.isOp(k, ","))) {
            CallArg a;
            a.src = &src;
            a.frame = &f;
            size_t b = start;
            if (b + 1 < k && src.isOp(b + 1, "=>")) {
                a.name = src.word(b);
                b += 2;
            }
            a.r = Range{b, k};
            out.push_back(std::move(a));
            start = k + 1;
        }
    }
}

}  // namespace

int Exec::callInExpression(Frame& f, const std::string& pkg, const std::string& fn, Range args, Value& out, Diag& d) {
    Invocation inv;
    bool builtin = false;
    if (findCallable(in, {pkg, fn}, inv, builtin, d) != kOk) return kError;
    // `builtin` is tested first, since in that case `sub` was not set.
    if (builtin || !inv.sub->isFunction) return raise(d, kCompileFailed, compileText(222, pkg + "." + fn + " is not a function"));
    std::vector<CallArg> a;
    if (!args.empty()) splitArgs(src, args, a, f);
    Flow fl = invoke(in, inv, a, &out, nullptr, args.b, src);
    // An exception of the function turns into an error record with its code and text. The calling
    // statement raises it again and gives it its own line.
    if (fl == Flow::raised) {
        DiagRecord r{in.exc.code, in.exc.text};
        d.records.push_back(r);
        return kError;
    }
    return kOk;
}

bool Exec::objectCall(Frame& f, const Node& n, const std::vector<std::string>& parts, Flow& flow) {
    if (parts.size() < 2) return false;
    Diag d;
    Var* var = f.find(parts[0]);
    // The arguments as written, "(...)" after the name.
    Range args{n.a.e, n.a.e};
    if (src.isOp(n.a.e, "(")) {
        int depth = 0;
        for (size_t k = n.a.e; k < src.toks.size(); ++k) {
            if (src.isOp(k, "(")) ++depth;
            else if (src.isOp(k, ")") && --depth == 0) {
                args.e = k + 1;
                break;
            }
        }
    }
    if (var && var->type.base == BaseType::object) {
        // The names between the variable and the method lead to the object inside it: v.a.b.m
        // gives the path a, b.
        std::vector<std::string> path(parts.begin() + 1, parts.end() - 1);
        Value self;
        // The procedure works on a copy, and `self` is what it left. It is written back only after
        // success, so a method that raises leaves the variable unchanged.
        if (callMember(f, var->v, path, parts.back(), args, nullptr, &self, d) != kOk) {
            flow = fail(d, n.at);
            return true;
        }
        // SELF as the procedure left it goes back where it came from.
        int rc = path.empty() ? coerce(s(), var->type, self, var->v, d) : writeAttribute(s(), var->v, path, self, d);
        flow = rc == kOk ? Flow::normal : fail(d, n.at);
        return true;
    }
    // Anything else with a variable in front is no call of this kind. What remains is
    // type.procedure; when no such type is found, false lets the caller look among packages and
    // units.
    if (var || parts.size() != 2) return false;
    TypeRef t;
    if (findType(s(), "", parts[0], t, d) != kOk || !t) return false;
    std::vector<CallArg> a;
    if (!args.empty()) splitArgs(src, args, a, f);
    std::vector<Value> values;
    for (auto& x : a) {
        Value v;
        if (evalExpr(f, x.r, v, d) != kOk) {
            flow = fail(d, n.at);
            return true;
        }
        values.push_back(std::move(v));
    }
    const TypeMethod* m = findMethod(*t, parts[1], true, a.size());
    Value out;
    if (!m || m->isFunction) {
        raise(d, kCompileFailed, where(n.at) + compileText(302, parts[1] + " is not a static procedure of " + t->name));
        flow = fail(d, n.at);
        return true;
    }
    flow = callMethod(s(), *t, parts[1], true, values, out, nullptr, d) == kOk ? Flow::normal : fail(d, n.at);
    return true;
}

// The order of the tests decides what a name means: RAISE_APPLICATION_ERROR first, then methods,
// then a subprogram of the package being run, and last everything findCallable knows.
Flow Exec::call(Frame& f, const Node& n) {
    Diag d;
    std::vector<std::string> parts = nameParts(src, n.a);
    std::vector<CallArg> args;
    for (size_t k = 0; k < n.list.size(); ++k) {
        CallArg a;
        a.src = &src;
        a.frame = &f;
        a.r = n.list[k];
        a.name = n.names[k];
        args.push_back(std::move(a));
    }
    if (parts.size() == 1 && parts[0] == "RAISE_APPLICATION_ERROR") {
        if (args.size() < 2 || args.size() > 3) {
            raise(d, kCompileFailed, where(n.at) + compileText(306, "RAISE_APPLICATION_ERROR"));
            return fail(d, n.at);
        }
        Value c, m;
        if (evalExpr(f, args[0].r, c, d) != kOk || evalExpr(f, args[1].r, m, d) != kOk) return fail(d, n.at);
        double num = numberOf(c);
        // Both ends are allowed: -20000 and -20999 pass, -19999 and -21000 are refused with an
        // error of their own.
        if (num > -20000 || num < -20999) {
            raise(d, code::kArgumentInvalid, "RAISE_APPLICATION_ERROR error number " + toText(s(), c) +
                                                 " (it must lie in -20000 .. -20999)");
            return fail(d, n.at);
        }
        std::string msg = isNull(m) ? std::string() : toText(s(), m);
        // The message is cut to 2048 bytes, without an error.
        if (msg.size() > 2048) msg.resize(2048);
        // The number is stored positive: -20001 becomes 20001, and SQLCODE turns it back.
        in.raiseCode(static_cast<int32_t>(-num), msg);
        return Flow::raised;
    }
    Flow objectFlow = Flow::normal;
    if (objectCall(f, n, parts, objectFlow)) return objectFlow;
    // A sibling in the package being run comes first.
    Invocation inv;
    bool builtin = false;
    // Inside a package body a single name is looked for among the body's own subprograms first, so
    // a sibling hides a standalone unit of that name.
    if (parts.size() == 1 && unit.kind == UnitKind::packageBody) {
        for (const auto& sp : unit.subs)
            if (sp.name == parts[0]) {
                std::string pkgName = unit.name;
                PackageState* p = nullptr;
                if (findPackage(in, pkgName, p, d) != kOk) return fail(d, n.at);
                if (p) {
                    inv.unit = p->body;
                    for (const auto& x : p->body->subs)
                        if (x.name == parts[0]) inv.sub = &x;
                    inv.pkg = p;
                    inv.label = "\"" + s().user() + "." + pkgName + "\", ";
                }
            }
    }
    if (!inv.sub && findCallable(in, parts, inv, builtin, d) != kOk) return fail(d, n.at);
    if (builtin) {
        for (auto& a : args) {
            // Errors of an argument go into a record of their own, so that one which is forgiven
            // leaves no trace in d.
            Diag ed;
            if (src.kind(a.r.b) == TokenKind::placeholder && a.r.e == a.r.b + 1) continue;   // read by the package
            if (isRefCursorTarget(f, a.r)) {
                // Cursors are passed as the shared object itself, not as a value.
                a.cursor = cursorOf(f, a.r);
                continue;
            }
            if (evalExpr(f, a.r, a.v, ed) != kOk) {
                // An OUT argument need not have a value yet.
                Var* v = varOf(f, a.r);
                // Only a plain variable is excused for failing to evaluate; the package may be
                // about to fill it. For any other expression the error stands.
                if (!v) return fail(ed, n.at);
            }
        }
        if (callBuiltin(in, parts[0], parts[1], args, d) != kOk) return fail(d, n.at);
        return Flow::normal;
    }
    if (inv.sub->isFunction) {
        raise(d, kCompileFailed, where(n.at) + compileText(221, parts.back() + " is not a procedure"));
        return fail(d, n.at);
    }
    return invoke(in, inv, args, nullptr, nullptr, n.at, src);
}

namespace {

Flow invoke(Interp& in, const Invocation& inv, std::vector<CallArg>& args, Value* result,
            std::shared_ptr<Cursor>* resultCursor, size_t callAt, const Source& callerSrc) {
    Diag d;
    const Subprogram& sp = *inv.sub;
    // A call weighs kCallNesting levels, and the body's statement lists add one each, so endless
    // recursion ends in an error while there is still stack left.
    Nested level(in.ks, kCallNesting);
    if (level.tooDeep()) {
        raiseTooDeep(d);
        return in.raiseDiag(d);
    }
    Frame f;
    // The parent is the package's frame, or none: a subprogram sees its parameters and its
    // package's names, but not the locals of whoever called it.
    f.parent = inv.pkg ? &inv.pkg->frame : nullptr;
    Exec callee(in, *inv.unit);
    // Which argument goes to which parameter.
    std::vector<int> argOf(sp.params.size(), -1);
    // Arguments without a name fill the parameters from the left, named ones go by name. For
    // parameters a, b, c and the call (1, c => 3), argOf becomes 0, -1, 1, and b has to have a
    // default.
    size_t positional = 0;
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k].name.empty()) {
            if (positional >= sp.params.size()) {
                raise(d, kCompileFailed, compileText(306, sp.name));
                return in.raiseDiag(d);
            }
            argOf[positional++] = static_cast<int>(k);
            continue;
        }
        bool found = false;
        for (size_t p = 0; p < sp.params.size(); ++p)
            if (sp.params[p].name == args[k].name) {
                argOf[p] = static_cast<int>(k);
                found = true;
            }
        if (!found) {
            raise(d, kCompileFailed, compileText(306, sp.name));
            return in.raiseDiag(d);
        }
    }
    for (size_t p = 0; p < sp.params.size(); ++p) {
        const Param& pm = sp.params[p];
        auto v = std::make_unique<Var>();
        v->name = pm.name;
        v->type = pm.type;
        // Mode 1 is IN, which the body may not assign to.
        v->constant = pm.mode == 1;
        if (pm.type.base == BaseType::refCursor) v->cursor = std::make_shared<Cursor>();
        int ai = argOf[p];
        if (ai < 0) {
            // A missing argument is allowed for an IN parameter with a default. For the others
            // there would be nowhere to put the value that comes back.
            if (pm.deflt.empty() || pm.mode != 1) {
                raise(d, kCompileFailed, compileText(306, sp.name));
                return in.raiseDiag(d);
            }
            Value x;
            // Defaults are evaluated in the new frame, where the parameters before this one
            // already stand.
            if (callee.evalExpr(f, pm.deflt, x, d) != kOk || coerce(in.s, pm.type, x, v->v, d) != kOk)
                return in.raiseDiag(d);
        } else if (pm.mode != 2) {
            // An argument is evaluated in the frame and source it was written in, through an Exec
            // of its own. An OUT parameter, mode 2, does not come here: its argument is not read,
            // and it starts as NULL.
            CallArg& a = args[ai];
            Unit cu;
            cu.src = std::shared_ptr<Source>(std::shared_ptr<Source>{}, const_cast<Source*>(a.src));
            Exec ce(in, cu);
            if (pm.type.base == BaseType::refCursor) {
                // The parameter shares the caller's cursor, so what the body fetches or closes
                // shows in the caller too.
                v->cursor = ce.cursorOf(*a.frame, a.r);
                if (!v->cursor) v->cursor = std::make_shared<Cursor>();
            } else {
                Value x;
                if (ce.evalExpr(*a.frame, a.r, x, d) != kOk || coerce(in.s, pm.type, x, v->v, d) != kOk) {
                    Flow fl = in.raiseDiag(d);
                    return fl;
                }
            }
        }
        f.vars.push_back(std::move(v));
    }
    // The interpreter is shared by caller and callee, so the caller's label, pending result and
    // handled errors are put aside for the call. With the handlers' stack empty the body sees
    // SQLCODE as 0, even when it is called from inside a handler.
    std::string savedLabel = in.unitLabel;
    Value savedRet = std::move(in.ret);
    std::shared_ptr<Cursor> savedCursor = std::move(in.retCursor);
    in.ret = Value{};
    in.retCursor.reset();
    in.unitLabel = inv.label;
    std::vector<Raised> savedHandling = std::move(in.handling);
    in.handling.clear();
    Flow fl = callee.block(f, *sp.body);
    // Everything is restored before the outcome is looked at, so a call that raised leaves the
    // caller's state as it was too.
    in.handling = std::move(savedHandling);
    in.unitLabel = savedLabel;
    Value got = std::move(in.ret);
    std::shared_ptr<Cursor> gotCursor = std::move(in.retCursor);
    in.ret = std::move(savedRet);
    in.retCursor = std::move(savedCursor);
    if (fl == Flow::raised) {
        in.exc.located = false;   // the caller adds its own line
        return fl;
    }
    if (sp.isFunction) {
        // A function has to end through RETURN; running off its end is an error.
        if (fl != Flow::ret) {
            raise(d, kNoReturn);
            return in.raiseDiag(d);
        }
        if (resultCursor) *resultCursor = gotCursor;
        // The value is fitted to the declared return type here, so a result that is too long or no
        // number fails in the function and not at its use.
        if (result && coerce(in.s, sp.ret, got, *result, d) != kOk) return in.raiseDiag(d);
    }
    // OUT and IN OUT values go back.
    for (size_t p = 0; p < sp.params.size(); ++p) {
        // This point is reached after a normal end only: if the body raised, the caller's
        // variables keep their old values. Each value goes through assign, so the target's own
        // type, NOT NULL and constant rules apply.
        if (sp.params[p].mode == 1 || argOf[p] < 0) continue;
        CallArg& a = args[argOf[p]];
        Var* v = f.vars[p].get();
        std::shared_ptr<Cursor> cur = v->type.base == BaseType::refCursor ? v->cursor : nullptr;
        if (in.assign(*a.frame, *a.src, a.r, v->v, cur, d) != kOk) return in.raiseDiag(d);
    }
    (void)callAt;
    (void)callerSrc;
    // A RETURN ends here. Handing Flow::ret on would make the calling list end as well.
    return Flow::normal;
}

// The error of an exception that no handler took.
void reportUnhandled(Interp& in, Diag& d) {
    DiagRecord r;
    if (in.exc.user && in.exc.code == 1) {
        r.code = kUnhandledUser;
        r.text = std::string(standardText(kUnhandledUser));
    } else {
        r.code = in.exc.code;
        r.text = in.exc.text;
    }
    // A compilation error found while running has no trace of its own.
    if (r.code != kCompileFailed)
        for (const auto& t : in.exc.trace) r.text += "\nZDL-06512: " + t;
    d.records.push_back(std::move(r));
}

}  // namespace

// `outer` is the statement the block came in with, and its names give the placeholders their
// slots. It may be null, in which case each placeholder in the block is reported as not bound.
int runAnonymous(Session& s, Unit& u, const BindSource& binds, Statement* outer, Diag& d) {
    State& ks = stateOf(s);
    Interp in(s, ks, binds);
    in.outer = outer;
    in.slotNames = outer ? &outer->tr.slotNames : nullptr;
    Exec e(in, u);
    Frame top;
    // The block's changes are undone when it fails, as one statement's.
    bool savepoint = s.inTransaction;
    Diag ignored;
    // A savepoint is set if a transaction is open already, since a failure then has to undo the
    // block's changes and keep those made before. Without one, everything in the transaction is
    // the block's own.
    if (savepoint) {
        // The engine's own statements run under the engine's rules; the scope ends before the
        // user's block starts.
        SqlRulesScope engine(s, SqlRules::engine);
        savepoint = execInternal(s.conn.get(), "SAVEPOINT ZDL_BLOCK", ignored) == kOk;
    }
    // Memory that runs out inside the block is the block's error: what the
    // block held is freed on the way out, and its changes are undone.
    Flow fl = Flow::normal;
    bool exhausted = false;
    try {
        fl = e.block(top, *u.block);
    } catch (const std::bad_alloc&) {
        exhausted = true;
    }
    if (fl == Flow::raised || exhausted) {
        // Running out of memory has left no Raised record, so the error is written directly and
        // reportUnhandled is not asked.
        if (exhausted) raise(d, code::kOutOfMemory);
        else reportUnhandled(in, d);
        SqlRulesScope engine(s, SqlRules::engine);
        // In SQLite a ROLLBACK TO undoes the changes but leaves the savepoint standing, so it is
        // released as a second step.
        if (savepoint && execInternal(s.conn.get(), "ROLLBACK TO ZDL_BLOCK", ignored) == kOk) {
            execInternal(s.conn.get(), "RELEASE ZDL_BLOCK", ignored);
        } else if (!savepoint && s.inTransaction) {
            // No transaction was open when the block started, so the one open now was started by
            // it and is rolled back whole.
            rollbackTransaction(s, ignored);
        }
        return kError;
    }
    if (savepoint) {
        SqlRulesScope engine(s, SqlRules::engine);
        // The result is not looked at: a COMMIT in SQLite ends all savepoints, so there may be
        // none left to release.
        execInternal(s.conn.get(), "RELEASE ZDL_BLOCK", ignored);
    }
    return kOk;
}

int callFunctionForSql(Session& s, const std::string& name, const std::vector<Value>& args, Value& out, Diag& d) {
    State& ks = stateOf(s);
    BindSource none;
    // This interpreter serves to find the function. The call itself runs in a second one below,
    // once the binds for the arguments exist; both use the session's State, so packages and
    // nesting depth are shared.
    Interp in(s, ks, none);
    Invocation inv;
    bool builtin = false;
    std::vector<std::string> parts{name};
    if (findCallable(in, parts, inv, builtin, d) != kOk) return kError;
    if (!inv.sub->isFunction) return raise(d, kCompileFailed, compileText(221, name + " is not a function"));
    // The arguments arrive as values: a small source of placeholders.
    std::string text;
    // Three arguments give the text :A1, :A2, :A3. invoke evaluates arguments as expressions in a
    // source, and this gives ready values such a source.
    for (size_t k = 0; k < args.size(); ++k) text += (k ? ", :A" : ":A") + std::to_string(k + 1);
    std::shared_ptr<Source> src;
    if (makeSource(text, src, d) != kOk) return kError;
    std::vector<std::string> slots;
    for (size_t k = 0; k < args.size(); ++k) slots.push_back("A" + std::to_string(k + 1));
    struct Args {
        const std::vector<Value>* v;
    } av{&args};
    // There is no `put`, so a function that has an OUT parameter fails when its value should go
    // back.
    BindSource b;
    b.ctx = &av;
    b.get = [](void* c, size_t slot, uint32_t, Value& o, Diag&) -> int {
        auto* a = static_cast<Args*>(c);
        if (slot >= a->v->size()) return kNoData;
        o = (*a->v)[slot];
        return kOk;
    };
    Interp in2(s, ks, b);
    in2.slotNames = &slots;
    Frame top;
    std::vector<CallArg> ca;
    for (size_t k = 0; k < args.size(); ++k) {
        CallArg a;
        a.src = src.get();
        a.frame = &top;
        // Placeholders and commas alternate in the text, so argument k is token 2k: the third one,
        // k = 2, is token 4.
        a.r = Range{2 * k, 2 * k + 1};
        ca.push_back(std::move(a));
    }
    Flow fl = invoke(in2, inv, ca, &out, nullptr, 0, *src);
    if (fl == Flow::raised) {
        reportUnhandled(in2, d);
        return kError;
    }
    return kOk;
}

// `args` holds SELF first for a method that is not static, so its length is compared with all the
// parameters, SELF included. `self` may be null when the caller has no use for the object
// afterwards.
int callMethod(Session& s, const TypeInfo& t, const std::string& name, bool statik, const std::vector<Value>& args,
               Value& out, Value* self, Diag& d) {
    State& ks = stateOf(s);
    CachedUnit* cu = nullptr;
    if (loadUnit(s, t.owner, t.name, "TYPE BODY", cu, d) != kOk) return kError;
    std::string qualified = t.owner + "." + t.name;
    // A type without a body and a body that did not compile are told apart: the first counts as
    // undeclared, the second as invalid.
    if (!cu) return raise(d, kCompileFailed, compileText(201, qualified + " body"));
    if (!cu->unit) return raise(d, kCompileFailed, compileText(905, qualified + " body is invalid"));
    Invocation inv;
    for (const auto& sp : cu->unit->subs)
        if (sp.name == name && sp.params.size() == args.size() && (sp.role == MethodRole::statik) == statik) inv.sub = &sp;
    if (!inv.sub) return raise(d, kCompileFailed, compileText(306, name));
    inv.unit = cu->unit;
    inv.label = "\"" + qualified + "\", ";
    // The arguments arrive as values: a small source of placeholders, whose
    // binds take SELF back.
    std::string text;
    for (size_t k = 0; k < args.size(); ++k) text += (k ? ", :A" : ":A") + std::to_string(k + 1);
    std::shared_ptr<Source> src;
    if (makeSource(text, src, d) != kOk) return kError;
    std::vector<std::string> slots;
    for (size_t k = 0; k < args.size(); ++k) slots.push_back("A" + std::to_string(k + 1));
    // A copy, because the binds write into it: the caller's `args` stay as they were, and after
    // the call entry 0 is SELF as the body left it.
    std::vector<Value> values = args;
    BindSource b;
    b.ctx = &values;
    b.get = [](void* c, size_t slot, uint32_t, Value& o, Diag&) -> int {
        auto* v = static_cast<std::vector<Value>*>(c);
        if (slot >= v->size()) return kNoData;
        o = (*v)[slot];
        return kOk;
    };
    // Stores whatever comes back without a check. A slot outside the list is ignored.
    b.put = [](void* c, size_t slot, const Value& x, Diag&) -> int {
        auto* v = static_cast<std::vector<Value>*>(c);
        if (slot < v->size()) (*v)[slot] = x;
        return kOk;
    };
    Interp in(s, ks, b);
    in.slotNames = &slots;
    Frame top;
    std::vector<CallArg> ca;
    for (size_t k = 0; k < args.size(); ++k) {
        CallArg a;
        a.src = src.get();
        a.frame = &top;
        a.r = Range{2 * k, 2 * k + 1};
        ca.push_back(std::move(a));
    }
    Flow fl = invoke(in, inv, ca, &out, nullptr, 0, *src);
    if (fl == Flow::raised) {
        reportUnhandled(in, d);
        return kError;
    }
    // Reached only after the method ended normally, so a caller does not receive a half-changed
    // object from one that raised.
    if (self && !statik && !values.empty()) *self = values[0];
    // A constructor's result is SELF as its body left it.
    if (inv.sub->role == MethodRole::constructor && !values.empty()) out = values[0];
    return kOk;
}

}  // namespace zeng::kavel
