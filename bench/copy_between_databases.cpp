// COPY rate between two databases against a plain SQLite INSERT ... SELECT.
//
// Builds two databases in a temporary ZENDAL_HOME and fills a table of five
// columns (an id, a name, a NUMBER(10,2), a DATE and a note that is NULL in
// every tenth row) with a million rows in the first.  Then, in turns for a
// few rounds, moves every row into the second database:
//   - with COPY FROM ... TO ... REPLACE through a Quillet instance (the copy
//     engine's own logons, array fetches and array inserts of ARRAYSIZE rows
//     through the embedded-SQL runtime, a commit at the end);
//   - with plain SQLite: the first database's schema file attached next to a
//     fresh file, and one INSERT INTO ... SELECT of the same rows (the same
//     stored bytes) in one transaction.
// Prints each round, the median rows per second of both and their ratio.
// Usage: bench_copy_between_databases [rows [arraysize [rounds]]]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_instance.h"
#include "copy/vqlcpy.h"
#include "engine/database.h"
#include "engine/privileges.h"
#include "exec/vqlcon.h"
#include "exec/vqlexec.h"
#include "platform/zdx/zdx.h"
#include "vqlctx.h"

namespace {

constexpr const char* kPassword = "bench-pw";   // throw-away databases

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool makeDatabase(const std::string& name) {
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    if (zeng::createDatabase(name, {}, d) != zeng::kOk || zeng::openDatabase(name, db, d) != zeng::kOk ||
        zeng::createUser(*db, "tester", kPassword, zeng::priv::kUsualUser, d) != zeng::kOk) {
        std::fprintf(stderr, "cannot create database %s: %s\n", name.c_str(),
                     d.empty() ? "" : d.records[0].text.c_str());
        return false;
    }
    return true;
}

bool fill(long rows) {
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    bool ok = ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "src",
                       3) == ZDX_SUCCESS;
    auto run = [&](const std::string& sql) {
        ZDXStmt* st = nullptr;
        int32_t rc = ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0, 1, 0);
        if (rc == ZDX_SUCCESS) rc = ZDXStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, ZDX_COMMIT_ON_SUCCESS);
        if (rc != ZDX_SUCCESS) {
            char text[512] = "";
            int32_t code = 0;
            ZDXErrorGet(err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR);
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), text);
        }
        ZDXStmtRelease(st, err, nullptr, 0, 0);
        return rc == ZDX_SUCCESS;
    };
    ok = ok &&
         run("CREATE TABLE t (id NUMBER(10) NOT NULL, name VARCHAR2(30), amount NUMBER(10,2), created DATE, "
             "note VARCHAR2(40))") &&
         run("INSERT INTO t WITH n (i) AS (SELECT 1 FROM DUAL UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(rows) +
             ") SELECT i, 'name ' || i, i * 1.25, TO_DATE('2024-01-1' || (MOD(i, 9) + 1) || ' 12:00:00', "
             "'YYYY-MM-DD HH24:MI:SS'), CASE WHEN MOD(i, 10) = 0 THEN NULL ELSE 'note for row ' || i END FROM n");
    if (svc) ZDXLogoff(svc, err);
    ZDXHandleFree(env, ZDX_HTYPE_ENV);
    return ok;
}

// The rows of the copied table in the destination database, -1 on failure.
long copiedRows() {
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    long count = -1;
    if (ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "dst", 3) ==
        ZDX_SUCCESS) {
        const char* sql = "SELECT COUNT(*) FROM t";
        ZDXStmt* st = nullptr;
        int64_t n = 0;
        int16_t ind = 0;
        ZDXDefine* df = nullptr;
        if (ZDXStmtPrepare2(svc, &st, err, sql, static_cast<uint32_t>(std::strlen(sql)), nullptr, 0, 1, 0) ==
                ZDX_SUCCESS &&
            ZDXStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0) == ZDX_SUCCESS &&
            ZDXDefineByPos2(st, &df, err, 1, &n, 8, ZDX_EXT_INTEGER, &ind, nullptr, nullptr, 0) == ZDX_SUCCESS &&
            ZDXStmtFetch2(st, err, 1, ZDX_FETCH_NEXT, 0, 0) == ZDX_SUCCESS)
            count = static_cast<long>(n);
        ZDXStmtRelease(st, err, nullptr, 0, 0);
        ZDXLogoff(svc, err);
    }
    ZDXHandleFree(env, ZDX_HTYPE_ENV);
    return count;
}

// One COPY of every row; the elapsed time, or a negative one on failure.
double copyRound(ClientContext* ctx, long rows) {
    std::string command = std::string("FROM tester/") + kPassword + "@src TO tester/" + kPassword +
                          "@dst REPLACE t USING SELECT id, name, amount, created, note FROM t";
    auto start = std::chrono::steady_clock::now();
    int ok = vqlcpy(ctx, command.c_str());
    double elapsed = bench::seconds(start);
    long copied = ok ? copiedRows() : -1;
    if (copied != rows) {
        std::fprintf(stderr, "COPY copied %ld rows, expected %ld\n", copied, rows);
        return -1;
    }
    return elapsed;
}

// The same rows with plain SQLite: the source schema file attached beside a
// fresh destination file, one INSERT ... SELECT in one transaction.
double sqliteRound(const std::string& sourceFile, const std::string& targetFile, long rows) {
    std::error_code ec;
    std::filesystem::remove(targetFile, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(targetFile.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    std::string attach = "ATTACH DATABASE '" + sourceFile + "' AS src";
    char* message = nullptr;
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), message ? message : "");
        sqlite3_free(message);
        message = nullptr;
        return false;
    };
    bool ok = exec("PRAGMA journal_mode=WAL") && exec(attach) &&
              exec("CREATE TABLE t (id, name, amount, created, note)");
    auto start = std::chrono::steady_clock::now();
    ok = ok && exec("BEGIN") && exec("INSERT INTO main.t SELECT ID, NAME, AMOUNT, CREATED, NOTE FROM src.T") &&
         exec("COMMIT");
    double elapsed = bench::seconds(start);
    sqlite3_stmt* s = nullptr;
    long copied = -1;
    if (ok && sqlite3_prepare_v2(db, "SELECT count(*) FROM main.t", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        copied = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (copied != rows) {
        std::fprintf(stderr, "SQLite copied %ld rows, expected %ld\n", copied, rows);
        return -1;
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    long arraySize = argc > 2 ? std::atol(argv[2]) : 1000;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (rows < 1 || arraySize < 1 || arraySize > 5000 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_copy_between_databases [rows [arraysize [rounds]]]\n");
        return 2;
    }
    char pattern[] = "/tmp/copy-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    std::string home = pattern;
    ::setenv("ZENDAL_HOME", home.c_str(), 1);
    auto cleanup = [&] {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    };
    auto fillStart = std::chrono::steady_clock::now();
    if (!makeDatabase("src") || !makeDatabase("dst") || !fill(rows)) {
        cleanup();
        return 1;
    }
    std::printf("filled %ld rows in %.2f s\n", rows, bench::seconds(fillStart));

    ClientContext* ctx = bench::makeInstance();
    if (ctx == nullptr || !vqlcntini(ctx)) {
        cleanup();
        return 1;
    }
    ctx->set.arraySize = static_cast<uint32_t>(arraySize);
    ctx->set.feedback = 0;

    const std::string sourceFile = home + "/dbs/src/TESTER.zdb";
    const std::string targetFile = home + "/plain-target.db";
    std::vector<double> copyTimes, sqliteTimes;
    for (int i = 0; i < rounds; ++i) {
        double c = copyRound(ctx, rows);
        double q = sqliteRound(sourceFile, targetFile, rows);
        if (c < 0 || q < 0) {
            bench::endInstance(ctx);
            cleanup();
            return 1;
        }
        std::printf("round %d: COPY %.3f s, SQLite %.3f s\n", i + 1, c, q);
        copyTimes.push_back(c);
        sqliteTimes.push_back(q);
    }
    bench::endInstance(ctx);
    double copyTime = median(copyTimes), sqliteTime = median(sqliteTimes);
    double copyRate = rows / copyTime, sqliteRate = rows / sqliteTime;
    std::printf("COPY, ARRAYSIZE %ld:             %ld rows, median %.3f s, %.0f rows/s\n", arraySize, rows, copyTime,
                copyRate);
    std::printf("SQLite INSERT ... SELECT:      %ld rows, median %.3f s, %.0f rows/s\n", rows, sqliteTime, sqliteRate);
    std::printf("ratio: COPY moves %.2f of the rows per second SQLite does (goal: 0.5 or more)\n",
                copyRate / sqliteRate);
    cleanup();
    return 0;
}
