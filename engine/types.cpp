// Declared types: parsing, their SQLite form and back; see types.h.
#include "engine/types.h"

#include <cstdlib>

#include "engine/codes.h"

namespace zeng {
namespace {

// A word of one to nine digits, with no sign. The nine-digit cap (999999999 at most) keeps the
// later std::atol within a 32-bit long, so callers can convert without an overflow check. An empty
// word is refused.
bool isNumberWord(const std::string& w) {
    if (w.empty() || w.size() > 9) return false;
    for (char c : w)
        if (c < '0' || c > '9') return false;
    return true;
}

// What parseArgs found between the parentheses. `first` stays 0 when `star` is set, so a reader of
// `first` has to look at `star` before it tests a range.
struct Args {
    bool present = false;
    bool star = false;        // NUMBER(*, s)
    long first = 0;
    bool hasSecond = false;
    long second = 0;
    int semantics = 0;        // 0 default, 1 BYTE, 2 CHAR
};

// Reads an optional parenthesised list at w[i] and leaves i just past the ")". Without a "(" it
// succeeds and changes nothing, so `present` tells the two cases apart. {"VARCHAR2", "(", "10",
// "CHAR", ")"} with i = 1 ends with first = 10, semantics = 2 and i = 5. It checks syntax only:
// ranges, and whether a type may have a second number, a star or CHAR/BYTE, are left to the
// caller. On an error i and a may be half advanced.
int parseArgs(const std::vector<std::string>& w, size_t& i, Args& a, Diag& d) {
    if (i >= w.size() || w[i] != "(") return kOk;
    a.present = true;
    ++i;
    if (i < w.size() && w[i] == "*") {
        a.star = true;
        ++i;
    } else if (i < w.size() && isNumberWord(w[i])) {
        a.first = std::atol(w[i].c_str());
        ++i;
    } else {
        return raise(d, code::kInvalidDatatype);
    }
    if (i < w.size() && w[i] == ",") {
        ++i;
        bool negative = false;
        // The sign is a word of its own because isNumberWord takes digits only: "-" then "2" gives
        // second = -2.
        if (i < w.size() && (w[i] == "-" || w[i] == "+")) {
            negative = w[i] == "-";
            ++i;
        }
        if (i >= w.size() || !isNumberWord(w[i])) return raise(d, code::kInvalidDatatype);
        a.hasSecond = true;
        a.second = std::atol(w[i].c_str()) * (negative ? -1 : 1);
        ++i;
    }
    if (i < w.size() && (w[i] == "CHAR" || w[i] == "BYTE")) {
        a.semantics = w[i] == "CHAR" ? 2 : 1;
        ++i;
    }
    if (i >= w.size() || w[i] != ")") return raise(d, code::kInvalidDatatype);
    ++i;
    return kOk;
}

// Fills a character type. The limit applies to the number as declared, in characters or bytes,
// before it is turned into bytes. National types count characters whatever unit was written. A
// failure leaves `t` partly filled.
int textType(ColumnType& t, uint16_t type, bool national, const Args& a, uint32_t maxLength, bool needLength,
             Diag& d) {
    t.type = type;
    t.form = national ? 2 : 1;
    if (!a.present && needLength) return raise(d, code::kInvalidLength);
    // A missing length means 1, so plain CHAR is CHAR(1); types that need a length have already
    // been refused above.
    long n = a.present ? a.first : 1;
    // n < 1 is tested before the cast, so the unsigned comparison only sees positive values.
    if (a.star || a.hasSecond || n < 1 || static_cast<uint32_t>(n) > maxLength) return raise(d, code::kInvalidLength);
    t.charSemantics = national || a.semantics == 2;
    t.charLength = t.charSemantics ? static_cast<uint32_t>(n) : 0;
    // VARCHAR2(10 CHAR) has charLength 10 and size 40, at four bytes per character.
    t.size = t.charSemantics ? static_cast<uint32_t>(n) * kMaxBytesPerChar : static_cast<uint32_t>(n);
    // The byte size is capped but charLength is not: VARCHAR2(10000 CHAR) works out at 40000 bytes
    // and becomes 32767, while charLength stays 10000.
    if (t.size > kMaxVarchar2) t.size = kMaxVarchar2;
    t.sizeKnown = true;
    return kOk;
}

// Precision 0 with scale -127 means an unconstrained NUMBER, and those values stand when there are
// no arguments. NUMBER(5) becomes precision 5, scale 0; NUMBER(*,2) becomes precision 38, scale 2.
int numberType(ColumnType& t, const Args& a, Diag& d) {
    t.type = kTypeNumber;
    t.size = 22;
    t.sizeKnown = true;
    t.precision = 0;
    t.scale = -127;
    if (!a.present) return kOk;
    if (a.semantics) return raise(d, code::kInvalidDatatype);
    if (!a.star && (a.first < 1 || a.first > 38)) return raise(d, code::kPrecisionOutOfRange);
    t.precision = a.star ? 38 : static_cast<int16_t>(a.first);
    long s = a.hasSecond ? a.second : 0;
    // Checked while still a long; narrowing to int16_t first could wrap a large scale into the
    // valid range.
    if (s < -84 || s > 127) return raise(d, code::kScaleOutOfRange);
    t.scale = static_cast<int16_t>(s);
    return kOk;
}

// Turns a declaration into the word list parseDeclaredType expects: ASCII letters in upper case,
// and each parenthesis, comma and minus as its own word. "Raw Blob(16)" gives RAW, BLOB, (, 16, ).
// Runs of blanks produce no empty words.
std::vector<std::string> splitWords(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (char c : s) {
        if (c == ' ' || c == '\t') { flush(); continue; }
        if (c == '(' || c == ')' || c == ',' || c == '-') {   // "-2" reads as the declaration had it
            flush();
            out.emplace_back(1, c);
            continue;
        }
        cur.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    flush();
    return out;
}

// NAMED BLOB(id), REF BLOB(id) and XMLTYPE TEXT (types.h).
bool namedDeclaration(const std::vector<std::string>& w, ColumnType& out) {
    if (w.size() == 2 && w[0] == "XMLTYPE" && w[1] == "TEXT") {
        out.type = kTypeNamed;
        out.typeId = kXmlTypeNumber;
        out.sizeKnown = true;
        return true;
    }
    // The word count is tested first, which makes the fixed indexes after it valid. Near misses
    // return false with `out` untouched, and the caller goes on with its other readings.
    if (w.size() != 5 || (w[0] != "NAMED" && w[0] != "REF") || w[1] != "BLOB" || w[2] != "(" || !isNumberWord(w[3]) ||
        w[4] != ")")
        return false;
    out.type = w[0] == "NAMED" ? kTypeNamed : kTypeRef;
    out.typeId = static_cast<uint32_t>(std::atol(w[3].c_str()));
    out.sizeKnown = true;
    return true;
}

}  // namespace

// Works in order: joins names of several words, reads the arguments, reads a time zone clause,
// then insists that every word was used before choosing the type by name. `out` is reset at the
// start but may be partly filled after an error, so use it only on kOk.
int parseDeclaredType(const std::vector<std::string>& words, ColumnType& out, Diag& d) {
    out = ColumnType{};
    if (words.empty()) return raise(d, code::kInvalidDatatype);
    size_t i = 1;
    std::string name = words[0];
    // Names of two words are joined before parseArgs runs, since it expects the "(" at the current
    // word.
    if (name == "LONG" && i < words.size() && words[i] == "RAW") { name = "LONG RAW"; ++i; }
    if (name == "DOUBLE" && i < words.size() && words[i] == "PRECISION") { name = "DOUBLE PRECISION"; ++i; }
    if (name == "CHARACTER" && i < words.size() && words[i] == "VARYING") { name = "VARCHAR"; ++i; }
    Args a;
    if (parseArgs(words, i, a, d) != kOk) return kError;
    bool withZone = false, localZone = false;
    // i moves only when the whole clause is there. An incomplete one, such as WITH LOCAL alone,
    // leaves i on WITH and is caught by the check that all words were used.
    if (i < words.size() && words[i] == "WITH") {
        size_t j = i + 1;
        if (j < words.size() && words[j] == "LOCAL") { localZone = true; ++j; }
        if (j + 1 < words.size() && words[j] == "TIME" && words[j + 1] == "ZONE") {
            withZone = true;
            i = j + 2;
        }
    }
    if (i != words.size()) return raise(d, code::kInvalidDatatype);
    if ((withZone || localZone) && name != "TIMESTAMP") return raise(d, code::kInvalidDatatype);

    int rc = kOk;
    if (name == "VARCHAR2" || name == "VARCHAR") rc = textType(out, kTypeVarchar2, false, a, kMaxVarchar2, true, d);
    else if (name == "NVARCHAR2") rc = textType(out, kTypeVarchar2, true, a, kMaxVarchar2, true, d);
    else if (name == "CHAR" || name == "CHARACTER") rc = textType(out, kTypeChar, false, a, kMaxChar, false, d);
    else if (name == "NCHAR") rc = textType(out, kTypeChar, true, a, kMaxChar, false, d);
    else if (name == "NUMBER" || name == "NUMERIC" || name == "DECIMAL" || name == "DEC") rc = numberType(out, a, d);
    else if (name == "INTEGER" || name == "INT" || name == "SMALLINT") {
        if (a.present) return raise(d, code::kInvalidDatatype);
        // The result can be ignored: with no arguments numberType cannot fail. It supplies the
        // size, and precision and scale are then set to those of NUMBER(38,0).
        numberType(out, a, d);
        out.precision = 38;
        out.scale = 0;
    } else if (name == "FLOAT" || name == "REAL" || name == "DOUBLE PRECISION") {
        if (a.hasSecond || a.semantics || a.star) return raise(d, code::kInvalidDatatype);
        // Called with empty arguments because a FLOAT precision may go up to 126, which numberType
        // would refuse as above 38. Precision above 0 together with scale -127 is what marks a
        // FLOAT for storageDeclaration and typeDisplayName.
        numberType(out, Args{}, d);
        long b = a.present ? a.first : (name == "REAL" ? 63 : 126);
        if (b < 1 || b > 126) return raise(d, code::kPrecisionOutOfRange);
        out.precision = static_cast<int16_t>(b);
        out.scale = -127;
    } else if (name == "BINARY_FLOAT" || name == "BINARY_DOUBLE") {
        if (a.present) return raise(d, code::kInvalidDatatype);
        out.type = name == "BINARY_FLOAT" ? kTypeBinaryFloat : kTypeBinaryDouble;
        out.size = name == "BINARY_FLOAT" ? 4 : 8;
        out.sizeKnown = true;
    } else if (name == "DATE") {
        if (a.present) return raise(d, code::kInvalidDatatype);
        out.type = kTypeDate;
        out.size = 7;
        out.sizeKnown = true;
    } else if (name == "TIMESTAMP") {
        if (a.hasSecond || a.semantics || a.star || (a.present && (a.first < 0 || a.first > 9)))
            return raise(d, code::kInvalidDatatype);
        // localZone is tested first because WITH LOCAL TIME ZONE sets both flags.
        out.type = localZone ? kTypeTimestampLtz : (withZone ? kTypeTimestampTz : kTypeTimestamp);
        out.fraction = static_cast<uint8_t>(a.present ? a.first : 6);
        out.size = withZone && !localZone ? 13 : 11;
        out.sizeKnown = true;
    } else if (name == "CLOB" || name == "NCLOB" || name == "BLOB" || name == "LONG" || name == "LONG RAW") {
        if (a.present) return raise(d, code::kInvalidDatatype);
        out.type = name == "BLOB" ? kTypeBlob : name == "LONG" ? kTypeLong : name == "LONG RAW" ? kTypeLongRaw : kTypeClob;
        out.form = name == "NCLOB" ? 2 : 1;
        out.size = (out.type == kTypeLong || out.type == kTypeLongRaw) ? 0 : 4000;
        out.sizeKnown = true;
    } else if (name == "BFILE") {
        if (a.present) return raise(d, code::kInvalidDatatype);
        out.type = kTypeBfile;
        out.size = kBfileSize;
        out.sizeKnown = true;
    } else if (name == "RAW") {
        // Unlike CHAR, RAW has no default length, so a missing one is an error just like one
        // outside 1 to 2000.
        if (!a.present || a.hasSecond || a.semantics || a.star || a.first < 1 || a.first > kMaxChar)
            return raise(d, code::kInvalidLength);
        out.type = kTypeRaw;
        out.size = static_cast<uint32_t>(a.first);
        out.sizeKnown = true;
    } else {
        return raise(d, code::kInvalidDatatype);
    }
    return rc;
}

// The inverse of typeFromDeclaration: a form changed here must be changed there too, or stored
// columns read back as another type. The words also steer SQLite's affinity, which looks for
// substrings such as INT, CHAR, TEXT and BLOB in the declared type.
std::string storageDeclaration(const ColumnType& t) {
    auto n = [](uint32_t v) { return std::to_string(v); };
    switch (t.type) {
    case kTypeVarchar2:
    case kTypeChar: {
        std::string base = t.type == kTypeChar ? (t.form == 2 ? "NCHAR" : "CHAR") : (t.form == 2 ? "NVARCHAR2" : "VARCHAR2");
        if (t.form == 2) return base + "(" + n(t.charLength) + ")";
        if (t.charSemantics) return base + " CHAR(" + n(t.charLength) + ")";
        return base + "(" + n(t.size) + ")";
    }
    case kTypeNumber:
        // Comes before the precision tests, since such a column also has precision 38 and scale 0
        // and would be written as NUMBER(38,0), losing the mark that it holds SQLite integers.
        if (t.nativeInteger) return "INTEGER";
        if (t.scale == -127 && t.precision > 0) return "FLOAT(" + std::to_string(t.precision) + ")";
        if (t.precision == 0) return "NUMBER";
        return "NUMBER(" + std::to_string(t.precision) + "," + std::to_string(t.scale) + ")";
    case kTypeBinaryFloat: return "BINARY_FLOAT";
    case kTypeBinaryDouble: return "BINARY_DOUBLE";
    // DATE alone would get SQLite's NUMERIC affinity; the added TEXT gives text affinity. The
    // timestamp forms carry it for the same reason.
    case kTypeDate: return "DATE TEXT";
    case kTypeTimestamp: return "TIMESTAMP TEXT(" + n(t.fraction) + ")";
    case kTypeTimestampTz: return "TIMESTAMP TZ TEXT(" + n(t.fraction) + ")";
    case kTypeTimestampLtz: return "TIMESTAMP LTZ TEXT(" + n(t.fraction) + ")";
    case kTypeClob: return t.form == 2 ? "NCLOB" : "CLOB";
    case kTypeBlob: return "BLOB";
    case kTypeLong: return "LONG TEXT";
    case kTypeLongRaw: return "LONG RAW BLOB";
    case kTypeRaw: return "RAW BLOB(" + n(t.size) + ")";
    case kTypeBfile: return "BFILE BLOB";
    case kTypeNamed: return t.typeId == kXmlTypeNumber ? "XMLTYPE TEXT" : "NAMED BLOB(" + n(t.typeId) + ")";
    case kTypeRef: return "REF BLOB(" + n(t.typeId) + ")";
    default: return "TEXT";
    }
}

// Rewrites the stored words into the dialect's own order and hands them to parseDeclaredType. What
// that refuses is mapped by affinity, so the result is false only when the declaration has no
// words.
bool typeFromDeclaration(std::string_view decl, ColumnType& out) {
    out = ColumnType{};
    std::vector<std::string> w = splitWords(decl);
    if (w.empty()) return false;
    // Must run before TEXT is dropped, because XMLTYPE TEXT is recognised by that word.
    if (namedDeclaration(w, out)) return true;
    // Drop the affinity markers our own declarations carry.
    std::vector<std::string> words;
    // "TIMESTAMP TEXT(3)" becomes TIMESTAMP ( 3 ), and "LONG TEXT" becomes LONG.
    for (const auto& x : w)
        if (x != "TEXT" || (w.size() == 1)) words.push_back(x);
    if (words.size() >= 2 && words[0] == "RAW" && words[1] == "BLOB") words.erase(words.begin() + 1);
    if (words.size() == 2 && words[0] == "BFILE" && words[1] == "BLOB") words.resize(1);
    if (words.size() >= 3 && words[0] == "LONG" && words[1] == "RAW" && words[2] == "BLOB") words.resize(2);
    // The zone words go at the end because the parser wants them after the arguments: with TEXT
    // gone, TIMESTAMP LTZ ( 3 ) becomes TIMESTAMP ( 3 ) WITH LOCAL TIME ZONE.
    if (!words.empty() && words[0] == "TIMESTAMP" && words.size() >= 2 && (words[1] == "TZ" || words[1] == "LTZ")) {
        bool local = words[1] == "LTZ";
        words.erase(words.begin() + 1);
        words.push_back("WITH");
        if (local) words.push_back("LOCAL");
        words.push_back("TIME");
        words.push_back("ZONE");
    }
    // "VARCHAR2 CHAR(10)" is VARCHAR2(10 CHAR).
    if (words.size() >= 5 && (words[0] == "VARCHAR2" || words[0] == "CHAR") && words[1] == "CHAR" && words[2] == "(") {
        // Erasing the first CHAR leaves VARCHAR2 ( 10 ); the insert before the last word then
        // gives VARCHAR2 ( 10 CHAR ).
        words.erase(words.begin() + 1);
        words.insert(words.end() - 1, "CHAR");
    }
    // A refusal here is no error for the caller, only the sign to fall back on affinity, so its
    // diagnostic is dropped. VARCHAR without a length takes that path and ends as text of unknown
    // size.
    Diag ignored;
    if (parseDeclaredType(words, out, ignored) == kOk) {
        // The words INTEGER, INT and SMALLINT alone are SQLite's integer
        // affinity: what such a column holds are SQLite integers.
        out.nativeInteger = out.type == kTypeNumber && (words[0] == "INTEGER" || words[0] == "INT" || words[0] == "SMALLINT");
        return true;
    }
    // Declarations of other origins: by SQLite's affinity rules.
    out = ColumnType{};
    std::string all;
    for (const auto& x : w) all += x + " ";
    // The order of these tests is SQLite's own and matters when several match: a name holding both
    // INT and CHAR is an integer. BIGINT reads as NUMBER(38) with native integers.
    if (all.find("INT") != std::string::npos) {
        out.type = kTypeNumber; out.size = 22; out.precision = 38; out.scale = 0; out.sizeKnown = true;
        out.nativeInteger = true;
    } else if (all.find("CHAR") != std::string::npos || all.find("CLOB") != std::string::npos ||
               all.find("TEXT") != std::string::npos) {
        // sizeKnown stays false, as the declaration gives no usable length.
        out.type = kTypeVarchar2;
    } else if (all.find("BLOB") != std::string::npos) {
        out.type = kTypeRaw;
    } else if (all.find("REAL") != std::string::npos || all.find("FLOA") != std::string::npos ||
               all.find("DOUB") != std::string::npos) {
        out.type = kTypeBinaryDouble; out.size = 8; out.sizeKnown = true;
    } else {
        out.type = kTypeNumber; out.size = 22; out.scale = -127; out.sizeKnown = true;
    }
    return true;
}

// Differs from storageDeclaration in leaving out the affinity words and in ignoring nativeInteger,
// so an INTEGER column shows as NUMBER(38). The text is for display and is not meant for
// typeFromDeclaration.
std::string typeDisplayName(const ColumnType& t) {
    auto n = [](long v) { return std::to_string(v); };
    switch (t.type) {
    case kTypeVarchar2:
    case kTypeChar: {
        std::string base = t.type == kTypeChar ? (t.form == 2 ? "NCHAR" : "CHAR") : (t.form == 2 ? "NVARCHAR2" : "VARCHAR2");
        if (t.form == 2) return base + "(" + n(t.charLength) + ")";
        if (t.charSemantics) return base + "(" + n(t.charLength) + " CHAR)";
        return base + "(" + n(t.size) + ")";
    }
    case kTypeNumber:
        // Tested before the scale, because an unconstrained NUMBER also has scale -127 and would
        // otherwise show as FLOAT(0).
        if (t.precision == 0) return "NUMBER";
        if (t.scale == -127) return "FLOAT(" + n(t.precision) + ")";
        if (t.scale == 0) return "NUMBER(" + n(t.precision) + ")";
        return "NUMBER(" + n(t.precision) + "," + n(t.scale) + ")";
    case kTypeBinaryFloat: return "BINARY_FLOAT";
    case kTypeBinaryDouble: return "BINARY_DOUBLE";
    case kTypeDate: return "DATE";
    case kTypeTimestamp: return "TIMESTAMP(" + n(t.fraction) + ")";
    case kTypeTimestampTz: return "TIMESTAMP(" + n(t.fraction) + ") WITH TIME ZONE";
    case kTypeTimestampLtz: return "TIMESTAMP(" + n(t.fraction) + ") WITH LOCAL TIME ZONE";
    case kTypeClob: return t.form == 2 ? "NCLOB" : "CLOB";
    case kTypeBlob: return "BLOB";
    case kTypeLong: return "LONG";
    case kTypeLongRaw: return "LONG RAW";
    case kTypeRaw: return "RAW(" + n(t.size) + ")";
    case kTypeBfile: return "BFILE";
    // The name of a named type is the catalogue's (objtype.h typeText).
    case kTypeNamed: return t.typeId == kXmlTypeNumber ? "XMLTYPE" : "NAMED TYPE";
    case kTypeRef: return "REF";
    default: return "UNDEFINED";
    }
}

uint32_t displaySize(const ColumnType& t) {
    switch (t.type) {
    case kTypeNumber:
        // NUMBER(5,2) gives 7. Unconstrained numbers and FLOATs take the fixed 40 instead.
        if (t.precision > 0 && t.scale != -127) return static_cast<uint32_t>(t.precision) + 2;
        return 40;
    case kTypeBinaryFloat:
    case kTypeBinaryDouble: return 25;
    case kTypeDate: return 9;
    case kTypeTimestamp:
    case kTypeTimestampLtz: return 30;
    case kTypeTimestampTz: return 37;
    // Two hexadecimal digits for each byte, so RAW(16) needs 32.
    case kTypeRaw: return t.size * 2;
    case kTypeBfile: return kBfileSize;
    case kTypeClob:
    case kTypeBlob:
    case kTypeLong:
    case kTypeLongRaw: return 0;
    // An object, collection or XMLTYPE value is shown as text of its own
    // length; a REF as the hexadecimal text of its 18 bytes (objvalue.h).
    case kTypeNamed: return 4000;
    case kTypeRef: return 36;
    // Character types use their byte size, so VARCHAR2(10 CHAR) gives 40, and text of unknown size
    // gives 0.
    default: return t.size;
    }
}

}  // namespace zeng
