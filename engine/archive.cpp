// Log switches, archived logs, backups, restores and media recovery; see
// archive.h.
#include "engine/archive.h"
#include "engine/faults.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/codes.h"
#include "engine/database.h"
#include "engine/diskfile.h"
#include "engine/identifier.h"
#include "engine/sqlite_util.h"

namespace zeng {
namespace {

// The first line of each log. parseLog demands an exact match, so a changed text would make the
// logs already on disk unreadable.
constexpr const char* kLogMagic = "ZDL ARCHIVED LOG";
// This line stands in front of an ordinary log header in a backup's list. restoreDatabase strips
// it before handing the rest to parseLog.
constexpr const char* kBackupMagic = "ZDL BACKUP";
constexpr const char* kBackupInfo = "backup.info";
constexpr const char* kDigestFile = "log.digests";
// waitingLogs cuts this suffix off by a literal length of 4, so a suffix of another length needs a
// change there too.
constexpr const char* kLogSuffix = ".zal";
// Appended after the log suffix, so a log set aside no longer ends in ".zal" and waitingLogs
// passes over it.
constexpr const char* kSupersededSuffix = ".superseded";

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The part after the last slash: "/data/prod" gives "prod", and a name without a slash is returned
// whole.
std::string baseName(const std::string& dir) {
    size_t slash = dir.rfind('/');
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

// A 64-bit FNV-1a digest of an image, as hexadecimal text: it tells images
// apart; it is no protection against one made to collide.
std::string digestOf(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        // Digests are stored in logs, backups and the digest file. Changing this step or the
        // constants would make every stored image look damaged or changed.
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hexadecimal digits and the terminating null. The zero padding keeps all digests the
    // same length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool isSchemaFileName(const std::string& name) {
    std::string_view n = name;
    std::string_view suffix = kSchemaFileSuffix;
    // The name must be longer than the suffix, so a bare suffix with no user name before it is
    // refused.
    if (n.size() <= suffix.size() || n.substr(n.size() - suffix.size()) != suffix) return false;
    return isStoredUserName(n.substr(0, n.size() - suffix.size()));
}

// A file name inside a log or a backup: FILE.zdb or PDB/FILE.zdb, nothing
// that could reach outside the database directory.
bool isSafeRelative(const std::string& rel) {
    // At most one slash is accepted: "A/B/C.zdb" fails on the second one before its parts are
    // looked at.
    size_t slash = rel.find('/');
    if (slash == std::string::npos) return isSchemaFileName(rel);
    if (rel.find('/', slash + 1) != std::string::npos) return false;
    return isStoredUserName(rel.substr(0, slash)) && isSchemaFileName(rel.substr(slash + 1));
}

// Appends the entry names, "." and ".." included, so callers filter what they get. A directory
// that does not exist counts as empty, which lets a missing "online" directory mean that no logs
// are waiting.
int listDirectory(const std::string& dir, std::vector<std::string>& names, Diag& d) {
    DIR* dp = ::opendir(dir.c_str());
    if (!dp) {
        if (errno == ENOENT) return kOk;
        return errnoRecord(d, dir);
    }
    while (struct dirent* e = ::readdir(dp)) names.emplace_back(e->d_name);
    ::closedir(dp);
    // readdir gives no particular order. Sorting makes the order of files in logs and backups
    // repeatable.
    std::sort(names.begin(), names.end());
    return kOk;
}

// The schema files of the database and of its pluggable databases.
int schemaFiles(const std::string& dir, const InstanceRecord& r, std::vector<std::string>& out, Diag& d) {
    // An empty `sub` stands for the database directory itself. Names found in a subdirectory are
    // returned with that prefix, in the form that isSafeRelative accepts when a log is read back.
    auto add = [&](const std::string& sub) {
        std::string where = sub.empty() ? dir : dir + "/" + sub;
        std::vector<std::string> names;
        if (listDirectory(where, names, d) != kOk) return false;
        for (const auto& n : names) {
            struct stat st{};
            // lstat does not follow links, so a symbolic link is skipped even when it points to a
            // regular file. A file that vanished since the listing is skipped as well.
            if (!isSchemaFileName(n) || ::lstat((where + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            out.push_back(sub.empty() ? n : sub + "/" + n);
        }
        return true;
    };
    if (!add({})) return kError;
    for (const auto& p : r.pluggable)
        if (!add(p.name)) return kError;
    return kOk;
}

// A consistent image of a schema file, what its WAL holds included: the
// online backup into memory, then the bytes of that copy.
int snapshot(const std::string& path, std::string& bytes, Diag& d) {
    SqliteDb src;
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not created empty. applyLog
    // relies on this to notice that a file it expects is gone.
    int rc = sqlite3_open_v2(path.c_str(), src.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, src.get(), rc, path);
    // A file may be replaced under a connection of another process: none
    // of these ever folds or removes a WAL when it closes.
    sqlite3_db_config(src.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(src.get(), kBusyTimeoutMs);
    SqliteDb dst;
    rc = sqlite3_open_v2(":memory:", dst.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, dst.get(), rc);
    // When sqlite3_backup_init fails, SQLite leaves the error in the destination connection, hence
    // the message from `dst`.
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b) return raise(d, code::kIoError, path + ": " + sqlite3_errmsg(dst.get()));
    // A page count of -1 copies the whole database in one step, so success is SQLITE_DONE and not
    // SQLITE_OK.
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return raiseSqlite(d, src.get(), rc, path);
    sqlite3_int64 size = 0;
    // With flags 0 SQLite returns a buffer of its own allocation, which has to be released with
    // sqlite3_free once copied.
    unsigned char* data = sqlite3_serialize(dst.get(), "main", &size, 0);
    if (!data) return raise(d, code::kOutOfMemory);
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    sqlite3_free(data);
    return kOk;
}

// The instance record of the database in `dir`, or the one a database
// without a record is taken to have.
int instanceRecordOf(const std::string& dir, InstanceRecord& r, Diag& d) {
    // `found` separates a missing record from a read error: only a missing one is replaced by what
    // refreshInstance works out for the directory.
    bool found = false;
    if (readInstanceFile(dir, r, found, d) != kOk) return kError;
    if (found) return kOk;
    Database probe;
    probe.dir = dir;
    if (refreshInstance(probe, d) != kOk) return kError;
    r = probe.instance;
    return kOk;
}

// Creates one level only, so the parent must exist. An existing directory is success, which lets
// callers ask for the same subdirectory once per file.
int makeDirectory(const std::string& path, Diag& d) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kOk;
        // The path exists but is no directory. EEXIST would mislead here, so the error is reported
        // as ENOTDIR.
        errno = ENOTDIR;
    }
    return errnoRecord(d, path);
}

// Replaces `out` with the whole content. An interrupted read is retried, and a short read is
// simply followed by another until read returns 0.
int readWhole(const std::string& path, std::string& out, Diag& d) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoRecord(d, path);
    out.clear();
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so the error of the read is kept across it for the record.
            int e = errno;
            ::close(fd);
            errno = e;
            return errnoRecord(d, path);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return kOk;
}

// The side files go first: a WAL left behind could be taken for that of a later file with the same
// name. Failures are ignored, since side files are often absent.
void removeFileAndSides(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
    ::unlink(path.c_str());
}

// Puts an image in place of a schema file: a new file renamed over it, the
// old file's WAL gone first (it belongs to the old file).
int placeFile(const std::string& path, const std::string& bytes, Diag& d) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
    return writeWhole(path, bytes, d);
}

using Digests = std::map<std::string, std::string>;

// A missing digest file gives an empty map and no error. switchLog then finds no earlier digest
// for any file and writes a log that holds every image.
int readDigests(const std::string& dir, Digests& out, Diag& d) {
    out.clear();
    std::string text;
    struct stat st{};
    std::string path = dir + "/" + kDigestFile;
    if (::stat(path.c_str(), &st) != 0) return kOk;
    if (readWhole(path, text, d) != kOk) return kError;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Each line is the relative name, one blank and the digest. A line without a blank is
        // ignored.
        size_t blank = line.find(' ');
        if (blank != std::string::npos) out[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return kOk;
}

// Writes the format readDigests reads, one line for each file, replacing the former list as a
// whole.
int writeDigests(const std::string& dir, const Digests& digests, Diag& d) {
    std::string text;
    for (const auto& [rel, digest] : digests) text += rel + " " + digest + "\n";
    return writeWhole(dir + "/" + kDigestFile, text, d);
}

// The digests of the files as they are now: the base the next log is
// compared with.
int currentDigests(const std::string& dir, const InstanceRecord& r, Digests& out, Diag& d) {
    std::vector<std::string> files;
    if (schemaFiles(dir, r, files, d) != kOk) return kError;
    out.clear();
    for (const auto& rel : files) {
        std::string bytes;
        // The digest is taken from a snapshot and not from the file's raw bytes. switchLog does
        // the same, and the two are comparable only for that reason.
        if (snapshot(dir + "/" + rel, bytes, d) != kOk) return kError;
        out[rel] = digestOf(bytes);
    }
    return kOk;
}

// One file of a log. With `image` set, `bytes` holds the content and `digest` belongs to it;
// otherwise `bytes` is empty and `digest` says what the file must already look like.
struct LogEntry {
    std::string rel;
    std::string digest;
    bool image = false;
    std::string bytes;
};

// Also serves as the list of a backup, where no entry carries an image and `sequence` is the first
// log to apply after a restore.
struct LogFile {
    std::string database;
    uint32_t sequence = 0;
    std::vector<LogEntry> entries;
};

// Reads a log (or a backup's list); false when the text is not one.  Every
// size is checked against what is there, every name against isSafeRelative.
bool parseLog(const std::string& text, LogFile& out) {
    size_t at = 0;
    // Takes the next line without its newline and moves `at` past it. An unterminated last line is
    // refused, so `at` never exceeds the text size.
    auto line = [&](std::string& l) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        l = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string l;
    if (!line(l) || l != kLogMagic) return false;
    while (line(l)) {
        // Only this line ends a log successfully. A text cut off earlier runs out of lines and is
        // refused below.
        if (l == "end") return true;
        if (l.rfind("database ", 0) == 0) {
            out.database = l.substr(9);
        } else if (l.rfind("sequence ", 0) == 0) {
            unsigned long v = std::strtoul(l.c_str() + 9, nullptr, 10);
            // Sequence 0 is refused because recoverFrom uses 0 for "no recovery needed".
            if (v == 0 || v > 0xFFFFFFFFul) return false;
            out.sequence = static_cast<uint32_t>(v);
        } else if (l.rfind("file ", 0) == 0) {
            // file REL DIGEST image SIZE | file REL DIGEST same
            char rel[512], digest[64], kind[16];
            unsigned long long size = 0;
            int n = std::sscanf(l.c_str(), "file %511s %63s %15s %llu", rel, digest, kind, &size);
            if (n < 3) return false;
            LogEntry e;
            e.rel = rel;
            e.digest = digest;
            if (!isSafeRelative(e.rel)) return false;
            if (std::strcmp(kind, "image") == 0) {
                // The size is compared with what remains, not added to `at` first, so a huge value
                // cannot overflow. `at` is at most the text size, so the subtraction cannot wrap
                // either.
                if (n != 4 || size > text.size() - at) return false;
                e.image = true;
                e.bytes = text.substr(at, static_cast<size_t>(size));
                at += static_cast<size_t>(size);
                // The image is binary and may contain newlines, so its end comes from the size
                // alone. With `at` 100 and size 5 the image is bytes 100 to 104, byte 105 must be
                // a newline, and the next line starts at 106.
                if (at >= text.size() || text[at] != '\n') return false;
                ++at;
                // An image is checked at once. The digest of a "same" entry can only be checked
                // against the database, which applyLog does.
                if (digestOf(e.bytes) != e.digest) return false;
            } else if (std::strcmp(kind, "same") != 0) {
                return false;
            }
            // Lines with an unknown keyword never get here and are passed over; the "created" line
            // written by logText is one of them.
            out.entries.push_back(std::move(e));
        }
    }
    return false;
}

// The counterpart of parseLog; both must change together. The newline after an image is not part
// of its stated size.
std::string logText(const LogFile& log) {
    std::string text = std::string(kLogMagic) + "\n";
    text += "database " + log.database + "\n";
    text += "sequence " + std::to_string(log.sequence) + "\n";
    text += "created " + instanceNow() + "\n";
    for (const auto& e : log.entries) {
        if (e.image) {
            text += "file " + e.rel + " " + e.digest + " image " + std::to_string(e.bytes.size()) + "\n";
            text += e.bytes;
            text += "\n";
        } else {
            text += "file " + e.rel + " " + e.digest + " same\n";
        }
    }
    text += "end\n";
    return text;
}

bool fileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name comes from the directory, so "/data/prod" is PROD. Renaming the directory changes the
// names of its logs and makes older logs and backups fail the name check.
std::string databaseNameOf(const std::string& dir) { return upper(baseName(dir)); }

// The directory a connect identifier names, refusing a pluggable database
// (its files belong to the container's log and backup).
int databaseDirectory(const std::string& identifier, std::string& dir, Diag& d) {
    std::string shown;
    if (resolveIdentifier(identifier, dir, shown, d) != kOk) return kError;
    // The file of the system schema is what marks a directory as a database.
    if (!fileExists(dir + "/" + kSysSchema + kSchemaFileSuffix))
        return raise(d, code::kCannotResolve, "\"" + shown + "\" is not a Zendal database");
    Database probe;
    probe.dir = dir;
    findContainer(probe);
    if (!probe.root.empty())
        return raise(d, code::kUnimplemented, "backup or restore of a pluggable database alone (name its container)");
    return kOk;
}

}  // namespace

std::string archiveDestination(const std::string& dir, const InstanceRecord& r) {
    return r.archiveDest.empty() ? dir + "/archive" : r.archiveDest;
}

std::string onlineLogDirectory(const std::string& dir) { return dir + "/online"; }

// For "/data/prod" and sequence 7 this gives "PROD_7.zal".
std::string logFileName(const std::string& dir, uint32_t sequence) {
    return databaseNameOf(dir) + "_" + std::to_string(sequence) + kLogSuffix;
}

std::vector<uint32_t> waitingLogs(const std::string& dir, const InstanceRecord& r) {
    std::vector<uint32_t> out;
    std::vector<std::string> names;
    // A listing error is dropped: the caller sees no waiting logs.
    Diag ignored;
    listDirectory(onlineLogDirectory(dir), names, ignored);
    std::string prefix = databaseNameOf(dir) + "_";
    for (const auto& n : names) {
        if (n.rfind(prefix, 0) != 0 || n.size() <= prefix.size() + 4 || n.substr(n.size() - 4) != kLogSuffix) continue;
        std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - 4);
        // Nine digits are at most 999999999, which fits in 32 bits, so the conversion below cannot
        // overflow.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        uint32_t seq = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
        // Numbers above lastArchived are not logs this instance record counts as kept, so they are
        // not offered.
        if (seq > 0 && seq <= r.lastArchived) out.push_back(seq);
    }
    // The listing is in text order, where "PROD_10.zal" comes before "PROD_9.zal". archiveWaiting
    // takes the first element as the oldest, so the order has to be numeric.
    std::sort(out.begin(), out.end());
    return out;
}

int checkpointFiles(const std::string& dir, Diag& d) {
    InstanceRecord r;
    bool found = false;
    // The record is needed for the names of the pluggable databases, whose files are checkpointed
    // too.
    if (readInstanceFile(dir, r, found, d) != kOk) return kError;
    std::vector<std::string> files;
    if (schemaFiles(dir, r, files, d) != kOk) return kError;
    for (const auto& rel : files) {
        SqliteDb c;
        std::string path = dir + "/" + rel;
        // The fold is done as far as possible: a file that cannot be opened is skipped and the
        // others still get their turn.
        if (sqlite3_open_v2(path.c_str(), c.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            continue;
        sqlite3_busy_timeout(c.get(), kBusyTimeoutMs);
        // A reader still on an older view keeps its part: the fold is whole
        // the next time.
        sqlite3_wal_checkpoint_v2(c.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    return kOk;
}

// `r` changes only after the log and the digests are written, so a failure there leaves the
// sequence where it was and the next attempt uses the same number.
int switchLog(const std::string& dir, InstanceRecord& r, bool force, Diag& d) {
    if (r.archiveLog) {
        std::vector<std::string> files;
        Digests previous, now;
        if (schemaFiles(dir, r, files, d) != kOk || readDigests(dir, previous, d) != kOk) return kError;
        LogFile log;
        log.database = databaseNameOf(dir);
        log.sequence = r.sequence;
        bool changed = false;
        for (const auto& rel : files) {
            LogEntry e;
            e.rel = rel;
            std::string bytes;
            if (snapshot(dir + "/" + rel, bytes, d) != kOk) return kError;
            e.digest = digestOf(bytes);
            auto was = previous.find(rel);
            // A file is stored when it is new or its digest differs from the last log's. If A.zdb
            // changed and B.zdb did not, the log holds the image of A.zdb and a "same" line for
            // B.zdb.
            e.image = was == previous.end() || was->second != e.digest;
            if (e.image) e.bytes = std::move(bytes);
            now[rel] = e.digest;
            changed = changed || e.image;
            log.entries.push_back(std::move(e));
        }
        // A list of files that did not change is no log worth keeping
        // unless the switch was asked for.
        if (!changed && !force) return checkpointFiles(dir, d);
        // With the archiver stopped the log goes to the waiting directory, from which
        // archiveWaiting moves it later.
        std::string where = r.archiverStarted ? archiveDestination(dir, r) : onlineLogDirectory(dir);
        if (makeDirectory(where, d) != kOk) return kError;
        if (writeWhole(where + "/" + logFileName(dir, r.sequence), logText(log), d) != kOk) return kError;
        // The digests follow the log. If they were stored first and the log then failed, its
        // changes would count as logged and the next log would leave them out.
        if (writeDigests(dir, now, d) != kOk) return kError;
        r.lastArchived = r.sequence;
    } else if (!force) {
        // Without ARCHIVELOG mode no log is written. A forced switch then just advances the
        // sequence and leaves lastArchived alone.
        return checkpointFiles(dir, d);
    }
    ++r.sequence;
    return checkpointFiles(dir, d);
}

int archiveWaiting(const std::string& dir, InstanceRecord& r, const std::string& destination, uint32_t count,
                   uint32_t sequence, uint32_t& moved, Diag& d) {
    moved = 0;
    std::vector<uint32_t> waiting = waitingLogs(dir, r);
    std::vector<uint32_t> chosen;
    // A given sequence takes precedence over `count`. Any count other than 1 selects all waiting
    // logs.
    if (sequence != 0) {
        if (std::find(waiting.begin(), waiting.end(), sequence) == waiting.end())
            return raise(d, code::kArchiveFailed, "sequence " + std::to_string(sequence) + " is not waiting");
        chosen.push_back(sequence);
    } else if (count == 1) {
        if (!waiting.empty()) chosen.push_back(waiting.front());
    } else {
        chosen = waiting;
    }
    if (chosen.empty()) return raise(d, code::kNothingToArchive);
    std::string where = destination.empty() ? archiveDestination(dir, r) : destination;
    if (makeDirectory(where, d) != kOk) return kError;
    for (uint32_t seq : chosen) {
        std::string from = onlineLogDirectory(dir) + "/" + logFileName(dir, seq);
        std::string to = where + "/" + logFileName(dir, seq);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            // rename cannot cross file systems. In that case the log is copied, and the original
            // is removed only after the copy has been written.
            if (errno != EXDEV) return errnoRecord(d, to);
            std::string bytes;
            if (readWhole(from, bytes, d) != kOk || writeWhole(to, bytes, d) != kOk) return kError;
            ::unlink(from.c_str());
        }
        // Counted one by one, so after a failure `moved` still tells how many logs reached the
        // destination.
        ++moved;
    }
    return kOk;
}

int backupDatabase(const std::string& identifier, const std::string& destination, Diag& d) {
    std::string dir;
    if (databaseDirectory(identifier, dir, d) != kOk) return kError;
    if (destination.empty()) return raise(d, code::kArgumentInvalid, "backup destination");
    InstanceLock lock(dir, d);
    if (!lock.ok()) return kError;
    InstanceRecord r;
    if (instanceRecordOf(dir, r, d) != kOk) return kError;
    struct stat st{};
    // lstat also finds a dangling symbolic link, so nothing that already has this name is written
    // into.
    if (::lstat(destination.c_str(), &st) == 0)
        return raise(d, code::kNameInUse, "backup destination " + destination + " already exists");
    if (r.state == InstanceState::open) {
        // An open database goes on changing: its backup needs the logs
        // after it, which only ARCHIVELOG mode keeps.
        if (!r.archiveLog) return raise(d, code::kOnlineBackupNeedsArchiveLog);
        // The switch comes before the images are taken. A change made while they are being copied
        // therefore belongs to the next log, whose number is the sequence the backup records.
        if (switchLog(dir, r, false, d) != kOk) return kError;
        ++r.generation;
        // The record is stored before the copying starts, so the new sequence stands even if the
        // backup fails later.
        if (writeInstanceFile(dir, r, d) != kOk) return kError;
    }
    std::vector<std::string> files;
    if (schemaFiles(dir, r, files, d) != kOk) return kError;
    if (makeDirectory(destination, d) != kOk) return kError;
    LogFile list;
    list.database = databaseNameOf(dir);
    list.sequence = r.sequence;
    for (const auto& rel : files) {
        std::string bytes;
        if (snapshot(dir + "/" + rel, bytes, d) != kOk) return kError;
        size_t slash = rel.find('/');
        if (slash != std::string::npos && makeDirectory(destination + "/" + rel.substr(0, slash), d) != kOk)
            return kError;
        if (writeWhole(destination + "/" + rel, bytes, d) != kOk) return kError;
        // The digest lets restoreDatabase detect a damaged image. The bytes themselves stay in
        // their own file.
        list.entries.push_back({rel, digestOf(bytes), false, {}});
    }
    // The list of the backup: a log's header and "same" lines, after the
    // backup's own first line.
    std::string text = std::string(kBackupMagic) + "\n" + logText(list);
    // Written last: restoreDatabase needs this file first, so a backup broken off earlier is
    // refused.
    return writeWhole(destination + "/" + kBackupInfo, text, d);
}

int restoreDatabase(const std::string& identifier, const std::string& source, Diag& d) {
    std::string dir;
    if (databaseDirectory(identifier, dir, d) != kOk) return kError;
    std::string text;
    if (readWhole(source + "/" + kBackupInfo, text, d) != kOk) return kError;
    std::string magic = std::string(kBackupMagic) + "\n";
    LogFile list;
    if (text.rfind(magic, 0) != 0 || !parseLog(text.substr(magic.size()), list))
        return raise(d, code::kIoError, source + ": not a backup of a Zendal database");
    // A backup goes back only into a directory whose name, regardless of case, is that of the
    // database it was taken from.
    if (list.database != databaseNameOf(dir)) return raise(d, code::kNameMismatch, list.database);
    // Every image is read and checked before anything is replaced.
    std::vector<std::string> images;
    for (const auto& e : list.entries) {
        std::string bytes;
        if (readWhole(source + "/" + e.rel, bytes, d) != kOk) return kError;
        if (digestOf(bytes) != e.digest) return raise(d, code::kIoError, source + "/" + e.rel + ": the image is damaged");
        // One image for each entry, in the same order; the placing loop below pairs them by index.
        images.push_back(std::move(bytes));
    }
    InstanceLock lock(dir, d);
    if (!lock.ok()) return kError;
    InstanceRecord r;
    if (instanceRecordOf(dir, r, d) != kOk) return kError;
    // Checked under the lock, so that the state read is the one that holds while files are
    // replaced.
    if (r.state == InstanceState::open) return raise(d, code::kMustBeMountedNotOpen);
    std::vector<std::string> files;
    if (schemaFiles(dir, r, files, d) != kOk) return kError;
    for (const auto& rel : files) {
        bool kept = false;
        for (const auto& e : list.entries) kept = kept || e.rel == rel;
        // A file missing from the backup did not exist when it was taken. A later log brings it
        // back if it was created since.
        if (!kept) removeFileAndSides(dir + "/" + rel);
    }
    Digests digests;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const auto& e = list.entries[i];
        size_t slash = e.rel.find('/');
        if (slash != std::string::npos && makeDirectory(dir + "/" + e.rel.substr(0, slash), d) != kOk) return kError;
        if (placeFile(dir + "/" + e.rel, images[i], d) != kOk) return kError;
        digests[e.rel] = e.digest;
    }
    if (writeDigests(dir, digests, d) != kOk) return kError;
    // Media recovery starts here. With list sequence 12 and lastArchived 14, logs 12, 13 and 14
    // are to be applied.
    r.recoverFrom = list.sequence;
    ++r.filesEpoch;
    ++r.generation;
    return writeInstanceFile(dir, r, d);
}

std::string suggestedLog(const std::string& dir, const InstanceRecord& r, const std::string& location) {
    std::string name = logFileName(dir, r.recoverFrom);
    // A given location is used as it is, without looking whether the log is there.
    if (!location.empty()) return location + "/" + name;
    std::string archived = archiveDestination(dir, r) + "/" + name;
    std::string waiting = onlineLogDirectory(dir) + "/" + name;
    // The waiting log is suggested only when it exists and the archived one does not. If neither
    // exists, the answer is the path in the archive destination.
    if (!fileExists(archived) && fileExists(waiting)) return waiting;
    return archived;
}

// All checks on the log come before the first change to the database, so a refused log leaves the
// files and `r` as they were.
int applyLog(Database& db, InstanceRecord& r, const std::string& path, Diag& d) {
    const std::string& dir = instanceDir(db);
    std::string text;
    Diag why;
    if (readWhole(path, text, why) != kOk) return raise(d, code::kCannotOpenLog, path);
    LogFile log;
    if (!parseLog(text, log)) return raise(d, code::kCannotOpenLog, path);
    if (log.database != databaseNameOf(dir))
        return raise(d, code::kWrongLogSequence, "'" + path + "' belongs to the database " + log.database);
    // Only the exact next log is accepted: an earlier one would take files back, a later one would
    // skip changes.
    if (log.sequence != r.recoverFrom)
        return raise(d, code::kWrongLogSequence, "'" + path + "' holds sequence " + std::to_string(log.sequence) +
                                                     "; sequence " + std::to_string(r.recoverFrom) + " is required");
    // The files the log did not change must be as it found them.
    for (const auto& e : log.entries) {
        if (e.image) continue;
        std::string bytes;
        Diag ignored;
        // A file that is missing or cannot be read counts as a mismatch, just like a different
        // digest.
        if (snapshot(dir + "/" + e.rel, bytes, ignored) != kOk || digestOf(bytes) != e.digest)
            return raise(d, code::kWrongLogSequence,
                         "'" + path + "' does not follow the file " + e.rel + " as it is: apply the logs in order");
    }
    // The catalogue connection goes before its file is replaced.
    if (db.sys.get()) sqlite3_db_config(db.sys.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.sys.reset();
    std::vector<std::string> files;
    if (schemaFiles(dir, r, files, d) != kOk) return kError;
    for (const auto& rel : files) {
        bool listed = false;
        for (const auto& e : log.entries) listed = listed || e.rel == rel;
        // The log's list is complete, so a file it does not name had been dropped by the time of
        // the switch.
        if (!listed) removeFileAndSides(dir + "/" + rel);
    }
    for (const auto& e : log.entries) {
        // Files marked "same" were verified above and already have the right content.
        if (!e.image) continue;
        size_t slash = e.rel.find('/');
        if (slash != std::string::npos && makeDirectory(dir + "/" + e.rel.substr(0, slash), d) != kOk) return kError;
        if (placeFile(dir + "/" + e.rel, e.bytes, d) != kOk) return kError;
    }
    ++r.filesEpoch;
    r.recoverFrom = log.sequence + 1;
    // With lastArchived 14, applying log 14 makes recoverFrom 15, so none is left and recovery
    // ends. After log 13 it is 14 and the caller goes on.
    if (r.recoverFrom > r.lastArchived) return finishRecovery(db, r, d);
    return kOk;
}

int finishRecovery(Database& db, InstanceRecord& r, Diag& d) {
    const std::string& dir = instanceDir(db);
    // Zero marks recovery as over. The caller still has to store `r`.
    r.recoverFrom = 0;
    Digests now;
    if (currentDigests(dir, r, now, d) != kOk) return kError;
    // The recovered files become the new base, so the next log holds only what changes from here
    // on.
    return writeDigests(dir, now, d);
}

int cancelRecovery(Database& db, InstanceRecord& r, Diag& d) {
    const std::string& dir = instanceDir(db);
    if (r.recoverFrom == 0) return kOk;
    // The logs not applied are renamed because their numbers will be used again. With recoverFrom
    // 13 and lastArchived 14, logs 13 and 14 are set aside and the next log is a new 13.
    for (uint32_t seq = r.recoverFrom; seq <= r.lastArchived; ++seq) {
        for (const std::string& where : {archiveDestination(dir, r), onlineLogDirectory(dir)}) {
            std::string path = where + "/" + logFileName(dir, seq);
            // Both directories are searched, since a log may be archived or still waiting. A
            // number found in neither is passed over.
            if (fileExists(path) && ::rename(path.c_str(), (path + kSupersededSuffix).c_str()) != 0)
                return errnoRecord(d, path);
        }
    }
    // recoverFrom is at least 1 here, so this cannot wrap. Both assignments must precede
    // finishRecovery, which sets recoverFrom to 0.
    r.lastArchived = r.recoverFrom - 1;
    r.sequence = r.recoverFrom;
    return finishRecovery(db, r, d);
}

}  // namespace zeng
