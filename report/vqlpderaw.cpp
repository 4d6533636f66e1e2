/*
** CSV rows.  While SET MARKUP CSV is on every fetched row becomes one line
** of delimited values, and the first row of a query is preceded by a line
** of the column headings.  The lines bypass the report-line printer (no
** pages, titles, breaks, COLSEP or wrapping) and go straight to the
** terminal and the spool file.
**
** A row is assembled in a buffer that grows while it is written: NULL
** texts, SECUREDCOL masks and formatted numbers can all be wider than the
** display size the select list was sized from, so no fixed size holds.
*/
#include <cstdio>
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "platform/nls/nls.h"
#include "report/vqlpderaw.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"
#include "vqlspool.h"

namespace {

void writeOut(ClientContext *ctx, const char *text, uint32_t length)
{
    if (length == 0)
        return;
    if (ctx->set.termOut || ctx->scriptDepth == -1)
        vqlout(ctx, ctx->stdioMode ? ctx->stdioOutput : ctx->terminalOutput, CHANNEL_CSV, text, length);
    if (vqlspoon(ctx))
        vqlout(ctx, ctx->spool->file, CHANNEL_CSV, text, length);
}

bool numberColumn(const SelectColumn *c)
{
    return c->displayType == DISPLAY_NUMBER;
}

bool pieceColumn(const SelectColumn *c)
{
    return c->displayType == DISPLAY_LONG || c->displayType == DISPLAY_CLOB || c->displayType == DISPLAY_BLOB;
}

/* A text that must be quoted whatever the setting: it holds the delimiter,
** the double quote or a line break, and written bare it would change the
** fields of the line. */
bool needsQuotes(const ClientContext *ctx, const char *text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == ctx->csvDelimiter || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

/* The bytes of text that fit a budget without splitting a character. */
uint32_t wholeCharacters(ClientContext *ctx, const char *text, uint32_t length, uint32_t budget)
{
    if (length <= budget)
        return length;
    if (vqlrepSingleByte(ctx) || ctx->nlsLanguage == nullptr)
        return budget;
    uint32_t at = 0;
    while (at < budget) {
        size_t n = znls::nlsCharLen(*ctx->nlsLanguage, text + at, length - at);
        if (n == 0)
            n = 1;
        if (at + n > budget)
            break;
        at += static_cast<uint32_t>(n);
    }
    return at;
}

bool quoteChar(ClientContext *ctx, CsvRow *row)
{
    const char q = ctx->csvQuoteChar != 0 ? ctx->csvQuoteChar : '"';
    return vqlpderawput(ctx, row, &q, 1);
}

bool quotedText(ClientContext *ctx, CsvRow *row, const char *text, uint32_t length)
{
    return quoteChar(ctx, row) && vqlpdecsvesc(ctx, text, length, row, nullptr) && quoteChar(ctx, row);
}

/* A LONG, CLOB or BLOB value: every piece within LONG bytes of text, all
** between one pair of quotes.  0 written, 1 the row is to be abandoned. */
int pieceValue(ClientContext *ctx, SelectColumn *c, CsvRow *row, bool &ok)
{
    const bool quote = ctx->csvQuote == 1;
    uint32_t budget = ctx->set.longWidth;
    if (quote)
        ok = ok && quoteChar(ctx, row);
    for (;;) {
        const char *text = c->displayValue + c->displayOffset;
        uint32_t length = c->displayLength;
        bool ended = false;
        if (length > budget) {
            length = wholeCharacters(ctx, text, length, budget);
            ended = true;
        }
        if (length > 0)
            ok = ok && (quote ? vqlpdecsvesc(ctx, text, length, row, nullptr) : vqlpderawput(ctx, row, text, length));
        budget -= length;
        c->displayOffset += length;
        c->displayLength -= length;
        if (ended || budget == 0 || c->valueComplete || c->displayType == DISPLAY_LONG)
            break;
        const int r = vqlpderawgld(ctx, c);
        if (r == 1 || r == 2)
            break;
        if (r != 0) {
            vqlieri(ctx, 2661, 1, 1, r);
            return 1;
        }
    }
    if (quote)
        ok = ok && quoteChar(ctx, row);
    return 0;
}

void emptyLine(ClientContext *ctx)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

} // namespace

bool vqlpderawput(ClientContext *ctx, CsvRow *row, const char *text, uint32_t length)
{
    if (length == 0)
        return true;
    const uint64_t needed = uint64_t{row->length} + length + 1;
    if (needed > row->capacity) {
        uint64_t capacity = row->capacity > 0 ? uint64_t{row->capacity} * 2 : 256;
        while (capacity < needed)
            capacity *= 2;
        if (capacity > UINT32_MAX)
            capacity = UINT32_MAX;
        if (capacity < needed)
            return false;
        auto *grown = static_cast<char *>(vqlalor(ctx, row->text, capacity));
        if (grown == nullptr)
            return false;
        row->text = grown;
        row->capacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(row->text + row->length, text, length);
    row->length += length;
    row->text[row->length] = '\0';
    return true;
}

bool vqlpdecsvesc(ClientContext *ctx, const char *text, uint32_t length, CsvRow *row, uint32_t *written)
{
    const uint32_t before = row->length;
    uint32_t from = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] != '"')
            continue;
        if (!vqlpderawput(ctx, row, text + from, i + 1 - from) || !vqlpderawput(ctx, row, "\"", 1))
            return false;
        from = i + 1;
    }
    if (!vqlpderawput(ctx, row, text + from, length - from))
        return false;
    if (written != nullptr)
        *written += row->length - before;
    return true;
}

int vqlpderawSecuredCol(ClientContext *ctx, SelectColumn *column, CsvRow *row, uint32_t *written, uint32_t maskLength,
                        uint16_t returnCode)
{
    const char *mask = vqlpdesecmask(ctx, returnCode);
    uint32_t length = static_cast<uint32_t>(std::strlen(mask));
    /* A text of SET SECUREDCOL is written whole, the default mask within the
    ** column's width. */
    const bool ownText = mask == ctx->set.securedCol.unauthorized || mask == ctx->set.securedCol.unknown;
    if (!ownText && maskLength < length)
        length = maskLength;
    (void)column;
    const uint32_t before = row->length;
    if (ctx->csvQuote == 1 || needsQuotes(ctx, mask, length))
        quotedText(ctx, row, mask, length);
    else
        vqlpderawput(ctx, row, mask, length);
    if (written != nullptr)
        *written += row->length - before;
    return 1;
}

int vqlpderawgld(ClientContext *ctx, SelectColumn *column)
{
    uint32_t amount = 0;
    const int r = vqlpdeLob(ctx, column, &amount);
    if (r == 0)
        column->displayOffset = 0;
    return r;
}

int vqlpderawhdr(ClientContext *ctx, StatementContext *statement)
{
    if (!ctx->set.heading || !ctx->headingsDue)
        return 1;
    ctx->headingsDue = 0;
    CsvRow row{};
    bool ok = vqlpderawput(ctx, &row, "\n", 1);
    for (SelectColumn *c = statement->selectList; c != nullptr && ok; c = c->next) {
        const char *heading = c->heading != nullptr ? c->heading : "";
        const uint32_t length = c->heading != nullptr ? c->headingLength : 0;
        if (ctx->csvQuote == 1 || needsQuotes(ctx, heading, length))
            ok = quotedText(ctx, &row, heading, length);
        else
            ok = vqlpderawput(ctx, &row, heading, length);
        if (ok && c->next != nullptr)
            ok = vqlpderawput(ctx, &row, &ctx->csvDelimiter, 1);
    }
    ok = ok && vqlpderawput(ctx, &row, "\n", 1);
    if (ok)
        writeOut(ctx, row.text, row.length);
    vqlfre(ctx, row.text);
    return ok ? 1 : 0;
}

int vqlpderaw(ClientContext *ctx, StatementContext *statement)
{
    CsvRow row{};
    /* Sized for the usual row at once; it grows for what is wider. */
    const uint64_t start = uint64_t{statement->rowWidth} + 1;
    row.text = static_cast<char *>(vqlaloe(ctx, start > 256 ? start : 256));
    if (row.text == nullptr)
        return 0;
    row.capacity = start > 256 ? static_cast<uint32_t>(start) : 256;
    row.text[0] = '\0';
    if (!vqlpderawhdr(ctx, statement)) {
        vqlfre(ctx, row.text);
        return 0;
    }
    bool ok = true;
    uint32_t cursors = 0;
    for (SelectColumn *c = statement->selectList; c != nullptr && ok; c = c->next) {
        uint16_t fallback = 0;
        const uint16_t *code = &fallback;
        if (ctx->set.securedCol.on)
            code = vqlpdeGetElementOfMatrix(ctx, statement->columnReturnCodes, statement->rowsPerFetch,
                                            statement->columnCount, statement->rowInBatch, c->position, &fallback);
        const char *text = c->displayValue + c->displayOffset;
        uint32_t length = c->displayLength;
        if (vqlpdesecured(ctx, *code)) {
            vqlpderawSecuredCol(ctx, c, &row, nullptr, c->valueWidth, *code);
        } else if (length == 0) {
            /* nothing of the value: not even quotes */
        } else if (pieceColumn(c)) {
            if (pieceValue(ctx, c, &row, ok) != 0) {
                vqlfre(ctx, row.text);
                return 1;
            }
        } else {
            if (c->displayType == DISPLAY_CURSOR)
                ++cursors;
            const bool isNull = (c->flags & COLUMN_NULL) != 0;
            if (numberColumn(c) && !isNull)
                while (length > 0 && (*text == ' ' || *text == '\t')) {
                    ++text;
                    --length;
                }
            const bool formatted = c->formatText != nullptr && !(c->flags & COLUMN_DEFAULT_NUMBER) &&
                                   (numberColumn(c) || c->displayType == DISPLAY_FLOAT ||
                                    c->displayType == DISPLAY_DOUBLE);
            bool quote = (ctx->csvQuote == 1 && !numberColumn(c)) || formatted;
            /* A NULL text is quoted whenever written bare it would break
            ** the line's fields, also in a number column. */
            if (isNull && needsQuotes(ctx, text, length))
                quote = true;
            ok = quote ? quotedText(ctx, &row, text, length) : vqlpderawput(ctx, &row, text, length);
        }
        if (ok && c->next != nullptr)
            ok = vqlpderawput(ctx, &row, &ctx->csvDelimiter, 1);
    }
    ok = ok && vqlpderawput(ctx, &row, "\n", 1);
    if (!ok) {
        char size[24];
        std::snprintf(size, sizeof size, "%u", row.capacity);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, size);
        vqlfre(ctx, row.text);
        return 0;
    }
    for (uint32_t i = 0; i < row.length; ++i)
        if (row.text[i] == '\0')
            row.text[i] = ' ';
    writeOut(ctx, row.text, row.length);
    vqlfre(ctx, row.text);
    if (cursors > 0)
        for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
            if (c->displayType != DISPLAY_CURSOR)
                continue;
            emptyLine(ctx);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 684, 1, static_cast<int>(c->position));
            emptyLine(ctx);
            vqlpdeRCurs(ctx, statement, c);
        }
    return 1;
}
