// The Kavel parser: a unit's tokens into the tree of kvlint.h.  Anything
// outside the subset the interpreter runs is a compilation error that names
// the construct, so that nothing is silently left out.  Expressions and SQL
// statements are kept as token ranges; their SQL is checked when it runs.
// Statements nest no deeper than kMaxNesting (nesting.h), and the numbers
// of declarations are read with their ranges checked.
#include <initializer_list>

#include "engine/codes.h"
#include "engine/kavel/kvlint.h"
#include "engine/nesting.h"

namespace zeng::kavel {

// Turns the tokens of a unit into its tree by recursive descent over a single position, reading
// forward and looking a few tokens ahead to choose a construct. makeSource must come first, as it
// owns the text that the tokens point into and drops the space tokens. parseAnonymous and
// parseStored then set up a Parser and fill the Unit, whose nodes hold token indexes and so need
// that same source. The first error is recorded with its line and column and thrown as ParseFail,
// which those two functions turn into kError, so one parse reports at most one error.
void Source::where(size_t i, int& line, int& col) const {
    // An index past the last token stands for the end of the text, which gives errors about
    // missing text a position too.
    size_t pos = i < toks.size() ? toks[i].pos : text.size();
    line = 1;
    size_t start = 0;
    for (size_t k = 0; k < pos && k < text.size(); ++k)
        if (text[k] == '\n') { ++line; start = k + 1; }
    col = static_cast<int>(pos - start) + 1;
    line += static_cast<int>(lineBase);
}

std::string Source::word(size_t i) const {
    // A quoted name gives "" as well, so a quoted "BEGIN" cannot be taken for the keyword.
    if (i >= toks.size() || toks[i].kind != TokenKind::word) return {};
    return upperWord(text, toks[i]);
}

std::string Source::raw(size_t i) const {
    return i < toks.size() ? std::string(text.substr(toks[i].pos, toks[i].len)) : std::string();
}

bool Source::isOp(size_t i, std::string_view op) const {
    return i < toks.size() && toks[i].kind == TokenKind::op && std::string_view(text).substr(toks[i].pos, toks[i].len) == op;
}

// The search goes from the innermost frame outwards, and within a frame from the latest variable
// back, so an inner or later declaration hides an earlier one of the same name. The comparison is
// exact: callers pass the name in the form Source::word or Parser::name gives. The frame keeps
// ownership of the Var.
Var* Frame::find(const std::string& name) {
    for (Frame* f = this; f; f = f->parent)
        for (auto it = f->vars.rbegin(); it != f->vars.rend(); ++it)
            if ((*it)->name == name) return it->get();
    return nullptr;
}

int makeSource(std::string_view text, std::shared_ptr<Source>& out, Diag& d) {
    auto s = std::make_shared<Source>();
    // The tokens hold offsets, so they are made from the source's own copy and not from the
    // caller's view, which may end earlier.
    s->text.assign(text);
    std::vector<Token> all;
    if (tokenize(s->text, all, d) != kOk) return kError;
    // Without the space tokens the next index is the next meaningful token, which every lookahead
    // of the parser relies on. `out` is set only after the whole text has been read into tokens.
    for (const auto& t : all)
        if (t.kind != TokenKind::space) s->toks.push_back(t);
    out = std::move(s);
    return kOk;
}

namespace {

// Carries nothing, because the error is already in the list when it is thrown.
struct ParseFail {};

// The whole number a number token spells, when it is one of at most nine
// digits (no sign, point or exponent).
bool smallWhole(std::string_view t, long& out) {
    // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum below cannot
    // overflow. When the result is false, `out` may hold the digits read so far and must not be
    // used.
    if (t.empty() || t.size() > 9) return false;
    out = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// The state of one parse. Each reading method starts at token `i` and leaves `i` on the first
// token it did not take, so the methods can be chained without passing positions. Nothing is
// undone on failure, since the exception ends the whole parse.
struct Parser {
    const Source& s;
    size_t i = 0;
    std::vector<CompileError>& errors;
    // Filled as TYPE declarations are read and consulted by typeSpec, so a REF CURSOR type is
    // recognised only after its declaration.
    std::set<std::string> refTypes;
    size_t depth = 0;   // statements open at i
    std::string selfType = {};   // in a type body: the type, which SELF is

    // `at` is a token index and need not be the current one: callers pass the start of a construct
    // when the fault shows only further on.
    [[noreturn]] void fail(size_t at, std::string text) {
        CompileError e;
        s.where(at, e.line, e.col);
        e.text = std::move(text);
        errors.push_back(std::move(e));
        throw ParseFail{};
    }
    [[noreturn]] void unexpected(const char* expected) {
        std::string got = i < s.toks.size() ? s.raw(i) : "end of text";
        fail(i, compileText(103, "\"" + got + "\" where " + expected + " was expected"));
    }
    [[noreturn]] void outside(size_t at, const std::string& construct) { fail(at, compileText(999, construct)); }
    // Unlike fail, this fills in `code`, which marks the entry as an error of the server. The text
    // is taken from a record made in a local Diag, so it has the form of the server's other
    // errors.
    [[noreturn]] void tooDeep(size_t at) {
        CompileError e;
        s.where(at, e.line, e.col);
        e.code = code::kNestedTooDeeply;
        Diag d;
        raise(d, e.code, nestingDetail());
        e.text = formatRecord(d.records.front());
        errors.push_back(std::move(e));
        throw ParseFail{};
    }

    // Past the end, and on anything but an unquoted word, this is "", which equals no keyword.
    // Lookahead such as w(2) therefore needs no check of the bounds.
    std::string w(size_t k = 0) const { return s.word(i + k); }
    bool op(std::string_view o, size_t k = 0) const { return s.isOp(i + k, o); }
    bool atEnd() const { return i >= s.toks.size(); }
    void expectWord(const char* word) {
        if (w() != word) unexpected(word);
        ++i;
    }
    void expectOp(const char* o) {
        if (!op(o)) unexpected(o);
        ++i;
    }
    // An unquoted name comes back in upper case, a quoted one as written without its quotes.
    // Keywords are not refused here, so a caller that gives a word a special meaning has to test
    // for it first.
    std::string name() {
        if (s.kind(i) == TokenKind::word) return s.word(i++);
        if (s.kind(i) == TokenKind::quoted) {
            std::string r = s.raw(i++);
            return r.substr(1, r.size() - 2);
        }
        unexpected("a name");
    }

    // An expression up to one of `stops` at parenthesis depth 0 (CASE ...
    // END counted as a bracket).
    Range exprUntil(std::initializer_list<const char*> stops) {
        // In the condition CASE WHEN a THEN 1 END = 1 THEN, the first THEN comes while `cases` is
        // 1 and is passed over; END brings it back to 0 and the second THEN stops the range. The
        // stop itself is not taken. The end of the text also ends the range, and the caller's next
        // expect call reports what is missing.
        Range r{i, i};
        int depth = 0, cases = 0;
        for (; i < s.toks.size(); ++i) {
            if (op("(")) { ++depth; continue; }
            if (op(")")) {
                // This parenthesis was opened by the caller, so it ends the expression even when
                // it is not among the stops.
                if (depth == 0) break;
                --depth;
                continue;
            }
            std::string word = w();
            if (word == "CASE") { ++cases; continue; }
            // An END with no CASE open is left to the stops, as it may belong to the statement
            // around the expression.
            if (word == "END" && cases > 0) { --cases; continue; }
            if (depth > 0 || cases > 0) continue;
            bool stop = false;
            for (const char* x : stops) {
                std::string_view sx(x);
                if ((s.kind(i) == TokenKind::op && s.isOp(i, sx)) || word == sx) stop = true;
            }
            if (stop) break;
        }
        r.e = i;
        if (r.empty()) unexpected("an expression");
        return r;
    }

    void typeSpec(TypeSpec& t) {
        std::string err;
        // parseTypeName may have moved `i` before it found an error, so the start is kept for the
        // position that is reported.
        size_t at = i;
        if (!parseTypeName(s, i, t, err)) {
            if (!err.empty()) fail(at, err);
            unexpected("a type");
        }
        // An anchored x%TYPE also has the base anyType, and it must keep it: its name is that of a
        // variable or column, not of a type.
        if (t.base == BaseType::anyType && !t.anchored) {
            // Another name is an object type's, which the checker finds.
            if (refTypes.count(t.name)) t.base = BaseType::refCursor;
            else t.base = BaseType::object;
        }
    }

    // A missing list is accepted and leaves `out` as it was, but a pair of parentheses has to hold
    // at least one parameter.
    void params(std::vector<Param>& out) {
        if (!op("(")) return;
        ++i;
        for (;;) {
            Param p;
            p.name = name();
            // IN OUT has to be tried before IN, or OUT would be read as the start of the type.
            // Without a mode word the parameter stays at mode 1.
            if (w() == "IN" && w(1) == "OUT") { p.mode = 3; i += 2; }
            else if (w() == "IN") { p.mode = 1; ++i; }
            else if (w() == "OUT") { p.mode = 2; ++i; }
            if (w() == "NOCOPY") ++i;
            typeSpec(p.type);
            if (op(":=") || w() == "DEFAULT") {
                ++i;
                // A comma inside a call such as f(1, 2) is at depth 1, so it does not end the
                // default value.
                p.deflt = exprUntil({",", ")"});
            }
            out.push_back(std::move(p));
            if (op(",")) { ++i; continue; }
            expectOp(")");
            break;
        }
    }

    // Declarations up to BEGIN (or END in a package, or a subprogram).
    void declarations(std::vector<Decl>& out, bool package) {
        // Each round reads one declaration with its semicolon. The word that ends the section is
        // left for the caller.
        for (;;) {
            std::string word = w();
            if (atEnd()) unexpected("BEGIN");
            if (word == "BEGIN" || (package && word == "END")) return;
            if (word == "PROCEDURE" || word == "FUNCTION") {
                // parseStored reads the subprogram itself and then calls this method again, which
                // lets declarations and subprograms of a package alternate.
                if (package) return;
                outside(i, "nested " + word + " declarations");
            }
            Decl dc;
            dc.at = i;
            if (word == "PRAGMA") {
                ++i;
                if (w() != "EXCEPTION_INIT") outside(i, "PRAGMA " + s.raw(i));
                ++i;
                expectOp("(");
                dc.kind = DeclKind::pragmaInit;
                dc.name = name();
                expectOp(",");
                bool neg = false;
                size_t numberAt = i;
                // The sign is a token of its own and is applied after the range check: for -20001
                // the number read is 20001 and the stored code is -20001.
                if (op("-")) { neg = true; ++i; }
                if (s.kind(i) != TokenKind::number) unexpected("an error number");
                long code = 0;
                if (!smallWhole(s.raw(i), code) || code > 1000000)
                    fail(numberAt, compileText(701, "illegal error number " + std::string(neg ? "-" : "") + s.raw(i) +
                                                      " for PRAGMA EXCEPTION_INIT"));
                ++i;
                dc.code = static_cast<int32_t>(neg ? -code : code);
                expectOp(")");
                expectOp(";");
                out.push_back(std::move(dc));
                continue;
            }
            if (word == "CURSOR") {
                ++i;
                dc.kind = DeclKind::cursor;
                dc.name = name();
                params(dc.params);
                if (w() == "RETURN") {
                    ++i;
                    // The return type is read only to get past it; neither the declaration nor the
                    // tree keeps it.
                    TypeSpec ignored;
                    typeSpec(ignored);
                }
                expectWord("IS");
                if (w() != "SELECT" && w() != "WITH" && !op("(")) unexpected("SELECT");
                // The range leaves out the semicolon, so it can serve as the text of a query.
                dc.query = exprUntil({";"});
                expectOp(";");
                out.push_back(std::move(dc));
                continue;
            }
            if (word == "TYPE") {
                ++i;
                dc.kind = DeclKind::refType;
                dc.name = name();
                expectWord("IS");
                // Only this form is taken, so the names put into `refTypes` below are all cursor
                // types.
                if (w() != "REF" || w(1) != "CURSOR") outside(i, "TYPE " + dc.name + " IS " + s.raw(i) + " (only REF CURSOR types)");
                i += 2;
                if (w() == "RETURN") {
                    ++i;
                    TypeSpec ignored;
                    typeSpec(ignored);
                }
                expectOp(";");
                refTypes.insert(dc.name);
                out.push_back(std::move(dc));
                continue;
            }
            // Without this test SUBTYPE would pass for a variable's name, and the error would
            // point at the word after it.
            if (word == "SUBTYPE") outside(i, "SUBTYPE declarations");
            dc.name = name();
            if (w() == "EXCEPTION") {
                ++i;
                dc.kind = DeclKind::exception;
                expectOp(";");
                out.push_back(std::move(dc));
                continue;
            }
            if (w() == "CONSTANT") { dc.constant = true; ++i; }
            typeSpec(dc.type);
            if (w() == "NOT" && w(1) == "NULL") { dc.notNull = true; i += 2; }
            if (op(":=") || w() == "DEFAULT") {
                ++i;
                dc.init = exprUntil({";"});
            } else if (dc.constant) {
                // A constant cannot be assigned later, so its declaration has to give the value.
                unexpected(":=");
            }
            expectOp(";");
            out.push_back(std::move(dc));
        }
    }

    void handlers(std::vector<Handler>& out) {
        while (w() == "WHEN") {
            ++i;
            Handler h;
            for (;;) {
                // OTHERS sets a flag and adds no name. Other exceptions are joined with dots, so
                // P.E becomes the single entry "P.E".
                if (w() == "OTHERS") { h.others = true; ++i; }
                else {
                    std::string n = name();
                    while (op(".")) { ++i; n += "." + name(); }
                    h.names.push_back(n);
                }
                if (w() == "OR") { ++i; continue; }
                break;
            }
            expectWord("THEN");
            // A handler ends at the next WHEN or at the END of its block, and both words stay
            // unread for the loop here and for the caller.
            statements(h.body, {"WHEN", "END"});
            out.push_back(std::move(h));
        }
    }

    // [DECLARE decls] BEGIN stmts [EXCEPTION handlers] END
    std::unique_ptr<Block> block(bool declareWord) {
        auto b = std::make_unique<Block>();
        b->at = i;
        if (declareWord && w() == "DECLARE") {
            ++i;
            declarations(b->decls, false);
        }
        bodyOf(*b);
        return b;
    }

    // Stops right after END. What may follow differs: a nested block needs a semicolon, an
    // anonymous block does not, and the name after a subprogram is handled by its own callers.
    void bodyOf(Block& b) {
        expectWord("BEGIN");
        statements(b.body, {"EXCEPTION", "END"});
        if (w() == "EXCEPTION") {
            ++i;
            handlers(b.handlers);
            // The word EXCEPTION must be followed by at least one handler.
            if (b.handlers.empty()) unexpected("WHEN");
        }
        expectWord("END");
    }

    // The words in `ends` are tested only where a statement could begin, so the same word within
    // an expression does no harm. An empty list is an error, which is why an empty branch has to
    // be written as NULL;.
    void statements(NodeList& out, std::initializer_list<const char*> ends) {
        for (;;) {
            if (atEnd()) unexpected("END");
            std::string word = w();
            for (const char* e : ends)
                if (word == e) {
                    if (out.empty()) unexpected("a statement");
                    return;
                }
            out.push_back(statement());
        }
    }

    // Unlike exprUntil this accepts an empty range, which selectInto needs when nothing follows
    // the INTO targets.
    Range sqlUntilEnd() {
        Range r{i, i};
        while (!atEnd() && !op(";")) ++i;
        r.e = i;
        return r;
    }

    // The statements that hold statements are read by helpers of their
    // own, so that the frames of this recursion stay small.
    std::unique_ptr<Node> statement() {
        // The guard lives until the statement has been read, so the statements inside it count on
        // top of it.
        NestingLevel level(depth);
        // Tested before anything is read further, so that text nested too deeply ends in an error
        // and not in an exhausted stack.
        if (depth > kMaxNesting) tooDeep(i);
        auto n = std::make_unique<Node>();
        n->at = i;
        std::string word = w();
        if (op("<<")) outside(i, "labels");
        // The opening mark of a label may also arrive as two separate tokens.
        if (op("<") && s.isOp(i + 1, "<")) outside(i, "labels");
        if (word == "DECLARE" || word == "BEGIN") return nestedBlock(std::move(n));
        if (word == "IF") return ifStatement(std::move(n));
        if (word == "CASE") return caseStatement(std::move(n));
        if (word == "LOOP" || word == "WHILE" || word == "FOR") return loop(std::move(n));
        return simpleStatement(std::move(n), word);
    }

    [[gnu::noinline]] std::unique_ptr<Node> nestedBlock(std::unique_ptr<Node> n) {
        n->kind = NodeKind::block;
        n->block = block(true);
        // The label is passed over without being compared with anything.
        if (s.kind(i) == TokenKind::word && !op(";")) ++i;   // END label
        expectOp(";");
        return n;
    }

    [[gnu::noinline]] std::unique_ptr<Node> ifStatement(std::unique_ptr<Node> n) {
        n->kind = NodeKind::ifs;
        ++i;
        for (;;) {
            // The IF and each ELSIF add a branch in the order of the text. For IF a THEN x; ELSIF
            // b THEN y; END IF; there are two branches, with the conditions a and b, and `hasElse`
            // stays false.
            Branch br;
            br.cond = exprUntil({"THEN"});
            expectWord("THEN");
            statements(br.body, {"ELSIF", "ELSE", "END"});
            n->branches.push_back(std::move(br));
            if (w() == "ELSIF") { ++i; continue; }
            break;
        }
        if (w() == "ELSE") {
            ++i;
            n->hasElse = true;
            statements(n->elseBody, {"END"});
        }
        expectWord("END");
        expectWord("IF");
        expectOp(";");
        return n;
    }

    [[gnu::noinline]] std::unique_ptr<Node> caseStatement(std::unique_ptr<Node> n) {
        n->kind = NodeKind::cases;
        ++i;
        // CASE x WHEN 1 THEN puts x in `a` and 1 in the branch's condition. CASE WHEN x = 1 THEN
        // leaves `a` empty, sets `searched` and keeps the whole comparison as the condition. The
        // word CASE has been passed already, so exprUntil does not count it as a bracket.
        n->searched = w() == "WHEN";
        if (!n->searched) n->a = exprUntil({"WHEN"});
        while (w() == "WHEN") {
            ++i;
            Branch br;
            br.cond = exprUntil({"THEN"});
            expectWord("THEN");
            statements(br.body, {"WHEN", "ELSE", "END"});
            n->branches.push_back(std::move(br));
        }
        if (n->branches.empty()) unexpected("WHEN");
        if (w() == "ELSE") {
            ++i;
            n->hasElse = true;
            statements(n->elseBody, {"END"});
        }
        expectWord("END");
        expectWord("CASE");
        expectOp(";");
        return n;
    }

    // A statement that holds no statements.
    [[gnu::noinline]] std::unique_ptr<Node> simpleStatement(std::unique_ptr<Node> n, const std::string& word) {
        // The kind needs no setting, because a new node is NodeKind::null from the start.
        if (word == "NULL") { ++i; expectOp(";"); return n; }
        if (word == "EXIT" || word == "CONTINUE") {
            n->kind = word == "EXIT" ? NodeKind::exitLoop : NodeKind::continueLoop;
            ++i;
            if (s.kind(i) == TokenKind::word && w() != "WHEN") outside(i, word + " with a label");
            if (w() == "WHEN") {
                ++i;
                // Without WHEN the range `a` stays empty, which marks an unconditional EXIT or
                // CONTINUE.
                n->a = exprUntil({";"});
            }
            expectOp(";");
            return n;
        }
        if (word == "RETURN") {
            n->kind = NodeKind::ret;
            ++i;
            // An empty `a` is a RETURN without a value. Whether the unit has to return one is not
            // decided here.
            if (!op(";")) n->a = exprUntil({";"});
            expectOp(";");
            return n;
        }
        if (word == "RAISE") {
            n->kind = NodeKind::raise;
            ++i;
            // The name stays empty for a RAISE that names no exception.
            if (!op(";")) {
                n->name = name();
                while (op(".")) { ++i; n->name += "." + name(); }
            }
            expectOp(";");
            return n;
        }
        if (word == "OPEN") {
            ++i;
            n->a = target();
            if (w() == "FOR") {
                ++i;
                n->kind = NodeKind::openFor;
                // A query written in place goes to `sqlParts`, while any other text is an
                // expression that goes to `b` and may have USING values. An opening parenthesis
                // counts as the start of a query.
                if (w() == "SELECT" || w() == "WITH" || op("(")) {
                    // USING is among the stops only so that the next line can name it in its
                    // error; otherwise it would become part of the query.
                    n->sqlParts.push_back(exprUntil({";", "USING"}));
                    if (w() == "USING") outside(i, "USING with a static cursor query");
                } else {
                    n->b = exprUntil({";", "USING"});
                    usingClause(*n);
                }
            } else {
                n->kind = NodeKind::open;
                // A cursor opened without parentheses has an empty argument list, the same as one
                // opened with ().
                if (op("(")) args(*n);
            }
            expectOp(";");
            return n;
        }
        if (word == "FETCH") {
            n->kind = NodeKind::fetch;
            ++i;
            n->a = target();
            if (w() == "BULK") outside(i, "BULK COLLECT");
            expectWord("INTO");
            targets(n->list);
            if (w() == "LIMIT") outside(i, "FETCH ... LIMIT");
            expectOp(";");
            return n;
        }
        if (word == "CLOSE") {
            n->kind = NodeKind::close;
            ++i;
            n->a = target();
            expectOp(";");
            return n;
        }
        if (word == "EXECUTE" && w(1) == "IMMEDIATE") {
            n->kind = NodeKind::execImmediate;
            i += 2;
            n->a = exprUntil({";", "INTO", "USING", "BULK", "RETURNING"});
            if (w() == "BULK" || w() == "RETURNING") outside(i, w() == "BULK" ? "BULK COLLECT" : "RETURNING INTO");
            if (w() == "INTO") {
                ++i;
                targets(n->list);
            }
            // usingClause appends to `list`, so the targets have to be moved away first. EXECUTE
            // IMMEDIATE s INTO a USING b, OUT c; ends with `sqlParts` holding a, `list` holding b
            // and c, and `modes` holding 1 and 2. In other statements `sqlParts` holds pieces of
            // SQL.
            std::vector<Range> into = std::move(n->list);
            n->list.clear();
            usingClause(*n);
            n->sqlParts = std::move(into);   // the INTO targets
            expectOp(";");
            return n;
        }
        if (word == "SELECT" || word == "WITH") return selectInto(std::move(n));
        if (word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE" || word == "COMMIT" ||
            word == "ROLLBACK" || word == "SAVEPOINT" || (word == "SET" && w(1) == "TRANSACTION") || word == "LOCK") {
            n->kind = NodeKind::sql;
            // The range begins at the statement's first word and leaves out the semicolon.
            Range r = sqlUntilEnd();
            // The words are looked for at any depth of parentheses, and the error points at the
            // word itself.
            for (size_t k = r.b; k < r.e; ++k) {
                if (s.word(k) == "RETURNING" || s.word(k) == "RETURN") outside(k, "RETURNING INTO");
                if (s.word(k) == "BULK") outside(k, "BULK COLLECT");
            }
            n->sqlParts.push_back(r);
            expectOp(";");
            return n;
        }
        // These words would otherwise be read as the name of a procedure to call, with an error
        // that does not tell what is unsupported.
        static constexpr const char* kOutside[] = {"GOTO", "FORALL", "PIPE", "CREATE", "ALTER", "DROP", "GRANT",
                                                   "TRUNCATE", "PRAGMA", "TYPE"};
        for (const char* x : kOutside)
            if (word == x) outside(i, std::string(x) + (word == "CREATE" || word == "ALTER" || word == "DROP" ||
                                                        word == "GRANT" || word == "TRUNCATE"
                                                            ? " in a block (use EXECUTE IMMEDIATE)" : ""));
        // An assignment or a call.
        n->a = target();
        // An assignment and a call both begin with a target, so only the token after it tells them
        // apart. A call may go without parentheses, as in P;, and then has no arguments.
        if (op(":=")) {
            n->kind = NodeKind::assign;
            ++i;
            n->b = exprUntil({";"});
            expectOp(";");
            return n;
        }
        n->kind = NodeKind::call;
        if (op("(")) args(*n);
        if (!op(";")) unexpected(":= or ;");
        ++i;
        return n;
    }

    // A name, a dotted name or a :bind (assignment targets, cursors, calls).
    Range target() {
        // Only the extent is kept, not what the name refers to. For A.B.C the range covers five
        // tokens, the dots included.
        Range r{i, i};
        if (s.kind(i) == TokenKind::placeholder) {
            ++i;
        } else {
            name();
            while (op(".")) { ++i; name(); }
        }
        r.e = i;
        if (op("(") && false) {}
        if (op("%")) outside(i, "attribute " + s.raw(i + 1) + " here");
        return r;
    }

    void targets(std::vector<Range>& out) {
        for (;;) {
            out.push_back(target());
            if (op(",")) { ++i; continue; }
            break;
        }
    }

    // `names` and `list` grow together, so an index is valid in both: (1, P => 2) gives the names
    // "" and "P" beside the ranges of 1 and 2. An empty pair of parentheses adds nothing to
    // either.
    void args(Node& n) {
        expectOp("(");
        if (op(")")) { ++i; return; }
        for (;;) {
            std::string nm;
            // An expression can begin with a name too, so the arrow has to be seen before the name
            // is taken.
            if ((s.kind(i) == TokenKind::word || s.kind(i) == TokenKind::quoted) && s.isOp(i + 1, "=>")) {
                nm = name();
                ++i;
            }
            n.names.push_back(nm);
            n.list.push_back(exprUntil({",", ")"}));
            if (op(",")) { ++i; continue; }
            expectOp(")");
            break;
        }
    }

    void usingClause(Node& n) {
        if (w() != "USING") return;
        ++i;
        for (;;) {
            int mode = 1;
            if (w() == "IN" && w(1) == "OUT") { mode = 3; i += 2; }
            else if (w() == "IN") { ++i; }
            else if (w() == "OUT") { mode = 2; ++i; }
            n.modes.push_back(mode);
            // A plain IN value may be any expression. With OUT or IN OUT something is stored back,
            // so a variable or a placeholder is required. `modes` and `list` keep the same length.
            n.list.push_back(mode == 1 ? exprUntil({",", ";", "INTO", "RETURNING"}) : target());
            if (op(",")) { ++i; continue; }
            break;
        }
    }

    // Cuts the statement in two around its targets. SELECT a INTO v FROM t; gives the parts SELECT
    // a and FROM t, with v in `list`; joined in order, the parts are the query without its INTO
    // clause.
    std::unique_ptr<Node> selectInto(std::unique_ptr<Node> n) {
        n->kind = NodeKind::selectInto;
        size_t start = i;
        int depth = 0;
        size_t into = SIZE_MAX;
        // Only an INTO outside parentheses counts, so one within a subquery is not mistaken for
        // the clause. The scan uses its own index and leaves `i` at the start until the place is
        // known.
        for (size_t k = i; k < s.toks.size() && !s.isOp(k, ";"); ++k) {
            if (s.isOp(k, "(")) ++depth;
            else if (s.isOp(k, ")")) --depth;
            else if (depth == 0 && s.word(k) == "INTO") { into = k; break; }
            else if (depth == 0 && s.word(k) == "BULK") outside(k, "BULK COLLECT");
        }
        if (into == SIZE_MAX) fail(start, compileText(428, ""));
        n->sqlParts.push_back(Range{start, into});
        i = into + 1;
        targets(n->list);
        Range rest = sqlUntilEnd();
        // Added even when it is empty, so that a SELECT INTO has exactly two parts.
        n->sqlParts.push_back(rest);
        expectOp(";");
        return n;
    }

    [[gnu::noinline]] std::unique_ptr<Node> loop(std::unique_ptr<Node> n) {
        std::string word = w();
        if (word == "LOOP") {
            n->kind = NodeKind::loop;
        } else if (word == "WHILE") {
            n->kind = NodeKind::whiles;
            ++i;
            n->a = exprUntil({"LOOP"});
        } else {
            ++i;
            n->name = name();
            expectWord("IN");
            if (w() == "REVERSE") { n->reverse = true; ++i; }
            // A parenthesis alone does not decide, since a lower bound can begin with one, as in
            // (n + 1)..9; the word after it does.
            if (op("(") && (s.word(i + 1) == "SELECT" || s.word(i + 1) == "WITH")) {
                n->kind = NodeKind::forCursor;
                ++i;
                // The opening parenthesis has been taken already, so the one that matches it is at
                // depth 0 and ends the query, while those of subqueries are counted in pairs.
                n->sqlParts.push_back(exprUntil({")"}));
                expectOp(")");
            } else {
                // The two forms differ only after the first expression, so it is read once as a
                // trial. In n..9 it stops at the dots and becomes the lower bound. In C(5) it runs
                // up to LOOP, and the text is read again as a cursor with arguments. exprUntil
                // changes nothing but `i`, so putting `i` back is enough.
                size_t save = i;
                Range first = exprUntil({"..", "LOOP"});
                if (op("..")) {
                    n->kind = NodeKind::forNum;
                    n->a = first;
                    ++i;
                    n->b = exprUntil({"LOOP"});
                } else {
                    // FOR r IN cursor [(args)] LOOP
                    i = save;
                    n->kind = NodeKind::forCursor;
                    n->b = target();
                    if (op("(")) args(*n);
                }
            }
        }
        expectWord("LOOP");
        statements(n->body, {"END"});
        expectWord("END");
        expectWord("LOOP");
        // A label after END LOOP is passed over without being compared.
        if (s.kind(i) == TokenKind::word) ++i;
        expectOp(";");
        return n;
    }

    // The name after END may be left out, but when it is there it has to match. The semicolon and
    // a closing slash may both be missing; anything after them is an error.
    void endName(const std::string& unitName) {
        expectWord("END");
        if (!op(";") && !atEnd()) {
            size_t at = i;
            std::string n = name();
            if (n != unitName) fail(at, compileText(113, n + " does not match " + unitName));
        }
        if (op(";")) ++i;
        if (op("/")) ++i;
        if (!atEnd()) unexpected("end of text");
    }

    // Reads up to the word before IS, or up to the semicolon in a package header. The caller sets
    // `role` beforehand, because the return clause of a constructor depends on it.
    void subprogramHead(Subprogram& sp) {
        sp.at = i;
        std::string kind = w();
        sp.isFunction = kind == "FUNCTION";
        ++i;
        sp.name = name();
        if (op(".")) {   // owner.name: the owner is checked by the caller
            ++i;
            // Of a name in two parts only the last is kept.
            sp.name = name();
        }
        params(sp.params);
        if (sp.isFunction) {
            expectWord("RETURN");
            if (sp.role == MethodRole::constructor && w() == "SELF" && w(1) == "AS" && w(2) == "RESULT") {
                // RETURN SELF AS RESULT names no type, so the result takes the name of the type
                // whose body is being read.
                sp.ret.base = BaseType::object;
                sp.ret.name = selfType;
                i += 3;
            } else {
                typeSpec(sp.ret);
            }
        }
        while (w() == "DETERMINISTIC" || w() == "PARALLEL_ENABLE" || w() == "RESULT_CACHE") ++i;
        if (w() == "PIPELINED") outside(i, "PIPELINED functions");
        if (w() == "AUTHID" || w() == "ACCESSIBLE") outside(i, w() + " clauses");
    }

    // Declarations follow IS or AS directly, with no DECLARE. The method stops after END and
    // leaves the name and the semicolon to the caller.
    void subprogramBody(Subprogram& sp) {
        if (w() != "IS" && w() != "AS") unexpected("IS");
        ++i;
        if (w() == "LANGUAGE" || w() == "EXTERNAL") outside(i, "external subprograms");
        auto b = std::make_unique<Block>();
        b->at = i;
        declarations(b->decls, false);
        bodyOf(*b);
        sp.body = std::move(b);
    }
};

// Single-word names of the built-in types, in upper case. Several names share a base, and what
// still sets them apart is the name kept in the TypeSpec. A name that is not here is taken for a
// declared or an object type.
const struct {
    const char* name;
    BaseType base;
} kTypes[] = {
    {"NUMBER", BaseType::number}, {"NUMERIC", BaseType::number}, {"DECIMAL", BaseType::number},
    {"DEC", BaseType::number}, {"FLOAT", BaseType::number}, {"REAL", BaseType::number},
    {"INTEGER", BaseType::integer}, {"INT", BaseType::integer}, {"SMALLINT", BaseType::integer},
    {"PLS_INTEGER", BaseType::integer}, {"BINARY_INTEGER", BaseType::integer}, {"SIMPLE_INTEGER", BaseType::integer},
    {"NATURAL", BaseType::integer}, {"POSITIVE", BaseType::integer},
    {"VARCHAR2", BaseType::varchar2}, {"VARCHAR", BaseType::varchar2}, {"NVARCHAR2", BaseType::varchar2},
    {"STRING", BaseType::varchar2}, {"LONG", BaseType::varchar2},
    {"CHAR", BaseType::chr}, {"NCHAR", BaseType::chr}, {"CHARACTER", BaseType::chr},
    {"DATE", BaseType::date}, {"TIMESTAMP", BaseType::timestamp},
    {"CLOB", BaseType::clob}, {"NCLOB", BaseType::clob}, {"BLOB", BaseType::blob}, {"RAW", BaseType::raw},
    {"BOOLEAN", BaseType::boolean}, {"BINARY_FLOAT", BaseType::binaryFloat},
    {"BINARY_DOUBLE", BaseType::binaryDouble}, {"SYS_REFCURSOR", BaseType::refCursor},
};

}  // namespace

// On success `i` is past the type. When the result is false without an error text, `i` is where it
// was; with an error text it may have moved. `t` may be partly filled in both cases, so it is of
// use only after true.
bool parseTypeName(const Source& s, size_t& i, TypeSpec& t, std::string& error) {
    size_t start = i;
    if (s.kind(i) != TokenKind::word && s.kind(i) != TokenKind::quoted) return false;
    // name[.name]%TYPE | %ROWTYPE
    size_t k = i + 1;
    while (s.isOp(k, ".") && (s.kind(k + 1) == TokenKind::word || s.kind(k + 1) == TokenKind::quoted)) k += 2;
    // The anchor is tested before the type names, since the name before the % may be spelled like
    // a type. For EMP.SAL%TYPE starting at token 0, `k` stops at 3, the anchor is [0, 3), `i`
    // becomes 5 and the name is put together again as written.
    if (s.isOp(k, "%")) {
        std::string attr = s.word(k + 1);
        if (attr != "TYPE" && attr != "ROWTYPE") {
            error = compileText(999, "%" + s.raw(k + 1));
            return false;
        }
        t.anchored = true;
        t.rowType = attr == "ROWTYPE";
        t.anchor = Range{i, k};
        // A %ROWTYPE is known to be a record at once; what a %TYPE stands for is left open.
        t.base = t.rowType ? BaseType::record : BaseType::anyType;
        for (size_t x = i; x < k + 2; ++x) t.name += s.raw(x);
        i = k + 2;
        return true;
    }
    std::string w = s.word(i);
    // The types of two words come before the table, where LONG alone is a text type.
    if (w == "LONG" && s.word(i + 1) == "RAW") { t.base = BaseType::blob; i += 2; t.name = "LONG RAW"; return true; }
    if (w == "DOUBLE" && s.word(i + 1) == "PRECISION") { t.base = BaseType::number; i += 2; t.name = "FLOAT"; return true; }
    if (w == "REF" && s.word(i + 1) == "CURSOR") { t.base = BaseType::refCursor; i += 2; t.name = "REF CURSOR"; return true; }
    if (w == "XMLTYPE") { t.base = BaseType::object; t.name = w; ++i; return true; }
    // Without this test these words would be accepted as the names of object types.
    if (w == "INTERVAL" || w == "ROWID" || w == "UROWID" || w == "BFILE" || w == "RECORD" ||
        w == "TABLE" || w == "VARRAY") {
        error = compileText(999, "the type " + w);
        return false;
    }
    bool known = false;
    // For a quoted name `w` is "", which matches no entry, so a quoted "DATE" is a type of that
    // name and not the built-in one.
    for (const auto& e : kTypes)
        if (w == e.name) { t.base = e.base; known = true; }
    t.name = w;
    if (s.kind(i) == TokenKind::quoted) t.name = s.raw(i).substr(1, s.raw(i).size() - 2);
    ++i;
    if (!known) {
        // schema.type: an object type of another schema.
        if (s.isOp(i, ".") && (s.kind(i + 1) == TokenKind::word || s.kind(i + 1) == TokenKind::quoted)) {
            t.owner = t.name;
            t.name = s.kind(i + 1) == TokenKind::quoted ? s.raw(i + 1).substr(1, s.raw(i + 1).size() - 2) : s.word(i + 1);
            t.base = BaseType::object;
            i += 2;
            return true;
        }
        t.base = BaseType::anyType;   // a declared REF CURSOR type or an object type, told by the caller
        return true;
    }
    if (s.isOp(i, "(")) {
        size_t j = i + 1;
        if (s.kind(j) != TokenKind::number) { i = start; return false; }
        // The numbers of a declaration are whole and within their ranges
        // (the server's own bounds for each type).
        bool number = t.base == BaseType::number || t.base == BaseType::integer;
        long a = 0;
        // When `whole` is false `a` may hold only part of the number, so every check below tests
        // `whole` before it relies on `a`.
        bool whole = smallWhole(s.raw(j), a);
        long most = w == "FLOAT" ? 126 : 38;
        if (number && (!whole || a < 1 || a > most)) {
            error = compileText(216, "the precision of " + w + " must be between 1 and " + std::to_string(most));
            return false;
        }
        // Zero is allowed here, and a lower bound needs no test because smallWhole accepts no
        // sign.
        if (t.base == BaseType::timestamp && (!whole || a > 9)) {
            error = compileText(216, "the fractional precision of TIMESTAMP must be between 0 and 9");
            return false;
        }
        if (!number && t.base != BaseType::timestamp && (!whole || a < 1 || a > 32767)) {
            error = compileText(215, "the length of " + w + " must be between 1 and 32767");
            return false;
        }
        ++j;
        if (s.isOp(j, ",")) {
            // In NUMBER(5,-2) with the name at token 0, `j` is 3 at the comma and moves to 4 for
            // the sign. The digits are then at `j` + 1 = 5, and adding 2 leaves `j` at 6, on the
            // closing parenthesis. Without a sign the same steps work one token earlier.
            bool neg = s.isOp(j + 1, "-");
            if (neg) ++j;
            if (s.kind(j + 1) != TokenKind::number) { i = start; return false; }
            long scale = 0;
            // A scale on a type that is not numeric ends in this error too. The bounds are not
            // symmetric, so the sign chooses which one applies: -84 and 127 pass, -85 and 128 do
            // not.
            if (!number || !smallWhole(s.raw(j + 1), scale) || (neg ? -scale < -84 : scale > 127)) {
                error = compileText(217, "the scale of " + w + " must be between -84 and 127");
                return false;
            }
            t.scale = static_cast<int>(neg ? -scale : scale);
            t.hasScale = true;
            j += 2;
        }
        // The unit of length is not stored in a field; it remains only in the name built below.
        if (s.word(j) == "BYTE" || s.word(j) == "CHAR") ++j;
        if (!s.isOp(j, ")")) { i = start; return false; }
        // For a TIMESTAMP, `size` holds the fractional digits and not a length.
        if (t.base == BaseType::number) t.precision = static_cast<int>(a);
        else t.size = static_cast<uint32_t>(a);
        // The name is completed from the tokens, so NUMBER(10, 2) is kept as NUMBER(10,2), without
        // the space.
        for (size_t x = i; x <= j; ++x) t.name += s.raw(x);
        i = j + 1;
    }
    // The time zone words are passed over and the base stays timestamp. If they are incomplete `i`
    // stays on WITH, and the caller fails on that word.
    if (t.base == BaseType::timestamp && s.word(i) == "WITH") {
        size_t j = i + 1;
        if (s.word(j) == "LOCAL") ++j;
        if (s.word(j) == "TIME" && s.word(j + 1) == "ZONE") i = j + 2;
    }
    // A CHAR without a length is one long, whereas a size of 0 means unlimited for the other text
    // types.
    if (t.base == BaseType::chr && t.size == 0) t.size = 1;
    if (t.base == BaseType::number && t.hasScale && t.scale == 0 && t.precision > 0) t.base = BaseType::number;
    return true;
}

int parseAnonymous(std::shared_ptr<Source> src, Unit& out, std::vector<CompileError>& errors) {
    Parser p{*src, 0, errors, {}};
    out.kind = UnitKind::anonymous;
    // The unit shares ownership of the source, because each range in its tree is a pair of indexes
    // into that source's tokens.
    out.src = src;
    try {
        out.block = p.block(true);
        // A name after the last END is accepted without a comparison, as an anonymous block has no
        // name to compare it with.
        if (p.s.kind(p.i) == TokenKind::word) ++p.i;   // END label
        if (p.op(";")) ++p.i;
        if (!p.atEnd()) p.unexpected("end of text");
    } catch (const ParseFail&) {
        return kError;
    }
    return kOk;
}

namespace {

// The methods of a type body: [MEMBER | STATIC | MAP MEMBER | ORDER MEMBER |
// CONSTRUCTOR] PROCEDURE | FUNCTION, each with its body.  A member's and a
// constructor's SELF is its first parameter (IN for a member function, IN
// OUT otherwise) when the text does not declare it.
void typeBody(Parser& p, Unit& out) {
    ++p.i;   // TYPE
    p.expectWord("BODY");
    out.name = p.name();
    if (p.op(".")) {
        ++p.i;
        out.name = p.name();
    }
    // Set before any method is read, since a constructor's head takes its return type from it.
    p.selfType = out.name;
    if (p.w() != "IS" && p.w() != "AS") p.unexpected("IS");
    ++p.i;
    for (;;) {
        MethodRole role = MethodRole::none;
        bool ordering = false;
        // The words before a method may come in any order, and of several roles the last one
        // counts. NOT takes two tokens: one is passed in its own branch, the other at the end of
        // the round.
        for (;;) {
            std::string w = p.w();
            if (w == "MEMBER") role = MethodRole::member;
            else if (w == "STATIC") role = MethodRole::statik;
            else if (w == "CONSTRUCTOR") role = MethodRole::constructor;
            else if (w == "MAP" || w == "ORDER") ordering = true;
            else if (w == "NOT" && (p.w(1) == "OVERRIDING" || p.w(1) == "FINAL" || p.w(1) == "INSTANTIABLE")) ++p.i;
            else if (w != "OVERRIDING" && w != "FINAL" && w != "INSTANTIABLE") break;
            ++p.i;
        }
        std::string w = p.w();
        // At the END of the body no modifier has been read, so the loop simply ends. A modifier
        // with no method after it is an error.
        if (w != "PROCEDURE" && w != "FUNCTION") {
            if (role != MethodRole::none || ordering) p.unexpected("PROCEDURE or FUNCTION");
            break;
        }
        if (role == MethodRole::none) p.unexpected("MEMBER, STATIC or CONSTRUCTOR");
        // MAP and ORDER are only accepted on a MEMBER; a static method or a constructor with
        // either is refused.
        if (ordering && role != MethodRole::member) p.unexpected("MEMBER");
        Subprogram sp;
        sp.role = role;
        sp.mapOrOrder = ordering;
        p.subprogramHead(sp);
        // This has to wait until the head has been read, because that fills `params`. An explicit
        // SELF is recognised only in first place. Afterwards a caller can count on params[0] being
        // the object for any method that is not static.
        if (role != MethodRole::statik && (sp.params.empty() || sp.params[0].name != "SELF")) {
            Param self;
            self.name = "SELF";
            self.mode = role == MethodRole::member && sp.isFunction ? 1 : 3;
            self.type.base = BaseType::object;
            self.type.name = out.name;
            sp.params.insert(sp.params.begin(), std::move(self));
        }
        p.subprogramBody(sp);
        // The name after a method's END is passed over without being compared, unlike that of the
        // whole body, which endName checks.
        if (p.s.kind(p.i) == TokenKind::word || p.s.kind(p.i) == TokenKind::quoted) ++p.i;
        p.expectOp(";");
        out.subs.push_back(std::move(sp));
    }
    p.endName(out.name);
}

}  // namespace

// `start` is the token of the word PROCEDURE, FUNCTION, PACKAGE or TYPE itself, as each path below
// begins by passing over it. `kind` chooses the path and has to agree with that word. On kError
// `out` may be partly filled and is not to be used.
int parseStored(std::shared_ptr<Source> src, size_t start, UnitKind kind, Unit& out, std::vector<CompileError>& errors) {
    Parser p{*src, start, errors, {}};
    out.kind = kind;
    out.src = src;
    try {
        if (kind == UnitKind::typeBody) {
            typeBody(p, out);
            return kOk;
        }
        if (kind == UnitKind::procedure || kind == UnitKind::function) {
            p.subprogramHead(out.sub);
            // The name without its schema becomes the unit's name, and the name after the last END
            // is compared with it.
            out.name = out.sub.name;
            p.subprogramBody(out.sub);
            if (p.s.kind(p.i) == TokenKind::word || p.s.kind(p.i) == TokenKind::quoted) {
                size_t at = p.i;
                std::string n = p.name();
                if (n != out.name) p.fail(at, compileText(113, n + " does not match " + out.name));
            }
            if (p.op(";")) ++p.i;
            if (p.op("/")) ++p.i;
            if (!p.atEnd()) p.unexpected("end of text");
            return kOk;
        }
        ++p.i;   // PACKAGE
        if (kind == UnitKind::packageBody) p.expectWord("BODY");
        out.name = p.name();
        if (p.op(".")) {
            ++p.i;
            out.name = p.name();
        }
        if (p.w() == "AUTHID") p.outside(p.i, "AUTHID clauses");
        if (p.w() != "IS" && p.w() != "AS") p.unexpected("IS");
        ++p.i;
        for (;;) {
            // Returns at BEGIN, END or a subprogram. Only a subprogram leads to another round.
            p.declarations(out.decls, true);
            std::string w = p.w();
            if (w == "PROCEDURE" || w == "FUNCTION") {
                Subprogram sp;
                p.subprogramHead(sp);
                // A package header has only the head of each subprogram, so `body` stays null
                // there.
                if (kind == UnitKind::packageBody) {
                    p.subprogramBody(sp);
                    if (p.s.kind(p.i) == TokenKind::word) ++p.i;
                }
                p.expectOp(";");
                out.subs.push_back(std::move(sp));
                continue;
            }
            break;
        }
        if (p.w() == "BEGIN") {
            // A header has no code to run, so BEGIN is an error in it.
            if (kind != UnitKind::packageBody) p.unexpected("END");
            auto b = std::make_unique<Block>();
            b->at = p.i;
            p.i += 1;
            // bodyOf is not used here, because it would take the END that closes the package as
            // well, and endName below still needs it.
            p.statements(b->body, {"EXCEPTION", "END"});
            if (p.w() == "EXCEPTION") {
                ++p.i;
                p.handlers(b->handlers);
            }
            out.init = std::move(b);
        }
        p.endName(out.name);
    } catch (const ParseFail&) {
        // The error is in `errors` already, so nothing has to be added here.
        return kError;
    }
    return kOk;
}

}  // namespace zeng::kavel
