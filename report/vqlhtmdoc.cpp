/*
** HTML documents: the prologue (html, head, meta tags, the HEAD text or the
** built-in style sheet and title, body) and the beginning and end of the
** document on the standard output (-M, ended at exit) and in a spool file
** (begun when the file opens under SET MARKUP HTML SPOOL ON, ended when
** spooling stops).  Every element a document opens is closed again, so the
** documents stay well formed.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "vqlspool.h"

namespace {

constexpr uint8_t kHtmlOn = 0x1, kStdoutBegun = 0x2, kSpoolBegun = 0x4;

/* Written when the HEAD text is empty. */
constexpr const char *kStyleSheet[] = {
    "body {font:10pt Arial,Helvetica,sans-serif;",
    "color:black; background:White;}",
    "p {font:10pt Arial,Helvetica,sans-serif;",
    "color:black; background:White;}",
    "table,tr,td {font:10pt Arial,Helvetica,sans-serif;",
    "color:Black; background:#f7f7e7;",
    "padding:0px 0px 0px 0px; margin:0px 0px 0px 0px;}",
    "th {font:bold 10pt Arial,Helvetica,sans-serif;",
    "color:#336699; background:#cccc99; padding:0px 0px 0px 0px;}",
    "h1 {font:16pt Arial,Helvetica,Geneva,sans-serif;",
    "color:#336699; background-color:White;",
    "border-bottom:1px solid #cccc99;",
    "margin-top:0pt; margin-bottom:0pt;",
    "padding:0px 0px 0px 0px;}",
    "h2 {font:bold 10pt Arial,Helvetica,Geneva,sans-serif;",
    "color:#336699; background-color:White;",
    "margin-top:4pt; margin-bottom:0pt;}",
    "a {font:9pt Arial,Helvetica,sans-serif;",
    "color:#663300; background:#ffffff;",
    "margin-top:0pt; margin-bottom:0pt; vertical-align:top;}",
};

bool beginContext(const HtmlMarkupState *m)
{
    return (m->spoolOption && !(m->markupFlags & kSpoolBegun)) || (m->stdoutBegin && !(m->markupFlags & kStdoutBegun));
}

bool charsetKnown(const ClientContext *ctx)
{
    return ctx->nlsLanguage != nullptr && ctx->nlsLanguage->charset != nullptr &&
           ctx->nlsLanguage->charset->htmlName != nullptr && ctx->nlsLanguage->charset->htmlName[0] != '\0';
}

/* A text of the document itself: written with entity mapping suspended. */
void writeRaw(ClientContext *ctx, HtmlMarkupState *m, const char *text)
{
    uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    vqlhtmwrite(ctx, text, 1);
    m->entmapOn = entmap;
}

/* While a document's text goes to the spool file only: TERMOUT off and the
** input treated as a script level, both put back afterwards. */
struct SpoolOnly {
    ClientContext *ctx;
    uint32_t termOut;
    int32_t scriptDepth;
    explicit SpoolOnly(ClientContext *c) : ctx(c), termOut(c->set.termOut), scriptDepth(c->scriptDepth)
    {
        ctx->set.termOut = 0;
        ctx->scriptDepth = 0;
    }
    ~SpoolOnly()
    {
        ctx->set.termOut = termOut;
        ctx->scriptDepth = scriptDepth;
    }
    SpoolOnly(const SpoolOnly &) = delete;
    SpoolOnly &operator=(const SpoolOnly &) = delete;
};

/* The end tags of what a document still has open: pre, body, html. */
void closeDocument(ClientContext *ctx, HtmlMarkupState *m)
{
    if (m->preOpen)
        vqlhtmend(ctx, HTML_TAG_PRE);
    if (m->bodyOpen)
        vqlhtmend(ctx, HTML_TAG_BODY);
    if (m->htmlOpen)
        vqlhtmend(ctx, HTML_TAG_HTML);
}

} // namespace

void vqlhtmprttag(ClientContext *ctx, HtmlMarkupState *m)
{
    if (m == nullptr)
        return;
    bool begin = beginContext(m);
    if (!m->htmlOpen)
        vqlhtm(ctx, HTML_TAG_HTML);
    if (!m->headOpen)
        vqlhtm(ctx, HTML_TAG_HEAD);
    if (charsetKnown(ctx))
        vqlhtm(ctx, HTML_TAG_META);
    vqlhtm(ctx, HTML_TAG_META_NAME);
    if (m->headText != nullptr && m->headText[0] != '\0') {
        if (begin)
            writeRaw(ctx, m, m->headText);
    } else {
        vqlhtm(ctx, HTML_TAG_STYLE);
        if (begin)
            for (const char *line : kStyleSheet)
                writeRaw(ctx, m, line);
        vqlhtmend(ctx, HTML_TAG_STYLE);
        vqlhtm(ctx, HTML_TAG_TITLE);
        if (begin) {
            char *title = vqlerrg(ctx, FACILITY_QU2, 744);
            uint8_t entmap = m->entmapOn;
            m->entmapOn = 0;
            vqlfmt(ctx, CHANNEL_OUTPUT, "%s%s\n", "Quillet", title != nullptr ? title : "");
            m->entmapOn = entmap;
            vqlfre(ctx, title);
        }
        vqlhtmend(ctx, HTML_TAG_TITLE);
    }
    if (m->headOpen)
        vqlhtmend(ctx, HTML_TAG_HEAD);
    if (!m->bodyOpen)
        vqlhtm(ctx, HTML_TAG_BODY);
}

void vqlhtmosbeg(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr)
        return;
    m->stdoutBegin = 1;
    vqlhtmprttag(ctx, m);
    if (ctx->set.trimSpool)
        ctx->printedLength = 2;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    m->markupFlags |= kStdoutBegun;
}

void vqlhtmspbeg(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || !vqlhtmon(ctx) || !m->spoolOption || (m->markupFlags & kSpoolBegun) || !vqlspoon(ctx))
        return;
    SpoolOnly spoolOnly(ctx);
    uint8_t preOpen = m->preOpen;
    if (m->markupFlags & kStdoutBegun) {
        /* The spool file gets an html and a body element of its own. */
        m->htmlOpen = 0;
        m->bodyOpen = 0;
        m->preOpen = 0;
    }
    vqlhtmprttag(ctx, m);
    m->preOpen = preOpen;
    m->markupFlags |= kSpoolBegun;
}

void vqlhtmspend(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || !(m->markupFlags & kSpoolBegun))
        return;
    SpoolOnly spoolOnly(ctx);
    bool htmlWasOff = !(m->markupFlags & kHtmlOn);
    uint8_t spoolOption = m->spoolOption;
    uint8_t preOpen = m->preOpen;
    m->markupFlags |= kHtmlOn;
    m->spoolOption = 1;
    closeDocument(ctx, m);
    m->spoolOption = spoolOption;
    m->markupFlags &= static_cast<uint8_t>(~kSpoolBegun);
    if (htmlWasOff)
        m->markupFlags &= static_cast<uint8_t>(~kHtmlOn);
    if (m->markupFlags & kStdoutBegun) {
        /* The standard-output document goes on, with what it had open. */
        m->htmlOpen = 1;
        m->bodyOpen = 1;
        m->preOpen = preOpen;
    }
}

void vqlhtmstdend(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || !(m->markupFlags & kStdoutBegun))
        return;
    bool htmlWasOff = !(m->markupFlags & kHtmlOn);
    m->markupFlags |= kHtmlOn;
    closeDocument(ctx, m);
    m->markupFlags &= static_cast<uint8_t>(~kStdoutBegun);
    if (htmlWasOff)
        m->markupFlags &= static_cast<uint8_t>(~kHtmlOn);
}
