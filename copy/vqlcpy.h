/*
** COPY: the command handler, the records it hands to the copy engine, the
** engine's entry, and the answers other modules ask of COPY: whether a line
** is a COPY command, its logon passwords hidden for a line that is shown
** again, and whether a table name is one COPY can put into a statement.
*/
#ifndef VQLCPY_H
#define VQLCPY_H

#include <cstdint>

struct ClientContext;
struct CopyEngineRecord;

/* The codes of the command's token reader. */
enum class CopyToken : uint8_t {
    To = 0, From = 1, Using = 2, Append = 3, Create = 4, Insert = 5, Replace = 6,
    Word = 7, Open = 8, Close = 9, Comma = 10, End = 11,
};

enum CopyMode : uint8_t { COPY_APPEND = 1, COPY_CREATE = 2, COPY_REPLACE = 3, COPY_INSERT = 4 };

enum : uint32_t { COPY_ERROR_DATABASE = 1, COPY_ERROR_CPY = 2 };

constexpr uint32_t COPY_USER_SIZE = 258;
constexpr uint32_t COPY_IDENTIFIER_SIZE = 61;
constexpr uint32_t COPY_WORK_SIZE = 5000;
constexpr uint32_t COPY_COLUMN_LIMIT = 1000;
/* The most bytes of a column name the engine keeps. */
constexpr uint32_t COPY_NAME_LIMIT = 128;

/* One side of a copy. */
struct CopyEndpointRecord {
    char *userPassword;        /* 258 bytes: "user/password", "/...", or empty for a host */
    char *connectIdentifier;   /* 61 bytes */
    uint32_t isHost;
    uint32_t hostNumber;       /* 0 the current session, 1 REM1, 2 REM2 */
    uint8_t loggedOn;          /* the engine's own logon of this side succeeded */
};

struct CopyColumnList {
    uint32_t count;
    char **names;              /* COPY_COLUMN_LIMIT slots, each an allocated name */
};

struct CopyErrorRecord {
    int32_t number;            /* minus the server error number, or the CPY number */
    uint32_t textLength;
    const char *text;          /* the engine's or the runtime's */
    int32_t kind;              /* COPY_ERROR_DATABASE, COPY_ERROR_CPY; -1 none */
    int32_t position;          /* offset of a parse error in the query, -1 none */
};

struct CopyRequestRecord;
using CopyCommitCallback = int (*)(CopyRequestRecord *request);

struct CopyRequestRecord {
    uint8_t mode;
    uint16_t arraySize;
    uint16_t copyCommit;
    CopyCommitCallback commitCallback;
    uint32_t longSize;
    CopyColumnList *columns;
    uint32_t typeCheck;
    uint32_t lowValue;
    uint32_t rowsSelected;
    uint32_t rowsInserted;
    uint32_t rowsCommitted;
    CopyErrorRecord error;
    uint32_t flags;            /* 1 the table was created, 2 it was dropped */
};

/* The command: 1 when the copy succeeded, 0 otherwise. */
int vqlcpy(ClientContext *ctx, const char *text);
/* Its readers; each returns the position after what it read. */
const char *vqlcpygtk(ClientContext *ctx, const char *text, CopyToken *token, char *word, uint32_t size);
const char *vqlcpydbn(ClientContext *ctx, const char *text, char *buffer, uint32_t size);
const char *vqlcpypul(ClientContext *ctx, const char *text, char *out, uint32_t size, int keepQuotes, int upperCase);
/* Splits a logon text of one side (2 the source) and prompts for a missing
** password: 0 done, 1 a privilege clause, 2 not a logon text, 3 too long,
** 4 the prompt failed. */
int vqlcpyors(ClientContext *ctx, const char *connectText, char *userPassword, uint32_t userSize,
              char *identifier, uint32_t identifierSize, int side);

/* The engine: 0 success, -1 failure with the request's error record set. */
int cpytbl(CopyEngineRecord *engine, CopyEndpointRecord *source, CopyEndpointRecord *destination,
           const char *tableName, const char *query, CopyRequestRecord *request, void *environment,
           void *serviceContext, void *error);
/* The full text of the runtime's last error, through the current session. */
uint32_t cpyyerr(CopyEngineRecord *engine, char *text, uint32_t size, void *environment, void *serviceContext,
                 void *error);

/* 1 when the line (after blanks) is a COPY command. */
int vqlcpyiscmd(ClientContext *ctx, const char *line, uint32_t length);
/* A COPY line as it may be shown again: every logon password after FROM or
** TO replaced by "***".  `continued` says that the line continues a COPY
** command (the previous one ended in '-'); *continues (optional) says
** whether this line passes the command on.  Writes at most size - 1 bytes
** and a NUL; returns the bytes written. */
uint32_t vqlcpyhid(ClientContext *ctx, const char *line, uint32_t length, int continued, char *out,
                   uint32_t size, int *continues);
/* A line read at command level as ECHO and the spool file show it: `out`
** with the passwords of a COPY command hidden (*shownLength its bytes), or
** null when the line shows as it is.  Called for every such line, so that a
** command continued onto the next line stays known. */
const char *vqlcpyshw(ClientContext *ctx, const char *line, uint32_t length, char *out, uint32_t size,
                      uint32_t *shownLength);
/* The table name as a statement takes it: each dotted part in double quotes
** with quotes inside doubled.  0 when the name is not one (an empty part, a
** bare part that is no identifier) or the result needs size bytes or more;
** else the bytes written (with a NUL after them). */
uint32_t cpyqtn(const char *tableName, char *out, uint32_t size);

#endif
