/*
** The fetch: hands a query's rows to the report writer one at a time.  An
** array fetch refills the define buffers whenever the rows in hand are
** used up; each row then only moves every column to its next element.
** LONG values arrive in pieces collected into the column's PieceBuffer,
** CLOB and BLOB values are read through their locators from LOBOFFSET (a
** BLOB shown as hexadecimal text), a BFILE is shown as the directory alias
** and file name of its locator, and every value is converted into the text
** the report writer prints.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqladm.h"
#include "exec/vqlobj.h"
#include "exec/vqlstm.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlnls.h"
#include "foundation/vqlpoe.h"
#include "platform/fp/fp.h"
#include "platform/nls/nls.h"
#include "admin/vqladm.h"
#include "report/vqlhtm1.h"
#include "report/vqlpderaw.h"
#include "report/vqlqry.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Feeds a report row by row: vqlfet moves the columns to the next row, calling vqlfetafr for a new
// batch when rowsProcessed has caught up with rowsFetched, and vqldet then converts that row and
// prints it. The two halves share the SelectColumn fields: valueLength 0 is shown as NULL, while
// kNoValue marks a column after the last row. A CLOB or BLOB starts with one piece read by
// startLob; vqlfetlobnext brings later pieces through the same PieceBuffer, and it relies on
// convertRow having counted the first piece in lobOffset. Temporary LOBs are freed after the row
// is printed.
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

bool lobColumn(const SelectColumn *c)
{
    return c->displayType == DISPLAY_CLOB || c->displayType == DISPLAY_BLOB;
}

bool objectColumn(const SelectColumn *c)
{
    return c->displayType == ZDX_TYPE_NAMED || c->displayType == ZDX_TYPE_REF;
}

// Decides more than how text is cut: the LOB readers take a short piece as the end of the value
// only when this is true.
bool singleByte(const ClientContext *ctx)
{
    return !vqlnlsmultibyte(ctx);
}

/* The bytes of a text cut back to whole characters. */
uint32_t wholeCharacters(const ClientContext *ctx, const char *text, uint32_t length)
{
    // One-byte text can be cut anywhere, so the length stands. Without a language there is nothing
    // to count by, and the length is returned uncut.
    if (singleByte(ctx) || ctx->nlsLanguage == nullptr || length == 0)
        return length;
    size_t whole = 0;
    // Only the byte length of the complete characters is used here; the character count is
    // dropped. Three bytes of UTF-8 holding a two-byte character and the first half of another
    // give 2.
    znls::nlsCharCount(*ctx->nlsLanguage, text, length, &whole);
    return static_cast<uint32_t>(whole);
}

void toHex(const unsigned char *bytes, uint32_t n, char *out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The bytes must be unsigned: a negative char shifted right would index before kDigits. Byte
    // 0x3F becomes '3' and 'F', and out needs 2 * n + 1 bytes with the closing NUL.
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    out[2 * n] = '\0';
}

/* The piece just read becomes the column's value: its length, and for a
** BLOB its hexadecimal text. */
void takeLobPiece(ClientContext *ctx, SelectColumn *c)
{
    PieceBuffer *p = c->pieceBuffer;
    auto n = static_cast<uint32_t>(p->amount);
    // A CLOB piece is asked for in bytes and may end inside a character, so the tail is cut off.
    // BLOB bytes are not text and are kept whole.
    if (c->displayType == DISPLAY_CLOB)
        n = wholeCharacters(ctx, c->values, n);
    c->valueLength = n;
    if (c->displayType == DISPLAY_BLOB)
        toHex(reinterpret_cast<unsigned char *>(c->values), n, c->displayBuffer);
    // The terminator goes in after the hexadecimal text is made, because a piece that fills the
    // whole row size loses its last byte to it.
    c->values[n < c->rowSize ? n : c->rowSize - 1] = '\0';
}

/* The piece reading that the fetch starts for a CLOB or BLOB value. */
int startLob(ClientContext *ctx, SelectColumn *c)
{
    PieceBuffer *p = c->pieceBuffer;
    // For a LOB, usedLength is the room in the buffer, not the bytes collected as for a LONG;
    // vqlfpilob limits its reads by it.
    p->usedLength = c->rowSize;
    p->buffer = c->values;
    // Two offsets with different meanings: the PieceBuffer's is the place in the LOB where the
    // next read begins, the column's counts the bytes taken so far and is compared with LONG.
    p->lobOffset = ctx->set.lobOffset;
    c->lobOffset = 0;
    p->locator = c->handle;
    p->charsetForm = c->charsetForm;
    p->amount = c->valueWidth;
    int initialised = 0;
    CallRequest r{};
    r.opcode = ZOP_LOB_LOCATOR_IS_INIT;
    r.args.lobLocatorIsInit = {static_cast<ZDXEnv *>(ctx->handles->environment), userError(ctx),
                               static_cast<ZDXLobLocator *>(c->handle), &initialised};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
        return 0;
    }
    // Reading needs an initialised locator, so the row fails here with the column's heading in the
    // message. NULL values do not get this far: vqlfet sorts them out first.
    if (!initialised) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1504, 1, c->heading);
        return 0;
    }
    if (!vqlfpilob(ctx, p))
        return 0;
    takeLobPiece(ctx, c);
    // In a one-byte character set a piece shorter than asked proves the end of the value. In a
    // multibyte one a piece can be short for other reasons, so the value stays open until a later
    // read brings nothing.
    if (p->amount == 0 || (singleByte(ctx) && p->amount < c->valueWidth))
        c->valueComplete = 1;
    else
        c->valueComplete = 0;
    return 1;
}

/* The end of the rows: every column loses its value, and the NEW_VALUE
** variables take the values last held. */
int endOfRows(ClientContext *ctx, StatementContext *statement)
{
    // The end is told through FETCH_END alone. The result is 1, as for a fetched row, so a caller
    // has to test the flag before it uses the columns.
    statement->fetchState |= FETCH_END;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        c->valueLength = kNoValue;
        /* A BFILE's values hold its file locator, freed with the column. */
        if (c->displayType != DISPLAY_BFILE)
            std::memset(c->values, 0, uint64_t{c->rowSize} * statement->rowsPerFetch);
    }
    // When no row was handed out there are no last values, and the variables are left as they
    // were.
    if (statement->rowsProcessed > 0)
        for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next)
            vqlupdusv(ctx, c);
    return 1;
}

int32_t fetchCall(ClientContext *ctx, StatementContext *statement, uint32_t rows)
{
    CallRequest r{};
    r.opcode = ZOP_STMT_FETCH2;
    r.args.stmtFetch2 = {static_cast<ZDXStmt *>(statement->statementHandle), userError(ctx), rows, ZDX_FETCH_NEXT, 0,
                         0};
    return vqlzdx(ctx, &r);
}

SelectColumn *longColumn(StatementContext *statement, const void *define, bool first)
{
    // The index i runs along with the select list because defineHandles is in the same order. With
    // first set, the define is ignored and the first LONG column is returned; null means that no
    // column matched.
    uint32_t i = 0;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next, ++i) {
        if (c->displayType != DISPLAY_LONG)
            continue;
        if (first || (statement->defineHandles != nullptr && statement->defineHandles[i] == define))
            return c;
    }
    return nullptr;
}

/* Points the LONG column at its collected text. */
void finishLong(ClientContext *ctx, SelectColumn *c)
{
    PieceBuffer *p = c->pieceBuffer;
    // The buffer has to exist here and have one byte beyond usedLength for the NUL; grow in
    // vqlfpifet sees to both. Cutting to whole characters matters because the LONG limit may have
    // split one.
    uint32_t n = wholeCharacters(ctx, p->buffer, p->usedLength);
    p->usedLength = n;
    p->buffer[n] = '\0';
    // For a LONG, valueWidth is the length of this row's value rather than a fixed column width;
    // vqlfet copies it to valueLength.
    c->valueWidth = n;
    c->displayValue = p->buffer;
}

} // namespace

PieceBuffer *vqlfpiini(ClientContext *ctx, uint16_t displayType)
{
    auto *p = static_cast<PieceBuffer *>(vqlalo(ctx, sizeof(PieceBuffer)));
    if (p == nullptr)
        return nullptr;
    *p = PieceBuffer{};
    // The type kept here later decides who owns the buffer, whether a LOB offset moves by
    // characters or bytes, and whether there can be a temporary LOB to free.
    p->pieceType = displayType;
    return p;
}

void vqlfpifre(ClientContext *ctx, PieceBuffer *p)
{
    if (p == nullptr)
        return;
    // A LONG's buffer was allocated by vqlfpifet and belongs to the PieceBuffer. A LOB's buffer
    // points into the column's own values, so freeing it here would release memory that the column
    // still uses.
    if (p->pieceType == DISPLAY_LONG)
        vqlfre(ctx, p->buffer);
    vqlfre(ctx, p);
}

// Reads the LONG values of one row piece by piece, after a fetch has answered ZDX_NEED_DATA and
// the caller has set that status in the PieceBuffers. Each pass asks which piece is due, supplies
// a buffer for it and repeats the fetch. The result is 0 with no LONG column, a zero chunk or a
// failure that is reported.
int vqlfpifet(ClientContext *ctx, uint32_t chunk, StatementContext *statement)
{
    SelectColumn *c = longColumn(statement, nullptr, true);
    if (c == nullptr || chunk == 0)
        return 0;
    PieceBuffer *p = c->pieceBuffer;
    const uint32_t longLimit = ctx->set.longWidth;
    auto grow = [&](uint32_t need) {
        // The buffer is kept from row to row and only grows, so a long value earlier in the query
        // saves later rows the allocation.
        if (p->capacity >= need)
            return true;
        auto *bigger = static_cast<char *>(vqlalo(ctx, need));
        if (bigger == nullptr)
            return false;
        // Only the bytes collected for the present value are carried over. With chunks of 80 the
        // second piece needs 80 + 80 + 1 = 161 bytes, and the first 80 are copied.
        if (p->buffer != nullptr && p->usedLength > 0)
            std::memcpy(bigger, p->buffer, p->usedLength);
        vqlfre(ctx, p->buffer);
        p->buffer = bigger;
        p->capacity = need;
        return true;
    };
    auto *piece = static_cast<char *>(vqlalo(ctx, uint64_t{chunk} + 1));
    if (piece == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        return 0;
    }
    // Starts the value afresh while keeping the buffer of the previous row.
    p->usedLength = 0;
    bool firstPiece = true;
    int result = 1;
    while (p->fetchStatus == ZDX_NEED_DATA) {
        void *handle = nullptr;
        uint32_t type = 0, iteration = 0, index = 0;
        uint8_t direction = 0, pieceCode = 0;
        CallRequest info{};
        info.opcode = ZOP_STMT_GET_PIECE_INFO;
        info.args.stmtGetPieceInfo = {static_cast<ZDXStmt *>(statement->statementHandle),
                                      userError(ctx),
                                      &handle,
                                      &type,
                                      &direction,
                                      &iteration,
                                      &index,
                                      &pieceCode};
        int32_t status = vqlzdx(ctx, &info);
        if (status != ZDX_SUCCESS) {
            vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
            result = 0;
            break;
        }
        if (pieceCode == ZDX_FIRST_PIECE && !firstPiece) {
            /* A later LONG column's first piece: the previous one is done. */
            finishLong(ctx, c);
            // The handle reported with the piece is the define handle of its column, which is how
            // the right LONG column is found when a row has several.
            SelectColumn *other = longColumn(statement, handle, false);
            if (other != nullptr && other != c) {
                c = other;
                p = c->pieceBuffer;
                p->usedLength = 0;
                // The loop tests the status of the current PieceBuffer, so the new column's must
                // ask for data too or the loop would stop before its piece is read.
                p->fetchStatus = ZDX_NEED_DATA;
            }
        }
        firstPiece = false;
        // Room is made for a full chunk and the NUL before the piece is known, so the copy below
        // cannot run past the buffer.
        if (!grow(p->usedLength + chunk + 1)) {
            p->usedLength = 0;
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
            result = 0;
            break;
        }
        // In the call this is the room in piece; after the fetch it is the number of bytes that
        // arrived. It has to stay in scope across fetchCall, which fills it through the pointer
        // given here.
        uint32_t length = chunk;
        CallRequest set{};
        set.opcode = ZOP_STMT_SET_PIECE_INFO;
        set.args.stmtSetPieceInfo = {handle, type, userError(ctx), piece, &length, pieceCode, nullptr, nullptr};
        status = vqlzdx(ctx, &set);
        if (status == ZDX_SUCCESS)
            status = fetchCall(ctx, statement, 1);
        p->fetchStatus = status;
        if (status == ZDX_ERROR &&
            vqlpoeFndErrorCode(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, "ZDL-29275")) {
            vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
            result = 0;
            break;
        }
        if (status != ZDX_SUCCESS && status != ZDX_NEED_DATA && status != ZDX_NO_DATA) {
            p->fetchStatus = ZDX_NO_DATA;
            break;
        }
        /* The value is shown up to LONG: what the server sends beyond is
        ** read and dropped. */
        uint32_t room = longLimit > p->usedLength ? longLimit - p->usedLength : 0;
        // With LONG 100 and chunks of 80, the first piece gives 80 bytes, the second finds room
        // for 20, and later ones add nothing. The loop still runs on, since the row is complete
        // only when the server has no more pieces for it.
        uint32_t take = length < room ? length : room;
        std::memcpy(p->buffer + p->usedLength, piece, take);
        p->usedLength += take;
        if (status != ZDX_NEED_DATA && status != ZDX_SUCCESS && status != ZDX_NO_DATA)
            p->fetchStatus = ZDX_NO_DATA;
    }
    vqlfre(ctx, piece);
    // When no piece was stored there may be no buffer at all, and finishLong needs at least one
    // byte for its NUL.
    if (p->buffer == nullptr && !grow(1)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        return 0;
    }
    finishLong(ctx, c);
    return result;
}

// Reads one piece of a LOB from p->lobOffset into p->buffer. On entry p->amount is the number of
// bytes wanted, on return the number read, 0 after a failure. The locator, buffer and character
// set form must have been set, as startLob does; vqlfetlobnext changes only the amount.
int vqlfpilob(ClientContext *ctx, PieceBuffer *p)
{
    // Left at 0 so that the request is measured in bytes; the call puts the characters read here.
    uint64_t charAmount = 0;
    uint64_t want = p->amount;
    if (want > p->usedLength)
        want = p->usedLength;
    p->amount = want;
    CallRequest r{};
    r.opcode = ZOP_LOB_READ2;
    r.args.lobRead2 = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext),
                       userError(ctx),
                       static_cast<ZDXLobLocator *>(p->locator),
                       &p->amount,
                       &charAmount,
                       p->lobOffset,
                       p->buffer,
                       p->usedLength,
                       ZDX_ONE_PIECE,
                       nullptr,
                       nullptr,
                       0,
                       p->charsetForm};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
        p->amount = 0;
        return 0;
    }
    // A CLOB is addressed in characters and a BLOB in bytes. If 80 bytes held 60 characters, the
    // CLOB's next read must start 60 further on, not 80.
    p->lobOffset += p->pieceType == DISPLAY_CLOB ? charAmount : p->amount;
    return 1;
}

int vqlbfilename(ClientContext *ctx, void *locator, char *text, uint32_t textSize, int *isNullOut)
{
    static constexpr char kWord[] = "bfilename";
    /* What the text adds to the two names: the word, "('", "', '", "')"
    ** and the closing NUL. */
    constexpr uint32_t kFrame = sizeof kWord - 1 + 8 + 1;
    // The frame takes 9 + 8 + 1 = 18 bytes. A text that short is refused at once, which also keeps
    // the subtraction for room from wrapping around; the NULL form needs 16 and fits as well.
    if (textSize < kFrame)
        return 0;
    auto *fileName = static_cast<char *>(vqlaloe(ctx, textSize));
    auto *directory = static_cast<char *>(vqlaloe(ctx, textSize));
    // Each way out after the allocations goes through here so that both name buffers are released.
    auto done = [&](int result) {
        vqlfre(ctx, fileName);
        vqlfre(ctx, directory);
        return result;
    };
    if (fileName == nullptr || directory == nullptr)
        return done(0);
    text[0] = '\0';
    int initialised = 0;
    int32_t status = ZDXLobLocatorIsInit(static_cast<ZDXEnv *>(ctx->handles->environment), userError(ctx),
                                         static_cast<const ZDXLobLocator *>(locator), &initialised);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
        return done(0);
    }
    // A locator that is not initialised stands for a NULL BFILE. That is a success, told to the
    // caller through isNullOut.
    if (!initialised) {
        std::snprintf(text, textSize, "%s(NULL)", kWord);
        if (isNullOut != nullptr)
            *isNullOut = 1;
        return done(1);
    }
    // The lengths are passed in 16 bits, so the room offered is held to 65535 even when the text
    // is larger.
    const auto limit = static_cast<uint16_t>(textSize < 65535 ? textSize : 65535);
    uint16_t directoryLength = limit, fileNameLength = limit;
    CallRequest r{};
    r.opcode = ZOP_LOB_FILE_GET_NAME;
    r.args.lobFileGetName = {static_cast<ZDXEnv *>(ctx->handles->environment),
                             userError(ctx),
                             static_cast<const ZDXLobLocator *>(locator),
                             directory,
                             &directoryLength,
                             fileName,
                             &fileNameLength};
    status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
        return done(0);
    }
    /* Names too long for the text are cut, at whole characters: the file
    ** name gives way first, and neither is cut below half the room while
    ** the other is longer. */
    uint32_t d = directoryLength < limit ? directoryLength : limit;
    uint32_t f = fileNameLength < limit ? fileNameLength : limit;
    // With textSize 50 the names share 32 bytes, 16 each at most when both are long. Lengths 10
    // and 40 become 10 and 22, 30 and 10 become 22 and 10, and 30 and 40 become 16 and 16.
    const uint32_t room = textSize - kFrame;
    if (d + f > room) {
        const uint32_t half = room / 2;
        if (d <= half)
            f = room - d;
        else if (f <= room - half)
            d = room - f;
        else {
            d = half;
            f = room - half;
        }
        // Cutting to whole characters can only shorten the names, so the sum still fits the room.
        d = wholeCharacters(ctx, directory, d);
        f = wholeCharacters(ctx, fileName, f);
    }
    // The precision bounds what is read of each name, so the names need no NUL of their own.
    std::snprintf(text, textSize, "%s('%.*s', '%.*s')", kWord, static_cast<int>(d), directory, static_cast<int>(f),
                  fileName);
    if (isNullOut != nullptr)
        *isNullOut = 0;
    return done(1);
}

int vqlfpifretmp(ClientContext *ctx, PieceBuffer *p)
{
    // A LONG has no locator to deal with, so it counts as done; vqldet can therefore call this for
    // any column that has a PieceBuffer.
    if (p == nullptr || p->locator == nullptr || (p->pieceType != DISPLAY_CLOB && p->pieceType != DISPLAY_BLOB))
        return 1;
    int temporary = 0;
    CallRequest r{};
    r.opcode = ZOP_LOB_IS_TEMPORARY;
    r.args.lobIsTemporary = {static_cast<ZDXEnv *>(ctx->handles->environment), userError(ctx),
                             static_cast<ZDXLobLocator *>(p->locator), &temporary};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
        return 0;
    }
    // A LOB stored in the database is left alone; only a temporary one takes up space that has to
    // be given back.
    if (!temporary)
        return 1;
    CallRequest f{};
    f.opcode = ZOP_LOB_FREE_TEMPORARY;
    f.args.lobFreeTemporary = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), userError(ctx),
                               static_cast<ZDXLobLocator *>(p->locator)};
    status = vqlzdx(ctx, &f);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
        return 0;
    }
    return 1;
}

/* Whether the fetch writes every element of the column's define buffer
** that is read afterwards: a number, a float or a text is written with its
** length (NULL: length 0, and then nothing is read), so its buffer need not
** be cleared before each batch. */
static bool fetchWritesWhatIsRead(const SelectColumn *c)
{
    switch (c->displayType) {
    case DISPLAY_NUMBER:
    case DISPLAY_TEXT:
    case DISPLAY_FLOAT:
    case DISPLAY_DOUBLE:
        return true;
    default:
        return false;
    }
}

// Fetches the next batch into the define buffers. The result is 1 when more rows may follow, 3
// when this batch is the last (it may be empty), and 2 after a failure.
int vqlfetafr(ClientContext *ctx, StatementContext *statement)
{
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        if (objectColumn(c)) {
            /* The previous batch's instances go before the next come. */
            if (ctx->reportState & REPORT_RUNNING)
                vqlobfiob(ctx, c, statement->rowsPerFetch);
            else
                vqlobfuii(ctx, c, statement->rowsPerFetch);
            if (c->nullStructSizes != nullptr)
                std::memset(c->nullStructSizes, 0, uint64_t{4} * statement->rowsPerFetch);
            std::memset(c->objectSizes, 0, uint64_t{4} * statement->rowsPerFetch);
            continue;
        }
        // Other types are cleared so that bytes of the previous batch cannot show through. A LONG
        // keeps its text in the PieceBuffer, and a BFILE's values hold the locator that the fetch
        // fills, so clearing them would lose it.
        if (c->displayType != DISPLAY_LONG && c->displayType != DISPLAY_BFILE && !fetchWritesWhatIsRead(c))
            std::memset(c->values, 0, uint64_t{c->rowSize} * statement->rowsPerFetch);
    }
    if (statement->columnReturnCodes != nullptr)
        std::memset(statement->columnReturnCodes, 0,
                    uint64_t{statement->columnCount} * statement->rowsPerFetch * sizeof(uint16_t));
    /* The rows printed so far are seen before the server is waited for. */
    vqlfmtpay(ctx);
    int32_t status = fetchCall(ctx, statement, statement->rowsPerFetch);
    if (status == ZDX_NEED_DATA) {
        // The fetch asks for pieces only on behalf of a LONG column; a request without one is an
        // internal error.
        SelectColumn *c = longColumn(statement, nullptr, true);
        if (c == nullptr) {
            vqlieri(ctx, 2210, 1, 1, 0u);
            return 2;
        }
        for (SelectColumn *l = statement->selectList; l != nullptr; l = l->next)
            if (l->displayType == DISPLAY_LONG)
                l->pieceBuffer->fetchStatus = ZDX_NEED_DATA;
        // A piece need not be larger than what will be shown: LONG 80 with a chunk size of 2000
        // reads pieces of 80.
        uint32_t chunk = ctx->set.longWidth < ctx->set.longChunkSize ? ctx->set.longWidth : ctx->set.longChunkSize;
        if (!vqlfpifet(ctx, chunk, statement))
            return 2;
        status = c->pieceBuffer->fetchStatus;
        for (SelectColumn *l = statement->selectList; l != nullptr; l = l->next)
            if (l->displayType == DISPLAY_LONG && l->pieceBuffer->fetchStatus == ZDX_NO_DATA)
                status = ZDX_NO_DATA;
    }
    if (status != ZDX_SUCCESS && status != ZDX_NO_DATA) {
        int32_t code = vqlpoegen(ctx, userError(ctx), ZDX_HTYPE_ERROR, status, 1);
        // These two codes do not spoil the batch: its rows are used as after a success. Any other
        // code is reported and ends the fetch.
        if (code != 1406 && code != 24347) {
            vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
            return 2;
        }
    }
    uint64_t fetched = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {statement->statementHandle, ZDX_HTYPE_STMT, &fetched, nullptr, ZDX_ATTR_UB8_ROW_COUNT,
                      userError(ctx)};
    int32_t attr = vqlzdx(ctx, &r);
    if (attr != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, attr);
        return 2;
    }
    // This is the count for the whole statement, not for the batch, which is why vqlfet can
    // compare it with rowsProcessed. The place within the buffers is kept apart in rowInBatch.
    statement->rowsFetched = fetched;
    statement->rowInBatch = 0;
    return status == ZDX_NO_DATA ? 3 : 1;
}

/* The text that stands in the row for a cursor column: QU2-0684 with the
** column's position; the nested report follows the row. */
static uint32_t cursorText(ClientContext *ctx, SelectColumn *c)
{
    // The message text serves as the format and takes one integer. Without it the position alone
    // is printed.
    char *format = vqlerrg(ctx, FACILITY_QU2, 684);
    int n = std::snprintf(c->currentValue, c->rowSize, format != nullptr ? format : "%d",
                          static_cast<int>(c->position));
    vqlfre(ctx, format);
    if (n < 0)
        return 0;
    // snprintf returns the length the full text would have had, so a text that was cut counts as
    // rowSize - 1. For a row size of 21 and a text of 30 that is 20.
    return static_cast<uint32_t>(n) < c->rowSize ? static_cast<uint32_t>(n) : c->rowSize - 1;
}

int vqlfet(ClientContext *ctx, StatementContext *statement)
{
    // Has to come before anything moves: the columns still hold the previous row here, and the
    // fetch below would overwrite it.
    if (statement->oldValueList != nullptr && !(ctx->reportState & 0x01))
        vqlupdovl(ctx, statement->oldValueList);
    // With batches of 15 and 20 rows, the second fetch raises rowsFetched from 15 to 20 and marks
    // the last batch. Rows 16 to 20 come from elements 0 to 4, and the next call ends the rows
    // without asking the server again.
    if (statement->rowsProcessed == statement->rowsFetched) {
        if (statement->fetchState & FETCH_LAST_BATCH)
            return endOfRows(ctx, statement);
        int result = vqlfetafr(ctx, statement);
        if (result == 2) {
            statement->fetchState |= FETCH_END;
            return 0;
        }
        if (result == 3)
            statement->fetchState |= FETCH_LAST_BATCH;
        /* A SHOW ERRORS listing's heading goes above its first rows only. */
        if ((ctx->reportState & REPORT_RUNNING) && statement->rowsProcessed == 0 && statement->rowsFetched != 0)
            vqlserdch(ctx);
        // The fetch added no row, as when the previous batch happened to end with the last one.
        if (statement->rowsFetched <= statement->rowsProcessed)
            return endOfRows(ctx, statement);
    }
    // Tested before the row is counted: with a limit of 5 the sixth call ends the rows, even if
    // more are waiting in the buffers. A limit of 0 means none, and the client's own kinds of
    // query below are exempt.
    if (ctx->set.rowLimit > 0 && statement->rowsProcessed >= ctx->set.rowLimit) {
        const bool limited = statement->kind != STATEMENT_AUTOTRACE && statement->kind != STATEMENT_INTERNAL_QUERY &&
                             statement->kind != STATEMENT_SHOW && statement->kind != STATEMENT_ADMIN;
        if (limited)
            return endOfRows(ctx, statement);
    }

    statement->rowsProcessed += 1;
    uint32_t row = statement->rowInBatch++;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        const uint16_t type = c->displayType;
        if (type == DISPLAY_LONG) {
            c->currentIndicator = 0;
            // An empty LONG gets length 0 here and so is shown as NULL.
            c->valueLength = c->valueWidth;
            c->currentValue = c->pieceBuffer->buffer;
            continue;
        }
        char *value = c->values + uint64_t{row} * c->rowSize;
        c->currentValue = value;
        if (type == ZDX_TYPE_NAMED) {
            // For a named type the indicators array holds pointers to null structures, one for
            // each row, not the small integers of the other types.
            c->currentNullStruct = reinterpret_cast<void **>(c->indicators)[row];
            c->currentNullStructSize = c->nullStructSizes[row];
            c->currentObjectSize = c->objectSizes[row];
            if (!vqlobffet(ctx, c))
                return 0;
            // Only has to differ from 0, so that convertRow does not take the value for NULL; the
            // text and its length come from the object's valueText.
            c->valueLength = c->rowSize;
            continue;
        }
        if (type == ZDX_TYPE_REF) {
            c->currentIndicator = c->indicators[row];
            c->currentObjectSize = c->objectSizes[row];
            if (!vqlobfref(ctx, c))
                return 0;
            c->valueLength = c->rowSize;
            continue;
        }
        c->indicatorCursor = c->indicators + row;
        c->lengthCursor = c->lengths + row;
        c->currentIndicator = c->indicators[row];
        uint32_t length = c->lengths[row];
        c->valueLength = length;
        /* A number's image and a float's bytes are taken as they stand. */
        if (type == DISPLAY_NUMBER || type == DISPLAY_FLOAT || type == DISPLAY_DOUBLE)
            continue;
        if (type == DISPLAY_CLOB || type == DISPLAY_BLOB) {
            // The value is marked complete as well, so that vqlfetlobnext does not try to read a
            // NULL LOB.
            if (c->currentIndicator < 0 || length == 0) {
                c->valueLength = 0;
                c->valueComplete = 1;
            } else if (!startLob(ctx, c)) {
                return 0;
            }
            continue;
        }
        if (type == DISPLAY_BFILE) {
            void *locator = nullptr;
            std::memcpy(&locator, c->values, sizeof locator);
            // For a BFILE valueLength serves as a flag: 0 leads convertRow to the NULL text, and
            // any other value makes it measure displayBuffer itself. The 8 set below is not a
            // length.
            int isNull = 0;
            if (!vqlbfilename(ctx, locator, c->displayBuffer, c->bfileTextSize, &isNull))
                return 2;
            /* A NULL BFILE shows the NULL text, or its own text when that is empty. */
            c->valueLength = isNull && c->nullTextLength != 0 ? 0 : 8;
            continue;
        }
        // The text is written over the element's own bytes and then cut and closed like ordinary
        // text.
        if (type == DISPLAY_CURSOR)
            length = cursorText(ctx, c);
        // In UTF-8 with a width of 10, a two-byte character at bytes 10 and 11 is dropped whole,
        // leaving 9.
        if (length > c->valueWidth)
            length = wholeCharacters(ctx, value, c->valueWidth);
        c->valueLength = length;
        if (length < c->rowSize)
            value[length] = '\0';
    }
    // Waits until all columns have moved, so that the variables get values of one and the same
    // row.
    if (statement->newValueList != nullptr)
        vqlupdnvl(ctx, statement->newValueList);
    return 1;
}

/* vqldetcvt's work; true when a column is a LONG, CLOB or BLOB, the only
** ones that hold a piece buffer. */
static bool convertRow(ClientContext *ctx, StatementContext *statement)
{
    bool pieces = false;
    for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next) {
        c->displayOffset = 0;
        const uint16_t type = c->displayType;
        if (type == DISPLAY_LONG || type == DISPLAY_CLOB || type == DISPLAY_BLOB) {
            pieces = true;
            // Adds the piece vqlfet read, starting from the 0 set by startLob. For a BLOB these
            // are bytes, not hexadecimal digits.
            c->lobOffset += c->valueLength;
            if (type != DISPLAY_LONG) {
                // A multibyte value with a short piece stays open. A length of 0 changes nothing
                // in that case, which keeps the mark vqlfet gave a NULL.
                if (c->lobOffset >= ctx->set.longWidth || (singleByte(ctx) && c->valueLength < c->valueWidth))
                    c->valueComplete = 1;
                else if (c->valueLength != 0)
                    c->valueComplete = 0;
            } else {
                c->valueComplete = c->valueLength == ctx->set.longWidth ? 1 : 0;
            }
        }
        // NULL is recognised by length, not by the indicator, so an empty value shows the NULL
        // text too.
        if (c->valueLength == 0) {
            c->flags |= COLUMN_NULL;
            c->displayValue = c->nullText;
            c->displayLength = c->nullTextLength;
            continue;
        }
        const uint32_t flags = c->flags & ~COLUMN_NULL;
        c->flags = flags;
        if (objectColumn(c)) {
            /* The text the object display made of the value. */
            auto *object = static_cast<ObjectColumnDescriptor *>(c->handle);
            c->displayValue = object->valueText != nullptr && object->valueText->data != nullptr ? object->valueText->data : "";
            c->displayLength = object->valueText != nullptr ? object->valueText->length : 0;
            continue;
        }
        if (type == DISPLAY_TEXT) {
            c->displayValue = c->currentValue;
            c->displayLength = c->valueLength;
            continue;
        }
        /* The default display fills the whole field and its end itself,
        ** straight from the fetched image. */
        if (type == DISPLAY_NUMBER && (flags & COLUMN_DEFAULT_NUMBER) &&
            znum::numImageToText(reinterpret_cast<const uint8_t *>(c->currentValue), c->rowSize,
                                 static_cast<int>(c->valueWidth), c->displayBuffer,
                                 c->valueWidth + 1) == znum::Status::ok) {
            // Reached only when the direct conversion succeeded. Otherwise the number goes on to
            // the switch below, which tries to read the image again and fills the field with '#'
            // if it cannot.
            vqlnlsdecimal(ctx, c->displayBuffer, c->valueWidth);
            c->displayValue = c->displayBuffer;
            c->displayLength = c->valueWidth;
            continue;
        }
        c->displayValue = c->currentValue;
        switch (type) {
        case DISPLAY_NUMBER: {
            c->displayValue = c->displayBuffer;
            znum::Number n;
            bool number = znum::numFromImage(reinterpret_cast<const uint8_t *>(c->currentValue), c->rowSize, n) ==
                          znum::Status::ok;
            // Clears the closing NUL along with the field, so a shorter result is terminated.
            std::memset(c->displayBuffer, 0, c->valueWidth + 1);
            if (!number) {
                std::memset(c->displayBuffer, '#', c->valueWidth);
                c->displayLength = c->valueWidth;
            } else if (c->flags & COLUMN_DEFAULT_NUMBER) {
                c->displayLength = c->valueWidth;
            } else if (c->formatText != nullptr) {
                size_t length = 0;
                znum::numFormat(n, *vqlxdpfmt(c), vqlnlsnumset(ctx), c->displayBuffer, c->valueWidth + 1, &length);
                c->displayLength = static_cast<uint32_t>(length);
            } else {
                // A number that does not use the default display must have a format; lacking one
                // is an internal error, and the column prints empty.
                vqlieri(ctx, 2630, 1, 0);
                c->displayLength = 0;
            }
            break;
        }
        case DISPLAY_FLOAT:
        case DISPLAY_DOUBLE: {
            std::memset(c->displayBuffer, 0, c->valueWidth + 1);
            c->displayValue = c->displayBuffer;
            // A float is carried as a double, which holds each float value exactly, so casting it
            // back for the conversion loses nothing.
            double value = 0;
            if (c->displayType == DISPLAY_FLOAT) {
                float f = 0;
                // Copied rather than read through a cast, because an element in the character
                // buffer need not be aligned for a float.
                std::memcpy(&f, c->currentValue, sizeof f);
                value = f;
            } else {
                std::memcpy(&value, c->currentValue, sizeof value);
            }
            if (c->flags & COLUMN_DEFAULT_NUMBER) {
                if (c->displayType == DISPLAY_FLOAT)
                    zfp::fpFloatToText(static_cast<float>(value), static_cast<int>(c->valueWidth), c->displayBuffer,
                                       c->valueWidth + 1);
                else
                    zfp::fpDoubleToText(value, static_cast<int>(c->valueWidth), c->displayBuffer, c->valueWidth + 1);
                vqlnlsdecimal(ctx, c->displayBuffer, c->valueWidth);
                c->displayLength = c->valueWidth;
            } else if (c->formatText != nullptr) {
                size_t length = 0;
                if (c->displayType == DISPLAY_FLOAT)
                    zfp::fpFloatToTextFormatted(static_cast<float>(value), *vqlxdpfmt(c), vqlnlsnumset(ctx),
                                                c->displayBuffer, c->valueWidth + 1, &length);
                else
                    zfp::fpDoubleToTextFormatted(value, *vqlxdpfmt(c), vqlnlsnumset(ctx), c->displayBuffer,
                                                 c->valueWidth + 1, &length);
                c->displayLength = static_cast<uint32_t>(length);
            } else {
                vqlieri(ctx, c->displayType == DISPLAY_FLOAT ? 2631 : 2632, 1, 0);
                c->displayLength = 0;
            }
            break;
        }
        case DISPLAY_BLOB:
            c->displayValue = c->displayBuffer;
            // Each byte prints as two digits, so 40 bytes take 80 columns, while valueLength stays
            // in bytes for the LONG limit.
            c->displayLength = 2 * c->valueLength;
            break;
        case DISPLAY_BFILE:
            c->displayValue = c->displayBuffer;
            c->displayLength = static_cast<uint32_t>(std::strlen(c->displayBuffer));
            break;
        // LONG, CLOB and cursor text among others: currentValue already is the text to print.
        default:
            c->displayLength = c->valueLength;
            break;
        }
    }
    return pieces;
}

int vqldetcvt(ClientContext *ctx, StatementContext *statement)
{
    // Neither prints nor frees temporary LOBs, which vqldet does; the answer about piece columns
    // is therefore not needed.
    convertRow(ctx, statement);
    return 1;
}

// Replaces a LOB column's display text with the next piece and returns 1, or returns 0 when there
// is nothing more to show. It needs a row that convertRow has already prepared. A read failure is
// reported by vqlfpilob and closes the value, so callers see 0 for it as for the end.
int vqlfetlobnext(ClientContext *ctx, SelectColumn *c)
{
    if (!lobColumn(c) || c->valueComplete || c->valueLength == 0 || c->valueLength == kNoValue)
        return 0;
    PieceBuffer *p = c->pieceBuffer;
    uint32_t longLimit = ctx->set.longWidth;
    if (c->lobOffset >= longLimit) {
        c->valueComplete = 1;
        return 0;
    }
    uint32_t left = longLimit - c->lobOffset;
    // With LONG 200, a width of 80 and 160 bytes taken, 40 are left, so 40 are asked for and the
    // value closes at 200.
    p->amount = c->valueWidth < left ? c->valueWidth : left;
    if (!vqlfpilob(ctx, p)) {
        c->valueComplete = 1;
        return 0;
    }
    takeLobPiece(ctx, c);
    c->lobOffset += c->valueLength;
    // An empty piece is the sure end in any character set; a short one is so only where each
    // character is one byte.
    if (c->valueLength == 0 || c->lobOffset >= longLimit || (singleByte(ctx) && c->valueLength < c->valueWidth))
        c->valueComplete = 1;
    if (c->valueLength == 0)
        return 0;
    if (c->displayType == DISPLAY_BLOB) {
        c->displayValue = c->displayBuffer;
        c->displayLength = 2 * c->valueLength;
    } else {
        c->displayValue = c->values;
        c->displayLength = c->valueLength;
    }
    return 1;
}

int vqldet(ClientContext *ctx, StatementContext *statement)
{
    const bool pieces = convertRow(ctx, statement);
    const bool htmlTable = vqlhtmout(ctx) && !ctx->markup->preformatOn;
    // The heading is repeated once, for the first row after continuePage was set. An HTML table
    // skips vqlqch but still clears the flag; CSV leaves it alone.
    if (ctx->set.embedded && ctx->continuePage && ctx->set.heading && !ctx->csvMarkup) {
        if (!htmlTable)
            vqlqch(ctx, statement);
        ctx->continuePage = 0;
    }
    /* Exactly one printer takes the row.  The HTML printer reports its own
    ** failures and its result does not stop the report. */
    int printed = 1;
    const bool traceOnly = vqlatisuppress(ctx) != 0;
    if (htmlTable) {
        /* FEEDBACK ONLY shows no rows in HTML either. */
        if (!traceOnly && !ctx->feedbackOnly)
            vqlhtmpde(ctx, statement);
    } else if (ctx->csvMarkup) {
        if (!ctx->feedbackOnly && !traceOnly)
            printed = vqlpderaw(ctx, statement);
    } else if (!ctx->feedbackOnly) {
        printed = vqlpde(ctx, statement);
        // Only the plain text printer adds this separator after each row. A recsepChar of 0 gives
        // a line of blanks, and if the line cannot be allocated the row simply goes without it.
        if (printed && ctx->set.recsep == 2) {
            const uint32_t size = ctx->lineBufferSize;
            auto *line = static_cast<char *>(vqlaloe(ctx, uint64_t{size} + 1));
            if (line != nullptr) {
                std::memset(line, ctx->set.recsepChar != 0 ? ctx->set.recsepChar : ' ', size);
                line[size] = '\0';
                vqlqpl(ctx, statement, line, 1);
                vqlfre(ctx, line);
            }
        }
    }
    // Comes after printing, because further pieces are read through the same locators. A failure
    // on one column does not stop the others from being freed, but it does turn the result to 0.
    int freed = 1;
    if (pieces)
        for (SelectColumn *c = statement->selectList; c != nullptr; c = c->next)
            if (c->pieceBuffer != nullptr && !vqlfpifretmp(ctx, c->pieceBuffer))
                freed = 0;
    return printed && freed;
}
