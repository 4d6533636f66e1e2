// Why a running statement stops before its end, and how it stops so that
// the session goes on: a break (ZDXBreak from another thread, or the
// interrupt word of the session's environment, which a signal handler may
// set) and the bound on the temporary space of the session's statements.
//
// A break stops a read at once (SQLite's interrupt, which leaves the
// transaction alone when the statement only reads).  SQLite answers the
// same interrupt in a statement that writes by rolling back the whole
// transaction, so a write is stopped softly first: its connection's length
// limit drops to one byte, and the next row or value the statement builds
// fails it as any failing statement fails, undone alone; only a write that
// builds nothing for a long while after that is interrupted outright.
//
// The temporary files (sorts, work tables, the temporary schema) are made
// through a file layer of the session's own over SQLite's default one: it
// counts the bytes they hold and refuses a write past the database's
// temp_space_mb, which fails the statement as an error of its own
// (ZDL-01652), again undone alone.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct TempSpace;

// The stop state of one session (a member of Session).
struct RunStops {
    // The session's file layer, owned by its connection (freed when the
    // connection is finally closed); null until the connection is open.
    TempSpace* temp = nullptr;
    // The environment's interrupt word: non-zero asks the running call to
    // stop; the engine clears it when it takes the request up.
    uint32_t* interruptWord = nullptr;
    int writing = 0;           // write statements stepping (WriteStep)
    bool lowered = false;      // the length limit is down to stop them
    bool softStop = false;     // this call stopped a write so
    int softTicks = 0;         // progress calls since the limit went down
    int savedLengthLimit = 0;  // the limit to put back
};

// Opens the session's connection on its schema file through a file layer
// of its own (stops.h), which lives as long as the connection does.
int openSessionConnection(Session& s, const std::string& path, bool create, Diag& d);

// The temporary files the session's statements have made so far.
int64_t tempFilesOpened(const Session& s);

// True when a break is asked of the running call: ZDXBreak's, or the
// interrupt word's, which this takes up (clears) and turns into the
// session's own break.
bool breakPending(Session& s);

// The progress handler's answer for the statement stepping now: 1 stops
// it at once.
int progressStop(Session& s);

// A new call begins: what stopped the last one is forgotten.
void resetStops(Session& s);

// The error of a statement that failed with `rc` because the engine
// stopped it (ZDL-01652 past the temporary space, ZDL-01013 for a soft
// stop of a break); false when the failure is not one of these.
bool raiseStop(Session& s, Diag& d, int rc);

// The scope of a write statement's steps: a break stops the statement
// softly while it lasts; the length limit is put back when it ends.
class WriteStep {
public:
    explicit WriteStep(Session& s);
    ~WriteStep();
    WriteStep(const WriteStep&) = delete;
    WriteStep& operator=(const WriteStep&) = delete;

private:
    Session& s_;
};

}  // namespace zeng
