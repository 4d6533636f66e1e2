// Memory running out inside the engine: in a SQL function that SQLite
// called, while rows are read, inside a Kavel block.  Each is the server's
// ZDL-04030 for the statement, and the session goes on.  No C++ exception
// crosses SQLite's frames or leaves the engine.
//
// This program's operator new fails, while a test arms it, every request
// larger than a given size: memory that runs out where the engine asks for
// a large block, as a process under a small address-space limit does.
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/sqlfnargs.h"
#include "zdx_test_support.h"

namespace {

std::atomic<size_t> gLargestRequest{SIZE_MAX};

void* allocate(size_t n) {
    if (n > gLargestRequest.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(size_t n, std::align_val_t a) {
    if (n > gLargestRequest.load(std::memory_order_relaxed)) throw std::bad_alloc();
    size_t align = static_cast<size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}

// Requests above `bytes` fail while it lives.
class ScarceMemory {
public:
    explicit ScarceMemory(size_t bytes) { gLargestRequest = bytes; }
    ~ScarceMemory() { gLargestRequest = SIZE_MAX; }
    ScarceMemory(const ScarceMemory&) = delete;
    ScarceMemory& operator=(const ScarceMemory&) = delete;
};

}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

class ZdxMemory : public zdxtest::TesterTest {
protected:
    int32_t answer(const std::string& sql, size_t largest) {
        ZDXStmt* st = c.prepare(sql);
        int32_t rc = ZDX_SUCCESS;
        {
            ScarceMemory scarce(largest);
            bool query = sql.rfind("SELECT", 0) == 0;
            rc = ZDXStmtExecute(c.svc, st, c.err, query ? 0 : 1, 0, nullptr, nullptr, 0);
            while (rc == ZDX_SUCCESS && query) rc = ZDXStmtFetch2(st, c.err, 1, ZDX_FETCH_NEXT, 0, 0);
        }
        ZDXStmtRelease(st, nullptr, nullptr, 0, 0);
        return rc == ZDX_ERROR ? c.code() : 0;
    }
};

TEST_F(ZdxMemory, RunningOutIsTheStatementsErrorAndTheSessionGoesOn) {
    ASSERT_EQ(c.exec("CREATE TABLE notes (body VARCHAR2(32767))"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO notes VALUES (RPAD('n', 32767, 'n'))"), ZDX_SUCCESS) << c.text();
    struct Case {
        const char* where;
        const char* sql;
    } cases[] = {
        // A function of the engine that SQLite called builds a large text.
        {"in a SQL function", "SELECT RPAD('x', 32767, 'y') FROM dual"},
        // The row is read ahead (its item's size is not declared) and copied.
        {"reading a row", "SELECT SUBSTR(body, 1) FROM notes"},
        {"in a DML statement", "INSERT INTO notes SELECT REPLACE(body, 'n', 'm') FROM notes"},
        // The block's text doubles until memory runs out (in the statements
        // that join it), or the block pads a value of its own.
        {"in a block's statement", "DECLARE t CLOB := 'z'; BEGIN FOR i IN 1..16 LOOP t := t || t; END LOOP; END;"},
        {"in a block", "DECLARE t CHAR(32767); BEGIN t := 'z'; END;"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(answer(k.sql, 16384), 4030) << k.where << ": " << c.text();
        EXPECT_EQ(c.text().rfind("ZDL-04030: out of engine memory", 0), 0u) << k.where << ": " << c.text();
        EXPECT_EQ(c.scalar("SELECT COUNT(*) || ':' || LENGTH(MAX(body)) FROM notes"), "1:32767") << k.where;
    }
    // With memory again, the same statements run.
    EXPECT_EQ(answer(cases[0].sql, SIZE_MAX), 0) << c.text();
    EXPECT_EQ(answer(cases[3].sql, SIZE_MAX), 0) << c.text();
}

// A block's changes are undone when memory runs out in it, as for any of
// its errors; the transaction before it stays.
TEST_F(ZdxMemory, ABlockThatRunsOutIsUndone) {
    ASSERT_EQ(c.exec("CREATE TABLE kept (n NUMBER)"), ZDX_SUCCESS) << c.text();
    ASSERT_EQ(c.exec("INSERT INTO kept VALUES (1)"), ZDX_SUCCESS) << c.text();
    for (const char* grows : {"FOR i IN 1..16 LOOP t := t || t; END LOOP;", "p := 'z';"}) {
        EXPECT_EQ(answer(std::string("DECLARE t CLOB := 'z'; p CHAR(32767); BEGIN INSERT INTO kept VALUES (2); ") + grows +
                             " END;",
                         16384),
                  4030)
            << grows << ": " << c.text();
        EXPECT_EQ(c.scalar("SELECT COUNT(*) || '/' || SUM(n) FROM kept"), "1/1") << grows;
    }
}

// The registration every engine function goes through turns what a
// function throws into the statement's error.
void throwsBadAlloc(sqlite3_context*, int, sqlite3_value**) { throw std::bad_alloc(); }
void throwsOther(sqlite3_context*, int, sqlite3_value**) { throw std::runtime_error("broken"); }
void stepThrows(sqlite3_context*, int, sqlite3_value**) { throw std::bad_alloc(); }
void finalOk(sqlite3_context* c) { sqlite3_result_int(c, 1); }

TEST(GuardedFunctions, AnExceptionBecomesTheStatementsError) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    zeng::sqlfn::Callbacks a, b, agg;
    a.scalar = throwsBadAlloc;
    b.scalar = throwsOther;
    agg.step = stepThrows;
    agg.final = finalOk;
    ASSERT_EQ(zeng::sqlfn::createFunction(db, "F_MEMORY", 0, SQLITE_UTF8, a), SQLITE_OK);
    ASSERT_EQ(zeng::sqlfn::createFunction(db, "F_OTHER", 0, SQLITE_UTF8, b), SQLITE_OK);
    ASSERT_EQ(zeng::sqlfn::createFunction(db, "F_AGG", 1, SQLITE_UTF8, agg), SQLITE_OK);
    struct Case {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELECT F_MEMORY()", "ZDL-04030: out of engine memory"},
        {"SELECT F_OTHER()", "ZDL-00600: internal error code, arguments: [broken]"},
        {"SELECT F_AGG(1)", "ZDL-04030: out of engine memory"},
    };
    for (const auto& k : cases) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, k.sql, nullptr, nullptr, &error), SQLITE_ERROR) << k.sql;
        EXPECT_STREQ(error ? error : "", k.message) << k.sql;
        sqlite3_free(error);
        EXPECT_EQ(sqlite3_exec(db, "SELECT 1", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

}  // namespace
