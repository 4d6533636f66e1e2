// The sessions of the server and their statistics: each session gets a
// number of its own at logon (its SID, also USERENV('SESSIONID')), taken
// from a file of the database directory (not a schema file: counting
// sessions changes none) so that no two sessions of a database share one, and a
// record of counters that V$MYSTAT, V$SESSTAT and V$STATNAME (and their
// V_$ names in SYS) show:
//   - recursive calls: statements the engine ran for the session beyond the
//     calls it made (SQLite's statement trace counts every one started);
//   - db block gets, consistent gets, physical reads: pages written, pages
//     asked of the page cache, and those the cache did not hold (SQLite's
//     page-cache counters of the connection);
//   - redo size: the bytes the written pages took in the log (a page and
//     its frame header each);
//   - bytes sent and received and round trips: counted by the call
//     interface at each call that reaches the server;
//   - sorts (memory) and sorts (disk): the sorts of the session's statements,
//     on disk when the call made temporary files.
// The counters are sampled at the end of each call, so another session (the
// client's statistics session) reads them while this one waits.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/diag.h"

namespace zeng {

struct Session;

enum class Stat : uint8_t {
    recursiveCalls,
    dbBlockGets,
    consistentGets,
    physicalReads,
    redoSize,
    bytesSent,
    bytesReceived,
    roundTrips,
    sortsMemory,
    sortsDisk,
    count,
};
inline constexpr size_t kStatCount = static_cast<size_t>(Stat::count);

struct StatDefinition {
    int64_t number;   // STATISTIC#
    const char* name;
    int64_t statClass;
};
// Ascending by number.
extern const StatDefinition kStatDefinitions[kStatCount];

struct SessionStats {
    int64_t sid = 0;
    std::string user;
    std::string dir;          // the database the session works in
    std::atomic<int64_t> values[kStatCount] = {};
    // What the counters were built from, kept by the session's own thread.
    int64_t statementsStarted = 0;
    int64_t userStatements = 0;
    int64_t tempFiles = 0;
    int pageSize = 4096;
    // Set when the session closes: a call still under way counts nowhere.
    std::atomic<bool> ended{false};
};

// Gives a session that has just begun its number and its counters, and
// lets its connection read the statistics tables.
int startSessionStats(Session& s, Diag& d);
// The session's number; 0 for a session without one (a preliminary one).
int64_t sessionNumber(const Session& s);
// At the end of a call that reached the server: one round trip with the
// bytes it carried, the statement's sorts (null: none; `executed` when the
// call ran the statement), and the page-cache counters sampled.
void noteCall(Session& s, sqlite3_stmt* statement, bool executed, uint64_t received, uint64_t sent);

// The engine's tables the views stand for, zdl_sesstat and zdl_statname
// (SQLite virtual tables of the session's connection; dictionary.h's
// statisticsSource reads them).
int registerStatsModule(Session& s, Diag& d);

}  // namespace zeng
