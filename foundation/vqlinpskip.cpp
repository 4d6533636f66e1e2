/*
** Passing over the rest of a line too long for its reader (vqlinpskip).  The
** rest is read and dropped in pieces, never returned, so no part of a long
** line can run as a line of its own.  A source that gives no line that fits
** within INPUT_UNFIT_RUN_LIMIT bytes is given up with one message: reading
** it further would go on for ever (/dev/zero) and yield nothing but errors.
*/
#include "foundation/vqlinp.h"

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "state/vqlhis.h"
#include "driver/vqldrvi.h"

namespace {

constexpr uint32_t kPieceSize = 16384;

} // namespace

int vqlinpskip(ClientContext *ctx, void *file, uint64_t *run, uint32_t *status)
{
    char piece[kPieceSize];
    *status = INPUT_STATUS_NONE;
    /* A piece that ends in a newline would be a whole line to the history. */
    vqlhissuspend(ctx, 1);
    int result = INPUT_SKIP_END;
    for (;;) {
        if (*run >= INPUT_UNFIT_RUN_LIMIT) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 427, 1, static_cast<int>(INPUT_UNFIT_RUN_LIMIT));
            result = INPUT_SKIP_GIVEN_UP;
            break;
        }
        if (vqlsasinterrupted(ctx))
            break;
        uint32_t length = 0;
        int failed = vqlinp(ctx, piece, sizeof piece, &length, nullptr, 0, INPUT_MODE_LINE, file, status);
        *run += length;
        if (!failed) {
            result = INPUT_SKIP_LINE_END;
            break;
        }
        /* An input callback that reports a cut piece of nothing would
        ** otherwise hold the loop without moving the run on. */
        if (*status != INPUT_STATUS_NO_NEWLINE || length == 0)
            break;
    }
    vqlhissuspend(ctx, 0);
    return result;
}
