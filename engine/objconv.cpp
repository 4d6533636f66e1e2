// Attribute and element values; see objconv.h.
#include "engine/objconv.h"

#include "engine/codes.h"
#include "engine/datefn.h"
#include "engine/functions.h"
#include "engine/numeric.h"
#include "engine/objtype.h"
#include "engine/session.h"
#include "engine/utf8.h"

namespace zeng {
namespace {

bool isDatetime(uint16_t t) {
    return t == kTypeDate || t == kTypeTimestamp || t == kTypeTimestampTz || t == kTypeTimestampLtz;
}

// Holds a number to NUMBER(p,s): rounded at s, at most p - s digits before
// the point.
int holdNumber(const ColumnType& t, znum::Number& n, const std::string& what, Diag& d) {
    // Without a positive precision, or with a scale of -127, the type sets no bound and n stays as
    // it is.
    if (t.precision <= 0 || t.scale == -127) return kOk;
    znum::Number r, limit, magnitude;
    if (znum::numRound(n, t.scale, r) != znum::Status::ok) return raise(d, code::kValueTooLargeForPrecision);
    // The limit is exclusive and is compared after rounding. For NUMBER(4,2) it is 1E2: 99.994
    // becomes 99.99 and fits, while 99.995 becomes 100.00 and is refused. A negative scale raises
    // it: NUMBER(2,-3) stops below 1E5.
    std::string bound = "1E" + std::to_string(t.precision - t.scale);
    int cmp = 0;
    if (znum::numFromText(bound, limit) != znum::Status::ok || znum::numAbs(r, magnitude) != znum::Status::ok ||
        znum::numCompare(magnitude, limit, cmp) != znum::Status::ok || cmp >= 0)
        return raise(d, code::kValueTooLargeForPrecision, what);
    // The caller's number changes only on success, and then to the rounded value.
    n = r;
    return kOk;
}

// For values other than text on their way into a text attribute; bytes that are no number key pass
// as they are.
std::string numberText(const Value& v) {
    znum::Number n;
    if (valueNumber(v, n)) return znum::numToString(n);
    return v.bytes;
}

}  // namespace

// NULL gives false. Text may have blanks around the number, but blanks alone are no number.
bool valueNumber(const Value& v, znum::Number& out) {
    switch (v.type) {
    case SQLITE_INTEGER: return znum::numFromInt(v.i, out) == znum::Status::ok;
    case SQLITE_FLOAT: return znum::numFromDouble(v.d, out) == znum::Status::ok;
    case SQLITE_BLOB: return numberFromKey(v.bytes.data(), v.bytes.size(), out);
    case SQLITE_TEXT: {
        std::string_view t(v.bytes);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        size_t used = 0;
        // The number must reach to the end of the trimmed text, so 12x is refused rather than read
        // as 12.
        return !t.empty() && znum::numFromText(t, out, &used) == znum::Status::ok && used == t.size();
    }
    default: return false;
    }
}

// Settles NULL first, then tells number keys from encoded objects, then converts by the declared
// type. The element is reset at the start, so a NULL returns kOk with an empty element.
int toElement(Session& s, const ColumnType& t, const Value& v, const std::string& what, ObjElem& out, Diag& d) {
    out = ObjElem{};
    // An empty text is NULL. An empty BLOB is NULL too, unless its tag marks it as a large object
    // value or the target is itself a BLOB.
    bool null = v.type == SQLITE_NULL || (v.type == SQLITE_TEXT && v.bytes.empty()) ||
                (v.type == SQLITE_BLOB && v.bytes.empty() && v.tag == ValueTag::none && t.type != kTypeBlob);
    if (null) return kOk;
    // Keys and encoded objects are both BLOBs, and the subtype tells them apart. The header is
    // therefore read only when the subtype is absent, and kind and valueType mean something only
    // when encoded is true.
    bool isKey = v.type == SQLITE_BLOB && v.subtype == kSubtypeNumber;
    char kind = 0;
    uint32_t valueType = 0;
    bool encoded = v.type == SQLITE_BLOB && !isKey && encodedHeader(v.bytes, kind, valueType);
    switch (t.type) {
    case kTypeNumber: {
        znum::Number n;
        // Tested before the number is read, so that an object gives the type error and not the one
        // for an invalid number.
        if (encoded) return raise(d, code::kInconsistentTypes, "expected NUMBER got an object");
        if (!valueNumber(v, n)) return raise(d, code::kInvalidNumber);
        if (holdNumber(t, n, what, d) != kOk) return kError;
        uint8_t key[kNumberKeyBytes];
        size_t len = numberKey(n, key);
        out.tag = ElemTag::number;
        out.bytes.assign(reinterpret_cast<const char*>(key), len);
        return kOk;
    }
    case kTypeBinaryFloat:
    case kTypeBinaryDouble: {
        znum::Number n;
        // A double is taken as it is; other forms are read as an exact number first and converted
        // once.
        if (v.type == SQLITE_FLOAT) out.d = v.d;
        else if (!valueNumber(v, n) || znum::numToDouble(n, out.d) != znum::Status::ok)
            return raise(d, code::kInvalidNumber);
        // The value is cut to float precision but kept in a double: 0.1 becomes about 0.100000001.
        if (t.type == kTypeBinaryFloat) out.d = static_cast<float>(out.d);
        out.tag = ElemTag::real;
        return kOk;
    }
    case kTypeRaw:
    case kTypeBlob:
    case kTypeLongRaw:
        // A number key and an encoded object are BLOBs to SQLite as well, so the storage type
        // alone would let them in as binary data.
        if (encoded || isKey || v.type != SQLITE_BLOB)
            return raise(d, code::kInconsistentTypes, "expected BINARY got " + std::string(encoded ? "an object" : "CHAR"));
        // Only RAW is held to a length, and a size of 0 means no limit.
        if (t.type == kTypeRaw && t.size > 0 && v.bytes.size() > t.size)
            return raise(d, code::kValueTooLarge,
                         what + " (actual: " + std::to_string(v.bytes.size()) + ", maximum: " + std::to_string(t.size) + ")");
        out.tag = ElemTag::binary;
        out.bytes = v.bytes;
        return kOk;
    case kTypeNamed:
        // XMLTYPE is a named type whose values are plain text; the other named types go on to the
        // test for encoded values.
        if (t.typeId == kXmlTypeId) {
            if (v.type != SQLITE_TEXT) return raise(d, code::kInconsistentTypes, "expected SYS.XMLTYPE got BINARY");
            out.tag = ElemTag::text;
            out.bytes = v.bytes;
            return kOk;
        }
        [[fallthrough]];
    case kTypeRef: {
        // An object and a REF to its type carry the same type id, so the kind has to agree as
        // well: 'R' for a REF, anything else for a named type.
        bool fits = encoded && valueType == t.typeId && (t.type == kTypeRef ? kind == 'R' : kind != 'R');
        if (!fits) {
            TypeRef want;
            Diag ignored;
            // The lookup serves only the message; if it fails, the text falls back to "an object".
            typeById(s, t.typeId, want, ignored);
            std::string wanted = want ? (t.type == kTypeRef ? "REF " : "") + want->qualified() : "an object";
            return raise(d, code::kInconsistentTypes, "expected " + wanted + " got " + (encoded ? "another type" : "CHAR"));
        }
        out.tag = ElemTag::nested;
        out.bytes = v.bytes;
        return kOk;
    }
    default: break;
    }
    if (encoded) return raise(d, code::kInconsistentTypes, "expected CHAR got an object");
    if (isDatetime(t.type)) {
        if (v.type != SQLITE_TEXT) return raise(d, code::kInconsistentTypes, "expected DATE got NUMBER");
        // The conversion works in place, so it is given a copy and the caller's value stays as it
        // was.
        Value x = v;
        if (convertBoundDatetime(s, t.type != kTypeDate, x, d) != kOk) return kError;
        out.tag = ElemTag::text;
        out.bytes = std::move(x.bytes);
        return kOk;
    }
    // Text: held to its length; CHAR padded.
    std::string text = v.type == SQLITE_TEXT ? v.bytes : numberText(v);
    if (t.type == kTypeVarchar2 || t.type == kTypeChar) {
        // Length and limit are both in characters or both in bytes. A blank is one of either, so
        // the padding below works for both: a two-byte letter in CHAR(3) gets two blanks when
        // counted in characters and one when counted in bytes.
        size_t actual = t.charSemantics ? utf8::length(text) : text.size();
        size_t maximum = t.charSemantics ? t.charLength : t.size;
        if (maximum > 0 && actual > maximum)
            return raise(d, code::kValueTooLarge,
                         what + " (actual: " + std::to_string(actual) + ", maximum: " + std::to_string(maximum) + ")");
        if (t.type == kTypeChar && maximum > actual) text.append(maximum - actual, ' ');
    }
    out.tag = ElemTag::text;
    out.bytes = std::move(text);
    return kOk;
}

// The element's tag decides the storage form, and the declared type adds the subtype or tag that
// the element does not keep. A null element gives a default Value.
Value fromElement(const ColumnType& t, const ObjElem& e) {
    Value v;
    switch (e.tag) {
    case ElemTag::null: return v;
    case ElemTag::number:
        v.type = SQLITE_BLOB;
        v.bytes = e.bytes;
        // Without the subtype toElement would take the key for a possible object or binary data.
        v.subtype = kSubtypeNumber;
        return v;
    case ElemTag::real:
        v.type = SQLITE_FLOAT;
        v.d = e.d;
        return v;
    case ElemTag::binary:
        v.type = SQLITE_BLOB;
        v.bytes = e.bytes;
        // The tag keeps an empty BLOB from being taken for NULL when the value is stored again.
        if (t.type == kTypeBlob) v.tag = ValueTag::blob;
        return v;
    case ElemTag::nested:
        v.type = SQLITE_BLOB;
        v.bytes = e.bytes;
        return v;
    case ElemTag::text:
        v.type = SQLITE_TEXT;
        v.bytes = e.bytes;
        // The element holds only the text of a date, so its subtype comes from the declared type.
        // TIMESTAMP and its local time zone form share one.
        if (t.type == kTypeDate) v.subtype = kSubtypeDate;
        else if (t.type == kTypeTimestamp || t.type == kTypeTimestampLtz) v.subtype = kSubtypeTimestamp;
        else if (t.type == kTypeTimestampTz) v.subtype = kSubtypeTimestampTz;
        else if (t.type == kTypeClob) v.tag = ValueTag::clob;
        return v;
    }
    return v;
}

}  // namespace zeng
