// The packages the client calls: DBMS_OUTPUT (the session's line buffer,
// read back by GET_LINE and by GET_LINES into an array bind),
// DBMS_APPLICATION_INFO (module, action and client information, shown in
// V$SESSION) and DBMS_SQL.RETURN_RESULT (a cursor handed to the client as
// an implicit result of the statement).
#include <cmath>

#include "engine/codes.h"
#include "engine/kavel/kvlexec.h"
#include "engine/session.h"
#include "engine/statement.h"

namespace zeng::kavel {
namespace {

// One row per callable procedure. The row carries the argument rules, and callBuiltin carries the
// behaviour.
struct Builtin {
    const char* pkg;
    const char* proc;
    // Unused entries stay null, and callBuiltin counts up to the first null to learn how many
    // parameters there are. A fourth parameter needs a larger array and a higher bound in that
    // loop.
    const char* params[3];   // parameter names, for named arguments
    // Counts from the left, so optional parameters have to come last.
    int required;
};

// A new row also needs its own branch in callBuiltin, because the last procedure of each package
// is reached by falling through: an unhandled DBMS_OUTPUT row would run getLines.
constexpr Builtin kBuiltins[] = {
    {"DBMS_OUTPUT", "ENABLE", {"BUFFER_SIZE"}, 0},
    {"DBMS_OUTPUT", "DISABLE", {}, 0},
    {"DBMS_OUTPUT", "PUT", {"A"}, 1},
    {"DBMS_OUTPUT", "PUT_LINE", {"A"}, 1},
    {"DBMS_OUTPUT", "NEW_LINE", {}, 0},
    {"DBMS_OUTPUT", "GET_LINE", {"LINE", "STATUS"}, 2},
    {"DBMS_OUTPUT", "GET_LINES", {"LINES", "NUMLINES"}, 2},
    {"DBMS_APPLICATION_INFO", "SET_MODULE", {"MODULE_NAME", "ACTION_NAME"}, 2},
    {"DBMS_APPLICATION_INFO", "SET_ACTION", {"ACTION_NAME"}, 1},
    {"DBMS_APPLICATION_INFO", "SET_CLIENT_INFO", {"CLIENT_INFO"}, 1},
    {"DBMS_APPLICATION_INFO", "READ_MODULE", {"MODULE_NAME", "ACTION_NAME"}, 2},
    {"DBMS_APPLICATION_INFO", "READ_CLIENT_INFO", {"CLIENT_INFO"}, 1},
    {"DBMS_SQL", "RETURN_RESULT", {"RC", "TO_CLIENT"}, 1},
};

constexpr size_t kModuleBytes = 48, kActionBytes = 32, kClientInfoBytes = 64;
constexpr size_t kLineBytes = 32767;

std::string cut(std::string t, size_t n) {
    if (t.size() > n) t.resize(n);
    return t;
}

// Appends to the unfinished line and, with endLine, moves it to the finished ones. Both limits are
// checked before anything changes, so a rejected call leaves the buffer as it was. While output is
// disabled the text is dropped and the call still succeeds.
int addText(Interp& in, const std::string& text, bool endLine, Diag& d) {
    State& k = in.ks;
    if (!k.outputEnabled) return kOk;
    // The limit covers the whole line, however many PUT calls built it: with 32000 bytes pending,
    // 767 more fit and 768 fail.
    if (k.partial.size() + text.size() > kLineBytes)
        return raise(d, kOutputOverflow, "output line longer than " + std::to_string(kLineBytes) + " bytes");
    // An outputLimit of 0 means no limit. Only text is counted, so empty lines cost nothing.
    if (k.outputLimit && k.outputBytes + text.size() > k.outputLimit)
        return raise(d, kOutputOverflow, "output buffer overflow, limit of " + std::to_string(k.outputLimit) + " bytes");
    k.outputBytes += text.size();
    k.partial += text;
    if (endLine) {
        k.lines.push_back(std::move(k.partial));
        // A moved-from string has unspecified contents, so it is emptied before the next line
        // starts.
        k.partial.clear();
    }
    return kOk;
}

// Takes the next buffered line; false when there is none.
bool takeLine(State& k, std::string& out) {
    if (k.firstLine >= k.lines.size()) return false;
    // Reading advances an index instead of erasing from the front, so the remaining lines need not
    // shift.
    out = std::move(k.lines[k.firstLine++]);
    // The min keeps the unsigned count from wrapping below zero.
    k.outputBytes -= std::min(k.outputBytes, out.size());
    // Slots already read are released only once the last line has been taken.
    if (k.firstLine == k.lines.size()) {
        k.lines.clear();
        k.firstLine = 0;
    }
    return true;
}

// True only when the argument is a single placeholder token; an expression such as :x + 1 is not a
// bind and cannot be written to as one.
bool isBind(const CallArg& a) { return a.r.e == a.r.b + 1 && a.src->kind(a.r.b) == TokenKind::placeholder; }

// The value of an argument: a :bind is read from the outer statement.
int argValue(Interp& in, const CallArg& a, Value& out, Diag& d) {
    if (!isBind(a)) {
        out = a.v;
        return kOk;
    }
    size_t slot = in.bindSlot(*a.src, a.r.b);
    if (slot == SIZE_MAX || !in.binds.get) return raise(d, code::kNotAllBound);
    int rc = in.binds.get(in.binds.ctx, slot, 0, out, d);
    // A bind without a value is reported as an error here, so callers never see kNoData.
    if (rc == kNoData) return raise(d, code::kNotAllBound);
    return rc;
}

int getLines(Interp& in, std::vector<CallArg>& args, Diag& d) {
    Value want;
    if (argValue(in, args[1], want, d) != kOk) return kError;
    // Null asks for no lines, and text is read by its leading number: "12abc" gives 12, "abc"
    // gives 0.
    double n = isNull(want) ? 0 : want.type == SQLITE_TEXT ? std::atof(want.bytes.c_str()) : numberOf(want);
    if (n < 0) n = 0;
    CallArg& lines = args[0];
    if (!isBind(lines)) return raise(d, code::kUnimplemented, "GET_LINES into a local collection");
    size_t slot = in.bindSlot(*lines.src, lines.r.b);
    if (slot == SIZE_MAX) return raise(d, code::kNotAllBound);
    // Without a capacity callback the bind is treated as holding one value.
    uint32_t cap = in.binds.capacity ? in.binds.capacity(in.binds.ctx, slot) : 1;
    if (cap == 0) cap = 1;
    // The minimum is taken in double before the cast, so a request for 1e10 lines into 100
    // elements gives 100 instead of overflowing uint32_t.
    uint32_t limit = static_cast<uint32_t>(std::min<double>(n, cap));
    uint32_t got = 0;
    std::string line;
    // The limit is tested first, so a line that has no room stays in the buffer for the next call.
    while (got < limit && takeLine(in.ks, line)) {
        Value v = textValue(line);
        // Without putElement, a plain put can store the first line only.
        int rc = in.binds.putElement ? in.binds.putElement(in.binds.ctx, slot, got, v, d)
                                     : (got == 0 && in.binds.put ? in.binds.put(in.binds.ctx, slot, v, d)
                                                                 : raise(d, code::kNotAllBound));
        if (rc == kError) return kError;
        ++got;
    }
    if (in.binds.setCount) in.binds.setCount(in.binds.ctx, slot, got);
    // The second argument works both ways: it brought the number wanted and now receives the
    // number delivered, 0 if the buffer was empty.
    return in.assign(args[1], intValue(got), d);
}

}  // namespace

// Has to name the same packages as kBuiltins.
bool isBuiltinPackage(const std::string& pkg) {
    return pkg == "DBMS_OUTPUT" || pkg == "DBMS_APPLICATION_INFO" || pkg == "DBMS_SQL";
}

// Finds the row, sorts the arguments into parameter order, reads the input values, then runs the
// branch for the procedure. The arguments are moved out of args, so the caller can't use them
// afterwards.
int callBuiltin(Interp& in, const std::string& pkg, const std::string& proc, std::vector<CallArg>& args, Diag& d) {
    const Builtin* b = nullptr;
    for (const auto& x : kBuiltins)
        if (pkg == x.pkg && proc == x.proc) b = &x;
    if (!b) return raise(d, kCompileFailed, compileText(302, proc + " is not declared in package " + pkg));
    // Named arguments go to their places.
    size_t nparams = 0;
    while (nparams < 3 && b->params[nparams]) ++nparams;
    std::vector<CallArg> placed(nparams);
    std::vector<bool> given(nparams, false);
    size_t pos = 0;
    for (auto& a : args) {
        size_t at = pos;
        if (!a.name.empty()) {
            // Stands for "not found", so the range check below rejects unknown names as well as
            // surplus positional arguments.
            at = nparams;
            for (size_t k = 0; k < nparams; ++k)
                if (a.name == b->params[k]) at = k;
        } else {
            ++pos;
        }
        if (at >= nparams) return raise(d, kCompileFailed, compileText(306, pkg + "." + proc));
        placed[at] = std::move(a);
        given[at] = true;
    }
    for (int k = 0; k < b->required; ++k)
        if (!given[static_cast<size_t>(k)]) return raise(d, kCompileFailed, compileText(306, pkg + "." + proc));
    State& k = in.ks;
    Value v0, v1;
    // Output arguments are not read here, since a bind that has no value yet would raise an error.
    // GET_LINES reads its count itself, and RETURN_RESULT needs the cursor, not a value.
    if (nparams > 0 && given[0] && proc != "GET_LINE" && proc != "GET_LINES" && proc != "READ_MODULE" &&
        proc != "READ_CLIENT_INFO" && proc != "RETURN_RESULT" && argValue(in, placed[0], v0, d) != kOk)
        return kError;
    if (nparams > 1 && given[1] && proc == "SET_MODULE" && argValue(in, placed[1], v1, d) != kOk) return kError;
    if (pkg == "DBMS_OUTPUT") {
        if (proc == "ENABLE") {
            k.outputEnabled = true;
            // No argument gives 20000, an explicit null removes the limit, and a number is
            // clamped: 500 becomes 2000 and 5000000 becomes 1000000. Lines already buffered are
            // kept.
            if (!given[0]) k.outputLimit = 20000;
            else if (isNull(v0)) k.outputLimit = 0;
            else {
                double n = v0.type == SQLITE_TEXT ? std::atof(v0.bytes.c_str()) : numberOf(v0);
                k.outputLimit = n < 2000 ? 2000 : n > 1000000 ? 1000000 : static_cast<size_t>(n);
            }
            return kOk;
        }
        if (proc == "DISABLE") {
            k.outputEnabled = false;
            k.lines.clear();
            k.firstLine = 0;
            k.partial.clear();
            k.outputBytes = 0;
            return kOk;
        }
        if (proc == "PUT" || proc == "PUT_LINE")
            return addText(in, isNull(v0) ? std::string() : toText(in.s, v0), proc == "PUT_LINE", d);
        if (proc == "NEW_LINE") return addText(in, std::string(), true, d);
        if (proc == "GET_LINE") {
            std::string line;
            bool got = takeLine(k, line);
            // With nothing to read, the line is set to null and the status to 1. Text from PUT
            // that has not been ended doesn't count as a line.
            if (in.assign(placed[0], got ? textValue(line) : Value{}, d) != kOk) return kError;
            return in.assign(placed[1], intValue(got ? 0 : 1), d);
        }
        return getLines(in, placed, d);
    }
    if (pkg == "DBMS_APPLICATION_INFO") {
        auto text = [&](const Value& v, size_t n) { return isNull(v) ? std::string() : cut(toText(in.s, v), n); };
        if (proc == "SET_MODULE") {
            // Both values are replaced together, so a null action clears the earlier one.
            k.module = text(v0, kModuleBytes);
            k.action = text(v1, kActionBytes);
            in.s.module = k.module;   // SYS_CONTEXT('USERENV', 'MODULE')
            return kOk;
        }
        if (proc == "SET_ACTION") {
            k.action = text(v0, kActionBytes);
            return kOk;
        }
        if (proc == "SET_CLIENT_INFO") {
            k.clientInfo = text(v0, kClientInfoBytes);
            return kOk;
        }
        if (proc == "READ_MODULE") {
            if (in.assign(placed[0], textValue(k.module), d) != kOk) return kError;
            return in.assign(placed[1], textValue(k.action), d);
        }
        return in.assign(placed[0], textValue(k.clientInfo), d);
    }
    // DBMS_SQL.RETURN_RESULT(rc): the cursor becomes an implicit result.
    CallArg& rc = placed[0];
    // This also stops a cursor from being returned twice, since the first return marks it closed.
    if (!rc.cursor || !rc.cursor->open || !rc.cursor->st) return raise(d, kInvalidCursor);
    if (!in.outer) return raise(d, code::kUnimplemented, "implicit results outside a statement");
    // The statement now belongs to the outer one. The check for an outer statement comes first so
    // that a failure leaves the cursor usable.
    in.outer->implicitResults.push_back(std::move(rc.cursor->st));
    rc.cursor->open = false;
    return kOk;
}

}  // namespace zeng::kavel
