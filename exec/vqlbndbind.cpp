/*
** The bind callbacks.  A user statement's placeholders are bound to the
** declared bind variables of their names, five at a time as the call
** interface reports them, each group from its last placeholder to its
** first, and the names bound are collected for AUTOPRINT.  An internal
** statement binds its own values by name from a BindNameContext.
*/
#include <cstring>

#include "exec/vqlbnd.h"
#include "exec/vqlpri.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr uint32_t kGroup = 5;

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

// Reports the error and returns 0, so a caller can return the result directly.
int failed(ClientContext *ctx, StatementContext *statement, int32_t status)
{
    vqlpoezdxerr(ctx, statement, userError(ctx), ZDX_HTYPE_ERROR, status);
    return 0;
}

int setBindAttribute(ClientContext *ctx, StatementContext *statement, ZDXBind *bind, void *value, uint32_t size,
                     uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {bind, ZDX_HTYPE_BIND, value, size, attribute, userError(ctx)};
    int32_t status = vqlzdx(ctx, &r);
    return status == ZDX_SUCCESS ? 1 : failed(ctx, statement, status);
}

/* Binds one placeholder to its variable; 1, or 0 after the message. */
int bindOne(ClientContext *ctx, StatementContext *statement, uint32_t position, const char *name, uint32_t length)
{
    BindVariable *v = vqlbndfind(ctx, name, length);
    if (v == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 552, 2, static_cast<int>(length), name);
        return 0;
    }
    // A ref cursor may have lost its descriptor, for example through vqlbndcls, and gets a new one
    // here. Other descriptor types are not renewed.
    if (v->type == BIND_REFCURSOR && v->value == nullptr && !vqlzdxGetLoc(ctx, &v->value, ZDX_DTYPE_RSET))
        return 0;
    // A descriptor is bound through the address of the record's value field, a plain value through
    // its buffer.
    void *value = vqlbndisdesc(v->type) ? static_cast<void *>(&v->value) : v->value;
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_POS2;
    // The indicator, the length and the value are passed as addresses belonging to the record.
    // Replacing or destroying the variable invalidates them for any binding that still uses them.
    r.args.bindByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle), &bind, userError(ctx), position, value,
                         static_cast<int64_t>(v->bufferSize), v->type, &v->indicator, &v->valueLength, nullptr, 0,
                         nullptr, 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS)
        return failed(ctx, statement, status);
    bool character = v->type == BIND_CHAR || v->type == BIND_VARCHAR2;
    // bufferSize alone sets no limit in characters, so a size declared in characters is passed on
    // as a separate attribute.
    if (character && v->lengthSemantics == BIND_CHARS &&
        !setBindAttribute(ctx, statement, bind, &v->declaredSize, sizeof v->declaredSize, ZDX_ATTR_MAXCHAR_SIZE))
        return 0;
    if ((character || v->type == BIND_CLOB || v->type == BIND_BLOB) &&
        !setBindAttribute(ctx, statement, bind, &v->charsetForm, sizeof v->charsetForm, ZDX_ATTR_CHARSET_FORM))
        return 0;
    // The name is collected only once the bind and its attributes have succeeded.
    return vqlpribap(ctx, name, length);
}

} // namespace

// Starts the AUTOPRINT names afresh, then fetches and binds group after group. The first failure
// ends it with 0, leaving the placeholders bound so far as they are.
int vqlbndxbind(ClientContext *ctx, StatementContext *statement, void *)
{
    vqlpriiap(ctx);
    // Positions count from 1, so the groups start at 1, 6, 11 and so on.
    for (uint32_t start = 1;; start += kGroup) {
        char *names[kGroup] = {};
        uint8_t nameLengths[kGroup] = {};
        char *indicatorNames[kGroup] = {};
        uint8_t indicatorLengths[kGroup] = {};
        uint8_t duplicates[kGroup] = {};
        ZDXBind *handles[kGroup] = {};
        int32_t found = 0;
        CallRequest r{};
        r.opcode = ZOP_STMT_GET_BIND_INFO;
        r.args.stmtGetBindInfo = {static_cast<ZDXStmt *>(statement->statementHandle), userError(ctx), kGroup, start,
                                  &found, names, nameLengths, indicatorNames, indicatorLengths, duplicates, handles};
        int32_t status = vqlzdx(ctx, &r);
        // A statement without placeholders is a success, not an error.
        if (status == ZDX_NO_DATA)
            return 1;
        if (status != ZDX_SUCCESS)
            return failed(ctx, statement, status);
        /* found is the whole count, negative while placeholders are left
        ** beyond this group. */
        uint32_t total = static_cast<uint32_t>(found < 0 ? -static_cast<int64_t>(found) : found);
        // With 7 placeholders the first pass computes 7 and is cut to 5, and the second, starting
        // at 6, gets 2. The test keeps the unsigned subtraction from wrapping.
        uint32_t inGroup = total >= start ? total - start + 1 : 0;
        if (inGroup > kGroup)
            inGroup = kGroup;
        for (uint32_t i = inGroup; i-- > 0;) {
            // An entry flagged as a repeat is neither bound nor collected again.
            if (duplicates[i])
                continue;
            // With the statement cache off, a placeholder that already has a bind handle keeps it,
            // and its name is not collected. With the cache on it is bound again.
            if (ctx->set.statementCache == 0 && handles[i] != nullptr)
                continue;
            if (!bindOne(ctx, statement, start + i, names[i], nameLengths[i]))
                return 0;
        }
        // Ends without a further call when the last group is full: 5 placeholders stop after the
        // first pass since 5 < 6, while 6 need a second.
        if (total < start + kGroup)
            return 1;
    }
}

// A null argument means there is nothing to bind. Names must be NUL-terminated, as their length is
// measured here, while values go by the stored length. Values are passed as text by address and
// without an indicator, so the context should stay alive until the statement has run.
int vqlbndnmbind(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *names = static_cast<BindNameContext *>(argument);
    if (names == nullptr)
        return 1;
    for (uint16_t i = 0; i < names->count; ++i) {
        if (names->lengths[i] == 0)
            continue;
        ZDXBind *bind = nullptr;
        CallRequest r{};
        r.opcode = ZOP_BIND_BY_NAME2;
        r.args.bindByName2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                              &bind,
                              userError(ctx),
                              names->names[i],
                              static_cast<int32_t>(std::strlen(names->names[i])),
                              names->values[i],
                              static_cast<int64_t>(names->lengths[i]),
                              BIND_VARCHAR2,
                              nullptr,
                              nullptr,
                              nullptr,
                              0,
                              nullptr,
                              0};
        int32_t status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS)
            return failed(ctx, statement, status);
    }
    return 1;
}
