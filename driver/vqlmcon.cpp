/*
** Connecting, running texts and disconnecting an embedded instance.  The
** caller's user, password and connect identifier go to CONNECT apart from
** each other, never joined into a logon text that would be parsed again:
** a password holding '@', '/', blanks or the words of a privilege stays a
** password.  A text to run becomes the instance's primary input and is read
** line by line, as typed lines are, until it is used up, EXIT runs or the
** instance is cancelled; the thread that runs it unwinds the scripts the
** text started.
*/
#include <cstdint>
#include <cstring>

#include "driver/vqldrv.h"
#include "driver/vqldrvi.h"
#include "driver/vqlm.h"
#include "exec/vqlcon.h"
#include "exec/vqlexec.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlvcu.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

namespace {

constexpr uint32_t kLogonOverflow = 733;
constexpr uint32_t kPasswordPlaceholder = 1188;

uint32_t low32(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

/* A part that holds a NUL byte cannot be passed on whole: it is refused
** like a missing one. */
bool usable(const QuilletText *part)
{
    return part != nullptr && (part->length == 0 || (part->text != nullptr && std::memchr(part->text, '\0', part->length) == nullptr));
}

uint32_t sessionMode(uint32_t privilege)
{
    switch (privilege) {
    case QUILLET_PRIVILEGE_SYSDBA:
        return SESMODE_SYSDBA;
    case QUILLET_PRIVILEGE_SYSOPER:
        return SESMODE_SYSOPER;
    default:
        return 0;
    }
}

const char *privilegeSuffix(uint32_t privilege)
{
    switch (privilege) {
    case QUILLET_PRIVILEGE_SYSDBA:
        return " AS SYSDBA";
    case QUILLET_PRIVILEGE_SYSOPER:
        return " AS SYSOPER";
    default:
        return "";
    }
}

/* A NUL-terminated copy of a part for the trace line (freed by the caller),
** or null. */
char *traceCopy(ClientContext *ctx, const QuilletText *part)
{
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{part->length} + 1));
    if (copy != nullptr) {
        if (part->length > 0)
            std::memcpy(copy, part->text, part->length);
        copy[part->length] = '\0';
    }
    return copy;
}

/* The web edition shows its caller what it connects to, never the password. */
void traceConnect(ClientContext *ctx, const QuilletText *user, const QuilletText *password,
                  const QuilletText *identifier, uint32_t privilege)
{
    char *who = traceCopy(ctx, user);
    char *where = traceCopy(ctx, identifier);
    if (who != nullptr && where != nullptr) {
        const char *placeholder = vqlmsgtext(ctx, FACILITY_QU2, kPasswordPlaceholder);
        if (placeholder == nullptr)
            placeholder = "(supplied)";
        bool withPassword = password->length > 0;
        bool withIdentifier = identifier->length > 0;
        vqlfmt(ctx, CHANNEL_TRACE, "QU2-0902: connect string = %s%s%s%s%s%s\n", who, withPassword ? "/" : "",
               withPassword ? placeholder : "", withIdentifier ? "@" : "", withIdentifier ? where : "",
               privilegeSuffix(privilege));
    }
    vqlfre(ctx, who);
    vqlfre(ctx, where);
}

} // namespace

int vqlmConnect(ClientContext *ctx, const QuilletText *user, const QuilletText *password,
                const QuilletText *identifier, uint32_t privilege)
{
    if (ctx == nullptr)
        return 1;
    if (!usable(user) || !usable(password) || !usable(identifier)) {
        vqlieri(ctx, 2580, 1, 3, low32(user), low32(password), low32(identifier));
        return 1;
    }
    if (user->length == 0) {
        vqlieri(ctx, 2581, 1, 1, 0u);
        return 1;
    }
    /* The logon as a whole must stay within what a logon text can be. */
    uint64_t total = uint64_t{user->length} + password->length + identifier->length + 4 + std::strlen(" AS SYSOPER");
    if (total > UINT32_MAX) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, kLogonOverflow, 0);
        return 1;
    }
    if (ctx->webEdition)
        traceConnect(ctx, user, password, identifier, privilege);

    if (!vqlconsplit(ctx, user->text, user->length, password->text, password->length, identifier->text,
                     identifier->length, sessionMode(privilege)))
        return 1;
    /* CONNECT runs the profiles itself from compatibility 10.0 on. */
    int atLeast = 0;
    if (vqlvcus(ctx, "10.0", &atLeast) != 0 || !atLeast)
        vqlconsfiles2(ctx);
    vqlmExecute(ctx, "");
    return 0;
}

int vqlmExecute(ClientContext *ctx, const char *text)
{
    if (ctx == nullptr)
        return 0;
    if (text == nullptr)
        text = "";
    vqlsasclear(ctx);
    ctx->pauseFresh = 1;

    InputFrame &primary = ctx->primaryInput;
    primary.kind = INPUT_CALLER_TEXT;
    primary.callerText = text;
    primary.callerLength = static_cast<uint32_t>(strnlen(text, UINT32_MAX));
    primary.callerPosition = 0;
    primary.file = nullptr;
    ctx->callerTextEnded = 0;

    if (ctx->webEdition && ctx->entmapLocked && ctx->markup != nullptr)
        ctx->markup->entmapOn = 1;

    while (!vqlsasinterrupted(ctx)) {
        vqlqmr(ctx);
        if (vqlcfd(ctx) == 0 || ctx->fatalCondition)
            break;
    }
    if (vqlsasinterrupted(ctx)) {
        /* A cancel, an interrupt or a failed allocation: whatever the text
        ** started is given up here, by the thread that reads it. */
        while (ctx->scriptDepth >= 0 && vqlret(ctx))
            ;
        ctx->inputState = 2;
    }
    /* An EXIT in the text ended the text, not the instance. */
    ctx->exitSeen = 0;

    /* The text is the caller's again: nothing may read it after this. */
    primary.callerText = nullptr;
    primary.callerLength = 0;
    primary.callerPosition = 0;
    return 0;
}

int vqlmDisconnect(ClientContext *ctx)
{
    if (ctx == nullptr)
        return 1;
    if (!vqlsesconnected(ctx->session))
        return 0;
    int32_t status = vqlcntdis(ctx, nullptr);
    vqlcongun(ctx, nullptr);
    return status != 0 ? 1 : 0;
}
