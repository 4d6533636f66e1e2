/*
** REPHEADER and REPFOOTER: the text printed once at the start and at the end
** of a report, always an item list.  PAGE before the list gives the text a
** page of its own.
*/
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqltit.h"
#include "state/vqlsho.h"
#include "vqlctx.h"

// Serves both commands, which differ only in the record passed in. A lone switch word changes
// titleOn and keeps the stored text; anything else is trimmed, copied, checked by vqldnl and
// handed to vqltitstore, which frees the previous text. With CSV markup on, nothing changes and
// the result is 1.
int vqlrti(ClientContext *ctx, TitleRecord *record, const char *text)
{
    if (ctx->csvMarkup != 0)
        return 1;
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0')
        return vqlsho(ctx, ctx->commandName);
    // Matches only when the word is all that remains, so "off" followed by more text is read as an
    // item list.
    if (vqltitis(ctx, p, "off")) {
        record->titleOn = 0;
        return 1;
    }
    if (vqltitis(ctx, p, "on")) {
        record->titleOn = 1;
        return 1;
    }
    if (vqllbscmp(ctx, p, "page")) {
        record->titleOn = 1;
        record->pageMode = 1;
        p = vqlwsk(ctx, p + std::strlen("page"));
    } else {
        // A list without PAGE drops the page mode an earlier one set.
        record->pageMode = 0;
    }

    size_t length = std::strlen(p);
    while (length > 0 && (p[length - 1] == ' ' || p[length - 1] == '\t' || p[length - 1] == '\n' ||
                          p[length - 1] == '\r'))
        --length;
    auto *copy = static_cast<char *>(vqlalo(ctx, length + 1));
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 328, 0);
        return 0;
    }
    std::memcpy(copy, p, length);
    copy[length] = '\0';
    int lines = vqldnl(ctx, copy);
    if (lines <= 0) {
        vqlfre(ctx, copy);
        return 0;
    }
    // vqltitstore frees the copy itself when it refuses the length, so freeing it here would free
    // it twice.
    if (!vqltitstore(ctx, record, copy, length))
        return 0;
    record->lineCount = static_cast<uint32_t>(lines);
    record->titleOn = 1;
    return 1;
}

int vqlrtih(ClientContext *ctx, const char *text) { return vqlrti(ctx, ctx->repheader, text); }

int vqlrtif(ClientContext *ctx, const char *text) { return vqlrti(ctx, ctx->repfooter, text); }
