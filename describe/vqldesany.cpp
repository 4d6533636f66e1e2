/*
** Describe and dispatch: one describe handle per object, the server's
** look-up of the name, and the listing of the kind it reports.  A synonym
** is followed by describing what it stands for, as a quoted name; every
** name found to be a synonym is kept for the command, so that a chain
** that comes back to one of them ends with a message instead of going
** round for ever.  Also the describe calls through the gateway that the
** listings share.
*/
#include <cstring>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "platform/nls/nls.h"
#include "vqlzdx.h"

namespace {

ZDXError *userError(ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

uint32_t measure(ClientContext *ctx, const char *text)
{
    return static_cast<uint32_t>(znls::nlsStrLen(vqlstrlang(ctx), text));
}

/* A describe handle under the environment; the program ends when none
** can be had. */
void *allocDescribe(ClientContext *ctx)
{
    void *handle = nullptr;
    CallRequest r{};
    r.opcode = ZOP_HANDLE_ALLOC;
    r.args.handleAlloc = {ctx->handles->environment, &handle, ZDX_HTYPE_DESCRIBE, 0, nullptr};
    const int32_t status = vqlzdx(ctx, &r);
    if (status != 0) {
        vqlieri(ctx, 2176, 0, 2, static_cast<uint32_t>(status), uint32_t{ZDX_HTYPE_DESCRIBE});
        return nullptr;
    }
    return handle;
}

void freeDescribe(ClientContext *ctx, void *handle)
{
    CallRequest r{};
    r.opcode = ZOP_HANDLE_FREE;
    r.args.handleFree = {handle, ZDX_HTYPE_DESCRIBE};
    const int32_t status = vqlzdx(ctx, &r);
    if (status != 0)
        vqlieri(ctx, 2175, 0, 2, static_cast<uint32_t>(status), uint32_t{ZDX_HTYPE_DESCRIBE});
}

/* The describe of steps 3 to 6: options, the server's look-up and the
** object's descriptor and kind.  The call status. */
int32_t describeName(ClientContext *ctx, void *handle, const char *text, bool invisible, void **object,
                     uint8_t *kind)
{
    uint8_t flag = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {handle, ZDX_HTYPE_DESCRIBE, &flag, 0, ZDX_ATTR_DESC_PUBLIC, userError(ctx)};
    int32_t status = vqlzdx(ctx, &r);
    if (status == 0 && invisible) {
        uint32_t on = ctx->set.colInvisible;
        r.args.attrSet = {handle, ZDX_HTYPE_DESCRIBE, &on, 0, ZDX_ATTR_SHOW_INVISIBLE, userError(ctx)};
        status = vqlzdx(ctx, &r);
    }
    if (status == 0) {
        CallRequest d{};
        d.opcode = ZOP_DESCRIBE_ANY;
        d.args.describeAny = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                              userError(ctx),
                              const_cast<char *>(text),
                              measure(ctx, text),
                              ZDX_OTYPE_NAME,
                              1,
                              ZDX_PTYPE_UNK,
                              static_cast<ZDXDescribe *>(handle)};
        status = vqlzdx(ctx, &d);
    }
    if (status == 0)
        status = vqldesget(ctx, handle, ZDX_HTYPE_DESCRIBE, object, nullptr, ZDX_ATTR_PARAM);
    if (status == 0)
        status = vqldesget(ctx, *object, ZDX_DTYPE_PARAM, kind, nullptr, ZDX_ATTR_PTYPE);
    return status;
}

/* What the dispatch does with each kind; `typeName` is the text an object
** type is listed under. */
int dispatch(ClientContext *ctx, void *object, uint8_t kind, const char *described, const char *typeName,
             uint16_t *lineCounter, uint16_t parentLine, uint16_t level, DescribeTarget *target)
{
    switch (kind) {
    case DESCRIBE_TABLE:
    case DESCRIBE_VIEW:
        return vqldestab(ctx, object, lineCounter, parentLine, level, target, kind);
    case DESCRIBE_PROCEDURE:
    case DESCRIBE_FUNCTION:
        /* The heading shows the name as the user typed it. */
        return vqldesproc(ctx, object, target->objectText);
    case DESCRIBE_PACKAGE:
        return vqldespkg(ctx, object);
    case DESCRIBE_TYPE:
        return vqldestype(ctx, object, typeName, lineCounter, parentLine, level, target);
    case DESCRIBE_SYNONYM:
        if (!vqldessynapplst(ctx, target, described))
            return 0;
        return vqldessyn(ctx, object, target, lineCounter, parentLine, level);
    case DESCRIBE_SEQUENCE:
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 381, 1, "DESCRIBE sequence");
        return 1;
    case DESCRIBE_HIERARCHY:
    case DESCRIBE_ANALYTIC_VIEW:
        return vqldeshcs(ctx, object, lineCounter, parentLine, level, target, kind);
    default:
        vqlieri(ctx, 2178, 1, 0);
        return 0;
    }
}

/* A text attribute of the synonym's descriptor. */
int32_t textOf(ClientContext *ctx, void *object, uint32_t attribute, const char **text, uint32_t *length)
{
    *text = nullptr;
    *length = 0;
    int32_t status = vqldesget(ctx, object, ZDX_DTYPE_PARAM, text, length, attribute);
    if (*text == nullptr)
        *length = 0;
    return status;
}

/* The text between double quotes, each quote inside doubled, so that a
** name the server gave back reads as that name again. */
void appendQuoted(char *&out, const char *text, uint32_t length)
{
    *out++ = '"';
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == '"')
            *out++ = '"';
        *out++ = text[i];
    }
    *out++ = '"';
}

} // namespace

int32_t vqldesget(ClientContext *ctx, const void *handle, uint32_t handleType, void *value, uint32_t *size,
                  uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {handle, handleType, value, size, attribute, userError(ctx)};
    return vqlzdx(ctx, &r);
}

int32_t vqldesprm(ClientContext *ctx, const void *list, uint32_t position, void **item)
{
    CallRequest r{};
    r.opcode = ZOP_PARAM_GET;
    r.args.paramGet = {list, ZDX_DTYPE_PARAM, userError(ctx), item, position};
    return vqlzdx(ctx, &r);
}

void vqldesrep(ClientContext *ctx, int32_t status)
{
    if (status != 0)
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
}

int vqldesany(ClientContext *ctx, const char *text, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
              DescribeTarget *target)
{
    void *handle = allocDescribe(ctx);
    if (handle == nullptr)
        return 0;
    void *object = nullptr;
    uint8_t kind = 0;
    int result = 0;
    const int32_t status = describeName(ctx, handle, text, ctx->set.colInvisible == 1, &object, &kind);
    if (status != 0) {
        vqldesrep(ctx, status);
    } else {
        result = dispatch(ctx, object, kind, text, text, lineCounter, parentLine, level, target);
        /* The visited list belongs to the chain this step started. */
        if (kind == DESCRIBE_SYNONYM)
            vqldessynfrelst(ctx, target);
    }
    freeDescribe(ctx, handle);
    return result;
}

int vqldessyn(ClientContext *ctx, void *synonym, DescribeTarget *target, uint16_t *lineCounter, uint16_t parentLine,
              uint16_t level)
{
    const char *schema = nullptr, *name = nullptr, *link = nullptr;
    uint32_t schemaLength = 0, nameLength = 0, linkLength = 0;
    int32_t status = textOf(ctx, synonym, ZDX_ATTR_SCHEMA_NAME, &schema, &schemaLength);
    if (status == 0)
        status = textOf(ctx, synonym, ZDX_ATTR_NAME, &name, &nameLength);
    if (status == 0)
        status = textOf(ctx, synonym, ZDX_ATTR_LINK, &link, &linkLength);
    if (status != 0) {
        vqldesrep(ctx, status);
        return 0;
    }
    /* "schema"."name"[@link]: each part quoted on its own, so that a dot
    ** or a quote inside one stays part of it. */
    const char *hopLink = linkLength != 0 ? link : target->linkText;
    const uint32_t hopLinkLength = linkLength != 0 ? linkLength : target->linkLength;
    const uint64_t room = 2 * uint64_t{schemaLength} + 2 * uint64_t{nameLength} + hopLinkLength + 8;
    auto *newName = static_cast<char *>(vqlaloe(ctx, room));
    auto *plainName = static_cast<char *>(vqlaloe(ctx, uint64_t{nameLength} + 1));
    int result = 0;
    if (newName != nullptr && plainName != nullptr) {
        char *out = newName;
        if (schemaLength != 0) {
            appendQuoted(out, schema, schemaLength);
            *out++ = '.';
        }
        appendQuoted(out, name, nameLength);
        if (hopLinkLength != 0) {
            *out++ = '@';
            std::memcpy(out, hopLink, hopLinkLength);
            out += hopLinkLength;
        }
        *out = '\0';
        std::memcpy(plainName, name, nameLength);
        plainName[nameLength] = '\0';

        void *handle = allocDescribe(ctx);
        if (handle != nullptr) {
            void *object = nullptr;
            uint8_t kind = 0;
            /* A listing reached through a synonym leaves invisible columns out. */
            status = describeName(ctx, handle, newName, false, &object, &kind);
            if (status != 0)
                vqldesrep(ctx, status);
            else
                result = dispatch(ctx, object, kind, newName, plainName, lineCounter, parentLine, level, target);
            freeDescribe(ctx, handle);
        }
    }
    vqlfre(ctx, newName);
    vqlfre(ctx, plainName);
    return result;
}

int vqldessynapplst(ClientContext *ctx, DescribeTarget *target, const char *name)
{
    const znls::Language &lang = vqlstrlang(ctx);
    const size_t length = znls::nlsStrLen(lang, name);
    SynonymVisit **tail = &target->visitedSynonyms;
    for (SynonymVisit *v = target->visitedSynonyms; v != nullptr; v = v->next) {
        if (znls::nlsStrCompare(lang, v->name, znls::kToNul, name, znls::kToNul, znls::kCmpCaseless) == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 749, 1, target->visitedSynonyms->name);
            vqldessynfrelst(ctx, target);
            return 0;
        }
        tail = &v->next;
    }
    auto *node = static_cast<SynonymVisit *>(vqlalo(ctx, sizeof(SynonymVisit)));
    auto *copy = static_cast<char *>(vqlalo(ctx, uint64_t{length} + 1));
    if (node == nullptr || copy == nullptr) {
        vqlfre(ctx, node);
        vqlfre(ctx, copy);
        vqlieri(ctx, 2179, 1, 0);
        vqldessynfrelst(ctx, target);
        return 0;
    }
    znls::nlsStrCopy(lang, copy, length + 1, name, znls::kToNul);
    node->name = copy;
    node->length = static_cast<uint16_t>(length);
    node->next = nullptr;
    *tail = node;
    return 1;
}

void vqldessynfrelst(ClientContext *ctx, DescribeTarget *target)
{
    SynonymVisit *v = target->visitedSynonyms;
    while (v != nullptr) {
        SynonymVisit *next = v->next;
        vqlfre(ctx, v->name);
        vqlfre(ctx, v);
        v = next;
    }
    target->visitedSynonyms = nullptr;
}

bool vqldesrel(ClientContext *ctx, const char *version)
{
    int atLeast = 0;
    if (vqlvcu(ctx, version, ctx->set.serverVersion, &atLeast) != 0) {
        vqlieri(ctx, 2177, 1, 0);
        return false;
    }
    return atLeast == 1;
}
