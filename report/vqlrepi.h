/*
** Small tests the report writer's modules share: the HTML table mode, the
** character set and the AUTOTRACE row suppression.
*/
#ifndef VQLREPI_H
#define VQLREPI_H

#include <cstdint>
#include <cstring>

#include "admin/vqladm.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

/* HTML markup on, PREFORMAT off and CSV off: rows are table rows. */
inline bool vqlrepHtmlTable(const ClientContext *ctx)
{
    return vqlhtmout(ctx) && !ctx->markup->preformatOn;
}

inline bool vqlrepSingleByte(const ClientContext *ctx)
{
    return !vqlnlsmultibyte(ctx);
}

/* AUTOTRACE TRACEONLY reports no rows, except those of its own plan. */
inline bool vqlrepTraceOnly(const ClientContext *ctx)
{
    return vqlatisuppress(ctx) != 0;
}

inline bool vqlrepTitleOn(const TitleRecord *t)
{
    return t != nullptr && t->titleOn;
}

/* The end of the run of ASCII bytes of text[from, limit) (with `newline`
** also stopped by a line feed): the first position that ends it, or limit.
** Values are mostly ASCII, so the run is measured eight bytes at a time. */
inline uint32_t vqlrepAsciiRun(const char *text, uint32_t from, uint32_t limit, bool newline)
{
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    uint32_t k = from;
    while (k + 8 <= limit) {
        uint64_t w;
        std::memcpy(&w, text + k, sizeof w);
        uint64_t stop = w;
        if (newline) {
            const uint64_t lf = w ^ (0x0A * kOnes);
            stop |= (lf - kOnes) & ~lf;
        }
        if (stop & kHigh)
            break;
        k += 8;
    }
    while (k < limit && static_cast<unsigned char>(text[k]) < 0x80 && !(newline && text[k] == '\n'))
        ++k;
    return k;
}

#endif
