/*
** PRINT and AUTOPRINT.  A scalar variable is selected back from the server
** so that it prints through the same report as any query; a REFCURSOR
** variable's cursor is printed as a query once and then dropped.  Only a
** declared variable's own name ever goes into the SELECT text: a typed word
** is looked up first and never pasted in.  AUTOPRINT keeps the names the
** last user statement bound and prints them after a Kavel block.
*/
#include <cstdio>
#include <cstring>

#include "driver/vqlcmd.h"
#include "exec/vqlbnd.h"
#include "exec/vqlpri.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "state/vqltim.h"
#include "vqlctx.h"
#include "vqlprt.h"
#include "vqlzdx.h"

namespace {

constexpr uint32_t kChunk = 64;

/* AUTOPRINT words: 1 on, 2 while the collected PRINT runs. */
constexpr uint32_t kAutoprintOn = 1;
constexpr uint32_t kAutoprintRunning = 2;

void emptyLine(ClientContext *ctx)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

int printOne(ClientContext *ctx, const char *name, uint32_t length)
{
    if (vqlbndtype(ctx, name, length) == BIND_REFCURSOR)
        return vqlpricv(ctx, name, length);
    return vqlpriva(ctx, name, length);
}

} // namespace

int vqlpriva(ClientContext *ctx, const char *name, uint32_t length)
{
    /* The name is checked against the declared variables before any text
    ** is built: only the declared name itself goes into the statement. */
    BindVariable *v = vqlbndfind(ctx, name, length);
    if (v == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 552, 2, static_cast<int>(length), name);
        return 0;
    }
    uint64_t n = std::strlen(v->name);
    uint64_t size = 2 * n + 25;
    if (size > UINT32_MAX)
        return 0;
    char *text = static_cast<char *>(vqlaloe(ctx, size));
    if (text == nullptr)
        return 0;
    int written = std::snprintf(text, size, "SELECT :%.*s %.*s FROM SYS.DUAL", static_cast<int>(n), v->name,
                                static_cast<int>(n), v->name);
    int ok = 0;
    if (written > 0)
        ok = vqlsstu(ctx, text, static_cast<uint32_t>(written), STATEMENT_INTERNAL_QUERY, vqlbndxbind, nullptr);
    vqlfre(ctx, text);
    if (!ok)
        return 0;
    emptyLine(ctx);
    return 1;
}

int vqlpricv(ClientContext *ctx, const char *name, uint32_t length)
{
    BindVariable *v = vqlbndfind(ctx, name, length);
    void *cursor = v != nullptr ? v->value : nullptr;
    const char *shown = v != nullptr ? v->name : name;
    if (cursor == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 625, 1, shown);
        return 0;
    }
    CallRequest r{};
    r.opcode = ZOP_RESULT_SET_TO_STMT;
    r.args.resultSetToStmt = {static_cast<ZDXResultSet *>(cursor), static_cast<ZDXError *>(ctx->handles->error)};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        return 0;
    }
    StatementContext statement;
    vqlstmini(ctx, &statement, STATEMENT_OPEN_CURSOR, cursor, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, ctx->set.arraySize);
    if (ctx->set.timing)
        vqltim(ctx, "START");
    ctx->skipRestrictCheck = 1;
    int ok = vqlxeqsql(ctx, &statement);
    if (!ok && statement.kind == STATEMENT_OPEN_CURSOR)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 625, 1, shown);
    if (ctx->set.timing)
        vqltim(ctx, "STOP");
    vqlstmfre(ctx, &statement, 0);
    int result = 1;
    if (ctx->set.statementCache == 0) {
        CallRequest f{};
        f.opcode = ZOP_HANDLE_FREE;
        f.args.handleFree = {cursor, ZDX_HTYPE_STMT};
        int32_t freed = vqlzdx(ctx, &f);
        if (freed != ZDX_SUCCESS) {
            vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, freed);
            result = 0;
        }
    }
    /* The cursor prints once; the next bind allocates a new one. */
    if (v != nullptr)
        v->value = nullptr;
    ctx->skipRestrictCheck = 0;
    ctx->bufferTimingStarted = 0;
    ctx->inputState = 2;
    return result;
}

int vqlpri(ClientContext *ctx, const char *arguments)
{
    if (!vqlsesconnected(ctx->session)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "PRINT");
        return 0;
    }
    const char *p = vqlwsk(ctx, arguments != nullptr ? arguments : "");
    if (*p == '\0') {
        if (ctx->bindVariables == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 568, 0);
            return 1;
        }
        for (BindVariable *v = ctx->bindVariables; v != nullptr;) {
            /* Printing may not change the list, but take the next one first
            ** all the same. */
            BindVariable *next = v->next;
            if (!printOne(ctx, v->name, static_cast<uint32_t>(std::strlen(v->name))))
                return 0;
            v = next;
        }
        return 1;
    }
    for (;;) {
        char *word = nullptr;
        uint32_t length = 0;
        vqltkn(ctx, p, &word, &length, 1);
        if (word == nullptr || (length == 1 && word[0] == ':')) {
            vqlfre(ctx, word);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 549, 0);
            return 0;
        }
        const char *name = word[0] == ':' ? word + 1 : word;
        uint32_t nameLength = word[0] == ':' ? length - 1 : length;
        bool cursor = vqlbndtype(ctx, name, nameLength) == BIND_REFCURSOR;
        int ok = printOne(ctx, name, nameLength);
        vqlfre(ctx, word);
        if (!ok && cursor)
            return 0;
        p = vqlwsk(ctx, p) + length;
        p = vqlwsk(ctx, p);
        if (*p == '\0')
            return ok ? 1 : 0;
    }
}

void vqlpriiap(ClientContext *ctx)
{
    AutoprintList *list = ctx->autoprint;
    if (list == nullptr)
        return;
    vqlfre(ctx, list->text);
    *list = AutoprintList{};
}

int vqlpribap(ClientContext *ctx, const char *name, uint32_t length)
{
    AutoprintList *list = ctx->autoprint;
    if (ctx->set.autoprint != kAutoprintOn || list == nullptr)
        return 1;
    if (list->text == nullptr) {
        list->text = static_cast<char *>(vqlaloe(ctx, kChunk));
        if (list->text == nullptr)
            return 0;
        std::memset(list->text, 0, kChunk);
        std::memcpy(list->text, "PRINT", 5);
        list->length = 5;
        list->capacity = kChunk;
    }
    uint64_t need = static_cast<uint64_t>(list->length) + length + 2;
    if (need > list->capacity) {
        uint64_t capacity = list->capacity;
        while (capacity < need)
            capacity += kChunk;
        char *grown = capacity <= UINT32_MAX ? static_cast<char *>(vqlaloe(ctx, capacity)) : nullptr;
        if (grown == nullptr) {
            vqlpriiap(ctx);
            return 0;
        }
        std::memset(grown, 0, capacity);
        std::memcpy(grown, list->text, list->length);
        vqlfre(ctx, list->text);
        list->text = grown;
        list->capacity = static_cast<uint32_t>(capacity);
    }
    list->text[list->length++] = ' ';
    std::memcpy(list->text + list->length, name, length);
    list->length += length;
    list->text[list->length] = '\0';
    return 1;
}

int vqlpriap(ClientContext *ctx)
{
    AutoprintList *list = ctx->autoprint;
    if (ctx->set.autoprint != kAutoprintOn || list == nullptr || list->length <= 5)
        return 1;
    ctx->set.autoprint = kAutoprintRunning;
    /* The command runs from a copy: its own binds rebuild the list. */
    char *line = static_cast<char *>(vqlaloe(ctx, static_cast<uint64_t>(list->length) + 1));
    if (line != nullptr) {
        std::memcpy(line, list->text, static_cast<size_t>(list->length) + 1);
        vqlcmd(ctx, line);
        vqlfre(ctx, line);
    }
    ctx->set.autoprint = kAutoprintOn;
    vqlpriiap(ctx);
    return 1;
}
