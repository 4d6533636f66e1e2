/*
** APPINFO: the module name the server sees for the session.  Level 0 holds
** the base name (the product, or the SET APPINFO text); with APPINFO ON each
** script level gets a name made of its depth and the script's name, sent as
** the script starts and again for the level a returning script goes back
** to.  Names are sent through DBMS_APPLICATION_INFO.SET_MODULE, bound, never
** pasted into the block.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqladm.h"
#include "driver/vqlwhn.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Takes the slot by reference so it can be nulled after the frees. A stack entry therefore never
// keeps pointing at a released level, and a second call on the same slot returns at once.
void freeLevel(ClientContext *ctx, AppInfoLevel *&level)
{
    if (level == nullptr)
        return;
    vqlfre(ctx, level->text);
    vqlfre(ctx, level);
    level = nullptr;
}

} // namespace

// The old stack is released before the new one is built, so after a failed allocation the caller
// has neither and must store the null result in place of the old pointer. On success the new stack
// owns a copy of the product name as its level 0.
AppInfoStack *vqlaiini(ClientContext *ctx, AppInfoStack *old)
{
    vqlaicex(ctx, old);
    auto *stack = vqlalorec<AppInfoStack>(ctx);
    if (stack == nullptr)
        return nullptr;

    const char *product = ctx->webEdition ? "WebQuillet" : "Quillet";
    size_t n = std::strlen(product);
    auto *level = vqlalorec<AppInfoLevel>(ctx);
    char *text = level != nullptr ? static_cast<char *>(vqlaloe(ctx, n + 1)) : nullptr;
    if (text == nullptr) {
        vqlfre(ctx, level);
        vqlfre(ctx, stack);
        return nullptr;
    }
    std::memcpy(text, product, n + 1);
    level->text = text;
    level->length = static_cast<uint32_t>(n);
    stack->levels[0] = level;
    return stack;
}

void vqlaicex(ClientContext *ctx, AppInfoStack *stack)
{
    if (stack == nullptr)
        return;
    for (AppInfoLevel *&level : stack->levels)
        freeLevel(ctx, level);
    vqlfre(ctx, stack);
}

namespace {

constexpr char kSetModule[] = "BEGIN DBMS_APPLICATION_INFO.SET_MODULE(:1,NULL); END;";
// Four prefix characters ("03@ ") and 44 characters of script name make 48, the same limit that
// kTextLimit sets for a SET APPINFO text.
constexpr uint32_t kNameTail = 44;
constexpr uint32_t kTextLimit = 48;

// The state number tells the internal error of one caller from another's. Valid levels run from 0
// to 20; 21 is the first one refused.
bool validLevel(ClientContext *ctx, uint32_t level, uint32_t state)
{
    if (level < APPINFO_LEVELS)
        return true;
    vqlieri(ctx, state, 1, 3, level, 0u, static_cast<uint32_t>(APPINFO_LEVELS));
    return false;
}

/* Characters of a text in the session character set. */
uint32_t characters(ClientContext *ctx, const char *text, uint32_t length)
{
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t n = 0;
    for (uint32_t at = 0; at < length; ++n) {
        size_t bytes = 0;
        znls::nlsCharAt(lang, text + at, length - at, &bytes);
        // A character the decoder gives no length for counts as one byte, so the loop moves on and
        // ends even on malformed text.
        at += bytes == 0 ? 1 : static_cast<uint32_t>(bytes);
    }
    return n;
}

/* Sends the nested name of a level without keeping it. */
int sendName(ClientContext *ctx, const char *name, uint32_t level)
{
    char text[APPINFO_NAME_SIZE];
    AppInfoLevel record{};
    record.text = text;
    record.length = vqlaicon(ctx, ctx->appInfoStack, name, level, text);
    if (record.length < 1)
        return 0;
    return vqlaiexe(ctx, &record);
}

} // namespace

// The record stays in its slot and loses just its text. The null text stops a later vqlaipus or
// freeLevel from releasing it twice, and tells vqlairet that the level has no kept name.
void vqlaipop(ClientContext *ctx, AppInfoStack *stack, uint32_t level)
{
    if (stack == nullptr || !validLevel(ctx, level, 1037) || stack->levels[level] == nullptr)
        return;
    vqlfre(ctx, stack->levels[level]->text);
    stack->levels[level]->text = nullptr;
    stack->levels[level]->length = 0;
}

int vqlaipus(ClientContext *ctx, AppInfoStack *stack, const char *text, uint32_t length, uint32_t level)
{
    if (stack == nullptr || !validLevel(ctx, level, 1038))
        return 0;
    if (stack->levels[level] == nullptr && (stack->levels[level] = vqlalorec<AppInfoLevel>(ctx)) == nullptr)
        return 0;
    // The copy is made before the old text is freed. When memory is short the level keeps its
    // former name, and `text` may even point into the name being replaced.
    char *copy = static_cast<char *>(vqlaloe(ctx, static_cast<uint64_t>(length) + 1));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    vqlfre(ctx, stack->levels[level]->text);
    stack->levels[level]->text = copy;
    stack->levels[level]->length = length;
    return 1;
}

// Level 0 yields the stored base name and ignores `name`; deeper levels are composed from depth
// and script name. Level 3 with "load.sql" gives "03@ load.sql", length 12. A name of 50
// characters skips its first 6 and gives "03@<" followed by the last 44.
uint32_t vqlaicon(ClientContext *ctx, AppInfoStack *stack, const char *name, uint32_t level, char *out)
{
    out[0] = '\0';
    if (level == 0) {
        const AppInfoLevel *base = stack != nullptr ? stack->levels[0] : nullptr;
        if (base == nullptr || base->text == nullptr)
            return 0;
        uint32_t n = base->length < APPINFO_NAME_SIZE ? base->length : APPINFO_NAME_SIZE - 1;
        std::memcpy(out, base->text, n);
        out[n] = '\0';
        return n;
    }
    if (name == nullptr)
        return 0;
    uint32_t length = static_cast<uint32_t>(std::strlen(name));
    uint32_t chars = characters(ctx, name, length);
    const char *tail = name;
    char mark = ' ';
    if (chars > kNameTail) {
        /* The last 44 characters, found by whole characters from the start. */
        const znls::Language &lang = vqlstrlang(ctx);
        for (uint32_t skip = chars - kNameTail; skip > 0; --skip) {
            size_t bytes = 0;
            znls::nlsCharAt(lang, tail, static_cast<size_t>(name + length - tail), &bytes);
            tail += bytes == 0 ? 1 : bytes;
        }
        mark = '<';
    }
    int n = std::snprintf(out, APPINFO_NAME_SIZE, "%.2u@%c%s", level % 100, mark, tail);
    if (n < 0)
        return 0;
    // snprintf returns the length it wanted to write, which can exceed the buffer. The cap makes
    // the result match what `out` really holds, at most 180 bytes.
    return static_cast<uint32_t>(n) < APPINFO_NAME_SIZE ? static_cast<uint32_t>(n) : APPINFO_NAME_SIZE - 1;
}

// Runs as the bind callback of vqlssti. It hands over the addresses of the record's text,
// indicator and length, so the record must stay alive and unchanged until the block has been
// executed.
int vqlaibndcb(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *record = static_cast<AppInfoLevel *>(argument);
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_POS2;
    r.args.bindByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle), &bind,
                         static_cast<ZDXError *>(ctx->handles->error), 1, record->text,
                         static_cast<int64_t>(record->valueSize), ZDX_EXT_VARCHAR2, &record->indicator,
                         &record->returnedLength, nullptr, 0, nullptr, 0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, statement, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        return 0;
    }
    return 1;
}

// Nothing can be sent without a session or to an idle instance, and both give 0. A read-only
// database gives 1 without sending, so callers do not treat it as a failure.
int vqlaiexe(ClientContext *ctx, AppInfoLevel *record)
{
    SessionRecord *s = ctx->session;
    if (!vqlsesconnected(s) || record == nullptr)
        return 0;
    if (s->readOnlyDatabase)
        return 1;
    if ((s->state & SESSION_IDLE_INSTANCE) != 0)
        return 0;
    // These fields must be set before vqlssti, because the callback binds them. "Quillet" gives
    // indicator 0 and size 7; an empty or missing name gives indicator -1 and size 0, which binds
    // NULL and clears the module.
    bool empty = record->text == nullptr || record->length == 0;
    record->indicator = empty ? -1 : 0;
    record->valueSize = empty ? 0 : static_cast<int32_t>(record->length);
    record->returnedLength = empty ? 0 : record->length;
    int32_t code = 0;
    int ok = vqlssti(ctx, kSetModule, static_cast<uint32_t>(sizeof kSetModule - 1), STATEMENT_INTERNAL, vqlaibndcb,
                     record, nullptr, nullptr, nullptr, nullptr, 1, &code, 1);
    if (!ok) {
        vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 626, 0);
        if (code != 0 && ctx->whenever.sqlerror[0] != '\0') {
            ctx->sqlcode = code;
            vqlwhnbuf(ctx, ctx->whenever.sqlerror, 1);
        }
    }
    return ok;
}

// With APPINFO off this is a success that does nothing. Otherwise the name is stored at its level
// before it is sent, so that vqlairet can send it again when a deeper script returns here. It
// remains stored even if sending fails.
int vqlaista(ClientContext *ctx, AppInfoStack *stack, const char *name, uint32_t level)
{
    if (stack == nullptr || stack->on != 1)
        return 1;
    if (name == nullptr) {
        vqlieri(ctx, 1034, 1, 0);
        return 0;
    }
    if (!validLevel(ctx, level, 1038))
        return 0;
    char text[APPINFO_NAME_SIZE];
    uint32_t n = vqlaicon(ctx, stack, name, level, text);
    if (n < 1) {
        vqlieri(ctx, 1035, 1, 0);
        return 0;
    }
    if (!vqlaipus(ctx, stack, text, n, level))
        return 0;
    return vqlaiexe(ctx, stack->levels[level]);
}

int vqlairet(ClientContext *ctx, AppInfoStack *stack, const char *name, uint32_t level)
{
    if (stack == nullptr)
        return 1;
    if (level >= APPINFO_LEVELS) {
        vqlieri(ctx, 1030, 1, 3, level, 0u, static_cast<uint32_t>(APPINFO_LEVELS));
        return 0;
    }
    // The level of the script that just ended is emptied even while APPINFO is off, so that its
    // name cannot be sent for a later script at that depth. Level 20 has no deeper slot to empty.
    if (level + 1 < APPINFO_LEVELS)
        vqlaipop(ctx, stack, level + 1);
    if (stack->on != 1)
        return 1;
    AppInfoLevel *record = stack->levels[level];
    // A level has no kept name when APPINFO was off as its script started. The name is then
    // composed from `name` and sent, but not stored.
    if (record == nullptr || record->text == nullptr) {
        if (name == nullptr) {
            vqlieri(ctx, 1031, 1, 0);
            return 0;
        }
        return sendName(ctx, name, level);
    }
    return vqlaiexe(ctx, record);
}

int vqlaiset(ClientContext *ctx, AppInfoStack *stack, int mode, const char *text, uint32_t level)
{
    if (stack == nullptr)
        return 0;
    switch (mode) {
    case APPINFO_MODE_OFF:
        stack->on = 0;
        return vqlaiexe(ctx, stack->levels[0]);
    case APPINFO_MODE_ON:
        stack->on = 1;
        if (level == 0 || text == nullptr)
            return vqlaiexe(ctx, stack->levels[0]);
        return vqlaista(ctx, stack, text, level);
    case APPINFO_MODE_TEXT: {
        if (text == nullptr) {
            vqlieri(ctx, 1032, 1, 0);
            stack->on = 0;
            return 0;
        }
        uint32_t length = static_cast<uint32_t>(std::strlen(text));
        // The limit counts characters of the session character set, not bytes, so 48 multibyte
        // characters are accepted.
        if (characters(ctx, text, length) > kTextLimit) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 631, 1, text);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 633, 1, static_cast<int>(kTextLimit));
            return 0;
        }
        if (!vqlaipus(ctx, stack, text, length, 0))
            return 0;
        // Inside a script with APPINFO on, the server goes on showing the script's name. The new
        // base name is merely stored here and is sent when vqlairet comes back to level 0.
        if (level != 0 && stack->on == 1)
            return 1;
        return vqlaiexe(ctx, stack->levels[0]);
    }
    default:
        vqlieri(ctx, 1033, 1, 1, static_cast<uint32_t>(mode));
        stack->on = 0;
        return 0;
    }
}
