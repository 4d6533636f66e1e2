// What changes the instance: the statements ALTER DATABASE (MOUNT, OPEN
// [READ ONLY | READ WRITE | MIGRATE | UPGRADE | DOWNGRADE], CLOSE,
// DISMOUNT, [NO]ARCHIVELOG, RECOVER ...), ALTER SYSTEM (SWITCH LOGFILE,
// CHECKPOINT, ENABLE | DISABLE RESTRICTED SESSION) and ALTER PLUGGABLE
// DATABASE (OPEN, CLOSE), and the calls of the legacy interface that start
// and stop the instance, archive logs and answer the debug command.
//
// Each needs an administrative session (SYSDBA, SYSOPER and their kin;
// ZDL-01031 for others), except ALTER SYSTEM, which a user who manages
// users may also use.  A statement that changes what its own session may
// reach (the database opened or closed under it) asks the call interface
// to begin the session again (SessionInstance::reopenWanted).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;

int runInstanceStatement(Statement& st, Diag& d);

// The instance start: idle to started (ZDL-01081 when it is not idle,
// unless `force`, which stops it first).  A parameter file of "name =
// value" lines sets the database's parameters before the start
// (ZDL-01078 when it cannot be read or names a parameter that is none).
// `lines` receives what the start reports.
int startInstance(Session& s, std::string_view parameterFile, bool restrict, bool force,
                  std::vector<std::string>& lines, Diag& d);

// The stop, in the modes of the legacy interface: 4 NORMAL, 2 IMMEDIATE,
// 128 TRANSACTIONAL, 256 TRANSACTIONAL LOCAL begin it (no new sessions;
// ZDL-01097 inside a transaction), 8 ends it once the database is closed
// and dismounted, 64 ABORT ends it at once.  Sessions of other callers
// find it at their next call (ZDL-01089): none is waited for.
inline constexpr uint32_t kStopNormal = 4, kStopImmediate = 2, kStopTransactional = 128,
                          kStopTransactionalLocal = 256, kStopFinal = 8, kStopAbort = 64;
int stopInstance(Session& s, uint32_t mode, Diag& d);

// ARCHIVE LOG in the modes of the legacy interface: 1 START, 2 STOP, 3 the
// log of `sequence`, 4 NEXT, 5 ALL, 6 LIST.
struct ArchiveReport {
    std::string destination;
    uint32_t archived = 0;        // NEXT, ALL: logs archived; LIST: the next log to archive
    uint32_t current = 0;         // LIST: the current log
    uint32_t oldestOnline = 0;    // LIST: the oldest log not yet archived (or the current)
    bool automatic = false;       // LIST: the archiver runs
    bool archiveMode = false;     // LIST: ARCHIVELOG mode
};
int archiveLogCall(Session& s, uint32_t mode, uint32_t sequence, std::string_view destination, ArchiveReport& out,
                   Diag& d);

// The debug command: the words HELP, STATE, LOGS and SESSION (any case);
// `reply` receives its lines, each ending in a line feed.  Any other word
// is ZDL-00070.
int debugCall(Session& s, const std::vector<std::string>& words, std::vector<std::string>& reply, Diag& d);

}  // namespace zeng
