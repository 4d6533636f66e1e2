/*
** URL levels of the script stack: the test whether a script name is a
** network location, the URL record of a level, and locations relative to
** the URL script that is running.  A location is shown and kept only with
** its password masked.
*/
#include <cstdio>
#include <cstring>

#include "platform/url/url.h"
#include "vqlctx.h"
#include "driver/vqlsta.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"

namespace {

// 4 times 2 to the 20th, which is 4194304 bytes.
constexpr uint64_t kDocumentLimit = 4u << 20;  /* bytes of one fetched script */
constexpr long kFetchSeconds = 30;

// Started at the first URL test and then kept in the client context, so later calls share one URL
// context and its limits.
zurl::UrlContext *urlContext(ClientContext *ctx)
{
    if (ctx->vendor.urlContext == nullptr)
        ctx->vendor.urlContext = zurl::urlStart(kDocumentLimit, kFetchSeconds);
    return static_cast<zurl::UrlContext *>(ctx->vendor.urlContext);
}

bool silentStart(const ClientContext *ctx)
{
    return std::strcmp(ctx->commandName, "sstart") == 0;
}

// The depth is tested first because it is negative at the primary input, where indexing
// inputFrames would read before the array.
bool currentIsUrl(const ClientContext *ctx)
{
    return ctx->scriptDepth >= 0 && ctx->inputFrames[ctx->scriptDepth].kind == INPUT_URL;
}

} // namespace

// Classifies without printing. Network schemes give 1, a file location gives 0 with *fileLocation
// set, and a name that does not parse gives 0 with text left empty.
int vqluricks(ClientContext *ctx, const char *name, int relative, uint32_t *fileLocation, char *text,
              uint32_t size)
{
    *fileLocation = 0;
    if (size > 0)
        text[0] = '\0';
    int result = 0;
    zurl::Location *l = zurl::urlParse(urlContext(ctx), name);
    if (l != nullptr) {
        int code = zurl::urlSchemeCode(l);
        if (code == zurl::kSchemeHttp || code == zurl::kSchemeHttps || code == zurl::kSchemeFtp)
            result = 1;
        else if (code == zurl::kSchemeFile)
            *fileLocation = 1;
        const char *scheme = zurl::urlSchemeText(l);
        std::snprintf(text, size, "%s", scheme[0] != '\0' ? scheme : name);
        zurl::urlFree(l);
    }
    // Inside a URL script a plain @@ name such as b.sql has no network scheme of its own, yet it
    // is fetched, because it is relative to the running document.
    if (!result && relative && currentIsUrl(ctx))
        result = 1;
    return result;
}

// Adds the message to vqluricks. Outside the web edition a plain file name returns 0 in silence
// and the caller opens it as a file; in the web edition the same name draws 916.
int vqluriis(ClientContext *ctx, const char *name, int relative, uint32_t *fileLocation)
{
    *fileLocation = 0;
    // The profiles are started by file name, so in silent mode no name is parsed and nothing is
    // reported.
    if (silentStart(ctx))
        return 0;
    char text[STA_NAME_SIZE];
    int result = vqluricks(ctx, name, relative, fileLocation, text, sizeof text);
    if (!result && (ctx->webEdition || *fileLocation))
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 916, 1, text[0] != '\0' ? text : name);
    return result;
}

// Overwrites the record without releasing anything, so one that still holds a document or location
// must go through vqluridin first.
int vqluriini(ClientContext *, UrlRecord *record)
{
    *record = UrlRecord{};
    record->kind = INPUT_URL;
    return 1;
}

// On failure the record is still marked in use with a null location; vqlurishow then gives an
// empty text, and vqluridin is still the way to close it.
int vqluriabs(ClientContext *ctx, const char *location, UrlRecord *record)
{
    vqluriini(ctx, record);
    record->location = zurl::urlParse(urlContext(ctx), location);
    return record->location != nullptr;
}

// Releases what the record owns but not the record itself, which its allocator frees. Clearing
// kind makes a second call do nothing.
int vqluridin(ClientContext *ctx, UrlRecord *record)
{
    if (record->kind == INPUT_URL) {
        record->kind = 0;
        if (record->text.document != nullptr)
            vqlfre(ctx, const_cast<char *>(record->text.document));
        record->text = UrlDocumentText{};
        zurl::urlFree(record->location);
        record->location = nullptr;
    }
    return 1;
}

int vqlurirel(ClientContext *ctx, char *name, uint32_t size)
{
    if (!currentIsUrl(ctx))
        return 0;
    auto *calling = static_cast<UrlRecord *>(ctx->inputFrames[ctx->scriptDepth].urlDocument);
    if (calling == nullptr)
        return 0;
    // By the usual rules for relative URLs, c.sql called from /a/b.sql becomes /a/c.sql on the
    // same host.
    zurl::Location *resolved = zurl::urlResolve(urlContext(ctx), calling->location, name);
    if (resolved == nullptr)
        return 0;
    // Composed without masking the password, because this text is what gets fetched; vqlurishow
    // asks for the masked form.
    size_t n = zurl::urlCompose(resolved, false, name, size);
    zurl::urlFree(resolved);
    return n > 0;
}

uint32_t vqlurishow(ClientContext *, const UrlRecord *record, char *out, uint32_t size)
{
    // Emptied first, so a caller may print the buffer even when there is no location to show.
    if (size > 0)
        out[0] = '\0';
    if (record == nullptr || record->location == nullptr)
        return 0;
    return static_cast<uint32_t>(zurl::urlCompose(record->location, true, out, size));
}
