/*
** The text report of one query: the driver that runs it (vqlqry), the page
** flow every report line goes through (vqlqpl), the column headings
** (vqlqch), the row printer (vqlpde) with its value layout and LOB pieces,
** the copy of a value into a line (svqlgdt), and the NEW_VALUE and
** OLD_VALUE updates (vqlupd*).  Statement execution calls vqlqry once a
** query is described and defined, and vqldet for every fetched row.
*/
#ifndef VQLQRY_H
#define VQLQRY_H

#include <cstdint>

struct ClientContext;
struct OsContext;
struct StatementContext;
struct SelectColumn;
struct BreakElement;
struct TitleRecord;
struct ComputeRecord;
struct ComputeAccumulator;

/* reportState bits. */
enum : uint8_t {
    REPORT_FIRST_ROW = 0x01,    /* the first row is still to come */
    REPORT_PAGE_STARTED = 0x02, /* a page has just been started */
    REPORT_BREAKS = 0x08,       /* break processing runs */
    REPORT_RUNNING = 0x80,      /* a query report runs */
};

/* ---- The driver ---------------------------------------------------------- */

/* The whole report of one executed, described and defined query; 1. */
int vqlqry(ClientContext *ctx, StatementContext *statement);
/* Begins the report: the page position, the break chain in BREAK order,
** the COMPUTE bindings.  1, or 0 after a message. */
int vqlqrb(ClientContext *ctx, StatementContext *statement);
/* The select column a name denotes (".name" of the column's key text and
** name, or the name alone); *second receives the first match when a second
** one is found, which is then returned.  Null when none. */
SelectColumn *vqlqrbitmloc(ClientContext *ctx, const char *name, SelectColumn **second, SelectColumn *columns);
ComputeAccumulator *vqlqrbccbalo(ClientContext *ctx, ComputeRecord *record, uint16_t readType);
/* The row loop: 0 when the rows ran out or the user interrupted, 1 when a
** step failed (or the first fetch had). */
int svqlqry(OsContext *os, StatementContext *statement, int firstFetchFailed);
/* The end of the report: the final breaks, REPFOOTER, the last bottom
** title; 1. */
int vqlgra(ClientContext *ctx, StatementContext *statement);
/* Releases what lived for the query report; 1. */
int vqlqre(ClientContext *ctx, StatementContext *statement);
void vqlpac(ClientContext *ctx, BreakElement *element);

/* ---- Report lines and page flow ---------------------------------------------- */

/* Prints one report line of lineBufferSize bytes after making room for
** `lines` lines; 1, or 0 when a buffer could not be had. */
int vqlqpl(ClientContext *ctx, StatementContext *statement, char *line, uint32_t lines);
/* vqlqpl of a line whose bytes from `written` on are known to be blanks
** (a multibyte row line past the last byte placed): they are not scanned.
** Both change no byte of the line but a NUL, which becomes a blank: the
** row printer keeps its line from one row to the next. */
int vqlqplknown(ClientContext *ctx, StatementContext *statement, char *line, uint32_t lines, uint32_t written);
int vqlhea(ClientContext *ctx, StatementContext *statement, uint32_t lines);
int vqlnpg(ClientContext *ctx, StatementContext *statement);
int vqlbpg(ClientContext *ctx, StatementContext *statement);
int vqlnpgotit(ClientContext *ctx, TitleRecord *title, StatementContext *statement);
int vqlort(ClientContext *ctx, TitleRecord *title, StatementContext *statement);

/* ---- Column headings -------------------------------------------------------------- */

int vqlqch(ClientContext *ctx, StatementContext *statement);
int vqlqchgen(ClientContext *ctx, StatementContext *statement);
int vqlqchcacheln(ClientContext *ctx, StatementContext *statement, const char *line);
uint32_t vqlqchnhl(ClientContext *ctx, StatementContext *statement);

/* ---- Row printer, value layout, LOB pieces and nested cursors ---------------------- */

int vqlpde(ClientContext *ctx, StatementContext *statement);
/* The return codes the fetch gives a value the user is not authorised to
** see and a value whose authorisation is not known. */
enum : uint16_t { SECURED_UNAUTHORISED = 24530, SECURED_UNKNOWN = 24531 };
/* 1 when SECUREDCOL is on and the column's return code marks its value as
** secured, so a mask is shown in its place; else 0. */
int vqlpdesecured(const ClientContext *ctx, uint16_t returnCode);
/* The mask of a secured value (SECURED_UNAUTHORISED: the UNAUTHORIZED text,
** any other code: the UNKNOWN text), or when that text is empty the default
** mask of 30 asterisks or 30 question marks. */
const char *vqlpdesecmask(const ClientContext *ctx, uint16_t returnCode);
uint16_t *vqlpdeGetElementOfMatrix(ClientContext *ctx, uint16_t *matrix, uint32_t rowsPerFetch, uint32_t columnCount,
                                   uint32_t row, uint32_t column, uint16_t *fallback);
int vqlpdexsln(ClientContext *ctx, SelectColumn *column, uint32_t *pieceWidth, uint8_t *newline);
/* Whether the next `piece` bytes of a WRAPPED or TRUNCATED value are ASCII
** without a line feed, and the byte after them cannot pull the cut back
** (no line feed, no multibyte character that might take no column): then
** vqlpdexsln keeps the piece as it is in every character set, and the
** bytes go onto the line as they stand (vqlrlnascii). */
bool vqlpdeplain(const SelectColumn *column, uint32_t piece);
int vqlpdesln(ClientContext *ctx, SelectColumn *column, uint32_t *pieceWidth, uint8_t *newline);
/* 0 with a chunk in the column, 1 the read failed (reported), 2 nothing
** more to read. */
int vqlpdeLob(ClientContext *ctx, SelectColumn *column, uint32_t *amount);
int vqlpdeRCurs(ClientContext *ctx, StatementContext *statement, SelectColumn *column);

/* The line a row is built in: bytes in a blank-filled buffer, placed by
** display column.  In a single-byte character set a display column is a
** byte; in a multibyte one the writer moves forward only, and `bytes`
** is where display column `column` starts. */
struct ReportLine {
    char *text;
    uint32_t size;
    uint32_t bytes;
    uint32_t column;
};

/* Blank-fills the line (line->size bytes, then a NUL) and moves to column 0. */
void vqlrlnini(ReportLine *line, char *text, uint32_t size);
/* Places up to `bytes` bytes of text at display column `column`, never more
** than `maxWidth` display columns and never a partial character; the bytes
** placed.  *widthOut (when given) receives the display columns used. */
uint32_t vqlrlnput(ClientContext *ctx, ReportLine *line, uint32_t column, const char *text, uint32_t bytes,
                   uint32_t maxWidth, uint32_t *widthOut);
/* Fills `count` display columns from `column` with one single-byte character. */
void vqlrlnfill(ClientContext *ctx, ReportLine *line, uint32_t column, char c, uint32_t count);
/* Puts bytes that are all ASCII (a column each in every character set) at
** display column `column`; returns what svqlgdt leaves as the piece. */
uint32_t vqlrlnascii(ClientContext *ctx, ReportLine *line, uint32_t column, const char *text, uint32_t bytes);
/* The display width of a text, and the width and bytes of its first character. */
uint32_t vqlrlnwidth(ClientContext *ctx, const char *text, uint32_t bytes);
uint32_t vqlrlnchar(ClientContext *ctx, const char *text, uint32_t bytes, uint32_t *width);

/* Copies the current piece of the column's value (or its secured mask)
** into the line at display column `position`: 0 placed (in a multibyte set
** *pieceWidth then holds the bytes copied), 1 a copy failure, 2 an invalid
** character (its first byte in *badByte). */
int svqlgdt(OsContext *os, const uint16_t *returnCode, SelectColumn *column, ReportLine *line, uint32_t position,
            uint32_t *pieceWidth, uint8_t *badByte);

/* ---- NEW_VALUE and OLD_VALUE -------------------------------------------------------- */

void vqlupd(ClientContext *ctx, SelectColumn *first);
void vqlupdovl(ClientContext *ctx, SelectColumn *first);
void vqlupdnvl(ClientContext *ctx, SelectColumn *first);
void vqlupdusv(ClientContext *ctx, SelectColumn *column);

/* ---- Break processing, computes and titles (report/vqlbre*, vqlcal*, vqlprt*) -- */

/* The break check of one row (or of the end of the report): fires the
** outermost changed element and every one inside it; 1, or 0 when its
** work buffers cannot be had. */
int vqlbre(ClientContext *ctx, StatementContext *statement);
/* Fires one element and, first, every element after it in the chain. */
int vqlbredobrak(ClientContext *ctx, BreakElement *element, int *pendingPage, uint8_t enclosing, uint32_t bufferSize,
                 char *rule, char *stars, StatementContext *statement);
/* Folds the current row into the accumulators: mode 0 those not ON PAGE,
** mode 1 those ON PAGE; 1. */
int vqlcal(ClientContext *ctx, int onPage);
/* Puts an accumulator back to its start (minimum and maximum stay). */
void vqlcalrst(ClientContext *ctx, ComputeAccumulator *accumulator);
/* Whether function code applies to the accumulator's column type. */
bool vqlcalapplies(const ComputeAccumulator *accumulator, uint32_t function);
/* Writes the value of function code into out (size bytes, NUL-terminated);
** 1 with *length set, 0 when the value is null (no rows counted). */
int vqlcalval(ClientContext *ctx, const ComputeAccumulator *accumulator, uint32_t function, char *out, uint32_t size,
              uint32_t *length);
/* Prints an item-form title; 1 printed, 0 failed. */
int vqlprt(ClientContext *ctx, const char *text, StatementContext *statement);

#endif
