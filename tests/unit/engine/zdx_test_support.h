// A small harness for tests that drive the engine through the ZDX calls:
// an environment with its handles, a logon helper, and helpers that run a
// statement or read the error records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "platform/zdx/zdx.h"

namespace zdxtest {

struct Connection {
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXServer* srv = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXSession* ses = nullptr;

    Connection() {
        ZDXEnvCreate(&env, ZDX_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void**>(&srv), ZDX_HTYPE_SERVER, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void**>(&svc), ZDX_HTYPE_SVCCTX, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void**>(&ses), ZDX_HTYPE_SESSION, 0, nullptr);
    }
    ~Connection() { ZDXHandleFree(env, ZDX_HTYPE_ENV); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Attach to `db`, then begin a session; returns the first failing status.
    int32_t logon(const std::string& db, const std::string& user, const std::string& password, uint32_t mode = 0,
                  uint32_t credentials = ZDX_CRED_RDBMS) {
        int32_t rc = ZDXServerAttach(srv, err, db.c_str(), static_cast<int32_t>(db.size()), 0);
        if (rc != ZDX_SUCCESS) return rc;
        ZDXAttrSet(svc, ZDX_HTYPE_SVCCTX, srv, 0, ZDX_ATTR_SERVER, err);
        ZDXAttrSet(ses, ZDX_HTYPE_SESSION, const_cast<char*>(user.data()), static_cast<uint32_t>(user.size()),
                   ZDX_ATTR_USERNAME, err);
        ZDXAttrSet(ses, ZDX_HTYPE_SESSION, const_cast<char*>(password.data()), static_cast<uint32_t>(password.size()),
                   ZDX_ATTR_PASSWORD, err);
        ZDXAttrSet(svc, ZDX_HTYPE_SVCCTX, ses, 0, ZDX_ATTR_SESSION, err);
        return ZDXSessionBegin(svc, err, ses, credentials, mode);
    }

    // Code of the first error record, 0 when there is none.
    int32_t code() const {
        int32_t c = 0;
        char buf[2048];
        if (ZDXErrorGet(err, 1, nullptr, &c, buf, sizeof buf, ZDX_HTYPE_ERROR) != ZDX_SUCCESS) return 0;
        return c;
    }
    std::string text() const {
        int32_t c = 0;
        char buf[2048] = "";
        ZDXErrorGet(err, 1, nullptr, &c, buf, sizeof buf, ZDX_HTYPE_ERROR);
        return buf;
    }

    ZDXStmt* prepare(const std::string& sql) {
        ZDXStmt* st = nullptr;
        EXPECT_EQ(ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0,
                                  ZDX_NTV_SYNTAX, 0),
                  ZDX_SUCCESS)
            << text();
        return st;
    }

    // Runs a statement that is not a query; returns the execute status.
    int32_t exec(const std::string& sql, uint32_t mode = 0) {
        ZDXStmt* st = prepare(sql);
        if (!st) return ZDX_ERROR;
        int32_t rc = ZDXStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, mode);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return rc;
    }

    // Runs a query and returns every row as text (NULL as "<null>").
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        ZDXStmt* st = prepare(sql);
        if (!st) return {};
        auto out = rowsOf(st, sql);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return out;
    }

    // Executes a prepared query (again) and returns its rows; the handle stays.
    std::vector<std::vector<std::string>> rowsOf(ZDXStmt* st, const std::string& what = "statement") {
        std::vector<std::vector<std::string>> out;
        int32_t rc = ZDXStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0);
        EXPECT_EQ(rc, ZDX_SUCCESS) << what << ": " << text();
        uint32_t n = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &n, nullptr, ZDX_ATTR_PARAM_COUNT, err);
        std::vector<std::vector<char>> bufs(n, std::vector<char>(4001));
        std::vector<int16_t> ind(n);
        std::vector<uint32_t> len(n);
        for (uint32_t i = 0; i < n; ++i) {
            ZDXDefine* df = nullptr;
            ZDXDefineByPos2(st, &df, err, i + 1, bufs[i].data(), 4001, ZDX_EXT_STRING, &ind[i], &len[i], nullptr, 0);
        }
        while (rc == ZDX_SUCCESS && (rc = ZDXStmtFetch2(st, err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) {
            std::vector<std::string> row;
            for (uint32_t i = 0; i < n; ++i) row.push_back(ind[i] == -1 ? "<null>" : std::string(bufs[i].data()));
            out.push_back(row);
        }
        EXPECT_EQ(rc, ZDX_NO_DATA) << what << ": " << text();
        return out;
    }

    std::string scalar(const std::string& sql) {
        auto r = rows(sql);
        if (r.empty() || r[0].empty()) return "<no row>";
        return r[0][0];
    }
};

// A temporary home with the database "db1" (users SYSTEM and TESTER).
class ZdxTest : public ::testing::Test {
protected:
    void SetUp() override { enginetest::createTestDatabase("db1"); }
    enginetest::TempHome home;
};

// What a statement answers on connection c, for tables of cases: a
// query's rows ("a|b; c|d", NULL as "<null>", nothing as ""), "" for
// another statement that runs, and an error as "ZDL-nnnnn@offset".
inline std::string outcomeOn(Connection& c, const std::string& sql) {
    ZDXStmt* st = c.prepare(sql);
    if (!st) return "no statement";
    uint16_t type = 0;
    ZDXAttrGet(st, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, c.err);
    bool query = type == 1;
    int32_t rc = ZDXStmtExecute(c.svc, st, c.err, query ? 0 : 1, 0, nullptr, nullptr, 0);
    std::string out;
    if (rc == ZDX_SUCCESS && query) {
        uint32_t n = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &n, nullptr, ZDX_ATTR_PARAM_COUNT, c.err);
        std::vector<std::vector<char>> bufs(n, std::vector<char>(4001));
        std::vector<int16_t> ind(n);
        std::vector<uint32_t> len(n);
        for (uint32_t i = 0; i < n; ++i) {
            ZDXDefine* df = nullptr;
            ZDXDefineByPos2(st, &df, c.err, i + 1, bufs[i].data(), 4001, ZDX_EXT_STRING, &ind[i], &len[i], nullptr, 0);
        }
        while ((rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0)) == ZDX_SUCCESS) {
            if (!out.empty()) out += "; ";
            for (uint32_t i = 0; i < n; ++i) {
                if (i) out += '|';
                out += ind[i] == -1 ? std::string("<null>") : std::string(bufs[i].data());
            }
        }
        if (rc == ZDX_NO_DATA) rc = ZDX_SUCCESS;
    }
    if (rc != ZDX_SUCCESS) {
        char code[16];
        std::snprintf(code, sizeof code, "ZDL-%05d@", static_cast<int>(c.code()));
        uint16_t offset = 0;   // read after the code: a call clears the error handle
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &offset, nullptr, ZDX_ATTR_PARSE_ERROR_OFFSET, c.err);
        out = code + std::to_string(offset);
    }
    ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
    return out;
}

// The ordinary test user logged on to db1 as c.
class TesterTest : public ZdxTest {
protected:
    void SetUp() override {
        ZdxTest::SetUp();
        ASSERT_EQ(c.logon("db1", "tester", enginetest::kTestPassword), ZDX_SUCCESS) << c.text();
    }
    // The code of the error a statement's execute gives, 0 when it runs
    // (iterations 0 executes a query without fetching).
    int32_t failure(const std::string& sql, uint32_t iterations = 1) {
        ZDXStmt* st = c.prepare(sql);
        int32_t rc = ZDXStmtExecute(c.svc, st, c.err, iterations, 0, nullptr, nullptr, 0);
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return rc == ZDX_ERROR ? c.code() : 0;
    }
    // What a statement answers on this test's connection (outcomeOn).
    std::string outcome(const std::string& sql) { return outcomeOn(c, sql); }
    Connection c;
};

}  // namespace zdxtest
