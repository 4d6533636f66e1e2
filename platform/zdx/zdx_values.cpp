// Small value services: RAW and string values, numbers, date-time
// descriptors, and the object calls that are not supported yet.
#include <cstring>

#include "engine/codes.h"
#include "platform/number/number.h"
#include "platform/zdx/zdx_internal.h"

using namespace zdxi;

namespace {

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

int32_t ZDXNumberToInt(ZDXError* err, const ZDXNumber* number, uint32_t resultLength, uint32_t resultFlag,
                       void* result) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    if (!number || !result) return fail(err, zeng::code::kArgumentInvalid, "number");
    znum::Number n;
    if (znum::numFromImage(number->bytes, sizeof number->bytes, n) != znum::Status::ok)
        return fail(err, zeng::code::kInvalidNumber);
    int64_t v = 0;
    if (znum::numToInt(n, v) != znum::Status::ok) return fail(err, zeng::code::kIntegerOverflow);
    bool isSigned = resultFlag == 2;
    if (!isSigned && v < 0) return fail(err, zeng::code::kIntegerOverflow);
    switch (resultLength) {
    case 1:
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

int32_t ZDXDateTimeToText(void*, ZDXError* err, const ZDXDateTime* value, const char* format, uint8_t formatLength,
                          uint8_t, const char*, size_t, uint32_t* bufferSize, char* buffer) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    auto* dt = as<ZDXDateTime>(value, ZDX_DTYPE_DATETIME);
    if (!dt || !bufferSize || !buffer) return ZDX_INVALID_HANDLE;
    zdate::DateModel m;
    std::string_view f = format ? std::string_view(format, formatLength) : std::string_view(zeng::kDefaultDateFormat);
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

int32_t ZDXObjectNew(ZDXEnv*, ZDXError* err, const ZDXSvcCtx*, uint16_t, ZDXType*, void*, uint16_t, int32_t, void** instance) {
    if (instance) *instance = nullptr;
    return notSupported(err, "object types");
}
int32_t ZDXObjectPin(ZDXEnv*, ZDXError* err, void*, void*, uint32_t, uint16_t, uint32_t, void** object) {
    if (object) *object = nullptr;
    return notSupported(err, "object references");
}
int32_t ZDXObjectGetTypeRef(ZDXEnv*, ZDXError* err, void*, void*) { return notSupported(err, "object types"); }
int32_t ZDXObjectFree(ZDXEnv*, ZDXError* err, void*, uint16_t) { return notSupported(err, "object types"); }
int32_t ZDXObjectUnpin(ZDXEnv*, ZDXError* err, void*) { return notSupported(err, "object references"); }
int32_t ZDXAnyDataGetType(ZDXSvcCtx*, ZDXError* err, void*, uint16_t*, ZDXType** type) {
    if (type) *type = nullptr;
    return notSupported(err, "ANYDATA values");
}
int32_t ZDXAnyDataAccess(ZDXSvcCtx*, ZDXError* err, void*, uint16_t, ZDXType*, void*, void*, uint32_t*) {
    return notSupported(err, "ANYDATA values");
}
int32_t ZDXCollGetElem(ZDXEnv*, ZDXError* err, const void*, int32_t, int* exists, void** element, void** indicator) {
    if (exists) *exists = 0;
    if (element) *element = nullptr;
    if (indicator) *indicator = nullptr;
    return notSupported(err, "collections");
}
int32_t ZDXTypeByName(ZDXEnv*, ZDXError* err, const ZDXSvcCtx*, const char*, uint32_t, const char*, uint32_t,
                      const char*, uint32_t, uint16_t, uint32_t, ZDXType** type) {
    if (type) *type = nullptr;
    return notSupported(err, "object types");
}
uint8_t ZDXTypeElemCharSetForm(ZDXEnv*, ZDXError*, const void*) { return 1; }

}  // extern "C"
