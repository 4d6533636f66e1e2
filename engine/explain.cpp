// EXPLAIN PLAN, the plan table and DBMS_XPLAN.DISPLAY; see explain.h.
//
// The plan of a statement is SQLite's EXPLAIN QUERY PLAN of the text the
// statement runs as, compiled under the session's rules as the statement
// itself would be.  Its steps name what they read by the names the text
// gives them (an alias, or the table's own name); the text is read again
// for the owner and table behind each.
#include "engine/explain.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/classify.h"
#include "engine/codes.h"
#include "engine/database.h"
#include "engine/ddl.h"
#include "engine/identifier.h"
#include "engine/lexer.h"
#include "engine/numeric.h"
#include "engine/rules.h"
#include "engine/session.h"
#include "engine/sqlfnargs.h"
#include "engine/statement.h"
#include "engine/words.h"

namespace zeng {
namespace {

// Explains a statement into plan table rows and prints such rows back as text. runExplainPlan
// prepares the inner statement, has SQLite explain its translated text, turns the detail strings
// into Steps and inserts them under a new PLAN_ID. The display side is a SQLite virtual table
// whose planFilter selects the rows of one plan and lays them out as lines, which the cursor then
// hands out one by one. Both sides go through runDialect, so the plan table is read and written by
// ordinary statements of the session. ensurePlanTable and registerPlanDisplay set up the table and
// the module.
constexpr const char* kPlanTableDdl =
    "CREATE TABLE PLAN_TABLE (STATEMENT_ID VARCHAR2(30), PLAN_ID NUMBER, TIMESTAMP DATE, REMARKS VARCHAR2(4000), "
    "OPERATION VARCHAR2(30), OPTIONS VARCHAR2(255), OBJECT_NODE VARCHAR2(128), OBJECT_OWNER VARCHAR2(128), "
    "OBJECT_NAME VARCHAR2(128), OBJECT_ALIAS VARCHAR2(261), OBJECT_INSTANCE NUMBER(38), OBJECT_TYPE VARCHAR2(30), "
    "OPTIMIZER VARCHAR2(255), SEARCH_COLUMNS NUMBER, ID NUMBER(38), PARENT_ID NUMBER(38), DEPTH NUMBER(38), "
    "POSITION NUMBER(38), COST NUMBER(38), CARDINALITY NUMBER(38), BYTES NUMBER(38), OTHER_TAG VARCHAR2(255), "
    "PARTITION_START VARCHAR2(255), PARTITION_STOP VARCHAR2(255), PARTITION_ID NUMBER(38), OTHER LONG, "
    "DISTRIBUTION VARCHAR2(30), CPU_COST NUMBER(38), IO_COST NUMBER(38), TEMP_SPACE NUMBER(38), "
    "ACCESS_PREDICATES VARCHAR2(4000), FILTER_PREDICATES VARCHAR2(4000), PROJECTION VARCHAR2(4000), "
    "TIME NUMBER(20,2), QBLOCK_NAME VARCHAR2(128), OTHER_XML CLOB)";

// The widths of the plan table's text columns that the steps fill.
constexpr size_t kOperationWidth = 30;
// These widths match OPTIONS and ACCESS_PREDICATES in kPlanTableDdl and must change together with
// them; cut counts them in bytes.
constexpr size_t kOptionsWidth = 255;
constexpr size_t kPredicateWidth = 4000;

// The offset of an error already recorded; kError.
int offsetAt(Statement& st, Diag& d, size_t offset) {
    // The statement keeps the offset in 16 bits, so a larger one is held at 65535 instead of
    // wrapping round to a small, misleading position.
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return kError;
}

// Raises a new error at a position of the statement's text, where offsetAt only moves one that is
// already recorded. An empty detail selects the raise without a detail argument.
int failAt(Statement& st, Diag& d, size_t offset, int32_t c, std::string_view detail = {}) {
    st.errorOffset = static_cast<uint16_t>(offset > 0xffff ? 0xffff : offset);
    d.errorOffset = static_cast<int32_t>(st.errorOffset);
    return detail.empty() ? raise(d, c) : raise(d, c, detail);
}

// Makes a name a quoted identifier by doubling the quotes inside it, so a"b becomes "a""b" and the
// whole name stays one token in the generated text.
std::string quoted(std::string_view name) {
    std::string q = "\"";
    for (char c : name) {
        q.push_back(c);
        if (c == '"') q.push_back('"');
    }
    return q + "\"";
}

std::string cut(std::string_view text, size_t width) {
    if (text.size() <= width) return std::string(text);
    // text[n] is the first byte left out. While it is a UTF-8 continuation byte the cut would
    // split a character, so n moves back: with width 30 and a two-byte character at bytes 29 and
    // 30, 29 bytes are kept.
    size_t n = width;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n));
}

// One step of a plan, as the plan table keeps it.
struct Step {
    // The id equals the step's index in the steps vector of runExplainPlan. A parent of -1 marks
    // the top row and is stored as NULL.
    int64_t id = 0, parent = -1, depth = 0, position = 1;
    std::string operation, options, owner, name, alias, type, access;
};

// The objects the generated text reads: what each name or alias a step
// may print stands for.
struct Named {
    std::string owner, table;
};

// Tells whether a word after a table name belongs to the statement's syntax instead of being an
// alias. In "MAIN.EMP WHERE" the word WHERE must not be recorded as a name for EMP. The words are
// compared in upper case, so the caller folds them first.
bool keyword(const std::string& w) {
    static const char* const kWords[] = {"ON", "WHERE", "JOIN", "LEFT", "RIGHT", "INNER", "CROSS", "NATURAL",
                                         "FULL", "OUTER", "USING", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT",
                                         "INTERSECT", "WINDOW", "LIMIT", "SET", "VALUES", "SELECT", "AS"};
    for (const char* k : kWords)
        if (w == k) return true;
    return false;
}

// Gives a name in the form names are compared by: a quoted one loses its outer quotes, has doubled
// quotes made single and keeps its case, while a plain word goes through upperWord.
std::string nameOf(std::string_view text, const Token& t) {
    if (t.kind == TokenKind::quoted) {
        std::string out;
        std::string_view r = text.substr(t.pos + 1, t.len - 2);
        for (size_t i = 0; i < r.size(); ++i) {
            out.push_back(r[i]);
            if (r[i] == '"' && i + 1 < r.size() && r[i + 1] == '"') ++i;
        }
        return out;
    }
    return upperWord(text, t);
}

// Scans the tokens of the translated text for schema.table pairs and maps the table name, and the
// alias if one follows, to owner and table. For user SCOTT, "MAIN.EMP AS E" gives both E and EMP
// the value SCOTT, EMP. Text that can't be tokenized gives an empty map, and the steps then keep
// the names SQLite printed, with no owner.
std::map<std::string, Named> namedObjects(const std::string& sql, const std::string& user) {
    std::map<std::string, Named> out;
    std::vector<Token> all, toks;
    Diag ignored;
    if (tokenize(sql, all, ignored) != kOk) return out;
    // Spaces are dropped so that the neighbours of a token can be found by index alone.
    for (const Token& t : all)
        if (t.kind != TokenKind::space) toks.push_back(t);
    // Both helpers check the bounds themselves, so the scan may look past the last token and
    // simply get false.
    auto isName = [&](size_t k) {
        return k < toks.size() && (toks[k].kind == TokenKind::word || toks[k].kind == TokenKind::quoted);
    };
    auto isOp = [&](size_t k, char c) {
        return k < toks.size() && toks[k].kind == TokenKind::op && toks[k].len == 1 && sql[toks[k].pos] == c;
    };
    for (size_t k = 0; k + 2 < toks.size(); ++k) {
        // A third part or an opening parenthesis after the pair means a longer name or a call, not
        // a table.
        if (!isName(k) || !isOp(k + 1, '.') || !isName(k + 2) || isOp(k + 3, '.') || isOp(k + 3, '(')) continue;
        // A pair that starts after a dot is the tail of a longer name, such as the last two parts
        // of A.B.C.
        if (k > 0 && isOp(k - 1, '.')) continue;
        std::string schema = nameOf(sql, toks[k]);
        // The user's own schema appears as MAIN in the translated text, so it is turned back into
        // the user's name.
        Named n{schema == "MAIN" ? user : schema, nameOf(sql, toks[k + 2])};
        size_t a = k + 3;
        if (a < toks.size() && toks[a].kind == TokenKind::word && upperWord(sql, toks[a]) == "AS") ++a;
        // Only an unquoted word is tested as a keyword; a quoted "WHERE" here is a real alias.
        if (isName(a) && !(toks[a].kind == TokenKind::word && keyword(upperWord(sql, toks[a]))))
            out[nameOf(sql, toks[a])] = n;
        // emplace leaves an existing entry alone, so a table's own name doesn't displace an alias
        // of the same spelling found earlier, whereas an alias does overwrite.
        out.emplace(n.table, n);
    }
    return out;
}

bool startsWith(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// A step of SQLite's query plan in the plan table's terms.
Step stepOf(const std::string& detail, const std::map<std::string, Named>& named) {
    Step s;
    std::string_view d = detail;
    // Takes the first word of rest as the object, fills the owner, name, type and alias from it,
    // and returns what follows the space, or nothing when there is no space.
    auto object = [&](std::string_view rest) {
        size_t e = rest.find(' ');
        std::string printed(rest.substr(0, e));
        std::string_view after = e == std::string_view::npos ? std::string_view() : rest.substr(e + 1);
        // A written table may come with its schema ("MAIN.EMP").
        if (size_t dot = printed.find('.'); dot != std::string::npos) printed = printed.substr(dot + 1);
        // The name is tried as printed first, so that a quoted mixed-case name matches exactly,
        // and in upper case only after that.
        auto it = named.find(printed);
        if (it == named.end()) {
            std::string upper = printed;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            it = named.find(upper);
        }
        if (it != named.end()) {
            s.owner = it->second.owner;
            s.name = it->second.table;
            s.type = "TABLE";
            // The alias stays empty when the step prints the table's own name.
            if (printed != s.name) s.alias = printed;
        } else {
            // A name the text doesn't tie to a table is kept as printed, with no owner or type.
            s.name = printed;
        }
        return after;
    };
    // "SCAN CONSTANT ROW" reads no object. Without this exception CONSTANT would be taken for a
    // table; instead the text falls through to the last branch and is kept whole.
    if ((startsWith(d, "SCAN ") || startsWith(d, "SEARCH ")) && d != "SCAN CONSTANT ROW") {
        s.operation = startsWith(d, "SCAN ") ? "SCAN" : "SEARCH";
        std::string_view rest = object(d.substr(s.operation.size() + 1));
        // "USING INDEX I (A=? AND B>?)": the condition of the search apart.
        if (!rest.empty() && rest.back() == ')') {
            // The last " (" is the one that opens the condition at the end of the text. The length
            // below drops three characters: the space and both parentheses.
            size_t open = rest.rfind(" (");
            if (open != std::string_view::npos) {
                s.access = std::string(rest.substr(open + 2, rest.size() - open - 3));
                rest = rest.substr(0, open);
            }
        }
        s.options = std::string(rest);
    } else if (startsWith(d, "USE TEMP B-TREE ")) {
        s.operation = "USE TEMP B-TREE";
        // The prefix is 16 characters long with its final space, so "USE TEMP B-TREE FOR ORDER BY"
        // leaves the options "FOR ORDER BY".
        s.options = std::string(d.substr(16));
    } else if (startsWith(d, "CO-ROUTINE ") || startsWith(d, "MATERIALIZE ")) {
        size_t e = d.find(' ');
        s.operation = std::string(d.substr(0, e));
        object(d.substr(e + 1));
    } else if (d.size() > kOperationWidth) {
        // A long text is divided at the last space that leaves at most 30 characters in the
        // operation; a space at index 30 itself still qualifies. With no such space the text is
        // split at 30 and no character is skipped.
        size_t e = d.rfind(' ', kOperationWidth);
        if (e == std::string_view::npos || e == 0) e = kOperationWidth;
        s.operation = std::string(d.substr(0, e));
        s.options = std::string(d.substr(e + (d[e] == ' ' ? 1 : 0)));
    } else {
        s.operation = detail;
    }
    s.operation = cut(s.operation, kOperationWidth);
    s.options = cut(s.options, kOptionsWidth);
    s.access = cut(s.access, kPredicateWidth);
    return s;
}

// The table a DML statement writes, from its first words.
bool writtenTable(const Statement& inner, const std::string& user, Named& out) {
    Words w;
    Diag ignored;
    if (splitWords(inner.text, w, ignored) != kOk) return false;
    // The name follows the verb directly in UPDATE T and DELETE T; the branches below step over
    // INTO or FROM. An INSERT or MERGE whose second word isn't INTO returns false, and its write
    // row then names no object.
    size_t i = 1;
    std::string verb = w.word(0);
    if (verb == "INSERT" || verb == "MERGE") {
        if (w.word(1) != "INTO") return false;
        i = 2;
    } else if (verb == "DELETE" && w.word(1) == "FROM") {
        i = 2;
    }
    std::string schema, name;
    if (!w.objectAt(i, schema, name)) return false;
    // A name without a schema belongs to the session's user.
    out = Named{schema.empty() ? user : schema, name};
    return true;
}

// SQLite's query plan of the statement; false after the error.
bool queryPlan(Session& s, const Translation& tr, std::vector<std::pair<std::pair<int, int>, std::string>>& rows,
               Diag& d) {
    // The schemas the translation refers to must be attached before the prepare, or SQLite could
    // not resolve their tables.
    if (attachSchemas(s, tr.schemas, d) != kOk) return false;
    std::string sql = "EXPLAIN QUERY PLAN " + tr.sql;
    SqliteStmt q;
    // The prepare flags follow whether the translation reads engine tables, so that the plan is
    // compiled under matching rules.
    unsigned flags = tr.engineTables ? kEngineTablePrepareFlags : kUserPrepareFlags;
    int rc = sqlite3_prepare_v3(s.conn.get(), sql.c_str(), -1, flags, q.out(), nullptr);
    if (rc != SQLITE_OK) {
        raiseStatementSqlite(s, d, rc);
        return false;
    }
    // SQLite's plan rows hold the step's id in column 0, its parent's id in column 1 and the
    // detail text in column 3; column 2 carries nothing needed here.
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
        rows.push_back({{sqlite3_column_int(q.get(), 0), sqlite3_column_int(q.get(), 1)}, columnText(q.get(), 3)});
    if (rc != SQLITE_DONE) {
        raiseStatementSqlite(s, d, rc);
        return false;
    }
    return true;
}

// --- running statements of the dialect from here --------------------------------------

struct RowBinds {
    const std::vector<std::vector<Value>>* rows = nullptr;
};

// Bind callback of runDialect: the iteration picks the row and the slot picks the value in it.
// Anything outside the vectors answers kNoData instead of reading past their end.
int rowValue(void* ctx, size_t slot, uint32_t iteration, Value& out, Diag&) {
    const auto& rows = *static_cast<RowBinds*>(ctx)->rows;
    if (iteration >= rows.size() || slot >= rows[iteration].size()) return kNoData;
    out = rows[iteration][slot];
    return kOk;
}


// Runs a dialect statement of the engine's making with rows of binds; for
// a query, `result` gets its rows (numbers as their canonical text).
int runDialect(Session& s, const std::string& text, const std::vector<std::vector<Value>>& binds, Diag& d,
               std::vector<std::vector<std::string>>* result = nullptr, std::vector<bool>* nulls = nullptr) {
    std::unique_ptr<Statement> st;
    if (prepareStatement(s, text, st, d) != kOk) return kError;
    // The binds are referred to, not copied, so the caller's vector has to last until the
    // statement has run.
    RowBinds rb{&binds};
    BindSource src;
    src.ctx = &rb;
    src.get = rowValue;
    // A statement without binds still runs once; otherwise it runs once for every row of binds.
    uint32_t iterations = binds.empty() ? 1 : static_cast<uint32_t>(binds.size());
    if (executeStatement(*st, src, iterations, 0, d) != kOk) return kError;
    // A caller that wants no rows is done after the execution, as with the INSERT of the plan.
    if (!result) return kOk;
    int rc;
    while ((rc = fetchRow(*st, d)) == kOk) {
        std::vector<std::string> row;
        for (size_t k = 0; k < st->columns.size(); ++k) {
            Cell c;
            currentCell(*st, k, c);
            std::string text;
            // A number arrives as a BLOB holding its key form and is decoded to decimal text. If
            // the decoding fails, the text stays empty.
            if (c.type == SQLITE_BLOB) {
                znum::Number n;
                if (numberFromKey(c.p, c.n, n)) text = znum::numToString(n);
            } else if (c.type == SQLITE_INTEGER) {
                text = std::to_string(c.i);
            } else if (c.type == SQLITE_TEXT) {
                text.assign(c.p, c.n);
            }
            // A NULL and an empty text both come out as the empty string in result; nulls tells
            // them apart, as one flat list that runs through the columns row after row.
            if (nulls) nulls->push_back(c.type == SQLITE_NULL);
            row.push_back(std::move(text));
        }
        result->push_back(std::move(row));
    }
    // Running out of rows is the normal end of the loop; any other code is a failure already
    // recorded in d.
    return rc == kNoData ? kOk : kError;
}

// A plan table's name as the user gave it: [schema.]name of identifiers,
// which goes into the text as those tokens alone; empty when it is none.
std::string planTableName(std::string_view given) {
    std::vector<Token> all, toks;
    Diag ignored;
    if (tokenize(given, all, ignored) != kOk) return {};
    for (const Token& t : all)
        if (t.kind != TokenKind::space) toks.push_back(t);
    // This doesn't check the index, so the token count has to be tested before it, as the two
    // conditions below do.
    auto isName = [&](size_t k) { return toks[k].kind == TokenKind::word || toks[k].kind == TokenKind::quoted; };
    auto part = [&](size_t k) {
        std::string n = toks[k].kind == TokenKind::quoted ? nameOf(given, toks[k]) : upperWord(given, toks[k]);
        return quoted(n);
    };
    if (toks.size() == 1 && isName(0)) return part(0);
    if (toks.size() == 3 && isName(0) && isName(2) && toks[1].kind == TokenKind::op && given[toks[1].pos] == '.')
        return part(0) + "." + part(2);
    return {};
}

}  // namespace

void ensurePlanTable(Session& s) {
    // The engine's own schema gets no plan table, and without an open connection there is nothing
    // to look in.
    if (s.user() == kSysSchema || !s.conn.get()) return;
    {
        // The block ends the engine's rules and the lookup statement before the CREATE TABLE is
        // prepared, which then runs as a statement of the session.
        SqlRulesScope engine(s, SqlRules::engine);
        SqliteStmt q;
        Diag ignored;
        if (prepareInternal(s.conn.get(), "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = 'PLAN_TABLE'",
                            q, ignored) != kOk)
            return;
        // A table of this name is left as it stands, whatever its columns are.
        if (sqlite3_step(q.get()) == SQLITE_ROW) return;
    }
    try {
        std::unique_ptr<Statement> st;
        Diag d;
        if (prepareStatement(s, kPlanTableDdl, st, d) != kOk) return;
        runDefinition(*st, d);
    } catch (...) {
        // The table is the engine's courtesy: without it EXPLAIN PLAN
        // answers that there is no plan table.
    }
}

// Parses the clauses up to FOR, collects the steps in memory, and only then touches the plan
// table, so a statement that can't be explained adds no rows. Errors in the clauses are placed at
// the word where parsing stopped.
int runExplainPlan(Statement& st, const BindSource&, Diag& d) {
    Session& s = *st.session;
    Words w;
    if (splitWords(st.text, w, d) != kOk) return kError;
    if (w.word(1) != "PLAN") return failAt(st, d, w.offset(1), code::kMissingKeyword);
    size_t i = 2;
    std::string statementId;
    if (w.word(i) == "SET") {
        if (w.word(i + 1) != "STATEMENT_ID") return failAt(st, d, w.offset(i + 1), code::kMissingKeyword);
        if (!w.isOp(i + 2, "=")) return failAt(st, d, w.offset(i + 2), code::kMissingEqualSign);
        if (i + 3 >= w.size() || w.toks[i + 3].kind != TokenKind::string)
            return failAt(st, d, w.offset(i + 3), code::kMissingExpression);
        statementId = stringValue(w.text, w.toks[i + 3]);
        i += 4;
    }
    std::string target = "PLAN_TABLE";
    if (w.word(i) == "INTO") {
        // The position is kept because objectAt moves i past the name, and an error should point
        // at the name's start.
        size_t at = ++i;
        std::string schema, name;
        if (!w.objectAt(i, schema, name)) return failAt(st, d, w.offset(at), code::kInvalidTableName);
        // The target goes into SQL text twice below, so its parts are put in quotes here.
        target = (schema.empty() ? std::string() : quoted(schema) + ".") + quoted(name);
    }
    if (w.word(i) != "FOR") return failAt(st, d, w.offset(i), code::kMissingKeyword);
    if (i + 1 >= w.size()) return failAt(st, d, w.offset(i + 1), code::kMissingExpression);
    // Where the inner statement begins within the whole text; offsets found in the inner text have
    // this added. In "EXPLAIN PLAN FOR SELECT ..." it is 17, so an error at 7 in the inner text is
    // reported at 24.
    size_t innerOffset = w.offset(i + 1);

    std::unique_ptr<Statement> inner;
    if (prepareStatement(s, std::string_view(st.text).substr(innerOffset), inner, d) != kOk) return kError;
    StatementClass cls = inner->cls.cls;
    // Other classes, such as definitions, are refused before any translation is asked for.
    if (cls != StatementClass::query && cls != StatementClass::dml)
        return failAt(st, d, innerOffset, code::kUnimplemented, "EXPLAIN PLAN of this statement");
    const Translation* tr = statementTranslation(*inner, d);
    // A negative offset in d means that none was recorded, and the error is then placed at the
    // start of the inner statement.
    if (!tr) return offsetAt(st, d, innerOffset + (d.errorOffset >= 0 ? static_cast<size_t>(d.errorOffset) : 0));

    std::vector<Step> steps;
    Step top;
    top.id = 0;
    top.depth = 0;
    // Within the DML class, a command type other than 2, 6 or 7 is named MERGE.
    uint16_t type = inner->cls.commandType;
    std::string verb = cls == StatementClass::query ? "SELECT"
                       : type == 2                  ? "INSERT"
                       : type == 6                  ? "UPDATE"
                       : type == 7                  ? "DELETE"
                                                    : "MERGE";
    top.operation = verb + " STATEMENT";
    steps.push_back(top);
    // Index of the row that takes SQLite's outermost steps as children: the statement row for a
    // query, the write row for DML.
    int64_t base = 0;
    if (cls == StatementClass::dml) {
        Step write;
        write.id = 1;
        write.parent = 0;
        write.depth = 1;
        write.operation = verb;
        Named t;
        if (writtenTable(*inner, s.user(), t)) {
            write.owner = t.owner;
            write.name = t.table;
            write.type = "TABLE";
        }
        steps.push_back(write);
        base = 1;
    }
    // With no translated text there is nothing for SQLite to explain, and only the rows built
    // above are stored.
    if (!tr->sql.empty()) {
        std::vector<std::pair<std::pair<int, int>, std::string>> rows;
        if (!queryPlan(s, *tr, rows, d)) return offsetAt(st, d, innerOffset);
        auto named = namedObjects(tr->sql, s.user());
        std::map<int, size_t> indexOf;   // SQLite's step id -> index in steps
        std::map<int64_t, int64_t> children;
        for (const auto& r : rows) {
            Step x = stepOf(r.second, named);
            // A step whose parent was not among the rows read so far hangs from the base row. For
            // a DELETE, a first row with parent 0 becomes id 2, parent 1, depth 2, position 1.
            auto parent = indexOf.find(r.first.second);
            // p refers into steps, so it must not be used after the push_back below, which may
            // move the elements.
            const Step& p = parent == indexOf.end() ? steps[static_cast<size_t>(base)] : steps[parent->second];
            x.id = static_cast<int64_t>(steps.size());
            x.parent = p.id;
            x.depth = p.depth + 1;
            // The counter starts at zero for a new parent, so siblings are numbered 1, 2, 3 in the
            // order SQLite lists them.
            x.position = ++children[p.id];
            indexOf[r.first.first] = steps.size();
            steps.push_back(std::move(x));
        }
    }

    std::vector<std::vector<std::string>> maxRows;
    // A target that is missing or can't be read fails here, before any insert, and the error is
    // placed at the verb of the EXPLAIN statement.
    if (runDialect(s, "SELECT MAX(PLAN_ID) FROM " + target, {}, d, &maxRows) != kOk)
        return offsetAt(st, d, st.cls.verbOffset);
    int64_t planId = 1;
    // MAX over an empty table gives one row with a NULL, which runDialect returns as an empty
    // string, so numbering starts at 1. After a highest value of 7 the new plan gets 8.
    if (!maxRows.empty() && !maxRows[0].empty() && !maxRows[0][0].empty())
        planId = std::stoll(maxRows[0][0]) + 1;
    std::vector<std::vector<Value>> binds;
    for (const Step& x : steps) {
        // The order has to match placeholders :1 to :13 in the INSERT below. TIMESTAMP has no
        // value here because SYSDATE supplies it.
        std::vector<Value> row = {textValue(statementId), intValue(planId), textValue(x.operation),
                                  textValue(x.options), textValue(x.owner), textValue(x.name),
                                  textValue(x.alias), textValue(x.type), intValue(x.id),
                                  x.parent < 0 ? Value{} : intValue(x.parent), intValue(x.depth),
                                  intValue(x.position), textValue(x.access)};
        binds.push_back(std::move(row));
    }
    std::string insert = "INSERT INTO " + target +
                         " (STATEMENT_ID, PLAN_ID, TIMESTAMP, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME, "
                         "OBJECT_ALIAS, OBJECT_TYPE, ID, PARENT_ID, DEPTH, POSITION, ACCESS_PREDICATES) VALUES "
                         "(:1, :2, SYSDATE, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13)";
    // One INSERT runs with one iteration for each step.
    if (runDialect(s, insert, binds, d) != kOk) return offsetAt(st, d, st.cls.verbOffset);
    return kOk;
}

// --- DBMS_XPLAN.DISPLAY ------------------------------------------------------------------

namespace {

// SQLite passes around pointers to base, and the callbacks cast them back to the whole object,
// which needs base to stay the first member. The session is borrowed, not owned.
struct PlanTable {
    sqlite3_vtab base;
    Session* session;
};

// Holds the finished text of one scan: planFilter fills lines, and row is the index of the line to
// return next. As in PlanTable, base has to come first.
struct PlanCursor {
    sqlite3_vtab_cursor base;
    std::vector<std::string> lines;
    size_t row = 0;
};

// The numbers are the column positions in the declaration given by planConnect, and planBestIndex
// relies on the three arguments being consecutive.
enum : int { kPlanOutput = 0, kTableArgument = 1, kIdArgument = 2, kFormatArgument = 3 };

int planConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* session = static_cast<Session*>(aux);
    // The declaration is SQL that SQLite parses at once, so it is given under the engine's rules
    // instead of the session's.
    SqlRulesScope engine(*session, SqlRules::engine);
    int rc = sqlite3_declare_vtab(
        db, "CREATE TABLE x(PLAN_TABLE_OUTPUT VARCHAR2(300), table_name HIDDEN, statement_id HIDDEN, format HIDDEN)");
    if (rc != SQLITE_OK) return rc;
    // The non-throwing new keeps an exception from passing through SQLite's C code; a failed
    // allocation becomes SQLITE_NOMEM.
    auto* t = new (std::nothrow) PlanTable{};
    if (!t) return SQLITE_NOMEM;
    t->session = session;
    *out = &t->base;
    return SQLITE_OK;
}

int planDisconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<PlanTable*>(v);
    return SQLITE_OK;
}

// idxNum: one bit per argument given (table, id, format), in that order.
int planBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    int at[3] = {-1, -1, -1};
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < kTableArgument || c.iColumn > kFormatArgument) continue;
        // An argument whose value isn't available yet in this join order rules the order out,
        // since running without it would print a different plan.
        if (!c.usable) return SQLITE_CONSTRAINT;
        at[c.iColumn - kTableArgument] = i;
    }
    // argvIndex counts from 1 and only over the arguments present. With a table and a format but
    // no id, idxNum is 5, the table arrives in argv[0] and the format in argv[1].
    int next = 1;
    info->idxNum = 0;
    for (int k = 0; k < 3; ++k) {
        if (at[k] < 0) continue;
        info->aConstraintUsage[at[k]].argvIndex = next++;
        // SQLite must not check the equality again: planColumn returns NULL for the hidden
        // columns, so the check would drop every line.
        info->aConstraintUsage[at[k]].omit = 1;
        info->idxNum |= 1 << k;
    }
    info->estimatedCost = 1000;
    info->estimatedRows = 20;
    return SQLITE_OK;
}

int planOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) PlanCursor{};
    if (!c) return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int planClose(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<PlanCursor*>(c);
    return SQLITE_OK;
}

// Renders an argument as text: a number comes as a BLOB in key form and is decoded as in
// runDialect, while NULL or an undecodable BLOB gives an empty string, which planFilter treats as
// not given.
std::string argumentText(sqlite3_value* v) {
    if (sqlfn::isNull(v)) return {};
    if (sqlite3_value_type(v) == SQLITE_BLOB) {
        znum::Number n;
        if (numberFromKey(sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v)), n))
            return znum::numToString(n);
        return {};
    }
    return std::string(sqlfn::textOf(v));
}

// Never shortens the text. The comparison also keeps width - t.size() from wrapping below zero.
std::string padded(const std::string& t, size_t width) {
    return t.size() >= width ? t : t + std::string(width - t.size(), ' ');
}

std::string rightTrimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// The lines of the plan (columns ID, PARENT_ID, DEPTH, OPERATION,
// OPTIONS, OBJECT_OWNER, OBJECT_NAME, OBJECT_ALIAS, ACCESS_PREDICATES).
std::vector<std::string> planLines(const std::vector<std::vector<std::string>>& rows) {
    struct Line {
        std::string id, operation, object, access;
    };
    std::vector<Line> lines;
    // The starting widths of 9 and 6 are the lengths of the headings "Operation" and "Object", so
    // a narrow plan still lines up under them.
    size_t opWidth = 9, objWidth = 6, idWidth = 3;
    for (const auto& r : rows) {
        Line l;
        l.id = r[0];
        int64_t depth = r[2].empty() ? 0 : std::stoll(r[2]);
        // The depth is read from a table that users can write, so it is held between 0 and 40
        // before it sets the length of the indent.
        if (depth < 0) depth = 0;
        if (depth > 40) depth = 40;
        // Two spaces for each level: depth 2 with SEARCH and "USING INDEX I" gives four spaces and
        // then "SEARCH USING INDEX I".
        l.operation = std::string(static_cast<size_t>(depth) * 2, ' ') + r[3] + (r[4].empty() ? "" : " " + r[4]);
        if (!r[6].empty()) {
            // The object reads as OWNER.NAME (ALIAS), as in SCOTT.EMP (E), with the parts that are
            // empty left out.
            l.object = (r[5].empty() ? std::string() : r[5] + ".") + r[6];
            if (!r[7].empty()) l.object += " (" + r[7] + ")";
        }
        l.access = r[8];
        opWidth = std::max(opWidth, l.operation.size());
        objWidth = std::max(objWidth, l.object.size());
        idWidth = std::max(idWidth, l.id.size());
        lines.push_back(std::move(l));
    }
    std::vector<std::string> out;
    auto rightAligned = [&](const std::string& t) { return std::string(idWidth - std::min(idWidth, t.size()), ' ') + t; };
    out.push_back(rightTrimmed(rightAligned("Id") + "  " + padded("Operation", opWidth) + "  Object"));
    out.push_back(std::string(idWidth, '-') + "  " + std::string(opWidth, '-') + "  " + std::string(objWidth, '-'));
    for (const Line& l : lines)
        out.push_back(rightTrimmed(rightAligned(l.id) + "  " + padded(l.operation, opWidth) + "  " + l.object));
    // The conditions follow the table in a second section, whose heading is written only when the
    // first condition turns up.
    bool heading = false;
    for (const Line& l : lines) {
        if (l.access.empty()) continue;
        if (!heading) {
            out.push_back("");
            out.push_back("Search conditions:");
            heading = true;
        }
        out.push_back(rightAligned(l.id) + " - " + l.access);
    }
    return out;
}

// Starts a scan: reads the arguments planBestIndex chose, runs the query on the plan table to its
// end and keeps the formatted lines, so the later callbacks touch no database.
int planFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<PlanCursor*>(cur);
    auto* t = reinterpret_cast<PlanTable*>(cur->pVtab);
    try {
        // SQLite may filter the same cursor again, for instance inside a join, so the lines and
        // the position of the previous scan are cleared.
        c->lines.clear();
        c->row = 0;
        int k = 0;
        // A table argument that is missing, NULL or empty leaves the default name in place.
        std::string given = "PLAN_TABLE", id;
        if ((idxNum & 1) && k < argc) {
            std::string v = argumentText(argv[k++]);
            if (!v.empty()) given = v;
        }
        if ((idxNum & 2) && k < argc) id = argumentText(argv[k++]);
        // A table name can't be a bind, so it enters the SELECT as text, but only in the quoted
        // form planTableName rebuilds.
        std::string table = planTableName(given);
        Diag d;
        if (table.empty()) {
            raise(d, code::kInvalidTableName);
        } else {
            std::string select = "SELECT ID, PARENT_ID, DEPTH, OPERATION, OPTIONS, OBJECT_OWNER, OBJECT_NAME, "
                                 "OBJECT_ALIAS, ACCESS_PREDICATES FROM " + table;
            std::vector<std::vector<Value>> binds;
            // Without an id the highest PLAN_ID in the table is shown. With an id the highest is
            // taken among that statement's rows: if A has plans 1 and 3 and B has plan 2, B shows
            // 2.
            if (id.empty()) {
                select += " WHERE PLAN_ID = (SELECT MAX(PLAN_ID) FROM " + table + ")";
            } else {
                select += " WHERE STATEMENT_ID = :ID AND PLAN_ID = (SELECT MAX(PLAN_ID) FROM " + table +
                          " WHERE STATEMENT_ID = :ID)";
                // A single value serves both uses of :ID in the text.
                binds.push_back({textValue(id)});
            }
            // Steps are numbered as they are added, after their parents, so ordering by ID
            // restores the sequence in which SQLite listed them.
            select += " ORDER BY ID";
            std::vector<std::vector<std::string>> rows;
            if (runDialect(*t->session, select, binds, d, &rows) == kOk) {
                if (rows.empty())
                    c->lines.push_back("No plan of " + (id.empty() ? std::string("any statement") : "statement " + id) +
                                       " in " + given + ".");
                else
                    c->lines = planLines(rows);
                return SQLITE_OK;
            }
        }
        // SQLite frees zErrMsg itself, so the text has to come from its own allocator, and an
        // earlier message is released first.
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", formatRecord(d.records.front()).c_str());
        return SQLITE_ERROR;
    } catch (...) {
        // No exception may leave a callback that SQLite's C code calls.
        return SQLITE_NOMEM;
    }
}

int planNext(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<PlanCursor*>(cur)->row;
    return SQLITE_OK;
}

int planEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<PlanCursor*>(cur);
    // An empty set of lines is at its end at once, so SQLite doesn't ask for a column.
    return c->row >= c->lines.size();
}

int planColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<PlanCursor*>(cur);
    // Setting no result leaves a hidden column NULL.
    if (i != kPlanOutput) return SQLITE_OK;
    // The index is in range because SQLite reads columns only while planEof is false. The text is
    // handed over as a copy, since the cursor's lines may be cleared or freed while SQLite still
    // holds the value.
    const std::string& line = c->lines[c->row];
    // An empty line is a line all the same (the empty text would be NULL).
    if (line.empty()) sqlite3_result_text(ctx, " ", 1, SQLITE_STATIC);
    else sqlite3_result_text(ctx, line.data(), static_cast<int>(line.size()), SQLITE_TRANSIENT);
    return SQLITE_OK;
}

int planRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(reinterpret_cast<PlanCursor*>(cur)->row);
    return SQLITE_OK;
}

// Callbacks not assigned stay null. With no xCreate the table can be queried by its module name
// without a CREATE VIRTUAL TABLE, and with no xUpdate it is read-only.
sqlite3_module planModule() {
    sqlite3_module m{};
    m.xConnect = planConnect;
    m.xBestIndex = planBestIndex;
    m.xDisconnect = planDisconnect;
    m.xDestroy = planDisconnect;
    m.xOpen = planOpen;
    m.xClose = planClose;
    m.xFilter = planFilter;
    m.xNext = planNext;
    m.xEof = planEof;
    m.xColumn = planColumn;
    m.xRowid = planRowid;
    return m;
}

// SQLite keeps the pointer to the module, not a copy, so the module must last as long as any
// connection that registered it.
const sqlite3_module kPlanModule = planModule();

}  // namespace

int registerPlanDisplay(Session& s, Diag& d) {
    // The session is passed as the client data planConnect receives, with no destructor, so it
    // stays the caller's and must outlive the module's use on this connection.
    int rc = sqlite3_create_module_v2(s.conn.get(), "zdl_xplan", &kPlanModule, &s, nullptr);
    if (rc != SQLITE_OK) return raiseSqlite(d, s.conn.get(), rc, "DBMS_XPLAN");
    return kOk;
}

}  // namespace zeng
