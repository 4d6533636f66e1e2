// zdladmin: the database administration tool of the embedded engine.
//
// It creates a database and its first administrator, and manages users and
// the database parameters.  Every database it makes or opens holds the
// client's help texts, the table SYSTEM.HELP.  Passwords are read from the terminal (twice),
// from a file descriptor (--password-fd N) or from a file (--password-file
// PATH); they never appear on the command line, a terminal never echoes
// them, and they are wiped from memory once hashed.  Every failure says why
// on stderr and exits 2 for a wrong command line, 1 for anything else; a
// command that fails leaves nothing behind.
//
//   zdladmin create DB [--admin NAME] [--release R] [--container] [password source]
//   zdladmin create-test DB [--container] [password source]
//   zdladmin add-pluggable DB PDB [--admin NAME] [--test] [password source]
//   zdladmin add-user DB USER [--privileges dba|user|session|none] [password source]
//   zdladmin set-password DB USER [password source]
//   zdladmin set-status DB USER open|locked|expired|grace[:DAYS]
//   zdladmin drop-user DB USER
//   zdladmin set-parameter DB NAME VALUE
//   zdladmin backup DB DIRECTORY
//   zdladmin restore DB DIRECTORY
//
// DB is a connect identifier: a bare name under $ZENDAL_HOME/dbs, or a path.
// create-test is the test suites' road: it makes the administrator SYSTEM
// and the ordinary user TESTER, both with the password it is given.
// --container makes a container database, to which add-pluggable adds
// pluggable databases (each a sub-directory; --test makes SYSTEM and
// TESTER there too).  backup writes an image of every schema file into a
// new directory; restore puts one back into a database that is not open,
// which then needs RECOVER DATABASE (engine/archive.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive.h"
#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/database.h"
#include "engine/instance.h"
#include "engine/identifier.h"
#include "engine/password.h"
#include "engine/privileges.h"

namespace {

using zeng::Diag;

constexpr const char* kUsage =
    "usage: zdladmin create DB [--admin NAME] [--release R] [--container] [--password-fd N | --password-file PATH]\n"
    "       zdladmin create-test DB [--container] [--password-fd N | --password-file PATH]\n"
    "       zdladmin add-pluggable DB PDB [--admin NAME] [--test] [password source]\n"
    "       zdladmin add-user DB USER [--privileges dba|user|session|none] [password source]\n"
    "       zdladmin set-password DB USER [password source]\n"
    "       zdladmin set-status DB USER open|locked|expired|grace[:DAYS]\n"
    "       zdladmin drop-user DB USER\n"
    "       zdladmin set-parameter DB NAME VALUE\n"
    "       zdladmin backup DB DIRECTORY\n"
    "       zdladmin restore DB DIRECTORY\n";

// The options, each a bit of what a command accepts.
enum : unsigned {
    kOptAdmin = 1,
    kOptRelease = 2,
    kOptPrivileges = 4,
    kOptPassword = 8,   // --password-fd, --password-file
    kOptContainer = 16,
    kOptTest = 32,
};

struct Options {
    std::vector<std::string> words;
    unsigned given = 0;
    std::string lastOption[6];   // the spelling given, per bit, for messages
    std::string admin = "SYSTEM";
    std::string release;
    std::string privileges = "user";
    int passwordFd = -1;
    std::string passwordFile;
};

int fail(const Diag& d) {
    for (const auto& r : d.records) std::fprintf(stderr, "zdladmin: %s\n", zeng::formatRecord(r).c_str());
    if (d.records.empty()) std::fprintf(stderr, "zdladmin: failed\n");
    return 1;
}

// Says why a step failed; false for the caller to return.
bool refuse(const std::string& why) {
    std::fprintf(stderr, "zdladmin: %s\n", why.c_str());
    return false;
}

int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "zdladmin: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

int bitIndex(unsigned bit) {
    int i = 0;
    while (bit > 1) {
        bit >>= 1;
        ++i;
    }
    return i;
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](unsigned bit) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return nullptr;
            }
            if (bit == kOptPassword && (o.given & kOptPassword)) {
                error = "give one password source, not both " + o.lastOption[bitIndex(bit)] + " and " + std::string(a);
                return nullptr;
            }
            o.given |= bit;
            o.lastOption[bitIndex(bit)] = a;
            return argv[++i];
        };
        if (a == "--admin") {
            const char* v = value(kOptAdmin);
            if (!v) return false;
            o.admin = v;
        } else if (a == "--release") {
            const char* v = value(kOptRelease);
            if (!v) return false;
            o.release = v;
        } else if (a == "--privileges") {
            const char* v = value(kOptPrivileges);
            if (!v) return false;
            o.privileges = v;
        } else if (a == "--password-fd") {
            const char* v = value(kOptPassword);
            if (!v) return false;
            char* end = nullptr;
            errno = 0;
            long fd = std::strtol(v, &end, 10);
            if (!*v || !end || *end || errno || fd < 0 || fd > 1000000) {
                error = "--password-fd needs a file descriptor number";
                return false;
            }
            o.passwordFd = static_cast<int>(fd);
        } else if (a == "--password-file") {
            const char* v = value(kOptPassword);
            if (!v) return false;
            if (!*v) {
                error = "--password-file needs a file name";
                return false;
            }
            o.passwordFile = v;
        } else if (a == "--container" || a == "--test") {
            unsigned bit = a == "--container" ? kOptContainer : kOptTest;
            o.given |= bit;
            o.lastOption[bitIndex(bit)] = a;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            error = "unknown option " + std::string(a);
            return false;
        } else {
            o.words.emplace_back(a);
        }
    }
    return true;
}

// One line from a descriptor, up to the first newline or the end, without
// its line end.  The buffer is reserved once, so no copy of a partial
// password is left in freed memory.  0 read, else the errno of the failure,
// or E2BIG for a line over the length limit; `out` is wiped on failure.
int readLine(int fd, std::string& out) {
    out.clear();
    out.reserve(zeng::kMaxPasswordLength + 2);
    char c = 0;
    while (true) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            zeng::wipe(out);
            return e;
        }
        if (n == 0 || c == '\n') break;
        // One byte over the limit may still be a '\r' before the newline.
        if (out.size() > zeng::kMaxPasswordLength) {
            zeng::wipe(out);
            // The rest of a line typed on a terminal would otherwise reach
            // the shell once we have gone.
            if (::isatty(fd))
                while (::read(fd, &c, 1) == 1 && c != '\n') {
                }
            zeng::wipe(&c, 1);
            return E2BIG;
        }
        out.push_back(c);
    }
    zeng::wipe(&c, 1);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return 0;
}

// A line read from a terminal with its echo off; the prompt goes to
// `promptFd`.
int readHidden(int tty, int promptFd, const char* prompt, std::string& out) {
    termios old{};
    bool restore = ::tcgetattr(tty, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    ssize_t ignored = ::write(promptFd, prompt, std::strlen(prompt));
    int rc = readLine(tty, out);
    if (restore) ::tcsetattr(tty, TCSAFLUSH, &old);
    ignored = ::write(promptFd, "\n", 1);
    (void)ignored;
    return rc;
}

std::string readFailure(const std::string& source, int rc) {
    if (rc == E2BIG) return "the password from " + source + " is longer than " +
                            std::to_string(zeng::kMaxPasswordLength) + " bytes";
    return "cannot read the password from " + source + ": " + std::strerror(rc);
}

// The password: from the descriptor, the file or the terminal (twice), and
// acceptable to store.  On failure it says why and leaves `out` wiped.
bool readPassword(const Options& o, const std::string& forUser, std::string& out) {
    std::string prompt = "Password for " + forUser + ": ";
    int rc = 0;
    std::string source;
    if (o.passwordFd >= 0) {
        source = "descriptor " + std::to_string(o.passwordFd);
        int flags = ::fcntl(o.passwordFd, F_GETFL);
        if (flags < 0) return refuse(source + " is not open");
        if ((flags & O_ACCMODE) == O_WRONLY) return refuse(source + " is not open for reading");
        if (::isatty(o.passwordFd))
            rc = readHidden(o.passwordFd, (flags & O_ACCMODE) == O_RDWR ? o.passwordFd : STDERR_FILENO,
                            prompt.c_str(), out);
        else
            rc = readLine(o.passwordFd, out);
    } else if (!o.passwordFile.empty()) {
        source = o.passwordFile;
        int fd = ::open(o.passwordFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return refuse("cannot open " + source + ": " + std::strerror(errno));
        rc = readLine(fd, out);
        ::close(fd);
    } else {
        source = "the terminal";
        int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (tty < 0) return refuse("no terminal to ask for the password; use --password-fd or --password-file");
        std::string again;
        rc = readHidden(tty, tty, prompt.c_str(), out);
        if (rc == 0) rc = readHidden(tty, tty, "Repeat the password: ", again);
        ::close(tty);
        bool differ = rc == 0 && out != again;
        zeng::wipe(again);
        if (differ) {
            zeng::wipe(out);
            return refuse("the passwords differ");
        }
    }
    if (rc != 0) {
        zeng::wipe(out);
        return refuse(readFailure(source, rc));
    }
    if (const char* fault = zeng::passwordFault(out)) {
        zeng::wipe(out);
        return refuse(std::string("the password ") + fault);
    }
    return true;
}

// Holds a password for one command and wipes it however the command ends.
struct Secret {
    std::string text;
    ~Secret() { zeng::wipe(text); }
};

bool privilegesOf(const std::string& word, uint32_t& out) {
    if (word == "dba") out = zeng::priv::kFirstAdministrator;
    else if (word == "user") out = zeng::priv::kUsualUser;
    else if (word == "session") out = zeng::priv::kCreateSession;
    else if (word == "none") out = 0;
    else return false;
    return true;
}

// A user name as the engine stores it; says why when it cannot be one.
bool userNameOf(const std::string& typed, std::string& name) {
    Diag d;
    if (!zeng::normaliseUserName(typed, name)) {
        zeng::raise(d, zeng::code::kInvalidIdentifier, "user name");
        fail(d);
        return false;
    }
    if (name == zeng::kSysSchema) {
        zeng::raise(d, zeng::code::kUserNameConflict, name);
        fail(d);
        return false;
    }
    return true;
}

// The help texts of the client (SYSTEM.HELP) are stored when the database
// has none or older ones: a database made by an earlier tool gains them the
// next time it is opened here.  A database without them still works (HELP
// then says it has no texts), so a failure is told and the command goes on.
void storeHelp(zeng::Database& db) {
    Diag d;
    bool installed = false;
    if (zeng::ensureHelp(db, installed, d) == zeng::kOk) return;
    for (const auto& r : d.records)
        std::fprintf(stderr, "zdladmin: the help texts were not stored: %s\n", zeng::formatRecord(r).c_str());
}

int openDb(const std::string& id, std::unique_ptr<zeng::Database>& db) {
    Diag d;
    if (zeng::openDatabase(id, db, d) != zeng::kOk) return fail(d);
    storeHelp(*db);
    return 0;
}

// 0 when the user exists as `wanted` says, else the failure, said.
int checkUser(zeng::Database& db, const std::string& name, bool wanted) {
    Diag d;
    bool found = false;
    zeng::UserRecord u;
    if (zeng::findUser(db.sys.get(), name, u, found, d) != zeng::kOk) return fail(d);
    if (found == wanted) return 0;
    zeng::raise(d, wanted ? zeng::code::kUserNotFound : zeng::code::kUserNameConflict, name);
    return fail(d);
}

int cmdCreate(const Options& o, bool testRoad) {
    if (o.words.size() != 2) return usage(o.words[0] + " needs a database name");
    const std::string& id = o.words[1];
    if (!o.release.empty())
        if (const char* takes = zeng::parameterFault("release", o.release)) return usage(std::string("--release takes ") + takes);
    std::string admin = testRoad ? "SYSTEM" : o.admin;
    std::string name;
    if (!userNameOf(admin, name)) return 1;
    // The place is checked before the password is asked for; the engine
    // checks it again when it makes the database.
    Diag d;
    std::string dir, shown;
    if (zeng::resolveIdentifier(id, dir, shown, d) != zeng::kOk) return fail(d);
    struct stat st{};
    if (::lstat(dir.c_str(), &st) == 0) {
        zeng::raise(d, zeng::code::kNameInUse, "database \"" + shown + "\" already exists");
        return fail(d);
    }
    Secret password;
    if (!readPassword(o, testRoad ? "the test users" : name, password.text)) return 1;
    const zeng::FirstUser users[] = {
        {admin, password.text, zeng::priv::kFirstAdministrator},
        {"TESTER", password.text, zeng::priv::kUsualUser},
    };
    std::span<const zeng::FirstUser> made(users, testRoad ? 2 : 1);
    if (zeng::createDatabase(id, o.release, made, d) != zeng::kOk) return fail(d);
    if (o.given & kOptContainer) {
        zeng::InstanceRecord r;
        r.container = true;
        if (zeng::writeInstanceFile(dir, r, d) != zeng::kOk) return fail(d);
    }
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(id, db)) return rc;
    std::printf("database %s created\n", shown.c_str());
    return 0;
}

// A pluggable database: a database in a sub-directory of the container's
// root, named in the root's instance record (closed until it is opened).
int cmdAddPluggable(const Options& o) {
    if (o.words.size() != 3) return usage("add-pluggable needs a container database and a pluggable database name");
    Diag d;
    std::unique_ptr<zeng::Database> root;
    if (int rc = openDb(o.words[1], root)) return rc;
    if (!root->pluggable.empty() || !root->instance.container) {
        zeng::raise(d, zeng::code::kNotAContainer);
        return fail(d);
    }
    std::string pdb;
    if (!zeng::normaliseUserName(o.words[2], pdb) || !zeng::isStoredUserName(pdb) || pdb == "ARCHIVE" ||
        pdb == "ONLINE") {
        zeng::raise(d, zeng::code::kInvalidIdentifier, "pluggable database name");
        return fail(d);
    }
    for (const auto& p : root->instance.pluggable)
        if (p.name == pdb) {
            zeng::raise(d, zeng::code::kNameInUse, "pluggable database " + pdb + " already exists");
            return fail(d);
        }
    if (root->instance.pluggable.size() >= zeng::kMaxPluggable) {
        zeng::raise(d, zeng::code::kUnimplemented, "more than " + std::to_string(zeng::kMaxPluggable) +
                                                       " pluggable databases in one container");
        return fail(d);
    }
    std::string admin = (o.given & kOptTest) ? "SYSTEM" : o.admin;
    std::string name;
    if (!userNameOf(admin, name)) return 1;
    Secret password;
    if (!readPassword(o, (o.given & kOptTest) ? "the test users" : name, password.text)) return 1;
    const zeng::FirstUser users[] = {
        {admin, password.text, zeng::priv::kFirstAdministrator},
        {"TESTER", password.text, zeng::priv::kUsualUser},
    };
    std::span<const zeng::FirstUser> made(users, (o.given & kOptTest) ? 2 : 1);
    std::string path = root->dir + "/" + pdb;
    if (zeng::createDatabase(path, root->release, made, d) != zeng::kOk) return fail(d);
    int rc = zeng::changeInstance(
        *root,
        [&](zeng::InstanceRecord& r, Diag&) {
            zeng::PluggableRecord p;
            p.name = pdb;
            r.pluggable.push_back(p);
            return zeng::kOk;
        },
        d);
    if (rc != zeng::kOk) return fail(d);
    std::unique_ptr<zeng::Database> made2;
    if (int again = openDb(path, made2)) return again;
    std::printf("pluggable database %s created in %s\n", pdb.c_str(), o.words[1].c_str());
    return 0;
}

int cmdBackup(const Options& o) {
    if (o.words.size() != 3) return usage("backup needs a database and a new directory");
    Diag d;
    if (zeng::backupDatabase(o.words[1], o.words[2], d) != zeng::kOk) return fail(d);
    std::printf("database %s backed up into %s\n", o.words[1].c_str(), o.words[2].c_str());
    return 0;
}

int cmdRestore(const Options& o) {
    if (o.words.size() != 3) return usage("restore needs a database and the directory of its backup");
    Diag d;
    if (zeng::restoreDatabase(o.words[1], o.words[2], d) != zeng::kOk) return fail(d);
    std::printf("database %s restored from %s: it needs RECOVER DATABASE before it opens\n", o.words[1].c_str(),
                o.words[2].c_str());
    return 0;
}

int cmdAddUser(const Options& o) {
    if (o.words.size() != 3) return usage("add-user needs a database and a user name");
    uint32_t privileges = 0;
    if (!privilegesOf(o.privileges, privileges)) return usage("--privileges takes dba, user, session or none");
    std::string name;
    if (!userNameOf(o.words[2], name)) return 1;
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    if (int rc = checkUser(*db, name, false)) return rc;
    Secret password;
    if (!readPassword(o, name, password.text)) return 1;
    Diag d;
    return zeng::createUser(*db, o.words[2], password.text, privileges, d) == zeng::kOk ? 0 : fail(d);
}

int cmdSetPassword(const Options& o) {
    if (o.words.size() != 3) return usage("set-password needs a database and a user name");
    std::string name;
    if (!userNameOf(o.words[2], name)) return 1;
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    if (int rc = checkUser(*db, name, true)) return rc;
    Secret password;
    if (!readPassword(o, name, password.text)) return 1;
    Diag d;
    return zeng::setUserPassword(*db, o.words[2], password.text, d) == zeng::kOk ? 0 : fail(d);
}

// "grace" alone gives 7 days; "grace:DAYS" takes 1 to 3650.
bool graceDaysOf(std::string_view word, int& days) {
    if (word == "grace") {
        days = 7;
        return true;
    }
    if (word.substr(0, 6) != "grace:" || word.size() == 6 || word.size() > 10) return false;
    days = 0;
    for (char c : word.substr(6)) {
        if (c < '0' || c > '9') return false;
        days = days * 10 + (c - '0');
    }
    return days >= 1 && days <= 3650;
}

int cmdSetStatus(const Options& o) {
    if (o.words.size() != 4) return usage("set-status needs a database, a user name and a status");
    const std::string& word = o.words[3];
    int days = 0;
    zeng::AccountStatus st;
    if (word == "open") st = zeng::AccountStatus::open;
    else if (word == "locked") st = zeng::AccountStatus::locked;
    else if (word == "expired") st = zeng::AccountStatus::expired;
    else if (word.rfind("grace", 0) == 0) {
        st = zeng::AccountStatus::grace;
        if (!graceDaysOf(word, days)) return usage("grace:DAYS takes 1 to 3650 days");
    } else {
        return usage("the status is open, locked, expired or grace[:DAYS]");
    }
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    Diag d;
    return zeng::setUserStatus(*db, o.words[2], st, days, d) == zeng::kOk ? 0 : fail(d);
}

int cmdDropUser(const Options& o) {
    if (o.words.size() != 3) return usage("drop-user needs a database and a user name");
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    Diag d;
    return zeng::dropUser(*db, o.words[2], d) == zeng::kOk ? 0 : fail(d);
}

int cmdSetParameter(const Options& o) {
    if (o.words.size() != 4) return usage("set-parameter needs a database, a name and a value");
    const std::string& name = o.words[2];
    if (!zeng::isDatabaseParameter(name)) return usage("the parameters are " + zeng::databaseParameterNames());
    if (const char* takes = zeng::parameterFault(name, o.words[3])) return usage(name + " takes " + takes);
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    Diag d;
    return zeng::setDatabaseParameter(*db, name, o.words[3], d) == zeng::kOk ? 0 : fail(d);
}

struct Command {
    const char* name;
    unsigned options;   // the options it takes
    int (*run)(const Options&);
};

constexpr Command kCommands[] = {
    {"create", kOptAdmin | kOptRelease | kOptPassword | kOptContainer,
     [](const Options& o) { return cmdCreate(o, false); }},
    {"create-test", kOptPassword | kOptContainer, [](const Options& o) { return cmdCreate(o, true); }},
    {"add-pluggable", kOptAdmin | kOptPassword | kOptTest, cmdAddPluggable},
    {"backup", 0, cmdBackup},
    {"restore", 0, cmdRestore},
    {"add-user", kOptPrivileges | kOptPassword, cmdAddUser},
    {"set-password", kOptPassword, cmdSetPassword},
    {"set-status", 0, cmdSetStatus},
    {"drop-user", 0, cmdDropUser},
    {"set-parameter", 0, cmdSetParameter},
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) return usage(error);
    if (o.words.empty()) return usage("");
    const std::string& cmd = o.words[0];
    for (const Command& c : kCommands) {
        if (cmd != c.name) continue;
        // An option the command does not take would be ignored: refuse it.
        if (unsigned extra = o.given & ~c.options) {
            unsigned bit = extra & ~(extra - 1);
            return usage(cmd + " takes no " + o.lastOption[bitIndex(bit)] + " option");
        }
        return c.run(o);
    }
    return usage("unknown command " + cmd);
}
