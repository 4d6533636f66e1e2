// The embedded-SQL runtime of the client library.  A program keeps a static
// table of its statements; each call runs one entry of it at one database:
// the default connection (a session the program already holds, registered
// with esqlSetDefaultConnection) or a connection the runtime opened itself
// under a name (CONNECT ... AT name).  Every call leaves its outcome in the
// status area: the code, the short text of an error, the rows processed and
// the offset of a parse error.
//
// Statements are kept per connection, per unit and per statement number of
// the entry; each has one cursor over it.  Dynamic descriptors carry the
// select list a DESCRIBE found and the row buffers of an array FETCH or an
// array EXECUTE USING DESCRIPTOR, which the caller owns: the same
// descriptor serves as the output of a fetch and the input of an insert.
//
// External types of descriptor entries (after a DESCRIBE the type entry
// holds the server type with 0x8000 when nulls are allowed):
//    5  NUL-terminated text          6  number image (length byte, digits)
//    9  text with a 2-byte length    12 date, 7 bytes (century + 100, year
//   15  bytes with a 2-byte length      of the century + 100, month, day,
//   94  text or bytes (a LONG RAW       hour + 1, minute + 1, second + 1)
//       column) with a 4-byte length  96 blank-padded text
//  104  a ROWID descriptor, one pointer a row
//
// The status area, the default connection and the named connections are
// process-wide: one program of the process uses the runtime at a time.
// Errors carry the server's texts "ZDL-nnnnn: text"; a statement at a name
// no CONNECT opened answers ZDL-01012.  Nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zesql {

// --- the status area ---------------------------------------------------------------
inline constexpr int32_t kNoMoreRows = 1403;
inline constexpr uint16_t kShortTextSize = 70;

struct StatusArea {
    int32_t code = 0;                    // 0, 1403, or minus the server error number
    uint16_t textLength = 0;             // bytes of `text`, at most 70
    char text[kShortTextSize + 1] = {};  // the short error text, NUL-terminated
    uint64_t rowsProcessed = 0;          // a cursor: rows fetched since OPEN; else rows written
    int32_t parseOffset = -1;            // byte offset of the error in the statement text, -1 none
    uint8_t truncated = 0;               // the last fetch cut a value to its buffer
};

// The process-wide status area, as the last call left it.
const StatusArea& esqlStatus();

// --- dynamic descriptors ------------------------------------------------------------
inline constexpr uint16_t kNullAllowed = 0x8000;

inline constexpr uint16_t kExtString = 5;
inline constexpr uint16_t kExtVarnum = 6;
inline constexpr uint16_t kExtVarchar = 9;
inline constexpr uint16_t kExtDate = 12;
inline constexpr uint16_t kExtVarraw = 15;
inline constexpr uint16_t kExtLongVarchar = 94;
inline constexpr uint16_t kExtChar = 96;
inline constexpr uint16_t kExtRowid = 104;

struct Descriptor {
    uint32_t capacity;      // entries in use; a DESCRIBE's caller sets it to `found`
    int32_t found;          // set by DESCRIBE: the select-list columns, or minus
                            // their number when they are more than `capacity`
    void** values;          // per entry: the row buffers (rows * lengths[i] bytes)
    uint32_t* lengths;      // per entry: bytes per row; after a DESCRIBE the
                            // described length (NUMBER: precision << 8 | scale byte)
    uint16_t* types;        // per entry: the type (see above)
    int16_t** indicators;   // per entry: one indicator a row (-1 NULL)
    char** names;           // per entry: the column name, `nameMax` bytes of room
    uint16_t* nameMax;
    uint16_t* nameLengths;  // the name's bytes after a DESCRIBE
    // The runtime's own part.
    uint32_t entries;       // entries allocated
    uint16_t* described;    // the server type each entry was last described with
};

// A descriptor of `columns` entries with names of `nameBytes` bytes; null
// when memory is short.  The indicator-name size is accepted and not used.
Descriptor* esqlAllocDescriptor(void* context, uint32_t columns, uint32_t nameBytes, uint32_t indicatorNameBytes);
void esqlFreeDescriptor(void* context, Descriptor* descriptor);
// Splits the null-allowed bit off a described type.
void esqlNullCheck(void* context, uint16_t described, uint16_t* type, int* nullAllowed);
// The precision and scale of a described NUMBER from its length entry.
void esqlPrecScale(void* context, uint32_t length, int32_t* precision, int32_t* scale);

// A ROWID descriptor (ALLOCATE and FREE).
struct Rowid {
    uint16_t length;
    char text[64];
};

// --- statements ------------------------------------------------------------------------
enum class Kind : uint8_t {
    connect,           // CONNECT user AT database USING identifier
    prepare,           // PREPARE statement FROM text
    describeSelect,    // DESCRIBE SELECT LIST FOR statement INTO descriptor
    open,              // OPEN the cursor over the statement (a statement that is no query runs)
    close,             // CLOSE the cursor
    fetch,             // FOR rows FETCH cursor USING DESCRIPTOR
    executeUsing,      // FOR rows EXECUTE statement USING DESCRIPTOR
    execute,           // EXECUTE statement
    executeImmediate,  // EXECUTE IMMEDIATE text
    commit,            // COMMIT
    commitRelease,     // COMMIT WORK RELEASE: commits and closes a named connection
    rollbackRelease,   // ROLLBACK WORK RELEASE
    allocateRowid,     // ALLOCATE a ROWID descriptor
    freeRowid,         // FREE it
};

// One entry of a program's static statement table.
struct TableEntry {
    Kind kind;
    uint16_t statement;   // the statement (and its cursor) the entry works on
};

// The program unit whose table the entries belong to; its statements are
// its own at every connection.
struct Unit {
    const char* name;
};

enum class HostString : uint8_t { nulTerminated, lengthPrefixed };

// What one execution of an entry passes.
struct Call {
    uint16_t entry = 0;                  // index into the table
    const char* database = nullptr;      // null or "DEFAULT": the default connection
    const char* text = nullptr;          // PREPARE, EXECUTE IMMEDIATE: the host string
    HostString form = HostString::nulTerminated;  // lengthPrefixed: a u16 length, then the bytes
    const char* user = nullptr;          // CONNECT: "user/password", or "/" for local authentication
    const char* identifier = nullptr;    // CONNECT: the connect identifier
    Descriptor* descriptor = nullptr;    // DESCRIBE, FETCH, EXECUTE USING
    uint32_t rows = 0;                   // FETCH, EXECUTE USING: the rows at once
    Rowid** rowid = nullptr;             // ALLOCATE, FREE
};

// Runs the entry; returns the status code (also in the status area).
int32_t esqlExecute(void* context, const Unit* unit, const Call* call, const TableEntry* table);

// Makes the session of these handles (environment, service context, error)
// the default connection.  Flag 0 starts a unit of work: the status area and
// the last error are cleared; flag 1 keeps them (a caller that only wants
// the last error's text).  0, or -1 for handles that are not ones.
int32_t esqlSetDefaultConnection(void* environment, void* serviceContext, void* error, uint32_t flag);

// The full text of the last error (not cut to 70 bytes), NUL-terminated
// within size; *length gets its bytes.  Empty when there was none.
void esqlErrorMessage(void* context, char* text, size_t size, size_t* length);
// The same as the client's service asks it: *size is the room on entry.
void scpygm(char* text, size_t* size, size_t* length);

// Ends a unit of work: releases the statements kept at the default
// connection and forgets its handles (the named connections stay).
void esqlFinish(void* context, void* unused1, void* unused2);

#ifdef ZENDAL_TEST_HOOKS
// Test builds: the call of statement kind `kind` ("connect", "prepare",
// "describe", "open", "close", "fetch", "execute-using", "execute",
// "execute-immediate", "commit", "commit-release", "rollback-release") after
// `skip` calls of that kind that pass fails with the engine's text of error
// `code`; a null kind clears every armed fault.  The environment variable
// ZENDAL_ESQL_FAULT="kind:skip:code" arms one when the runtime starts.
void esqlTestInjectFault(const char* kind, uint32_t skip, int32_t code);
#endif

}  // namespace zesql
