/*
** TTITLE and BTITLE: the top and bottom title of every report page.  A
** single string is the old form (its lines split at the HEADSEP character);
** anything more is an item list, checked by the title interpreter and
** stored as typed.  ON, OFF and ERASE switch or remove the stored title;
** with no operand the command shows it.
*/
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqltit.h"
#include "state/vqlsho.h"
#include "vqlctx.h"

namespace {

/* The end of the text without its trailing white space. */
const char *trimmedEnd(const char *text)
{
    const char *end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    return end;
}

uint32_t countHeadsep(ClientContext *ctx, const char *text, char headsep)
{
    if (headsep == '\0')
        return 0;
    uint32_t n = 0;
    for (const char *p = vqlst1chr(ctx, text, -1, headsep); p != nullptr; p = vqlst1chr(ctx, p + 1, -1, headsep))
        ++n;
    return n;
}

} // namespace

bool vqltitis(ClientContext *ctx, const char *text, const char *word)
{
    const char *p = vqlwsk(ctx, text);
    size_t length = std::strlen(word);
    return static_cast<size_t>(trimmedEnd(p) - p) == length && strncasecmp(p, word, length) == 0;
}

int vqltitstore(ClientContext *ctx, TitleRecord *record, char *copy, size_t length)
{
    if (length > INT16_MAX) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 328, 0);
        vqlfre(ctx, copy);
        return 0;
    }
    vqlfre(ctx, record->text);
    record->text = copy;
    record->textLength = static_cast<int16_t>(length);
    return 1;
}

int vqltit(ClientContext *ctx, TitleRecord *record, const char *text)
{
    if (ctx->csvMarkup != 0)
        return 1;
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0')
        return vqlsho(ctx, ctx->commandName);
    if (vqltitis(ctx, p, "erase")) {
        vqlfre(ctx, record->text);
        record->text = nullptr;
        record->textLength = 0;
        return 1;
    }
    if (vqltitis(ctx, p, "off")) {
        record->titleOn = 0;
        return 1;
    }
    if (vqltitis(ctx, p, "on")) {
        record->titleOn = 1;
        if (record->text == nullptr)
            record->oldForm = 1;
        return 1;
    }

    size_t length = static_cast<size_t>(trimmedEnd(p) - p);
    if (length + 1 > UINT32_MAX) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 328, 0);
        return 0;
    }
    auto *buffer = static_cast<char *>(vqlalo(ctx, length + 1));
    if (buffer == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 328, 0);
        return 0;
    }
    int ok = 0;
    const char *after = vqlstr2(ctx, buffer, static_cast<uint32_t>(length + 1), p, &ok);
    if (!ok) {
        vqlfre(ctx, buffer);
        return 0;
    }

    if (*vqlwsk(ctx, after) != '\0') {
        std::memcpy(buffer, p, length);
        buffer[length] = '\0';
        int lines = vqldnl(ctx, buffer);
        if (lines <= 0) {
            vqlfre(ctx, buffer);
            return 0;
        }
        if (!vqltitstore(ctx, record, buffer, length))
            return 0;
        record->oldForm = 0;
        record->lineCount = static_cast<uint32_t>(lines);
        record->titleOn = 1;
        return 1;
    }

    if (!vqltitstore(ctx, record, buffer, std::strlen(buffer)))
        return 0;
    record->oldForm = 1;
    record->titleOn = 1;
    record->titleHeadsep = static_cast<uint8_t>(ctx->set.headSep);
    record->lineCount = 1 + countHeadsep(ctx, buffer, ctx->set.headSep);
    return 1;
}

int vqltti(ClientContext *ctx, const char *text) { return vqltit(ctx, ctx->ttitle, text); }

int vqlbti(ClientContext *ctx, const char *text) { return vqltit(ctx, ctx->btitle, text); }
