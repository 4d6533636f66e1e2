// The executor's own record, shared by kvlexec.cpp and the packages of
// kvlpkg.cpp: one Interp per top-level run (a block, a call from SQL).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/kavel/kvlint.h"
#include "platform/number/number.h"

namespace zeng {
struct BindSource;
namespace kavel {

enum class Flow : uint8_t { normal, exitLoop, continueLoop, ret, raised };

// The exception being raised or handled.
struct Raised {
    int32_t code = 0;             // server code; 1 for a user exception
    std::string text;             // without the "ZDL-nnnnn: " prefix
    const Var* user = nullptr;    // the declared exception, for a user one
    std::string userName;
    std::vector<std::string> trace;   // "at line n" lines, innermost first
    bool located = false;
};

// One argument of a call: where it came from (for OUT modes) and its value.
struct CallArg {
    const Source* src = nullptr;
    Frame* frame = nullptr;
    Range r;
    std::string name;             // a named argument
    Value v;
    std::shared_ptr<Cursor> cursor;
};

struct Interp {
    Session& s;
    State& ks;
    const BindSource& binds;
    const std::vector<std::string>* slotNames = nullptr;   // the outer statement's bind names
    Statement* outer = nullptr;   // receives implicit results
    Raised exc;
    std::vector<Raised> handling; // exceptions whose handlers are running
    int64_t sqlRows = 0;
    int sqlFound = -1;
    Value ret;
    std::shared_ptr<Cursor> retCursor;
    std::string unitLabel;        // "" in an anonymous block, else "\"OWNER.NAME\", "
    std::set<std::string> notPackages;

    Interp(Session& ss, State& k, const BindSource& b) : s(ss), ks(k), binds(b) {}

    // Raises an error of the engine (`d` holds its record) as an exception.
    Flow raiseDiag(const Diag& d);
    Flow raiseCode(int32_t code, std::string text);

    int evalExpr(Frame& f, const Source& src, Range r, Value& out, Diag& d);
    bool truth(const Value& v) const;
    // Assigns to a target range (a variable, :bind, pkg.var or rec.field).
    int assign(Frame& f, const Source& src, Range target, const Value& v, const std::shared_ptr<Cursor>& cur, Diag& d);
    int assign(CallArg& a, const Value& v, Diag& d) { return assign(*a.frame, *a.src, a.r, v, a.cursor, d); }
    size_t bindSlot(const Source& src, size_t tok) const;
};

// Value helpers.
bool isNull(const Value& v);
std::string toText(Session& s, const Value& v);
// Numbers (kvlexec.cpp): a key of numeric.h with kSubtypeNumber, the value
// as a double (loop bounds, sizes, truth), and the form a key takes outside
// a block's own SQL: an integer or a double that holds it exactly, else the
// key (`keyLast`, for SQL that reads the subtype) or its exact text.
bool isNumberKey(const Value& v);
// The block's value of an exact number: an integer when int64 holds it.
Value kavelNumber(const znum::Number& n);
double numberOf(const Value& v);
Value sqlNumberForm(const Value& v, bool keyLast);

}  // namespace kavel
}  // namespace zeng
