// Fetch rate of the ZDX calls against a plain SQLite loop.
//
// Builds a database with one table of five columns and a million rows in a
// temporary ZENDAL_HOME, then reads every row twice: through the call
// interface (prepare, execute, five defines, array fetches of 100 rows)
// and with sqlite3_step over the same schema file.  Prints rows per second
// for both.  Usage: bench_zdx_fetch [rows]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/database.h"
#include "engine/privileges.h"
#include "platform/zdx/zdx.h"

namespace {

constexpr const char* kPassword = "bench-pw";   // a throw-away database
constexpr uint32_t kBatch = 100;

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool check(int32_t rc, ZDXError* err, const char* what) {
    if (rc == ZDX_SUCCESS || rc == ZDX_NO_DATA) return true;
    char text[512] = "";
    int32_t code = 0;
    ZDXErrorGet(err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR);
    std::fprintf(stderr, "%s failed (%d): %s\n", what, rc, text);
    return false;
}

struct Batch {
    int64_t id[kBatch];
    char name[kBatch][31];
    ZDXNumber amount[kBatch];
    char created[kBatch][20];
    char note[kBatch][41];
    int16_t ind[5][kBatch];
    uint32_t len[5][kBatch];
};

long fetchThroughZdx(const std::string& sql, double& elapsed) {
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    if (!check(ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "bench", 5),
               err, "logon"))
        return -1;
    auto* b = new Batch;
    auto start = std::chrono::steady_clock::now();
    ZDXStmt* st = nullptr;
    long rows = -1;
    if (check(ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0, 1, 0), err,
              "prepare") &&
        check(ZDXStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), err, "execute")) {
        ZDXDefine* d = nullptr;
        ZDXDefineByPos2(st, &d, err, 1, b->id, 8, ZDX_EXT_INTEGER, b->ind[0], b->len[0], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 2, b->name, 31, ZDX_EXT_STRING, b->ind[1], b->len[1], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 3, b->amount, sizeof(ZDXNumber), ZDX_EXT_NUMBER, b->ind[2], b->len[2], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 4, b->created, 20, ZDX_EXT_STRING, b->ind[3], b->len[3], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 5, b->note, 41, ZDX_EXT_STRING, b->ind[4], b->len[4], nullptr, 0);
        int32_t rc;
        do {
            rc = ZDXStmtFetch2(st, err, kBatch, ZDX_FETCH_NEXT, 0, 0);
        } while (rc == ZDX_SUCCESS);
        uint64_t count = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &count, nullptr, ZDX_ATTR_UB8_ROW_COUNT, err);
        if (check(rc, err, "fetch")) rows = static_cast<long>(count);
        ZDXStmtRelease(st, err, nullptr, 0, 0);
    }
    elapsed = seconds(start);
    delete b;
    ZDXLogoff(svc, err);
    ZDXHandleFree(env, ZDX_HTYPE_ENV);
    return rows;
}

long fetchThroughSqlite(const std::string& file, const std::string& sql, double& elapsed) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    auto* b = new Batch;
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* s = nullptr;
    long rows = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        uint32_t r = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The same work per row: copy each value into its batch slot.
            b->id[r] = sqlite3_column_int64(s, 0);
            std::snprintf(b->name[r], 31, "%s", reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            double amount = sqlite3_column_double(s, 2);
            std::memcpy(&b->amount[r], &amount, sizeof amount);
            std::snprintf(b->created[r], 20, "%s", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
            std::snprintf(b->note[r], 41, "%s", reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
            if (++r == kBatch) r = 0;
            ++rows;
        }
    }
    sqlite3_finalize(s);
    elapsed = seconds(start);
    delete b;
    sqlite3_close(db);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    char pattern[] = "/tmp/zdx-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    std::string home = pattern;
    ::setenv("ZENDAL_HOME", home.c_str(), 1);
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    if (zeng::createDatabase("bench", {}, d) != zeng::kOk || zeng::openDatabase("bench", db, d) != zeng::kOk ||
        zeng::createUser(*db, "tester", kPassword, zeng::priv::kCreateSession, d) != zeng::kOk) {
        std::fprintf(stderr, "cannot create the database: %s\n", d.empty() ? "" : d.records[0].text.c_str());
        return 1;
    }
    db.reset();

    // The table, filled in one statement through the call interface.
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    if (!check(ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "bench", 5),
               err, "logon"))
        return 1;
    auto run = [&](const std::string& sql) {
        ZDXStmt* st = nullptr;
        bool ok = check(ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0, 1, 0),
                        err, "prepare") &&
                  check(ZDXStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, ZDX_COMMIT_ON_SUCCESS), err, sql.c_str());
        ZDXStmtRelease(st, err, nullptr, 0, 0);
        return ok;
    };
    auto fillStart = std::chrono::steady_clock::now();
    if (!run("CREATE TABLE t (id NUMBER(10) NOT NULL, name VARCHAR2(30), amount NUMBER(10,2), created DATE, "
             "note VARCHAR2(40))") ||
        !run("INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(rows) +
             ") SELECT i, 'name ' || i, i * 1.25, '2024-01-01 12:00:00', "
             "CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END FROM n"))
        return 1;
    std::printf("filled %ld rows in %.2f s\n", rows, seconds(fillStart));
    ZDXLogoff(svc, err);
    ZDXHandleFree(env, ZDX_HTYPE_ENV);

    double zdxTime = 0, sqliteTime = 0;
    long zdxRows = fetchThroughZdx("SELECT id, name, amount, created, note FROM t", zdxTime);
    long sqliteRows = fetchThroughSqlite(home + "/dbs/bench/TESTER.zdb", "SELECT ID, NAME, AMOUNT, CREATED, NOTE FROM T",
                                         sqliteTime);
    if (zdxRows != rows || sqliteRows != rows) {
        std::fprintf(stderr, "row counts differ: zdx %ld, sqlite %ld, expected %ld\n", zdxRows, sqliteRows, rows);
        return 1;
    }
    std::printf("ZDX fetch, batches of %u: %ld rows in %.3f s, %.0f rows/s\n", kBatch, zdxRows, zdxTime, zdxRows / zdxTime);
    std::printf("plain SQLite loop:        %ld rows in %.3f s, %.0f rows/s\n", sqliteRows, sqliteTime,
                sqliteRows / sqliteTime);
    std::printf("ratio: the ZDX road takes %.1f times as long\n", zdxTime / sqliteTime);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
