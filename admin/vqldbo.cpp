/*
** ZDLDEBUG: the words of its text handed to the server's debug command,
** and each piece of the reply printed as it comes (between <pre> tags,
** entity-mapped, while HTML markup is on).
*/
#include <cstring>

#include "admin/vqldb.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlstr.h"
#include "platform/legacy/legacy.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

namespace {

/* The longest piece of a reply printed at once. */
constexpr uint32_t kPieceLimit = 32766;

} // namespace

void vqldbocbf(void *argument, const char *text, uint32_t length)
{
    auto *record = static_cast<DebugOutputRecord *>(argument);
    // After one failed piece the rest of the reply is dropped.
    if (record->ok != 1)
        return;
    // Starts at -1, becomes 0 when a piece arrives empty, and stays 1 once text has come: pieces
    // of 0, 5 and 0 bytes give 0, 1, 1. The command reads it after the call.
    if (record->outputSeen < 1)
        record->outputSeen = length > 0 ? 1 : 0;
    if (length == 0)
        return;
    ClientContext *ctx = record->ctx;
    uint32_t n = length > kPieceLimit ? kPieceLimit : length;
    // The piece arrives with a length, while printing with %s needs a terminator, hence the copy
    // with one byte more.
    auto *piece = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (piece == nullptr) {
        vqlieri(ctx, 2683, 1, 0);
        record->ok = 0;
        return;
    }
    std::memcpy(piece, text, n);
    piece[n] = '\0';
    if (ctx->set.trimSpool)
        ctx->printedLength = n;
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", piece);
    vqlfre(ctx, piece);
}

int vqldbodb(ClientContext *ctx, const char *text)
{
    if (text == nullptr)
        text = "";
    size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(vqlaloe(ctx, length + 1));
    if (copy == nullptr) {
        vqlieri(ctx, 2680, 1, 0);
        return 0;
    }
    /* The character set's equivalent of each character: the sets of this
    ** client have one form of each, so it is the text itself. */
    std::memcpy(copy, text, length + 1);

    char word[DBA_WORD_SIZE];
    uint32_t count = 0;
    // The first pass only counts the words, so that the two arrays can be sized exactly. The null
    // table means that no word is treated as a keyword.
    for (const char *p = copy;;) {
        int32_t token = DBA_END;
        p = vqldbcgtk(ctx, p, nullptr, &token, word, sizeof word);
        if (token == DBA_END)
            break;
        ++count;
    }
    // Without words the command ends before the server is called.
    if (count == 0) {
        vqlfre(ctx, copy);
        return 0;
    }
    auto *starts = static_cast<uint32_t *>(vqlaloe(ctx, count * sizeof(uint32_t)));
    if (starts == nullptr) {
        vqlieri(ctx, 2681, 1, 0);
        vqlfre(ctx, copy);
        return 0;
    }
    auto *lengths = static_cast<uint64_t *>(vqlaloe(ctx, count * sizeof(uint64_t)));
    if (lengths == nullptr) {
        vqlieri(ctx, 2682, 1, 0);
        vqlfre(ctx, starts);
        vqlfre(ctx, copy);
        return 0;
    }
    // The second pass must split the text exactly as the first did. It skips blanks before noting
    // the offset: " a bcd" gives starts 1 and 3 and lengths 1 and 3. Quotes are kept without a
    // table, so a quoted word's length matches its bytes in the copy.
    const char *p = copy;
    for (uint32_t i = 0; i < count; ++i) {
        p = vqlwsk(ctx, p);
        starts[i] = static_cast<uint32_t>(p - copy);
        int32_t token = DBA_END;
        p = vqldbcgtk(ctx, p, nullptr, &token, word, sizeof word);
        lengths[i] = std::strlen(word);
    }

    DebugOutputRecord record{ctx, 1, -1};
    vqldbcs2h(ctx);
    int32_t rc = 0;
    HtmlMarkupState *markup = ctx->markup;
    // Entity mapping is switched off to write the <pre> tag as it is, on while the callback prints
    // the reply so that its special characters are mapped, and off again for the closing tag.
    if (markup != nullptr && (markup->markupFlags & 0x1) != 0 && ctx->csvMarkup == 0) {
        uint8_t entmap = markup->entmapOn;
        markup->entmapOn = 0;
        if (ctx->set.trimSpool)
            ctx->printedLength = 8;
        vqlfmt(ctx, CHANNEL_PROMPT, "<pre>\n");
        vqlhtm(ctx, HTML_TAG_BR);
        markup->entmapOn = 1;
        rc = legacyServerDebug(ctx->hostDataArea, copy, static_cast<uint32_t>(length + 1), count, starts, lengths,
                               vqldbocbf, &record);
        markup->entmapOn = 0;
        if (ctx->set.trimSpool)
            ctx->printedLength = 9;
        vqlfmt(ctx, CHANNEL_PROMPT, "</pre>\n");
        vqlhtm(ctx, HTML_TAG_BR);
        // Mapping is already off at this point, so only a setting that was on needs to be put
        // back.
        if (entmap)
            markup->entmapOn = entmap;
    } else {
        rc = legacyServerDebug(ctx->hostDataArea, copy, static_cast<uint32_t>(length + 1), count, starts, lengths,
                               vqldbocbf, &record);
    }
    // Printed before the session is refreshed, while the host data area still holds the failed
    // call's error.
    if (rc != 0)
        vqldbcerr(ctx, 0);
    vqldbch2s(ctx);
    // Says that the command was processed only when the callback ran and brought nothing but empty
    // pieces; if it never ran, the value is still -1 and nothing is printed.
    if (record.outputSeen == 0 && record.ok == 1)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 727, 0);
    // The arrays and the copy are released only now because the legacy call reads the words
    // through them.
    vqlfre(ctx, lengths);
    vqlfre(ctx, starts);
    vqlfre(ctx, copy);
    return record.ok;
}
