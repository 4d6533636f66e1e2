// Small RAII owners of SQLite connections and statements, and the mapping
// of SQLite results onto the server's error codes.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>

#include "engine/diag.h"

namespace zeng {

class SqliteDb {
public:
    SqliteDb() = default;
    explicit SqliteDb(sqlite3* db) : db_(db) {}
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    SqliteDb(SqliteDb&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
    SqliteDb& operator=(SqliteDb&& o) noexcept {
        if (this != &o) { reset(); db_ = std::exchange(o.db_, nullptr); }
        return *this;
    }
    ~SqliteDb() { reset(); }
    void reset() { if (db_) sqlite3_close_v2(db_); db_ = nullptr; }
    sqlite3* get() const { return db_; }
    sqlite3** out() { reset(); return &db_; }
private:
    sqlite3* db_ = nullptr;
};

class SqliteStmt {
public:
    SqliteStmt() = default;
    explicit SqliteStmt(sqlite3_stmt* s) : s_(s) {}
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;
    SqliteStmt(SqliteStmt&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    SqliteStmt& operator=(SqliteStmt&& o) noexcept {
        if (this != &o) { reset(); s_ = std::exchange(o.s_, nullptr); }
        return *this;
    }
    ~SqliteStmt() { reset(); }
    void reset() { if (s_) sqlite3_finalize(s_); s_ = nullptr; }
    sqlite3_stmt* get() const { return s_; }
    sqlite3_stmt** out() { reset(); return &s_; }
private:
    sqlite3_stmt* s_ = nullptr;
};

// Adds the record that describes a failed SQLite call on `db` (result `rc`);
// returns kError.  `what` names the file or object for I/O and corruption
// errors.
int raiseSqlite(Diag& d, sqlite3* db, int rc, std::string_view what = {});

// Runs trusted internal SQL (no outside text in it).
int execInternal(sqlite3* db, const char* sql, Diag& d);

// Prepares trusted internal SQL.
int prepareInternal(sqlite3* db, const char* sql, SqliteStmt& out, Diag& d);

// Text of column `i` of the current row, "" for NULL.
std::string columnText(sqlite3_stmt* s, int i);

}  // namespace zeng
