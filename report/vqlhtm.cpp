/*
** The HTML markup state of an instance: creation with the default markup
** settings and release, the tag writer with its open flags, and the entity
** mapping of text.  The document prologue and the begin/end of documents come
** with the rest of the markup writer.
*/
#include <cstdio>
#include <cstring>
#include <iterator>

#include "vqlctx.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"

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

struct TagText {
    const char *open;
    const char *close;
    uint8_t HtmlMarkupState::*flag; /* the open flag, or null */
};

constexpr TagText kTags[] = {
    {"<html>\n", "</html>\n", &HtmlMarkupState::htmlOpen},
    {"<head>\n", "</head>\n", &HtmlMarkupState::headOpen},
    {"<title>\n", "</title>\n", nullptr},
    {"<body%s%s>\n", "</body>\n", &HtmlMarkupState::bodyOpen},
    {"<pre>\n", "</pre>\n", &HtmlMarkupState::preOpen},
    {"<br>\n", "</br>\n", nullptr},
    {"<b>\n", "</b>\n", nullptr},
    {"<tr>\n", "</tr>\n", &HtmlMarkupState::rowOpen},
    {"<th>\n", "</th>\n", &HtmlMarkupState::headerCellOpen},
    {"<td>\n", "</td>\n", &HtmlMarkupState::cellOpen},
    {"<table%s%s>\n", "</table>\n", &HtmlMarkupState::tableOpen},
    {"<meta%s%s%s>\n", "</meta>\n", nullptr},
    {"<meta name=%s%s%s>\n", "</meta>\n", nullptr},
    {"<p>\n", "</p>\n", nullptr},
    {"<center>\n", "</center>\n", nullptr},
    {"<td align=\"right\">\n", "</td>\n", &HtmlMarkupState::cellOpen},
    {"<th scope=\"col\">\n", "</th>\n", &HtmlMarkupState::headerCellOpen},
    {"<style type=\"text/css\">\n", "</style>\n", nullptr},
};

bool htmlOn(const HtmlMarkupState *m)
{
    return m != nullptr && (m->markupFlags & 1);
}

/* A document is being begun: the prologue's attribute texts are written only then. */
bool beginContext(const HtmlMarkupState *m)
{
    return (m->spoolOption && !(m->markupFlags & 4)) || (m->stdoutBegin && !(m->markupFlags & 2));
}

/* Writes one fixed text with entity mapping suspended, keeping printedLength. */
void writeTag(ClientContext *ctx, HtmlMarkupState *m, const char *format, const char *a = "", const char *b = "",
              const char *c = "")
{
    uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    char text[1024];
    int n = std::snprintf(text, sizeof text, format, a, b, c);
    if (n >= 0) {
        if (ctx->set.trimSpool)
            ctx->printedLength = static_cast<uint32_t>(n) < sizeof text ? static_cast<uint32_t>(n) : sizeof text - 1;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", text);
    }
    m->entmapOn = entmap;
}

} // namespace

int vqlhtm(ClientContext *ctx, int tag)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || tag < 0 || tag >= static_cast<int>(std::size(kTags)))
        return 1;
    const TagText &t = kTags[tag];
    if (htmlOn(m)) {
        const char *a = "", *b = "", *c = "";
        bool begin = beginContext(m);
        switch (tag) {
        case 11:
            if (begin) {
                a = " http-equiv=\"Content-Type\" content=\"text/html; charset=";
                b = ctx->nlsLanguage != nullptr ? ctx->nlsLanguage->charset->htmlName : "";
                c = "\"";
            }
            break;
        case 12:
            if (begin) {
                a = "\"generator\" content=\"Quillet ";
                b = m->generatorText != nullptr ? m->generatorText : "";
                c = "\"";
            }
            break;
        case 3:
            if (m->bodyText != nullptr && m->bodyText[0] != '\0' && begin) {
                a = " ";
                b = m->bodyText;
            }
            break;
        case 10:
            if (m->titleTable) {
                a = " ";
                b = "width=\"90%\" summary=\"Script output\"";
            } else if (m->tableText != nullptr) {
                if (m->tableText[0] != '\0') {
                    a = " ";
                    b = m->tableText;
                }
            } else {
                a = " ";
                b = "border=\"1\" width=\"90%\" summary=\"Script output\"";
            }
            break;
        default:
            break;
        }
        writeTag(ctx, m, t.open, a, b, c);
    }
    if (t.flag != nullptr)
        m->*t.flag = 1;
    return 1;
}

int vqlhtmend(ClientContext *ctx, int tag)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || tag < 0 || tag >= static_cast<int>(std::size(kTags)))
        return 1;
    const TagText &t = kTags[tag];
    if (htmlOn(m))
        writeTag(ctx, m, "%s", t.close);
    if (t.flag != nullptr)
        m->*t.flag = 0;
    return 1;
}

void vqlhtmbitset(ClientContext *, uint8_t bits, uint8_t *flagByte)
{
    *flagByte = static_cast<uint8_t>(*flagByte | bits);
}

void vqlhtmbitclr(ClientContext *, uint8_t bits, uint8_t *flagByte)
{
    *flagByte = static_cast<uint8_t>(*flagByte & ~bits);
}

int vqlhtmbittst(ClientContext *, uint8_t bits, uint8_t flagByte)
{
    return (flagByte & bits) != 0 ? 1 : 0;
}

uint32_t vqlhtmemap(ClientContext *ctx, const char *source, char *dest, uint32_t destSize, HtmlMarkupState *m,
                    bool *cut)
{
    if (cut != nullptr)
        *cut = false;
    if (destSize == 0)
        return 0;
    uint32_t out = 0;
    bool mapping = htmlOn(m) && m->entmapOn;
    const znls::Language *lang = ctx->nlsLanguage;
    size_t len = std::strlen(source);
    for (size_t i = 0; i < len;) {
        size_t n = lang != nullptr ? znls::nlsCharLen(*lang, source + i, len - i) : 1;
        const char *entity = nullptr;
        if (mapping && n == 1) {
            switch (source[i]) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '"': entity = "&quot;"; break;
            default: break;
            }
        }
        const char *piece = entity != nullptr ? entity : source + i;
        size_t pieceLength = entity != nullptr ? std::strlen(entity) : n;
        if (out + pieceLength >= destSize) {
            if (cut != nullptr)
                *cut = true;
            break;
        }
        std::memcpy(dest + out, piece, pieceLength);
        out += static_cast<uint32_t>(pieceLength);
        if (entity != nullptr)
            ctx->printedLength += static_cast<uint32_t>(pieceLength);
        i += n;
    }
    dest[out] = '\0';
    return out;
}

HtmlMarkupState *vqlhtmini(ClientContext *ctx)
{
    auto *state = vqlalorec<HtmlMarkupState>(ctx);
    if (state == nullptr)
        return nullptr;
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

/* STAND-IN: the document prologue is not built yet; beginning the document
** only records that it was asked for. */
void vqlhtmosbeg(ClientContext *ctx)
{
    if (ctx->markup != nullptr)
        ctx->markup->stdoutBegin = 1;
}
