/*
** The instance commands STARTUP, SHUTDOWN, RECOVER, ARCHIVE LOG and
** ZDLDEBUG, SHOW SGA and the inquiries they make of the instance: what
** they share (the keyword tables and tokenizer of their operands, the
** printer of the legacy interface's last error, the runner of one
** administrative statement), the re-logon after a start or stop, and the
** instance, volume and container kinds.  The command handlers themselves
** are declared with the command table (driver/vqlcmdtab.h).
*/
#ifndef VQLDB_H
#define VQLDB_H

#include <cstdint>

struct ClientContext;
struct StatementContext;

/* One row of a keyword table of the instance commands: the whole keyword
** (no abbreviation), lower case, and its token.  A table ends with a row
** whose keyword is null. */
struct DbaKeyword {
    const char *keyword;
    uint64_t token;
};

/* What the tokenizer found: the end of the text, a word that is no keyword
** of the table, a number (digits only), '=', or a keyword's token. */
enum : int32_t { DBA_END = 0, DBA_WORD = -1, DBA_NUMBER = -2, DBA_EQUALS = -3 };

enum : int32_t {
    DBA_FORCE = 1, DBA_RESTRICT = 2, DBA_PFILE = 3, DBA_MOUNT = 4, DBA_OPEN = 5, DBA_NOMOUNT = 6,
    DBA_EXCLUSIVE = 7, DBA_PARALLEL = 8, DBA_SHARED = 9, DBA_RETRY = 10, DBA_QUIET = 11, DBA_RECOVER = 12,
    DBA_READ = 13, DBA_WRITE = 14, DBA_ONLY = 15, DBA_MIGRATE = 16, DBA_UPGRADE = 17, DBA_DOWNGRADE = 18,
    DBA_PLUGGABLE = 19, DBA_DATABASE = 20,
    DBA_ABORT = 101, DBA_IMMEDIATE = 102, DBA_NORMAL = 103, DBA_TRANSACTIONAL = 104, DBA_LOCAL = 105,
    DBA_AUTO = 202, DBA_CANCEL = 203,
    DBA_LIST = 301, DBA_STOP = 302, DBA_START = 303, DBA_NEXT = 304, DBA_ALL = 305, DBA_TO = 306,
};

extern const DbaKeyword kStartupKeywords[];
extern const DbaKeyword kShutdownKeywords[];
extern const DbaKeyword kRecoverKeywords[];
extern const DbaKeyword kArchiveLogKeywords[];

/* Every caller's word buffer. */
constexpr uint32_t DBA_WORD_SIZE = 2048;

/* The next word of the text into the buffer (at most size - 1 bytes), its
** token in *token; the position after what was read.  With a table a
** quoted word loses its quotes; without one it keeps them. */
const char *vqldbcgtk(ClientContext *ctx, const char *text, const DbaKeyword *table, int32_t *token, char *word,
                      uint32_t size);
/* Prints the last error of the legacy interface and runs WHENEVER
** SQLERROR; `convert` 1 when the caller is outside a legacy call bracket. */
void vqldbcerr(ClientContext *ctx, int convert);
/* Runs one administrative statement: 0, or the server error number. */
int32_t vqldbcvqlsql(ClientContext *ctx, const char *text, uint32_t length);
/* QU2 message `number` as an error, without arguments. */
void vqldbcppe(ClientContext *ctx, uint32_t number);

/* A name for an instance command's statement, into out (size bytes): a
** plain name as it is, any other between double quotes with each double
** quote in it doubled; 0 when it is empty or does not fit. */
int vqldbcqname(const char *name, uint32_t length, char *out, uint32_t size);
/* A text for a statement's string literal: each single quote doubled;
** 0 when it does not fit. */
int vqldbcqstr(const char *text, char *out, uint32_t size);

/* The legacy call bracket: the host data area filled from the session, and
** the session refreshed from it. */
void vqldbcs2h(ClientContext *ctx);
void vqldbch2s(ClientContext *ctx);

/* Whether the release in use (RELEASE, or the client's own when no server
** gave one) is at least 12.0; a failing test is internal error `state`
** and counts as below. */
bool vqldbsat12(ClientContext *ctx, uint32_t state);

/* STARTUP's line callback, the re-logon and SHOW SGA. */
void vqldbster(void *argument, const char *text);
int vqldbslog(ClientContext *ctx, int preliminary);
int32_t vqldbspsga(ClientContext *ctx);

/* Media recovery: 1 when it ended normally, 0 when it failed or was
** abandoned. */
int vqldbrex(ClientContext *ctx, const char *text, int automatic);

/* The ZDLDEBUG reply record and its callback. */
struct DebugOutputRecord {
    ClientContext *ctx;
    uint8_t ok;
    int32_t outputSeen;
};
void vqldbocbf(void *record, const char *text, uint32_t length);

/* The instance inquiries. */
enum : uint8_t { INSTANCE_DATABASE = 1, INSTANCE_DISKGROUP = 2, INSTANCE_KIND3 = 3, INSTANCE_KIND4 = 4 };
enum : uint8_t { VOLUMES_UNKNOWN = 0, VOLUMES_NONE = 1, VOLUMES_SUPPORTED = 2 };
/* The container types; CONTAINER_FAILED says that the inquiry failed, and
** containerError then holds its server error number (a type and an error
** number are never one value). */
enum : uint32_t {
    CONTAINER_UNAVAILABLE = 0, CONTAINER_NONE = 1, CONTAINER_ROOT = 2, CONTAINER_PLUGGABLE = 3,
    CONTAINER_APPLICATION_ROOT = 4, CONTAINER_FAILED = 5,
};
uint8_t vqloitGet(ClientContext *ctx);
uint8_t vqloitVolGet(ClientContext *ctx);
/* Sets containerType (and containerError) and returns the type. */
uint32_t vqloitpdbChk(ClientContext *ctx);
int vqloitdfncb(ClientContext *ctx, StatementContext *statement, void *argument);

#endif
