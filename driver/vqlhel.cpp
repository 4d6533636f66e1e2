/*
** HELP and "?": the help texts are rows of the server's table SYSTEM.HELP,
** one line each, found by topic.  Each word typed becomes a prefix in upper
** case, so HELP SET LINE finds the topics that begin "SET" and go on with a
** word beginning "LINE"; HELP alone asks for the topic HELP.  The pattern
** reaches the server as a bound value.  The rows print on the help channel
** with TAB off, pausing between pages as reports do.
*/
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "driver/vqldrvi.h"
#include "driver/vqlsmall.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr char kHelpQuery[] = "SELECT INFO FROM SYSTEM.HELP WHERE UPPER(TOPIC) LIKE :1 ORDER BY TOPIC,SEQ";
constexpr uint64_t kInfoSize = 100;

/* What HELP hands its three callbacks. */
struct HelpFetchState {
    const char *topic;
    uint32_t topicLength;
    char *info;
    uint64_t infoSize;
    uint32_t infoLength;
    int16_t indicator;
    uint32_t rows;
    uint32_t savedTab;
};

void openPreformatted(ClientContext *ctx)
{
    if (vqlhtmon(ctx) && !ctx->markup->preOpen)
        vqlhtm(ctx, HTML_TAG_PRE);
}

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

/* A callback's call failed: its code goes to SQLCODE. */
int callFailed(ClientContext *ctx, int32_t status)
{
    ctx->sqlcode = vqlpoegen(ctx, ctx->handles->error, ZDX_HTYPE_ERROR, status, 1);
    return 0;
}

int bindTopic(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *state = static_cast<HelpFetchState *>(argument);
    if (statement == nullptr || state == nullptr)
        return 0;
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_POS2;
    r.args.bindByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                         &bind,
                         userError(ctx),
                         1,
                         const_cast<char *>(state->topic),
                         static_cast<int64_t>(state->topicLength),
                         ZDX_EXT_VARCHAR2,
                         nullptr,
                         nullptr,
                         nullptr,
                         0,
                         nullptr,
                         0};
    int32_t status = vqlzdx(ctx, &r);
    return status == ZDX_SUCCESS ? 1 : callFailed(ctx, status);
}

int defineInfo(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *state = static_cast<HelpFetchState *>(argument);
    if (statement == nullptr || state == nullptr)
        return 0;
    ZDXDefine *define = nullptr;
    CallRequest r{};
    r.opcode = ZOP_DEFINE_BY_POS2;
    r.args.defineByPos2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                           &define,
                           userError(ctx),
                           1,
                           state->info,
                           static_cast<int64_t>(state->infoSize),
                           ZDX_EXT_VARCHAR2,
                           &state->indicator,
                           &state->infoLength,
                           nullptr,
                           0};
    int32_t status = vqlzdx(ctx, &r);
    return status == ZDX_SUCCESS ? 1 : callFailed(ctx, status);
}

/* The pattern of the words of the text, or "HELP" for none: each word in
** upper case with "%" after it, the words joined by one blank.  It is made
** as long as the words need (a word adds two bytes to its own length), so
** no command line can overrun it.  Null when memory is short. */
char *topicPattern(ClientContext *ctx, const char *text, uint32_t *length)
{
    size_t need = 0;
    for (const char *p = vqlwsk(ctx, text); *p != '\0'; p = vqlwsk(ctx, vqlwfi(ctx, p)))
        need += static_cast<size_t>(vqlwfi(ctx, p) - p) + 2;
    if (need == 0) {
        static constexpr char kDefault[] = "HELP";
        auto *pattern = static_cast<char *>(vqlaloe(ctx, sizeof kDefault));
        if (pattern != nullptr)
            std::memcpy(pattern, kDefault, sizeof kDefault);
        *length = sizeof kDefault - 1;
        return pattern;
    }
    auto *pattern = static_cast<char *>(vqlaloe(ctx, need));
    if (pattern == nullptr)
        return nullptr;
    size_t out = 0;
    for (const char *p = vqlwsk(ctx, text); *p != '\0'; p = vqlwsk(ctx, vqlwfi(ctx, p))) {
        size_t n = static_cast<size_t>(vqlwfi(ctx, p) - p);
        if (out != 0)
            pattern[out++] = ' ';
        std::memcpy(pattern + out, p, n);
        out += n;
        pattern[out++] = '%';
    }
    pattern[out] = '\0';
    if (!vqlcca(ctx, pattern, static_cast<uint32_t>(out), CASE_UPPER)) {
        vqlfre(ctx, pattern);
        return nullptr;
    }
    *length = static_cast<uint32_t>(out);
    return pattern;
}

/* TAB and the preformatted block as they were before HELP. */
void finish(ClientContext *ctx, const HelpFetchState &state)
{
    ctx->set.tab = state.savedTab;
    if (vqlhtmon(ctx) && ctx->markup->preOpen)
        vqlhtmend(ctx, HTML_TAG_PRE);
}

} // namespace

int svqlhel(OsContext *)
{
    return 0;
}

int vqlhelf(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *state = static_cast<HelpFetchState *>(argument);
    if (statement == nullptr || state == nullptr)
        return 0;
    ctx->set.tab = 0;
    openPreformatted(ctx);
    if (vqlsasinterrupted(ctx))
        return 0;
    state->rows += 1;
    if (ctx->set.pageSize != 0 && state->rows % ctx->set.pageSize == 0)
        vqlpau(ctx);
    /* An empty line of the text is NULL in the table. */
    if (state->indicator == -1 || state->infoLength == 0)
        vqlfmt(ctx, CHANNEL_HELP, "\n");
    else
        vqlfmt(ctx, CHANNEL_HELP, "%.*s\n", static_cast<int>(state->infoLength), state->info);
    return 1;
}

int vqlhel(ClientContext *ctx, const char *text)
{
    if (svqlhel(ctx->os) != 0)
        return 1;
    if (!vqlsesconnected(ctx->session) || ctx->handles == nullptr) {
        for (uint32_t number : {1550u, 1551u, 1552u, 1553u})
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, number, 0);
        return 0;
    }
    uint32_t topicLength = 0;
    char *topic = topicPattern(ctx, text != nullptr ? text : "", &topicLength);
    if (topic == nullptr)
        return 0;
    char info[kInfoSize];
    HelpFetchState state{topic, topicLength, info, kInfoSize, 0, 0, 0, ctx->set.tab};
    int32_t code = 0;
    int ran = vqlssti(ctx, kHelpQuery, static_cast<uint32_t>(sizeof kHelpQuery), STATEMENT_INTERNAL_QUERY, bindTopic,
                      &state, defineInfo, &state, vqlhelf, &state, 1, &code, 1);
    vqlfre(ctx, topic);
    if (!ran && !vqlsasinterrupted(ctx)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 171, 0);
        finish(ctx, state);
        return 0;
    }
    openPreformatted(ctx);
    if (state.rows == 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 172, 0);
    else
        vqlfmt(ctx, CHANNEL_HELP, "\n");
    finish(ctx, state);
    return 1;
}
