// The commit mark of a schema file: the two copies of the wal-index header
// at the start of the file's shared memory, which every commit to the file
// in WAL mode rewrites (its change counter moves with each transaction),
// whichever connection of whichever process made it.  A session reads the
// SYS catalogue's generations again only when the mark of SYS has moved
// since it last read them, so a statement that follows another pays no read
// transaction on SYS for it.  The header is read through SQLite's own
// mapping of the shared memory: a second descriptor of the file would drop
// the process's locks on it when closed.
#pragma once

#include <cstddef>

#include <sqlite3.h>

namespace zeng {

inline constexpr std::size_t kCommitMarkBytes = 96;   // two headers of 48 bytes

struct CommitMark {
    // SQLite's mapping of the header, valid while the connection is open
    // (null: the file is not in WAL mode, or its memory is not mapped yet).
    const volatile unsigned char* header = nullptr;
    bool probed = false;   // the journal mode was asked once
    bool known = false;    // `seen` holds the mark last taken
    unsigned char seen[kCommitMarkBytes] = {};
};

// True when the mark was taken and nothing has committed to the file since.
bool commitMarkStands(const CommitMark& m);
// Takes the mark as it stands now; called before reading what it guards,
// so that a commit between the two shows at the next look.  A file out of
// WAL mode leaves the mark unknown, and every look reads afresh.
void commitMarkTake(sqlite3* db, CommitMark& m);
// Forgets the mark taken, so that the next look reads afresh (what it
// guards could not be read).
void commitMarkForget(CommitMark& m);

}  // namespace zeng
