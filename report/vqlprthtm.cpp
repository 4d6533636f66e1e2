/*
** The HTML title row: in HTML table mode a title line is one table row of
** three cells (left, center, right) inside a title table of its own, and
** the segments a line did not use show a non-breaking space.  Blank lines
** owed by SKIP become rows of three such cells.
*/
#include "report/vqlprtblk.h"
#include "report/vqlrepi.h"
#include "report/vqlrpt.h"

namespace {

/* Prints a segment's text (cut at length) as the content of one cell. */
void segmentCell(ClientContext *ctx, StatementContext *statement, char *text, uint32_t length, bool center)
{
    HtmlMarkupState *m = ctx->markup;
    if (!m->cellOpen)
        vqlhtm(ctx, HTML_TAG_TD);
    if (center)
        vqlhtm(ctx, HTML_TAG_CENTER);
    const char saved = text[length];
    text[length] = '\0';
    if (ctx->set.trimSpool)
        ctx->printedLength = length;
    vqlqpl(ctx, statement, text, 1);
    text[length] = saved;
    if (center)
        vqlhtmend(ctx, HTML_TAG_CENTER);
    vqlhtmend(ctx, HTML_TAG_TD);
}

/* The left text ends with its last non-blank byte; the rest of the buffer
** is the blank line the segment was built on. */
uint32_t leftLength(const TitlePrintBlock *b)
{
    uint32_t n = b->limit;
    while (n > 0 && (b->leftText[n - 1] == ' ' || b->leftText[n - 1] == '\0'))
        --n;
    return n;
}

} // namespace

void vqlprttdtag(ClientContext *ctx, TitlePrintBlock *b, uint32_t lineEnds, StatementContext *statement)
{
    HtmlMarkupState *m = ctx->markup;
    const bool running = (ctx->reportState & REPORT_RUNNING) != 0;
    const uint32_t heading = ctx->set.heading;
    if (!running)
        ctx->set.heading = 0;
    ctx->headingsDue = 0;
    if (!m->rowOpen)
        vqlhtm(ctx, HTML_TAG_TR);
    if (!m->cellOpen)
        vqlhtm(ctx, HTML_TAG_TD);
    /* A line of texts alone marks no segment; its text is shown in the left
    ** cell, where plain output shows it from the left margin. */
    const bool leftUsed = b->leftUsed || (!b->centerUsed && !b->rightUsed && b->lineHasText);
    if (leftUsed || b->centerUsed || b->rightUsed) {
        if (leftUsed)
            segmentCell(ctx, statement, b->leftText, leftLength(b), false);
        else
            vqlhtmtdnbsp(ctx, 1);
        if (b->centerUsed)
            segmentCell(ctx, statement, b->centerText, b->centerLength, true);
        else
            vqlhtmtdnbsp(ctx, 1);
        if (b->rightUsed)
            segmentCell(ctx, statement, b->rightText, b->rightLength, false);
        else
            vqlhtmtdnbsp(ctx, 1);
    }
    if (m->cellOpen)
        vqlhtmend(ctx, HTML_TAG_TD);
    vqlhtmend(ctx, HTML_TAG_TR);
    vqlpcbrst(ctx, b);
    for (uint32_t i = 2; i < lineEnds; ++i) {
        vqlhtm(ctx, HTML_TAG_TR);
        vqlhtmtdnbsp(ctx, 3);
        vqlhtmend(ctx, HTML_TAG_TR);
    }
    if (!running)
        ctx->set.heading = heading;
}

void vqlprthtmbeg(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m->tableOpen) {
        vqlhtmend(ctx, HTML_TAG_TABLE);
        vqlhtmClropt(ctx, m);
        m->htmlHeadingsDue = 1;
    }
    vqlhtm(ctx, HTML_TAG_P);
    m->titleTable = 1;
    vqlhtm(ctx, HTML_TAG_TABLE);
}

void vqlprthtmend(ClientContext *ctx, int ok)
{
    HtmlMarkupState *m = ctx->markup;
    vqlhtmend(ctx, HTML_TAG_TABLE);
    m->titleTable = 0;
    vqlhtmClropt(ctx, m);
    m->htmlHeadingsDue = 1;
    if (!ok) {
        vqlhtm(ctx, HTML_TAG_P);
        vqlhtm(ctx, HTML_TAG_P);
    }
    vqlhtm(ctx, HTML_TAG_TABLE);
}
