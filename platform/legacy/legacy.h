// The legacy call interface: numbered cursors on a host data area, with
// parse, bind, define, execute-and-fetch and column describe calls, the
// describe of a stored procedure's arguments into arrays, and the instance
// calls (start, stop, archive log, the server debug command).  It runs
// over the ZDX call interface on the session of a service context, and
// reaches the engine's instance through that session.
//
// Every call takes the host data area first and returns 0 on success or
// a server error number (1403: no row; 1007: no such select-list item);
// the area keeps the text of the last error for legacyErrorMessage.  A
// call on a cursor number the area did not open answers 1001.
#pragma once

#include <cstdint>

#include "platform/zdx/zdx.h"

struct LegacyHostArea;

extern "C" {

// External types of defines and binds.
inline constexpr uint16_t LEGACY_EXT_NUMBER = 2;    // the decimal number's image, 22 bytes
inline constexpr uint16_t LEGACY_EXT_STRING = 5;    // NUL-terminated text
inline constexpr uint16_t LEGACY_EXT_VARCHAR = 9;   // a u16 length, then the text

// The bytes of one argument name in legacyDescribeProcedure's name array.
inline constexpr uint32_t LEGACY_ARGUMENT_NAME_SIZE = 512;

// A host data area over the session of `svc`; 0, or 1012 when the
// service context has no session.  Close frees its cursors.
int32_t legacyAreaOpen(ZDXSvcCtx* svc, LegacyHostArea** area);
void legacyAreaClose(LegacyHostArea* area);

// Points the area at the session of `svc` again (the service context's
// session may have been begun anew since), marked connected or not: the
// calls of an area that is not connected answer 1012.
void legacyAreaBind(LegacyHostArea* area, ZDXSvcCtx* svc, int connected);

// The value kept beside the host data area (its service context).
void* legacyHostHandle(LegacyHostArea* hda);
// The text of the last error ("ZDL-nnnnn: ..."), cut to size - 1 bytes and
// NUL-terminated; its code.
int32_t legacyErrorMessage(LegacyHostArea* hda, char* buffer, uint32_t size);

// Opens a cursor into *cursor (the last argument is accepted and not used).
int32_t legacyOpenCursor(LegacyHostArea* hda, int32_t* cursor, int32_t unused);
int32_t legacyCloseCursor(LegacyHostArea* hda, int32_t cursor);
// Parses a statement into the cursor (length -1: up to the NUL).  `mode`
// is the client's compatibility setting, accepted and not used.  With
// `deferred` 0 a query is compiled at once, so that its errors come with
// the parse; with 1 they come with the execute.  Binds and defines of an
// earlier statement of the cursor are dropped.
int32_t legacyParse(LegacyHostArea* hda, int32_t cursor, const char* text, int32_t length, uint32_t mode,
                    uint32_t deferred);
// Binds a copy of the text (`size` bytes, no NUL) to placeholder
// `position` (from 1); a null text or a size of 0 binds NULL.
int32_t legacyBindByPosition(LegacyHostArea* hda, int32_t cursor, uint32_t position, const char* value,
                             uint32_t size);
// Defines select-list item `position` into the caller's buffer of `size`
// bytes, of external type 2, 5 or 9, with an i16 indicator (-1 NULL);
// the four pointers and the last value are accepted and not used.
int32_t legacyDefineColumn(LegacyHostArea* hda, int32_t cursor, uint32_t position, void* buffer, int32_t size,
                           uint16_t externalType, int16_t* indicator, void* unused1, void* unused2, void* unused3,
                           void* unused4, int32_t unused5);
// Executes the cursor's statement and, for a query, fetches the first
// `rows` rows (1) into the defines: 1403 when there is none.  The last two
// values are accepted and not used.
int32_t legacyExecuteFetch(LegacyHostArea* hda, int32_t cursor, uint32_t rows, uint32_t cancel, uint32_t exact);
// Describes select-list item `position` of the parsed query: its size,
// display size, type code, name (at most *nameLength bytes, no NUL; the
// length out), precision, scale and whether it may be NULL.  The null
// pointers an old caller passes for values it ignores are accepted.
// 1007 past the last item.
int32_t legacyDescribeColumn(LegacyHostArea* hda, int32_t cursor, uint32_t position, int16_t* size,
                             int16_t* unused, uint16_t* displaySize, uint8_t* type, char* name, uint16_t* nameLength,
                             uint16_t* unused2, uint8_t* precision, int8_t* scale, uint8_t* nullAllowed);

// The arguments of the stored procedure or function `name` ("[schema.]unit",
// "[schema.]package.subprogram", with "@link" after it), one entry each, a
// function's result first at position 0, a record's fields after it at
// level 1: overload number (0 for a standalone unit, from 1 for a
// package's subprograms of that name), position, level, name (each in
// LEGACY_ARGUMENT_NAME_SIZE bytes, NUL-terminated) and its length, type
// code, default flag, mode (0 IN, 1 OUT, 2 IN OUT), size, precision,
// scale (a signed value in 16 bits), radix and a spare value.  *count is
// the room of the arrays on input and the entries filled on output.  The
// four unused values are accepted and not used.  Errors: 6564 no such
// unit, 20000 a package named without a subprogram, 20001 no subprogram
// of that name in the package, 20002 a remote object, 20003 a unit that
// does not compile, 20004 a name that cannot be read, 1775 a synonym loop.
int32_t legacyDescribeProcedure(LegacyHostArea* hda, const char* name, uint32_t nameLength, uint32_t unused1,
                                uint32_t unused2, uint32_t unused3, uint32_t unused4, uint16_t* overload,
                                uint16_t* position, uint16_t* level, char* argumentNames, uint16_t* argumentNameLength,
                                uint16_t* dataType, uint8_t* hasDefault, uint8_t* mode, uint32_t* size,
                                uint16_t* precision, uint16_t* scale, uint8_t* radix, uint32_t* spare,
                                uint32_t* count);

// ---- The instance calls -------------------------------------------------------

// Each line the instance start reports, NUL-terminated.
typedef void (*LegacyStartupCallback)(void* argument, const char* text);
// Each piece of a debug reply (not NUL-terminated; `length` bytes).
typedef void (*LegacyDebugCallback)(void* record, const char* text, uint32_t length);

inline constexpr uint32_t LEGACY_START_RESTRICT = 1;
inline constexpr uint32_t LEGACY_START_FORCE = 16;

// Starts the instance (idle to started): `parameterFile` is a file of
// "name = value" lines, or empty; `flags` LEGACY_START_RESTRICT and
// LEGACY_START_FORCE.  1031 for a session that is not administrative,
// 1081 for an instance already started (without FORCE), 1078 for a
// parameter file that does not read.
int32_t legacyStartup(LegacyHostArea* hda, const char* parameterFile, uint32_t flags, LegacyStartupCallback callback,
                      void* argument);
// Stops the instance: 4 NORMAL, 2 IMMEDIATE, 128 TRANSACTIONAL and 256
// TRANSACTIONAL LOCAL begin the stop, 8 ends it after the database was
// closed and dismounted, 64 ABORT ends it at once.
int32_t legacyShutdown(LegacyHostArea* hda, uint32_t mode);
// ARCHIVE LOG: mode 1 START, 2 STOP, 3 the log `sequence`, 4 NEXT, 5 ALL
// (each with an optional destination of `destinationLength` bytes), 6
// LIST.  LIST writes the destination into `buffer` (at most `bufferSize`
// bytes, NUL-terminated when it fits) with its length, `value1` the next
// log to archive, `value2` the current log, `value3` the oldest online
// log, `flag1` automatic archiving, `flag2` ARCHIVELOG mode; NEXT and ALL
// set `value1` to the logs archived.
int32_t legacyArchiveLog(LegacyHostArea* hda, uint32_t mode, uint32_t sequence, const char* destination,
                         uint32_t destinationLength, char* buffer, uint32_t bufferSize, uint16_t* resultLength,
                         uint32_t* value1, uint32_t* value2, uint32_t* value3, uint32_t* flag1, uint32_t* flag2);
// The server debug command: `wordCount` words of `text` (`length` bytes
// with its NUL), each at `starts[i]` for `lengths[i]` bytes.  The reply
// comes to the callback piece by piece.
int32_t legacyServerDebug(LegacyHostArea* hda, const char* text, uint32_t length, uint32_t wordCount,
                          const uint32_t* starts, const uint64_t* lengths, LegacyDebugCallback callback,
                          void* record);

}  // extern "C"
