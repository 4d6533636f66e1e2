/*
** The HTML markup state of an instance: creation with the default markup
** settings, and release.  The tag writer and the document begin/end come with
** the markup writer.
*/
#include <cstring>

#include "vqlctx.h"
#include "vqlrpt.h"

namespace {

constexpr const char *kDefaultHead =
    "<style type='text/css'> body {font:10pt Arial,Helvetica,sans-serif; color:black; background:White;} "
    "p {font:10pt Arial,Helvetica,sans-serif; color:black; background:White;} "
    "table,tr,td {font:10pt Arial,Helvetica,sans-serif; color:Black; background:#f7f7e7; padding:0px 0px 0px 0px; "
    "margin:0px 0px 0px 0px;} th {font:bold 10pt Arial,Helvetica,sans-serif; color:#336699; background:#cccc99; "
    "padding:0px 0px 0px 0px;} h1 {font:16pt Arial,Helvetica,Geneva,sans-serif; color:#336699; "
    "background-color:White; border-bottom:1px solid #cccc99; margin-top:0pt; margin-bottom:0pt; "
    "padding:0px 0px 0px 0px;-\n} h2 {font:bold 10pt Arial,Helvetica,Geneva,sans-serif; color:#336699; "
    "background-color:White; margin-top:4pt; margin-bottom:0pt;} a {font:9pt Arial,Helvetica,sans-serif; "
    "color:#663300; background:#ffffff; margin-top:0pt; margin-bottom:0pt; vertical-align:top;}</style>"
    "<title>Quillet Report</title>";
constexpr const char *kDefaultTable = "border='1' width='90%' align='center' summary='Script output'";

char *copyText(ClientContext *ctx, const char *text)
{
    size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

/* STAND-IN: SET MARKUP is not built yet.  The default texts are stored as
** the SET command "MARKUP HTML HEAD ... BODY '' TABLE ..." will store them
** (HTML itself stays off). */
bool applyDefaultMarkup(ClientContext *ctx, HtmlMarkupState *state)
{
    state->headText = copyText(ctx, kDefaultHead);
    state->bodyText = copyText(ctx, "");
    state->tableText = copyText(ctx, kDefaultTable);
    return state->headText != nullptr && state->bodyText != nullptr && state->tableText != nullptr;
}

} // namespace

HtmlMarkupState *vqlhtmini(ClientContext *ctx)
{
    auto *state = static_cast<HtmlMarkupState *>(vqlaloe(ctx, sizeof(HtmlMarkupState)));
    if (state == nullptr)
        return nullptr;
    std::memset(state, 0, sizeof *state);
    state->entmapOn = 1;
    state->htmlHeadingsDue = 1;
    ctx->markup = state;
    if (!applyDefaultMarkup(ctx, state)) {
        vqlhtmfre(ctx, state);
        ctx->markup = nullptr;
        return nullptr;
    }
    return state;
}

void vqlhtmfre(ClientContext *ctx, HtmlMarkupState *state)
{
    if (state == nullptr)
        return;
    vqlfre(ctx, state->headText);
    vqlfre(ctx, state->bodyText);
    vqlfre(ctx, state->tableText);
    vqlfre(ctx, state->rowBuffer);
    vqlfre(ctx, state->generatorText);
    vqlfre(ctx, state);
}

/* STAND-IN: the markup writer is not built yet, so no document is ever begun
** on the standard output and there is nothing to close. */
void vqlhtmstdend(ClientContext *) {}
