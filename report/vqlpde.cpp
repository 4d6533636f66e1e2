/*
** The row printer of the text report.  One fetched row, already turned
** into display texts by vqldet, becomes one or more report lines: the
** columns are taken in groups that end at a line-end column, and each
** group is printed line after line while a wrapping value still has text
** (or a LOB value further pieces) to show.  The layout itself (where each
** column starts, how wide it is, which ones wrap or are not printed) was
** decided when the query was described; the row printer only applies it.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "platform/mem/short_copy.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"

namespace {

/* A break column's value repeated from the row before: printed only at the
** top of a page. */
constexpr uint32_t kRepeated = 0x20;

bool lobColumn(const SelectColumn *c)
{
    return c->displayType == DISPLAY_CLOB || c->displayType == DISPLAY_BLOB;
}

/* A NUMBER in its default display: a field of ASCII bytes without a line
** feed (digits and signs, '#'s, or the NULs of a failed display), whose
** piece is the room it has in every character set, so the value layout
** has nothing to measure.  Word wrapping would drop its leading blanks. */
bool plainNumber(const SelectColumn *c)
{
    return c->displayType == DISPLAY_NUMBER && (c->flags & COLUMN_DEFAULT_NUMBER) &&
           !(c->flags & COLUMN_WORD_WRAP) && c->displayValue == c->displayBuffer;
}

void emptyLine(ClientContext *ctx)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

/* The next LOB chunk laid out on the line after what the value already
** placed there from `position`; 0 laid out, else what vqlpdeLob gave. */
int nextLobPiece(ClientContext *ctx, SelectColumn *c, uint32_t *placed, ReportLine *line, uint32_t position,
                 uint8_t *newline)
{
    const bool word = (c->flags & COLUMN_WORD_WRAP) != 0;
    if (word && *placed != 0 && ctx->set.longWidth != ctx->set.longChunkSize && vqlrepSingleByte(ctx)) {
        /* Take an unfinished word back off the line; it is read again
        ** with the next chunk. */
        char *text = line->text + position;
        uint32_t end = *placed;
        if (end > 0 && position + end <= line->size && text[end - 1] != ' ') {
            uint32_t i = end - 1;
            while (i > 0 && text[i] != ' ')
                --i;
            if (i > 0) {
                uint32_t removed = end - (i + 1);
                std::memset(text + i + 1, ' ', removed);
                *placed = i + 1;
                if (c->pieceBuffer != nullptr && c->pieceBuffer->lobOffset > removed) {
                    c->pieceBuffer->lobOffset -= removed;
                    c->lobOffset = c->lobOffset > removed ? c->lobOffset - removed : 0;
                    c->valueComplete = 0;
                }
            }
        }
    }
    uint32_t amount = 0;
    int r = vqlpdeLob(ctx, c, &amount);
    if (r != 0)
        return r;
    const uint32_t length = c->displayLength;
    const uint32_t room = c->width > *placed ? c->width - *placed : 0;
    uint32_t piece = length < room ? length : room;
    c->displayOffset = 0;
    if (piece == 0)
        return 0;
    if (!word)
        vqlpdexsln(ctx, c, &piece, newline);
    else if (room <= piece)
        vqlpdesln(ctx, c, &piece, newline);
    uint32_t width = 0;
    uint32_t bytes = vqlrlnput(ctx, line, position + *placed, c->displayValue + c->displayOffset, piece, room, &width);
    c->displayOffset += bytes;
    c->displayLength = c->displayLength > bytes ? c->displayLength - bytes : 0;
    *placed += width;
    return 0;
}

} // namespace

int vqlpdesecured(const ClientContext *ctx, uint16_t returnCode)
{
    return ctx->set.securedCol.on && (returnCode == SECURED_UNAUTHORISED || returnCode == SECURED_UNKNOWN) ? 1 : 0;
}

const char *vqlpdesecmask(const ClientContext *ctx, uint16_t returnCode)
{
    static constexpr char kUnauthorisedMask[] = "******************************";
    static constexpr char kUnknownMask[] = "??????????????????????????????";
    const bool unauthorised = returnCode == SECURED_UNAUTHORISED;
    const char *text = unauthorised ? ctx->set.securedCol.unauthorized : ctx->set.securedCol.unknown;
    if (text[0] != '\0')
        return text;
    return unauthorised ? kUnauthorisedMask : kUnknownMask;
}

uint16_t *vqlpdeGetElementOfMatrix(ClientContext *, uint16_t *matrix, uint32_t rowsPerFetch, uint32_t columnCount,
                                   uint32_t row, uint32_t column, uint16_t *fallback)
{
    if (matrix == nullptr) {
        *fallback = 0;
        return fallback;
    }
    if (rowsPerFetch == 0 || rowsPerFetch > 65534 || columnCount == 0 || columnCount > 65534 || row == 0 ||
        row > rowsPerFetch || column == 0 || column > columnCount) {
        *fallback = 65535;
        return fallback;
    }
    return matrix + uint64_t{column - 1} * rowsPerFetch + (row - 1);
}

namespace {

/* The line buffer of one row: the statement's own, kept from row to row,
** or a buffer of its own for a row printed while that one is in use.
** dirty() counts the bytes from the start that may hold other than the
** blank fill: a line starts by blanking only those. */
class RowLine {
public:
    RowLine(ClientContext *ctx, StatementContext *statement) : ctx_(ctx), statement_(statement)
    {
        const uint32_t size = ctx->lineBufferSize;
        if (statement->rowLineBusy) {
            text_ = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
            own_ = true;
            ownDirty_ = size;
            return;
        }
        if (statement->rowLine == nullptr || statement->rowLineSize != size) {
            vqlfre(ctx, statement->rowLine);
            statement->rowLineSize = 0;
            statement->rowLine = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
            if (statement->rowLine == nullptr)
                return;
            statement->rowLineSize = size;
            statement->rowLineDirty = size;
        }
        text_ = statement->rowLine;
        statement->rowLineBusy = 1;
    }
    ~RowLine()
    {
        if (own_)
            vqlfre(ctx_, text_);
        else if (text_ != nullptr)
            statement_->rowLineBusy = 0;
    }
    RowLine(const RowLine &) = delete;
    RowLine &operator=(const RowLine &) = delete;
    char *text() const { return text_; }
    uint32_t &dirty() { return own_ ? ownDirty_ : statement_->rowLineDirty; }

private:
    ClientContext *ctx_;
    StatementContext *statement_;
    char *text_ = nullptr;
    bool own_ = false;
    uint32_t ownDirty_ = 0;
};

/* What vqlrlnini leaves, blanking only the bytes that may need it. */
inline void startLine(ReportLine *line, char *text, uint32_t size, uint32_t &dirty)
{
    std::memset(text, ' ', dirty < size ? dirty : size);
    dirty = 0;
    text[size] = '\0';
    line->text = text;
    line->size = size;
    line->bytes = 0;
    line->column = 0;
}

/* Where the short road stands on a line, kept out of the ReportLine the
** general road is given so that the copies into the line cannot make the
** compiler read it back: the multibyte writer's byte and column, and in a
** single-byte set the end of what was written. */
struct LineMark {
    uint32_t bytes;
    uint32_t column;
    uint32_t end;
};

/* vqlrlnascii for bytes known to be ASCII (so in a multibyte set too a
** byte is a column): the same placing and the same result. */
inline uint32_t putAscii(char *line, uint32_t size, bool single, LineMark &mark, uint32_t column, const char *text,
                         uint32_t bytes)
{
    if (single) {
        uint32_t n = bytes;
        if (column >= size)
            n = 0;
        else if (n > size - column)
            n = size - column;
        zmem::shortCopy(line + column, text, n);
        if (n != 0 && column + n > mark.end)
            mark.end = column + n;
        return bytes;
    }
    if (column > mark.column) {
        uint32_t step = column - mark.column;
        if (step > size - mark.bytes)
            step = size - mark.bytes;
        mark.bytes += step;
        mark.column += step;
    }
    const uint32_t room = size - mark.bytes;
    const uint32_t n = bytes < room ? bytes : room;
    zmem::shortCopy(line + mark.bytes, text, n);
    mark.bytes += n;
    mark.column += n;
    return n;
}

/* Whether text[0, n) is ASCII without a line feed (n >= 1), read a word
** at a time; the last word may overlap the one before it. */
inline bool asciiNoLineFeed(const char *text, uint32_t n)
{
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto bad = [](uint64_t w) {
        const uint64_t lf = w ^ (0x0A * kOnes);
        return ((w | ((lf - kOnes) & ~lf)) & kHigh) != 0;
    };
    if (n >= 8) {
        uint64_t w;
        for (uint32_t k = 0; k + 8 < n; k += 8) {
            std::memcpy(&w, text + k, 8);
            if (bad(w))
                return false;
        }
        std::memcpy(&w, text + n - 8, 8);
        return !bad(w);
    }
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, text, 4);
        std::memcpy(&b, text + n - 4, 4);
        return !bad(uint64_t{a} << 32 | b);
    }
    for (uint32_t k = 0; k < n; ++k)
        if (static_cast<unsigned char>(text[k]) >= 0x80 || text[k] == '\n')
            return false;
    return true;
}

/* Whether the layout keeps the next `piece` bytes of a value as they stand
** and vqlrlnascii may place them (plainNumber or vqlpdeplain, for a value
** that is no LOB chunk or cursor); the column is known not to word wrap. */
inline bool plainValue(const SelectColumn *c, const char *value, uint32_t piece, uint32_t length)
{
    const uint16_t type = c->displayType;
    if (type == DISPLAY_NUMBER && (c->flags & COLUMN_DEFAULT_NUMBER) && c->displayValue == c->displayBuffer)
        return true;
    if (type == DISPLAY_CLOB || type == DISPLAY_BLOB || type == DISPLAY_CURSOR)
        return false;
    return asciiNoLineFeed(value, piece) &&
           (piece == length || (value[piece] != '\n' && static_cast<unsigned char>(value[piece]) < 0x80));
}

/* What the row's columns share. */
struct RowFacts {
    uint32_t size;
    uint32_t lineSize;
    uint32_t gap;
    uint32_t colsepLength;
    bool single;
};

/* The general road of one column of a line: the layout of its piece, the
** copy (or mask), the next LOB chunk and the nested cursor.  0 go on, 1
** the row ends here (reported). */
int generalColumn(ClientContext *ctx, StatementContext *statement, SelectColumn *c, ReportLine &line,
                  const RowFacts &row, bool &continuation, uint32_t &cursors, bool cursorPass)
{
    const uint32_t lineSize = row.lineSize, gap = row.gap;
    uint32_t position = c->valueStart;
    if (c->flags & COLUMN_NULL) {
        position = c->start;
        c->flags &= ~COLUMN_NULL;
    }
    uint32_t piece = c->displayLength < c->width ? c->displayLength : c->width;
    if (position >= lineSize)
        piece = 0;
    else if (piece > lineSize - position)
        piece = lineSize - position;
    uint8_t newline = 0;
    if (row.colsepLength > 0 && c->start > gap)
        vqlrlnput(ctx, &line, c->start - gap, ctx->colsepText, row.colsepLength, gap, nullptr);
    uint16_t fallback = 0;
    const uint16_t *code = &fallback;
    if (ctx->set.securedCol.on)
        code = vqlpdeGetElementOfMatrix(ctx, statement->columnReturnCodes, statement->rowsPerFetch,
                                        statement->columnCount, statement->rowInBatch, c->position, &fallback);
    const bool secured = vqlpdesecured(ctx, *code);
    const bool lob = lobColumn(c);
    const bool plain = !secured && !lob && (plainNumber(c) || vqlpdeplain(c, piece));
    if (secured || (piece >= 1 && !plain))
        vqlpdexsln(ctx, c, &piece, &newline);
    uint32_t placed = 0;
    if (secured || c->displayLength > 0 || (lob && !c->valueComplete)) {
        uint8_t bad = 0;
        const uint32_t before = line.column;
        int r = 0;
        if (plain)
            piece = vqlrlnascii(ctx, &line, position, c->displayValue + c->displayOffset, piece);
        else
            r = svqlgdt(ctx->os, code, c, &line, position, &piece, &bad);
        if (r == 2) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 784, 1, static_cast<int>(bad));
            return 1;
        }
        if (r == 1) {
            vqlieri(ctx, 2660, 1, 0);
            return 1;
        }
        c->displayOffset += piece;
        c->displayLength = c->displayLength > piece ? c->displayLength - piece : 0;
        placed = row.single ? piece : line.column - (before > position ? before : position);
    }
    if (lob && c->displayLength == 0 && c->valueLength != 0 && c->valueLength != 0xFFFFFFFFu && !newline &&
        !c->valueComplete && !(ctx->reportState & REPORT_BREAKS)) {
        int r = nextLobPiece(ctx, c, &placed, &line, position, &newline);
        if (r == 1)
            return 1;
        if (r == 2)
            return 0;
        if (r != 0) {
            vqlieri(ctx, 2661, 1, 1, r);
            return 1;
        }
    }
    if (piece != 0) {
        if ((c->flags & COLUMN_WRAPS) && (c->displayLength > 0 || (lob && !c->valueComplete))) {
            continuation = true;
        } else {
            c->displayLength = 0;
            c->valueComplete = 1;
        }
    }
    if (c->displayType == DISPLAY_CURSOR) {
        if (!cursorPass) {
            ++cursors;
        } else {
            emptyLine(ctx);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 684, 1, static_cast<int>(c->position));
            emptyLine(ctx);
            vqlpdeRCurs(ctx, statement, c);
        }
    }
    return 0;
}

/* The row, for a single-byte (Single) or a multibyte character set. */
template <bool Single>
int printRow(ClientContext *ctx, StatementContext *statement, RowLine &buffer, char *text)
{
    const uint32_t size = ctx->lineBufferSize;
    /* Kept here while the row is printed and handed back at its end. */
    uint32_t dirty = buffer.dirty();
    const int64_t bottom = vqlrepTitleOn(ctx->btitle) ? ctx->btitle->lineCount : 0;
    bool firstOfPage = false;
    if (!(ctx->reportState & REPORT_BREAKS))
        firstOfPage = (ctx->reportState & REPORT_PAGE_STARTED) ||
                      (ctx->set.pageSize != 0 && int64_t{ctx->linesLeft} - bottom <= 0);
    int64_t linesPrinted = -1;
    RowFacts row{};
    row.size = size;
    row.gap = ctx->set.space;
    const char *colsep = ctx->colsepText;
    row.colsepLength = colsep != nullptr ? static_cast<uint32_t>(std::strlen(colsep)) : 0;
    row.lineSize = ctx->set.lineSize;
    row.single = Single;
    const uint32_t gap = row.gap, colsepLength = row.colsepLength, lineSize = row.lineSize;
    constexpr bool single = Single;
    /* The short road takes a value the layout would keep as it stands
    ** (plainNumber, vqlpdeplain): one or more ASCII bytes with no NULL
    ** text, mask, LOB chunk or cursor to see to, which vqlrlnascii places.
    ** Its COLSEP must be ASCII too, so that vqlrlnput places it a byte a
    ** column. */
    const bool fast = !ctx->set.securedCol.on &&
                      (colsepLength == 0 || vqlrepAsciiRun(colsep, 0, colsepLength, false) == colsepLength);
    const uint32_t colsepPut = colsepLength < gap ? colsepLength : gap;
    ReportLine line{};
    auto finish = [&]() {
        buffer.dirty() = dirty;
        return 1;
    };

    for (SelectColumn *first = statement->selectList; first != nullptr;) {
        /* The group ends at its line-end column or with the list; the
        ** column after it is found on the group's first line. */
        SelectColumn *after = nullptr;
        uint32_t cursors = 0;
        bool cursorPass = false;
        bool continuation;
        do {
            startLine(&line, text, size, dirty);
            LineMark mark{0, 0, 0};
            continuation = false;
            SelectColumn *next;
            for (SelectColumn *c = first; c != nullptr; c = next) {
                const uint32_t flags = c->flags;
                next = c->next;
                if (flags & COLUMN_LINE_END) {
                    after = next;
                    next = nullptr;
                    ctx->lastColumnEnd = (flags & COLUMN_NOPRINT) ? size : c->valueStart + c->width;
                }
                if (fast && !(flags & (COLUMN_NOPRINT | kRepeated | COLUMN_NULL | COLUMN_WORD_WRAP))) {
                    const uint32_t length = c->displayLength, position = c->valueStart;
                    uint32_t piece = length < c->width ? length : c->width;
                    if (position >= lineSize)
                        piece = 0;
                    else if (piece > lineSize - position)
                        piece = lineSize - position;
                    const char *value = c->displayValue + c->displayOffset;
                    if (piece != 0 && plainValue(c, value, piece, length)) {
                        const uint32_t start = c->start;
                        if (colsepLength > 0 && start > gap)
                            putAscii(text, size, single, mark, start - gap, colsep, colsepPut);
                        const uint32_t placed = putAscii(text, size, single, mark, position, value, piece);
                        const uint32_t left = length > placed ? length - placed : 0;
                        c->displayOffset += placed;
                        if (placed != 0 && !((flags & COLUMN_WRAPS) && left > 0)) {
                            c->displayLength = 0;
                            c->valueComplete = 1;
                        } else {
                            c->displayLength = left;
                            continuation = continuation || placed != 0;
                        }
                        continue;
                    }
                }
                if ((flags & COLUMN_NOPRINT) || ((flags & kRepeated) && !firstOfPage))
                    continue;
                /* The general road writes where it must: the whole line is
                ** blanked before the next. */
                dirty = size;
                line.bytes = mark.bytes;
                line.column = mark.column;
                if (generalColumn(ctx, statement, c, line, row, continuation, cursors, cursorPass))
                    return finish();
                mark.bytes = line.bytes;
                mark.column = line.column;
            }
            const uint32_t written = single ? mark.end : mark.bytes;
            if (written > dirty)
                dirty = written;
            if (!cursorPass) {
                if (ctx->set.trimSpool)
                    ctx->printedLength = ctx->lastColumnEnd;
                vqlqplknown(ctx, statement, text, 1, single ? UINT32_MAX : mark.bytes);
                if (++linesPrinted == 0 && ctx->computeAccumulators != nullptr)
                    vqlcal(ctx, 1);
            } else {
                cursorPass = false;
            }
            if (cursors > 0 && !continuation) {
                cursors = 0;
                cursorPass = true;
            }
        } while (continuation || cursorPass);
        first = after;
    }
    if (ctx->set.recsep == 1 && linesPrinted != 0) {
        /* A blank separator (the default RECSEPCHAR) is the fill alone:
        ** nothing is written on it. */
        const char fill = ctx->set.recsepChar != 0 ? ctx->set.recsepChar : ' ';
        startLine(&line, text, size, dirty);
        if (fill != ' ') {
            std::memset(text, fill, size);
            dirty = size;
        }
        if (ctx->set.trimSpool)
            ctx->printedLength = ctx->lastColumnEnd;
        vqlqplknown(ctx, statement, text, 1, fill == ' ' ? 0 : UINT32_MAX);
    }
    if (firstOfPage)
        ctx->reportState &= static_cast<uint8_t>(~REPORT_PAGE_STARTED);
    return finish();
}

} // namespace

int vqlpde(ClientContext *ctx, StatementContext *statement)
{
    RowLine buffer(ctx, statement);
    char *text = buffer.text();
    if (text == nullptr)
        return 0;
    return vqlrepSingleByte(ctx) ? printRow<true>(ctx, statement, buffer, text)
                                 : printRow<false>(ctx, statement, buffer, text);
}
