/*
** Argument and result helpers and the function-table registration shared
** by the files that register the engine's SQL functions (functions.cpp,
** datefn.cpp).  The empty text is NULL in the dialect, so every function
** reads its arguments and sets its results through these rather than
** through SQLite's calls directly.
*/
#pragma once

#include <sqlite3.h>

#include <span>
#include <string>
#include <string_view>

#include "engine/diag.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"

namespace zeng::sqlfn {

// The session a function was registered for.
inline Session& sessionOf(sqlite3_context* c) { return *static_cast<Session*>(sqlite3_user_data(c)); }

inline std::string_view textOf(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    if (!p) return {};
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))};
}

// NULL or the empty text.
inline bool isNull(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// A text result; the empty text becomes NULL.
inline void resultText(sqlite3_context* c, std::string_view t, unsigned subtype = 0) {
    if (t.empty()) {
        sqlite3_result_null(c);
        return;
    }
    sqlite3_result_text(c, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    if (subtype) sqlite3_result_subtype(c, subtype);
}

// Fails the statement with the engine's message for code.
inline void resultError(sqlite3_context* c, int32_t code, std::string_view detail = {}) {
    Diag d;
    if (detail.empty())
        raise(d, code);
    else
        raise(d, code, detail);
    std::string msg = formatRecord(d.records.front());
    sqlite3_result_error(c, msg.c_str(), static_cast<int>(msg.size()));
}

// ASCII case-insensitive equality of words (format units, parameter names).
inline bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// One row of a file's table of SQL functions.
struct FunctionEntry {
    const char* name;
    int args;   // -1: any number
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

inline bool inFunctionTable(std::span<const FunctionEntry> table, std::string_view name) {
    for (const auto& f : table)
        if (iequal(name, f.name)) return true;
    return false;
}

// Registers every function of the table on the session's connection, with
// the session as its user data.
inline int registerFunctionTable(Session& s, std::span<const FunctionEntry> table, Diag& d) {
    for (const auto& f : table) {
        // Innocuous: the functions may appear in views and defaults.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        int rc = sqlite3_create_function_v2(s.conn.get(), f.name, f.args, flags, &s, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    }
    return kOk;
}

}  // namespace zeng::sqlfn
