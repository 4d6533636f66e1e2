/*
** The instance and container inquiries of STARTUP and SHUTDOWN: the kind
** of instance the session is attached to and whether it supports diskgroup
** volumes (attributes of the server handle, kept in the context until the
** next connect, start or stop asks again), and the container the session
** is in (a query of SYS_CONTEXT).  An answer the server should not give,
** or a read that fails, is reported and the command goes on with the kind
** of an ordinary database instance: none of them ends the program.
*/
#include <cstring>

#include "admin/vqldb.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr uint32_t kInstanceKindAttribute = 207;
constexpr uint32_t kVolumeAttribute = 205;
// Room for each column's text together with its terminating null, since the columns are defined as
// strings.
constexpr uint64_t kColumnSize = 2048;

/* One select-list column of the container query. */
struct ContextColumn {
    // Not owned: it points into the buffers of vqloitpdbChk, which must outlive the fetch.
    char *text;
    uint64_t size;
    // Negative when the column came back NULL.
    int16_t indicator;
    uint32_t length;
    ZDXDefine *define;
};

// The order of the three expressions is a contract: vqloitdfncb defines them by position, and
// vqloitpdbChk reads texts[0] as the database name, texts[1] as the container name and texts[2] as
// the application root flag.
constexpr char kContainerQuery[] = "SELECT SYS_CONTEXT('USERENV','CDB_NAME'),    SYS_CONTEXT('USERENV','CON_NAME'),    "
                                   "SYS_CONTEXT('USERENV','IS_APPLICATION_ROOT')    FROM SYS.DUAL";

// No size is passed or returned, so the caller must supply a variable as wide as the attribute:
// vqloitGet passes four bytes, vqloitVolGet one.
int32_t readServerAttribute(ClientContext *ctx, void *value, uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {ctx->handles->server, ZDX_HTYPE_SERVER, value, nullptr, attribute,
                      static_cast<ZDXError *>(ctx->handles->error)};
    return vqlzdx(ctx, &r);
}

// Folds only the letters a to z, so the result does not depend on the locale.
bool equalsIgnoringCase(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y)
            return false;
    }
    // The loop also stops when one string runs out; both must end here, or "YES" would equal
    // "YESTERDAY".
    return *a == '\0' && *b == '\0';
}

} // namespace

uint8_t vqloitGet(ClientContext *ctx)
{
    // Any kind in the valid range answers from the cache; a value outside it makes the server be
    // asked.
    if (ctx->instanceTypeCache >= INSTANCE_DATABASE && ctx->instanceTypeCache <= INSTANCE_KIND4)
        return ctx->instanceTypeCache;
    // The default is stored before the read, so a failure below stays cached as an ordinary
    // database and later calls do not ask again.
    ctx->instanceTypeCache = INSTANCE_DATABASE;
    uint32_t value = 0;
    int32_t status = readServerAttribute(ctx, &value, kInstanceKindAttribute);
    if (status != ZDX_SUCCESS) {
        vqlieri(ctx, 2570, 1, 2, static_cast<uint32_t>(status), kInstanceKindAttribute);
        return ctx->instanceTypeCache;
    }
    // The range is tested at full width before the cast; 257 would otherwise narrow to 1. Values
    // below INSTANCE_DISKGROUP keep the default without a message.
    if (value >= INSTANCE_DISKGROUP && value <= INSTANCE_KIND4)
        ctx->instanceTypeCache = static_cast<uint8_t>(value);
    else if (value > INSTANCE_KIND4)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1554, 0);
    return ctx->instanceTypeCache;
}

uint8_t vqloitVolGet(ClientContext *ctx)
{
    if (ctx->volumeSupportCache == VOLUMES_NONE || ctx->volumeSupportCache == VOLUMES_SUPPORTED)
        return ctx->volumeSupportCache;
    // Unlike the instance kind, a failed read or an unexpected answer leaves the cache unknown, so
    // the next call asks the server again.
    ctx->volumeSupportCache = VOLUMES_UNKNOWN;
    uint8_t value = 0;
    int32_t status = readServerAttribute(ctx, &value, kVolumeAttribute);
    if (status != ZDX_SUCCESS) {
        vqlieri(ctx, 2570, 1, 2, static_cast<uint32_t>(status), kVolumeAttribute);
        return VOLUMES_UNKNOWN;
    }
    if (value == 0)
        ctx->volumeSupportCache = VOLUMES_NONE;
    else if (value == 1)
        ctx->volumeSupportCache = VOLUMES_SUPPORTED;
    else
        vqlieri(ctx, 2572, 1, 1, static_cast<uint32_t>(value));
    return ctx->volumeSupportCache;
}

// Callback that vqloitpdbChk hands to vqlssti; argument is its array of three columns. Returns 1
// when all three are defined, 0 to report failure.
int vqloitdfncb(ClientContext *ctx, StatementContext *statement, void *argument)
{
    if (statement == nullptr || argument == nullptr)
        return 0;
    auto *columns = static_cast<ContextColumn *>(argument);
    // Define positions count from 1, the array from 0.
    for (uint32_t position = 1; position <= 3; ++position) {
        ContextColumn &c = columns[position - 1];
        CallRequest r{};
        r.opcode = ZOP_DEFINE_BY_POS2;
        r.args.defineByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                               &c.define,
                               static_cast<ZDXError *>(ctx->handles->error),
                               position,
                               c.text,
                               static_cast<int64_t>(c.size),
                               ZDX_EXT_STRING,
                               &c.indicator,
                               &c.length,
                               nullptr,
                               0};
        int32_t status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS) {
            // The first failing define ends the loop, with its error turned into the context's
            // sqlcode.
            ctx->sqlcode = vqlpoegen(ctx, ctx->handles->error, ZDX_HTYPE_ERROR, status, 1);
            return 0;
        }
    }
    return 1;
}

uint32_t vqloitpdbChk(ClientContext *ctx)
{
    // Zero filling makes a column that was never written read as an empty string.
    char texts[3][kColumnSize] = {};
    ContextColumn columns[3];
    for (int i = 0; i < 3; ++i)
        columns[i] = {texts[i], kColumnSize, 0, 0, nullptr};
    ctx->containerType = CONTAINER_NONE;
    ctx->containerError = 0;
    int32_t error = 0;
    // The length counts the terminating null. The callback stores pointers into this frame's
    // buffers, which is why the whole query has to finish within this call.
    int ok = vqlssti(ctx, kContainerQuery, static_cast<uint32_t>(std::strlen(kContainerQuery) + 1),
                     STATEMENT_INTERNAL_QUERY, nullptr, nullptr, vqloitdfncb, columns, nullptr, nullptr, 1, &error, 1);
    if (ok) {
        // The order of tests matters: without a database name the other two columns mean nothing,
        // and the root is recognised before the application root flag is looked at.
        if (columns[0].indicator < 0 || texts[0][0] == '\0')
            ctx->containerType = CONTAINER_NONE;
        else if (equalsIgnoringCase(texts[1], "CDB$ROOT"))
            ctx->containerType = CONTAINER_ROOT;
        else if (equalsIgnoringCase(texts[2], "YES"))
            ctx->containerType = CONTAINER_APPLICATION_ROOT;
        else
            ctx->containerType = CONTAINER_PLUGGABLE;
    } else if (error == 1034) {
        // This error has a state of its own, and containerError stays 0; any other error is kept
        // there for the caller.
        ctx->containerType = CONTAINER_UNAVAILABLE;
    } else {
        ctx->containerType = CONTAINER_FAILED;
        ctx->containerError = error;
    }
    return ctx->containerType;
}
