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

struct AutotraceRecord {
    uint16_t mode;
    AutotraceExplainRecord *explain;
    AutotraceStatsRecord *statistics;
};

AutotraceRecord *vqlatiint(ClientContext *ctx, AutotraceRecord *old);
void vqlatifre(ClientContext *ctx, AutotraceRecord *record);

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

/* How much of a failing statement an error-log entry keeps: 0 for none
** (a CONNECT), else the bytes before the first word IDENTIFIED, so no
** password is logged. */
uint32_t vqlelgstmt(ClientContext *ctx, const char *statement, uint32_t length);
/* Writes one entry to the error log for a failing statement; 1. */
int vqlelgTraceError(ClientContext *ctx, const char *message, uint32_t messageLength, const char *statement,
                     uint32_t statementLength);

#endif
