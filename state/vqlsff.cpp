/*
** The FLAGGER statement: the level SET FLAGGER chose, sent to the server as
** an ALTER SESSION.  Without a session nothing is sent; CONNECT sends the
** level to the new session instead.
*/
#include <cstdio>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlpoe.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "state/vqlset.h"

int vqlsff(ClientContext *ctx, uint32_t level)
{
    static constexpr const char *kLevels[] = {"Off", "Entry", "Intermediate", "Full"};
    if (level > 3) {
        vqlieri(ctx, 2052, 1, 1, level);
        return 0;
    }
    if (!vqlsesconnected(ctx->session))
        return 0;
    char text[48];
    int length = std::snprintf(text, sizeof text, "alter session set flagger = %s", kLevels[level]);
    return vqlsstu(ctx, text, static_cast<uint32_t>(length), STATEMENT_INTERNAL, nullptr, nullptr);
}
