/*
** Break processing, the COMPUTE accumulation and the title interpreter as
** the query report calls them.  STAND-IN: BREAK, COMPUTE and the title
** commands are not built yet, so no break fires, no summary is counted and
** an item-form title prints nothing.  The break check still does what the
** rest of the report relies on: after it the first row is no longer to
** come, so OLD_VALUE variables follow the rows from then on.
*/
#include "report/vqlqry.h"
#include "vqlctx.h"

int vqlbre(ClientContext *ctx, StatementContext *)
{
    ctx->reportState &= static_cast<uint8_t>(~REPORT_FIRST_ROW);
    return 1;
}

int vqlcal(ClientContext *, int) { return 1; }

int vqlprt(ClientContext *, const char *, StatementContext *) { return 1; }
