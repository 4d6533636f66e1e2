/*
** DOCUMENT: a block of notes ended by a line holding "#" alone.  The lines
** are read and dropped; the DOCUMENT setting decides whether they are echoed.
*/
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "driver/vqlini.h"
#include "driver/vqldrvi.h"

namespace {

constexpr uint32_t kBlockLineSize = 5001;

} // namespace

int vqldoc(ClientContext *ctx, const char *)
{
    uint32_t keptEcho = ctx->set.echo;
    ctx->set.echo = ctx->set.document;
    char line[kBlockLineSize];
    while (!vqlsasinterrupted(ctx)) {
        int got = vqlnli(ctx, "DOC>", line, sizeof line, 1);
        if (got == NLI_END) {
            vqlcex(ctx, 0);
            break;
        }
        if (got == NLI_INTERRUPT)
            break;
        if (got == NLI_LINE && std::strcmp(line, "#") == 0)
            break;
    }
    ctx->set.echo = keptEcho;
    return 1;
}
