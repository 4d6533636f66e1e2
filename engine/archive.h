// The database's log, its archived logs, backups and media recovery.
//
// A log is what the schema files took since the previous log switch.  A
// switch (ALTER SYSTEM SWITCH LOGFILE, ARCHIVE LOG, a SHUTDOWN that closes
// the database, an online backup) takes a consistent image of every schema
// file through SQLite's online backup, so that what a file's WAL holds is
// in it, and compares each image's digest with the one of the previous
// log.  In ARCHIVELOG mode the log of sequence N is kept as the file
// <NAME>_<N>.zal: the image of every file that changed, and the digest of
// every file that did not, so that the list of files is whole (a file the
// log does not list was dropped).  With the archiver stopped (ARCHIVE LOG
// STOP) the log waits in the directory "online" of the database until
// ARCHIVE LOG NEXT, ALL or its number moves it to the destination.
//
// A backup (`zdladmin backup`) is the image of every file, with the first
// log it needs.  A restore (`zdladmin restore`) puts the images back and
// marks the database as needing media recovery from that log: OPEN answers
// ZDL-01113 until RECOVER DATABASE has applied the logs in order (each
// replaces the files it holds and checks the digests of the others, so a
// log never meets files it does not follow).  Ending recovery with CANCEL
// keeps the data of the last applied log; the later logs are then set
// aside (renamed *.superseded) and the log sequence goes on from there.
//
// A container database has one log for the root and all its pluggable
// databases (their files are named "PDB/FILE.zdb" in it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/diag.h"
#include "engine/instance.h"

namespace zeng {

struct Database;

// The archive destination in effect and the directory of waiting logs.
std::string archiveDestination(const std::string& dir, const InstanceRecord& r);
std::string onlineLogDirectory(const std::string& dir);
// The file name of log `sequence` of the database in `dir`.
std::string logFileName(const std::string& dir, uint32_t sequence);

// The sequences of the logs waiting in the online directory, oldest first.
std::vector<uint32_t> waitingLogs(const std::string& dir, const InstanceRecord& r);

// Ends the current log (the caller holds the instance lock and writes `r`
// afterwards): in ARCHIVELOG mode it is kept (archived, or waiting while
// the archiver is stopped); every file's WAL is folded into it.  Unless
// `force` (ALTER SYSTEM SWITCH LOGFILE), a log that changed nothing is
// not ended: the sequence stays.
int switchLog(const std::string& dir, InstanceRecord& r, bool force, Diag& d);

// Moves waiting logs to `destination` (empty: the one in effect): the
// oldest (`count` 1), all (0), or the one of `sequence` (when not 0).
// `moved` counts them.
int archiveWaiting(const std::string& dir, InstanceRecord& r, const std::string& destination, uint32_t count,
                   uint32_t sequence, uint32_t& moved, Diag& d);

// Folds each schema file's WAL into it (a checkpoint of every file).
int checkpointFiles(const std::string& dir, Diag& d);

// zdladmin backup and restore of the database named by `identifier`.
int backupDatabase(const std::string& identifier, const std::string& destination, Diag& d);
int restoreDatabase(const std::string& identifier, const std::string& source, Diag& d);

// Media recovery, under the instance lock, on a mounted database whose
// files were restored.  The log of sequence r.recoverFrom is read from
// `path` (empty: the suggestion, found in `location` or the destination);
// after it r.recoverFrom is the next log needed, or 0 when the last one
// kept was applied.  The caller's database replaces its catalogue
// connection afterwards (db.sys is closed while the files change).
std::string suggestedLog(const std::string& dir, const InstanceRecord& r, const std::string& location);
int applyLog(Database& db, InstanceRecord& r, const std::string& path, Diag& d);
// Ends recovery at the last applied log: the later logs are set aside.
int cancelRecovery(Database& db, InstanceRecord& r, Diag& d);
// Ends recovery when no log is left to apply.
int finishRecovery(Database& db, InstanceRecord& r, Diag& d);

}  // namespace zeng
