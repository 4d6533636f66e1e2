/*
** LINESIZE and PAGESIZE WINDOW: the size of the terminal on standard input
** becomes PAGESIZE (rows) and LINESIZE (columns), and the line buffer is
** refitted when the new width no longer fits it.  The window-size flag that
** WINDOW sets stays until SET LINESIZE n or a size that cannot be read.
*/
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "vqlos.h"
#include "state/vqlset.h"
#include "foundation/vqlstr.h"

int svqlsetat(OsContext *os)
{
    if (os == nullptr || os->context == nullptr)
        return 0;
    ClientContext *ctx = os->context;

    struct winsize size {};
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
        ctx->windowSize = 0;
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5009, 0);
        return 0;
    }
    /* The option table's ranges hold for these values as for typed ones. */
    uint32_t rows = size.ws_row > 50000 ? 50000u : size.ws_row;
    uint32_t columns = size.ws_col > 32767 ? 32767u : size.ws_col;
    if (rows == ctx->set.pageSize && columns == ctx->set.lineSize)
        return 1;
    ctx->set.pageSize = rows;
    ctx->set.lineSize = columns;
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t bytes = columns;
    if (znls::nlsIsMultiByte(lang))
        bytes *= static_cast<uint32_t>(znls::nlsCharsetMaxWidth(lang));
    ctx->lineBufferSize = bytes;
    ctx->printedLength = bytes;
    /* The work buffer is sized from lineBufferSize; refit it when the new
    ** width no longer fits. */
    if (ctx->formatBufferSize < uint64_t{bytes} * 2 + 1 && !vqlfmtibuf(ctx))
        return 0;
    return 1;
}
