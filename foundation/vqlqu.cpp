/*
** Opening and closing the message facilities QU1 and QU2.  Each facility is
** found by the message-file service for the instance's language; the record
** that holds both handles lives as long as the instance.
*/
#include <new>

#include "vqlctx.h"
#include "driver/vqlini.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlnls.h"

namespace {

// Returns 1 when the facility is open, 0 when the message service cannot open it, and -1 when its
// cache cannot be allocated; only the last case is reported here, through svqlexa with cacheCode.
// A null language means the one from the environment, or the default with the 7-bit ASCII set when
// that lookup fails.
int openFacility(ClientContext *ctx, const void *language, const char *facility, void *&cache,
                 zmsg::MessageHandle &handle, uint32_t cacheCode)
{
    znls::Language fromEnvironment{};
    const auto *lang = static_cast<const znls::Language *>(language);
    if (lang == nullptr) {
        if (znls::nlsLangFromEnvironment(fromEnvironment) != znls::Status::ok)
            znls::nlsLangDefault(fromEnvironment, znls::kAscii7Id);
        lang = &fromEnvironment;
    }
    if (zmsg::msgOpen(handle, "Quillet", facility, znls::nlsLangMsgCode(*lang)) != zmsg::Status::ok)
        return 0;
    cache = vqlaloi(ctx->os, MESSAGE_CACHE_SIZE);
    if (cache == nullptr) {
        // The handle is already open at this point, so it is closed before the failure return.
        zmsg::msgClose(handle);
        svqlexa(ctx->os, STARTUP_MEMORY, cacheCode);
        return -1;
    }
    zmsg::msgCacheInit(cache, MESSAGE_CACHE_SIZE, 1);
    zmsg::msgCacheBind(handle, cache);
    return 1;
}

void closeFacility(ClientContext *ctx, void *&cache, zmsg::MessageHandle &handle)
{
    // The handle was bound to the cache, so it is closed before that memory is freed.
    zmsg::msgClose(handle);
    vqlfre(ctx, cache);
    cache = nullptr;
}

} // namespace

MessageFileRecord *vqlmsgrecini(ClientContext *ctx)
{
    void *block = vqlaloi(ctx->os, sizeof(MessageFileRecord));
    if (block == nullptr)
        return nullptr;
    // The block is raw memory, so the record is constructed in place; vqlmsgrecfre therefore runs
    // the destructor by hand before freeing it.
    ctx->messageFiles = new (block) MessageFileRecord{};
    return ctx->messageFiles;
}

void vqlmsgrecfre(ClientContext *ctx)
{
    MessageFileRecord *record = ctx->messageFiles;
    if (record == nullptr)
        return;
    // Both closers reach the record through ctx->messageFiles, so the pointer is cleared only
    // after they have run.
    vqlqu1cls(ctx);
    vqlqu2cls(ctx);
    record->~MessageFileRecord();
    vqlfre(ctx, record);
    ctx->messageFiles = nullptr;
}

// Needs vqlmsgrecini first: without a record the result is 0, the same as for a facility that does
// not open.
int vqlqu1ini(ClientContext *ctx, const void *language)
{
    MessageFileRecord *r = ctx->messageFiles;
    return r == nullptr ? 0 : openFacility(ctx, language, "QU1", r->qu1Cache, r->qu1Handle, 11);
}

int vqlqu2ini(ClientContext *ctx, const void *language)
{
    MessageFileRecord *r = ctx->messageFiles;
    return r == nullptr ? 0 : openFacility(ctx, language, "QU2", r->qu2Cache, r->qu2Handle, 12);
}

void vqlqu1cls(ClientContext *ctx)
{
    if (ctx->messageFiles != nullptr)
        closeFacility(ctx, ctx->messageFiles->qu1Cache, ctx->messageFiles->qu1Handle);
}

void vqlqu2cls(ClientContext *ctx)
{
    if (ctx->messageFiles != nullptr)
        closeFacility(ctx, ctx->messageFiles->qu2Cache, ctx->messageFiles->qu2Handle);
}

// Null for a missing record or a facility other than 1 and 2; vqlpoe2 then prints its text without
// the header format.
const char *vqlmsgtext(ClientContext *ctx, int facility, uint32_t number)
{
    MessageFileRecord *r = ctx->messageFiles;
    if (r == nullptr)
        return nullptr;
    if (facility == 1)
        return zmsg::msgText(r->qu1Handle, number);
    if (facility == 2)
        return zmsg::msgText(r->qu2Handle, number);
    return nullptr;
}
