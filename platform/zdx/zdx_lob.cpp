// LOB locators: length, reads by offset, temporary LOBs and file names.
// A locator fetched from a row holds the value as it was then.
#include <cstring>

#include "engine/codes.h"
#include "engine/utf8.h"
#include "platform/zdx/zdx_internal.h"

using namespace zdxi;

namespace {

// Accepts either locator type by trying the LOB type first, then the file type. A null pointer, a
// bad mark or another handle type gives null. Constness is cast away in `as`, so callers holding a
// const locator share this lookup.
ZDXLobLocator* locatorOf(const ZDXLobLocator* loc) {
    if (auto* l = as<ZDXLobLocator>(loc, ZDX_DTYPE_LOB)) return l;
    return as<ZDXLobLocator>(loc, ZDX_DTYPE_FILE);
}

}  // namespace

extern "C" {

// The length is in characters for a CLOB and in bytes otherwise, the same units ZDXLobRead2 uses
// for its offset.
int32_t ZDXLobGetLength2(ZDXSvcCtx* svc, ZDXError* err, ZDXLobLocator* loc, uint64_t* length) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXLobGetLength2", err);
    ZDXLobLocator* l = locatorOf(loc);
    if (!l) return ZDX_INVALID_HANDLE;
    if (!l->initialised) return fail(err, zeng::code::kInvalidLob);
    if (length) *length = l->clob ? zeng::utf8::length(l->data) : l->data.size();
    return ZDX_SUCCESS;
}

// Both amounts are read as requests and then overwritten with what was delivered, so a caller
// looping over a value must set them again before each call. The offset counts from 1, in
// characters for a CLOB and in bytes otherwise.
int32_t ZDXLobRead2(ZDXSvcCtx* svc, ZDXError* err, ZDXLobLocator* loc, uint64_t* byteAmount, uint64_t* charAmount,
                    uint64_t offset, void* buffer, uint64_t bufferLength, uint8_t, void* ctx,
                    ZDXLobReadCallback callback, uint16_t, uint8_t) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXLobRead2", err);
    ZDXLobLocator* l = locatorOf(loc);
    if (!l) return ZDX_INVALID_HANDLE;
    if (!l->initialised) return fail(err, zeng::code::kInvalidLob);
    if (offset == 0) return fail(err, zeng::code::kArgumentInvalid, "offset");
    if (!buffer && bufferLength > 0) return fail(err, zeng::code::kArgumentInvalid, "buffer");
    const std::string& data = l->data;
    // A null or zero byte amount means as much as the buffer holds; a larger request is cut to the
    // buffer.
    uint64_t wantBytes = byteAmount && *byteAmount ? *byteAmount : bufferLength;
    if (wantBytes > bufferLength) wantBytes = bufferLength;
    size_t start, n;
    uint64_t chars = 0;
    if (l->clob) {
        start = zeng::utf8::offsetOf(data, static_cast<size_t>(offset - 1));
        std::string_view rest = std::string_view(data).substr(start);
        size_t limit = wantBytes < rest.size() ? static_cast<size_t>(wantBytes) : rest.size();
        // The character amount counts only when no byte amount was given, and it can only lower
        // the limit the buffer already set.
        if (charAmount && *charAmount && (!byteAmount || !*byteAmount)) {
            size_t byChars = zeng::utf8::offsetOf(rest, static_cast<size_t>(*charAmount));
            if (byChars < limit) limit = byChars;
        }
        // A byte limit can fall inside a multi-byte character, so the limit goes through `cutAt`
        // before any bytes are copied.
        n = zeng::utf8::cutAt(rest, limit);
        chars = zeng::utf8::length(rest.substr(0, n));
    } else {
        // With 10 bytes, offset 4 and room for 5, `start` is 3, 7 bytes remain and 5 are copied.
        // Offset 20 clamps `start` to 10, so the read succeeds with 0 bytes.
        start = offset - 1 < data.size() ? static_cast<size_t>(offset - 1) : data.size();
        size_t rest = data.size() - start;
        n = wantBytes < rest ? static_cast<size_t>(wantBytes) : rest;
        chars = n;
    }
    // The buffer may be null when its length is 0; `n` is then 0 and the copy is skipped.
    if (n) std::memcpy(buffer, data.data() + start, n);
    if (byteAmount) *byteAmount = n;
    if (charAmount) *charAmount = chars;
    // The whole result goes to the callback as one last piece, even when it is empty.
    if (callback) {
        void* changed = nullptr;
        uint64_t changedLength = 0;
        callback(ctx, buffer, n, ZDX_LAST_PIECE, &changed, &changedLength);
    }
    return ZDX_SUCCESS;
}

int32_t ZDXLobIsTemporary(ZDXEnv* env, ZDXError* err, ZDXLobLocator* loc, int* isTemporary) {
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDXLobLocator* l = locatorOf(loc);
    if (!l) return ZDX_INVALID_HANDLE;
    if (isTemporary) *isTemporary = l->temporary ? 1 : 0;
    return ZDX_SUCCESS;
}

// Drops the value but keeps the handle. Freeing it again fails because `temporary` is now false,
// and reads fail while `initialised` stays false.
int32_t ZDXLobFreeTemporary(ZDXSvcCtx* svc, ZDXError* err, ZDXLobLocator* loc) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDXLobLocator* l = locatorOf(loc);
    if (!l) return ZDX_INVALID_HANDLE;
    if (!l->temporary) return fail(err, zeng::code::kInvalidLob);
    l->temporary = false;
    l->initialised = false;
    l->data.clear();
    return ZDX_SUCCESS;
}

// An uninitialised locator is an answer here, not an error as in the read and length calls.
int32_t ZDXLobLocatorIsInit(ZDXEnv* env, ZDXError* err, const ZDXLobLocator* loc, int* isInitialised) {
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDXLobLocator* l = locatorOf(loc);
    if (!l) return ZDX_INVALID_HANDLE;
    if (isInitialised) *isInitialised = l->initialised ? 1 : 0;
    return ZDX_SUCCESS;
}

// Each length holds the buffer's capacity on entry and the bytes copied on return. No terminator
// is added.
int32_t ZDXLobFileGetName(ZDXEnv* env, ZDXError* err, const ZDXLobLocator* file, char* directory,
                          uint16_t* directoryLength, char* fileName, uint16_t* fileNameLength) {
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDXLobLocator* l = locatorOf(file);
    if (!l) return ZDX_INVALID_HANDLE;
    if (!l->initialised || l->type != ZDX_DTYPE_FILE) return fail(err, zeng::code::kInvalidLob);
    auto copy = [](const std::string& from, char* to, uint16_t* len) {
        if (!len) return;
        // An 8-byte name with a capacity of 5 copies 5 bytes and returns 5. Since `n` never
        // exceeds the capacity, it fits in 16 bits.
        size_t n = from.size() < *len ? from.size() : *len;
        if (to && n) std::memcpy(to, from.data(), n);
        *len = static_cast<uint16_t>(n);
    };
    copy(l->directory, directory, directoryLength);
    copy(l->fileName, fileName, fileNameLength);
    return ZDX_SUCCESS;
}

}  // extern "C"
