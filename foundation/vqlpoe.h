/*
** The call-interface status handler and the error position.  Every ZDX call
** that does not end in plain success is handed to vqlpoezdxerr, which
** prints warnings and errors (the failing line with a '*' under the error
** position, a header naming the line, each error record folded to the line
** width), keeps the first code in SQLCODE, runs the WHENEVER SQLERROR
** action after an error and reports statuses nobody expects as internal
** errors.  Two readers give the code of one record and test for a text
** among the records without printing anything.
*/
#ifndef VQLPOE_H
#define VQLPOE_H

#include <cstdint>

struct ClientContext;

/* StatementKind: what the statement being run is. */
enum : uint32_t {
    STATEMENT_BUFFER = 1,
    STATEMENT_AUTOTRACE = 2,
    STATEMENT_INTERNAL_QUERY = 3,
    STATEMENT_INTERNAL = 4,
    STATEMENT_OPEN_CURSOR = 5,
    STATEMENT_SHOW = 6,
    STATEMENT_EXECUTE = 7,
    STATEMENT_ADMIN = 8,
    STATEMENT_XQUERY = 9,
};

struct StatementContext;
struct SelectColumn;
struct BreakElement;

/* A callback of the statement executor and the runners: the statement and
** the caller's argument; 1 to go on. */
using StatementCallback = int (*)(ClientContext *ctx, StatementContext *statement, void *argument);

/* fetchState bits. */
enum : uint16_t {
    FETCH_LAST_BATCH = 0x1, /* the last array fetch has been made */
    FETCH_END = 0x2,        /* every row has been handed out */
};

/* One statement on its way through the executor, the describe, the fetch
** and the report writer.  It lives on its runner's stack from vqlstmini to
** vqlstmfre.  The error position reads the leading fields, so their order
** stays as it is. */
struct StatementContext {
    uint32_t kind;
    uint16_t fetchState;
    void *statementHandle;
    const char *text;       /* not NUL-terminated */
    uint32_t textLength;
    StatementCallback bindCallback;
    void *bindArgument;
    StatementCallback defineCallback;
    void *defineArgument;
    StatementCallback rowCallback;
    void *rowArgument;
    uint64_t rowsProcessed;     /* rows handed out by the fetch */
    uint16_t commandType;       /* after the function-code map */
    void **ownedBuffers;
    uint32_t ownedBufferCount;
    uint32_t rowsPerFetch;
    uint64_t rowsFetched;       /* rows the server returned so far (cumulative) */
    uint32_t columnCount;
    SelectColumn *selectList;
    SelectColumn *newValueList;
    SelectColumn *oldValueList;
    BreakElement *breakChain;
    void **defineHandles;       /* one per column */
    uint16_t *columnReturnCodes;/* a code per column and row, SECUREDCOL only */
    uint16_t rowInBatch;
    uint32_t rowWidth;
    /* The heading lines of the text report, built on their first use and
    ** printed again on every page (report/vqlqch.cpp); freed with the
    ** statement. */
    char **headingLines;
    uint32_t headingLineCount;
    /* The row printer's line buffer (lineBufferSize + 1 bytes), allocated
    ** by the first row and kept for the others; freed with the statement.
    ** A row printed while it is in use (a break summary at a page start
    ** inside a row) takes a buffer of its own. */
    char *rowLine;
    uint32_t rowLineSize;
    uint8_t rowLineBusy;
    /* Bytes from the start of rowLine that may hold other than blanks; the
    ** rest of it is blank fill. */
    uint32_t rowLineDirty;
};

/* Retries of one error-record read that keeps answering "still executing". */
constexpr uint32_t ERROR_READ_TRIES = 1000;
/* Size of the text of one error record. */
constexpr uint32_t ERROR_TEXT_SIZE = 2048;

/* The status handler: prints what the status calls for and returns the
** first error code printed, or 0.  `handle` holds the error records and
** `handleType` is its call-interface type (1 environment, 2 error). */
int32_t vqlpoezdxerr(ClientContext *ctx, const StatementContext *statement, void *handle, uint32_t handleType,
                     int32_t status);
/* Prints every error record of the handle; the first record's code, or 0. */
int32_t vqlpoepzdxe(ClientContext *ctx, void *handle, uint32_t handleType);
/* Prints one error text (it may hold several lines) folded to the line
** width; 1, or 0 when memory was short. */
int vqlpoep(ClientContext *ctx, const char *text);
/* The last error of the legacy call interface: its text and code.  The
** code becomes SQLCODE when it is not 0.  Returns what vqlpoe2 returns. */
int vqlpoe(ClientContext *ctx, const char *text, int32_t code);
/* Prints the header with the text, a blank line, and runs the WHENEVER
** SQLERROR action; the result of vqlpoep. */
int vqlpoe2(ClientContext *ctx, const char *text);
/* The code of record `record` (0: the last record); 0 when the status is
** neither 1 nor -1 or the record cannot be read.  Prints nothing. */
int32_t vqlpoegen(ClientContext *ctx, void *handle, uint32_t handleType, int32_t status, uint32_t record);
/* 1 when the text of some error record contains `text`, else 0. */
int vqlpoeFndErrorCode(ClientContext *ctx, void *handle, uint32_t handleType, int32_t status, const char *text);
/* One record read, repeated while the library answers "still executing"
** (ERROR_READ_TRIES calls at most); the read's last status. */
int32_t vqlpoerec(void *handle, uint32_t handleType, uint32_t record, int32_t *code, char *text, uint32_t size);

/* The error position and header of a failed statement (null: none); 1. */
int vqloer(ClientContext *ctx, const StatementContext *statement);
/* Prints the failing line and the marker under the error position; the
** 1-based line number, or 0. */
int vqloerp(ClientContext *ctx, const StatementContext *statement);
/* Prints the header, naming the 1-based line when it is not 0. */
void vqloerbln(ClientContext *ctx, int32_t line);

/* Runs a stored WHENEVER action (field 1 SQLERROR, 6 OSERROR); the stored
** field is emptied first, so an action runs once. */
void vqlwhnbuf(ClientContext *ctx, const char *action, int field);

#endif
