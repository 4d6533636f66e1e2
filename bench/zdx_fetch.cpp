// Fetch rate of the ZDX calls against a plain SQLite loop doing the same work.
//
// Builds a database with one table of five columns and a million rows in a
// temporary ZENDAL_HOME, then reads every row in rounds that alternate
// between two roads over the same schema file:
//   - the call interface: prepare, execute, five defines, array fetches of
//     100 rows;
//   - sqlite3_step on a connection set up as the engine sets up its own (no
//     mutex, the same busy timeout, progress handler and connection flags,
//     the journal mode and page cache the file gives both), delivering each
//     value as the call interface does: the id as a 64-bit integer, the name
//     and the note as NUL-terminated text with indicator and length, the
//     amount as the number image, the date as text in the session's date
//     format, a NULL as indicator -1.
// Both roads fold every delivered value into a checksum, which must agree.
// Prints each round, the median rate of each road and their ratio.
// Usage: bench_zdx_fetch [rows [rounds]]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database.h"
#include "engine/numeric.h"
#include "engine/privileges.h"
#include "engine/session.h"
#include "platform/date/date.h"
#include "platform/number/number.h"
#include "platform/zdx/zdx.h"

namespace {

constexpr const char* kPassword = "bench-pw";   // a throw-away database
// Sizes the slots in Batch, the array fetch and the point where the plain loop folds. The checksum
// runs row by row, so changing it alters the speed but not the checksum.
constexpr uint32_t kBatch = 100;
constexpr int kColumns = 5;
// Slot widths in bytes with the NUL included: 30 + 1 for the name, 40 + 1 for the note, and 19 + 1
// for a date such as 2024-01-15 12:00:00.
constexpr size_t kNameSize = 31, kCreatedSize = 20, kNoteSize = 41;

// The steady clock never steps back, so a change of the system time cannot distort a round.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ZDX_NO_DATA passes as success because a fetch loop ends with it. The text and code start out
// empty and zero, so the message prints even when no error record is found.
bool check(int32_t rc, ZDXError* err, const char* what) {
    if (rc == ZDX_SUCCESS || rc == ZDX_NO_DATA) return true;
    char text[512] = "";
    int32_t code = 0;
    ZDXErrorGet(err, 1, nullptr, &code, text, sizeof text, ZDX_HTYPE_ERROR);
    std::fprintf(stderr, "%s failed (%d): %s\n", what, rc, text);
    return false;
}

// One batch of delivered rows, column by column, as the defines receive them.
struct Batch {
    // Arrays by column, then row: each define takes the start of one array and the width of one
    // slot. new leaves the slots uninitialised, so only rows known to be delivered may be read.
    int64_t id[kBatch];
    char name[kBatch][kNameSize];
    ZDXNumber amount[kBatch];
    char created[kBatch][kCreatedSize];
    char note[kBatch][kNoteSize];
    int16_t ind[kColumns][kBatch];
    uint32_t len[kColumns][kBatch];
};

// FNV-1a over every delivered value: its indicator, and for a value that
// is not NULL its length and bytes.
struct Checksum {
    uint64_t h = 14695981039346656037ULL;
    // The result depends on the order of the bytes. The two roads must therefore deliver the rows
    // in the same order, not just the same set of rows.
    void add(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    // Indicator and length go in ahead of the bytes, so "ab","c" and "a","bc" give different sums.
    // A NULL stops after its indicator, because its slot may still hold bytes of an earlier batch.
    // A truncated value also contributes its original length through the indicator.
    void value(int16_t ind, uint32_t len, const void* p) {
        add(&ind, sizeof ind);
        if (ind == -1) return;
        add(&len, sizeof len);
        add(p, len);
    }
    void rows(const Batch& b, uint32_t count) {
        for (uint32_t r = 0; r < count; ++r) {
            value(b.ind[0][r], b.len[0][r], &b.id[r]);
            value(b.ind[1][r], b.len[1][r], b.name[r]);
            // Only the bytes the length covers count, so leftovers behind a short number image do
            // no harm.
            value(b.ind[2][r], b.len[2][r], b.amount[r].bytes);
            value(b.ind[3][r], b.len[3][r], b.created[r]);
            value(b.ind[4][r], b.len[4][r], b.note[r]);
        }
    }
};

struct Round {
    // Stays -1 when a road fails; main compares it with the expected count and stops there.
    long rows = -1;
    double elapsed = 0;
    uint64_t checksum = 0;
};

// Logs on afresh for each round and keeps logon and logoff out of the time. The clock covers
// prepare, defines, fetches and release, the same span the plain loop measures.
Round fetchThroughZdx(const std::string& sql) {
    Round out;
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    if (!check(ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "bench", 5),
               err, "logon")) {
        ZDXHandleFree(env, ZDX_HTYPE_ENV);
        return out;
    }
    auto* b = new Batch;
    Checksum sum;
    auto start = std::chrono::steady_clock::now();
    ZDXStmt* st = nullptr;
    if (check(ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0, 1, 0), err,
              "prepare") &&
        check(ZDXStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), err, "execute")) {
        // Positions count from 1 while the arrays in Batch count from 0, so position 3 goes with
        // ind[2] and len[2]. The defines are made once and serve every fetch; the handle in d is
        // not needed afterwards.
        ZDXDefine* d = nullptr;
        ZDXDefineByPos2(st, &d, err, 1, b->id, 8, ZDX_EXT_INTEGER, b->ind[0], b->len[0], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 2, b->name, kNameSize, ZDX_EXT_STRING, b->ind[1], b->len[1], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 3, b->amount, sizeof(ZDXNumber), ZDX_EXT_NUMBER, b->ind[2], b->len[2], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 4, b->created, kCreatedSize, ZDX_EXT_STRING, b->ind[3], b->len[3], nullptr, 0);
        ZDXDefineByPos2(st, &d, err, 5, b->note, kNoteSize, ZDX_EXT_STRING, b->ind[4], b->len[4], nullptr, 0);
        int32_t rc;
        do {
            rc = ZDXStmtFetch2(st, err, kBatch, ZDX_FETCH_NEXT, 0, 0);
            // The last fetch can return ZDX_NO_DATA and still bring rows: 250 rows may arrive as
            // 100, 100 and 50. The count is therefore read on that code too, and folded before the
            // loop tests rc. After an error it stays 0, so old slots are not folded again.
            uint32_t got = 0;
            if (rc == ZDX_SUCCESS || rc == ZDX_NO_DATA) ZDXAttrGet(st, ZDX_HTYPE_STMT, &got, nullptr, ZDX_ATTR_ROWS_FETCHED, err);
            sum.rows(*b, got);
        } while (rc == ZDX_SUCCESS);
        uint64_t count = 0;
        ZDXAttrGet(st, ZDX_HTYPE_STMT, &count, nullptr, ZDX_ATTR_UB8_ROW_COUNT, err);
        // The loop also ends on an error, so the total is taken only when the last code was
        // success or no data.
        if (check(rc, err, "fetch")) out.rows = static_cast<long>(count);
        ZDXStmtRelease(st, err, nullptr, 0, 0);
    }
    out.elapsed = seconds(start);
    out.checksum = sum.h;
    // The defines point into the batch, so it is freed only after the statement has been released.
    delete b;
    ZDXLogoff(svc, err);
    ZDXHandleFree(env, ZDX_HTYPE_ENV);
    return out;
}

// --- the plain loop -----------------------------------------------------------
// Each value goes through the same number and date services, into the same
// kind of slot, with the same NULL, empty-text and truncation rules as the
// engine's conversion for a define.

std::atomic<bool> breakRequested{false};
// A nonzero return would make SQLite interrupt the statement. The flag stays false here, so the
// loop just bears the cost of the polling.
int progress(void*) { return breakRequested.load(std::memory_order_relaxed) ? 1 : 0; }

// Empty text and empty blobs count as NULL. The type is asked first, before any call that could
// convert the value, and the byte count only for text and blobs, since asking it of a number would
// turn the number into text.
bool isNull(sqlite3_stmt* s, int c) {
    int t = sqlite3_column_type(s, c);
    return t == SQLITE_NULL || ((t == SQLITE_TEXT || t == SQLITE_BLOB) && sqlite3_column_bytes(s, c) == 0);
}

// Text into a NUL-terminated slot of `cap` bytes, never cut inside a character.
void putText(std::string_view text, char* slot, size_t cap, int16_t& ind, uint32_t& len) {
    // One byte is kept for the NUL, so cap must be at least 1.
    size_t n = std::min(text.size(), cap - 1);
    // text[n] is the first byte left out; while it is a UTF-8 continuation byte the cut lies
    // inside a character and moves back. With cap 5 and the six bytes of "abcéd", n starts at 4 on
    // the second byte of é, goes to 3, and "abc" is stored with length 3 and indicator 6.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
    len = static_cast<uint32_t>(n);
    // A cut value reports its full length, capped at 32767 to fit the 16-bit indicator; a whole
    // one reports 0.
    ind = n < text.size() ? static_cast<int16_t>(std::min<size_t>(text.size(), 32767)) : 0;
}

void textColumn(sqlite3_stmt* s, int c, char* slot, size_t cap, int16_t& ind, uint32_t& len) {
    if (isNull(s, c)) {
        slot[0] = '\0';
        ind = -1;
        len = 0;
        return;
    }
    // The text is fetched before its byte count, so that the count belongs to the converted text.
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    putText(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(s, c))), slot, cap, ind, len);
}

void numberColumn(sqlite3_stmt* s, int c, ZDXNumber& slot, int16_t& ind, uint32_t& len) {
    // The slot starts as NULL and becomes a value only at the end, so a value that cannot be
    // converted is delivered as NULL as well.
    ind = -1;
    len = 0;
    if (isNull(s, c)) return;
    znum::Number n;
    znum::Status st;
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER: st = znum::numFromInt(sqlite3_column_int64(s, c), n); break;
    case SQLITE_FLOAT: st = znum::numFromDouble(sqlite3_column_double(s, c), n); break;
    case SQLITE_BLOB:   // the engine's stored NUMBER
        st = zeng::numberFromKey(sqlite3_column_blob(s, c), static_cast<size_t>(sqlite3_column_bytes(s, c)), n)
                 ? znum::Status::ok
                 : znum::Status::badNumber;
        break;
    // NULL has been ruled out above, so this is text.
    default:
        st = znum::numFromText(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                static_cast<size_t>(sqlite3_column_bytes(s, c))),
                               n);
    }
    // The image varies in length; its size becomes the delivered length and so decides how much
    // the checksum reads.
    size_t size = 0;
    if (st != znum::Status::ok || znum::numToImage(n, slot.bytes, sizeof slot.bytes, &size) != znum::Status::ok) return;
    ind = 0;
    len = static_cast<uint32_t>(size);
}

void dateColumn(sqlite3_stmt* s, int c, const zdate::DateModel& model, char* slot, size_t cap, int16_t& ind,
                uint32_t& len) {
    if (isNull(s, c)) {
        slot[0] = '\0';
        ind = -1;
        len = 0;
        return;
    }
    std::string_view iso(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                         static_cast<size_t>(sqlite3_column_bytes(s, c)));
    zdate::DateTime v;
    char text[256];
    size_t n = 0;
    // Text that does not parse as a date, or cannot be formatted, is delivered as it is stored.
    if (zdate::dateFromIso(iso, v) == zdate::Status::ok &&
        zdate::dateFormat(model, v, text, sizeof text, &n) == zdate::Status::ok)
        putText(std::string_view(text, n), slot, cap, ind, len);
    else
        putText(iso, slot, cap, ind, len);
}

Round fetchThroughSqlite(const std::string& file, const std::string& sql, const zdate::DateModel& dateModel) {
    Round out;
    sqlite3* db = nullptr;
    // Without the create flag a missing schema file is an error instead of a new, empty database.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when the open fails, and it still has to be
        // closed.
        sqlite3_close(db);
        return out;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, zeng::kBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_progress_handler(db, 1000, progress, nullptr);
    // The journal mode is stored in the file, but foreign_keys belongs to the connection and has
    // to be set on each new one.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    auto* b = new Batch;
    Checksum sum;
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* s = nullptr;
    long rows = 0;
    // A failed prepare leaves s null and rc different from SQLITE_DONE, so it reaches the error
    // branch below without entering the loop.
    int rc = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc == SQLITE_OK) {
        uint32_t r = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            b->ind[0][r] = -1;
            b->len[0][r] = 0;
            if (!isNull(s, 0)) {
                znum::Number key;
                int64_t id = 0;
                // A blob holds the number in the engine's key form and is decoded; any other
                // storage class is read as an integer directly.
                if (sqlite3_column_type(s, 0) == SQLITE_BLOB &&
                    zeng::numberFromKey(sqlite3_column_blob(s, 0), static_cast<size_t>(sqlite3_column_bytes(s, 0)), key))
                    znum::numToInt(key, id);
                else
                    id = sqlite3_column_int64(s, 0);
                b->id[r] = id;
                b->ind[0][r] = 0;
                b->len[0][r] = sizeof b->id[r];
            }
            textColumn(s, 1, b->name[r], kNameSize, b->ind[1][r], b->len[1][r]);
            numberColumn(s, 2, b->amount[r], b->ind[2][r], b->len[2][r]);
            dateColumn(s, 3, dateModel, b->created[r], kCreatedSize, b->ind[3][r], b->len[3][r]);
            textColumn(s, 4, b->note[r], kNoteSize, b->ind[4][r], b->len[4][r]);
            ++rows;
            // A full batch is folded and its slots are used again. The rest follows after the
            // loop: of 250 rows the last 50, and nothing when the count is a multiple of 100.
            if (++r == kBatch) {
                sum.rows(*b, r);
                r = 0;
            }
        }
        sum.rows(*b, r);
    }
    // Catches a failed prepare and a failed step alike. The message is read before finalize and
    // close, while the connection still holds it.
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite loop failed: %s\n", sqlite3_errmsg(db));
        rows = -1;
    }
    sqlite3_finalize(s);
    out.elapsed = seconds(start);
    out.rows = rows;
    out.checksum = sum.h;
    delete b;
    sqlite3_close(db);
    return out;
}

// Takes a copy, so the sort leaves the caller's order alone. An even count averages the middle
// two: 0.1, 0.2, 0.3 and 0.4 give 0.25. The vector must not be empty, which main ensures by
// refusing fewer than one round.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Returns 2 for bad arguments, 1 when a step fails or the roads disagree, and 0 when all rounds
// match.
int main(int argc, char** argv) {
    // atol and atoi give 0 for text that is not a number, which the check below rejects.
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (rows < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_zdx_fetch [rows [rounds]]\n");
        return 2;
    }
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/zdx-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    std::string home = pattern;
    ::setenv("ZENDAL_HOME", home.c_str(), 1);
    // Has to be called before each return from here on. The error code form keeps a failed removal
    // from throwing.
    auto cleanup = [&] {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    };
    zeng::Diag d;
    std::unique_ptr<zeng::Database> db;
    if (zeng::createDatabase("bench", {}, d) != zeng::kOk || zeng::openDatabase("bench", db, d) != zeng::kOk ||
        zeng::createUser(*db, "tester", kPassword, zeng::priv::kUsualUser, d) != zeng::kOk) {
        std::fprintf(stderr, "cannot create the database: %s\n", d.empty() ? "" : d.records[0].text.c_str());
        cleanup();
        return 1;
    }
    // From here on the database is reached only through the two roads being compared.
    db.reset();

    // The table, filled in one statement through the call interface; the
    // dates vary over nine days, every tenth note is NULL.
    ZDXEnv* env = nullptr;
    ZDXError* err = nullptr;
    ZDXSvcCtx* svc = nullptr;
    ZDXEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ZDXHandleAlloc(env, reinterpret_cast<void**>(&err), ZDX_HTYPE_ERROR, 0, nullptr);
    if (!check(ZDXLogon(env, err, &svc, "tester", 6, kPassword, static_cast<uint32_t>(std::strlen(kPassword)), "bench", 5),
               err, "logon")) {
        cleanup();
        return 1;
    }
    // Commits on success, so the rows are visible to the separate connections opened later. The
    // statement is released whether or not it ran.
    auto run = [&](const std::string& sql) {
        ZDXStmt* st = nullptr;
        bool ok = check(ZDXStmtPrepare2(svc, &st, err, sql.c_str(), static_cast<uint32_t>(sql.size()), nullptr, 0, 1, 0),
                        err, "prepare") &&
                  check(ZDXStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, ZDX_COMMIT_ON_SUCCESS), err, sql.c_str());
        ZDXStmtRelease(st, err, nullptr, 0, 0);
        return ok;
    };
    auto fillStart = std::chrono::steady_clock::now();
    // Row 13 becomes 'name 13', 16.25, '2024-01-15 12:00:00' (13 mod 9 is 4, plus 1) and 'note for
    // row 13'; row 20 has a NULL note. A multiple of 1.25 has at most two decimals, so
    // NUMBER(10,2) keeps it exactly.
    bool filled =
        run("CREATE TABLE t (id NUMBER(10) NOT NULL, name VARCHAR2(30), amount NUMBER(10,2), created DATE, "
            "note VARCHAR2(40))") &&
        run("INSERT INTO t WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(rows) +
            ") SELECT i, 'name ' || i, i * 1.25, '2024-01-1' || (MOD(i, 9) + 1) || ' 12:00:00', "
            "CASE WHEN MOD(i, 10) = 0 THEN NULL ELSE 'note for row ' || i END FROM n");
    ZDXLogoff(svc, err);
    ZDXHandleFree(env, ZDX_HTYPE_ENV);
    if (!filled) {
        cleanup();
        return 1;
    }
    std::printf("filled %ld rows in %.2f s\n", rows, seconds(fillStart));

    zdate::DateModel dateModel;
    // Compiled once, outside the timed part. It must be the format the ZDX session uses, or the
    // date texts and with them the checksums would differ.
    if (zdate::dateCompileFormat(zeng::kDefaultDateFormat, dateModel) != zdate::Status::ok) {
        cleanup();
        return 1;
    }
    const std::string file = home + "/dbs/bench/TESTER.zdb";
    std::vector<double> zdxTimes, sqliteTimes;
    uint64_t expected = 0;
    for (int i = 0; i < rounds; ++i) {
        // Both queries must name the columns in the same order, because Batch and the checksum go
        // by position.
        Round z = fetchThroughZdx("SELECT id, name, amount, created, note FROM t");
        Round q = fetchThroughSqlite(file, "SELECT ID, NAME, AMOUNT, CREATED, NOTE FROM T", dateModel);
        // Tested before the checksums, so a road that failed shows up as a count of -1 and not as
        // differing values.
        if (z.rows != rows || q.rows != rows) {
            std::fprintf(stderr, "row counts differ: zdx %ld, sqlite %ld, expected %ld\n", z.rows, q.rows, rows);
            cleanup();
            return 1;
        }
        // The first ZDX round sets the reference; the later rounds and every SQLite round must
        // reproduce it.
        if (i == 0) expected = z.checksum;
        if (z.checksum != expected || q.checksum != expected) {
            std::fprintf(stderr, "the values differ: checksum zdx %016llx, sqlite %016llx\n",
                         static_cast<unsigned long long>(z.checksum), static_cast<unsigned long long>(q.checksum));
            cleanup();
            return 1;
        }
        std::printf("round %d: ZDX %.3f s, SQLite %.3f s\n", i + 1, z.elapsed, q.elapsed);
        zdxTimes.push_back(z.elapsed);
        sqliteTimes.push_back(q.elapsed);
    }
    // The median keeps a single disturbed round from moving the result. A ratio above 1 means ZDX
    // is slower: 1.2 s against 0.8 s prints 1.50.
    double zdxTime = median(zdxTimes), sqliteTime = median(sqliteTimes);
    std::printf("values agree on both roads (checksum %016llx)\n", static_cast<unsigned long long>(expected));
    std::printf("ZDX fetch, batches of %u:   %ld rows, median %.3f s, %.0f rows/s\n", kBatch, rows, zdxTime,
                rows / zdxTime);
    std::printf("SQLite loop, same delivery: %ld rows, median %.3f s, %.0f rows/s\n", rows, sqliteTime,
                rows / sqliteTime);
    std::printf("ratio: the ZDX road takes %.2f times as long\n", zdxTime / sqliteTime);
    cleanup();
    return 0;
}
