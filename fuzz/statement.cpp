// One statement on a fresh database: a template database is made once per
// process (a table with a few rows in it), copied for each input, and the
// input runs there through the call interface in a session of local
// authentication; a query's rows are fetched as text.  With FUZZ_PREFIX the
// input is the rest of a statement that begins with it (CREATE, for the
// definitions reader).  A statement that runs past a second is broken off
// from another thread, as a user's interrupt would (an endless loop is a
// statement the dialect allows, not a finding).
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/database.h"
#include "fuzz_support.h"
#include "platform/zdx/zdx.h"

#ifndef FUZZ_PREFIX
#define FUZZ_PREFIX ""
#endif

namespace {

struct Handles {
    ZDXEnv *env = nullptr;
    ZDXError *err = nullptr;
    ZDXServer *srv = nullptr;
    ZDXSvcCtx *svc = nullptr;
    ZDXSession *ses = nullptr;

    Handles()
    {
        ZDXEnvCreate(&env, ZDX_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void **>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void **>(&srv), ZDX_HTYPE_SERVER, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void **>(&svc), ZDX_HTYPE_SVCCTX, 0, nullptr);
        ZDXHandleAlloc(env, reinterpret_cast<void **>(&ses), ZDX_HTYPE_SESSION, 0, nullptr);
    }
    ~Handles() { ZDXHandleFree(env, ZDX_HTYPE_ENV); }
    Handles(const Handles &) = delete;
    Handles &operator=(const Handles &) = delete;

    bool logon(const std::string &db)
    {
        if (ZDXServerAttach(srv, err, db.c_str(), static_cast<int32_t>(db.size()), 0) != ZDX_SUCCESS)
            return false;
        ZDXAttrSet(svc, ZDX_HTYPE_SVCCTX, srv, 0, ZDX_ATTR_SERVER, err);
        ZDXAttrSet(ses, ZDX_HTYPE_SESSION, const_cast<char *>("/"), 1, ZDX_ATTR_USERNAME, err);
        ZDXAttrSet(svc, ZDX_HTYPE_SVCCTX, ses, 0, ZDX_ATTR_SESSION, err);
        return ZDXSessionBegin(svc, err, ses, ZDX_CRED_EXT, ZDX_SYSDBA) == ZDX_SUCCESS;
    }

    // Runs the text under the watchdog.
    void run(const std::string &sql)
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            while (!cv.wait_for(lock, std::chrono::seconds(1), [&] { return done; }))
                ZDXBreak(svc, err);
        });
        runStatement(sql);
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
    }

    // Runs the text; a query's rows (at most a few) are fetched as text.
    void runStatement(const std::string &sql)
    {
        ZDXStmt *st = nullptr;
        if (ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0,
                            ZDX_NTV_SYNTAX, 0) != ZDX_SUCCESS)
            return;
        uint16_t type = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &type, nullptr, ZDX_ATTR_STMT_TYPE, err);
        int32_t rc = ZDXStmtExecute(svc, st, err, type == 1 ? 0 : 1, 0, nullptr, nullptr, 0);
        if (type == 1 && rc == ZDX_SUCCESS) {
            uint32_t n = 0;
            ZDXAttrGet(st, ZDX_HTYPE_STMT, &n, nullptr, ZDX_ATTR_PARAM_COUNT, err);
            n = n < 16 ? n : 16;
            std::vector<std::vector<char>> bufs(n, std::vector<char>(4001));
            std::vector<int16_t> ind(n);
            std::vector<uint32_t> len(n);
            for (uint32_t i = 0; i < n; ++i) {
                ZDXDefine *df = nullptr;
                ZDXDefineByPos2(st, &df, err, i + 1, bufs[i].data(), 4001, ZDX_EXT_STRING, &ind[i], &len[i], nullptr,
                                0);
            }
            for (int row = 0; row < 50 && ZDXStmtFetch2(st, err, 1, ZDX_FETCH_NEXT, 0, 0) == ZDX_SUCCESS; ++row) {
            }
        }
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        ZDXTransRollback(svc, err, 0);
    }
};

const std::string &templateDir()
{
    static const std::string dir = [] {
        std::string home = fuzzsupport::privateHome();
        zeng::Diag d;
        zeng::createDatabase("template", {}, d);
        Handles h;
        if (h.logon("template")) {
            h.run("CREATE TABLE staff (id NUMBER(6) PRIMARY KEY, name VARCHAR2(20) NOT NULL, pay NUMBER(8,2), "
                  "hired DATE, note CLOB)");
            h.run("INSERT INTO staff VALUES (1, 'Ada', 1200.5, DATE '2020-01-31', 'first')");
            h.run("INSERT INTO staff VALUES (2, 'Bo', NULL, NULL, NULL)");
            h.run("COMMIT");
        }
        return home + "/dbs/template";
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string sql = std::string(FUZZ_PREFIX) + fuzzsupport::textOf(data, size);
    namespace fs = std::filesystem;
    const std::string &from = templateDir();
    std::string work = fuzzsupport::privateHome() + "/dbs/work";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::copy(from, work, fs::copy_options::recursive, ec);
    if (ec)
        return 0;
    {
        Handles h;
        if (h.logon("work"))
            h.run(sql);
    }
    fs::remove_all(work, ec);
    return 0;
}
