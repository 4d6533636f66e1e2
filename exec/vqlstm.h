/*
** Running statements: the executor of the SQL buffer and of the statements
** other commands send, the select-list describe and define, the fetch with
** its LONG and LOB reading, the internal runners, the completion feedback
** with AUTOCOMMIT, and the prefetch and statement-cache settings.
**
** A statement travels in a StatementContext (foundation/vqlpoe.h); a query's
** select list is a chain of SelectColumn records, each one allocation that
** holds its per-row arrays, from which the report writer prints headings
** and rows without asking the server anything more.
*/
#ifndef VQLSTM_H
#define VQLSTM_H

#include <cstdint>

#include "foundation/vqlpoe.h"
#include "platform/number/number.h"

struct ClientContext;
struct SubstitutionVariable;
struct BreakElement;

/* SelectColumn flags. */
enum : uint32_t {
    COLUMN_LINE_END = 0x1,
    COLUMN_DEFAULT_NUMBER = 0x2,
    COLUMN_WRAPS = 0x4,
    COLUMN_NOPRINT = 0x10,
    COLUMN_NULL = 0x80,
    COLUMN_DROPPED = 0x100,
    COLUMN_BREAK = 0x400,
    COLUMN_WORD_WRAP = 0x800,
};

/* Display types beyond the server types they keep. */
enum : uint16_t {
    DISPLAY_NUMBER = 2,
    DISPLAY_TEXT = 5,
    DISPLAY_LONG = 8,
    DISPLAY_FLOAT = 21,
    DISPLAY_DOUBLE = 22,
    DISPLAY_CLOB = 112,
    DISPLAY_BLOB = 113,
    DISPLAY_BFILE = 114,
    DISPLAY_CURSOR = 116,
};

/* The collected text of a LONG value, or the read state of a LOB value. */
struct PieceBuffer {
    uint32_t usedLength;
    char *buffer;           /* LONG: owned; LOB: the column's values */
    uint16_t pieceType;
    uint32_t capacity;
    int32_t fetchStatus;
    uint64_t lobOffset;     /* next read position, 1-based */
    uint64_t amount;        /* in: to read; out: read */
    void *locator;
    uint8_t charsetForm;
};

/* The held copy of a NEW_VALUE column's current value. */
struct NewValueHold {
    char *value;
    uint64_t length;
    uint32_t valueType;
    uint64_t capacity;
    uint8_t variableType;
    uint8_t isNull;
};

/* One item of a query's select list. */
struct SelectColumn {
    SelectColumn *next;
    uint32_t position;
    const char *formatText;
    alignas(8) unsigned char compiledFormat[80];
    const char *nullText;
    uint32_t nullTextLength;
    const char *displayValue;
    uint32_t bfileTextSize;
    char *displayBuffer;
    char *heading;
    char *qualifiedName;
    char *name;
    uint32_t valueWidth;
    uint32_t valueStart;
    uint32_t displayOffset;
    uint32_t displayLength;
    uint32_t width;
    uint32_t start;
    uint32_t headingLength;
    uint32_t headingStart;
    uint16_t serverType;
    uint16_t displayType;
    uint8_t charsetForm;
    uint16_t justify;
    uint32_t flags;
    uint8_t underlineChar;
    uint8_t headsepChar;
    SubstitutionVariable *newValueVariable;
    SubstitutionVariable *oldValueVariable;
    SelectColumn *nextNewValue;
    SelectColumn *nextOldValue;
    NewValueHold *newValueHold;
    uint32_t lobOffset;
    uint8_t valueComplete;
    uint8_t entmap;
    void *handle;
    char *currentValue;
    char *values;
    uint32_t rowSize;
    void *charIterator;
    int16_t currentIndicator;
    void *currentNullStruct;
    int16_t *indicatorCursor;
    int16_t *indicators;
    uint32_t currentNullStructSize;
    uint32_t *nullStructSizeCursor;
    uint32_t *nullStructSizes;
    uint32_t currentObjectSize;
    uint32_t *objectSizeCursor;
    uint32_t *objectSizes;
    uint32_t valueLength;   /* 0xFFFFFFFF after the last row */
    PieceBuffer *pieceBuffer;
    uint32_t *lengthCursor;
    uint32_t *lengths;
    /* The NEW_VALUE and OLD_VALUE variables by name (owned copies): the
    ** variables themselves may be undefined while the report runs. */
    char *newValueName;
    char *oldValueName;
    /* The variable type its values carry into those variables (NUMBER,
    ** BINARY_FLOAT, BINARY_DOUBLE or CHAR, by the column's type), whatever
    ** type a variable of that name had before: a NUMBER is kept in its
    ** number form, never as a text variable holding the number's bytes. */
    uint8_t valueVariableType;
};

/* The text of a column's format model compiled for the number services. */
inline znum::Format *vqlxdpfmt(SelectColumn *column)
{
    return reinterpret_cast<znum::Format *>(column->compiledFormat);
}

/* ---- Statement execution ------------------------------------------------- */

/* Runs the SQL buffer. */
int vqlxeqr(ClientContext *ctx);
/* The common end of a buffer execution: TIMING, the buffer reloaded. */
void vqlxeqbuf(ClientContext *ctx);
/* Executes one statement; nonzero success, 0 failure. */
int vqlxeqsql(ClientContext *ctx, StatementContext *statement);
void vqlstmini(ClientContext *ctx, StatementContext *statement, uint32_t kind, void *cursor, const char *text,
               uint32_t length, StatementCallback bindCallback, void *bindArgument, StatementCallback defineCallback,
               void *defineArgument, StatementCallback rowCallback, void *rowArgument, uint32_t rowsPerFetch);
/* Frees what the statement owns and, with release, its handle; 1, or 0
** when the release failed. */
int vqlstmfre(ClientContext *ctx, StatementContext *statement, int release);
int vqlxeqsqlid(ClientContext *ctx, StatementContext *statement);
int vqlxeqsem(ClientContext *ctx, const char *text);
int vqlxeqaltsess(ClientContext *ctx, const char *text);
int vqlxeqImpRset(ClientContext *ctx, StatementContext *statement);
/* 1 when the first word (after blanks and opening parentheses) makes the
** text a query. */
int vqlxeqisqry(ClientContext *ctx, const char *text, uint32_t length);

/* ---- Select-list describe and define -------------------------------------- */

int vqlxdpdsc(ClientContext *ctx, StatementContext *statement);
int vqldfndfb(ClientContext *ctx, StatementContext *statement);
void vqlxdpcfr(ClientContext *ctx, SelectColumn *first);

/* ---- Fetch, LONG and LOB reading -------------------------------------------- */

/* 1 a row is in the columns or the end came (fetchState FETCH_END), 0 a
** failure, 2 a BFILE locator that cannot be shown. */
int vqlfet(ClientContext *ctx, StatementContext *statement);
/* One array fetch: 1 rows came, 3 the last ones, 2 failure. */
int vqlfetafr(ClientContext *ctx, StatementContext *statement);
/* Converts the current row of every column to its display text; 1, or 0. */
int vqldetcvt(ClientContext *ctx, StatementContext *statement);
/* The row step of a report: the display texts, the headings an EMBEDDED
** report owes, the row handed to its one printer, the row's temporary
** LOBs freed.  1, or 0 when freeing a temporary LOB failed. */
int vqldet(ClientContext *ctx, StatementContext *statement);
PieceBuffer *vqlfpiini(ClientContext *ctx, uint16_t displayType);
void vqlfpifre(ClientContext *ctx, PieceBuffer *piece);
int vqlfpifet(ClientContext *ctx, uint32_t chunk, StatementContext *statement);
int vqlfpilob(ClientContext *ctx, PieceBuffer *piece);
int vqlfpifretmp(ClientContext *ctx, PieceBuffer *piece);
/* The text of a BFILE locator, "bfilename('DIR', 'file')" or, for one not
** initialised, "bfilename(NULL)" with 1 in isNullOut; the names are cut to
** keep the text within textSize bytes.  1, or 0 after the error is shown. */
int vqlbfilename(ClientContext *ctx, void *locator, char *text, uint32_t textSize, int *isNullOut);
/* The next piece of a CLOB or BLOB value whose display is not complete:
** the column's display text becomes that piece; 1 a piece came, 0 none
** (complete, or a failure already reported). */
int vqlfetlobnext(ClientContext *ctx, SelectColumn *column);

/* ---- Internal runners ---------------------------------------------------------- */

int vqlsstu(ClientContext *ctx, const char *text, uint32_t length, uint32_t kind, StatementCallback bindCallback,
            void *bindArgument);
int vqlssti(ClientContext *ctx, const char *text, uint32_t length, uint32_t kind, StatementCallback bindCallback,
            void *bindArgument, StatementCallback defineCallback, void *defineArgument, StatementCallback rowCallback,
            void *rowArgument, int quiet, int32_t *errorCode, uint32_t rowsPerFetch);

/* ---- Feedback, commit shortcuts and AUTOCOMMIT ------------------------------ */

uint16_t vqlsucmap(ClientContext *ctx, uint16_t code);
void vqlsuc(ClientContext *ctx, uint16_t commandType, uint64_t rows, uint32_t kind);
void vqlauceos(ClientContext *ctx, StatementContext *statement);
int vql3co(ClientContext *ctx);
int32_t vql3com(ClientContext *ctx);

/* ---- Prefetch and statement cache -------------------------------------------- */

int vqlpersetRowPref(ClientContext *ctx, StatementContext *statement);
int vqlpersetLOBPref(ClientContext *ctx);
int vqlpersetstmtcache(ClientContext *ctx, uint32_t size);
int vqlpergetstmtcache(ClientContext *ctx, uint32_t value);

/* ---- The report writer's entries ---------------------------------------------- */

/* The report writer's entries: report/vqlqry.h. */

#endif
