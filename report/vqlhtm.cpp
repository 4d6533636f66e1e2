/*
** The HTML markup state of an instance: creation with the default markup
** settings and release, the tag writer with its open flags, the entity
** mapping of text, the small writers of cells and blanks, and the row buffer
** that HTML rows are assembled in.  Documents are begun and ended in
** vqlhtmdoc.cpp, SET MARKUP is read in vqlhtmset.cpp.
*/
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "state/vqlset.h"

// Content for the head element without the head tags themselves. applyDefaultMarkup copies it into
// headText, so an instance can replace or free its text without touching this one.
const char *const HtmlDefaultHead =
    "<style type='text/css'> body {font:10pt Arial,Helvetica,sans-serif; color:black; background:White;} "
    "p {font:10pt Arial,Helvetica,sans-serif; color:black; background:White;} "
    "table,tr,td {font:10pt Arial,Helvetica,sans-serif; color:Black; background:#f7f7e7; padding:0px 0px 0px 0px; "
    "margin:0px 0px 0px 0px;} th {font:bold 10pt Arial,Helvetica,sans-serif; color:#336699; background:#cccc99; "
    "padding:0px 0px 0px 0px;} h1 {font:16pt Arial,Helvetica,Geneva,sans-serif; color:#336699; "
    "background-color:White; border-bottom:1px solid #cccc99; margin-top:0pt; margin-bottom:0pt; "
    "padding:0px 0px 0px 0px;} h2 {font:bold 10pt Arial,Helvetica,Geneva,sans-serif; color:#336699; "
    "background-color:White; margin-top:4pt; margin-bottom:0pt;} a {font:9pt Arial,Helvetica,sans-serif; "
    "color:#663300; background:#ffffff; margin-top:0pt; margin-bottom:0pt; vertical-align:top;}</style>"
    "<title>Quillet Report</title>";
// Attributes only: vqlhtm places them after a blank inside the table start tag.
const char *const HtmlDefaultTable = "border='1' width='90%' align='center' summary='Script output'";

namespace {

/* The default markup is stored as the texts themselves, as SET MARKUP HTML
** HEAD "..." BODY "" TABLE "..." would store them (each in a block of its
** own, BODY an empty text), without reading that command at every start; a
** unit test holds the two equal.  HTML itself stays off. */
bool applyDefaultMarkup(ClientContext *ctx)
{
    // The slot is a pointer to a member, so one loop can fill three different fields of the state.
    struct DefaultText {
        char *HtmlMarkupState::*slot;
        const char *text;
    };
    const DefaultText texts[] = {
        {&HtmlMarkupState::headText, HtmlDefaultHead},
        {&HtmlMarkupState::bodyText, ""},
        {&HtmlMarkupState::tableText, HtmlDefaultTable},
    };
    // Taken from the context, so vqlhtmini has to store the new state there before it calls this
    // function.
    HtmlMarkupState *m = ctx->markup;
    for (const DefaultText &t : texts) {
        size_t size = std::strlen(t.text) + 1;
        auto *copy = static_cast<char *>(vqlaloe(ctx, size));
        // The old text is freed only after the copy exists, so a failure leaves the slot with what
        // it had. Slots filled earlier in the loop stay filled, and vqlhtmini then releases the
        // whole state.
        if (copy == nullptr)
            return false;
        std::memcpy(copy, t.text, size);
        vqlfre(ctx, m->*t.slot);
        m->*t.slot = copy;
    }
    return true;
}

// The open text is a printf format with up to three %s places, while the close text is printed as
// plain data. An empty close text means that vqlhtmend writes nothing.
struct TagText {
    const char *open;
    const char *close;
    uint8_t HtmlMarkupState::*flag; /* the open flag, or null */
};

// The index is the tag code, so the order must agree with the HTML_TAG_ codes and with the bare
// numbers 3, 10, 11 and 12 in vqlhtm. Plain and right-aligned data cells share cellOpen, and the
// two kinds of heading cell share headerCellOpen, so either code of a pair can close the cell.
constexpr TagText kTags[HTML_TAG_COUNT] = {
    {"<html>\n", "</html>\n", &HtmlMarkupState::htmlOpen},
    {"<head>\n", "</head>\n", &HtmlMarkupState::headOpen},
    {"<title>\n", "</title>\n", nullptr},
    {"<body%s%s>\n", "</body>\n", &HtmlMarkupState::bodyOpen},
    {"<pre>\n", "</pre>\n", &HtmlMarkupState::preOpen},
    {"<br>\n", "", nullptr}, /* br and meta are void elements: no end tag */
    {"<b>\n", "</b>\n", nullptr},
    {"<tr>\n", "</tr>\n", &HtmlMarkupState::rowOpen},
    {"<th>\n", "</th>\n", &HtmlMarkupState::headerCellOpen},
    {"<td>\n", "</td>\n", &HtmlMarkupState::cellOpen},
    {"<table%s%s>\n", "</table>\n", &HtmlMarkupState::tableOpen},
    {"<meta%s%s%s>\n", "", nullptr},
    {"<meta name=%s%s%s>\n", "", nullptr},
    {"<p>\n", "</p>\n", nullptr},
    {"<center>\n", "</center>\n", nullptr},
    {"<td align=\"right\">\n", "</td>\n", &HtmlMarkupState::cellOpen},
    {"<th scope=\"col\">\n", "</th>\n", &HtmlMarkupState::headerCellOpen},
    {"<style type=\"text/css\">\n", "</style>\n", nullptr},
};

/* A document is being begun: the prologue's attribute texts are written only then. */
bool beginContext(const HtmlMarkupState *m)
{
    return (m->spoolOption && !(m->markupFlags & 4)) || (m->stdoutBegin && !(m->markupFlags & 2));
}

/* Writes one tag text of the table with entity mapping suspended; with
** TRIMSPOOL on printedLength is the length written. */
void writeTag(ClientContext *ctx, HtmlMarkupState *m, const char *format, const char *a = "", const char *b = "",
              const char *c = "")
{
    uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    if (ctx->set.trimSpool) {
        // With a null buffer of size 0 snprintf writes nothing and returns the length the text
        // would have; a negative result, an error, is taken as 0.
        int n = std::snprintf(nullptr, 0, format, a, b, c);
        ctx->printedLength = n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    // Arguments beyond the places in the format are ignored, so one call serves formats with none
    // to three of them.
    vqlfmt(ctx, CHANNEL_OUTPUT, format, a, b, c);
    m->entmapOn = entmap;
}

} // namespace

int vqlhtmon(const ClientContext *ctx)
{
    // An instance without markup state counts as HTML off, so callers need no null test of their
    // own.
    return ctx->markup != nullptr && (ctx->markup->markupFlags & 1) != 0 ? 1 : 0;
}

int vqlhtmout(const ClientContext *ctx)
{
    return vqlhtmon(ctx) && ctx->csvMarkup == 0 ? 1 : 0;
}

// Writes the start tag when HTML is on and sets the open flag in either case, so the flags follow
// the calls even while nothing is written. A missing state or an unknown code is ignored. It does
// not look whether the tag is open already; callers test the flag first.
int vqlhtm(ClientContext *ctx, int tag)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || tag < 0 || tag >= static_cast<int>(std::size(kTags)))
        return 1;
    const TagText &t = kTags[tag];
    if (vqlhtmon(ctx)) {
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
        // The format ends at "name=", so the first piece supplies the quoted name and opens the
        // content attribute, the second is the generator text and the third closes the quote.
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
            // The order of the tests matters: a title table gets fixed attributes whatever the
            // user set. Otherwise a null tableText selects the built-in attributes, while an empty
            // one means a table tag without attributes, so null and empty must not be mixed up.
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

// Clears the open flag even when HTML is off or the tag has no end text. It writes the end tag
// without testing the flag, so calling it for a closed element would print a stray end tag.
int vqlhtmend(ClientContext *ctx, int tag)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr || tag < 0 || tag >= static_cast<int>(std::size(kTags)))
        return 1;
    const TagText &t = kTags[tag];
    if (vqlhtmon(ctx) && t.close[0] != '\0')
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
    // One matching bit is enough: bits 6 against a flag byte of 2 gives 1.
    return (flagByte & bits) != 0 ? 1 : 0;
}

// Copies source into dest, turning the four special characters into entities when mapping is on,
// and returns the bytes written without the null. Unless destSize is 0, dest ends with a null. A
// character or entity that does not fit is left out whole, and cut then reports it.
uint32_t vqlhtmemap(ClientContext *ctx, const char *source, char *dest, uint32_t destSize, HtmlMarkupState *m,
                    bool *cut)
{
    if (cut != nullptr)
        *cut = false;
    if (destSize == 0)
        return 0;
    uint32_t out = 0;
    bool mapping = vqlhtmon(ctx) && m->entmapOn;
    const znls::Language *lang = ctx->nlsLanguage;
    size_t len = std::strlen(source);
    for (size_t i = 0; i < len;) {
        // Steps by whole characters, so a trailing byte of a multi-byte character that equals a
        // special character is not mapped. Without a language every byte is a character.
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
        // Equality stops too, because the null needs a byte. With destSize 6, an "a" and a
        // less-than entity use 1 + 4 = 5 bytes; a following "b" would make 6 and is cut.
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
    // The state must already be in ctx->markup here. On failure it is freed and the pointer
    // cleared again, so no dangling state stays behind.
    if (!applyDefaultMarkup(ctx)) {
        vqlhtmfre(ctx, state);
        ctx->markup = nullptr;
        return nullptr;
    }
    return state;
}

// Leaves ctx->markup alone; a caller that frees the current state must clear that pointer itself,
// as vqlhtmini does.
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

// Changes the flag without writing a tag. Codes whose table row has no flag are ignored.
void vqlhtmSetClrTag(ClientContext *, HtmlMarkupState *state, int tag, int set)
{
    if (state == nullptr || tag < 0 || tag >= HTML_TAG_COUNT || kTags[tag].flag == nullptr)
        return;
    state->*kTags[tag].flag = set ? 1 : 0;
}

// Forgets open elements without writing their end tags. htmlOpen and bodyOpen are kept, since the
// document itself goes on. The headings flag is cleared too, so a caller that wants headings again
// must set it after this call.
void vqlhtmClropt(ClientContext *, HtmlMarkupState *state)
{
    if (state == nullptr)
        return;
    state->cellOpen = 0;
    state->rowOpen = 0;
    state->headerCellOpen = 0;
    state->tableOpen = 0;
    state->headOpen = 0;
    state->preOpen = 0;
    state->htmlHeadingsDue = 0;
}

int vqlhtmwrite(ClientContext *ctx, const char *text, int newline)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(text)) + 1;
    vqlfmt(ctx, CHANNEL_OUTPUT, newline ? "%s\n" : "%s", text);
    return 1;
}

void vqlhtmnbsp(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr)
        return;
    // Mapping is off while the entity goes out, or its ampersand would itself become an entity.
    // The saved value is put back because mapping may have been off before.
    uint8_t entmap = m->entmapOn;
    m->entmapOn = 0;
    if (ctx->set.trimSpool)
        ctx->printedLength = 6;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "&nbsp;");
    m->entmapOn = entmap;
}

// Makes n blank cells. A cell that is already open serves as the first, and as each pass ends its
// cell, the next opens a new one.
void vqlhtmtdnbsp(ClientContext *ctx, int n)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        if (!m->cellOpen)
            vqlhtm(ctx, HTML_TAG_TD);
        vqlhtmnbsp(ctx);
        vqlhtmend(ctx, HTML_TAG_TD);
    }
}

// Returns a new block that the caller frees with vqlfre, or null for null text, a size overflow or
// failed allocation.
char *vqlhtmsptonbsp(ClientContext *ctx, const char *text)
{
    static constexpr char kEntity[] = "&nbsp;";
    // The entity has 6 characters and replaces 1, so a blank adds 5; sizeof counts the null as
    // well, hence minus 2. "a b" needs 3 + 5 + 1 = 9 bytes.
    constexpr size_t kGrowth = sizeof kEntity - 2;
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    size_t blanks = 0;
    for (size_t i = 0; i < length; ++i)
        blanks += text[i] == ' ';
    // Tested by division, because the product in the allocation below could wrap and give a block
    // that is too small.
    if (blanks > (SIZE_MAX - length - 1) / kGrowth)
        return nullptr;
    auto *out = static_cast<char *>(vqlaloe(ctx, length + blanks * kGrowth + 1));
    if (out == nullptr)
        return nullptr;
    char *p = out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ' ') {
            std::memcpy(p, kEntity, sizeof kEntity - 1);
            p += sizeof kEntity - 1;
        } else {
            *p++ = text[i];
        }
    }
    *p = '\0';
    return out;
}

// The destination must have room for length + 1 bytes; nothing here checks it. Null pointers are
// skipped, still with 1.
int vqlhtmsettxt(ClientContext *, const char *source, uint32_t length, char *destination)
{
    if (source == nullptr || destination == nullptr)
        return 1;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
    return 1;
}

int vqlhtmupdbuf(ClientContext *ctx)
{
    HtmlMarkupState *m = ctx->markup;
    if (m == nullptr)
        return 0;
    if (vqlhtmon(ctx)) {
        // Comes before the old row buffer is freed, so a failure here leaves that buffer in place.
        if (!vqlfmtibuf(ctx))
            return 0;
        vqlfre(ctx, m->rowBuffer);
        m->rowBuffer = nullptr;
        // Doubled in 64 bits so that it cannot wrap. The floor is 32767: a line size of 10000
        // gives 32767, one of 20000 gives 40000. A result beyond 32 bits skips the allocation and
        // is treated like a failed one.
        uint64_t twice = uint64_t{ctx->lineBufferSize} * 2;
        uint64_t size = twice <= 32767 ? 32767 : twice;
        if (size <= UINT32_MAX)
            m->rowBuffer = static_cast<char *>(vqlalo(ctx, size));
        if (m->rowBuffer != nullptr) {
            m->rowBufferSize = static_cast<uint32_t>(size);
            return 1;
        }
        // After a failure a small block keeps rowBuffer from being null, but the size is recorded
        // as 0 and the result is 0, so the size and not the pointer tells whether rows can be
        // assembled.
        m->rowBuffer = static_cast<char *>(vqlalo(ctx, 100));
        m->rowBufferSize = 0;
        if (m->rowBuffer == nullptr)
            vqlieri(ctx, 2365, 0, 0);
        return 0;
    }
    if (m->rowBuffer != nullptr) {
        if (!vqlfmtibuf(ctx))
            return 0;
        vqlfre(ctx, m->rowBuffer);
        m->rowBuffer = nullptr;
        m->rowBufferSize = 0;
    }
    return 1;
}
