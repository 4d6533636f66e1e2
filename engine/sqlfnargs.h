/*
** Argument and result helpers and the function-table registration shared
** by the files that register the engine's SQL functions (functions.cpp,
** datefn.cpp).  The empty text is NULL in the dialect, so every function
** reads its arguments and sets its results through these rather than
** through SQLite's calls directly.
**
** Every function the engine gives SQLite is registered through
** createFunction, whose callbacks catch whatever C++ exception the
** function lets out: an exception must never unwind through SQLite's
** frames (C code, which it would leave half-way through a statement).
** Memory running out is the statement's ZDL-04030, anything else its
** ZDL-00600.
*/
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "engine/codes.h"
#include "engine/diag.h"
#include "engine/session.h"
#include "engine/sqlite_util.h"

namespace zeng::sqlfn {

using ScalarFn = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalFn = void (*)(sqlite3_context*);

// What a function registered through createFunction hands SQLite: its own
// user data and callbacks, called from the guarded ones below.
struct Callbacks {
    void* data = nullptr;               // the function's user data
    void (*destroy)(void*) = nullptr;   // frees `data` with the function
    ScalarFn scalar = nullptr;          // a scalar function, or
    ScalarFn step = nullptr;            // an aggregate (a window function with
    FinalFn final = nullptr;            // `value` and `inverse`)
    FinalFn value = nullptr;
    ScalarFn inverse = nullptr;
};

// The user data a function was registered with.
inline void* userDataOf(sqlite3_context* c) { return static_cast<Callbacks*>(sqlite3_user_data(c))->data; }

// The session a function was registered for.
inline Session& sessionOf(sqlite3_context* c) { return *static_cast<Session*>(userDataOf(c)); }

// Fails the call with code's text and `detail`, allocating nothing: it
// answers memory that ran out too.
inline void failCall(sqlite3_context* c, int32_t code, const char* detail) noexcept {
    char msg[256];
    std::string_view text = standardText(code);
    auto mark = text.find("%s");
    int number = static_cast<int>(code);
    if (mark == std::string_view::npos)
        std::snprintf(msg, sizeof msg, "ZDL-%05d: %.*s", number, static_cast<int>(text.size()), text.data());
    else
        std::snprintf(msg, sizeof msg, "ZDL-%05d: %.*s%s%.*s", number, static_cast<int>(mark), text.data(),
                      detail ? detail : "", static_cast<int>(text.size() - mark - 2), text.data() + mark + 2);
    sqlite3_result_error(c, msg, -1);
}

template <class Call>
void guarded(sqlite3_context* c, Call&& call) noexcept {
    try {
        call();
    } catch (const std::bad_alloc&) {
        failCall(c, code::kOutOfMemory, nullptr);
    } catch (const std::exception& e) {
        failCall(c, code::kInternal, e.what());
    } catch (...) {
        failCall(c, code::kInternal, "an unexpected condition in a function");
    }
}

inline Callbacks& callbacksOf(sqlite3_context* c) { return *static_cast<Callbacks*>(sqlite3_user_data(c)); }
inline void guardedScalar(sqlite3_context* c, int n, sqlite3_value** v) noexcept {
    guarded(c, [&] { callbacksOf(c).scalar(c, n, v); });
}
inline void guardedStep(sqlite3_context* c, int n, sqlite3_value** v) noexcept {
    guarded(c, [&] { callbacksOf(c).step(c, n, v); });
}
inline void guardedInverse(sqlite3_context* c, int n, sqlite3_value** v) noexcept {
    guarded(c, [&] { callbacksOf(c).inverse(c, n, v); });
}
inline void guardedFinal(sqlite3_context* c) noexcept {
    guarded(c, [&] { callbacksOf(c).final(c); });
}
inline void guardedValue(sqlite3_context* c) noexcept {
    guarded(c, [&] { callbacksOf(c).value(c); });
}
inline void releaseCallbacks(void* p) noexcept {
    auto* cb = static_cast<Callbacks*>(p);
    if (cb->destroy) cb->destroy(cb->data);
    delete cb;
}

// Registers `cb` as function `name` of `args` arguments (-1: any); an
// SQLite status.  `cb.data` is released (cb.destroy) on failure too.
inline int createFunction(sqlite3* db, const char* name, int args, int flags, const Callbacks& cb) noexcept {
    auto* owned = new (std::nothrow) Callbacks(cb);
    if (!owned) {
        if (cb.destroy) cb.destroy(cb.data);
        return SQLITE_NOMEM;
    }
    if (cb.step)
        return sqlite3_create_window_function(db, name, args, flags, owned, guardedStep, guardedFinal,
                                              cb.value ? guardedValue : nullptr, cb.inverse ? guardedInverse : nullptr,
                                              releaseCallbacks);
    return sqlite3_create_function_v2(db, name, args, flags, owned, guardedScalar, nullptr, nullptr, releaseCallbacks);
}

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
    int args;   // -1: any number, at least minArgs
    bool deterministic;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    int minArgs = 0;
};

inline bool inFunctionTable(std::span<const FunctionEntry> table, std::string_view name) {
    for (const auto& f : table)
        if (iequal(name, f.name)) return true;
    return false;
}

// Whether a row of the table for function `name` takes `count` arguments;
// unknown when the table has no row for that name.
enum class Arity : uint8_t { unknown, takes, refuses };
inline Arity arityIn(std::span<const FunctionEntry> table, std::string_view name, size_t count) {
    Arity a = Arity::unknown;
    for (const auto& f : table) {
        if (!iequal(name, f.name)) continue;
        bool fits = f.args < 0 ? count >= static_cast<size_t>(f.minArgs) : count == static_cast<size_t>(f.args);
        if (fits) return Arity::takes;
        a = Arity::refuses;
    }
    return a;
}

// Registers every function of the table on the session's connection, with
// the session as its user data.
inline int registerFunctionTable(Session& s, std::span<const FunctionEntry> table, Diag& d) {
    for (const auto& f : table) {
        // Innocuous: the functions may appear in views and defaults.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        Callbacks cb;
        cb.data = &s;
        cb.scalar = f.fn;
        int rc = createFunction(s.conn.get(), f.name, f.args, flags, cb);
        if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc);
    }
    return kOk;
}

}  // namespace zeng::sqlfn
