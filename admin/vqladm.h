/*
** Records of server administration and diagnostics that the context creates
** and releases: AUTOTRACE, APPINFO, the XQUERY settings and SHOW ERRORS.
*/
#ifndef VQLADM_H
#define VQLADM_H

#include <cstdint>

struct ClientContext;
struct AutotraceExplainRecord;
struct AutotraceStatsRecord;

enum : uint16_t {
    AUTOTRACE_OFF = 0x1,
    AUTOTRACE_ON = 0x2,
    AUTOTRACE_TRACEONLY = 0x4,
    AUTOTRACE_EXPLAIN = 0x8,
    AUTOTRACE_STATISTICS = 0x10,
};

/* The progress of the statement being traced, above the five setting bits. */
enum : uint16_t {
    AUTOTRACE_SETTING = 0x1F,
    AUTOTRACE_REPORTING = 0x20,
    AUTOTRACE_EXPLAIN_BEFORE = 0x40,
    AUTOTRACE_EXPLAIN_AFTER = 0x80,
    AUTOTRACE_STATS_BEFORE = 0x100,
    AUTOTRACE_STATS_AFTER = 0x200,
    AUTOTRACE_PROGRESS = 0x3C0,
    AUTOTRACE_TRACED = 0x400,
};

struct AutotraceRecord {
    uint16_t mode;
    AutotraceExplainRecord *explain;
    AutotraceStatsRecord *statistics;
};

AutotraceRecord *vqlatiint(ClientContext *ctx, AutotraceRecord *old);
void vqlatifre(ClientContext *ctx, AutotraceRecord *record);
/* Applies a SET AUTOTRACE request (bits of the setting); 1, or 0. */
int vqlatiset(ClientContext *ctx, AutotraceRecord *record, uint16_t bits);
/* The hooks around a traced statement. */
void vqlatibef(ClientContext *ctx, AutotraceRecord *record);
void vqlatiaft(ClientContext *ctx, AutotraceRecord *record, uint64_t rows, const char *text, int32_t length);
int vqlatirpt(ClientContext *ctx, AutotraceRecord *record);
/* The one NUMBER of a one-row query run in the user's session, in the
** server's byte form, into the buffer; its byte length, 0 on any failure. */
uint16_t vqlatignm(ClientContext *ctx, const char *query, void *buffer, uint32_t size);
/* 1 while statements are traced: ON or TRACEONLY. */
int vqlatitraced(const ClientContext *ctx);
/* 1 while the rows of a query are fetched but not printed: TRACEONLY
** outside the report of the plan. */
int vqlatisuppress(const ClientContext *ctx);
/* The parts: a pending EXPLAIN PLAN text discarded; the statistics session
** ended, and its server detached. */
void vqlatxoff(ClientContext *ctx, AutotraceExplainRecord *record);
void vqlatsoff(ClientContext *ctx, AutotraceStatsRecord *record);
int32_t vqlatsdta(ClientContext *ctx, AutotraceStatsRecord *record);
/* 1 while the statistics session is begun. */
int vqlatsopen(const AutotraceStatsRecord *record);
/* CONNECT to an idle instance or a preliminary session, and DISCONNECT:
** AUTOTRACE's server work stops (OFF is set for the former). */
void vqlaticonoff(ClientContext *ctx, int setOff);

constexpr int APPINFO_LEVELS = 21;

struct AppInfoLevel {
    char *text;
    uint32_t length;
    int32_t valueSize;
    int16_t indicator;
    uint32_t returnedLength;
};

struct AppInfoStack {
    uint32_t on;
    AppInfoLevel *levels[APPINFO_LEVELS];
};

AppInfoStack *vqlaiini(ClientContext *ctx, AppInfoStack *old);
void vqlaicex(ClientContext *ctx, AppInfoStack *stack);

/* A nested module name: two digits, "@", a blank or "<", 44 characters. */
constexpr uint32_t APPINFO_NAME_SIZE = 4 + 44 * 4 + 1;
enum : int { APPINFO_MODE_OFF = 0, APPINFO_MODE_ON = 1, APPINFO_MODE_TEXT = 2 };
struct StatementContext;
void vqlaipop(ClientContext *ctx, AppInfoStack *stack, uint32_t level);
int vqlaipus(ClientContext *ctx, AppInfoStack *stack, const char *text, uint32_t length, uint32_t level);
/* The module name of a level into out (APPINFO_NAME_SIZE bytes); its length,
** 0 when there is none. */
uint32_t vqlaicon(ClientContext *ctx, AppInfoStack *stack, const char *name, uint32_t level, char *out);
int vqlaiexe(ClientContext *ctx, AppInfoLevel *record);
int vqlaibndcb(ClientContext *ctx, StatementContext *statement, void *argument);
int vqlaiset(ClientContext *ctx, AppInfoStack *stack, int mode, const char *text, uint32_t level);
int vqlaista(ClientContext *ctx, AppInfoStack *stack, const char *name, uint32_t level);
int vqlairet(ClientContext *ctx, AppInfoStack *stack, const char *name, uint32_t level);

int vqlxqysetini(ClientContext *ctx);
void vqlxqyfre(ClientContext *ctx);
/* SET XQUERY with the text after XQUERY: *success 1 when every option read
** well (the prolog and passing clause are then rebuilt); the position after
** what was read. */
const char *vqlxqyset(ClientContext *ctx, const char *text, int *success);
/* Rebuilds the prolog and the passing clause from the options; 1, or 0. */
int vqlxqymakeset(ClientContext *ctx);
/* The XMLTABLE query (vqlaloe, the caller frees it) for a buffer that begins
** with the word XQUERY: -1 when memory is short, else 1 when the text's
** quotes were doubled and 0 when it had none. */
int vqlxqymakestmt(ClientContext *ctx, char **statement, uint32_t *length, const char *buffer);

struct LastObjectRecord {
    char *text;
    uint64_t length;
    uint32_t capacity;
};

struct ShowErrorsHeading {
    char *text;
    uint32_t capacity;
};

void vqlserfre(ClientContext *ctx);
/* SHOW ERRORS with the text after the word ERRORS; 1, or 0 after a message. */
int vqlser(ClientContext *ctx, const char *text);
/* Resolves a [schema.]name into the listing query (allocated, the caller
** frees it) and fills the bind context; 1, or 0 after a message. */
struct BindNameContext;
int vqlsereso(ClientContext *ctx, const char *name, uint32_t length, char **query, uint32_t *queryLength,
              const char *kind, int java, BindNameContext *binds);
/* After CREATE or ALTER of a unit that compiled with errors: remembers its
** kind and name for SHOW ERRORS alone; 1 when one was remembered. */
int vqlserparse(ClientContext *ctx, const char *statement);
/* Empties the remembered unit (it compiled cleanly). */
void vqlserclear(ClientContext *ctx);
/* Prints the pending listing heading, if any. */
void vqlserdch(ClientContext *ctx);
/* 1 while a listing heading waits for its rows. */
int vqlserpending(const ClientContext *ctx);
struct StatementContext;
int vqlsernameddl(ClientContext *ctx, StatementContext *statement, void *argument);
int vqlsershortnm(ClientContext *ctx, StatementContext *statement, void *argument);
int vqlserjvparse(ClientContext *ctx, const char *text, LastObjectRecord *record);

/* ERRORLOGGING.  The properties go back to their defaults (logging off,
** table QUERRORLOG, no schema or identifier). */
void vqlelgSetDefaultProperties(ClientContext *ctx);
/* Property kinds of vqlelgSetUpdatedProperties. */
enum : int { ELG_SCHEMA = 2, ELG_TABLE = 3, ELG_FILE = 4, ELG_IDENTIFIER = 5, ELG_TRUNCATE = 6 };
int vqlelgSetUpdatedProperties(ClientContext *ctx, int kind, const char *text, uint32_t length);
int vqlelgSetVarListParamenetrs(ClientContext *ctx, const char *text, uint32_t length, int kind);
/* Empties the error log table; 1 when the DELETE ran. */
int vqlelgClearErrorLoggingTable(ClientContext *ctx);
/* 1 when [schema.]table names an object the session can describe. */
int vqlelgCheckObjectForExistance(ClientContext *ctx, const char *schema, const char *table);
/* The text of a failing statement as an error-log entry keeps it, with
** every password it may hold kept out: *out a new text (vqlaloe, the
** caller frees it) and *logged 1; nothing for a CONNECT, or when memory is
** short (*logged 0).  The length kept. */
uint32_t vqlelgstmt(ClientContext *ctx, const char *statement, uint32_t length, char **out, int *logged);
/* While logging is on: `statement` becomes the failing statement the next
** logged error text goes with (as vqlelgstmt keeps it), for a command whose
** errors are printed as server texts. */
void vqlelgkeep(ClientContext *ctx, const char *statement, uint32_t length);
/* Writes one entry to the error log for a failing statement; 1 when it was
** logged or is not to be, 0 otherwise. */
int vqlelgTraceError(ClientContext *ctx, const char *message, uint32_t messageLength, const char *statement,
                     uint32_t statementLength);
/* SET ERRORLOGGING after the row stored its ON or OFF (`previous` the word
** before): the rest of the line; 1, or 0 after a message. */
int vqlelgset(ClientContext *ctx, const char **position, uint32_t previous);

#endif
