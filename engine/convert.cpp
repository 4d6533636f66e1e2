// Value conversions for defines and binds; see convert.h.
#include "engine/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/codes.h"
#include "engine/functions.h"
#include "engine/numeric.h"
#include "platform/number/number.h"

namespace zeng {
namespace {

bool isDateType(uint16_t t) { return t == kTypeDate; }
bool isTimestampType(uint16_t t) { return t == kTypeTimestamp || t == kTypeTimestampTz || t == kTypeTimestampLtz; }

// Gives two uppercase digits for each byte, high half first: 0xAF becomes "AF". The cast to
// unsigned char matters because a plain char may be signed, and a byte of 0x80 or more would then
// shift to a negative index.
std::string hexOf(const char* p, size_t n) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// to_chars without a precision picks the fewest digits that read back as the same double, whatever
// the locale. No double needs more than 24 characters in that form, so the result's error code is
// not looked at.
std::string shortestDouble(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Builds a decimal number from whatever storage class SQLite returned. A return other than kOk has
// already raised its error in `d`, so callers only pass kError on. NULL has no case of its own and
// would end in the default; toExternal answers NULL before it comes here.
int numberOfCell(const Cell& c, znum::Number& n, Diag& d) {
    switch (c.type) {
    case SQLITE_INTEGER:
        if (znum::numFromInt(c.i, n) != znum::Status::ok) return raise(d, code::kInvalidNumber);
        return kOk;
    case SQLITE_FLOAT:
        if (znum::numFromDouble(c.d, n) != znum::Status::ok) return raise(d, code::kInvalidNumber);
        return kOk;
    case SQLITE_TEXT:
        if (znum::numFromText(std::string_view(c.p, c.n), n) != znum::Status::ok) return raise(d, code::kInvalidNumber);
        return kOk;
    // A blob is a number only when its bytes form a stored key. Other binary data is reported as a
    // wrong type, not as an invalid number.
    case SQLITE_BLOB:
        if (numberFromKey(c.p, c.n, n)) return kOk;
        return raise(d, code::kInconsistentTypes, "expected NUMBER got BINARY");
    default:
        return raise(d, code::kInconsistentTypes, "expected NUMBER got BINARY");
    }
}

// Native floats and integers skip the decimal number; only text and keys go through it. An integer
// beyond 2^53 may be rounded by the cast: 9007199254740993 becomes 9007199254740992.
int doubleOfCell(const Cell& c, double& v, Diag& d) {
    if (c.type == SQLITE_FLOAT) { v = c.d; return kOk; }
    if (c.type == SQLITE_INTEGER) { v = static_cast<double>(c.i); return kOk; }
    znum::Number n;
    if (numberOfCell(c, n, d) != kOk) return kError;
    if (znum::numToDouble(n, v) != znum::Status::ok) return raise(d, code::kInvalidNumber);
    return kOk;
}

int intOfCell(const Cell& c, int64_t& v, Diag& d) {
    if (c.type == SQLITE_INTEGER) { v = c.i; return kOk; }
    if (c.type == SQLITE_FLOAT) {
        if (!(c.d > -9.3e18 && c.d < 9.3e18)) return raise(d, code::kIntegerOverflow);
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        v = static_cast<int64_t>(c.d);
        return kOk;
    }
    znum::Number n;
    if (numberOfCell(c, n, d) != kOk) return kError;
    if (znum::numToInt(n, v) != znum::Status::ok) return raise(d, code::kIntegerOverflow);
    return kOk;
}

}  // namespace

int putText(std::string_view text, uint16_t ext, void* buf, uint64_t cap, OutValue& out) {
    char* p = static_cast<char*>(buf);
    // A NUL-terminated string gives up one byte to its terminator, so a cap of 10 leaves 9 for
    // text. The test for zero keeps the unsigned subtraction from wrapping round to a huge room.
    uint64_t room = ext == kExtString ? (cap > 0 ? cap - 1 : 0) : cap;
    uint64_t n = text.size() <= room ? text.size() : room;
    // text[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back. For "aé" (61 C3 A9) with room for 2, text[2] is
    // A9, so n drops to 1; text[1] is C3, a leading byte, and only "a" is copied.
    if (n < text.size()) {
        // Never end a cut inside a character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memcpy(p, text.data(), n);
    uint64_t written = n;
    // Fixed-length text is filled with blanks up to the whole buffer, also after a cut that moved
    // back. The blanks count in the reported length, unlike the NUL of a string.
    if (ext == kExtChar)
        while (written < cap) p[written++] = ' ';
    if (ext == kExtString && cap > 0) p[n] = '\0';
    out.length = static_cast<uint32_t>(ext == kExtChar ? written : n);
    if (n < text.size()) {
        // The indicator has 16 bits, so a full length above 32767 cannot be told and becomes -2. A
        // value of 40 bytes cut to 10 reports 40 here and 10 in `length`.
        out.indicator = text.size() <= 32767 ? static_cast<int16_t>(text.size()) : -2;
        out.returnCode = code::kTruncated;
        return kSuccessWithInfo;
    }
    return kOk;
}

namespace {

// The counterpart of putText for binary data: no terminator, no padding, and a cut may fall at any
// byte. Ten bytes into a buffer of 4 give length 4, indicator 10 and kSuccessWithInfo.
int putBytes(const char* data, size_t len, void* buf, uint64_t cap, OutValue& out) {
    uint64_t n = len <= cap ? len : cap;
    if (n) std::memcpy(buf, data, n);
    out.length = static_cast<uint32_t>(n);
    if (n < len) {
        out.indicator = len <= 32767 ? static_cast<int16_t>(len) : -2;
        out.returnCode = code::kTruncated;
        return kSuccessWithInfo;
    }
    return kOk;
}

// A value's text (a date in the session's format, a number's digits) into a
// define buffer, by the rules of a text or, for RAW, of bytes; apart, so
// that the common roads keep a small frame.
int putValueText(Session& s, const ColumnType& t, const Cell& cell, uint16_t ext, void* buf, uint64_t cap,
                 OutValue& out);

// Tries integer, then double, then text, and takes the first that converts back to an equal
// number. 42 is stored as an integer; 2.5 cannot survive as one and is stored as a double; a
// number with 38 significant digits generally ends as text.
Value numberValue(const znum::Number& n) {
    Value v;
    int64_t i = 0;
    znum::Number back;
    // A successful conversion alone is not enough: the comparison with `back` is what rules out an
    // integer that has lost part of the number.
    if (znum::numToInt(n, i) == znum::Status::ok && znum::numFromInt(i, back) == znum::Status::ok && back == n) {
        v.type = SQLITE_INTEGER;
        v.i = i;
        return v;
    }
    // A double only when it reads back as the same number; otherwise the
    // exact text, which every number context converts without loss.
    double d = 0;
    if (znum::numToDouble(n, d) == znum::Status::ok && znum::numFromDouble(d, back) == znum::Status::ok &&
        back == n) {
        v.type = SQLITE_FLOAT;
        v.d = d;
        return v;
    }
    v.type = SQLITE_TEXT;
    v.bytes = znum::numToString(n);
    return v;
}

}  // namespace

bool isNullCell(const Cell& c, const ColumnType& t) {
    if (c.type == SQLITE_NULL) return true;
    // The length counts only for text and blobs, so an integer or float cell is not taken for NULL
    // because its `n` is 0. The exemption for LOB columns needs blob storage: zero-length text is
    // NULL even in a CLOB column.
    if (c.n == 0 && (c.type == SQLITE_TEXT || c.type == SQLITE_BLOB))
        return !(c.type == SQLITE_BLOB && (t.type == kTypeClob || t.type == kTypeBlob));
    return false;
}

// Returns false, with `out` emptied, only for a cell that is none of the four storage classes
// handled, which is NULL. When a format or a key does not apply, the value falls back to a plainer
// text instead of failing.
bool valueText(Session& s, const ColumnType& t, const Cell& c, std::string& out) {
    switch (c.type) {
    case SQLITE_INTEGER: out = std::to_string(c.i); return true;
    case SQLITE_FLOAT: {
        if (t.type == kTypeBinaryFloat) { out = shortestDouble(static_cast<float>(c.d)); return true; }
        if (t.type == kTypeBinaryDouble) { out = shortestDouble(c.d); return true; }
        znum::Number n;
        // A double that the decimal number cannot take still gets a text, written directly from
        // its binary value.
        if (znum::numFromDouble(c.d, n) != znum::Status::ok) { out = shortestDouble(c.d); return true; }
        out = znum::numToString(n);
        return true;
    }
    case SQLITE_TEXT: {
        std::string_view v(c.p, c.n);
        // The cell's own subtype counts as much as the column's type, so a value marked as a date
        // is formatted as one even when its column is not declared DATE.
        bool date = isDateType(t.type) || c.subtype == kSubtypeDate;
        bool stamp = isTimestampType(t.type) || c.subtype == kSubtypeTimestamp || c.subtype == kSubtypeTimestampTz;
        // Text that the session format cannot be applied to is not an error: it goes on to the
        // timestamp test and finally out as stored.
        if (date && formatSessionDate(s, v, out)) return true;
        bool zone = t.type == kTypeTimestampTz || c.subtype == kSubtypeTimestampTz;
        if (stamp && formatSessionTimestamp(s, v, zone, out)) return true;
        out.assign(v);
        return true;
    }
    case SQLITE_BLOB: {
        znum::Number n;
        // A blob that is no key leaves this block and continues below, where it is shown like
        // other binary data.
        if ((t.type == kTypeNumber || c.subtype == kSubtypeNumber) && numberFromKey(c.p, c.n, n)) {
            out = znum::numToString(n);
            return true;
        }
    }
        // A CLOB or LONG held as a blob already contains its characters. Other blobs are shown in
        // hexadecimal: the bytes 0A FF give "0AFF".
        if (t.type == kTypeClob || t.type == kTypeLong) out.assign(c.p, c.n);
        else out = hexOf(c.p, c.n);
        return true;
    default:
        out.clear();
        return false;
    }
}

namespace {

// The result of valueText can be ignored: toExternal has dealt with NULL by then. For RAW the
// characters of the text are the bytes delivered, so the integer 42 fills two bytes, 34 and 32 in
// hexadecimal.
[[gnu::noinline]] int putValueText(Session& s, const ColumnType& t, const Cell& cell, uint16_t ext, void* buf,
                                   uint64_t cap, OutValue& out) {
    std::string text;
    valueText(s, t, cell, text);
    if (ext == kExtRaw || ext == kExtLongRaw) return putBytes(text.data(), text.size(), buf, cap, out);
    return putText(text, ext, buf, cap, out);
}

// The stored form of a DATE or TIMESTAMP as the 7 bytes of kExtDate; false
// for text that is not that form.
bool dateBytes(std::string_view v, unsigned char* out) {
    // Checks the bounds before it reads, so short text fails here instead of being read past its
    // end. Only the digits 0 to 9 pass; signs and blanks do not.
    auto digits = [&](size_t at, size_t n, int& value) {
        if (at + n > v.size()) return false;
        value = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (v[i] < '0' || v[i] > '9') return false;
            value = value * 10 + (v[i] - '0');
        }
        return true;
    };
    int year, month, day, hour = 0, minute = 0, second = 0;
    // The order of the tests matters: the size is checked before v[4] and v[7] are indexed.
    if (!digits(0, 4, year) || v.size() < 10 || v[4] != '-' || !digits(5, 2, month) || v[7] != '-' ||
        !digits(8, 2, day))
        return false;
    // Text of exactly 10 characters is a date at midnight; otherwise at least 19 are needed. What
    // follows the seconds is not looked at, so "2024-03-05 14:30:00.123" is accepted without its
    // fraction.
    if (v.size() > 10 && (v.size() < 19 || v[10] != ' ' || !digits(11, 2, hour) || v[13] != ':' ||
                          !digits(14, 2, minute) || v[16] != ':' || !digits(17, 2, second)))
        return false;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    // Nothing is written until every field has passed. 2024-03-05 14:30:00 gives 120, 124, 3, 5,
    // 15, 31, 1; fromExternal undoes the same offsets.
    out[0] = static_cast<unsigned char>(year / 100 + 100);
    out[1] = static_cast<unsigned char>(year % 100 + 100);
    out[2] = static_cast<unsigned char>(month);
    out[3] = static_cast<unsigned char>(day);
    out[4] = static_cast<unsigned char>(hour + 1);
    out[5] = static_cast<unsigned char>(minute + 1);
    out[6] = static_cast<unsigned char>(second + 1);
    return true;
}

}  // namespace

int toExternal(Session& s, const ColumnInfo& col, const Cell& cell, uint16_t ext, void* buf, uint64_t cap,
               OutValue& out, Diag& d) {
    out = OutValue{};
    // Comes before any look at the external type, so a NULL succeeds even for a type that has no
    // conversion. A string buffer is still terminated, so that it reads as empty.
    if (isNullCell(cell, col.type)) {
        out.indicator = -1;
        if (ext == kExtString && cap > 0) static_cast<char*>(buf)[0] = '\0';
        return kOk;
    }
    if (col.type.type == kTypeBfile) {
        // Only chooses the wording of the error; a BFILE is refused for every external type that
        // reaches this point.
        bool text = ext == kExtVarchar2 || ext == kExtString || ext == kExtLong || ext == kExtChar || ext == kExtVarchar;
        return raise(d, code::kInconsistentTypes, std::string("expected ") + (text ? "CHAR" : "-") + " got BFILE");
    }
    switch (ext) {
    case kExtVarchar2:
    case kExtString:
    case kExtLong:
    case kExtChar: {
        // Text with no subtype in a column that is neither date nor timestamp is copied straight
        // from the cell. Numbers, blobs and dates need a std::string built first, in putValueText.
        bool plainText = cell.type == SQLITE_TEXT && cell.subtype == 0 && !isDateType(col.type.type) &&
                         !isTimestampType(col.type.type);
        if (plainText) return putText(std::string_view(cell.p, cell.n), ext, buf, cap, out);
        return putValueText(s, col.type, cell, ext, buf, cap, out);
    }
    case kExtNumber: {
        if (cell.type == SQLITE_BLOB) {
            // The common case: the image is written straight into the caller's buffer. Zero means
            // either that the buffer is too small or that the bytes are no key; the second try,
            // into a local buffer large enough for any image, tells the two apart.
            if (size_t size = keyImage(cell.p, cell.n, buf, cap)) {
                out.length = static_cast<uint32_t>(size);
                return kOk;
            }
            // Not whole in the buffer: cut from a full image below.
            uint8_t image[1 + znum::kNumberDataBytes];
            if (size_t size = keyImage(cell.p, cell.n, image, sizeof image))
                return putBytes(reinterpret_cast<const char*>(image), size, buf, cap, out);
        }
        uint8_t image[1 + znum::kNumberDataBytes];
        znum::Number n;
        // Integers, floats and text arrive here, and also a blob that gave no image, which
        // numberOfCell then judges.
        if (numberOfCell(cell, n, d) != kOk) return kError;
        // The number was just built, so its bytes are canonical: the image
        // is their length and the bytes.
        image[0] = n.len;
        std::memcpy(image + 1, n.data, n.len);
        return putBytes(reinterpret_cast<const char*>(image), size_t{n.len} + 1, buf, cap, out);
    }
    case kExtInteger:
    case kExtUnsigned: {
        int64_t v = 0;
        if (intOfCell(cell, v, d) != kOk) return kError;
        bool ok = true;
        auto fits = [&](int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
        // The buffer's size selects the integer's width. The bytes are copied before `ok` is
        // tested, so a value out of range has already changed the buffer when the error is raised:
        // 300 into one byte leaves 44.
        switch (cap) {
        // Going through the signed type is harmless for an unsigned target, since the bits are the
        // same: 200 becomes -56, stored as C8, which reads back as 200 unsigned.
        case 1: ok = ext == kExtInteger ? fits(INT8_MIN, INT8_MAX) : fits(0, UINT8_MAX); { auto x = static_cast<int8_t>(v); std::memcpy(buf, &x, 1); } break;
        case 2: ok = ext == kExtInteger ? fits(INT16_MIN, INT16_MAX) : fits(0, UINT16_MAX); { auto x = static_cast<int16_t>(v); std::memcpy(buf, &x, 2); } break;
        case 4: ok = ext == kExtInteger ? fits(INT32_MIN, INT32_MAX) : fits(0, UINT32_MAX); { auto x = static_cast<int32_t>(v); std::memcpy(buf, &x, 4); } break;
        case 8: ok = ext == kExtInteger || v >= 0; std::memcpy(buf, &v, 8); break;
        default: return raise(d, code::kInconsistentTypes, "integer size");
        }
        if (!ok) return raise(d, code::kIntegerOverflow);
        out.length = static_cast<uint32_t>(cap);
        return kOk;
    }
    case kExtFloat:
    case kExtBinaryFloat:
    case kExtBinaryDouble: {
        double v = 0;
        if (doubleOfCell(cell, v, d) != kOk) return kError;
        // kExtFloat has no width of its own: a buffer of exactly 4 bytes makes it single, and
        // anything else is treated as a double, which needs at least 8. A 6-byte buffer is
        // therefore refused.
        bool single = ext == kExtBinaryFloat || (ext == kExtFloat && cap == 4);
        if (single) {
            if (cap < 4) return raise(d, code::kInconsistentTypes, "float size");
            float f = static_cast<float>(v);
            std::memcpy(buf, &f, 4);
            out.length = 4;
        } else {
            if (cap < 8) return raise(d, code::kInconsistentTypes, "double size");
            std::memcpy(buf, &v, 8);
            out.length = 8;
        }
        return kOk;
    }
    case kExtRaw:
    case kExtLongRaw:
        // Text and blobs go out exactly as stored, so a date arrives here in its stored form, not
        // in the session's format. Only integer and float cells are turned into text first.
        if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) return putBytes(cell.p, cell.n, buf, cap, out);
        return putValueText(s, col.type, cell, ext, buf, cap, out);
    case kExtDate:
        // dateBytes writes seven bytes without knowing the buffer's size, so the size has to be
        // checked first.
        if (cap < 7) return raise(d, code::kInconsistentTypes, "date size");
        if (cell.type != SQLITE_TEXT || !dateBytes(std::string_view(cell.p, cell.n), static_cast<unsigned char*>(buf)))
            return raise(d, code::kInconsistentTypes);
        out.length = 7;
        return kOk;
    default:
        return raise(d, code::kInconsistentTypes, "no conversion to external type " + std::to_string(ext));
    }
}

int fromExternal(uint16_t ext, const void* buf, uint64_t length, Value& out, Diag& d) {
    out = Value{};
    const char* p = static_cast<const char*>(buf);
    // A null buffer is accepted only with length 0. The cases below rely on this: they read
    // through `p` only when there is a length to read.
    if (!p && length > 0) return raise(d, code::kArgumentInvalid, "bind value");
    switch (ext) {
    case kExtVarchar2:
    case kExtLong:
    case kExtChar:
        out.type = SQLITE_TEXT;
        // std::string must not be given a null pointer, even for zero characters, hence the empty
        // literal. Trailing blanks of a CHAR bind are kept.
        out.bytes.assign(p ? p : "", p ? length : 0);
        return kOk;
    case kExtString: {
        // Stops at the NUL or at `length`, whichever comes first, so a missing terminator does no
        // harm: the four bytes A, B, NUL, C give "AB".
        size_t n = 0;
        while (n < length && p[n] != '\0') ++n;
        out.type = SQLITE_TEXT;
        out.bytes.assign(p ? p : "", n);
        return kOk;
    }
    case kExtNumber: {
        znum::Number n;
        auto bytes = reinterpret_cast<const uint8_t*>(p);
        // An empty number is no error; `out` stays as it was reset at the top.
        if (length == 0) return kOk;
        // Two forms are tried in this order: the image with its leading length byte, as toExternal
        // writes it, then the bare bytes without one. The error is raised only when neither can be
        // read.
        if (znum::numFromImage(bytes, length, n) != znum::Status::ok &&
            znum::numFromBytes(bytes, length, n) != znum::Status::ok)
            return raise(d, code::kInvalidNumber);
        out = numberValue(n);
        return kOk;
    }
    case kExtInteger:
    case kExtUnsigned: {
        out.type = SQLITE_INTEGER;
        // The length selects the width and the external type the sign: the single byte FF is -1 as
        // kExtInteger and 255 as kExtUnsigned. The wider sizes use memcpy because a caller's
        // buffer need not be aligned.
        switch (length) {
        case 1: out.i = ext == kExtInteger ? static_cast<int8_t>(p[0]) : static_cast<uint8_t>(p[0]); break;
        case 2: { int16_t a; uint16_t b; std::memcpy(&a, p, 2); std::memcpy(&b, p, 2); out.i = ext == kExtInteger ? a : b; break; }
        case 4: { int32_t a; uint32_t b; std::memcpy(&a, p, 4); std::memcpy(&b, p, 4); out.i = ext == kExtInteger ? a : static_cast<int64_t>(b); break; }
        case 8: std::memcpy(&out.i, p, 8); break;
        default: return raise(d, code::kInconsistentTypes, "integer size");
        }
        return kOk;
    }
    case kExtFloat:
    case kExtBinaryFloat:
    case kExtBinaryDouble:
        out.type = SQLITE_FLOAT;
        // The length alone decides between single and double, whichever of the three external
        // types was named.
        if (length == 4) {
            float f;
            std::memcpy(&f, p, 4);
            out.d = f;
        } else if (length == 8) {
            std::memcpy(&out.d, p, 8);
        } else {
            return raise(d, code::kInconsistentTypes, "float size");
        }
        // SQLite has no NaN and would store one as NULL, so it is made NULL here already.
        if (std::isnan(out.d)) out.type = SQLITE_NULL;
        return kOk;
    case kExtRaw:
    case kExtLongRaw:
        out.type = SQLITE_BLOB;
        out.bytes.assign(p ? p : "", p ? length : 0);
        return kOk;
    case kExtDate: {
        if (length < 7) return raise(d, code::kDateNotValid);
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        // The fields are worked out as ints, so a byte below its offset gives a negative value
        // that the tests can catch. 120 and 124 give 20 * 100 + 24 = 2024.
        int year = (b[0] - 100) * 100 + (b[1] - 100);
        int month = b[2], day = b[3], hour = b[4] - 1, minute = b[5] - 1, second = b[6] - 1;
        // The bytes of the year are tested as well as the year, because a wrong pair can still add
        // up: 119 and 224 would also give 2024.
        if (b[0] < 100 || b[1] < 100 || b[1] > 199 || year < 1 || year > 9999 || month < 1 || month > 12 ||
            day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return raise(d, code::kDateNotValid);
        // Written digit by digit: an array insert converts a date a row.
        char text[19];
        // Fills the field from its last digit back, with leading zeros: put(5, 3, 2) writes "03"
        // at positions 5 and 6. The ranges checked above ensure that each value fits its digits.
        auto put = [&](int at, int value, int digits) {
            for (int i = at + digits - 1; i >= at; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
        };
        put(0, year, 4);
        put(5, month, 2);
        put(8, day, 2);
        put(11, hour, 2);
        put(14, minute, 2);
        put(17, second, 2);
        // The calls above fill 14 of the 19 characters and these separators the other five, so
        // nothing of the uninitialised array is left. It has no NUL, which is why the length is
        // given to assign.
        text[4] = text[7] = '-';
        text[10] = ' ';
        text[13] = text[16] = ':';
        out.type = SQLITE_TEXT;
        out.bytes.assign(text, 19);
        // Without the subtype the value would be ordinary text; it is the mark by which valueText
        // recognises a date outside a DATE column.
        out.subtype = kSubtypeDate;
        return kOk;
    }
    default:
        return raise(d, code::kInconsistentTypes, "no conversion from external type " + std::to_string(ext));
    }
}

}  // namespace zeng
