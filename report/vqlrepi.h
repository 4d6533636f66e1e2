/*
** Small tests the report writer's modules share: the output mode, the
** character set, the interrupt and the AUTOTRACE row suppression.
*/
#ifndef VQLREPI_H
#define VQLREPI_H

#include "admin/vqladm.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

inline bool vqlrepHtmlOn(const ClientContext *ctx)
{
    return ctx->markup != nullptr && (ctx->markup->markupFlags & 1);
}

/* HTML markup on, PREFORMAT off and CSV off: rows are table rows. */
inline bool vqlrepHtmlTable(const ClientContext *ctx)
{
    return vqlrepHtmlOn(ctx) && !ctx->markup->preformatOn && !ctx->csvMarkup;
}

inline bool vqlrepSingleByte(const ClientContext *ctx)
{
    return !vqlnlsmultibyte(ctx);
}

inline bool vqlrepInterrupted(const ClientContext *ctx)
{
    return ctx->interruptFlag != nullptr && ctx->interruptFlag->flag != 0;
}

/* AUTOTRACE TRACEONLY reports no rows. */
inline bool vqlrepTraceOnly(const ClientContext *ctx)
{
    return ctx->autotrace != nullptr && (ctx->autotrace->mode & AUTOTRACE_TRACEONLY);
}

inline bool vqlrepTitleOn(const TitleRecord *t)
{
    return t != nullptr && t->titleOn;
}

#endif
