/*
** Get requests of the embedding interface: what the caller may read of an
** instance's state.  Every text goes into a buffer of the caller's with the
** capacity the caller gave, cut to whole characters and ended with a NUL,
** and the size field then tells the length copied; no request writes past
** a buffer whose size it was not told.  The lists handed out (undefined
** names, allowed identifiers) stay the instance's.
*/
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "admin/vqladm.h"
#include "driver/vqlm.h"
#include "driver/vqlpp.h"
#include "driver/vqlsta.h"
#include "exec/vqlcon.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "platform/nls/nls.h"
#include "report/vqlrpt.h"
#include "state/vqlsso.h"
#include "state/vqlvar.h"
#include "vqlctx.h"

namespace {

/* vqlssogetv2's limit for one option's text. */
constexpr uint32_t kOptionTextSize = 32768;

// takeRecord and giveRecord move the record as raw bytes, counting the size of the library's type.
// Unequal sizes would overrun the caller's record or lose its tail, and a type that is not
// trivially copyable may not be copied this way.
static_assert(std::is_trivially_copyable_v<UrlRecord> && sizeof(UrlRecord) == sizeof(QuilletUrlRecord) &&
                  alignof(UrlRecord) <= alignof(QuilletUrlRecord),
              "the caller's URL record holds the library's");

// Only for the arguments of error messages, which take 32-bit numbers; a null pointer shows as 0.
uint32_t low32(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

/* Copies length bytes of text (null: none) into the caller's buffer of
** *size bytes; *size becomes the length copied.  Nothing is written to a
** null buffer or one of size 0. */
void copyOut(ClientContext *ctx, const char *text, uint32_t length, char *buffer, uint32_t *size)
{
    if (buffer == nullptr || *size == 0) {
        *size = 0;
        return;
    }
    // At least one byte of room is certain here, so even an empty answer leaves the caller a
    // terminated string.
    if (text == nullptr || length == 0) {
        buffer[0] = '\0';
        *size = 0;
        return;
    }
    int cut = 0;
    *size = vqlst1cpdis(ctx, text, length, buffer, *size, UINT32_MAX, &cut);
}

// For NUL-terminated text; null counts as length 0 and so never reaches strlen.
void copyOut(ClientContext *ctx, const char *text, char *buffer, uint32_t *size)
{
    copyOut(ctx, text, text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0, buffer, size);
}

int getOption(ClientContext *ctx, GetOptionRequest &r)
{
    uint32_t index = 0;
    char *text = nullptr;
    // Each step needs the one before it: the index, then the scratch buffer, then the rendering
    // into it. The first failure ends the chain, and the caller gets an empty text and result 1.
    bool rendered = vqlssoidtoindex(ctx, r.optionId, &index) == 0 &&
                    (text = static_cast<char *>(vqlaloe(ctx, kOptionTextSize))) != nullptr &&
                    vqlssogetv2(ctx, index, text, kOptionTextSize) == 0;
    copyOut(ctx, rendered ? text : "", r.buffer, &r.size);
    vqlfre(ctx, text);
    return rendered ? 0 : 1;
}

int getSession(ClientContext *ctx, GetSessionRequest &r)
{
    // Filled in before the buffers are checked, so the caller learns the connection state even
    // from a request that is refused below.
    vqlsesgstat(ctx, &r.connected);
    if (r.user == nullptr || r.identifier == nullptr) {
        vqlieri(ctx, 2400, 1, 2, low32(r.user), low32(r.identifier));
        return 1;
    }
    r.userSize = vqlsesgun(ctx, r.user, r.userSize);
    r.identifierSize = vqlsesgdbn(ctx, r.identifier, r.identifierSize);
    // These two texts are optional. With a null buffer the matching size field is left as it was,
    // not set to 0.
    if (r.userText != nullptr)
        copyOut(ctx, ctx->set.userVariableText, r.userText, &r.userTextSize);
    if (r.connectIdentifier != nullptr) {
        // A variable that is undefined, has no value or is not of type CHAR gives an empty text;
        // the request still succeeds.
        const SubstitutionVariable *v = vqlfve(ctx, "_CONNECT_IDENTIFIER");
        bool text = v != nullptr && v->type == VAR_CHAR && v->value != nullptr;
        copyOut(ctx, text ? v->value : "", r.connectIdentifier, &r.connectIdentifierSize);
    }
    return 0;
}

int getNls(ClientContext *ctx, GetNlsRequest &r)
{
    // This is the address of the instance's own field, not a copy of its value: it shows later
    // changes and must not be used once the instance is gone.
    r.languageField = &ctx->nlsLanguage;
    r.global = ctx->nlsGlobal;
    r.charsetId = ctx->nlsLanguage != nullptr ? ctx->nlsLanguage->charsetId : ctx->clientCharsetId;
    return 0;
}

int getDateFormat(ClientContext *ctx, GetDateFormatRequest &r)
{
    if (r.buffer == nullptr || r.size == 0) {
        r.size = 0;
        return 0;
    }
    // The format is written straight into the caller's buffer. After a failure the buffer is
    // emptied, because strlen below needs a terminated string; the caller then sees size 0 with
    // result 0.
    if (vqlssogetdatefmt(ctx, r.buffer, r.size) != 0)
        r.buffer[0] = '\0';
    r.size = static_cast<uint32_t>(std::strlen(r.buffer));
    return 0;
}

int getMessage(ClientContext *ctx, GetMessageRequest &r)
{
    char *text = nullptr;
    // Any other facility skips the lookup and yields an empty text. The result is 0 either way, so
    // size 0 is the sign that no text was found.
    if (r.facility == QUILLET_FACILITY_QU1 || r.facility == QUILLET_FACILITY_QU2)
        text = vqlerrg(ctx, r.facility, r.number);
    copyOut(ctx, text != nullptr ? text : "", r.buffer, &r.size);
    vqlfre(ctx, text);
    return 0;
}

int getUndefined(ClientContext *ctx, GetUndefinedRequest &r)
{
    // The previous list goes first, whatever becomes of this request: a head the caller kept from
    // an earlier one is invalid from here on.
    vqlmGetClearSub(ctx);
    r.head = nullptr;
    // Null text with length 0 is accepted and scanned as an empty string.
    if (r.text == nullptr && r.length > 0)
        return 1;
    /* The scanner reads a name to its end: the text is ended here. */
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{r.length} + 1));
    if (copy == nullptr)
        return 1;
    if (r.length > 0)
        std::memcpy(copy, r.text, r.length);
    copy[r.length] = '\0';
    UndefinedName *head = nullptr;
    int stopped = vqlppname(ctx, copy, r.length, &head);
    vqlfre(ctx, copy);
    // A scan that stopped early may have collected some names; they are freed, so the caller gets
    // a whole list or none.
    if (stopped) {
        vqlppnamefree(ctx, &head);
        return 1;
    }
    // The instance keeps ownership and the caller only borrows the head.
    ctx->undefinedNameList = head;
    r.head = head;
    return 0;
}

int getMarkup(ClientContext *ctx, GetMarkupRequest &r)
{
    // All three buffers must be there, though a size may be 0; nothing is filled in for a partial
    // request.
    if (r.head == nullptr || r.body == nullptr || r.table == nullptr) {
        vqlieri(ctx, 2391, 1, 3, low32(r.head), low32(r.body), low32(r.table));
        return 1;
    }
    const HtmlMarkupState *m = ctx->markup;
    r.entmap = m != nullptr ? m->entmapOn : 0;
    r.preformat = m != nullptr ? m->preformatOn : 0;
    copyOut(ctx, m != nullptr ? m->headText : nullptr, r.head, &r.headSize);
    copyOut(ctx, m != nullptr ? m->bodyText : nullptr, r.body, &r.bodySize);
    copyOut(ctx, m != nullptr ? m->tableText : nullptr, r.table, &r.tableSize);
    return 0;
}

int getAutotrace(ClientContext *ctx, GetAutotraceRequest &r)
{
    uint32_t mode = ctx->autotrace != nullptr ? ctx->autotrace->mode : uint32_t{AUTOTRACE_OFF};
    // The off bit wins over the on bit: off gives 0, on without off gives 1, and neither gives 2.
    // An instance with no autotrace state counts as off.
    r.mode = (mode & AUTOTRACE_OFF) ? 0 : (mode & AUTOTRACE_ON) ? 1 : 2;
    r.explain = (mode & AUTOTRACE_EXPLAIN) ? 1 : 0;
    r.statistics = (mode & AUTOTRACE_STATISTICS) ? 1 : 0;
    return 0;
}

/* The caller's URL record is room for the library's; it is read and
** written whole, never reinterpreted in place. */
UrlRecord takeRecord(const QuilletUrlRecord *record)
{
    UrlRecord r{};
    std::memcpy(&r, record, sizeof r);
    return r;
}

void giveRecord(QuilletUrlRecord *record, const UrlRecord &r)
{
    std::memcpy(record, &r, sizeof r);
}

int getUrl(ClientContext *ctx, GetVariableRequest &request)
{
    // The sub-code is read through urlTest for all four requests, so it must stand at the same
    // place in each URL record.
    switch (request.urlTest.subCode) {
    case QUILLET_URL_TEST: {
        GetUrlTestRequest &r = request.urlTest;
        if (r.name == nullptr)
            return 1;
        char scheme[STA_NAME_SIZE];
        uint32_t fileLocation = 0;
        int isUrl = vqluricks(ctx, r.name, 0, &fileLocation, scheme, sizeof scheme);
        copyOut(ctx, scheme, r.buffer, &r.size);
        return isUrl ? 0 : 1;
    }
    case QUILLET_URL_PARSE: {
        GetUrlParseRequest &r = request.urlParse;
        if (r.location == nullptr || r.record == nullptr)
            return 1;
        UrlRecord record{};
        int parsed = vqluriabs(ctx, r.location, &record);
        // Handed back after a failed parse too; the record started zeroed, so fields the parse did
        // not reach are 0.
        giveRecord(r.record, record);
        return parsed ? 0 : 1;
    }
    case QUILLET_URL_FETCH: {
        GetUrlFetchRequest &r = request.urlFetch;
        // Cleared before the first check, so no failure leaves an old document pointer in the
        // request.
        r.document = nullptr;
        if (r.record == nullptr)
            return 1;
        UrlRecord record = takeRecord(r.record);
        char reason[STA_NAME_SIZE] = "";
        int failed = svqlurig(ctx->os, &record, reason, sizeof reason);
        // Given back before the result is looked at, since the fetch works on a local copy and a
        // later release request needs what that copy now holds.
        giveRecord(r.record, record);
        copyOut(ctx, failed ? reason : "", r.error, &r.errorSize);
        if (failed)
            return 1;
        // The same pointer the record holds, not a second copy of the document.
        r.document = record.text.document;
        return 0;
    }
    case QUILLET_URL_RELEASE: {
        GetUrlReleaseRequest &r = request.urlRelease;
        if (r.record == nullptr)
            return 1;
        UrlRecord record = takeRecord(r.record);
        // Noted before the release, which may change the record. A record of another kind is still
        // passed on, but the result is then 1.
        bool held = record.kind == INPUT_URL;
        vqluridin(ctx, &record);
        giveRecord(r.record, record);
        return held ? 0 : 1;
    }
    default:
        return 1;
    }
}

int getXquery(ClientContext *ctx, GetXqueryRequest &r)
{
    // The lengths come from the context, not from strlen; a null text is given length 0 whatever
    // length is stored.
    copyOut(ctx, ctx->xqBaseUri, ctx->xqBaseUri != nullptr ? ctx->xqBaseUriLength : 0, r.baseUri, &r.baseUriSize);
    copyOut(ctx, ctx->xqContext, ctx->xqContext != nullptr ? ctx->xqContextLength : 0, r.context, &r.contextSize);
    r.node = ctx->xqNode;
    r.ordering = ctx->xqOrdering;
    return 0;
}

} // namespace

// Returns 0 when the request was met and 1 otherwise. Size fields carry the capacity in and the
// length out, so a record used again needs them set again: an 80-byte buffer that received 5
// characters would next count as 5 bytes.
int vqlmGetVariable(ClientContext *ctx, GetVariableRequest *request)
{
    if (ctx == nullptr)
        return 1;
    if (request == nullptr) {
        vqlieri(ctx, 2390, 1, 2, low32(ctx), low32(request));
        return 1;
    }
    GetVariableRequest &r = *request;
    /* Every record begins with its code, whichever member the caller filled. */
    uint16_t code = 0;
    std::memcpy(&code, request, sizeof code);
    switch (code) {
    case QUILLET_GET_OPTION:
        return getOption(ctx, r.option);
    case QUILLET_GET_SESSION:
        return getSession(ctx, r.session);
    case QUILLET_GET_NLS:
        return getNls(ctx, r.nls);
    case QUILLET_GET_DATE_FORMAT:
        return getDateFormat(ctx, r.dateFormat);
    case QUILLET_GET_MESSAGE:
        return getMessage(ctx, r.message);
    case QUILLET_GET_UNDEFINED:
        return getUndefined(ctx, r.undefined);
    case QUILLET_GET_MARKUP:
        return getMarkup(ctx, r.markup);
    case QUILLET_GET_DESCRIBE:
        r.describe.depth = ctx->set.describe.depth;
        r.describe.linenum = ctx->set.describe.lineNumbers ? 1 : 0;
        r.describe.indent = ctx->set.describe.indent ? 1 : 0;
        return 0;
    case QUILLET_GET_SERVEROUTPUT:
        r.serverOutput.on = ctx->set.serverOutput.on ? 1 : 0;
        r.serverOutput.size = ctx->set.serverOutput.size;
        r.serverOutput.format = ctx->set.serverOutput.format;
        return 0;
    case QUILLET_GET_AUTOTRACE:
        return getAutotrace(ctx, r.autotrace);
    case QUILLET_GET_CONNECT_LIST:
        // The head is the instance's own list, valid until the list is next set or cleared. A null
        // head alone is ambiguous, as setConnectList leaves one both when an empty text lifts the
        // restriction and when no item was usable; the restricted field tells them apart.
        r.connectList.head = ctx->allowedConnectList;
        r.connectList.restricted = vqlconcilheld(ctx) ? 1 : 0;
        return 0;
    case QUILLET_GET_URL:
        return getUrl(ctx, r);
    case QUILLET_GET_XQUERY:
        return getXquery(ctx, r.xquery);
    default:
        vqlieri(ctx, 2392, 1, 1, static_cast<uint32_t>(code));
        return 1;
    }
}

// getUndefined calls this before it builds a new list, so at most one such list exists per
// instance.
void vqlmGetClearSub(ClientContext *ctx)
{
    vqlppnamefree(ctx, &ctx->undefinedNameList);
}
