// zdladmin: the database administration tool of the embedded engine.
//
// It creates a database and its first administrator, and manages users and
// the database parameters.  Passwords are read from the terminal without
// echo, from a file descriptor (--password-fd N) or from a file
// (--password-file PATH); they never appear on the command line.
//
//   zdladmin create DB [--admin NAME] [--release R] [password source]
//   zdladmin create-test DB [password source]
//   zdladmin add-user DB USER [--privileges dba|session|none] [password source]
//   zdladmin set-password DB USER [password source]
//   zdladmin set-status DB USER open|locked|expired|grace[:DAYS]
//   zdladmin drop-user DB USER
//   zdladmin set-parameter DB NAME VALUE
//
// DB is a connect identifier: a bare name under $ZENDAL_HOME/dbs, or a path.
// create-test is the test suites' road: it makes the administrator SYSTEM
// and the ordinary user TESTER, both with the password it is given.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database.h"
#include "engine/password.h"
#include "engine/privileges.h"

namespace {

using zeng::Diag;

constexpr const char* kUsage =
    "usage: zdladmin create DB [--admin NAME] [--release R] [--password-fd N | --password-file PATH]\n"
    "       zdladmin create-test DB [--password-fd N | --password-file PATH]\n"
    "       zdladmin add-user DB USER [--privileges dba|session|none] [password source]\n"
    "       zdladmin set-password DB USER [password source]\n"
    "       zdladmin set-status DB USER open|locked|expired|grace[:DAYS]\n"
    "       zdladmin drop-user DB USER\n"
    "       zdladmin set-parameter DB NAME VALUE\n";

struct Options {
    std::vector<std::string> words;
    std::string admin = "SYSTEM";
    std::string release;
    std::string privileges = "session";
    int passwordFd = -1;
    std::string passwordFile;
};

int fail(const Diag& d) {
    for (const auto& r : d.records) std::fprintf(stderr, "zdladmin: %s\n", zeng::formatRecord(r).c_str());
    if (d.records.empty()) std::fprintf(stderr, "zdladmin: failed\n");
    return 1;
}

int usage(const char* why) {
    if (why) std::fprintf(stderr, "zdladmin: %s\n", why);
    std::fputs(kUsage, stderr);
    return 2;
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--admin") {
            const char* v = value("--admin");
            if (!v) return false;
            o.admin = v;
        } else if (a == "--release") {
            const char* v = value("--release");
            if (!v) return false;
            o.release = v;
        } else if (a == "--privileges") {
            const char* v = value("--privileges");
            if (!v) return false;
            o.privileges = v;
        } else if (a == "--password-fd") {
            const char* v = value("--password-fd");
            if (!v) return false;
            char* end = nullptr;
            long fd = std::strtol(v, &end, 10);
            if (!end || *end || fd < 0 || fd > 1000000) {
                error = "--password-fd needs a file descriptor number";
                return false;
            }
            o.passwordFd = static_cast<int>(fd);
        } else if (a == "--password-file") {
            const char* v = value("--password-file");
            if (!v) return false;
            o.passwordFile = v;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            error = "unknown option " + std::string(a);
            return false;
        } else {
            o.words.emplace_back(a);
        }
    }
    return true;
}

// One line from a descriptor: up to the first newline or the end, without
// the line end.  False when nothing could be read or the line is too long.
bool readLine(int fd, std::string& out) {
    out.clear();
    char c;
    while (true) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0) return false;
        if (n == 0) break;
        if (c == '\n') break;
        out.push_back(c);
        if (out.size() > zeng::kMaxPasswordLength) {
            zeng::wipe(out);
            return false;
        }
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
}

bool readHidden(int tty, const char* prompt, std::string& out) {
    termios old{};
    bool restore = ::tcgetattr(tty, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    ssize_t ignored = ::write(tty, prompt, std::strlen(prompt));
    (void)ignored;
    bool ok = readLine(tty, out);
    if (restore) ::tcsetattr(tty, TCSAFLUSH, &old);
    ignored = ::write(tty, "\n", 1);
    return ok;
}

// The password: from the descriptor, the file or the terminal (twice).
bool readPassword(const Options& o, const std::string& forUser, std::string& out) {
    if (o.passwordFd >= 0) return readLine(o.passwordFd, out);
    if (!o.passwordFile.empty()) {
        int fd = ::open(o.passwordFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "zdladmin: cannot read %s: %s\n", o.passwordFile.c_str(), std::strerror(errno));
            return false;
        }
        bool ok = readLine(fd, out);
        ::close(fd);
        return ok;
    }
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        std::fprintf(stderr, "zdladmin: no terminal to ask for the password; use --password-fd or --password-file\n");
        return false;
    }
    std::string prompt = "Password for " + forUser + ": ";
    std::string again;
    bool ok = readHidden(tty, prompt.c_str(), out) && readHidden(tty, "Repeat the password: ", again);
    ::close(tty);
    if (ok && out != again) {
        std::fprintf(stderr, "zdladmin: the passwords differ\n");
        ok = false;
    }
    zeng::wipe(again);
    if (!ok) zeng::wipe(out);
    return ok;
}

bool privilegesOf(const std::string& word, uint32_t& out) {
    if (word == "dba") out = zeng::priv::kFirstAdministrator;
    else if (word == "session") out = zeng::priv::kCreateSession;
    else if (word == "none") out = 0;
    else return false;
    return true;
}

int openDb(const std::string& id, std::unique_ptr<zeng::Database>& db) {
    Diag d;
    if (zeng::openDatabase(id, db, d) != zeng::kOk) return fail(d);
    return 0;
}

int cmdCreate(const Options& o, bool testRoad) {
    if (o.words.size() != 2) return usage("create needs a database name");
    const std::string& id = o.words[1];
    std::string password;
    if (!readPassword(o, testRoad ? "the test users" : o.admin, password)) return 1;
    Diag d;
    int rc = 0;
    std::unique_ptr<zeng::Database> db;
    if (zeng::createDatabase(id, o.release, d) != zeng::kOk || zeng::openDatabase(id, db, d) != zeng::kOk ||
        zeng::createUser(*db, testRoad ? "SYSTEM" : o.admin, password, zeng::priv::kFirstAdministrator, d) != zeng::kOk ||
        (testRoad && zeng::createUser(*db, "TESTER", password, zeng::priv::kCreateSession, d) != zeng::kOk))
        rc = fail(d);
    zeng::wipe(password);
    if (rc == 0) std::printf("database %s created\n", id.c_str());
    return rc;
}

int cmdAddUser(const Options& o) {
    if (o.words.size() != 3) return usage("add-user needs a database and a user name");
    uint32_t privileges = 0;
    if (!privilegesOf(o.privileges, privileges)) return usage("--privileges takes dba, session or none");
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    std::string password;
    if (!readPassword(o, o.words[2], password)) return 1;
    Diag d;
    int rc = zeng::createUser(*db, o.words[2], password, privileges, d) == zeng::kOk ? 0 : fail(d);
    zeng::wipe(password);
    return rc;
}

int cmdSetPassword(const Options& o) {
    if (o.words.size() != 3) return usage("set-password needs a database and a user name");
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    std::string password;
    if (!readPassword(o, o.words[2], password)) return 1;
    Diag d;
    int rc = zeng::setUserPassword(*db, o.words[2], password, d) == zeng::kOk ? 0 : fail(d);
    zeng::wipe(password);
    return rc;
}

int cmdSetStatus(const Options& o) {
    if (o.words.size() != 4) return usage("set-status needs a database, a user name and a status");
    std::string word = o.words[3];
    int days = 0;
    zeng::AccountStatus st;
    if (word == "open") st = zeng::AccountStatus::open;
    else if (word == "locked") st = zeng::AccountStatus::locked;
    else if (word == "expired") st = zeng::AccountStatus::expired;
    else if (word.rfind("grace", 0) == 0) {
        st = zeng::AccountStatus::grace;
        days = 7;
        if (word.size() > 6 && word[5] == ':') days = std::atoi(word.c_str() + 6);
        if (days < 1 || days > 3650) return usage("grace:DAYS takes 1 to 3650 days");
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
    if (name != "release" && name != "open_mode" && name != "failed_login_attempts")
        return usage("the parameters are release, open_mode and failed_login_attempts");
    std::unique_ptr<zeng::Database> db;
    if (int rc = openDb(o.words[1], db)) return rc;
    Diag d;
    return zeng::setParameter(db->sys.get(), name, o.words[3], d) == zeng::kOk ? 0 : fail(d);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) return usage(error.c_str());
    if (o.words.empty()) return usage(nullptr);
    const std::string& cmd = o.words[0];
    if (cmd == "create") return cmdCreate(o, false);
    if (cmd == "create-test") return cmdCreate(o, true);
    if (cmd == "add-user") return cmdAddUser(o);
    if (cmd == "set-password") return cmdSetPassword(o);
    if (cmd == "set-status") return cmdSetStatus(o);
    if (cmd == "drop-user") return cmdDropUser(o);
    if (cmd == "set-parameter") return cmdSetParameter(o);
    return usage(("unknown command " + cmd).c_str());
}
