// Defines, array fetch into the caller's strided buffers, and LONG values
// delivered in pieces.
#include <cstring>

#include "engine/bfile.h"
#include "engine/codes.h"
#include "engine/convert.h"
#include "platform/mem/short_copy.h"
#include "platform/zdx/zdx_internal.h"
#include "platform/zdx/zdx_objects.h"

using namespace zdxi;

namespace {

// Delivers query rows into buffers the caller has defined. A define call records where each column
// goes, ZDXStmtFetch2 checks the statement and session, and fillRows fetches row by row and writes
// each column by the road planRoads chose for it. Number keys and plain texts are copied straight
// from the SQLite row, and whatever such a road declines falls back to writeColumn, which can
// convert all types. A column defined for dynamic fetch stops the call with ZDX_NEED_DATA; the
// caller then alternates ZDXStmtSetPieceInfo and ZDXStmtFetch2 until the value is through, and the
// remaining rows follow.
char* elementOf(void* base, uint64_t stride, uint32_t i) {
    // The offset is computed in 64 bits: row 70000 at a stride of 65536 lies 4587520000 bytes in,
    // past what 32 bits can hold.
    return static_cast<char*>(base) + static_cast<uint64_t>(i) * stride;
}

void store16(void* base, uint32_t stride, uint32_t i, int16_t v) {
    // A null base means the caller gave no such array, and nothing is stored. memcpy is used since
    // a caller's stride need not keep the elements aligned.
    if (base) std::memcpy(elementOf(base, stride, i), &v, sizeof v);
}

void storeLength(const ZDXDefine* df, uint32_t i, uint32_t v) {
    if (!df->length) return;
    if (df->length16) {
        // ZDXDefineByPos has 16-bit lengths, so a longer value is stored as 65535 instead of
        // wrapping to a small number.
        uint16_t x = static_cast<uint16_t>(v > 65535 ? 65535 : v);
        std::memcpy(elementOf(df->length, df->lengthSkip ? df->lengthSkip : 2, i), &x, sizeof x);
    } else {
        std::memcpy(elementOf(df->length, df->lengthSkip, i), &v, sizeof v);
    }
}

void storeReturnCode(const ZDXDefine* df, uint32_t i, uint16_t v) {
    if (df->returnCode) std::memcpy(elementOf(df->returnCode, df->returnCodeSkip, i), &v, sizeof v);
}

bool isLobType(uint16_t t) { return t == ZDX_EXT_CLOB || t == ZDX_EXT_BLOB; }

// A cursor column: the row's nested query goes into the result-set
// descriptor of row `r`.
int writeCursor(ZDXStmt* st, ZDXDefine* df, size_t c, uint32_t r, zeng::Diag& d) {
    if (st->st->columns[c].type.type != zeng::kTypeCursor)
        return zeng::raise(d, zeng::code::kInconsistentTypes, "a cursor define of a column that is not a cursor");
    // The define's buffer holds pointers to descriptors, not values, so without a skip the rows
    // are one pointer apart, whatever valueSize says.
    uint64_t stride = df->valueSkip ? df->valueSkip : sizeof(void*);
    void* h = nullptr;
    if (df->value) std::memcpy(&h, elementOf(df->value, stride, r), sizeof h);
    ZDXResultSet* target = resultSet(h);
    // The statement being fetched cannot be its own target, since opening the nested query into it
    // would replace the query that is still delivering rows.
    if (!target || target == st) return zeng::raise(d, zeng::code::kInvalidHandleType);
    std::unique_ptr<zeng::Statement> cursor;
    // The nested query is opened into a local first, so the caller's result set is touched only
    // once that has succeeded.
    if (zeng::openCursorItem(*st->st, c, cursor, d) != zeng::kOk) return zeng::kError;
    openResultSet(target, st, std::move(cursor));
    store16(df->indicator, df->indicatorSkip, r, 0);
    storeLength(df, r, static_cast<uint32_t>(sizeof(void*)));
    storeReturnCode(df, r, 0);
    return zeng::kOk;
}

// A BFILE column: the row's file locator takes the value's directory
// alias and file name; a NULL leaves it not initialised.
int writeFile(ZDXStmt* st, ZDXDefine* df, size_t c, uint32_t r, const zeng::Cell& cell, zeng::Diag& d) {
    const zeng::ColumnInfo& col = st->st->columns[c];
    if (col.type.type != zeng::kTypeBfile)
        return zeng::raise(d, zeng::code::kInconsistentTypes, "expected BFILE got " + zeng::typeDisplayName(col.type));
    uint64_t stride = df->valueSkip ? df->valueSkip : sizeof(void*);
    ZDXLobLocator* loc = nullptr;
    if (df->value) std::memcpy(&loc, elementOf(df->value, stride, r), sizeof loc);
    if (!as<ZDXLobLocator>(loc, ZDX_DTYPE_FILE)) return zeng::raise(d, zeng::code::kInvalidLob);
    bool isNull = zeng::isNullCell(cell, col.type);
    // The locator is emptied before the value is looked at. A NULL or a value that does not decode
    // therefore leaves it uninitialised, with nothing left from an earlier row.
    loc->clob = false;
    loc->temporary = false;
    loc->data.clear();
    loc->directory.clear();
    loc->fileName.clear();
    loc->initialised = false;
    if (!isNull) {
        if (cell.type != SQLITE_BLOB ||
            !zeng::decodeBfile(std::string_view(cell.p, cell.n), loc->directory, loc->fileName))
            return zeng::raise(d, zeng::code::kInconsistentTypes, "expected BFILE got BINARY");
        loc->initialised = true;
    }
    // A NULL needs an indicator to be told apart, so without one the fetch fails, here and on the
    // other roads alike.
    if (isNull && !df->indicator) return zeng::raise(d, zeng::code::kFetchedNull);
    store16(df->indicator, df->indicatorSkip, r, isNull ? -1 : 0);
    storeLength(df, r, isNull ? 0 : static_cast<uint32_t>(sizeof(void*)));
    storeReturnCode(df, r, 0);
    return zeng::kOk;
}

// Writes column `c` of the current row into row `r` of its define.  Returns
// kOk, kSuccessWithInfo (a value was cut) or kError.
[[gnu::noinline]] int writeColumn(ZDXStmt* st, ZDXDefine* df, size_t c, uint32_t r, zeng::Diag& d) {
    zeng::Statement& s = *st->st;
    const zeng::ColumnInfo& col = s.columns[c];
    zeng::Cell cell;
    zeng::currentCell(s, c, cell);
    // The order matters: cursors, objects, files and LOBs treat the define's buffer as handles or
    // instances, so they must branch off before the code below takes it for plain bytes of
    // valueSize.
    if (df->dataType == ZDX_EXT_RSET) return writeCursor(st, df, c, r, d);
    if (df->objects) return writeObjectColumn(st, df, c, r, d);
    if (df->dataType == ZDX_EXT_BFILE) return writeFile(st, df, c, r, cell, d);
    if (isLobType(df->dataType)) {
        bool isNull = zeng::isNullCell(cell, col.type);
        uint64_t stride = df->valueSkip ? df->valueSkip : sizeof(void*);
        ZDXLobLocator* loc = nullptr;
        if (df->value) std::memcpy(&loc, elementOf(df->value, stride, r), sizeof loc);
        if (!as<ZDXLobLocator>(loc, ZDX_DTYPE_LOB)) return zeng::raise(d, zeng::code::kInvalidLob);
        loc->clob = df->dataType == ZDX_EXT_CLOB;
        loc->temporary = false;
        loc->initialised = !isNull;
        // Text and binary cells are copied byte for byte; a cell stored in another form, such as a
        // number, is first turned into text.
        if (isNull) loc->data.clear();
        else if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) loc->data.assign(cell.p, cell.n);
        else {
            std::string text;
            zeng::valueText(*s.session, col.type, cell, text);
            loc->data = text;
        }
        if (isNull && !df->indicator) return zeng::raise(d, zeng::code::kFetchedNull);
        store16(df->indicator, df->indicatorSkip, r, isNull ? -1 : 0);
        storeLength(df, r, isNull ? 0 : static_cast<uint32_t>(sizeof(void*)));
        storeReturnCode(df, r, 0);
        return zeng::kOk;
    }
    uint64_t cap = df->valueSize > 0 ? static_cast<uint64_t>(df->valueSize) : 0;
    // Without a skip the elements are packed at their own size: with 20-byte elements, row 3
    // starts at byte 60.
    uint64_t stride = df->valueSkip ? df->valueSkip : cap;
    zeng::OutValue out;
    void* target = df->value ? elementOf(df->value, stride, r) : nullptr;
    // A define without a buffer gets a capacity of 0 but still goes through toExternal, so its
    // indicator, length and return code are stored.
    if (!target) cap = 0;
    int rc = zeng::toExternal(*s.session, col, cell, df->dataType, target, cap, out, d);
    // On an error nothing is stored in the side arrays. A value that was cut is no error: its
    // indicator, length and return code are stored and the status is passed up.
    if (rc == zeng::kError) return rc;
    if (out.indicator == -1 && !df->indicator) return zeng::raise(d, zeng::code::kFetchedNull);
    store16(df->indicator, df->indicatorSkip, r, out.indicator);
    storeLength(df, r, out.length);
    storeReturnCode(df, r, out.returnCode);
    return rc;
}

// Starts the pieces of a LONG column defined for dynamic fetch.
void startPieces(ZDXStmt* st, ZDXDefine* df, size_t c, uint32_t r) {
    zeng::Statement& s = *st->st;
    zeng::Cell cell;
    zeng::currentCell(s, c, cell);
    PieceState& p = st->piece;
    // The state is reset entirely, so no bytes or buffer pointers of an earlier value remain. The
    // whole text is then held in p.value while it is handed out, and for a NULL it stays empty.
    p = PieceState{};
    p.active = true;
    p.define = df;
    p.column = c;
    p.row = r;
    if (!zeng::isNullCell(cell, s.columns[c].type)) zeng::valueText(*s.session, s.columns[c].type, cell, p.value);
    p.nextPiece = ZDX_FIRST_PIECE;
}

bool dynamicLong(const ZDXDefine* df) { return df && (df->mode & ZDX_DYNAMIC_FETCH); }

bool isDatetimeType(uint16_t t) {
    return t == zeng::kTypeDate || t == zeng::kTypeTimestamp || t == zeng::kTypeTimestampTz ||
           t == zeng::kTypeTimestampLtz;
}

// Each column's road for the rows of this fetch call.  A NUMBER key or a
// plain text takes the short road only where toExternal would do no more
// than copy it: a define with a buffer, and a column type that changes
// neither what is NULL (an empty LOB is not) nor the text (dates are
// formatted).
void planRoads(ZDXStmt* st, size_t columns) {
    const zeng::Statement& s = *st->st;
    // Planned anew for each fillRows call, because the caller may redefine columns or change skips
    // between fetches.
    st->roads.resize(columns);
    for (size_t c = 0; c < columns; ++c) {
        ColumnRoad& rd = st->roads[c];
        rd = ColumnRoad{};
        ZDXDefine* df = st->defines[c];
        if (!df) continue;
        rd.define = df;
        rd.road = dynamicLong(df) ? FetchRoad::pieces : FetchRoad::general;
        // The short roads write without testing the target, so they need a buffer and a positive
        // size. Other defines stay on the general road, which copes without.
        if (rd.road == FetchRoad::pieces || !df->value || df->valueSize <= 0) continue;
        rd.value = static_cast<char*>(df->value);
        rd.cap = static_cast<uint64_t>(df->valueSize);
        rd.stride = df->valueSkip ? df->valueSkip : rd.cap;
        rd.ext = df->dataType;
        rd.indicator = static_cast<char*>(df->indicator);
        rd.indicatorSkip = df->indicatorSkip;
        rd.length = static_cast<char*>(df->length);
        rd.length16 = df->length16;
        // Same fallback as in storeLength: 16-bit lengths with a skip of 0 lie 2 bytes apart.
        rd.lengthSkip = df->length16 && !df->lengthSkip ? 2 : df->lengthSkip;
        rd.returnCode = reinterpret_cast<char*>(df->returnCode);
        rd.returnCodeSkip = df->returnCodeSkip;
        // With an indicator array, 32-bit lengths and no return codes, storeShort can write both
        // values without testing anything for each row.
        rd.plainStores = rd.indicator && rd.length && !rd.length16 && !rd.returnCode;
        const zeng::ColumnInfo& col = s.columns[c];
        switch (df->dataType) {
        case zeng::kExtNumber:
            if (col.type.type != zeng::kTypeClob && col.type.type != zeng::kTypeBlob && col.type.type != zeng::kTypeBfile)
                rd.road = FetchRoad::key;
            break;
        case zeng::kExtVarchar2:
        case zeng::kExtString:
        case zeng::kExtLong:
        case zeng::kExtChar:
            if (!isDatetimeType(col.type.type)) {
                rd.road = FetchRoad::text;
                // Subtypes are checked only for computed columns, which saves writeText the SQLite
                // call for each row of the others.
                rd.subtyped = col.computed;
                // Blank-padded CHAR always takes putText.
                if (df->dataType == zeng::kExtString) rd.wholeText = rd.cap - 1;
                else if (df->dataType != zeng::kExtChar) rd.wholeText = rd.cap;
            }
            break;
        default: break;
        }
    }
}

// storeLength, store16 and storeReturnCode over a road's arrays.
void storeShort(const ColumnRoad& rd, uint32_t r, int16_t indicator, uint32_t length, uint16_t returnCode) {
    // plainStores was set only when both arrays exist and the lengths are 32 bits wide, so the
    // tests below can be skipped.
    if (rd.plainStores) {
        std::memcpy(rd.indicator + static_cast<uint64_t>(r) * rd.indicatorSkip, &indicator, 2);
        std::memcpy(rd.length + static_cast<uint64_t>(r) * rd.lengthSkip, &length, 4);
        return;
    }
    if (rd.indicator) std::memcpy(rd.indicator + static_cast<uint64_t>(r) * rd.indicatorSkip, &indicator, 2);
    if (rd.length) {
        char* at = rd.length + static_cast<uint64_t>(r) * rd.lengthSkip;
        if (rd.length16) {
            uint16_t x = static_cast<uint16_t>(length > 65535 ? 65535 : length);
            std::memcpy(at, &x, 2);
        } else {
            std::memcpy(at, &length, 4);
        }
    }
    if (rd.returnCode) std::memcpy(rd.returnCode + static_cast<uint64_t>(r) * rd.returnCodeSkip, &returnCode, 2);
}

// The short roads: column `c` of the current row, held by SQLite statement
// `q`, into row `r` of the define; false (nothing written) for a value the
// road does not take, which the general road then writes.

// NULL ('' included); without an indicator it is the general road's error.
bool writeNull(const ColumnRoad& rd, char* target, uint32_t r) {
    // Declined before anything is written, so the general road can raise the error for a NULL
    // without an indicator.
    if (!rd.indicator) return false;
    // A string define gets an empty string as well as the indicator. There is room for the zero,
    // as this road is only planned for buffers of at least one byte.
    if (rd.ext == zeng::kExtString) target[0] = '\0';
    storeShort(rd, r, -1, 0, 0);
    return true;
}

bool writeKey(sqlite3_stmt* q, const ColumnRoad& rd, size_t c, uint32_t r) {
    sqlite3_value* v = sqlite3_column_value(q, static_cast<int>(c));
    int type = sqlite3_value_type(v);
    char* target = rd.value + static_cast<uint64_t>(r) * rd.stride;
    if (type == SQLITE_BLOB) {
        // The blob is asked for before its byte count, the order SQLite advises, since reading a
        // value may convert it and change its length.
        const void* p = sqlite3_value_blob(v);
        auto n = static_cast<size_t>(sqlite3_value_bytes(v));
        if (n > 0) {
            size_t size = zeng::keyImage(p, n, target, rd.cap);
            // A size of 0 means keyImage did not take the key for this buffer. The general road
            // then converts it or raises the error.
            if (size == 0) return false;
            storeShort(rd, r, 0, static_cast<uint32_t>(size), 0);
            return true;
        }
    } else if (type != SQLITE_NULL) {
        // A number that SQLite holds in another form, such as an integer or text, has no key to
        // copy and is left to toExternal. An empty blob, in contrast, falls through to writeNull.
        return false;
    }
    return writeNull(rd, target, r);
}

bool writeText(sqlite3_stmt* q, const ColumnRoad& rd, size_t c, uint32_t r, bool& info) {
    sqlite3_value* v = sqlite3_column_value(q, static_cast<int>(c));
    int type = sqlite3_value_type(v);
    char* target = rd.value + static_cast<uint64_t>(r) * rd.stride;
    if (type == SQLITE_TEXT) {
        // A text with a subtype is more than its characters, so it goes to the general road rather
        // than being copied as it stands.
        if (rd.subtyped && sqlite3_value_subtype(v) != 0) return false;
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        auto n = static_cast<size_t>(sqlite3_value_bytes(v));
        if (n > 0) {
            // Whole in the buffer: putText's copy, without its cases.
            if (n <= rd.wholeText) {
                zmem::shortCopy(target, p, n);
                if (rd.ext == zeng::kExtString) target[n] = '\0';
                storeShort(rd, r, 0, static_cast<uint32_t>(n), 0);
                return true;
            }
            zeng::OutValue out;
            // Sets `info` when the text was cut and never clears it, so one cut value marks the
            // whole call.
            if (zeng::putText(std::string_view(p, n), rd.ext, target, rd.cap, out) == zeng::kSuccessWithInfo)
                info = true;
            storeShort(rd, r, out.indicator, out.length, out.returnCode);
            return true;
        }
    } else if (type != SQLITE_NULL) {
        return false;
    }
    return writeNull(rd, target, r);
}

// Fills rows [from, rows) of the defines; the status of the call.
int32_t fillRows(ZDXStmt* st, ZDXError* err, uint32_t from, uint32_t rows, bool& info) {
    zeng::Statement& s = *st->st;
    zeng::Diag d;
    // The shorter of the two counts: columns beyond the last define are not delivered, and defines
    // beyond the select list are left alone.
    const size_t columns = s.columns.size() < st->defines.size() ? s.columns.size() : st->defines.size();
    planRoads(st, columns);
    const ColumnRoad* roads = st->roads.data();
    for (uint32_t r = from; r < rows; ++r) {
        int rc = zeng::fetchNextRow(s, d);
        if (rc == zeng::kNoData) {
            st->queryOpen = false;
            zeng::raise(d, zeng::code::kNoDataFound);
            // The rows already written remain valid. Asking for 100 rows when 40 are left fills
            // 40, leaves lastFetched at 40 and returns ZDX_NO_DATA.
            return report(err, d, ZDX_NO_DATA);
        }
        if (rc != zeng::kOk) {
            st->queryOpen = false;
            return report(err, d, ZDX_ERROR);
        }
        // Set before the columns are written, so a row that fails halfway is counted too.
        st->lastFetched = r + 1;
        sqlite3_stmt* q = zeng::currentRowStatement(s);
        ZDXDefine* pieceDefine = nullptr;
        size_t pieceColumn = 0;
        for (size_t c = 0; c < columns; ++c) {
            const ColumnRoad& rd = roads[c];
            switch (rd.road) {
            case FetchRoad::none: continue;
            case FetchRoad::pieces:
                if (!pieceDefine) { pieceDefine = rd.define; pieceColumn = c; }
                continue;
            case FetchRoad::key:
                // `q` can be null, and then writeColumn does the work. `continue` goes on to the
                // next column, while `break` leaves the switch and falls into writeColumn below.
                if (q && writeKey(q, rd, c, r)) continue;
                break;
            case FetchRoad::text:
                if (q && writeText(q, rd, c, r, info)) continue;
                break;
            case FetchRoad::general: break;
            }
            int wrc = writeColumn(st, rd.define, c, r, d);
            if (wrc == zeng::kError) return report(err, d, ZDX_ERROR);
            if (wrc == zeng::kSuccessWithInfo) info = true;
        }
        // Pieces start only after the other columns of the row are written, so those values are
        // already in place when the caller sees ZDX_NEED_DATA.
        if (pieceDefine) {
            startPieces(st, pieceDefine, pieceColumn, r);
            st->piece.row = r;
            st->piece.buffer = nullptr;
            // The row limit is kept so that continuePieces can finish the fetch as it was first
            // asked for.
            st->pieceRows = rows;
            return ZDX_NEED_DATA;
        }
    }
    if (info) {
        // Cut values are reported once for the call, after the last row, and not once for each
        // value.
        zeng::raise(d, zeng::code::kTruncated);
        return report(err, d, ZDX_SUCCESS_WITH_INFO);
    }
    return ZDX_SUCCESS;
}

// Hands the next piece of the LONG value to the buffer set by
// ZDXStmtSetPieceInfo.
int32_t continuePieces(ZDXStmt* st, ZDXError* err) {
    PieceState& p = st->piece;
    // Every piece needs its own ZDXStmtSetPieceInfo call, because the buffer is forgotten below
    // once it has been filled.
    if (!p.buffer || !p.bufferLength) return fail(err, zeng::code::kFetchOutOfSequence);
    size_t left = p.value.size() - p.sent;
    // A value of 2500 bytes read into buffers of 1000 comes as 1000, 1000 and 500. The first two
    // calls return ZDX_NEED_DATA, and the third ends the value.
    size_t n = left < *p.bufferLength ? left : *p.bufferLength;
    if (n) std::memcpy(p.buffer, p.value.data() + p.sent, n);
    *p.bufferLength = static_cast<uint32_t>(n);
    p.sent += n;
    p.buffer = nullptr;
    p.bufferLength = nullptr;
    if (p.sent < p.value.size()) {
        p.nextPiece = ZDX_NEXT_PIECE;
        return ZDX_NEED_DATA;
    }
    // Row and limit are read before the reset, because `p` is the statement's own state and the
    // next line empties it.
    uint32_t nextRow = p.row + 1;
    uint32_t rows = st->pieceRows;
    p = PieceState{};
    if (nextRow >= rows) return ZDX_SUCCESS;
    bool info = false;
    // Goes on with the rows after the one just finished: with 3 rows asked for and row 0 complete,
    // rows 1 and 2 are filled. If the next row has a piecewise column too, this returns
    // ZDX_NEED_DATA again.
    return fillRows(st, err, nextRow, rows, info);
}

int32_t defineCommon(ZDXStmt* st, ZDXDefine** definep, ZDXError* err, uint32_t position, void* value,
                     int64_t valueSize, uint16_t type, void* indicator, void* length, bool length16,
                     uint16_t* returnCode, uint32_t mode) {
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !definep || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(st->env, "ZDXDefine", err);
    if (!st->st) return fail(err, zeng::code::kNotPrepared);
    if (position == 0 || position > 1000) return fail(err, zeng::code::kNotInSelectList);
    // The number of columns is checked only once the statement has been executed. A define made
    // earlier is accepted up to position 1000, and fillRows leaves out those past the select list.
    if (st->st->executed && position > st->st->columns.size()) return fail(err, zeng::code::kNotInSelectList);
    if (st->defines.size() < position) st->defines.resize(position, nullptr);
    ZDXDefine*& df = st->defines[position - 1];
    // Defining a position again reuses its handle, so a pointer the caller kept from before
    // remains valid and sees the new settings.
    if (!df) {
        df = new ZDXDefine;
        df->type = ZDX_HTYPE_DEFINE;
        df->env = st->env;
        df->stmt = st;
    }
    df->position = position;
    df->value = value;
    df->valueSize = valueSize;
    df->dataType = type;
    df->indicator = indicator;
    df->length = length;
    df->length16 = length16;
    df->returnCode = returnCode;
    df->mode = mode;
    // Skips go back to tightly packed arrays, with a value skip of 0 meaning one element size.
    // ZDXDefineArrayOfStruct must therefore be called after each define, not before it.
    df->valueSkip = 0;
    df->indicatorSkip = 2;
    df->lengthSkip = length16 ? 2 : 4;
    df->returnCodeSkip = 2;
    *definep = df;
    return ZDX_SUCCESS;
}

}  // namespace

extern "C" {

// Differs from ZDXDefineByPos2 in its 16-bit lengths, which make storeLength cap at 65535, and in
// its 32-bit buffer size.
int32_t ZDXDefineByPos(ZDXStmt* st, ZDXDefine** define, ZDXError* err, uint32_t position, void* value,
                       int32_t valueSize, uint16_t type, void* indicator, uint16_t* length, uint16_t* returnCode,
                       uint32_t mode) {
    return defineCommon(st, define, err, position, value, valueSize, type, indicator, length, true, returnCode, mode);
}

int32_t ZDXDefineByPos2(ZDXStmt* st, ZDXDefine** define, ZDXError* err, uint32_t position, void* value,
                        int64_t valueSize, uint16_t type, void* indicator, uint32_t* length, uint16_t* returnCode,
                        uint32_t mode) {
    return defineCommon(st, define, err, position, value, valueSize, type, indicator, length, false, returnCode, mode);
}

int32_t ZDXDefineArrayOfStruct(ZDXDefine* define, ZDXError* err, uint32_t valueSkip, uint32_t indicatorSkip,
                               uint32_t lengthSkip, uint32_t returnCodeSkip) {
    if (!as<ZDXDefine>(define, ZDX_HTYPE_DEFINE) || !begin(err)) return ZDX_INVALID_HANDLE;
    define->valueSkip = valueSkip;
    define->indicatorSkip = indicatorSkip;
    define->lengthSkip = lengthSkip;
    define->returnCodeSkip = returnCodeSkip;
    return ZDX_SUCCESS;
}

int32_t ZDXDefineObject(ZDXDefine* define, ZDXError* err, const ZDXType*, void** value, uint32_t* valueSize,
                        void** indicator, uint32_t* indicatorSize) {
    if (!as<ZDXDefine>(define, ZDX_HTYPE_DEFINE) || !begin(err)) return ZDX_INVALID_HANDLE;
    if (!value) return fail(err, zeng::code::kArgumentInvalid, "instance array");
    // The column must first be defined by position as a named type or REF; only then may the
    // instance array be attached.
    if (define->dataType != zeng::kTypeNamed && define->dataType != zeng::kTypeRef)
        return fail(err, zeng::code::kInconsistentTypes, "an object define of another type");
    // A non-null `objects` is what sends writeColumn to writeObjectColumn instead of the plain
    // buffer.
    define->objects = value;
    define->objectSizes = valueSize;
    define->nullStructs = indicator;
    define->nullStructSizes = indicatorSize;
    return ZDX_SUCCESS;
}

int32_t ZDXStmtFetch2(ZDXStmt* st, ZDXError* err, uint32_t rows, uint16_t orientation, int32_t, uint32_t) {
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(st->env, "ZDXStmtFetch2", err);
    if (!liveSession(st, err)) return ZDX_ERROR;
    if (orientation != ZDX_FETCH_NEXT && orientation != 0)
        return fail(err, zeng::code::kUnimplemented, "scrollable cursors");
    zeng::Statement& s = *st->st;
    if (!s.executed || s.cls.cls != zeng::StatementClass::query) return fail(err, zeng::code::kFetchOutOfSequence);
    zeng::clearBreak(*s.session);
    // While a piecewise value is under way, the call hands out its next piece and `rows` is not
    // looked at. This comes before lastFetched is reset, so the count of the interrupted fetch
    // lives on.
    if (st->piece.active) return continuePieces(st, err);
    st->lastFetched = 0;
    if (rows == 0) {
        // A fetch of no rows closes the cursor.
        zeng::closeCursor(s);
        st->queryOpen = false;
        return ZDX_SUCCESS;
    }
    // A cursor held across calls meets a revoke made meanwhile.
    zeng::Diag d;
    if (zeng::checkHeldCursor(s, d) != zeng::kOk) {
        st->queryOpen = false;
        return report(err, d, ZDX_ERROR);
    }
    RoundTrip trip(s.session, st, false, kRequestBytes);
    bool info = false;
    int32_t rc = fillRows(st, err, 0, rows, info);
    uint64_t rowBytes = 0;
    // Traffic is estimated from the defined buffer sizes, not from the real lengths. With defines
    // of 20 and 30 bytes, 10 fetched rows add 500 bytes to kRequestBytes.
    for (const ZDXDefine* df : st->defines)
        if (df) rowBytes += df->valueSize > 0 ? static_cast<uint64_t>(df->valueSize) : 0;
    trip.sent(kRequestBytes + uint64_t{st->lastFetched} * rowBytes);
    return rc;
}

int32_t ZDXStmtGetPieceInfo(ZDXStmt* st, ZDXError* err, void** handle, uint32_t* type, uint8_t* direction,
                            uint32_t* iteration, uint32_t* index, uint8_t* piece) {
    if (!as<ZDXStmt>(st, ZDX_HTYPE_STMT) || !begin(err)) return ZDX_INVALID_HANDLE;
    if (!st->piece.active) return fail(err, zeng::code::kFetchOutOfSequence);
    if (handle) *handle = st->piece.define;
    if (type) *type = ZDX_HTYPE_DEFINE;
    if (direction) *direction = ZDX_PARAM_OUT;
    // The row is counted from 0 within the current fetch call, as in the caller's arrays.
    if (iteration) *iteration = st->piece.row;
    if (index) *index = 0;
    if (piece) *piece = st->piece.nextPiece;
    return ZDX_SUCCESS;
}

int32_t ZDXStmtSetPieceInfo(void* handle, uint32_t type, ZDXError* err, const void* buffer, uint32_t* length,
                            uint8_t, const void*, uint16_t*) {
    if (type != ZDX_HTYPE_DEFINE) return ZDX_INVALID_HANDLE;
    auto* df = as<ZDXDefine>(handle, ZDX_HTYPE_DEFINE);
    if (!df || !begin(err)) return ZDX_INVALID_HANDLE;
    ZDXStmt* st = df->stmt;
    // Only the define whose value is being delivered may set a buffer; any other is out of
    // sequence.
    if (!st->piece.active || st->piece.define != df) return fail(err, zeng::code::kFetchOutOfSequence);
    if (!length || (!buffer && *length > 0)) return fail(err, zeng::code::kArgumentInvalid, "piece buffer");
    // Both pointers are only kept here. The next ZDXStmtFetch2 reads the capacity from *length,
    // fills the buffer and writes back the bytes delivered, so both must stay valid until then.
    st->piece.buffer = const_cast<void*>(buffer);
    st->piece.bufferLength = length;
    return ZDX_SUCCESS;
}

}  // extern "C"
