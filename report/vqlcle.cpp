/*
** CLEAR.  STAND-IN: BREAK, COMPUTE and the rest of CLEAR are not built yet.
** Only the COLUMNS keyword is acted on (every COLUMN and ATTRIBUTE record is
** removed, without the confirmation), so that the teardown's CLEAR COLUMNS
** releases the records; any other text changes nothing.
*/
#include "foundation/vqlkwd.h"
#include "report/vqlcol.h"
#include "report/vqlrpt.h"

namespace {

struct ClearKeyword {
    const char *keyword;
    uint32_t minimum;
};

constexpr ClearKeyword kClearKeywords[] = {
    {"columns", 3},
    {nullptr, 0},
};

} // namespace

int vqlcle(ClientContext *ctx, const char *text)
{
    uint32_t used = 0;
    if (vqlkwd(ctx, text, kClearKeywords, &used) == 1)
        vqlcolclr(ctx);
    return 1;
}
