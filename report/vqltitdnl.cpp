/*
** The check of a title item list when a title command stores it.
**
** STAND-IN: the title interpreter is not built yet.  Until it is, a list is
** accepted when each of its items reads as a string operand (so an
** unterminated or over-long text is refused with the string reader's
** message) and counts as one line; the items are not interpreted.  The
** interpreter's check mode replaces this file.
*/
#include "foundation/vqlstr.h"
#include "report/vqltit.h"

namespace {

constexpr uint32_t kItemSize = 241;

} // namespace

int vqldnl(ClientContext *ctx, const char *text)
{
    int items = 0;
    const char *p = text;
    for (;;) {
        p = vqlwsk(ctx, p);
        while (*p == ',')
            p = vqlwsk(ctx, p + 1);
        if (*p == '\0')
            break;
        char item[kItemSize];
        int ok = 0;
        const char *next = vqlstr2(ctx, item, sizeof item, p, &ok);
        if (!ok)
            return 0;
        if (next == p)
            break;
        p = next;
        ++items;
    }
    return items > 0 ? 1 : 0;
}
