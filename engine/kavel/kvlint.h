// The interpreter's records: the token source of a unit, the tree the
// parser builds (kvlparse.cpp), the values and frames the executor walks
// with (kvlexec.cpp), and the per-session state (output buffer, module
// names, package variables).  Expressions and SQL statements stay token
// ranges of the source: the executor hands them to the engine's SQL layer
// with the locals they name turned into bind placeholders.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"
#include "engine/lexer.h"
#include "engine/value.h"

namespace zeng {

struct Session;
struct Statement;
struct BindSource;

namespace kavel {

// Error codes of the interpreter (the texts are in kvlerr.cpp).
inline constexpr int32_t kCompileFailed = 6550;        // line, column and the inner error
inline constexpr int32_t kAtLine = 6512;
inline constexpr int32_t kTooManyRows = 1422;
inline constexpr int32_t kZeroDivide = 1476;
inline constexpr int32_t kValueError = 6502;
inline constexpr int32_t kCaseNotFound = 6592;
inline constexpr int32_t kCursorAlreadyOpen = 6511;
inline constexpr int32_t kInvalidCursor = 1001;
inline constexpr int32_t kNoReturn = 6503;
inline constexpr int32_t kUnhandledUser = 6510;
inline constexpr int32_t kCompiledWithErrors = 24344;
inline constexpr int32_t kUnitInvalid = 6575;
inline constexpr int32_t kOutputOverflow = 20000;

// --- source ------------------------------------------------------------------

struct UnitCode;   // kvlcode.h

struct Source {
    std::string text;
    std::vector<Token> toks;       // significant tokens only
    size_t lineBase = 0;           // line of the text's first line, less one
    // Line and column (from 1) of token `i`.
    void where(size_t i, int& line, int& col) const;
    std::string word(size_t i) const;     // upper case; "" when not a word
    std::string raw(size_t i) const;
    bool isOp(size_t i, std::string_view op) const;
    bool isWord(size_t i, std::string_view w) const { return word(i) == w; }
    TokenKind kind(size_t i) const { return i < toks.size() ? toks[i].kind : TokenKind::space; }
    // What the unit keeps compiled of itself, made as it runs (kvlcode.h).
    mutable std::shared_ptr<UnitCode> code;
};

struct Range {
    size_t b = 0, e = 0;   // tokens [b, e)
    bool empty() const { return b >= e; }
};

// --- tree --------------------------------------------------------------------

enum class BaseType : uint8_t {
    number, integer, varchar2, chr, date, timestamp, clob, blob, raw, boolean, binaryFloat, binaryDouble,
    refCursor, record, anyType,
    object     // a user-defined type or XMLTYPE (engine/objtype.h), named by `owner` and `name`
};

struct TypeSpec {
    BaseType base = BaseType::number;
    uint32_t size = 0;            // characters or bytes of text types (0: unlimited)
    int precision = 0, scale = 0; // NUMBER(p,s); precision 0: none
    bool hasScale = false;
    Range anchor;                 // x%TYPE / t%ROWTYPE: the name before the %
    bool anchored = false, rowType = false;
    std::string name;             // as written, for DESCRIBE; an object type's name
    std::string owner;            // an object type's schema when written ("" for the user's or SYS's)
};

struct Block;
struct Node;
using NodeList = std::vector<std::unique_ptr<Node>>;

enum class DeclKind : uint8_t { variable, exception, cursor, refType, pragmaInit };

struct Param {
    std::string name;
    int mode = 1;                 // 1 IN, 2 OUT, 3 IN OUT
    TypeSpec type;
    Range deflt;
};

struct Decl {
    DeclKind kind = DeclKind::variable;
    size_t at = 0;
    std::string name;
    TypeSpec type;
    bool constant = false, notNull = false;
    Range init;
    std::vector<Param> params;    // cursor parameters
    Range query;                  // cursor query
    int32_t code = 0;             // PRAGMA EXCEPTION_INIT
};

enum class NodeKind : uint8_t {
    null, assign, ifs, cases, loop, whiles, forNum, forCursor, exitLoop, continueLoop, block, call, sql, selectInto,
    open, openFor, fetch, close, execImmediate, raise, ret
};

struct Branch {
    Range cond;
    NodeList body;
};

struct Node {
    NodeKind kind = NodeKind::null;
    size_t at = 0;                // first token, for "at line n"
    Range a, b;                   // target / condition / expression ranges
    std::vector<Range> list;      // call arguments, INTO targets, USING values
    std::vector<std::string> names;   // named arguments ("" when positional)
    std::vector<int> modes;       // USING IN/OUT modes
    std::vector<Range> sqlParts;  // a SQL statement's text, INTO clause left out
    std::string name;             // loop index, cursor, exception, label
    std::vector<Branch> branches;
    NodeList body, elseBody;
    std::unique_ptr<Block> block;
    bool reverse = false, hasElse = false, searched = false;
};

struct Handler {
    std::vector<std::string> names;   // exception names; empty with `others`
    bool others = false;
    NodeList body;
};

struct Block {
    size_t at = 0;
    std::vector<Decl> decls;
    NodeList body;
    std::vector<Handler> handlers;
};

enum class UnitKind : uint8_t { anonymous, procedure, function, packageSpec, packageBody, typeBody };

// What a subprogram of a type body is (engine/objtype.h's MethodKind, and
// none for the subprograms of other units).
enum class MethodRole : uint8_t { none, member, statik, constructor };

struct Unit;

struct Subprogram {
    bool isFunction = false;
    std::string name;
    std::vector<Param> params;
    TypeSpec ret;
    std::unique_ptr<Block> body;  // null in a package header
    size_t at = 0;
    MethodRole role = MethodRole::none;   // a type body's method: its SELF is params[0] but a static's
    bool mapOrOrder = false;
};

struct Unit {
    UnitKind kind = UnitKind::anonymous;
    std::string owner, name;
    std::shared_ptr<Source> src;
    Subprogram sub;               // procedure or function
    std::vector<Decl> decls;      // package header or body declarations
    std::vector<Subprogram> subs; // package subprograms
    std::unique_ptr<Block> init;  // package body initialisation
    std::unique_ptr<Block> block; // anonymous block
};

struct CompileError {
    int line = 0, col = 0;
    std::string text;             // "KVL-nnnnn: ...", or the server's error below
    int32_t code = 0;             // a server error in place of a compilation error (ZDL-03002)
};

// Parses a whole unit.  For CREATE the text is the statement's; `bodyStart`
// is the token after the unit's name and kind.  kOk or kError with `errors`.
int parseAnonymous(std::shared_ptr<Source> src, Unit& out, std::vector<CompileError>& errors);
int parseStored(std::shared_ptr<Source> src, size_t start, UnitKind kind, Unit& out, std::vector<CompileError>& errors);
// Checks the names a parsed unit uses (kvlcheck.cpp); errors go to `errors`.
int checkUnit(Session& s, const Unit& u, std::vector<CompileError>& errors);
int makeSource(std::string_view text, std::shared_ptr<Source>& out, Diag& d);
// A type at token i; false when there is none there, with `error` the
// compilation text when it is outside the subset or out of its ranges.
bool parseTypeName(const Source& s, size_t& i, TypeSpec& t, std::string& error);

// --- run time ----------------------------------------------------------------

struct KeptLoan;   // kvlsql.h

struct Cursor {
    std::unique_ptr<Statement> st;
    bool open = false;
    int found = -1;               // -1 before the first fetch
    uint64_t rows = 0;
    std::vector<std::string> columns;
    std::shared_ptr<KeptLoan> loan;   // where `st` goes back when the cursor closes (kvlsql.h)
};

struct Var {
    std::string name;
    TypeSpec type;
    Value v;
    bool constant = false, notNull = false;
    bool isException = false;
    int32_t exceptionCode = 0;    // 0: a user exception without a code
    const Decl* cursorDecl = nullptr;   // explicit cursor
    const Source* cursorSrc = nullptr;
    std::shared_ptr<Cursor> cursor;     // explicit or REF CURSOR
    std::vector<std::string> fieldNames;   // records
    std::vector<Value> fields;
    size_t bindSlot = SIZE_MAX;   // an outer bind this variable stands for
};

struct Frame {
    std::vector<std::unique_ptr<Var>> vars;
    Frame* parent = nullptr;
    Var* find(const std::string& name);
};

struct PackageState {
    std::string source;           // the source the state was made from (spec + body)
    Frame frame;
    std::shared_ptr<Unit> spec, body;
};

// A stored unit as compiled for this session.
struct CachedUnit {
    std::string source;
    std::string status;
    std::shared_ptr<Unit> unit;
};

struct State {
    bool outputEnabled = false;
    size_t outputLimit = 20000;   // 0: unlimited
    size_t outputBytes = 0;
    std::vector<std::string> lines;
    size_t firstLine = 0;         // lines before it were read
    std::string partial;          // PUT text waiting for its line end
    std::string module, action, clientInfo;
    std::map<std::string, std::unique_ptr<PackageState>> packages;
    std::map<std::string, CachedUnit> units;
    std::set<std::string> functions;   // upper-case names registered on the connection
    size_t depth = 0;                  // statement lists and calls running (nesting.h)
#ifdef ZENDAL_TEST_HOOKS
    bool sqlRoadOnly = false;          // tests: every expression through SQL, to hold the roads side by side
    uint64_t nativeEvaluations = 0;    // tests: expressions the native road answered
#endif
};

State& stateOf(Session& s);

// Errors.
std::string compileText(int32_t kvl, std::string_view detail);
int raiseCompile(Diag& d, const std::vector<CompileError>& errors);

// Catalogue access (kvlunits.cpp).
// The unit from the catalogue, compiled once per session and source: null
// when there is none; a unit that did not compile has a null `unit`.
int loadUnit(Session& s, const std::string& owner, const std::string& name, const std::string& type, CachedUnit*& out,
             Diag& d);
// A unit's catalogue rows written anew: its row (VALID when `ok`, else
// INVALID), its source lines and, when not `ok`, its errors; or removed.
// Inside the caller's transaction of the SYS connection.
int storeUnitRows(sqlite3* sys, const std::string& owner, const std::string& name, const char* type, bool ok,
                  const std::string& source, const std::vector<CompileError>& errors, Diag& d);
int deleteUnitRows(sqlite3* sys, const std::string& owner, const std::string& name, const char* type, Diag& d);

// The packages (kvlpkg.cpp): true when `pkg.proc` is one of them; then runs it.
struct Interp;
struct CallArg;
bool isBuiltinPackage(const std::string& pkg);
int callBuiltin(Interp& in, const std::string& pkg, const std::string& proc, std::vector<CallArg>& args, Diag& d);

// The executor's entry points (kvlexec.cpp).
int runAnonymous(Session& s, Unit& u, const BindSource& binds, Statement* outer, Diag& d);
// Calls a stored function for SQL; the result goes to `out`.
int callFunctionForSql(Session& s, const std::string& name, const std::vector<Value>& args, Value& out, Diag& d);

}  // namespace kavel
}  // namespace zeng
