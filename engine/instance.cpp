// The instance record on disk, its lock, and the rules it sets for logons
// and statements; see instance.h.
#include "engine/instance.h"
#include "engine/faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/diskfile.h"
#include "engine/instance_fixed.h"
#include "engine/session.h"
#include "engine/statement.h"

namespace zeng {
namespace {

// Keeps the state of a database instance as a text record of "key value" lines, and judges logons
// and statements by it. A change reads the record, edits it and writes it whole under an exclusive
// lock on a second file, whose first eight bytes count the writes. Readers take no lock:
// refreshInstance compares the mapped count, then the record's inode and time, and parses it again
// when these have moved. The admit functions work from that cached copy and end a session whose
// start time or count of openings no longer matches.
const char* flag(bool b) { return b ? "1" : "0"; }

// Compares with instanceStateName, so the words read are the ones textOf writes. An unknown word
// leaves `out` alone and makes the whole record unreadable.
bool stateOf(std::string_view word, InstanceState& out) {
    constexpr InstanceState kAll[] = {InstanceState::idle, InstanceState::started, InstanceState::mounted,
                                      InstanceState::open};
    for (InstanceState s : kAll)
        if (word == instanceStateName(s)) {
            out = s;
            return true;
        }
    return false;
}

bool number(std::string_view text, uint64_t& out) {
    // Nineteen digits are at most 9999999999999999999, below 2^64, so the sum below cannot
    // overflow and needs no check at each digit.
    if (text.empty() || text.size() > 19) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    out = v;
    return true;
}

// One "key value" line of the file into the record; false when it does not
// read.  Unknown keys are passed over (a later engine may add some).
bool readLine(const std::string& line, InstanceRecord& r) {
    // Splitting at the first blank lets a value hold blanks itself, as the start time does between
    // date and time. A line without a blank is a key with an empty value, which the numbers and
    // flags refuse but `started` and `archive_dest` accept.
    size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    uint64_t n = 0;
    auto boolean = [&](bool& out) {
        if (value != "0" && value != "1") return false;
        out = value == "1";
        return true;
    };
    // Reads in 64 bits first, so that 4294967296 is refused instead of wrapping to 0.
    auto counter32 = [&](uint32_t& out) {
        if (!number(value, n) || n > 0xFFFFFFFFu) return false;
        out = static_cast<uint32_t>(n);
        return true;
    };
    if (key == "state") return stateOf(value, r.state);
    if (key == "read_only") return boolean(r.readOnly);
    if (key == "restricted") return boolean(r.restricted);
    if (key == "stopping") return boolean(r.stopping);
    if (key == "openings") return number(value, r.openings);
    if (key == "started") {
        r.startedAt = value;
        return true;
    }
    if (key == "archive_log") return boolean(r.archiveLog);
    if (key == "archiver") return boolean(r.archiverStarted);
    if (key == "archive_dest") {
        r.archiveDest = value;
        return true;
    }
    if (key == "sequence") return counter32(r.sequence) && r.sequence > 0;
    if (key == "last_archived") return counter32(r.lastArchived);
    if (key == "recover_from") return counter32(r.recoverFrom);
    if (key == "files_epoch") return number(value, r.filesEpoch);
    if (key == "generation") return number(value, r.generation);
    if (key == "container") return boolean(r.container);
    if (key == "pluggable") {
        // pluggable NAME OPEN READ_ONLY RESTRICTED [OPENINGS]
        std::istringstream in(value);
        PluggableRecord p;
        std::string o, ro, rs;
        // The name and three flags must be there; the count of openings may be missing and then
        // keeps its default. Reading by blanks means that a name cannot hold one.
        if (!(in >> p.name >> o >> ro >> rs)) return false;
        uint64_t openings = 0;
        if (in >> openings) p.openings = openings;
        // One entry too many fails the read of the record; it is not dropped in silence.
        if (r.pluggable.size() >= kMaxPluggable) return false;
        p.open = o == "1";
        p.readOnly = ro == "1";
        p.restricted = rs == "1";
        r.pluggable.push_back(std::move(p));
        return true;
    }
    return true;
}

// The inverse of readLine, so keys and spellings must agree in both: a key written here but
// unknown there would be passed over without an error and its field would fall back to the
// default. The first line is skipped on reading because of its '#'.
std::string textOf(const InstanceRecord& r) {
    std::string out = "# The instance of this database; written by the engine under instance.lock.\n";
    out += std::string("state ") + instanceStateName(r.state) + "\n";
    out += std::string("read_only ") + flag(r.readOnly) + "\n";
    out += std::string("restricted ") + flag(r.restricted) + "\n";
    out += std::string("stopping ") + flag(r.stopping) + "\n";
    out += "openings " + std::to_string(r.openings) + "\n";
    out += "started " + r.startedAt + "\n";
    out += std::string("archive_log ") + flag(r.archiveLog) + "\n";
    out += std::string("archiver ") + flag(r.archiverStarted) + "\n";
    out += "archive_dest " + r.archiveDest + "\n";
    out += "sequence " + std::to_string(r.sequence) + "\n";
    out += "last_archived " + std::to_string(r.lastArchived) + "\n";
    out += "recover_from " + std::to_string(r.recoverFrom) + "\n";
    out += "files_epoch " + std::to_string(r.filesEpoch) + "\n";
    out += std::string("container ") + flag(r.container) + "\n";
    for (const auto& p : r.pluggable)
        out += "pluggable " + p.name + " " + flag(p.open) + " " + flag(p.readOnly) + " " + flag(p.restricted) + " " +
               std::to_string(p.openings) + "\n";
    out += "generation " + std::to_string(r.generation) + "\n";
    return out;
}

// The defaults of a database without a record: as every database was before
// instances were kept, or as its kept open_mode asks.
InstanceRecord defaultRecord(Database& db) {
    InstanceRecord r;
    std::string value;
    bool found = false;
    Diag ignored;
    // With no catalogue connection, a failed lookup or another value, the state stays the one a
    // fresh InstanceRecord has; none of these is an error.
    if (db.sys.get() && getParameter(db.sys.get(), "open_mode", value, found, ignored) == kOk && found &&
        value == "MOUNTED")
        r.state = InstanceState::mounted;
    return r;
}

// Opens the catalogue connection again after the schema files were
// replaced: the old one would go on reading (and writing) a file that is
// no longer the database's.
int reopenCatalogue(Database& db, Diag& d) {
    // The old connection neither folds nor removes a WAL when it closes:
    // the file at its name is another one now.
    if (db.sys.get()) sqlite3_db_config(db.sys.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // If the opening below fails, the catalogue stays closed and sysEpoch keeps its old value, so
    // the next refreshInstance sees the difference and tries again.
    db.sys.reset();
    SqliteDb fresh;
    if (openSchemaFile(db.dir + "/" + kSysSchema + kSchemaFileSuffix, false, fresh, d) != kOk) return kError;
    db.sys = std::move(fresh);
    db.sysEpoch = db.instance.filesEpoch;
    return kOk;
}

// Tells admitStatement what to refuse on a read-only database. Classes not named here, such as
// queries and transaction control, pass as reading.
bool writes(const Statement& st) {
    switch (st.cls.cls) {
    case StatementClass::dml:
    case StatementClass::ddl:
    case StatementClass::objectDdl:
    case StatementClass::userAdmin:
        return true;
    case StatementClass::block:
        // Defining a stored unit writes; running a block may only read.
        return st.cls.commandType != 47 && st.cls.commandType != 170;
    default:
        return false;
    }
}

// Ends a session whose instance went away under it: nothing of its open
// work is kept, and every later call answers ZDL-01089.
int sessionOver(Session& s, Diag& d) {
    // The guard makes the rollback and the release happen once; later calls go straight to the
    // error.
    if (!s.instance.gone) {
        Diag ignored;
        if (s.conn.get()) rollbackTransaction(s, ignored);
        // Set before releaseSessionFiles, which looks at this flag to decide whether the
        // connection may still fold its WAL when it closes.
        s.instance.gone = true;
        releaseSessionFiles(s);
    }
    return raise(d, code::kShutdownInProgress);
}

}  // namespace

// These words are also the file format, through textOf and stateOf: changing one makes the records
// already on disk unreadable.
const char* instanceStateName(InstanceState s) {
    switch (s) {
    case InstanceState::idle: return "IDLE";
    case InstanceState::started: return "STARTED";
    case InstanceState::mounted: return "MOUNTED";
    case InstanceState::open: return "OPEN";
    }
    return "IDLE";
}

// A missing record is success with `found` false, and the caller picks the defaults. `out` is
// reset first, so a key absent from the file has its default; after a failure it may be partly
// filled and should not be used.
int readInstanceFile(const std::string& dir, InstanceRecord& out, bool& found, Diag& d) {
    out = InstanceRecord{};
    found = false;
    std::string path = dir + "/" + kInstanceFile;
    // Most directories have no record (a parent asked whether it is a
    // container): told without building a stream.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return kOk;
    std::ifstream in(path);
    if (!in) {
        // The file may have gone between the stat and the opening; that counts as no record too.
        if (errno == ENOENT) return kOk;
        return errnoRecord(d, path);
    }
    found = true;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!readLine(line, out)) return raise(d, code::kIoError, path + ": the instance record does not read");
    }
    return kOk;
}

// The caller has to hold the InstanceLock: the count is read, raised and written in separate
// steps, and two writers at once could lose one of the increments.
int writeInstanceFile(const std::string& dir, const InstanceRecord& rec, Diag& d) {
    std::string path = dir + "/" + kInstanceFile;
    std::string text = textOf(rec);
    // The change count is bumped once the new record is in place; its file
    // is opened first, so that a record never lands uncounted.
    std::string markPath = dir + "/" + kInstanceLockFile;
    // Opened without O_TRUNC, since this is the lock file and holds the count to be raised.
    int markFd = ::open(markPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (markFd < 0) return errnoRecord(d, markPath);
    struct MarkFile {
        int fd;
        ~MarkFile() { ::close(fd); }
    } markFile{markFd};
    if (writeWhole(path, text, d) != kOk) return kError;
    uint64_t count = 0;
    // A new or short file gives fewer than eight bytes and starts from 0, so the first record
    // written leaves a count of 1.
    if (::pread(markFd, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count)) count = 0;
    ++count;
    if (::pwrite(markFd, &count, sizeof count, 0) != static_cast<ssize_t>(sizeof count))
        return errnoRecord(d, markPath);
    return kOk;
}

InstanceMark::~InstanceMark() {
    if (count_) ::munmap(const_cast<uint64_t*>(count_), sizeof(uint64_t));
}

// Tries once for the life of the object: tried_ makes a failure final, and refreshInstance then
// falls back to a stat of the record at each call.
bool InstanceMark::map(const std::string& dir) {
    if (count_ || tried_) return count_ != nullptr;
    tried_ = true;
    std::string path = dir + "/" + kInstanceLockFile;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st{};
    // A count that was never written reads 0; extending a shorter file
    // keeps whatever a writer put there meanwhile.
    bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 (st.st_size >= static_cast<off_t>(sizeof(uint64_t)) || ::ftruncate(fd, sizeof(uint64_t)) == 0);
    // A shared mapping shows the pwrite of another process without a system call. The file must
    // have its eight bytes by now, because reading a mapping of an empty file raises SIGBUS. The
    // mapping outlives the descriptor.
    void* at = sized ? ::mmap(nullptr, sizeof(uint64_t), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);   // the lock is flock's, kept by its own descriptor: closing this one drops nothing
    if (at == MAP_FAILED) return false;
    count_ = static_cast<const uint64_t*>(at);
    return true;
}

// Waits until the present holder lets go. A flock belongs to its open file, so a second
// InstanceLock on the same directory, taken by a thread that already holds one, would wait for
// itself forever. On failure fd_ is -1 and the reason is in `d`.
InstanceLock::InstanceLock(const std::string& dir, Diag& d) {
    std::string path = dir + "/" + kInstanceLockFile;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        errnoRecord(d, path);
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        // A signal broke off the wait; the lock is not held yet, so ask again.
        if (errno == EINTR) continue;
        errnoRecord(d, path);
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);   // the lock goes with the descriptor
}

// A pluggable database has its state in the record of its container, whose directory findContainer
// puts in `root`.
const std::string& instanceDir(const Database& db) { return db.root.empty() ? db.dir : db.root; }

int refreshInstance(Database& db, Diag& d) {
    const std::string& dir = instanceDir(db);
    // The count is taken before the file is looked at: a write between the
    // two shows at the next refresh.
    uint64_t mark = 0;
    bool marked = db.instanceMark.map(dir);
    if (marked) {
        mark = db.instanceMark.now();
        if (db.instanceMarkKnown && mark == db.instanceMarkSeen) {
            // An unchanged record can still leave the catalogue behind, when an earlier attempt to
            // reopen it failed.
            if (db.instance.filesEpoch != db.sysEpoch && db.ownsCatalogue) return reopenCatalogue(db, d);
            return kOk;
        }
    }
    std::string path = dir + "/" + kInstanceFile;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return errnoRecord(d, path);
        // The defaults are worked out once and then kept while the file stays absent; -1, as
        // changeInstanceRecord sets it, asks for them again.
        if (db.instanceFound || db.instanceChanged == -1) {
            db.instance = defaultRecord(db);
            db.instanceFound = false;
            db.instanceChanged = 0;
            db.instanceInode = 0;
        }
    } else {
        // Nanoseconds in one number: 5 s and 20 ns become 5000000020. The inode is compared as
        // well, to tell a replaced file that bears the same time.
        int64_t changed = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (!db.instanceFound || st.st_ino != db.instanceInode || changed != db.instanceChanged) {
            InstanceRecord r;
            bool found = false;
            // Returning here leaves the old record and the old mark in place, so the next refresh
            // tries the file again and does not take the failure for the current state.
            if (readInstanceFile(dir, r, found, d) != kOk) return kError;
            db.instance = found ? r : defaultRecord(db);
            db.instanceFound = found;
            db.instanceInode = st.st_ino;
            db.instanceChanged = changed;
        }
    }
    // Noted before the catalogue is reopened, as the record itself is now current. Without a
    // mapped count instanceMarkKnown is false and the short way above stays shut.
    db.instanceMarkSeen = mark;
    db.instanceMarkKnown = marked;
    if (db.instance.filesEpoch != db.sysEpoch && db.ownsCatalogue) return reopenCatalogue(db, d);
    return kOk;
}

// Edits a copy read from the file under the lock, not the cached db.instance, so that a change
// another process has just made is kept. Since the lock is held throughout, `edit` must not come
// back here for the same directory.
int changeInstanceRecord(Database& db, int (*edit)(InstanceRecord&, void*, Diag&), void* arg, Diag& d) {
    const std::string& dir = instanceDir(db);
    InstanceLock lock(dir, d);
    if (!lock.ok()) return kError;
    InstanceRecord r;
    bool found = false;
    if (readInstanceFile(dir, r, found, d) != kOk) return kError;
    if (!found) r = defaultRecord(db);
    // Any result but kOk abandons the change before anything is written, and goes to the caller as
    // it is.
    int rc = edit(r, arg, d);
    if (rc != kOk) return rc;
    ++r.generation;
    if (writeInstanceFile(dir, r, d) != kOk) return kError;
    // The next refresh reads the file again.
    db.instanceChanged = -1;
    db.instanceFound = false;
    db.instanceMarkKnown = false;
    // Put in the cache first, so that it holds the new record even if the refresh cannot read the
    // file. The refresh also reopens the catalogue when the edit moved filesEpoch.
    db.instance = r;
    return refreshInstance(db, d);
}

// Null means either that this is no pluggable database or that the record does not name it;
// callers that care test db.pluggable. The pointer leads into db.instance and must not be kept
// across a refresh, which may replace the list.
const PluggableRecord* pluggableOf(const Database& db) {
    if (db.pluggable.empty()) return nullptr;
    for (const auto& p : db.instance.pluggable)
        if (p.name == db.pluggable) return &p;
    return nullptr;
}

// A pluggable database needs both its instance and itself open; one that the record does not name
// counts as closed.
bool databaseOpen(const Database& db) {
    if (db.instance.state != InstanceState::open) return false;
    if (db.pluggable.empty()) return true;
    const PluggableRecord* p = pluggableOf(db);
    return p && p->open;
}

// The flag of a pluggable database stands in for the instance's, whereas in databaseRestricted
// either of the two is enough.
bool databaseReadOnly(const Database& db) {
    const PluggableRecord* p = pluggableOf(db);
    return p ? p->readOnly : db.instance.readOnly;
}

// Pluggable databases have their own counts, so opening one again does not end the sessions of its
// neighbours.
uint64_t databaseOpenings(const Database& db) {
    const PluggableRecord* p = pluggableOf(db);
    return p ? p->openings : db.instance.openings;
}

bool databaseRestricted(const Database& db) {
    const PluggableRecord* p = pluggableOf(db);
    return db.instance.restricted || (p && p->restricted);
}

// The order of the tests decides which error is given. Administrative logons pass a started or
// mounted instance, a closed pluggable database and restricted mode, but not an idle or stopping
// instance.
int admitLogon(Database& db, bool administrative, bool manageUsers, Diag& d) {
    if (refreshInstance(db, d) != kOk) return kError;
    const InstanceRecord& r = db.instance;
    if (r.state == InstanceState::idle) return raise(d, code::kNotAvailable);
    if (r.stopping || (r.state != InstanceState::open && !administrative))
        return raise(d, code::kStartingOrStopping);
    if (!db.pluggable.empty() && !pluggableOf(db)) return raise(d, code::kNotAvailable);
    // An ordinary logon gets this far only with the instance open, so this answers for a pluggable
    // database that is itself closed.
    if (!databaseOpen(db) && !administrative) return raise(d, code::kDatabaseNotOpen);
    if (databaseRestricted(db) && !administrative && !manageUsers) return raise(d, code::kRestrictedSession);
    return kOk;
}

int admitStatement(Statement& st, Diag& d) {
    Session& s = *st.session;
    if (s.instance.gone) return raise(d, code::kShutdownInProgress);
    if (s.logon.preliminary) return kOk;   // the statement path answers for it
    Database& db = *s.db;
    if (refreshInstance(db, d) != kOk) return kError;
    const InstanceRecord& r = db.instance;
    // The start time serves as the identity of a run: a text other than the one the session holds
    // means the instance was started anew since.
    bool restarted = r.state == InstanceState::idle || r.startedAt != s.instance.startedAt;
    if (!s.instance.fixedOnly) {
        // Closed and opened again since it began is over too.
        if (restarted || !databaseOpen(db) || databaseOpenings(db) != s.instance.openings) return sessionOver(s, d);
        // Refuses the statement but leaves the session alive, unlike the case above.
        if (databaseReadOnly(db) && writes(st)) return raise(d, code::kReadOnly);
        return kOk;
    }
    // A fixedOnly session does not depend on the database being open, so opening or closing it
    // does no harm; a restart ends it. Of the statements, the classes listed below pass and the
    // rest, DML and DDL among them, are refused.
    if (restarted) return sessionOver(s, d);
    switch (st.cls.cls) {
    case StatementClass::query:
    case StatementClass::alterSession:
    case StatementClass::transaction:
    case StatementClass::instance:
    case StatementClass::empty:
    case StatementClass::unknown:
        return kOk;
    default:
        return raise(d, code::kDatabaseNotOpen);
    }
}

// Prepares the connection for its closing and does not close it. The refresh fetches the current
// filesEpoch; should it fail, the cached one is used.
void releaseSessionFiles(Session& s) {
    if (!s.conn.get() || !s.db) return;
    Diag ignored;
    refreshInstance(*s.db, ignored);
    // When the schema files were replaced, a checkpoint on closing would act on a WAL that now
    // belongs to other files.
    if (s.instance.gone || s.db->instance.filesEpoch != s.instance.filesEpoch)
        sqlite3_db_config(s.conn.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// For /dbs/main/sales the record of /dbs/main is read and searched for SALES. This has to come
// before the first refreshInstance, because the mapped count stays with the directory it was first
// given.
void findContainer(Database& db) {
    std::string dir = db.dir;
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string parent = dir.substr(0, slash);
    std::string name = dir.substr(slash + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    InstanceRecord r;
    bool found = false;
    Diag ignored;
    // A parent whose record is missing, unreadable or not a container's leaves the database
    // standing by itself, without an error.
    if (readInstanceFile(parent, r, found, ignored) != kOk || !found || !r.container) return;
    for (const auto& p : r.pluggable)
        if (p.name == name) {
            db.root = parent;
            db.pluggable = name;
            return;
        }
}

int setInstanceOpenMode(Database& db, bool open, Diag& d) {
    if (!db.pluggable.empty()) return raise(d, code::kUnimplemented, "open_mode of a pluggable database");
    return changeInstance(
        db,
        [open](InstanceRecord& r, Diag&) {
            // A running instance keeps its start time; a new one would make admitStatement end its
            // sessions as restarted.
            if (r.startedAt.empty() || r.state == InstanceState::idle) r.startedAt = instanceNow();
            // Counts real openings: asking for open when it is open already changes nothing here,
            // so current sessions go on.
            if (open && r.state != InstanceState::open) ++r.openings;
            r.state = open ? InstanceState::open : InstanceState::mounted;
            r.stopping = false;
            if (open) r.readOnly = false;
            return kOk;
        },
        d);
}

// UTC, so the text does not shift with the time zone of the process that writes it. It takes 19
// characters.
std::string instanceNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Taken from the database's own directory and not from `root`, so a pluggable database gives its
// own name: /dbs/main/sales is SALES.
std::string instanceName(const Database& db) {
    std::string_view dir = db.dir;
    size_t slash = dir.rfind('/');
    std::string name(slash == std::string_view::npos ? dir : dir.substr(slash + 1));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

}  // namespace zeng
