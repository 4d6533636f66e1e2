// The statements and calls that change the instance; see instance_sql.h.
#include "engine/instance_sql.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "engine/archive.h"
#include "engine/codes.h"
#include "engine/database.h"
#include "engine/instance.h"
#include "engine/privileges.h"
#include "engine/session.h"
#include "engine/statement.h"
#include "engine/words.h"

namespace zeng {
namespace {

// Turns statements and calls into edits of the shared instance record, which moves through the
// states idle, started, mounted and open. runInstanceStatement splits the text into words and
// hands them to a parser, which checks privilege and syntax before it reaches the edit. An edit is
// a lambda run on the record through changeInstance: it tests the state first, does file work such
// as switching a log next, and sets the fields last. The ALTER statements go through change, which
// also notes whether the session must begin again; starting, stopping and archiving call
// changeInstance directly. An edit that fails leaves the record unwritten.
bool administrative(const Session& s) { return (s.logon.mode & priv::kAdministrative) != 0; }

// After a change: a session whose database opened or closed under it is
// begun again by the call interface on what it may reach now.
void noteReach(Session& s) {
    // The two flags are opposites while the session fits the database: fixedOnly is true when it
    // is not open, false when it is. Equal values therefore mean a mismatch, as when fixedOnly is
    // still true after an OPEN, or still false after a CLOSE.
    if (s.instance.fixedOnly == databaseOpen(*s.db)) s.instance.reopenWanted = true;
}

// Runs `edit` on the record under the lock; the record is written when
// the edit returns kOk, also when it left an answer for the caller in
// `answer` (a log applied, then the next one asked for).
template <class Edit>
int change(Session& s, Edit&& edit, Diag& d) {
    // Kept apart from `d` because an answer is not a failed edit: the edit returns kOk so that its
    // changes are kept, and the records reach the caller afterwards.
    Diag answer;
    int rc = changeInstance(*s.db, [&](InstanceRecord& r, Diag& dd) { return edit(r, answer, dd); }, d);
    // A failed edit ends here, so whatever it had put in `answer` is dropped and the session is
    // not marked to begin again.
    if (rc != kOk) return rc;
    noteReach(s);
    // The caller sees kError although the record has been written. A client that is asked for the
    // next log thus gets an error status, while the logs applied so far stay counted.
    if (!answer.empty()) {
        for (auto& rec : answer.records) d.records.push_back(std::move(rec));
        return kError;
    }
    return kOk;
}

// The state a statement that needs the database mounted and closed finds.
int needMountedClosed(const InstanceRecord& r, Diag& d) {
    // Open is told apart because it has its own code; idle and started both end in kNotMounted.
    if (r.state == InstanceState::open) return raise(d, code::kMustBeMountedNotOpen);
    if (r.state != InstanceState::mounted) return raise(d, code::kNotMounted);
    return kOk;
}

// ---- ALTER DATABASE ---------------------------------------------------------------

int mount(Session& s, const std::string& name, Diag& d) {
    // The given name is compared in upper case, with ASCII letters alone folded, so `zeng` matches
    // an instance named `ZENG`. An empty name means the statement gave none and skips the test.
    // The error shows the name as it was typed.
    std::string own = instanceName(*s.db), given = name;
    for (char& c : given)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!given.empty() && given != own) return raise(d, code::kNameMismatch, name);
    return change(
        s,
        [](InstanceRecord& r, Diag&, Diag& dd) {
            // The one way on is from started. Idle has nothing to mount, and both mounted and open
            // count as already mounted.
            if (r.state == InstanceState::idle) return raise(dd, code::kNotAvailable);
            if (r.state != InstanceState::started) return raise(dd, code::kAlreadyMounted);
            r.state = InstanceState::mounted;
            return kOk;
        },
        d);
}

// The mode migrate opens for reading and writing like readWrite, but also restricts the instance.
enum class OpenMode { readWrite, readOnly, migrate };

// Takes the instance from mounted to open. The pluggable databases are not touched: close, start
// and stop mark them closed, and ALTER PLUGGABLE DATABASE opens them.
int open(Session& s, OpenMode mode, Diag& d) {
    return change(
        s,
        [mode](InstanceRecord& r, Diag&, Diag& dd) {
            if (r.state == InstanceState::open) return raise(dd, code::kAlreadyOpen);
            if (r.state != InstanceState::mounted) return raise(dd, code::kNotMounted);
            // A nonzero recoverFrom is the sequence of the next log that recovery needs, so the
            // database may not open until RECOVER has brought it back to 0. Two records are
            // raised: the file's number, then the same number with its name.
            if (r.recoverFrom != 0) {
                raise(dd, code::kNeedsMediaRecovery, "1");
                return raise(dd, code::kFileNamed, std::string("1: '") + kSysSchema + kSchemaFileSuffix + "'");
            }
            r.state = InstanceState::open;
            ++r.openings;
            // Set in each mode, so that nothing is left over from an earlier opening. The
            // restriction is different: it is switched on for migrate and otherwise keeps the
            // value it had.
            r.readOnly = mode == OpenMode::readOnly;
            // Opened to be migrated, only those who may use a restricted
            // instance come in.
            if (mode == OpenMode::migrate) r.restricted = true;
            return kOk;
        },
        d);
}

// Takes the instance from open back to mounted. A session with a transaction of its own is refused
// before the record is locked.
int close(Session& s, Diag& d) {
    const std::string dir = instanceDir(*s.db);
    if (s.inTransaction) return raise(d, code::kShutdownInTransaction);
    return change(
        s,
        [&dir](InstanceRecord& r, Diag&, Diag& dd) {
            // Mounted is answered as "not open", while idle and started fall to the next line as
            // "not mounted".
            if (r.state == InstanceState::mounted) return raise(dd, code::kDatabaseNotOpen);
            if (r.state != InstanceState::open) return raise(dd, code::kNotMounted);
            // The current log ends with the database: it is kept in
            // ARCHIVELOG mode, and every file's WAL is folded in.
            if (!r.readOnly && switchLog(dir, r, false, dd) != kOk) return kError;
            r.state = InstanceState::mounted;
            r.readOnly = false;
            for (auto& p : r.pluggable) p.open = false;
            return kOk;
        },
        d);
}

int dismount(Session& s, Diag& d) {
    return change(
        s,
        [](InstanceRecord& r, Diag&, Diag& dd) {
            if (r.state == InstanceState::open) return raise(dd, code::kMustBeClosed);
            if (r.state != InstanceState::mounted) return raise(dd, code::kNotMounted);
            r.state = InstanceState::started;
            return kOk;
        },
        d);
}

int archiveLogMode(Session& s, bool on, Diag& d) {
    const std::string dir = instanceDir(*s.db);
    return change(
        s,
        [on, &dir](InstanceRecord& r, Diag&, Diag& dd) {
            // The mode may change while no database is open, so a log is not begun under one mode
            // and ended under the other.
            if (needMountedClosed(r, dd) != kOk) return kError;
            // Tested against the old value, so repeating ARCHIVELOG when it is already on keeps
            // the digests. The result of the removal is not looked at, since the file need not
            // exist.
            if (on && !r.archiveLog) {
                // The first log after the change holds every file whole.
                std::remove((dir + "/log.digests").c_str());
            }
            r.archiveLog = on;
            return kOk;
        },
        d);
}

// ALTER DATABASE RECOVER ...: the parts the client sends, in any order.
struct RecoverWords {
    std::string location;   // FROM 'location'
    bool automatic = false;
    bool database = false;
    bool continueDefault = false;
    bool cancel = false;
    bool hasLogfile = false;
    std::string logfile;
};

// Reads the words from position `i` to the end into `out`. Each branch moves `i` past what it took
// or returns an error, so the loop ends. FROM and LOGFILE need a string literal straight after
// them.
int recoverWords(const Words& w, size_t i, RecoverWords& out, Diag& d) {
    auto stringAt = [&](size_t k, std::string& into) {
        if (k >= w.size() || w.toks[k].kind != TokenKind::string) return false;
        into = stringValue(w.text, w.toks[k]);
        return true;
    };
    while (i < w.size()) {
        std::string x = w.word(i);
        if (x == "FROM") {
            if (!stringAt(i + 1, out.location)) return raise(d, code::kMissingKeyword);
            i += 2;
        } else if (x == "AUTOMATIC") {
            out.automatic = true;
            ++i;
        } else if (x == "DATABASE") {
            out.database = true;
            ++i;
            // UNTIL CANCEL is accepted and leaves no mark in `out`; recovery goes on the same way
            // with or without it.
            if (w.word(i) == "UNTIL" && w.word(i + 1) == "CANCEL") i += 2;
        } else if (x == "CONTINUE") {
            out.continueDefault = true;
            ++i;
            if (w.word(i) == "DEFAULT") ++i;
        } else if (x == "CANCEL") {
            out.cancel = true;
            ++i;
        } else if (x == "LOGFILE") {
            if (!stringAt(i + 1, out.logfile)) return raise(d, code::kMissingKeyword);
            out.hasLogfile = true;
            i += 2;
        } else {
            return raise(d, code::kUnimplemented, "ALTER DATABASE RECOVER " + (x.empty() ? w.raw(i) : x));
        }
    }
    // Exactly one action must be named; FROM and AUTOMATIC merely qualify it. `AUTOMATIC DATABASE`
    // counts 1 and passes, `AUTOMATIC` alone counts 0, and `LOGFILE 'a' CANCEL` counts 2, so both
    // of these are refused.
    int actions = (out.database ? 1 : 0) + (out.continueDefault ? 1 : 0) + (out.cancel ? 1 : 0) + (out.hasLogfile ? 1 : 0);
    if (actions != 1) return raise(d, code::kMissingKeyword);
    return kOk;
}

// The answer that asks for the next log: its sequence and where it is
// thought to be.
// The record is written all the same: it is kOk for the change.
int askForLog(const std::string& dir, const InstanceRecord& r, const std::string& location, Diag& answer) {
    raise(answer, code::kLogNeeded, std::to_string(r.recoverFrom));
    raise(answer, code::kLogSuggestion, suggestedLog(dir, r, location));
    return kOk;
}

// Recovery is a dialogue over several statements. DATABASE begins it and asks for a log, CONTINUE
// or LOGFILE applies one and asks for the next, and CANCEL breaks it off. Two things carry it from
// one statement to the next: the session's `recovering` flag and the record's recoverFrom, which
// is 0 when nothing is left to apply.
int recover(Session& s, const RecoverWords& rw, Diag& d) {
    Database& db = *s.db;
    const std::string dir = instanceDir(db);
    // A reference into the session, not the record: a change to it holds even when the edit fails.
    bool& recovering = s.instance.recovering;
    return change(
        s,
        [&](InstanceRecord& r, Diag& answer, Diag& dd) {
            if (r.state == InstanceState::open) return raise(dd, code::kFileInUse);
            if (r.state != InstanceState::mounted) return raise(dd, code::kNotMounted);
            if (rw.cancel) {
                // CANCEL is taken if either sign of a recovery is there, so a session that did not
                // begin it may still cancel while the record asks for a log.
                if (!recovering && r.recoverFrom == 0) return raise(dd, code::kRecoveryNotStarted);
                recovering = false;
                return cancelRecovery(db, r, dd);
            }
            if (rw.database) {
                if (r.recoverFrom == 0) return raise(dd, code::kNoRecoveryRequired);
                recovering = true;
                // No archived log is left to apply. With lastArchived 7 and recoverFrom 8, for
                // example, there is nothing to ask for and the recovery is finished at once.
                if (r.recoverFrom > r.lastArchived) return finishRecovery(db, r, dd);
                if (!rw.automatic) return askForLog(dir, r, rw.location, answer);
                // AUTOMATIC: every log, each where it is suggested.
                while (r.recoverFrom != 0) {
                    Diag failed;
                    if (applyLog(db, r, suggestedLog(dir, r, rw.location), failed) != kOk) {
                        // The failure goes into `answer` and the edit returns kOk, so the logs
                        // applied before it stay recorded. `recovering` stays true, and the client
                        // may go on with LOGFILE or CONTINUE from the log that failed.
                        for (auto& rec : failed.records) answer.records.push_back(std::move(rec));
                        return kOk;
                    }
                }
                recovering = false;
                return kOk;
            }
            // CONTINUE and LOGFILE need both: this session must have begun the recovery, and a log
            // must still be wanted.
            if (!recovering || r.recoverFrom == 0) return raise(dd, code::kRecoveryNotStarted);
            // CONTINUE takes the suggested log. The suggestion is worked out anew from this
            // statement's own FROM, as RecoverWords is not kept between statements.
            std::string path = rw.hasLogfile ? rw.logfile : suggestedLog(dir, r, rw.location);
            Diag failed;
            if (applyLog(db, r, path, failed) != kOk) {
                // Nothing changed: the same log is asked for again.
                for (auto& rec : failed.records) dd.records.push_back(std::move(rec));
                return kError;
            }
            if (r.recoverFrom == 0) {
                recovering = false;
                return kOk;
            }
            return askForLog(dir, r, rw.location, answer);
        },
        d);
}

// Picks the action from the words after ALTER DATABASE. Each branch tests for left-over words
// before it acts, so a statement with a bad tail changes nothing.
int alterDatabase(Session& s, const Words& w, Diag& d) {
    if (!administrative(s)) return raise(d, code::kInsufficientPrivileges);
    size_t i = 2;
    std::string name;
    // ALTER DATABASE [name] MOUNT: the name is a word or a quoted name.
    if (w.word(i) != "MOUNT" && w.word(i) != "OPEN" && (i + 1 < w.size()) && w.word(i + 1) == "MOUNT") {
        if (!w.nameAt(i, name)) return raise(d, code::kInvalidIdentifier, "database name");
        ++i;
    }
    std::string verb = w.word(i);
    auto ends = [&](size_t at) { return at >= w.size(); };
    if (verb == "MOUNT") {
        size_t k = i + 1;
        // These words are accepted and have no effect on the mount.
        if (w.word(k) == "EXCLUSIVE" || w.word(k) == "SHARED" || w.word(k) == "PARALLEL") ++k;
        if (!ends(k)) return raise(d, code::kNotProperlyEnded);
        return mount(s, name, d);
    }
    if (verb == "OPEN") {
        std::string a = w.word(i + 1), b = w.word(i + 2);
        OpenMode mode = OpenMode::readWrite;
        size_t k = i + 1;
        // READ without ONLY or WRITE does not move `k`, so it is still there at the test below and
        // the statement is not properly ended. READ WRITE and NORESETLOGS give the same mode as a
        // plain OPEN.
        if (a == "READ" && (b == "ONLY" || b == "WRITE")) {
            mode = b == "ONLY" ? OpenMode::readOnly : OpenMode::readWrite;
            k += 2;
        } else if (a == "MIGRATE" || a == "UPGRADE" || a == "DOWNGRADE") {
            mode = OpenMode::migrate;
            ++k;
        } else if (a == "NORESETLOGS") {
            ++k;
        } else if (a == "RESETLOGS") {
            return raise(d, code::kUnimplemented, "ALTER DATABASE OPEN RESETLOGS");
        }
        if (!ends(k)) return raise(d, code::kNotProperlyEnded);
        return open(s, mode, d);
    }
    if (verb == "CLOSE") {
        size_t k = i + 1;
        // Both words close in the same way as a plain CLOSE.
        if (w.word(k) == "NORMAL" || w.word(k) == "IMMEDIATE") ++k;
        if (!ends(k)) return raise(d, code::kNotProperlyEnded);
        return close(s, d);
    }
    if (verb == "DISMOUNT") {
        if (!ends(i + 1)) return raise(d, code::kNotProperlyEnded);
        return dismount(s, d);
    }
    if (verb == "ARCHIVELOG" || verb == "NOARCHIVELOG") {
        if (!ends(i + 1)) return raise(d, code::kNotProperlyEnded);
        return archiveLogMode(s, verb == "ARCHIVELOG", d);
    }
    if (verb == "RECOVER") {
        RecoverWords rw;
        if (recoverWords(w, i + 1, rw, d) != kOk) return kError;
        return recover(s, rw, d);
    }
    return raise(d, code::kUnimplemented, "ALTER DATABASE " + (verb.empty() ? w.raw(i) : verb));
}

// ---- ALTER SYSTEM -------------------------------------------------------------------

int alterSystem(Session& s, const Words& w, Diag& d) {
    // Wider than ALTER DATABASE: a user who manages users gets in without an administrative logon.
    if (!administrative(s) && !s.manageUsers()) return raise(d, code::kInsufficientPrivileges);
    const std::string dir = instanceDir(*s.db);
    std::string a = w.word(2), b = w.word(3), c = w.word(4);
    // The sizes count the words ALTER SYSTEM too, so SWITCH LOGFILE makes 4 and CHECKPOINT 3. A
    // statement with more words matches neither and ends as unimplemented.
    if ((a == "SWITCH" && b == "LOGFILE" && w.size() == 4) || (a == "CHECKPOINT" && w.size() == 3)) {
        bool switching = a == "SWITCH";
        return change(
            s,
            [&](InstanceRecord& r, Diag&, Diag& dd) {
                if (r.state != InstanceState::open) return raise(dd, code::kDatabaseNotOpen);
                // The flag is true for a switch asked for by statement; closing the database and
                // the final stop pass false.
                if (switching) return switchLog(dir, r, true, dd);
                // A checkpoint writes nothing of its own: the record stays.
                if (checkpointFiles(dir, dd) != kOk) return kError;
                return kOk;
            },
            d);
    }
    if ((a == "ENABLE" || a == "DISABLE") && b == "RESTRICTED" && c == "SESSION" && w.size() == 5) {
        bool on = a == "ENABLE";
        return change(
            s,
            [on](InstanceRecord& r, Diag&, Diag& dd) {
                // The restriction can be set from started onwards, before a database is open; an
                // idle instance is refused.
                if (r.state == InstanceState::idle) return raise(dd, code::kNotAvailable);
                r.restricted = on;
                return kOk;
            },
            d);
    }
    return raise(d, code::kUnimplemented, "ALTER SYSTEM " + (a.empty() ? w.raw(2) : a + (b.empty() ? "" : " " + b)));
}

// ---- ALTER PLUGGABLE DATABASE -----------------------------------------------------

int alterPluggable(Session& s, const Words& w, Diag& d) {
    if (!administrative(s)) return raise(d, code::kInsufficientPrivileges);
    Database& db = *s.db;
    if (w.word(2) != "DATABASE") return raise(d, code::kMissingKeyword);
    size_t i = 3;
    std::string target;
    bool all = false;
    if (w.word(i) == "ALL") {
        all = true;
        ++i;
    } else if (w.word(i) != "OPEN" && w.word(i) != "CLOSE") {
        if (!w.nameAt(i, target)) return raise(d, code::kInvalidIdentifier, "pluggable database name");
        ++i;
    }
    std::string verb = w.word(i);
    if (verb != "OPEN" && verb != "CLOSE") return raise(d, code::kMissingKeyword);
    bool opening = verb == "OPEN";
    bool readOnly = false, restricted = false;
    size_t k = i + 1;
    if (opening) {
        if (w.word(k) == "READ" && (w.word(k + 1) == "ONLY" || w.word(k + 1) == "WRITE")) {
            readOnly = w.word(k + 1) == "ONLY";
            k += 2;
        } else if (w.word(k) == "UPGRADE" || w.word(k) == "DOWNGRADE") {
            restricted = true;
            ++k;
        }
        // Tested apart from the words before it, so RESTRICTED may stand alone or follow, as in
        // OPEN READ ONLY RESTRICTED.
        if (w.word(k) == "RESTRICTED") {
            restricted = true;
            ++k;
        }
    } else if (w.word(k) == "IMMEDIATE" || w.word(k) == "ABORT" || w.word(k) == "NORMAL") {
        ++k;
    }
    if (k < w.size()) return raise(d, code::kNotProperlyEnded);
    if (!db.instance.container) return raise(d, code::kNotAContainer);
    if (!db.pluggable.empty()) {
        // Inside a pluggable database only its own name, or none.
        if (all || (!target.empty() && target != db.pluggable)) return raise(d, code::kFromPluggable);
        target = db.pluggable;
    } else if (target.empty() && !all) {
        return raise(d, code::kPluggableNotFound, "(no name given)");
    }
    return change(
        s,
        [&](InstanceRecord& r, Diag&, Diag& dd) {
            if (r.state != InstanceState::open) return raise(dd, code::kDatabaseNotOpen);
            bool found = false;
            for (auto& p : r.pluggable) {
                if (!all && p.name != target) continue;
                found = true;
                // Naming a single database that is already in the wanted state is an error. With
                // ALL such a database raises none, so the rest are still handled.
                if (!all && p.open == opening)
                    return raise(dd, opening ? code::kPluggableAlreadyOpen : code::kPluggableAlreadyClosed, p.name);
                // Counts real openings: with ALL, a database that was already open keeps its
                // number.
                if (opening && !p.open) ++p.openings;
                p.open = opening;
                // Closing clears both flags, because `opening` is false then.
                p.readOnly = opening && readOnly;
                p.restricted = opening && restricted;
            }
            // ALL is content with an empty list, while a name that matched no entry is reported.
            if (!found && !all) return raise(dd, code::kPluggableNotFound, target);
            return kOk;
        },
        d);
}

// ---- the parameter file of a start -------------------------------------------------

int applyParameterFile(Database& db, std::string_view path, Diag& d) {
    std::ifstream in{std::string(path)};
    if (!in) return raise(d, code::kParameterFile, "cannot open the parameter file '" + std::string(path) + "'");
    std::string line;
    std::vector<std::pair<std::string, std::string>> settings;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        auto trim = [](std::string t) {
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
            size_t b = t.find_first_not_of(" \t");
            return b == std::string::npos ? std::string() : t.substr(b);
        };
        line = trim(line);
        if (line.empty()) continue;
        // The first `=` divides the line: `a = b=c` gives the name `a` and the value `b=c`.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return raise(d, code::kParameterFile, "a line without '=': " + line);
        std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // Strips one matching pair of quotes, so `'abc'` becomes `abc`. The length test keeps a
        // lone quote, which is both front and back, from being taken for a pair.
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // open_mode is the instance's state, not a parameter a start sets.
        if (!isDatabaseParameter(name) || name == "open_mode")
            return raise(d, code::kParameterFile, "unknown parameter name '" + name + "'");
        // parameterFault answers with a text of what the parameter takes when the value does not
        // suit, and with null when it does.
        if (const char* takes = parameterFault(name, value))
            return raise(d, code::kParameterFile, name + " takes " + takes);
        settings.emplace_back(name, value);
    }
    // Every line was read before any is applied.
    for (const auto& [name, value] : settings)
        if (setDatabaseParameter(db, name, value, d) != kOk) return kError;
    return kOk;
}

}  // namespace

int runInstanceStatement(Statement& st, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    std::string what = w.word(1);
    if (what == "DATABASE") return alterDatabase(s, w, d);
    if (what == "SYSTEM") return alterSystem(s, w, d);
    // Any other second word lands here; alterPluggable asks for DATABASE as the third word and
    // raises a missing keyword otherwise.
    return alterPluggable(s, w, d);
}

int startInstance(Session& s, std::string_view parameterFile, bool restrict, bool force,
                  std::vector<std::string>& lines, Diag& d) {
    if (!administrative(s)) return raise(d, code::kInsufficientPrivileges);
    Database& db = *s.db;
    if (!db.pluggable.empty()) return raise(d, code::kFromPluggable);
    // Reads the record anew, because another session may have changed the state since this one
    // last looked.
    if (refreshInstance(db, d) != kOk) return kError;
    if (db.instance.state != InstanceState::idle && !force) return raise(d, code::kAlreadyStarted);
    if (!parameterFile.empty()) {
        // Done before the state changes, so a file with a fault stops the start and the instance
        // stays as it was.
        if (applyParameterFile(db, parameterFile, d) != kOk) return kError;
        lines.push_back("Parameters read from " + std::string(parameterFile));
    }
    return changeInstance(
        db,
        [restrict](InstanceRecord& r, Diag&) {
            // FORCE: whatever ran stops as after ABORT.
            r.state = InstanceState::started;
            r.startedAt = instanceNow();
            r.restricted = restrict;
            r.readOnly = false;
            r.stopping = false;
            for (auto& p : r.pluggable) p.open = false;
            return kOk;
        },
        d);
}

// A stop has two stages. The four beginning modes do nothing but mark the record as stopping;
// kStopFinal or kStopAbort then sets it to idle and clears what belonged to the run. ABORT may
// also come without the first stage.
int stopInstance(Session& s, uint32_t mode, Diag& d) {
    if (!administrative(s)) return raise(d, code::kInsufficientPrivileges);
    Database& db = *s.db;
    if (!db.pluggable.empty()) return raise(d, code::kFromPluggable);
    if (refreshInstance(db, d) != kOk) return kError;
    if (db.instance.state == InstanceState::idle) return raise(d, code::kNotAvailable);
    const std::string dir = instanceDir(db);
    bool begin = mode == kStopNormal || mode == kStopImmediate || mode == kStopTransactional ||
                 mode == kStopTransactionalLocal;
    if (!begin && mode != kStopFinal && mode != kStopAbort) return raise(d, code::kArgumentInvalid, "shutdown mode");
    // An open transaction holds back the beginning of a stop, but neither the final stage nor
    // ABORT.
    if (begin && s.inTransaction) return raise(d, code::kShutdownInTransaction);
    return changeInstance(
        db,
        [&](InstanceRecord& r, Diag& dd) {
            if (begin) {
                r.stopping = true;
                return kOk;
            }
            // The final stop of a database still open closes it as CLOSE
            // does (its log kept); ABORT keeps nothing.
            if (mode == kStopFinal && r.state == InstanceState::open && !r.readOnly &&
                switchLog(dir, r, false, dd) != kOk)
                return kError;
            r.state = InstanceState::idle;
            r.startedAt.clear();
            r.stopping = false;
            r.readOnly = false;
            r.restricted = false;
            for (auto& p : r.pluggable) p.open = false;
            return kOk;
        },
        d);
}

int archiveLogCall(Session& s, uint32_t mode, uint32_t sequence, std::string_view destination, ArchiveReport& out,
                   Diag& d) {
    if (!administrative(s)) return raise(d, code::kInsufficientPrivileges);
    Database& db = *s.db;
    if (refreshInstance(db, d) != kOk) return kError;
    const std::string dir = instanceDir(db);
    std::string dest(destination);
    // LIST answers from the refreshed record and changes nothing, so it needs no edit and works in
    // each state.
    if (mode == 6) {
        const InstanceRecord& r = db.instance;
        std::vector<uint32_t> waiting = waitingLogs(dir, r);
        out.destination = archiveDestination(dir, r);
        out.archiveMode = r.archiveLog;
        out.automatic = r.archiveLog && r.archiverStarted;
        out.current = r.sequence;
        // With current sequence 9 and logs 7 and 8 waiting, this gives 7; with none waiting it
        // gives 9, the current log.
        out.oldestOnline = waiting.empty() ? r.sequence : waiting.front();
        out.archived = out.oldestOnline;
        return kOk;
    }
    if (mode < 1 || mode > 5) return raise(d, code::kArgumentInvalid, "archive log mode");
    // An empty destination is allowed. Any other must begin with a slash and hold no line feed.
    if (!dest.empty() && (dest.find('\n') != std::string::npos || dest[0] != '/'))
        return raise(d, code::kArchiveFailed, "the destination must be an absolute path: " + dest);
    return changeInstance(
        db,
        [&](InstanceRecord& r, Diag& dd) {
            if (r.state == InstanceState::idle) return raise(dd, code::kNotAvailable);
            if (mode == 2) {
                r.archiverStarted = false;
                return kOk;
            }
            if (mode == 1) {
                r.archiverStarted = true;
                // START keeps the destination in the record for later logs; modes 3 to 5 use
                // theirs for the one call.
                if (!dest.empty()) r.archiveDest = dest;
                // A started archiver takes the logs that waited for it.
                uint32_t moved = 0;
                if (!waitingLogs(dir, r).empty()) return archiveWaiting(dir, r, dest, 0, 0, moved, dd);
                return kOk;
            }
            if (!r.archiveLog) return raise(dd, code::kManualArchiveNoLog);
            uint32_t moved = 0;
            // The two numbers narrow the work: NEXT passes a limit of 1, mode 3 passes its
            // sequence, and ALL passes 0 for both.
            if (archiveWaiting(dir, r, dest, mode == 4 ? 1 : 0, mode == 3 ? sequence : 0, moved, dd) != kOk)
                return kError;
            out.archived = moved;
            return kOk;
        },
        d);
}

// Answers the words in order and changes nothing in the record. It works in each state, idle
// included.
int debugCall(Session& s, const std::vector<std::string>& words, std::vector<std::string>& reply, Diag& d) {
    if (!administrative(s)) return raise(d, code::kInsufficientPrivileges);
    Database& db = *s.db;
    if (refreshInstance(db, d) != kOk) return kError;
    const InstanceRecord& r = db.instance;
    const std::string dir = instanceDir(db);
    for (const auto& typed : words) {
        std::string word = typed;
        for (char& c : word)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (word == "HELP") {
            reply.push_back("HELP     the words the debug command knows\n");
            reply.push_back("STATE    the instance: its state, open mode, restriction and log\n");
            reply.push_back("LOGS     the logs kept: archived and waiting\n");
            reply.push_back("SESSION  this session: its user and privilege\n");
        } else if (word == "STATE") {
            std::string line = std::string("instance ") + instanceStateName(r.state);
            if (r.state == InstanceState::open) line += r.readOnly ? " READ ONLY" : " READ WRITE";
            if (r.restricted) line += " RESTRICTED";
            if (r.stopping) line += " STOPPING";
            reply.push_back(line + "\n");
            reply.push_back(std::string("log mode ") + (r.archiveLog ? "ARCHIVELOG" : "NOARCHIVELOG") +
                            ", current sequence " + std::to_string(r.sequence) + "\n");
            if (r.recoverFrom != 0)
                reply.push_back("media recovery needed from sequence " + std::to_string(r.recoverFrom) + "\n");
        } else if (word == "LOGS") {
            size_t listed = 0;
            for (uint32_t seq = 1; seq <= r.lastArchived; ++seq) {
                // Each sequence is looked for in both directories, since a log may be archived or
                // still waiting; one that is gone from both is passed over.
                for (const std::string& where : {archiveDestination(dir, r), onlineLogDirectory(dir)}) {
                    std::string path = where + "/" + logFileName(dir, seq);
                    if (::access(path.c_str(), F_OK) != 0) continue;
                    bool waits = where == onlineLogDirectory(dir);
                    reply.push_back("log " + std::to_string(seq) + (waits ? " waiting " : " archived ") + path + "\n");
                    ++listed;
                }
            }
            if (listed == 0) reply.push_back("no log kept\n");
        } else if (word == "SESSION") {
            reply.push_back("user " + s.user() + ((s.logon.mode & priv::kSysoper) ? " AS SYSOPER" : "") +
                            ((s.logon.mode & priv::kSysdba) ? " AS SYSDBA" : "") + "\n");
        } else {
            // One unknown word throws away the lines of the words before it, so the caller gets
            // either the full reply or the error.
            reply.clear();
            return raise(d, code::kInvalidDebugCommand, typed);
        }
    }
    return kOk;
}

}  // namespace zeng
