/*
** The copy engine's steps and what they share: the databases a step runs
** at, the engine's statement table for the embedded-SQL runtime, the column
** descriptors of a described statement, and the recording of errors.
*/
#ifndef CPYTBL_H
#define CPYTBL_H

#include <cstdint>

#include "copy/vqlcpy.h"
#include "copy/vqlcpyeng.h"
#include "platform/esql/esql.h"

/* The database every step is directed at. */
enum CopyDatabase : uint32_t { COPY_DEFAULT = 0, COPY_REM1 = 1, COPY_REM2 = 2, COPY_H1 = 3, COPY_H2 = 4 };

/* The statements of the engine at each database.  The describe of a query
** or table, the source cursor and the destination's statements are apart,
** so that a copy from a host connection into itself keeps its cursor open
** while it inserts. */
enum CopyStatement : uint16_t { COPY_STMT_DESCRIBE = 1, COPY_STMT_SOURCE = 2, COPY_STMT_DESTINATION = 3 };

/* The engine's statement table: one entry per statement kind and statement. */
enum CopyEntry : uint16_t {
    COPY_CONNECT,
    COPY_PREPARE_DESCRIBE, COPY_DESCRIBE_DESCRIBE,
    COPY_PREPARE_SOURCE, COPY_OPEN_SOURCE, COPY_DESCRIBE_SOURCE, COPY_FETCH_SOURCE, COPY_CLOSE_SOURCE,
    COPY_PREPARE_DESTINATION, COPY_OPEN_DESTINATION, COPY_EXECUTE_DESTINATION, COPY_INSERT_DESTINATION,
    COPY_CLOSE_DESTINATION,
    COPY_COMMIT, COPY_COMMIT_RELEASE, COPY_ROLLBACK_RELEASE,
    COPY_ALLOCATE_ROWID, COPY_FREE_ROWID,
};

/* The type names of described columns. */
constexpr uint32_t COPY_TYPE_NAME_SIZE = 9;

struct CopyColumnDescriptor {
    char name[COPY_NAME_LIMIT + 1];
    char typeName[COPY_TYPE_NAME_SIZE];
    int16_t width;          /* the length, or the precision of a NUMBER */
    int16_t scale;
    char nullability[10];   /* "NULL" or "NOT NULL" */
};

/* The registration of the current session with the runtime failed: the
** copy goes on, and the user is told through the output channel. */
void cpyregerr(CopyEngineRecord *engine, int32_t result);

/* Runs one entry of the statement table at a database; the status code. */
int32_t cpyrun(CopyEngineRecord *engine, CopyDatabase database, CopyEntry entry, zesql::Call call);

/* What a recorded database error does with the record's parse position. */
enum class CopyPosition : uint8_t { take, none, keep };
/* The error of the runtime's last statement into the record (kind 1). */
void cpyerrdb(CopyEngineRecord *engine, CopyErrorRecord *error, CopyPosition position);
/* A CPY error (kind 2). */
void cpyerrcpy(CopyEngineRecord *engine, CopyErrorRecord *error, int32_t number);
/* An error the engine finds itself, with the server's number and text. */
void cpyerrown(CopyEngineRecord *engine, CopyErrorRecord *error, int32_t serverNumber, const char *text);

/* Logons of the two databases. */
int cpylon(CopyEngineRecord *engine, CopyDatabase database, CopyErrorRecord *error);

/* Describe of source and destination, and the column checks. */
int cpydss(CopyEngineRecord *engine, CopyDatabase database, const char *text, CopyColumnDescriptor ***columns,
           uint32_t *count, CopyErrorRecord *error, const CopyColumnList *list);
int cpyfcd(CopyEngineRecord *engine, zesql::Descriptor *descriptor, CopyColumnDescriptor **columns,
           CopyDatabase database, uint32_t count, const CopyColumnList *list);
int cpygc2(CopyEngineRecord *engine, CopyDatabase database, const char *tableName, CopyColumnDescriptor ***columns,
           uint32_t *count, CopyErrorRecord *error);
int cpyval(CopyEngineRecord *engine, CopyColumnDescriptor **source, uint32_t sourceCount,
           CopyColumnDescriptor **destination, uint32_t destinationCount, CopyErrorRecord *error, uint32_t typeCheck);
/* A server type a copy cannot move (CPY-0012). */
bool cpyrefused(uint16_t type);
int cpydes(CopyEngineRecord *engine, zesql::Descriptor **descriptor, CopyDatabase database, CopyErrorRecord *error);
void cpyfcl(CopyEngineRecord *engine, CopyColumnDescriptor **columns, uint32_t count);

/* The destination table's statements. */
int cpydrp(CopyEngineRecord *engine, const char *tableName, CopyDatabase database, CopyErrorRecord *error);
int cpycrt(CopyEngineRecord *engine, const char *tableName, CopyColumnDescriptor **columns, uint32_t count,
           CopyDatabase database, CopyErrorRecord *error);
int cpygcr(CopyEngineRecord *engine, const char *tableName, CopyColumnDescriptor **columns, uint32_t count);

/* The row-transfer loop. */
int cpyahv(CopyEngineRecord *engine, zesql::Descriptor *descriptor, CopyRequestRecord *request);
void cpyfdv(CopyEngineRecord *engine, zesql::Descriptor *descriptor, uint32_t rows);
/* Makes room for `add` more bytes after `used` in a growing text of
** *blocks blocks of 256 bytes; 0, or -1 when memory is short. */
int cpycrm(CopyEngineRecord *engine, uint32_t used, uint32_t add, uint32_t *blocks, char **text, uint32_t *capacity);
void cpytoa(CopyEngineRecord *engine, int32_t number, char *text);
/* Builds the INSERT text into insertText; 0, or -1 when memory is short. */
int cpyinstxt(CopyEngineRecord *engine, const char *tableName, CopyColumnDescriptor **columns, uint32_t count,
              uint32_t placeholders);
/* Before the insert of a fetched batch: the indicators of the
** length-prefixed text and LONG columns that hold a cut value's full length
** become 0, so that the insert takes the value as it is.  A NULL stays NULL:
** such a value must never arrive as an empty one, which the engine may keep
** apart from NULL. */
void cpyind(zesql::Descriptor *descriptor, uint32_t rows);
int cpyins(CopyEngineRecord *engine, zesql::Descriptor *descriptor, CopyRequestRecord *request, CopyDatabase source,
           CopyDatabase destination);

/* A growing statement text: the block, the bytes in it and its blocks. */
struct CopyText {
    char *text;
    uint32_t used;
    uint32_t blocks;
    uint32_t capacity;
};
/* Starts a text (a tracked block of 257 bytes); 0, or -1. */
int cpytxtini(CopyEngineRecord *engine, CopyText *text);
/* Appends n bytes (kept NUL-terminated); 0, or -1 when memory is short. */
int cpytxtapp(CopyEngineRecord *engine, CopyText *text, const char *piece, uint32_t n);
/* Appends a name in double quotes with its quotes doubled. */
int cpytxtqnm(CopyEngineRecord *engine, CopyText *text, const char *name);

#endif
