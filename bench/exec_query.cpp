// Query rate of the statement executor against a plain SQLite loop.
//
// Builds a database with one table of five columns (an integer, two texts,
// a NUMBER(8,2) and a DATE) and a million rows in a temporary ZENDAL_HOME,
// then reads every row twice in the same run: through a Quillet instance
// (vqlxeqsql: prepare, execute, describe, define, the array fetch and the
// value conversion, each row printed by the report writer to /dev/null)
// and with sqlite3_step over the same file, writing the same five texts per
// row to /dev/null.  The two roads take turns for a few rounds; prints
// each round, the median rows per second of both and their ratio.
// Usage: bench_exec_query [rows [arraysize [rounds]]]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/database.h"
#include "engine/privileges.h"
#include "exec/vqlbnd.h"
#include "exec/vqlcon.h"
#include "exec/vqlexec.h"
#include "exec/vqlstm.h"
#include "driver/vqlini.h"
#include "platform/zdx/zdx.h"
#include "vqlctx.h"

namespace {

constexpr const char* kPassword = "bench-pw";   // a throw-away database
FILE* gSink = nullptr;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int toDevNull(OsContext*, OutputRequest* request) {
    std::fwrite(request->text, 1, request->length, gSink);
    return 1;
}

bool run(ZDXSvcCtx* svc, ZDXError* err, const std::string& sql) {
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
}

uint64_t throughQuillet(const std::string& sql, uint32_t arraySize, double& elapsed) {
    OsContext* os = svqlcxa(OS_RUN_LIBRARY, nullptr, nullptr, nullptr, toDevNull, nullptr);
    ClientContext* ctx = os != nullptr ? vqlini(os) : nullptr;
    if (ctx == nullptr) return 0;
    ctx->libraryInstance = 1;
    std::string logon = std::string("tester/") + kPassword + "@bench";
    if (!vqlcntini(ctx) || vqlcon(ctx, logon.c_str()) != 1) {
        std::fprintf(stderr, "cannot connect\n");
        return 0;
    }
    ctx->set.arraySize = arraySize;
    auto start = std::chrono::steady_clock::now();
    StatementContext statement;
    vqlstmini(ctx, &statement, STATEMENT_BUFFER, nullptr, sql.c_str(), static_cast<uint32_t>(sql.size()), vqlbndxbind,
              nullptr, nullptr, nullptr, nullptr, nullptr, ctx->set.arraySize);
    statement.bindArgument = &statement;
    vqlxeqsql(ctx, &statement);
    uint64_t rows = statement.rowsProcessed;
    vqlstmfre(ctx, &statement, 1);
    elapsed = seconds(start);
    vqlcex(ctx, 1);
    return rows;
}

uint64_t throughSqlite(const std::string& file, const std::string& sql, double& elapsed) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* s = nullptr;
    uint64_t rows = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The same output per row: each value as text, separated by blanks.
            for (int c = 0; c < 5; ++c) {
                const unsigned char* text = sqlite3_column_text(s, c);
                if (c > 0) std::fputc(' ', gSink);
                if (text != nullptr) std::fputs(reinterpret_cast<const char*>(text), gSink);
            }
            std::fputc('\n', gSink);
            ++rows;
        }
    }
    sqlite3_finalize(s);
    elapsed = seconds(start);
    sqlite3_close(db);
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    uint32_t arraySize = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 100;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (rows < 1 || arraySize < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_exec_query [rows [arraysize [rounds]]]\n");
        return 2;
    }
    gSink = std::fopen("/dev/null", "w");
    if (gSink == nullptr) return 1;
    char pattern[] = "/tmp/exec-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    std::string home = pattern;
    ::setenv("ZENDAL_HOME", home.c_str(), 1);
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    if (zeng::createDatabase("bench", {}, d) != zeng::kOk || zeng::openDatabase("bench", db, d) != zeng::kOk ||
        zeng::createUser(*db, "tester", kPassword, zeng::priv::kUsualUser, d) != zeng::kOk) {
        std::fprintf(stderr, "cannot create the database: %s\n", d.empty() ? "" : d.records[0].text.c_str());
        return 1;
    }
    db.reset();

    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    if (ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "bench", 5) !=
        ZDX_SUCCESS)
        return 1;
    if (!run(svc, err, "CREATE TABLE t (id NUMBER(10) NOT NULL, name VARCHAR2(30), code VARCHAR2(12), "
                       "amount NUMBER(8,2), created DATE)") ||
        !run(svc, err, "INSERT INTO t WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(rows) +
                           ") SELECT i, 'name ' || i, 'C' || MOD(i, 1000), MOD(i, 100000) * 1.25, "
                           "'2024-01-01 12:00:00' FROM n"))
        return 1;
    ZDXLogoff(svc, err);
    ZDXHandleFree(env, ZDX_HTYPE_ENV);

    // Rounds alternate between the two roads, and the medians are compared,
    // so that neither road alone meets a busy moment of the machine.
    std::vector<double> quilletTimes, sqliteTimes;
    for (int round = 0; round < rounds; ++round) {
        double quilletTime = 0, sqliteTime = 0;
        uint64_t quilletRows = throughQuillet("select id, name, code, amount, created from t", arraySize, quilletTime);
        uint64_t sqliteRows = throughSqlite(home + "/dbs/bench/TESTER.zdb",
                                            "SELECT ID, NAME, CODE, AMOUNT, CREATED FROM T", sqliteTime);
        if (quilletRows != static_cast<uint64_t>(rows) || sqliteRows != static_cast<uint64_t>(rows)) {
            std::fprintf(stderr, "row counts differ: quillet %llu, sqlite %llu, expected %ld\n",
                         static_cast<unsigned long long>(quilletRows), static_cast<unsigned long long>(sqliteRows),
                         rows);
            return 1;
        }
        std::printf("round %d: vqlxeqsql %.3f s, plain SQLite %.3f s\n", round + 1, quilletTime, sqliteTime);
        quilletTimes.push_back(quilletTime);
        sqliteTimes.push_back(sqliteTime);
    }
    double quilletRate = rows / median(quilletTimes);
    double sqliteRate = rows / median(sqliteTimes);
    std::printf("vqlxeqsql, ARRAYSIZE %u: %ld rows, median %.3f s, %.0f rows/s\n", arraySize, rows,
                median(quilletTimes), quilletRate);
    std::printf("plain SQLite loop:      %ld rows, median %.3f s, %.0f rows/s\n", rows, median(sqliteTimes),
                sqliteRate);
    std::printf("ratio (Quillet / plain): %.2f (goal 0.80)\n", quilletRate / sqliteRate);
    std::fclose(gSink);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
