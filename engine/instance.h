// The instance of a database: whether it is started, mounted or open (read
// write or read only, restricted or not), its log (ARCHIVELOG mode, the
// archive destination, the log sequence numbers, the recovery the restored
// files still need) and, for a container database, the open mode of each
// pluggable database.  All of it is kept on disk in the database directory
// (the file "instance"), so that every process that opens the directory
// sees one instance; a change is made under the directory's instance lock
// (the file "instance.lock") and bumps the record's generation.
//
// What the states allow:
//   idle      only preliminary sessions (every other logon: ZDL-01034);
//   started   sessions of administrators (SYSDBA, SYSOPER, ...) that reach
//   mounted   the fixed views only (V$INSTANCE, V$SGA, V$DATABASE, DUAL;
//             any other table: ZDL-01109); other users: ZDL-01033;
//   open      every user; schema files are opened only now.  Read only:
//             writes are ZDL-16000.  Restricted: users who cannot manage
//             users are ZDL-01035.
// A database without the file is open read write (as every database was
// before instances were kept), or mounted when its kept parameter
// open_mode says MOUNTED.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Database;
struct Session;
struct Statement;

enum class InstanceState : uint8_t { idle, started, mounted, open };

inline constexpr const char* kInstanceFile = "instance";
inline constexpr const char* kInstanceLockFile = "instance.lock";
// Pluggable databases a container database holds at most.
inline constexpr size_t kMaxPluggable = 32;

struct PluggableRecord {
    std::string name;          // upper case; the sub-directory of the root
    bool open = false;
    bool readOnly = false;
    bool restricted = false;
    uint64_t openings = 0;     // counts its opens: a session of an earlier one is over
};

struct InstanceRecord {
    InstanceState state = InstanceState::open;
    bool readOnly = false;
    bool restricted = false;
    bool stopping = false;       // a SHUTDOWN has begun: no new sessions
    uint64_t openings = 0;       // counts the opens of the database
    std::string startedAt;       // ISO time (UTC) of the start; empty when idle
    // The log.  `sequence` is the current log; logs up to `lastArchived`
    // are kept in the archive destination (or wait in the database's
    // "online" directory while the archiver is stopped).
    bool archiveLog = false;
    bool archiverStarted = true;
    std::string archiveDest;     // empty: <database>/archive
    uint32_t sequence = 1;
    uint32_t lastArchived = 0;
    // Restored files need the logs from this sequence on (0: none).
    uint32_t recoverFrom = 0;
    // Bumped whenever the schema files were replaced (restore, recovery):
    // a process that keeps a connection to them opens it again.
    uint64_t filesEpoch = 0;
    bool container = false;
    std::vector<PluggableRecord> pluggable;
    uint64_t generation = 0;
};

// What the instance means to one session: whether it reaches the fixed
// views only (its database was not open when it began), whether its
// instance went away under it, and the start it began under.
struct SessionInstance {
    bool fixedOnly = false;
    bool gone = false;
    // An instance statement of the session changed what it may reach: the
    // call interface begins it again on the new state.
    bool reopenWanted = false;
    std::string startedAt;
    uint64_t openings = 0;          // the open of its database it began in
    uint64_t filesEpoch = 0;        // the schema files it opened
    bool recovering = false;        // RECOVER DATABASE has begun in this session
};

const char* instanceStateName(InstanceState s);   // "IDLE", "STARTED", "MOUNTED", "OPEN"

// The record of the database directory `dir` (the defaults when it has
// none: `found` false).
int readInstanceFile(const std::string& dir, InstanceRecord& out, bool& found, Diag& d);
// Writes the record whole (a new file renamed over the old one).
int writeInstanceFile(const std::string& dir, const InstanceRecord& rec, Diag& d);

// The directory's instance lock, held for the life of the object: every
// change of the record, every log switch, backup, restore and recovery
// runs under it.  `ok()` is false (with a record) when it cannot be taken.
class InstanceLock {
public:
    InstanceLock(const std::string& dir, Diag& d);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The change count of a directory's instance record: the first eight bytes
// of its instance.lock, which every write of the record bumps after the new
// record is in place.  A process maps them, so that a statement learns that
// the record stands without a look at the file.
class InstanceMark {
public:
    InstanceMark() = default;
    ~InstanceMark();
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;
    // Maps the count of `dir`, making the lock file when it is missing;
    // tried once: false when it cannot be had (every look then goes to the
    // record's file).
    bool map(const std::string& dir);
    bool mapped() const { return count_ != nullptr; }
    uint64_t now() const { return __atomic_load_n(count_, __ATOMIC_ACQUIRE); }

private:
    const uint64_t* count_ = nullptr;
    bool tried_ = false;
};

// The directory whose record rules `db`: its own, or its container's root.
const std::string& instanceDir(const Database& db);

// Brings db.instance up to the record on disk: nothing read when the
// record's change count stands, one stat of the file when the count cannot
// be mapped and nothing changed.  A catalogue connection of a process whose schema files
// were replaced since is opened again.
int refreshInstance(Database& db, Diag& d);

// Reads, changes and writes the record under the lock; db.instance is the
// new record afterwards.  `edit` returns kOk to write, anything else to
// leave the record as it was.
template <class Edit>
int changeInstance(Database& db, Edit&& edit, Diag& d);
int changeInstanceRecord(Database& db, int (*edit)(InstanceRecord&, void*, Diag&), void* arg, Diag& d);

// The pluggable database `db` is (null for a root or a database that is no
// container); its record inside db.instance.
const PluggableRecord* pluggableOf(const Database& db);
// Whether the database's schema files are open for sessions: the instance
// open and, in a pluggable database, the pluggable database too.
bool databaseOpen(const Database& db);
bool databaseReadOnly(const Database& db);
bool databaseRestricted(const Database& db);
// Which open of its database (or pluggable database) the record is at.
uint64_t databaseOpenings(const Database& db);

// The logon rules of the instance for a session about to begin (after its
// credentials passed): ZDL-01034, 01033, 01109 or 01035 as the header says.
// `administrative` tells a SYSDBA/SYSOPER-like logon, `manageUsers` a user
// who may use a restricted instance.
int admitLogon(Database& db, bool administrative, bool manageUsers, Diag& d);

// The statement rules of the instance, before each statement of a session:
// the session of an instance stopped or a database closed under it is over
// (ZDL-01089, its transaction rolled back); a session of a database not
// open reaches the fixed views only; writes of a read-only database are
// ZDL-16000.
int admitStatement(Statement& st, Diag& d);

// Before a session's connection closes: when its files were replaced since
// it opened them, closing must neither fold nor remove the WAL at their
// names (they belong to the new files).
void releaseSessionFiles(Session& s);

// The database's name as the instance reports it (upper case).
std::string instanceName(const Database& db);

// A database directory inside a container database's root, listed in the
// root's record, is that pluggable database: sets db.root and db.pluggable.
void findContainer(Database& db);

// The admin tool's open_mode: OPEN opens the instance (starting it when
// idle), MOUNTED mounts it closed.
int setInstanceOpenMode(Database& db, bool open, Diag& d);

// The time now, as the record keeps it ("YYYY-MM-DD HH24:MI:SS", UTC).
std::string instanceNow();

}  // namespace zeng

// --- template ---------------------------------------------------------------

namespace zeng {

template <class Edit>
int changeInstance(Database& db, Edit&& edit, Diag& d) {
    auto call = [](InstanceRecord& r, void* arg, Diag& dd) { return (*static_cast<Edit*>(arg))(r, dd); };
    return changeInstanceRecord(db, call, &edit, d);
}

}  // namespace zeng
