// Small value services: RAW and string values, numbers, date-time
// descriptors, and the ANYDATA calls, which the engine has no values for.
#include <cstring>

#include "engine/codes.h"
#include "platform/number/number.h"
#include "platform/zdx/zdx_internal.h"

using namespace zdxi;

namespace {

// An error handle that begin turns down gives ZDX_INVALID_HANDLE and fail is not reached, so no
// code or text is recorded for it.
int32_t notSupported(ZDXError* err, const char* what) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    return fail(err, zeng::code::kUnimplemented, what);
}

}  // namespace

extern "C" {

uint32_t ZDXRawSize(ZDXEnv*, const ZDXRaw* raw) { return raw ? raw->size : 0; }
uint8_t* ZDXRawPtr(ZDXEnv*, const ZDXRaw* raw) { return raw ? const_cast<uint8_t*>(raw->bytes) : nullptr; }
char* ZDXStringPtr(ZDXEnv*, const ZDXString* s) { return s ? const_cast<char*>(s->text) : nullptr; }
uint32_t ZDXStringSize(ZDXEnv*, const ZDXString* s) { return s ? s->size : 0; }

// The number image is decoded, reduced to a 64-bit integer and then checked against the range of
// the requested width. The result is written only after every check has passed, so a failing call
// leaves it as it was.
int32_t ZDXNumberToInt(ZDXError* err, const ZDXNumber* number, uint32_t resultLength, uint32_t resultFlag,
                       void* result) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    if (!number || !result) return fail(err, zeng::code::kArgumentInvalid, "number");
    znum::Number n;
    if (znum::numFromImage(number->bytes, sizeof number->bytes, n) != znum::Status::ok)
        return fail(err, zeng::code::kInvalidNumber);
    int64_t v = 0;
    if (znum::numToInt(n, v) != znum::Status::ok) return fail(err, zeng::code::kIntegerOverflow);
    // Only flag 2 asks for a signed result; every other value means unsigned. With flag 2 and
    // length 1 the number -1 is stored as the byte 0xFF, with flag 0 it is an overflow.
    bool isSigned = resultFlag == 2;
    if (!isSigned && v < 0) return fail(err, zeng::code::kIntegerOverflow);
    switch (resultLength) {
    case 1:
        // The range is tested before the cast because the cast keeps just the low bits: 300 would
        // otherwise be stored as 44. 200 fits as unsigned but overflows as signed.
        if (isSigned ? (v < INT8_MIN || v > INT8_MAX) : v > UINT8_MAX) return fail(err, zeng::code::kIntegerOverflow);
        { uint8_t x = static_cast<uint8_t>(v); std::memcpy(result, &x, 1); }
        break;
    case 2:
        if (isSigned ? (v < INT16_MIN || v > INT16_MAX) : v > UINT16_MAX) return fail(err, zeng::code::kIntegerOverflow);
        { uint16_t x = static_cast<uint16_t>(v); std::memcpy(result, &x, 2); }
        break;
    case 4:
        if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : v > UINT32_MAX) return fail(err, zeng::code::kIntegerOverflow);
        { uint32_t x = static_cast<uint32_t>(v); std::memcpy(result, &x, 4); }
        break;
    case 8: std::memcpy(result, &v, 8); break;
    default: return fail(err, zeng::code::kArgumentInvalid, "result length");
    }
    return ZDX_SUCCESS;
}

// bufferSize goes both ways: the buffer's capacity on entry, the length of the text on success. A
// caller that reuses the variable has to set it again before the next call.
int32_t ZDXDateTimeToText(void* handle, ZDXError* err, const ZDXDateTime* value, const char* format,
                          uint8_t formatLength, uint8_t fractionDigits, const char*, size_t, uint32_t* bufferSize,
                          char* buffer) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    auto* dt = as<ZDXDateTime>(value, ZDX_DTYPE_DATETIME);
    if (!dt || !bufferSize || !buffer) return ZDX_INVALID_HANDLE;
    zdate::DateModel m;
    // Without a format: the session's timestamp format (given a session
    // handle), its fraction shown with `fractionDigits` digits.
    std::string timestamp;
    if (!format) {
        auto* ses = as<ZDXSession>(handle, ZDX_HTYPE_SESSION);
        timestamp = ses && ses->engine ? ses->engine->timestampFormat : std::string(zeng::kDefaultTimestampFormat);
        auto ff = timestamp.find("FF");
        if (ff != std::string::npos) {
            // A digit after FF belongs to the same element and is replaced with it. With
            // fractionDigits 6, SS.FF3 becomes SS.FF6; with 0 the element vanishes and the
            // separator left in front goes too, giving SS.
            size_t digits = ff + 2 < timestamp.size() && timestamp[ff + 2] >= '1' && timestamp[ff + 2] <= '9' ? 1 : 0;
            std::string shown = fractionDigits >= 1 && fractionDigits <= 9 ? "FF" + std::to_string(fractionDigits) : "";
            timestamp.replace(ff, 2 + digits, shown);
            if (shown.empty() && ff > 0 && (timestamp[ff - 1] == '.' || timestamp[ff - 1] == ','))
                timestamp.erase(ff - 1, 1);
        }
    }
    // The view points into timestamp, which is therefore declared outside the branch that fills
    // it. A caller's format is bounded by formatLength and needs no terminator.
    std::string_view f = format ? std::string_view(format, formatLength) : std::string_view(timestamp);
    if (zdate::dateCompileFormat(f, m) != zdate::Status::ok) return fail(err, zeng::code::kDateFormatNotRecognised);
    size_t n = 0;
    if (zdate::dateFormat(m, dt->value, buffer, *bufferSize, &n) != zdate::Status::ok)
        return fail(err, zeng::code::kArgumentInvalid, "buffer size");
    *bufferSize = static_cast<uint32_t>(n);
    return ZDX_SUCCESS;
}

int32_t ZDXDateTimeAssign(void*, ZDXError* err, const ZDXDateTime* from, ZDXDateTime* to) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    auto* f = as<ZDXDateTime>(from, ZDX_DTYPE_DATETIME);
    auto* t = as<ZDXDateTime>(to, ZDX_DTYPE_DATETIME);
    if (!f || !t) return ZDX_INVALID_HANDLE;
    t->value = f->value;
    return ZDX_SUCCESS;
}

// The type is cleared before the error handle is looked at, so the caller gets a null type on
// every path.
int32_t ZDXAnyDataGetType(ZDXSvcCtx*, ZDXError* err, void*, uint16_t*, ZDXType** type) {
    if (type) *type = nullptr;
    return notSupported(err, "ANYDATA values");
}

int32_t ZDXAnyDataAccess(ZDXSvcCtx*, ZDXError* err, void*, uint16_t, ZDXType*, void*, void*, uint32_t*) {
    return notSupported(err, "ANYDATA values");
}

}  // extern "C"
