// Data definition statements; see ddl.h.
//
// Every definition runs inside a savepoint of its own: the table, its
// indexes and triggers and the catalogue rows of its constraints stand or
// fall together.  The SQLite text is the engine's own (names quoted,
// types in their storage form); the user's expressions reach it only
// through the tree and are compiled once under the user rules first.
//
// The catalogue transaction on SYS is held for the catalogue writes only:
// the query of CREATE TABLE AS fills the table before it is taken.
//
// SQLite cannot change a column in place, so MODIFY (and an ADD whose
// default is not a constant) rebuilds the table: a new table with the new
// columns, the rows copied with their rowids, the old table dropped, the
// new one renamed, and the indexes and triggers made again from their
// stored text.
#include "engine/ddl.h"

#include <algorithm>
#include <cctype>

#include "engine/catalogue.h"
#include "engine/codes.h"
#include "engine/commands.h"
#include "engine/database.h"
#include "engine/ddlcons.h"
#include "engine/dictionary.h"
#include "engine/lexer.h"
#include "engine/objtype.h"
#include "engine/rules.h"
#include "engine/statement.h"
#include "engine/synonyms.h"
#include "engine/types.h"

namespace zeng {
namespace {

// The largest size_t can be no token's index, so it serves as "no such token": close() returns it
// for a parenthesis that is never closed, and flashback() starts renameAt with it to tell that no
// RENAME TO was written.
constexpr size_t kNone = static_cast<size_t>(-1);

// The statement's significant tokens.
struct Toks {
    // A view of the statement, not a copy: the text must outlive the tokens, since each token
    // holds just a position and a length in it. The translated pieces and the stored source texts
    // are cut from it too.
    std::string_view text;
    std::vector<Token> toks;
    // Positions in toks of the tokens that are not space. The k that the parsing methods pass
    // about counts along this list, so k + 1 is the next meaningful token whatever space lies
    // between; off() and end() turn it into a byte offset.
    std::vector<size_t> sig;

    size_t n() const { return sig.size(); }
    // Unlike its neighbours this one does not test k, so the caller has to know that k < n(). The
    // other accessors give an empty answer past the end, which lets the parser look several tokens
    // ahead without a test of its own.
    const Token& tk(size_t k) const { return toks[sig[k]]; }
    // Gives the upper-case spelling of a bare word and "" for anything else, quoted names
    // included. A table called "TABLE" in quotes is therefore never taken for the keyword, while
    // table, Table and TABLE all compare equal to it.
    std::string word(size_t k) const { return k < n() && tk(k).kind == TokenKind::word ? upperWord(text, tk(k)) : ""; }
    bool op(size_t k, std::string_view o) const {
        return k < n() && tk(k).kind == TokenKind::op && text.substr(tk(k).pos, tk(k).len) == o;
    }
    // Any bare word counts as a name, keywords too: no list of reserved words is consulted here.
    // Where a keyword and a name could both stand, the caller has to test for the keyword first.
    bool isName(size_t k) const { return k < n() && (tk(k).kind == TokenKind::word || tk(k).kind == TokenKind::quoted); }
    // A bare word is folded to upper case and a quoted one keeps its case and loses its two quote
    // characters: emp gives EMP, "emp" gives emp. The result is empty both for a token that is no
    // name and for an empty pair of quotes, which is why callers show \"\" in their message then.
    std::string name(size_t k) const {
        if (!isName(k)) return {};
        if (tk(k).kind == TokenKind::word) return upperWord(text, tk(k));
        return std::string(text.substr(tk(k).pos + 1, tk(k).len - 2));
    }
    // Past the last token both offsets fall on the length of the text, so an error about something
    // missing at the end points just behind the statement instead of at a stray position.
    size_t off(size_t k) const { return k < n() ? tk(k).pos : text.size(); }
    size_t end(size_t k) const { return k < n() ? tk(k).pos + tk(k).len : text.size(); }
    // The ")" that closes the "(" at k; kNone when there is none.
    size_t close(size_t k) const {
        // The count starts with the "(" at k itself, which every caller has tested for beforehand.
        // In "(a, f(b))" it runs 1, 2, 1, 0, and the token that brings it to 0 is the answer; the
        // inner ")" leaves it at 1 and is passed over.
        int depth = 0;
        for (size_t j = k; j < n(); ++j) {
            if (op(j, "(")) ++depth;
            else if (op(j, ")") && --depth == 0) return j;
        }
        return kNone;
    }
    // Elements of the list in (open, close), split at depth-0 commas.
    std::vector<std::pair<size_t, size_t>> elements(size_t open, size_t closing) const {
        // The pairs are half open token ranges. With "(" at 0 in "(a, b c)" they are {1, 2} and
        // {3, 5}. An empty list or a doubled comma gives a pair whose two ends are equal, not a
        // missing pair, so callers must test for a >= b (or for exactly one token) themselves.
        std::vector<std::pair<size_t, size_t>> out;
        int depth = 0;
        size_t start = open + 1;
        // Commas inside inner parentheses do not split, so NUMBER(10, 2) stays in the element of
        // its column. The last element has no comma behind it and is added after the loop.
        for (size_t k = open + 1; k < closing; ++k) {
            if (op(k, "(")) ++depth;
            else if (op(k, ")")) --depth;
            else if (depth == 0 && op(k, ",")) {
                out.emplace_back(start, k);
                start = k + 1;
            }
        }
        out.emplace_back(start, closing);
        return out;
    }
};

// A column as the statement gives it. columnDefinition() fills it from the tokens, except for
// defaultSql, which defaultSql() makes later because it needs the final type and the owner and
// table names. objectTableColumns() and createTableAs() fill it without any column text.
struct ColumnDef {
    std::string name;
    ColumnType type;
    std::string storage;       // the SQLite declared type
    bool hasType = false;
    bool notNull = false;
    bool nullable = false;     // NULL written (MODIFY)
    bool hasDefault = false;
    // Byte offsets into the statement, end exclusive, not token indexes. expressionSql() reads the
    // expression straight from the text between them, and the same stretch is kept as the
    // default's source text.
    size_t defaultFrom = 0, defaultTo = 0;
    std::string defaultSql;    // the stored default, ZDL_STORE(...) around it
    // Byte offset for errors found after the parser has moved on, such as a nested table column
    // without its storage clause.
    size_t at = 0;
};

// A constraint as written, before its name is settled.
struct ConsDef {
    // The part that is handed on to the catalogue. The parser sets type, columns, condition and
    // the reference as written; settleConstraints() adds owner, table, a name if none was given,
    // the SQLite form of a check and the key that a foreign key points to.
    Constraint c;
    // Byte offsets of a check's condition within the statement, kept besides the condition text so
    // that errors in the expression can be placed in the statement.
    size_t conditionFrom = 0, conditionTo = 0;
    std::string refTableOwner;
    size_t at = 0;
    // Tells a name the user wrote from one still to be generated. A written name must be free in
    // the schema; without one, settleConstraints() generates a name and marks it as generated.
    bool named = false;
};

// Carries out one statement and is thrown away after it. Methods that take k by reference move it
// past what they have read; the others start at k and are expected to use up the statement. Each
// returns kError with the diagnostics filled and leaves undoing to runDefinition(), which rolls
// the whole savepoint back, so no method cleans up after itself.
struct Ddl {
    Statement& st;
    Session& s;
    Diag& d;
    Toks t;
    // Must match the real state at all times: runDefinition() ends the catalogue work after a
    // failure only if this is set, and holdFile() uses it to decide whether there is something to
    // let go.
    bool catalogueHeld = false;

    // The catalogue transaction (the write lock on SYS, which every
    // session's definitions, sequences, grants and logons need), taken
    // once, for the catalogue writes of the definition and no longer.
    int holdCatalogue() {
        // Asking again does no harm, so createTable() can take the catalogue right before its
        // first write and runDefinition() can ask for it once more before the commit without
        // knowing which path was taken.
        if (catalogueHeld) return kOk;
        if (beginCatalogueWork(s, d) != kOk) return kError;
        catalogueHeld = true;
        return kOk;
    }

    // Takes a token index, where failAt() takes a byte offset; mixing them up would compile and
    // point the error at the wrong place. A k past the end is allowed and points behind the text.
    int fail(size_t k, int32_t code, std::string_view detail = {}) {
        d.errorOffset = static_cast<int32_t>(t.off(k));
        return detail.empty() ? raise(d, code) : raise(d, code, detail);
    }
    // For checks made once parsing is over, when a saved offset is all that is left of the place,
    // as in settleConstraints().
    int failAt(size_t offset, int32_t code, std::string_view detail = {}) {
        d.errorOffset = static_cast<int32_t>(offset);
        return detail.empty() ? raise(d, code) : raise(d, code, detail);
    }

    // [schema.]name at k; k moves past it.
    int objectName(size_t& k, std::string& owner, std::string& name) {
        // On success k - 1 is the token of the object's own name, with or without a schema before
        // it. Callers lean on this when they report a reserved or used name at k - 1.
        if (!t.isName(k)) return fail(k, code::kInvalidIdentifier, t.name(k).empty() ? "\"\"" : t.name(k));
        owner = s.user();
        name = t.name(k++);
        // What was read as the object turns out to be the schema once a dot follows: in HR.EMP the
        // owner changes from the session's user to HR and the name to EMP.
        if (t.op(k, ".")) {
            if (!t.isName(k + 1)) return fail(k + 1, code::kInvalidIdentifier);
            owner = name;
            name = t.name(k + 1);
            k += 2;
        }
        // Another user's object takes the right to manage users, and its schema must be attached
        // before any SQL or lookup can name it. Both come before holdFile(), which locks the file
        // of that attached schema.
        if (owner != s.user()) {
            if (!s.manageUsers()) return fail(k - 1, code::kInsufficientPrivileges);
            if (attachSchemas(s, {owner}, d) != kOk) return kError;
        }
        // Last step of reading a name, so that whatever the caller looks up next, such as the
        // object's kind or its constraints, is read under the write lock and cannot change before
        // the definition is done.
        if (holdFile(owner) != kOk) {
            d.errorOffset = static_cast<int32_t>(t.off(k - 1));
            return kError;
        }
        return kOk;
    }

    // The write lock of the schema file the definition names, taken before
    // anything of it is read (session.h) and before the catalogue: a
    // definition that waits for a writer of the file must not keep every
    // other session's definitions and logons from SYS meanwhile.  Nothing
    // is written yet when a name is first read, so the catalogue is let go
    // for the wait and taken again.
    int holdFile(const std::string& owner) {
        // The session's own schema is the connection's main database; the others are attached
        // under the owner's name. The same choice is made wherever SQL here names a schema's
        // sqlite_schema.
        std::string schema = owner == s.user() ? std::string("main") : owner;
        if (holdsSchemaFile(s, schema)) return kOk;
        // The order kept is file first, catalogue second. The catalogue work is ended without
        // being committed, and the flag is cleared so that holdCatalogue() really takes it again.
        // If the wait for the file fails the flag stays false, and runDefinition() then has no
        // catalogue work to end.
        bool hadCatalogue = catalogueHeld;
        if (hadCatalogue) {
            Diag ignored;
            endCatalogueWork(s, false, ignored);
            catalogueHeld = false;
        }
        if (holdSchemaFile(s, schema, d) != kOk) return kError;
        return hadCatalogue ? holdCatalogue() : kOk;
    }

    // Names beginning ZDL$ are the engine's own (a constraint's triggers).
    int reserved(size_t k, const std::string& name) {
        // The comparison ignores case because SQLite does so for names: a quoted "zdl$x" would
        // collide with ZDL$X in the file. The prefix alone is refused as well.
        if (name.size() >= 4 && sqlite3_strnicmp(name.c_str(), "ZDL$", 4) == 0)
            return fail(k, code::kUnimplemented, "a name beginning with ZDL$");
        return kOk;
    }

    std::string alias(const std::string& owner) const { return schemaAlias(s, owner); }
    // Gives the name as it goes into generated SQL. The alias is put in just as schemaAlias()
    // returns it and only the table is quoted, so a name with blanks, lower case or quotes reaches
    // SQLite unchanged.
    std::string target(const std::string& owner, const std::string& table) const {
        return alias(owner) + "." + quoteName(table);
    }

    // "table", "view" or "" for the object `name` of `owner`.
    std::string objectKind(const std::string& owner, const std::string& name) {
        return schemaObjectType(s, owner == s.user() ? std::string("main") : owner, name);
    }

    // Runs generated SQL under `rules`.
    int run(const std::string& sql, SqlRules rules = SqlRules::engine) {
        // The rules hold for this call only and the former ones return when the scope ends. Text
        // built here by the engine runs under the engine rules by default; statements that act on
        // the user's behalf are passed definition or user rules by their callers.
        SqlRulesScope scope(s, rules);
        SqliteStmt q;
        // One statement per call: no tail is asked for, so anything behind a first statement in
        // the text would not run.
        int rc = sqlite3_prepare_v3(s.conn.get(), sql.c_str(), -1, kUserPrepareFlags, q.out(), nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) return kOk;
        }
        std::string refused;
        // The low byte is the primary result code; SQLite may add the kind of constraint above it.
        // A broken key gets the chance to be reported under its constraint's name before the
        // general translation of SQLite's error is used.
        if ((rc & 0xff) == SQLITE_CONSTRAINT && raiseUniqueViolation(s, d)) return kError;
        return raiseStatementSqlite(s, d, rc, &refused);
    }
    // A statement that does not compile gives false just as one without rows does, so the answer
    // means something only for SQL over objects already known to exist.
    bool anyRow(const std::string& sql) {
        SqlRulesScope engine(s, SqlRules::engine);
        SqliteStmt q;
        if (sqlite3_prepare_v2(s.conn.get(), sql.c_str(), -1, q.out(), nullptr) != SQLITE_OK) return false;
        return sqlite3_step(q.get()) == SQLITE_ROW;
    }

    // --- column definitions ------------------------------------------------------
    static bool startsConstraint(const std::string& w) {
        // These words end what stands before them in a column definition. They close a DEFAULT
        // expression at depth 0, and in MODIFY they show that no type was written: in "a NOT NULL"
        // the word after the name starts a constraint, in "a DATE" it does not.
        return w == "CONSTRAINT" || w == "NOT" || w == "NULL" || w == "PRIMARY" || w == "UNIQUE" || w == "CHECK" ||
               w == "REFERENCES" || w == "ENABLE" || w == "DISABLE" || w == "DEFAULT";
    }

    // A column of a user-defined type: [REF] [schema.]type [SCOPE IS table]
    // or XMLTYPE at k (objtype.h).  False when the words there are a
    // scalar type's; else `rc` tells how it went and k moves past it.
    bool namedType(size_t& k, size_t e, ColumnDef& col, int& rc) {
        // Looks ahead on j and leaves k alone until the type is accepted. When the answer is
        // false, declaredType() can therefore read the same words again from the start as a scalar
        // type.
        size_t j = k;
        bool ref = t.word(j) == "REF";
        if (ref) ++j;
        if (j >= e || !t.isName(j)) return false;
        // The type goes to declaredTypeOf() as a list of words with the dot as a word of its own:
        // REF S.T becomes "REF", "S", ".", "T".
        std::vector<std::string> words;
        if (ref) words.push_back("REF");
        words.push_back(t.name(j));
        size_t next = j + 1;
        if (next + 1 < e && t.op(next, ".") && t.isName(next + 1)) {
            words.push_back(".");
            words.push_back(t.name(next + 1));
            next += 2;
        }
        // A single bare word may be a built-in type. A type of two words has to be spotted by its
        // second one, because its first alone may not parse. Quoted names, names with a schema and
        // REFs skip the test, as no scalar type is written like that.
        if (!ref && words.size() == 1 && t.tk(j).kind == TokenKind::word) {
            std::string w2 = t.word(next);
            if (w2 == "PRECISION" || w2 == "VARYING" || w2 == "RAW") return false;
            ColumnType probe;
            Diag scalar;
            // The trial parse is judged by its error code. Success, or any complaint other than
            // "invalid datatype", means that the word is a scalar type, perhaps with something
            // wrong in its details, and declaredType() will report that. Only a word the scalar
            // parser does not know is looked up as a user's type.
            if (parseDeclaredType({words[0]}, probe, scalar) == kOk || scalar.firstCode() != code::kInvalidDatatype)
                return false;
        }
        // From here on the name counts as a user-defined type, so a failure returns true with rc
        // set. Returning false would send the caller on to parse it as a scalar and hide the real
        // error.
        if (declaredTypeOf(s, words, col.type, d) != kOk) {
            d.errorOffset = static_cast<int32_t>(t.off(j));
            rc = kError;
            return true;
        }
        if (ref && t.word(next) == "SCOPE" && t.word(next + 1) == "IS") {
            next += 2;
            std::string scopeOwner, scope;
            if (objectName(next, scopeOwner, scope) != kOk) {
                rc = kError;
                return true;
            }
        }
        col.storage = storageDeclaration(col.type);
        col.hasType = true;
        k = next;
        rc = kOk;
        return true;
    }

    // The declared type at k (k moves past it).
    int declaredType(size_t& k, size_t e, ColumnDef& col) {
        // User-defined types are tried first; the rest builds the list of words that
        // parseDeclaredType() takes. k ends behind the type, so the caller goes on with DEFAULT or
        // the first constraint.
        int named = kOk;
        if (namedType(k, e, col, named)) return named;
        std::string first = t.word(k);
        if (k >= e || first.empty() || startsConstraint(first)) return fail(k, code::kInvalidDatatype);
        std::vector<std::string> words{first};
        size_t typeAt = k++;
        while (k < e && (t.word(k) == "RAW" || t.word(k) == "PRECISION" || t.word(k) == "VARYING")) words.push_back(t.word(k++));
        if (k < e && t.op(k, "(")) {
            size_t cl = t.close(k);
            if (cl == kNone || cl >= e) return fail(k, code::kInvalidDatatype);
            // The parentheses and all between them are passed on token by token: NUMBER(10, 2)
            // becomes "NUMBER", "(", "10", ",", "2", ")". Words inside are folded to upper case,
            // other tokens go through as written.
            for (size_t j = k; j <= cl; ++j)
                words.push_back(t.tk(j).kind == TokenKind::word ? t.word(j) : std::string(t.text.substr(t.tk(j).pos, t.tk(j).len)));
            k = cl + 1;
        }
        // Gathered in a list of its own and added only when the whole phrase WITH [LOCAL] TIME
        // ZONE is there. Otherwise k stays on WITH, and the caller meets the word as something
        // that does not belong to the type.
        if (k < e && t.word(k) == "WITH") {
            size_t j = k + 1;
            std::vector<std::string> zone{"WITH"};
            if (t.word(j) == "LOCAL") { zone.push_back("LOCAL"); ++j; }
            if (t.word(j) == "TIME" && t.word(j + 1) == "ZONE") {
                zone.push_back("TIME");
                zone.push_back("ZONE");
                words.insert(words.end(), zone.begin(), zone.end());
                k = j + 2;
            }
        }
        if (parseDeclaredType(words, col.type, d) != kOk) {
            d.errorOffset = static_cast<int32_t>(t.off(typeAt));
            return kError;
        }
        col.storage = storageDeclaration(col.type);
        col.hasType = true;
        return kOk;
    }

    // ENABLE / DISABLE and the words that change nothing here; what would
    // change the constraint's meaning is refused by name.
    int constraintState(size_t& k, size_t e, ConsDef& c) {
        // The words may come in any order and number; when ENABLE and DISABLE both appear, the
        // later one counts. The loop stops at the first word it does not know and leaves k there,
        // since in a column definition the next constraint may follow directly.
        while (k < e) {
            std::string w = t.word(k);
            if (w == "ENABLE" || w == "VALIDATE" || w == "NORELY" || w == "RELY") {
                if (w == "ENABLE") c.c.enabled = true;
                ++k;
            } else if (w == "DISABLE") {
                c.c.enabled = false;
                ++k;
            } else if (w == "NOT" && t.word(k + 1) == "DEFERRABLE") {
                // NOT is taken only together with DEFERRABLE, so the NOT of a following NOT NULL
                // stays for columnDefinition(). In the same way INITIALLY IMMEDIATE is accepted as
                // a pair before INITIALLY with any other word is refused further down.
                k += 2;
            } else if (w == "INITIALLY" && t.word(k + 1) == "IMMEDIATE") {
                k += 2;
            } else if (w == "DEFERRABLE" || w == "NOVALIDATE" || w == "USING" || w == "INITIALLY" || w == "EXCEPTIONS") {
                return fail(k, code::kUnimplemented, w == "USING" ? "USING INDEX" : w);
            } else {
                break;
            }
        }
        return kOk;
    }

    // The name list in parentheses at k.
    int nameList(size_t& k, std::vector<std::string>& out) {
        // Each element must be exactly one name, so an expression, a sort order or an empty list
        // is refused at its own place. Names are added to what out already holds, and on success k
        // stands behind the ")".
        if (!t.op(k, "(")) return fail(k, code::kMissingLeftParenthesis);
        size_t cl = t.close(k);
        if (cl == kNone) return fail(k, code::kMissingRightParenthesis);
        for (auto [a, b] : t.elements(k, cl)) {
            if (b != a + 1 || !t.isName(a)) return fail(a, code::kInvalidIdentifier, t.name(a).empty() ? "\"\"" : t.name(a));
            out.push_back(t.name(a));
        }
        k = cl + 1;
        return kOk;
    }

    // REFERENCES t [(cols)] [ON DELETE CASCADE | SET NULL] at k.
    int references(size_t& k, size_t e, ConsDef& c) {
        // Steps over REFERENCES itself. objectName() then takes the write lock on the parent's
        // file, as for any object the definition names.
        ++k;
        std::string owner;
        if (objectName(k, owner, c.c.refTable) != kOk) return kError;
        c.refTableOwner = owner;
        // Without a list refColumns stays empty, which resolveReference() reads as "the parent's
        // primary key". Once the key is found the list is filled with the key's columns.
        if (k < e && t.op(k, "(") && nameList(k, c.c.refColumns) != kOk) return kError;
        // The rule for a foreign key without an ON DELETE clause; the two supported clauses
        // replace it and any other is refused by name.
        c.c.deleteRule = "NO ACTION";
        if (t.word(k) == "ON" && t.word(k + 1) == "DELETE") {
            if (t.word(k + 2) == "CASCADE") {
                c.c.deleteRule = "CASCADE";
                k += 3;
            } else if (t.word(k + 2) == "SET" && t.word(k + 3) == "NULL") {
                c.c.deleteRule = "SET NULL";
                k += 4;
            } else {
                return fail(k + 2, code::kUnimplemented, "ON DELETE " + t.word(k + 2));
            }
        }
        return kOk;
    }

    // One constraint clause at k (after an optional CONSTRAINT name).
    int constraintClause(size_t& k, size_t e, ConsDef& c, const std::string* column) {
        // `column` is null for a constraint that stands as an element of its own and names the
        // column for one written inside a column definition. The first form takes FOREIGN KEY and
        // column lists, the second takes bare REFERENCES and uses its own column; each refuses the
        // other's foreign key syntax.
        std::string w = t.word(k);
        c.at = t.off(k);
        if (w == "PRIMARY" && t.word(k + 1) == "KEY") {
            c.c.type = 'P';
            k += 2;
        } else if (w == "UNIQUE") {
            c.c.type = 'U';
            ++k;
        } else if (w == "CHECK") {
            c.c.type = 'C';
            ++k;
            size_t cl = t.op(k, "(") ? t.close(k) : kNone;
            if (cl == kNone || cl >= e) return fail(k, code::kMissingLeftParenthesis);
            // The condition starts right behind the "(" and ends at its ")". Blanks are cut at
            // both ends of the kept text and at the front of the offset range: "CHECK ( a > 0 )"
            // is stored as "a > 0". Blanks left at the end of the range do no harm to the
            // expression.
            c.conditionFrom = t.end(k);
            c.conditionTo = t.off(cl);
            while (c.conditionFrom < c.conditionTo && std::isspace(static_cast<unsigned char>(t.text[c.conditionFrom])))
                ++c.conditionFrom;
            size_t last = c.conditionTo;
            while (last > c.conditionFrom && std::isspace(static_cast<unsigned char>(t.text[last - 1]))) --last;
            // This is the user's own text, the form the catalogue keeps. The SQLite form is made
            // in settleConstraints(), when the table's columns can be looked up.
            c.c.condition = std::string(t.text.substr(c.conditionFrom, last - c.conditionFrom));
            if (c.c.condition.empty()) return fail(k + 1, code::kMissingExpression);
            k = cl + 1;
            return constraintState(k, e, c);
        } else if (w == "FOREIGN" && t.word(k + 1) == "KEY" && !column) {
            c.c.type = 'R';
            k += 2;
            if (nameList(k, c.c.columns) != kOk) return kError;
            if (t.word(k) != "REFERENCES") return fail(k, code::kMissingKeyword);
            if (references(k, e, c) != kOk) return kError;
            return constraintState(k, e, c);
        } else if (w == "REFERENCES" && column) {
            c.c.type = 'R';
            if (references(k, e, c) != kOk) return kError;
            c.c.columns = {*column};
            return constraintState(k, e, c);
        } else {
            return fail(k, column ? code::kMissingRightParenthesis : code::kInvalidStatement);
        }
        // PRIMARY KEY and UNIQUE arrive here, the other forms have returned already. Written with
        // a column they cover that one column; otherwise a list of names must follow.
        if (column) {
            c.c.columns = {*column};
        } else if (nameList(k, c.c.columns) != kOk) {
            return kError;
        }
        return constraintState(k, e, c);
    }

    // A table constraint element [a, e): [CONSTRAINT n] clause.
    int tableConstraint(size_t a, size_t e, std::vector<ConsDef>& cons) {
        // The element's range must be used up completely. A word left over after the clause and
        // its state words is an error at that word.
        ConsDef c;
        size_t k = a;
        if (t.word(k) == "CONSTRAINT") {
            if (!t.isName(k + 1)) return fail(k + 1, code::kInvalidIdentifier);
            c.c.name = t.name(k + 1);
            c.named = true;
            k += 2;
        }
        if (constraintClause(k, e, c, nullptr) != kOk) return kError;
        if (k < e) return fail(k, code::kMissingRightParenthesis);
        cons.push_back(std::move(c));
        return kOk;
    }

    // Decides by the first word alone. Because word() is "" for a quoted name, a column can still
    // be called "CHECK" when it is written in quotes.
    static bool isTableConstraint(const Toks& t, size_t a) {
        std::string w = t.word(a);
        return w == "CONSTRAINT" || w == "PRIMARY" || w == "UNIQUE" || w == "CHECK" || w == "FOREIGN";
    }

    // A column definition [a, e): name [type] [DEFAULT expr] [constraints].
    // `typeRequired` is false for MODIFY.
    int columnDefinition(size_t a, size_t e, bool typeRequired, ColumnDef& col, std::vector<ConsDef>& cons) {
        // Reads one element from left to right: name, type, then default and constraints in any
        // order. Constraints are added to `cons` beside those of the other columns and are settled
        // together once the table stands; nothing is written here.
        if (!t.isName(a)) return fail(a, code::kInvalidIdentifier, t.name(a).empty() ? "\"\"" : t.name(a));
        col.name = t.name(a);
        col.at = t.off(a);
        size_t k = a + 1;
        // In MODIFY and in an object table's list the type may be missing. It is taken as present
        // when the next word does not start a constraint; col.hasType tells the caller afterwards
        // which it was.
        if (typeRequired || (k < e && !startsConstraint(t.word(k)))) {
            if (declaredType(k, e, col) != kOk) return kError;
        }
        // Hold the name of a CONSTRAINT n until its clause is read, and are cleared as soon as one
        // constraint has used it. Without that the next constraint of the column would get the
        // same name.
        std::string pending;
        bool named = false;
        while (k < e) {
            std::string w = t.word(k);
            if (w == "DEFAULT") {
                // The expression has no end mark of its own, so it runs to the first word at depth
                // 0 that starts a constraint. The test y > x lets the first token through whatever
                // it is: "DEFAULT NULL NOT NULL" gives NULL as the default and leaves NOT NULL.
                // Inside parentheses, as in DECODE(1, NULL, 0), NULL does not stop it.
                size_t x = k + 1, y = x;
                int depth = 0;
                while (y < e) {
                    if (t.op(y, "(")) ++depth;
                    else if (t.op(y, ")")) --depth;
                    else if (depth == 0 && y > x && startsConstraint(t.word(y))) break;
                    ++y;
                }
                // Happens when DEFAULT is the last word of the element, as the loop takes at least
                // one token otherwise.
                if (y == x) return fail(x, code::kMissingExpression);
                col.hasDefault = true;
                col.defaultFrom = t.off(x);
                col.defaultTo = t.end(y - 1);
                k = y;
            } else if (w == "CONSTRAINT") {
                if (!t.isName(k + 1)) return fail(k + 1, code::kInvalidIdentifier);
                pending = t.name(k + 1);
                named = true;
                k += 2;
            } else if (w == "NOT" && t.word(k + 1) == "NULL") {
                // NOT NULL is kept twice: as a flag that puts it into the SQLite table and as a
                // check constraint with a catalogue row, so that it has a name and can be dropped.
                // With DISABLE the row remains and the flag is taken back, so the column accepts
                // nulls.
                col.notNull = true;
                ConsDef c;
                c.c.type = 'C';
                c.c.notNull = true;
                c.c.columns = {col.name};
                c.c.condition = quoteName(col.name) + " IS NOT NULL";
                c.c.name = pending;
                c.named = named;
                c.at = t.off(k);
                k += 2;
                if (constraintState(k, e, c) != kOk) return kError;
                if (!c.c.enabled) col.notNull = false;
                cons.push_back(std::move(c));
                pending.clear();
                named = false;
            } else if (w == "NULL") {
                // Only noted here; alterModify() is what acts on it, by lifting the column's NOT
                // NULL.
                col.nullable = true;
                ++k;
            } else {
                // Whatever is left must be a constraint with this column as its subject. An
                // unknown word ends up here too and is refused by constraintClause(), which keeps
                // the loop from standing still.
                ConsDef c;
                c.c.name = pending;
                c.named = named;
                if (constraintClause(k, e, c, &col.name) != kOk) return kError;
                cons.push_back(std::move(c));
                pending.clear();
                named = false;
            }
        }
        return kOk;
    }

    // The stored default of a column: the value goes into the column as an
    // inserted value would.
    int defaultSql(const std::string& owner, const std::string& table, ColumnDef& col) {
        // Needs the column's final type. alterModify() therefore copies the old type into the
        // definition first when the statement gives none.
        if (!col.hasDefault) return kOk;
        std::string value;
        // The empty list offers the expression no columns, as a default is worked out before there
        // is a row to read from.
        if (expressionSql(s, t.text, col.defaultFrom, col.defaultTo, {}, value, nullptr, d) != kOk) return kError;
        // DEFAULT NULL is the same as having no default and is stored as none. In MODIFY this is
        // the way an earlier default goes away, and in ADD a NOT NULL column with it is refused
        // while the table has rows.
        if (value == "NULL") {
            col.defaultSql.erase();
            return kOk;
        }
        const ColumnType& ct = col.type;
        // Text meets a DATE or TIMESTAMP column as it would in an INSERT:
        // read through the session's format.
        if (ct.type == kTypeDate) value = "ZDL_AS_DATE(" + value + ")";
        else if (ct.type == kTypeTimestamp || ct.type == kTypeTimestampTz || ct.type == kTypeTimestampLtz)
            value = "ZDL_AS_TIMESTAMP(" + value + ")";
        // ZDL_STORE gets the value followed by the type's code, size, length in characters (0
        // unless the length is counted in characters), precision and scale, and last the column's
        // full quoted name as a string. alterModify() builds the same call to bring existing
        // values into a changed type.
        col.defaultSql = "ZDL_STORE(" + value + ", " + std::to_string(storeTypeCode(ct)) + ", " + std::to_string(ct.size) + ", " +
                         std::to_string(ct.charSemantics ? ct.charLength : 0) + ", " + std::to_string(ct.precision) +
                         ", " + std::to_string(ct.scale) + ", " +
                         quoteLiteral(quoteName(owner) + "." + quoteName(table) + "." + quoteName(col.name)) + ")";
        // The outer call carries the default as the user wrote it in its second argument, so that
        // the source text lives in the column's own declaration beside the SQL made from it and
        // survives a rebuild of the table.
        col.defaultSql = "ZDL_DEFAULT(" + col.defaultSql + ", " +
                         quoteLiteral(std::string(t.text.substr(col.defaultFrom, col.defaultTo - col.defaultFrom))) + ")";
        return kOk;
    }

    static std::string columnSql(const ColumnDef& c) {
        // SQLite takes an expression as a default only in parentheses, so they are put round every
        // default. existingSql() writes the same form for a column read back from the schema.
        std::string out = quoteName(c.name) + " " + c.storage;
        if (c.notNull) out += " NOT NULL";
        if (!c.defaultSql.empty()) out += " DEFAULT (" + c.defaultSql + ")";
        return out;
    }

    // Names, checks and catalogue rows of the constraints written in a
    // definition of table `table` (columns `cols` as they now are).
    int settleConstraints(const std::string& owner, const std::string& table, std::vector<ConsDef>& cons) {
        // The columns are read from the table itself, so the table must have been made or rebuilt
        // before this is called. Each constraint is written before the next is looked at, which
        // lets later ones find earlier ones in the catalogue.
        std::vector<CatalogColumn> cols;
        tableColumnsOf(s, alias(owner), table, cols);
        auto has = [&](const std::string& name) {
            for (const auto& c : cols)
                if (c.name == name) return true;
            return false;
        };
        // Keys first: a foreign key of the same statement may name them.
        std::stable_sort(cons.begin(), cons.end(), [](const ConsDef& a, const ConsDef& b) {
            auto rank = [](const ConsDef& x) { return x.c.type == 'P' ? 0 : x.c.type == 'U' ? 1 : x.c.type == 'C' ? 2 : 3; };
            return rank(a) < rank(b);
        });
        for (ConsDef& c : cons) {
            c.c.owner = owner;
            c.c.table = table;
            // A name the user chose must not be in use anywhere in the owner's schema; a missing
            // one is generated here, after the sort, and marked so in the catalogue row.
            if (c.named) {
                if (constraintExists(s, owner, c.c.name)) return failAt(c.at, code::kConstraintNameInUse);
            } else {
                if (generateConstraintName(s, c.c.name, d) != kOk) return kError;
                c.c.generatedName = true;
            }
            // Covers keys, foreign keys and NOT NULL. A written check has no columns yet at this
            // point: its names are resolved by expressionSql() below.
            for (const auto& col : c.c.columns)
                if (!has(col)) return failAt(c.at, code::kInvalidIdentifier, quoteName(col));
            // The catalogue is read again for each primary key, so this catches a second one
            // whether the first was there before or came from this same statement.
            if (c.c.type == 'P') {
                std::vector<Constraint> existing;
                if (tableConstraints(s, owner, table, existing, d) != kOk) return kError;
                for (const auto& x : existing)
                    if (x.type == 'P') return failAt(c.at, code::kOnePrimaryKey);
            }
            if (c.c.type == 'C' && !c.c.notNull) {
                // A check holds for a row whenever it is read: what changes
                // with the clock or the session has no place in it.
                for (size_t k = 0; k < t.n(); ++k) {
                    if (t.off(k) < c.conditionFrom || t.off(k) >= c.conditionTo) continue;
                    std::string w = t.word(k);
                    if (w == "SYSDATE" || w == "SYSTIMESTAMP" || w == "CURRENT_DATE" || w == "CURRENT_TIMESTAMP" ||
                        w == "USER" || w == "UID" || w == "USERENV" || w == "SYS_CONTEXT" || w == "ROWNUM")
                        return fail(k, code::kCheckVariable);
                }
                // expressionSql() gathers the columns that the condition names. alterDrop() and
                // renameInConditions() work from that list, so it has to be complete for a dropped
                // or renamed column to find its checks.
                c.c.columns.clear();
                if (expressionSql(s, t.text, c.conditionFrom, c.conditionTo, cols, c.c.conditionSql, &c.c.columns, d) != kOk)
                    return kError;
            }
            // Comes after the sort has put the keys first, so a foreign key may point to its own
            // table and to a key made a moment ago by the same statement.
            if (c.c.type == 'R' && resolveReference(c) != kOk) return kError;
            if (addConstraint(s, c.c, d) != kOk) {
                // A negative offset means that the lower layer gave no place; then the
                // constraint's start is used. A more exact place already set is kept.
                if (d.errorOffset < 0) d.errorOffset = static_cast<int32_t>(c.at);
                return kError;
            }
        }
        return kOk;
    }

    // The key a foreign key references: the parent's primary key when no
    // columns are given, else its key on exactly those columns.
    int resolveReference(ConsDef& c) {
        // The order of the tests decides which error is seen: other schema, no such table, no such
        // key, then a differing number of columns.
        if (c.refTableOwner != c.c.owner)
            return failAt(c.at, code::kUnimplemented, "a foreign key to a table of another schema");
        if (objectKind(c.c.owner, c.c.refTable) != "table") return failAt(c.at, code::kTableNotFound);
        std::vector<Constraint> keys;
        if (tableConstraints(s, c.c.owner, c.c.refTable, keys, d) != kOk) return kError;
        const Constraint* key = nullptr;
        for (const auto& x : keys) {
            if (x.type != 'P' && x.type != 'U') continue;
            // With columns given, the lists must be equal in order too: a key on (A, B) is not
            // matched by REFERENCES t (B, A). Without columns the primary key is the one candidate
            // and unique keys are passed over.
            if (c.c.refColumns.empty() ? x.type == 'P' : x.columns == c.c.refColumns) key = &x;
            if (key) break;
        }
        if (!key) return failAt(c.at, c.c.refColumns.empty() ? code::kNoPrimaryKey : code::kNoMatchingKey);
        if (key->columns.size() != c.c.columns.size()) return failAt(c.at, code::kReferenceColumnCount);
        // The reference is recorded by the key's name and its columns, not by what was typed.
        // Later steps find the children of a key by comparing refName with the key's name.
        c.c.refOwner = key->owner;
        c.c.refName = key->name;
        c.c.refColumns = key->columns;
        return kOk;
    }

    // --- CREATE TABLE -----------------------------------------------------------------
    int createTable() {
        // Works in three stages: read the column list, make the table, then write the rows that
        // describe it. AS SELECT branches off after the list into createTableAs(), which takes its
        // columns from the query instead.
        size_t k = 1;
        while (k < t.n() && t.word(k) != "TABLE") {
            std::string w = t.word(k);
            if (w != "GLOBAL" && w != "TEMPORARY" && w != "PRIVATE") return fail(k, code::kInvalidStatement);
            ++k;
        }
        ++k;
        std::string owner, table;
        if (objectName(k, owner, table) != kOk || reserved(k - 1, table) != kOk) return kError;
        // Tables, views and types of a schema share one set of names, so all are asked for. The
        // file's lock is held since objectName(), hence the name stays free until the table is
        // made.
        if (!objectKind(owner, table).empty() || isTypeName(s, owner, table)) return fail(k - 1, code::kNameInUse);
        std::vector<ColumnDef> cols;
        std::vector<ConsDef> cons;
        std::vector<std::string> names;
        uint32_t ofType = 0;
        // For OF the columns come from the type before any list is read; ofType is then not 0, and
        // the list may only refine those columns.
        if (t.word(k) == "OF" && objectTableColumns(k, cols, ofType) != kOk) return kError;
        // Kept because k moves on: the errors for a missing or an empty column list still have to
        // point to where the list should begin.
        size_t open = k;
        bool listed = t.op(k, "(");
        if (listed) {
            size_t cl = t.close(k);
            if (cl == kNone) return fail(k, code::kMissingRightParenthesis);
            // What a list means depends on the word behind it. With AS next, each element must be
            // a single name; otherwise elements are columns and constraints. The look-ahead is
            // needed since "(a, b)" would else fail for want of types.
            auto elems = t.elements(k, cl);
            // CREATE TABLE t (a, b) AS SELECT: names only.
            bool namesOnly = t.word(cl + 1) == "AS";
            for (auto [a, b] : elems) {
                if (a >= b) return fail(a, code::kInvalidIdentifier, "\"\"");
                if (namesOnly) {
                    if (b != a + 1 || !t.isName(a)) return fail(a, code::kMissingRightParenthesis);
                    names.push_back(t.name(a));
                    continue;
                }
                if (isTableConstraint(t, a)) {
                    if (tableConstraint(a, b, cons) != kOk) return kError;
                    continue;
                }
                ColumnDef c;
                if (ofType != 0) {
                    // An object table's list: constraints of its attributes.
                    ColumnDef* attr = nullptr;
                    // The attribute is found by name and the element is parsed into a scratch
                    // column without a type. What it adds, NOT NULL and a default, is then moved
                    // over to the attribute, while its constraints are already in `cons`.
                    for (auto& x : cols)
                        if (t.isName(a) && x.name == t.name(a)) attr = &x;
                    if (!attr) return fail(a, code::kInvalidIdentifier, t.name(a));
                    if (columnDefinition(a, b, false, c, cons) != kOk) return kError;
                    attr->notNull = attr->notNull || c.notNull;
                    if (c.hasDefault) {
                        attr->hasDefault = true;
                        attr->defaultFrom = c.defaultFrom;
                        attr->defaultTo = c.defaultTo;
                    }
                    continue;
                }
                if (columnDefinition(a, b, true, c, cons) != kOk) return kError;
                // Names are compared after folding, so a and A are one column here while "a" in
                // quotes is another.
                for (const auto& x : cols)
                    if (x.name == c.name) return fail(a, code::kDuplicateColumn);
                cols.push_back(std::move(c));
            }
            k = cl + 1;
        }
        if (t.word(k) == "ON" && t.word(k + 1) == "COMMIT" && t.word(k + 3) == "ROWS") k += 4;
        if (t.word(k) == "AS" && ofType == 0) return createTableAs(owner, table, names, k + 1);
        if (!listed && ofType == 0) return fail(open, code::kMissingLeftParenthesis);
        std::vector<std::pair<std::string, std::string>> nested;
        if (nestedTables(k, cols, nested) != kOk) return kError;
        if (k < t.n()) return fail(k, code::kNotProperlyEnded);
        if (cols.empty()) return fail(open + 1, code::kInvalidIdentifier, "\"\"");
        // An enabled primary key makes its columns NOT NULL in the table itself. This must come
        // before the SQL is put together from the columns; a disabled key leaves them as they
        // were.
        for (const ConsDef& c : cons)
            if (c.c.type == 'P' && c.c.enabled)
                for (auto& col : cols)
                    if (std::find(c.c.columns.begin(), c.c.columns.end(), col.name) != c.c.columns.end()) col.notNull = true;
        std::string sql = "CREATE TABLE " + target(owner, table) + " (";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (defaultSql(owner, table, cols[i]) != kOk) return kError;
            sql += (i ? ", " : "") + columnSql(cols[i]);
        }
        sql += ")";
        // First write of the statement, and so the moment the catalogue is taken. Everything
        // before has read and checked, under the lock of the schema's file alone.
        if (holdCatalogue() != kOk || run(sql, SqlRules::definition) != kOk) return kError;
        if (ofType != 0 && addObjectTable(s, owner, table, ofType, d) != kOk) return kError;
        for (const auto& [column, storage] : nested)
            if (addNestedTable(s, owner, table, column, storage, d) != kOk) return kError;
        // Last, because it reads the columns of the finished table and because enforcing a
        // constraint needs the table to be there.
        return settleConstraints(owner, table, cons);
    }

    // CREATE TABLE t OF [schema.]type: a column of each attribute, in order.
    int objectTableColumns(size_t& k, std::vector<ColumnDef>& cols, uint32_t& typeId) {
        // Remembers the word after OF for every error, including those about attributes, which
        // have no place of their own in the statement.
        size_t at = ++k;
        ColumnDef whole;
        int rc = kOk;
        // False means that a scalar type stands there, which cannot be the type of a table's rows.
        if (!namedType(k, t.n(), whole, rc)) return fail(at, code::kInvalidDatatype);
        if (rc != kOk) return kError;
        TypeRef type;
        // The type must be found and must be an object type; a collection type has no attributes
        // to make columns of. typeId is set just after that, and the caller takes anything but 0
        // as "object table".
        if (whole.type.type != kTypeNamed || typeById(s, whole.type.typeId, type, d) != kOk || !type ||
            type->kind != TypeKind::object)
            return fail(at, code::kInvalidDatatype);
        typeId = type->id;
        for (const auto& a : type->attrs) {
            ColumnDef c;
            c.name = a.name;
            c.type = a.type;
            c.storage = storageDeclaration(a.type);
            c.hasType = true;
            c.at = t.off(at);
            cols.push_back(std::move(c));
        }
        return kOk;
    }

    // NESTED TABLE column STORE AS name [RETURN AS LOCATOR | VALUE], for
    // each column of a nested table type (ZDL-22913 without one).  The
    // rows stay in the column (objvalue.h); the name is the storage's.
    int nestedTables(size_t& k, const std::vector<ColumnDef>& cols, std::vector<std::pair<std::string, std::string>>& out) {
        while (t.word(k) == "NESTED" && t.word(k + 1) == "TABLE") {
            size_t at = k + 2;
            // The clause has a fixed layout: the column at `at`, then STORE, AS and the storage
            // name at at + 1 to at + 3. Since word() and isName() answer for positions past the
            // end, a clause cut short fails here too.
            if (!t.isName(at) || t.word(at + 1) != "STORE" || t.word(at + 2) != "AS" || !t.isName(at + 3))
                return fail(at, code::kMissingKeyword);
            std::string column = t.name(at), storage = t.name(at + 3);
            bool found = false;
            for (const auto& c : cols) found = found || c.name == column;
            if (!found) return fail(at, code::kInvalidIdentifier, column);
            if (!objectKind(s.user(), storage).empty() || isTypeName(s, s.user(), storage))
                return fail(at + 3, code::kNameInUse);
            out.emplace_back(column, storage);
            k = at + 4;
            if (t.word(k) == "RETURN" && t.word(k + 1) == "AS" && (t.word(k + 2) == "LOCATOR" || t.word(k + 2) == "VALUE"))
                k += 3;
        }
        // The second pass looks from the columns' side: each column whose type is a nested table
        // must have appeared in a clause. Scalars and other user-defined types are passed over,
        // and the error points to the column definition.
        for (const auto& c : cols) {
            if (c.type.type != kTypeNamed) continue;
            TypeRef type;
            if (typeById(s, c.type.typeId, type, d) != kOk) return kError;
            if (!type || type->kind != TypeKind::table) continue;
            bool stored = false;
            for (const auto& n : out) stored = stored || n.first == c.name;
            if (!stored) return failAt(c.at, code::kNestedTableStorage, c.name);
        }
        return kOk;
    }

    // The names a definition's query gave that are no table or view of
    // the catalogue, as (owner, name).
    std::vector<std::pair<std::string, std::string>> unresolved = {};

    // The resolver's catalogue for a query inside a definition.
    static bool queryColumns(void* ctx, const std::string& schema, const std::string& table,
                             std::vector<CatalogColumn>& out) {
        // Catalog takes plain function pointers, so these callbacks are static and get the Ddl
        // back through ctx, which translateQuery() sets to `this`.
        auto* self = static_cast<Ddl*>(ctx);
        std::string owner = schema.empty() ? self->s.user() : schema;
        std::string kind;
        // SQLite's own tables are never looked up: the kind stays empty and the name is noted as
        // unresolved like one that does not exist. The prefix test ignores case, as SQLite does.
        if (table.size() < 7 || sqlite3_strnicmp(table.c_str(), "sqlite_", 7) != 0) kind = self->objectKind(owner, table);
        if (kind != "table" && kind != "view") {
            // The list is read by createView(), where FORCE needs to know which names the resolver
            // could not find.
            self->unresolved.emplace_back(owner, table);
            return false;
        }
        if (!tableColumnsOf(self->s, self->alias(owner), table, out)) return false;
        if (kind == "view") typeViewColumns(self->s, owner, table, out);
        return true;
    }
    static bool queryObjectType(void* ctx, const std::string& schema, const std::string& name, TypeRef& out) {
        // A failed lookup and a type that is not there both come back as "not found"; the lookup's
        // own error is dropped so that it does not mix with those of the translation.
        Diag ignored;
        return findType(static_cast<Ddl*>(ctx)->s, schema, name, out, ignored) == kOk && out;
    }
    static bool queryObjectTypeById(void* ctx, uint32_t id, TypeRef& out) {
        Diag ignored;
        return typeById(static_cast<Ddl*>(ctx)->s, id, out, ignored) == kOk && out;
    }
    static uint32_t queryObjectTable(void* ctx, const std::string& schema, const std::string& table, uint32_t& number) {
        Session& s = static_cast<Ddl*>(ctx)->s;
        return objectTableType(s, schema.empty() ? s.user() : schema, table, &number);
    }
    static bool querySynonym(void* ctx, const std::string& name, std::string& owner, std::string& object) {
        return findSynonym(static_cast<Ddl*>(ctx)->s, name, owner, object);
    }
    static int32_t queryAccess(void* ctx, const std::string& schema, const std::string& object, const char* privilege) {
        return objectNameAccess(static_cast<Ddl*>(ctx)->s, schema, object, privilege);
    }
    static bool queryLocate(void* ctx, const std::string& object, std::string& owner) {
        return locateObject(static_cast<Ddl*>(ctx)->s, object, owner);
    }
    static std::string queryReadFrom(void* ctx, const std::string& owner, const std::string& object) {
        return dictionaryReadFrom(static_cast<Ddl*>(ctx)->s, owner, object);
    }

    // The query that starts at token k, translated (errors point into the
    // statement).  A query that runs now has its names checked and written
    // out as a query's are; a view's keep the names as written, which
    // SQLite keeps to the view's own schema file (a dictionary view named
    // with SYS goes out where the session reads it, as in any query).
    int translateQuery(size_t k, size_t end, Translation& tr, bool runs = false) {
        // The query is cut from the statement by bytes, from the start of token k to the start of
        // token `end`, and blanks at its end are removed. Offsets inside it are therefore relative
        // to `from`, which has to be added back to every error place.
        size_t from = t.off(k), to = end < t.n() ? t.off(end) : t.text.size();
        std::string_view q = t.text.substr(from, to - from);
        while (!q.empty() && std::isspace(static_cast<unsigned char>(q.back()))) q.remove_suffix(1);
        if (q.empty()) return fail(k, code::kMissingExpression);
        // A parenthesis is allowed because a query may start with a bracketed SELECT.
        if (t.word(k) != "SELECT" && t.word(k) != "WITH" && !t.op(k, "(")) return fail(k, code::kMissingSelect);
        // The access and locate callbacks are what makes names checked and written out; leaving
        // them null is how a view's names stay as written.
        Catalog catalog{this, queryColumns, querySynonym, runs ? queryAccess : nullptr, runs ? queryLocate : nullptr};
        catalog.objectType = queryObjectType;
        catalog.objectTypeById = queryObjectTypeById;
        catalog.objectTable = queryObjectTable;
        catalog.readFrom = queryReadFrom;
        TranslateOptions o;
        o.sessionUser = s.user();
        o.cls = StatementClass::query;
        o.commandType = 3;
        o.catalog = &catalog;
        Diag inner;
        // The translator reports into diagnostics of its own so that the place can be shifted: an
        // error at 5 in a query that starts at byte 20 becomes 25. Without a place the start of
        // the query is used.
        if (translate(q, o, tr, inner) != kOk) {
            for (auto& r : inner.records) d.records.push_back(r);
            d.errorOffset = static_cast<int32_t>(from + (inner.errorOffset >= 0 ? inner.errorOffset : 0));
            return kError;
        }
        if (!tr.placeholders.empty()) return failAt(from + tr.placeholders.front().offset, code::kBindInDdl);
        if (!tr.cursorItems.empty()) return fail(k, code::kUnimplemented, "CURSOR expression in a definition");
        // The schemas the query turned out to name are attached now, because compileQuery() and
        // the statement built from the text would not find them otherwise.
        return attachSchemas(s, tr.schemas, d);
    }

    // Compiles the translated query under the user rules.
    int compileQuery(const Translation& tr, size_t at, SqliteStmt& q) {
        // The user rules hold while the query is compiled, since its text comes from the user
        // although it stands inside a definition.
        SqlRulesScope user(s, SqlRules::user);
        int rc = sqlite3_prepare_v3(s.conn.get(), tr.sql.c_str(), -1, kUserPrepareFlags, q.out(), nullptr);
        if (rc == SQLITE_OK) return kOk;
        // Read at once: it belongs to the connection's latest error, and later calls on the
        // connection may replace that.
        int off = sqlite3_error_offset(s.conn.get());
        raiseStatementSqlite(s, d, rc);
        // Two steps lead back to the user's text: originalOffset() maps a place in the translated
        // SQL to one in the query, and the query's start is added. SQLite gives -1 when it knows
        // no place, and then the start alone is used.
        d.errorOffset = static_cast<int32_t>(off >= 0 ? t.off(at) + tr.originalOffset(static_cast<size_t>(off)) : t.off(at));
        return kError;
    }

    // The query is compiled once to learn its columns, the table is made from them, and the query
    // then runs inside an INSERT. runDefinition() takes the catalogue only after this has
    // returned.
    int createTableAs(const std::string& owner, const std::string& table, const std::vector<std::string>& names, size_t k) {
        Translation tr;
        if (translateQuery(k, t.n(), tr, true) != kOk) return kError;
        SqliteStmt q;
        if (compileQuery(tr, k, q) != kOk) return kError;
        int n = sqlite3_column_count(q.get());
        if (!names.empty() && names.size() != static_cast<size_t>(n)) return fail(k, code::kColumnNameCount);
        std::vector<ColumnDef> cols;
        for (int i = 0; i < n; ++i) {
            ColumnDef c;
            const char* nm = sqlite3_column_name(q.get(), i);
            c.name = names.empty() ? std::string(nm ? nm : "") : names[static_cast<size_t>(i)];
            // SQLite gives a declaration for a result column that is a plain table column and none
            // for an expression. So the type is looked for in three places: that declaration, the
            // exact type the resolver knows, and last the broad kind of the expression, with text
            // as the fallback.
            const char* decl = sqlite3_column_decltype(q.get(), i);
            if (decl && *decl && typeFromDeclaration(decl, c.type)) {
                c.storage = decl;
                // A column kept as SQLite integers is copied into number keys.
                if (c.type.nativeInteger) {
                    c.type.nativeInteger = false;
                    c.storage = storageDeclaration(c.type);
                }
            } else if (static_cast<size_t>(i) < tr.itemColumns.size() && tr.itemColumns[static_cast<size_t>(i)].type != 0) {
                // A column of a declared type (a CAST) is made of that type.
                c.type = tr.itemColumns[static_cast<size_t>(i)];
                c.type.nativeInteger = false;
                c.storage = storageDeclaration(c.type);
            } else {
                SqlType it = static_cast<size_t>(i) < tr.itemTypes.size() ? tr.itemTypes[static_cast<size_t>(i)] : SqlType::unknown;
                c.type = ColumnType{};
                switch (it) {
                case SqlType::number:
                case SqlType::native: c.type.type = kTypeNumber; c.type.scale = -127; break;
                case SqlType::date: c.type.type = kTypeDate; break;
                case SqlType::timestamp: c.type.type = kTypeTimestamp; break;
                default: c.type.type = kTypeVarchar2; c.type.size = kDefaultTextSize; c.type.sizeKnown = true; break;
                }
                c.storage = storageDeclaration(c.type);
            }
            // Two expressions can carry the same name, or the list may repeat one; the table could
            // not hold both.
            for (const auto& x : cols)
                if (x.name == c.name) return fail(k, code::kDuplicateColumn);
            cols.push_back(std::move(c));
        }
        // The compiled query has served its purpose, which was the shape of the result. It is let
        // go before the new table changes the schema, and its text is compiled afresh within the
        // INSERT.
        q.reset();
        std::string sql = "CREATE TABLE " + target(owner, table) + " (";
        std::string select;
        for (size_t i = 0; i < cols.size(); ++i) {
            sql += (i ? ", " : "") + columnSql(cols[i]);
            const ColumnType& ct = cols[i].type;
            // Each value passes through ZDL_STORE on its way, addressed by position: the second
            // column is read as "ZDL$Q"."2". The target type's precision and scale go with it.
            select += std::string(i ? ", " : "") + "ZDL_STORE(\"ZDL$Q\".\"" + std::to_string(i + 1) + "\", " +
                      std::to_string(ct.type) + ", 0, 0, " + std::to_string(ct.precision) + ", " +
                      std::to_string(ct.scale) + ", " + quoteLiteral(cols[i].name) + ")";
        }
        sql += ")";
        // The table is made under the definition rules and before the INSERT can be compiled,
        // since that names it.
        if (run(sql, SqlRules::definition) != kOk) return kError;
        // The query's columns are renamed by position so that any names fit.
        std::string positional = "(";
        for (size_t i = 0; i < cols.size(); ++i) positional += std::string(i ? ", " : "") + "\"" + std::to_string(i + 1) + "\"";
        positional += ")";
        // For two columns the text has the form INSERT INTO t WITH "ZDL$Q"("1", "2") AS (query)
        // SELECT ZDL_STORE("ZDL$Q"."1", ...), ZDL_STORE("ZDL$Q"."2", ...) FROM "ZDL$Q". The
        // translated query goes in whole, so WITH and ORDER BY of its own are left as they are.
        std::string insert = "INSERT INTO " + target(owner, table) + " WITH \"ZDL$Q\"" + positional + " AS (" + tr.sql +
                             ") SELECT " + select + " FROM \"ZDL$Q\"";
        // The query fills the table in the user's own schema file before the
        // catalogue is taken (runDefinition): however long it runs, other
        // sessions define, draw sequence values, grant and log on.
        if (run(insert, SqlRules::user) != kOk) {
            d.errorOffset = static_cast<int32_t>(t.off(k));
            return kError;
        }
        // The connection's change count belongs to the latest INSERT, UPDATE or DELETE, so it is
        // read before anything else is written.
        st.rowCount = static_cast<uint64_t>(sqlite3_changes64(s.conn.get()));
        return kOk;
    }

    // --- DROP TABLE, TRUNCATE -------------------------------------------------------
    int existingTable(size_t& k, std::string& owner, std::string& table) {
        // The common start of DROP, TRUNCATE, ALTER and CREATE INDEX: reads the name, takes the
        // lock, and accepts nothing but a table that is not in the recycle bin. The place of the
        // name is kept since objectName() moves k.
        size_t at = k;
        if (objectName(k, owner, table) != kOk) return kError;
        if (objectKind(owner, table) != "table") return fail(at, code::kTableNotFound);
        // A table in the recycle bin keeps the shape FLASHBACK brings back.
        RecycleBinEntry e;
        bool binned = false;
        if (binEntry(owner, table, false, e, binned) != kOk) return kError;
        if (binned) return fail(at, code::kRecycleBinObject);
        return kOk;
    }

    int dropTable() {
        // Tokens 0 and 1 are DROP and TABLE. The two options may come in either order, and
        // anything else ends the statement wrongly.
        size_t k = 2;
        std::string owner, table;
        if (existingTable(k, owner, table) != kOk) return kError;
        bool cascade = false, purge = false;
        while (k < t.n()) {
            if (t.word(k) == "CASCADE" && t.word(k + 1) == "CONSTRAINTS") {
                cascade = true;
                k += 2;
            } else if (t.word(k) == "PURGE") {
                purge = true;
                ++k;
            } else {
                return fail(k, code::kNotProperlyEnded);
            }
        }
        // Foreign keys that point to this table. Without CASCADE CONSTRAINTS they stop the drop;
        // with it they are removed first, also when the table just goes into the bin, because a
        // child must not refer to a table that has left its name.
        std::vector<Constraint> children;
        if (referencingConstraints(s, owner, table, children, d) != kOk) return kError;
        if (!children.empty() && !cascade) return fail(2, code::kReferencedByForeignKeys);
        for (const auto& c : children)
            if (dropConstraint(s, c, false, d) != kOk) return kError;
        // SYS's tables are the database's own: they leave no copy behind.
        if (!purge && owner != kSysSchema) return moveToRecycleBin(owner, table);
        // For good: constraints, type records and grants go before the table itself. All of them
        // are found by the table's name, and a later table of that name must not inherit any.
        std::vector<Constraint> own;
        if (tableConstraints(s, owner, table, own, d) != kOk) return kError;
        for (const auto& c : own)
            if (dropConstraint(s, c, false, d) != kOk) return kError;
        if (forgetTableTypes(s, owner, table, d) != kOk) return kError;
        if (deleteObjectGrants(s.db->sys.get(), owner, table, d) != kOk) return kError;
        return run("DROP TABLE " + target(owner, table), SqlRules::definition);
    }

    // --- the recycle bin (catalogue.h) ----------------------------------------------------
    // DROP TABLE renames the table into the bin.  Its indexes and its
    // constraints other than foreign keys go with it under bin names of
    // their own, their grants follow it; FLASHBACK renames the table back
    // (the indexes and constraints keep their bin names, as the server's
    // do) and PURGE drops it for good.  Foreign keys of the table are
    // dropped: they would tie the bin to tables outside it.

    // The owner's bin entry `name`: a bin name, or (byOriginal) the original
    // name of a table, the newest drop first unless `oldest`.
    int binEntry(const std::string& owner, const std::string& name, bool byOriginal, RecycleBinEntry& out, bool& found,
                 bool oldest = false) {
        found = false;
        std::vector<RecycleBinEntry> all;
        if (recycleBinEntries(s.db->sys.get(), owner, all, d) != kOk) return kError;
        // An exact bin name wins, also when original names are allowed, so a single drop can be
        // addressed even if several tables of one name lie in the bin.
        for (const auto& e : all)
            if (e.objectName == name) {
                out = e;
                found = true;
                return kOk;
            }
        if (!byOriginal) return kOk;
        // Leans on the list being ordered from the oldest drop to the newest. With T dropped three
        // times, each match replaces the former and the third is left; with `oldest` the first
        // match stays. FLASHBACK takes the newest, PURGE the oldest.
        for (const auto& e : all) {
            if (e.type != "TABLE" || e.originalName != name) continue;
            if (!found || !oldest) out = e;
            found = true;
        }
        return kOk;
    }

    // Runs an ALTER TABLE ... RENAME that leaves views and other tables'
    // text alone: a view over the old name follows whatever table has it.
    int renameTable(const std::string& owner, const std::string& from, const std::string& to) {
        if (run("PRAGMA legacy_alter_table = ON") != kOk) return kError;
        int rc = run("ALTER TABLE " + target(owner, from) + " RENAME TO " + quoteName(to));
        Diag keep;
        std::swap(keep, d);
        run("PRAGMA legacy_alter_table = OFF");
        std::swap(keep, d);
        return rc;
    }

    // The kept constraints of `table` move to `newTable`: their enforcement
    // is made again there, under `newNames` (empty: the names they have).
    int moveConstraints(std::vector<Constraint>& kept, const std::string& owner, const std::string& table,
                        const std::string& newTable, const std::vector<std::string>& newNames) {
        // Expects that the caller has removed the enforcement from the old table and has already
        // renamed the table in SQLite. The catalogue rows move first, then each constraint is
        // given its new name and table, and buildEnforcement() works from those values.
        if (renameInCatalogue(s, owner, table, newTable, "", "", d) != kOk) return kError;
        for (size_t i = 0; i < kept.size(); ++i) {
            Constraint& c = kept[i];
            // newNames runs parallel to `kept`: the name at i belongs to the constraint at i. An
            // empty list leaves all names alone, which is how flashback() calls it.
            if (i < newNames.size()) {
                if (renameConstraintRows(s.db->sys.get(), owner, c.name, newNames[i], d) != kOk) return kError;
                c.name = newNames[i];
            }
            c.table = newTable;
            if (buildEnforcement(s, c, d) != kOk) return kError;
        }
        return kOk;
    }

    int moveToRecycleBin(const std::string& owner, const std::string& table) {
        sqlite3* sys = s.db->sys.get();
        std::vector<Constraint> own, kept;
        if (tableConstraints(s, owner, table, own, d) != kOk) return kError;
        // Foreign keys are dropped for good. The others lose only their enforcement and are
        // remembered, so that the index query below finds just the indexes that do not belong to a
        // constraint.
        for (const auto& c : own) {
            if (c.type == 'R') {
                if (dropConstraint(s, c, false, d) != kOk) return kError;
            } else {
                if (removeEnforcement(s, c, d) != kOk) return kError;
                kept.push_back(c);
            }
        }
        // The other indexes, as SQLite keeps their text: made again on the
        // bin table under bin names.
        std::vector<std::pair<std::string, std::string>> indexes;
        {
            SqlRulesScope engine(s, SqlRules::engine);
            std::string db = owner == s.user() ? std::string("main") : owner;
            SqliteStmt q;
            // Indexes that SQLite makes on its own have no text and are left out; they cannot be
            // made again by a statement. The whole result is read into a list before the loop
            // after it drops the first index, so no open query stands in the way.
            std::string sql = "SELECT name, sql FROM " + quoteName(db) +
                              ".sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL";
            if (prepareInternal(s.conn.get(), sql.c_str(), q, d) != kOk) return kError;
            sqlite3_bind_text(q.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(q.get()) == SQLITE_ROW) indexes.emplace_back(columnText(q.get(), 0), columnText(q.get(), 1));
        }
        // The indexes are dropped while the table still has its old name, and their texts are
        // kept. Remaking them under bin names frees the old names for new indexes.
        for (const auto& ix : indexes)
            if (run("DROP INDEX " + target(owner, ix.first)) != kOk) return kError;
        std::string bin;
        int64_t serial = 0;
        if (nextRecycleBinName(sys, bin, serial, d) != kOk) return kError;
        if (renameTable(owner, table, bin) != kOk) return kError;
        std::vector<std::string> names;
        std::vector<RecycleBinEntry> entries;
        // The fifth value names the bin table an entry belongs to; the table's own entry names
        // itself there. purgeEntry() and flashback() remove all entries of a table together by
        // handing over that bin name.
        entries.push_back({owner, bin, table, "TABLE", bin, serial, true});
        // Every kept constraint draws a name, checks included, so that `names` stays in step with
        // `kept`. Only primary and unique keys, which have an index, are listed in the bin as
        // well.
        for (const auto& c : kept) {
            std::string name;
            int64_t n = 0;
            if (nextRecycleBinName(sys, name, n, d) != kOk) return kError;
            names.push_back(name);
            if (c.type == 'P' || c.type == 'U') entries.push_back({owner, name, c.name, "INDEX", bin, n, false});
        }
        if (moveConstraints(kept, owner, table, bin, names) != kOk) return kError;
        for (const auto& [name, sql] : indexes) {
            // The engine's own text: CREATE [UNIQUE] INDEX "name" ON "table"(...).
            bool unique = sql.rfind("CREATE UNIQUE INDEX ", 0) == 0;
            std::string lead = unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
            std::string head = lead + quoteName(name) + " ON " + quoteName(table);
            if (sql.compare(0, head.size(), head) != 0) continue;   // not of our making: it goes for good
            std::string newName;
            int64_t n = 0;
            if (nextRecycleBinName(sys, newName, n, d) != kOk) return kError;
            if (run(lead + target(owner, newName) + " ON " + quoteName(bin) + sql.substr(head.size())) != kOk)
                return kError;
            entries.push_back({owner, newName, name, "INDEX", bin, n, false});
        }
        for (const auto& e : entries)
            if (addRecycleBinEntry(sys, e, d) != kOk) return kError;
        // The grants follow the table to its bin name, where flashback() finds them under that
        // name and purgeEntry() deletes them.
        return renameObjectGrants(sys, owner, table, bin, d);
    }

    // Drops a table of the bin for good, with what went into the bin with it.
    int purgeEntry(const RecycleBinEntry& e) {
        // Constraints go first, while the table they belong to still exists; the table's remaining
        // indexes disappear with DROP TABLE. The entries are removed last and include those of the
        // indexes that came into the bin with the table.
        std::vector<Constraint> kept;
        if (tableConstraints(s, e.owner, e.objectName, kept, d) != kOk) return kError;
        for (const auto& c : kept)
            if (dropConstraint(s, c, false, d) != kOk) return kError;
        if (run("DROP TABLE " + target(e.owner, e.objectName)) != kOk) return kError;
        if (deleteObjectGrants(s.db->sys.get(), e.owner, e.objectName, d) != kOk) return kError;
        return removeRecycleBinEntries(s.db->sys.get(), e.owner, e.objectName, d);
    }

    // PURGE RECYCLEBIN | PURGE TABLE [schema.]name
    int purge() {
        std::string what = t.word(1);
        if (what == "RECYCLEBIN") {
            if (t.n() > 2) return fail(2, code::kNotProperlyEnded);
            // No object name is read in this form, so the lock that objectName() would take has to
            // be asked for here, before the bin's contents are read.
            if (holdFile(s.user()) != kOk) return kError;
            std::vector<RecycleBinEntry> all;
            if (recycleBinEntries(s.db->sys.get(), s.user(), all, d) != kOk) return kError;
            // Only tables are purged one by one, as the index entries go with their table. The
            // loop runs over a list read beforehand, so removing entries does not disturb it.
            for (const auto& e : all)
                if (e.type == "TABLE" && purgeEntry(e) != kOk) return kError;
            return kOk;
        }
        if (what != "TABLE") return fail(1, code::kUnimplemented, "PURGE " + what);
        size_t k = 2, at = 2;
        std::string owner, name;
        if (objectName(k, owner, name) != kOk) return kError;
        if (k < t.n()) return fail(k, code::kNotProperlyEnded);
        RecycleBinEntry e;
        bool found = false;
        // The last argument picks the oldest drop when the original name fits several.
        if (binEntry(owner, name, true, e, found, true) != kOk) return kError;
        if (!found || e.type != "TABLE") return fail(at, code::kNotInRecycleBinPurge);
        return purgeEntry(e);
    }

    // FLASHBACK TABLE [schema.]name TO BEFORE DROP [RENAME TO new]
    int flashback() {
        if (t.word(1) != "TABLE") return fail(1, code::kUnimplemented, "FLASHBACK " + t.word(1));
        size_t k = 2, at = 2;
        std::string owner, name;
        if (objectName(k, owner, name) != kOk) return kError;
        if (t.word(k) != "TO") return fail(k, code::kMissingKeyword);
        if (t.word(k + 1) != "BEFORE" || t.word(k + 2) != "DROP")
            return fail(k + 1, code::kUnimplemented, "FLASHBACK TABLE other than TO BEFORE DROP");
        k += 3;
        std::string newName;
        // Besides the place of the new name this tells which error applies when the target name is
        // taken: the original name is in use, or the name chosen in RENAME TO is.
        size_t renameAt = kNone;
        if (t.word(k) == "RENAME") {
            if (t.word(k + 1) != "TO") return fail(k + 1, code::kMissingKeyword);
            renameAt = k + 2;
            if (!t.isName(renameAt)) return fail(renameAt, code::kInvalidIdentifier, t.name(renameAt));
            newName = t.name(renameAt);
            if (reserved(renameAt, newName) != kOk) return kError;
            k += 3;
        }
        if (k < t.n()) return fail(k, code::kNotProperlyEnded);
        RecycleBinEntry e;
        bool found = false;
        if (binEntry(owner, name, true, e, found) != kOk) return kError;
        if (!found || e.type != "TABLE") return fail(at, code::kNotInRecycleBinFlashback);
        std::string back = newName.empty() ? e.originalName : newName;
        // The bin table itself has another name, so anything found here is a different object that
        // has taken the name since the drop.
        if (!objectKind(owner, back).empty())
            return renameAt == kNone ? fail(at, code::kOriginalNameInUse) : fail(renameAt, code::kNameInUse);
        // The same steps as on the way into the bin: take the enforcement off, rename, make it
        // again under the new table name. The ordinary indexes need no such care, since SQLite
        // carries them along with the renamed table.
        std::vector<Constraint> kept;
        if (tableConstraints(s, owner, e.objectName, kept, d) != kOk) return kError;
        for (const auto& c : kept)
            if (removeEnforcement(s, c, d) != kOk) return kError;
        if (renameTable(owner, e.objectName, back) != kOk) return kError;
        // The old bin name is passed as the table to rename from, because the catalogue rows still
        // carry it although the SQLite table no longer does.
        if (moveConstraints(kept, owner, e.objectName, back, {}) != kOk) return kError;
        if (renameObjectGrants(s.db->sys.get(), owner, e.objectName, back, d) != kOk) return kError;
        return removeRecycleBinEntries(s.db->sys.get(), owner, e.objectName, d);
    }

    int truncateTable() {
        if (t.word(1) != "TABLE") return fail(1, code::kUnimplemented, "TRUNCATE " + t.word(1));
        size_t k = 2;
        std::string owner, table;
        if (existingTable(k, owner, table) != kOk) return kError;
        while (k < t.n()) {
            std::string w = t.word(k);
            // The storage words are read past and have no further effect; the longer form with ALL
            // is tried when the two-word form does not fit.
            if ((w == "DROP" || w == "REUSE") && t.word(k + 1) == "STORAGE") k += 2;
            else if (w == "DROP" && t.word(k + 1) == "ALL" && t.word(k + 2) == "STORAGE") k += 3;
            else return fail(k, code::kNotProperlyEnded);
        }
        std::vector<Constraint> children;
        // An enabled foreign key of another table refuses the statement even when the child holds
        // no rows; a disabled one does not count.
        if (referencingConstraints(s, owner, table, children, d) != kOk) return kError;
        for (const auto& c : children)
            if (c.enabled) return fail(2, code::kTruncateReferenced);
        // A reference of the table to itself goes with all its rows at once:
        // its triggers stand aside while they go.
        std::vector<Constraint> own, self;
        if (tableConstraints(s, owner, table, own, d) != kOk) return kError;
        // Just the enabled references are collected, because those are the ones with triggers to
        // take off. Making enforcement again for a disabled one would switch it on behind the
        // user's back.
        for (const auto& c : own)
            if (c.type == 'R' && c.enabled && c.refTable == table) self.push_back(c);
        for (const auto& c : self)
            if (removeEnforcement(s, c, d) != kOk) return kError;
        if (run("DELETE FROM " + target(owner, table), SqlRules::definition) != kOk) return kError;
        for (const auto& c : self)
            if (buildEnforcement(s, c, d) != kOk) return kError;
        // The statement reports 0 rows, however many the DELETE removed.
        st.rowCount = 0;
        return kOk;
    }

    // --- views ---------------------------------------------------------------------------
    int createView() {
        // The query is translated and compiled before anything is dropped or made. The view then
        // keeps three things: the translated SQL in SQLite, the declarations of its columns, and
        // the text as the user wrote it.
        size_t k = 1;
        bool replace = false, force = false;
        if (t.word(1) == "OR" && t.word(2) == "REPLACE") {
            replace = true;
            k = 3;
        }
        while (k < t.n() && t.word(k) != "VIEW") {
            std::string w = t.word(k);
            if (w == "FORCE") force = true;
            else if (w != "NOFORCE" && w != "EDITIONABLE" && w != "NONEDITIONABLE") return fail(k, code::kInvalidStatement);
            ++k;
        }
        ++k;
        std::string owner, view;
        if (objectName(k, owner, view) != kOk || reserved(k - 1, view) != kOk) return kError;
        std::vector<std::string> names;
        if (t.op(k, "(") && nameList(k, names) != kOk) return kError;
        if (t.word(k) != "AS") return fail(k, code::kMissingKeyword);
        ++k;
        size_t end = t.n();
        // The closing WITH READ ONLY or WITH CHECK OPTION is cut off by moving `end` back three
        // tokens, so neither the translation nor the stored text contains it. The test end >= k +
        // 3 keeps the look-back from reaching before the query.
        if (end >= k + 3 && t.word(end - 3) == "WITH" &&
            ((t.word(end - 2) == "READ" && t.word(end - 1) == "ONLY") ||
             (t.word(end - 2) == "CHECK" && t.word(end - 1) == "OPTION")))
            end -= 3;
        Translation tr;
        if (translateQuery(k, end, tr) != kOk) return kError;
        bool compiles = true;
        std::vector<std::pair<std::string, std::string>> decls;
        {
            SqliteStmt q;
            // The errors of the trial compile are caught apart, since FORCE may forgive them.
            // After the second swap the statement's own diagnostics are back in place and `probe`
            // holds what the compile reported; it is copied over only when the definition fails
            // because of it.
            Diag probe;
            std::swap(probe, d);
            compiles = compileQuery(tr, k, q) == kOk;
            std::swap(probe, d);
            if (!compiles && !force) {
                for (auto& r : probe.records) d.records.push_back(r);
                d.errorOffset = probe.errorOffset;
                return kError;
            }
            // FORCE keeps a view over a table that is not there yet, never
            // one over what SQLite answers itself (its own tables, its
            // table-valued functions): no such table is the dialect's, so
            // the view is refused as a query naming it is.  (Kept, it would
            // also stop every later rename in the schema: SQLite compiles
            // each view again then.)
            if (!compiles)
                for (const auto& [owner, name] : unresolved)
                    if (storageAnswers(owner, name)) return fail(nameToken(k, end, name), code::kTableNotFound);
            // A view that does not compile has no known columns: n is 0, the loop is skipped and
            // an empty list of declarations is stored for it.
            size_t n = compiles ? static_cast<size_t>(sqlite3_column_count(q.get())) : 0;
            if (compiles && !names.empty() && n != names.size()) return fail(k, code::kColumnNameCount);
            // Computed columns keep the type the resolver gave them.
            // Every column is kept with its declaration, so that the view's
            // shape is known without compiling it again.
            for (size_t i = 0; i < n; ++i) {
                const char* decl = sqlite3_column_decltype(q.get(), static_cast<int>(i));
                const char* nm = sqlite3_column_name(q.get(), static_cast<int>(i));
                std::string name = names.empty() ? std::string(nm ? nm : "") : names[i];
                if (decl && *decl) {
                    decls.emplace_back(name, decl);
                    continue;
                }
                // The resolver's lists are used only when they are as long as the result. If a
                // query's items and its columns do not pair up one to one, position i would give
                // the type of some other column.
                if (tr.itemColumns.size() == n && tr.itemColumns[i].type != 0) {
                    ColumnType declared = tr.itemColumns[i];
                    declared.nativeInteger = false;
                    decls.emplace_back(name, storageDeclaration(declared));
                    continue;
                }
                ColumnType ct;
                switch (tr.itemTypes.size() == n ? tr.itemTypes[i] : SqlType::unknown) {
                case SqlType::number: ct.type = kTypeNumber; ct.scale = -127; break;
                case SqlType::date: ct.type = kTypeDate; break;
                case SqlType::timestamp: ct.type = kTypeTimestamp; break;
                // An unknown type is kept as an empty declaration rather than left out, so the
                // list still has an entry for every column.
                default: decls.emplace_back(name, ""); continue;
                }
                decls.emplace_back(name, storageDeclaration(ct));
            }
        }
        std::string kind = objectKind(owner, view);
        // An existing name may be replaced only by view over view and only with OR REPLACE. The
        // old view is dropped inside the savepoint: if the new one cannot be made, the rollback
        // brings it back.
        if (!kind.empty()) {
            if (kind != "view" || !replace) return fail(2, code::kNameInUse);
            if (run("DROP VIEW " + target(owner, view), SqlRules::definition) != kOk) return kError;
        }
        std::string sql = "CREATE VIEW " + target(owner, view);
        if (!names.empty()) {
            sql += "(";
            for (size_t i = 0; i < names.size(); ++i) sql += (i ? ", " : "") + quoteName(names[i]);
            sql += ")";
        }
        sql += " AS " + tr.sql;
        // SQLite keeps a view to the tables of its own schema file.
        if (run(sql, SqlRules::definition) != kOk) {
            // SQLite has no code of its own for this refusal, so its message text is looked at.
            // The general error just recorded is taken off again and replaced by one that says
            // what is not supported.
            if (!d.empty() && std::string_view(sqlite3_errmsg(s.conn.get())).find("cannot reference objects in database") !=
                                  std::string_view::npos) {
                d.records.pop_back();
                fail(k, code::kUnimplemented, "a view over another schema's objects");
            }
            return kError;
        }
        if (setViewColumns(s, owner, view, decls, d) != kOk) return kError;
        // The stored text runs from the first token of the query to the end of its last one, hence
        // without the view's name, its column list or a cut-off WITH clause.
        if (setViewText(s, owner, view, std::string(t.text.substr(t.off(k), t.end(end - 1) - t.off(k))), d) != kOk)
            return kError;
        // The view is kept. The warning's code is what the statement returns, and runDefinition()
        // undoes work on kError alone.
        if (!compiles) return warn(d, code::kCompiledWithErrors);
        return kOk;
    }

    bool storageAnswers(const std::string& owner, const std::string& name) {
        SqlRulesScope engine(s, SqlRules::engine);
        SqliteStmt q;
        // Compiled but not run: it is enough to know whether SQLite can make sense of the name.
        // The engine rules are in force, so a refusal under the user's rules is not mistaken for a
        // missing table.
        std::string sql = "SELECT 1 FROM " + target(owner, name);
        return sqlite3_prepare_v2(s.conn.get(), sql.c_str(), -1, q.out(), nullptr) == SQLITE_OK;
    }
    size_t nameToken(size_t from, size_t end, const std::string& name) const {
        // Finds where the name is written so that the error can point to it. A name that is not
        // there as such, for example one reached through a synonym, falls back to the start of the
        // query.
        for (size_t i = from; i < end && i < t.n(); ++i)
            if (t.isName(i) && t.name(i) == name) return i;
        return from;
    }

    int dropView() {
        size_t k = 2;
        std::string owner, view;
        size_t at = k;
        if (objectName(k, owner, view) != kOk) return kError;
        if (k < t.n()) return fail(k, code::kNotProperlyEnded);
        if (objectKind(owner, view) != "view") return fail(at, code::kTableNotFound);
        if (run("DROP VIEW " + target(owner, view), SqlRules::definition) != kOk) return kError;
        // Empty values clear what createView() had stored, so that a later view of the same name
        // does not start with the columns or text of this one.
        if (setViewColumns(s, owner, view, {}, d) != kOk) return kError;
        return setViewText(s, owner, view, "", d);
    }

    // --- indexes ---------------------------------------------------------------------------
    int createIndex() {
        // Builds a SQLite index from the list: plain columns by name, anything else as a
        // translated expression in parentheses, each with its sort order behind it.
        size_t k = 1;
        bool unique = false;
        while (k < t.n() && t.word(k) != "INDEX") {
            if (t.word(k) == "UNIQUE") unique = true;
            else if (t.word(k) != "BITMAP") return fail(k, code::kInvalidStatement);
            ++k;
        }
        ++k;
        std::string owner, index;
        if (objectName(k, owner, index) != kOk || reserved(k - 1, index) != kOk) return kError;
        if (t.word(k) != "ON") return fail(k, code::kMissingKeyword);
        ++k;
        std::string towner, table;
        if (existingTable(k, towner, table) != kOk) return kError;
        // In SQLite an index lives in the same database as its table, so the two owners must be
        // equal.
        if (towner != owner) return fail(k, code::kUnimplemented, "an index in another schema than its table");
        if (!t.op(k, "(")) return fail(k, code::kMissingLeftParenthesis);
        size_t cl = t.close(k);
        if (cl == kNone) return fail(k, code::kMissingRightParenthesis);
        std::vector<CatalogColumn> cols;
        tableColumnsOf(s, alias(owner), table, cols);
        std::string list;
        for (auto [a, b] : t.elements(k, cl)) {
            if (a >= b) return fail(a, code::kMissingExpression);
            std::string order;
            // The sort word is split off by moving b back one. It needs at least one token before
            // it, so in "(desc)" the word is taken as a column's name; in "(a desc)" b ends behind
            // a.
            if (b > a + 1 && (t.word(b - 1) == "ASC" || t.word(b - 1) == "DESC")) order = " " + t.word(--b);
            std::string item;
            // A single name is checked against the table's columns here, which gives an error at
            // its own place. Everything longer goes through expressionSql() with the same columns.
            if (b == a + 1 && t.isName(a)) {
                std::string name = t.name(a);
                bool found = false;
                for (const auto& c : cols) found = found || c.name == name;
                if (!found) return fail(a, code::kInvalidIdentifier, quoteName(name));
                item = quoteName(name);
            } else if (expressionSql(s, t.text, t.off(a), t.end(b - 1), cols, item, nullptr, d) != kOk) {
                return kError;
            } else {
                item = "(" + item + ")";
            }
            list += (list.empty() ? "" : ", ") + item + order;
        }
        // Storage words are read past. Whatever follows TABLESPACE is its name and is let through,
        // and j > cl + 1 keeps the look-back inside the words behind the list.
        for (size_t j = cl + 1; j < t.n(); ++j) {
            std::string w = t.word(j);
            if (w == "TABLESPACE" || w == "LOGGING" || w == "NOLOGGING" || w == "COMPUTE" || w == "STATISTICS" ||
                w == "ONLINE" || (j > cl + 1 && t.word(j - 1) == "TABLESPACE"))
                continue;
            return fail(j, code::kNotProperlyEnded);
        }
        // SQLite keeps tables, views and indexes under one set of names, so both lookups are
        // needed: objectKind() for the first two, indexExists() for the third.
        if (!objectKind(owner, index).empty() || indexExists(owner, index)) return fail(2, code::kNameInUse);
        // The schema goes before the index's name and the table stands without one, as SQLite's
        // syntax demands.
        std::string sql = std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + target(owner, index) + " ON " +
                          quoteName(table) + "(" + list + ")";
        int rc = SQLITE_OK;
        {
            SqlRulesScope definition(s, SqlRules::definition);
            // Run directly instead of through run(), because a constraint failure means something
            // else here: the rows already in the table hold duplicates, so the unique index cannot
            // be built. run() would look for a violated key instead.
            rc = sqlite3_exec(s.conn.get(), sql.c_str(), nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) return kOk;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return fail(0, code::kUniqueIndexDuplicates);
        std::string refused;
        raiseStatementSqlite(s, d, rc, &refused);
        d.errorOffset = static_cast<int32_t>(t.off(0));
        return kError;
    }

    bool indexExists(const std::string& owner, const std::string& index) {
        std::string db = owner == s.user() ? std::string("main") : owner;
        return anyRow("SELECT 1 FROM " + quoteName(db) + ".sqlite_schema WHERE type = 'index' AND name = " +
                      quoteLiteral(index));
    }

    int dropIndex() {
        size_t k = 2;
        std::string owner, index;
        if (objectName(k, owner, index) != kOk) return kError;
        while (k < t.n()) {
            if (t.word(k) != "ONLINE" && t.word(k) != "FORCE") return fail(k, code::kNotProperlyEnded);
            ++k;
        }
        if (!indexExists(owner, index)) return fail(2, code::kIndexNotFound);
        Constraint c;
        bool found = false;
        // The index of a key bears the constraint's name, so a constraint found under the index's
        // name and of type P or U shows that the index enforces it. It can go only together with
        // its constraint.
        if (loadConstraint(s, owner, index, c, found, d) != kOk) return kError;
        if (found && (c.type == 'P' || c.type == 'U')) return fail(2, code::kIndexEnforcesKey);
        return run("DROP INDEX " + target(owner, index), SqlRules::definition);
    }

    // --- ALTER TABLE -----------------------------------------------------------------------
    struct Existing {
        // A column as SQLite's schema holds it. The ALTER paths change these values in a list and
        // hand the list to rebuild(), so whatever they do not touch is carried over as it was.
        std::string name, decl, defaultSql;
        bool notNull = false;
    };

    int existingColumns(const std::string& owner, const std::string& table, std::vector<Existing>& out) {
        SqlRulesScope engine(s, SqlRules::engine);
        std::string db = owner == s.user() ? std::string("main") : owner;
        SqliteStmt q;
        // Rows with a hidden mark other than 0, such as generated columns, are left out, so they
        // are neither listed nor copied.
        if (prepareInternal(s.conn.get(),
                            "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0",
                            q, d) != kOk)
            return kError;
        sqlite3_bind_text(q.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q.get(), 2, db.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q.get()) == SQLITE_ROW) {
            Existing e;
            e.name = columnText(q.get(), 0);
            e.decl = columnText(q.get(), 1);
            e.notNull = sqlite3_column_int(q.get(), 2) != 0;
            e.defaultSql = columnText(q.get(), 3);
            // One outer pair of parentheses is taken off because existingSql() puts one on.
            // Defaults written by defaultSql() begin with ZDL_DEFAULT, so the closing parenthesis
            // of that call is not mistaken for half of a pair.
            if (e.defaultSql.size() >= 2 && e.defaultSql.front() == '(' && e.defaultSql.back() == ')')
                e.defaultSql = e.defaultSql.substr(1, e.defaultSql.size() - 2);
            out.push_back(std::move(e));
        }
        return kOk;
    }

    static std::string existingSql(const Existing& e) {
        std::string out = quoteName(e.name) + (e.decl.empty() ? "" : " " + e.decl);
        if (e.notNull) out += " NOT NULL";
        if (!e.defaultSql.empty()) out += " DEFAULT (" + e.defaultSql + ")";
        return out;
    }

    // Makes the table again with the columns `cols`; `copy` gives for each
    // new column the expression over the old row that fills it (empty: the
    // column takes its default).
    int rebuild(const std::string& owner, const std::string& table, const std::vector<Existing>& cols,
                const std::vector<std::string>& copy) {
        // `copy` must have an entry for every entry of `cols`, at the same position. The callers
        // have done their checks on the rows by now; a value that breaks a NOT NULL would
        // otherwise stop the INSERT with a plain SQLite error.
        std::string db = owner == s.user() ? std::string("main") : owner;
        std::vector<std::vector<std::string>> dependents;
        {
            // Must be read before the old table is dropped, since SQLite deletes its indexes and
            // triggers along with it. Automatic indexes have no text and are skipped.
            SqlRulesScope engine(s, SqlRules::engine);
            SqliteStmt q;
            std::string sql = "SELECT type, sql FROM " + quoteName(db) +
                              ".sqlite_schema WHERE tbl_name = ?1 AND type IN ('index', 'trigger') AND sql IS NOT NULL";
            if (prepareInternal(s.conn.get(), sql.c_str(), q, d) != kOk) return kError;
            sqlite3_bind_text(q.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(q.get()) == SQLITE_ROW) dependents.push_back({columnText(q.get(), 0), columnText(q.get(), 1)});
        }
        // A fixed name is enough: reserved() keeps users from taking a name that starts with ZDL$,
        // and the scratch table is gone, renamed or rolled back, when the statement ends.
        std::string scratch = "ZDL$REBUILD";
        std::string sql = "CREATE TABLE " + target(owner, scratch) + " (";
        for (size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + existingSql(cols[i]);
        sql += ")";
        if (run(sql) != kOk) return kError;
        // The rowid is copied with the row. Columns without a copy expression are left out of both
        // lists, so SQLite fills in their default: with A and B kept and C new, the INSERT names
        // rowid, "A", "B" and selects the same three.
        std::string into = "rowid", from = "rowid";
        for (size_t i = 0; i < cols.size(); ++i) {
            if (copy[i].empty()) continue;
            into += ", " + quoteName(cols[i].name);
            from += ", " + copy[i];
        }
        if (run("INSERT INTO " + target(owner, scratch) + "(" + into + ") SELECT " + from + " FROM " + target(owner, table)) != kOk ||
            run("PRAGMA legacy_alter_table = ON") != kOk)
            return kError;
        // The old table must go first, because the new one takes its name. The legacy rule is
        // already on, so SQLite does not rewrite the views and triggers that name the table; they
        // find the new table under the unchanged name.
        int rc = run("DROP TABLE " + target(owner, table));
        if (rc == kOk) rc = run("ALTER TABLE " + target(owner, scratch) + " RENAME TO " + quoteName(table));
        {
            // The rule goes back whatever happened; its own failure is not the definition's.
            Diag keep;
            std::swap(keep, d);
            run("PRAGMA legacy_alter_table = OFF");
            std::swap(keep, d);
        }
        if (rc != kOk) return kError;
        // Stored texts name the index or trigger without a schema, and SQLite would then place it
        // by its own rules. The schema is put in right behind the lead: CREATE INDEX "I" ON ...
        // becomes CREATE INDEX main."I" ON ... for the session's own schema.
        std::string prefix = db == "main" ? std::string("main.") : quoteName(db) + ".";
        for (const auto& dep : dependents) {
            std::string text = dep[1];
            for (const char* lead : {"CREATE UNIQUE INDEX ", "CREATE INDEX ", "CREATE TRIGGER "}) {
                size_t n = std::char_traits<char>::length(lead);
                if (text.compare(0, n, lead) == 0) {
                    text = text.substr(0, n) + prefix + text.substr(n);
                    break;
                }
            }
            if (run(text) != kOk) return kError;
        }
        return kOk;
    }

    bool hasRows(const std::string& owner, const std::string& table, const std::string& where = {}) {
        // `where` is a finished SQL condition over the table's columns. One row settles the
        // question, so the scan stops there.
        return anyRow("SELECT 1 FROM " + target(owner, table) + (where.empty() ? "" : " WHERE " + where) + " LIMIT 1");
    }

    int alterTable() {
        size_t k = 2;
        std::string owner, table;
        if (existingTable(k, owner, table) != kOk) return kError;
        // Each action gets the token behind its word, except alterState(), which is given the word
        // itself and steps over it. All of them work on a table that existingTable() has locked
        // and checked.
        std::string action = t.word(k);
        if (action == "ADD") return alterAdd(owner, table, k + 1);
        if (action == "MODIFY") return alterModify(owner, table, k + 1);
        if (action == "DROP") return alterDrop(owner, table, k + 1);
        if (action == "RENAME") return alterRename(owner, table, k + 1);
        if (action == "ENABLE" || action == "DISABLE") return alterState(owner, table, k, action == "ENABLE");
        return fail(k, code::kUnimplemented, "ALTER TABLE " + (action.empty() ? std::string("clause") : action));
    }

    // The elements of an ADD or MODIFY clause: a parenthesised list that
    // ends the statement, or the one element that runs to its end.
    int clauseElements(size_t k, std::vector<std::pair<size_t, size_t>>& elems) {
        // Without a parenthesis the single element takes everything up to the end, so several
        // columns need the list form; words after the list are refused.
        if (!t.op(k, "(")) {
            elems.emplace_back(k, t.n());
            return kOk;
        }
        size_t cl = t.close(k);
        if (cl == kNone) return fail(k, code::kMissingRightParenthesis);
        if (cl + 1 < t.n()) return fail(cl + 1, code::kNotProperlyEnded);
        elems = t.elements(k, cl);
        return kOk;
    }

    int alterAdd(const std::string& owner, const std::string& table, size_t k) {
        if (t.word(k) == "COLUMN") ++k;
        std::vector<std::pair<size_t, size_t>> elems;
        if (clauseElements(k, elems) != kOk) return kError;
        std::vector<Existing> cols;
        if (existingColumns(owner, table, cols) != kOk) return kError;
        std::vector<std::string> copy;
        // cols and copy grow together. A kept column is copied from itself, while an added one
        // gets an empty entry, and that emptiness is also how the code below tells new columns
        // from old.
        for (const auto& c : cols) copy.push_back(quoteName(c.name));
        std::vector<ConsDef> cons;
        bool added = false, rebuildNeeded = false;
        // Asked once before the loop, as no element changes the rows.
        bool rows = hasRows(owner, table);
        for (auto [a, b] : elems) {
            if (a >= b) return fail(a, code::kMissingExpression);
            if (isTableConstraint(t, a)) {
                if (tableConstraint(a, b, cons) != kOk) return kError;
                continue;
            }
            ColumnDef c;
            if (columnDefinition(a, b, true, c, cons) != kOk) return kError;
            for (const auto& x : cols)
                if (x.name == c.name) return fail(a, code::kColumnExists);
            // Must come before the NOT NULL test, which looks at the finished default: DEFAULT
            // NULL leaves it empty and so counts as none.
            if (defaultSql(owner, table, c) != kOk) return kError;
            if (c.notNull && rows && c.defaultSql.empty()) return fail(a, code::kMandatoryColumnNotEmpty);
            Existing e{c.name, c.storage, c.defaultSql, c.notNull};
            cols.push_back(e);
            copy.emplace_back();   // existing rows take the default
            added = true;
            // SQLite adds a column in place only with a constant default.
            rebuildNeeded = rebuildNeeded || !c.defaultSql.empty() || c.notNull;
        }
        // Primary key columns become NOT NULL.
        for (const ConsDef& c : cons) {
            if (c.c.type != 'P' || !c.c.enabled) continue;
            for (auto& e : cols) {
                if (std::find(c.c.columns.begin(), c.c.columns.end(), e.name) == c.c.columns.end() || e.notNull) continue;
                // The position is worked out from the element's address, to find the matching
                // entry of `copy`. Columns that were there before are searched for nulls; a new
                // one has no values yet and skips the search.
                size_t i = static_cast<size_t>(&e - cols.data());
                if (!copy[i].empty() && hasRows(owner, table, quoteName(e.name) + " IS NULL"))
                    return failAt(c.at, code::kNullsFound, quoteName(e.name));
                e.notNull = true;
                rebuildNeeded = true;
            }
        }
        // A statement that adds constraints alone leaves the table as it is, unless a primary key
        // made an existing column NOT NULL.
        if (added || rebuildNeeded) {
            if (rebuildNeeded) {
                if (rebuild(owner, table, cols, copy) != kOk) return kError;
            } else {
                // The cheap way: columns without a default and without NOT NULL can be added in
                // place, one statement each, and the existing rows read as null there.
                for (size_t i = 0; i < cols.size(); ++i)
                    if (copy[i].empty() &&
                        run("ALTER TABLE " + target(owner, table) + " ADD COLUMN " + existingSql(cols[i]),
                            SqlRules::definition) != kOk)
                        return kError;
            }
        }
        // After the table has its final shape, since the constraints may name the new columns.
        return settleConstraints(owner, table, cons);
    }

    int alterModify(const std::string& owner, const std::string& table, size_t k) {
        // MODIFY CONSTRAINT n changes a constraint's state and no column, so it leaves here for
        // the same work as ENABLE and DISABLE.
        if (t.word(k) == "CONSTRAINT") {
            std::string name = t.name(k + 1);
            std::string w = t.word(k + 2);
            if (w != "ENABLE" && w != "DISABLE") return fail(k + 2, code::kMissingKeyword);
            return changeState(owner, name, w == "ENABLE", k + 1);
        }
        std::vector<std::pair<size_t, size_t>> elems;
        if (clauseElements(k, elems) != kOk) return kError;
        std::vector<Existing> cols;
        if (existingColumns(owner, table, cols) != kOk) return kError;
        std::vector<std::string> copy;
        for (const auto& c : cols) copy.push_back(quoteName(c.name));
        std::vector<ConsDef> cons;
        std::vector<Constraint> dropNotNull;
        std::vector<Constraint> existing;
        // The constraints as they stand before the change: needed to protect key columns, to find
        // the NOT NULL to lift, and afterwards for the table's own foreign keys.
        if (tableConstraints(s, owner, table, existing, d) != kOk) return kError;
        for (auto [a, b] : elems) {
            if (a >= b) return fail(a, code::kMissingExpression);
            ColumnDef c;
            if (columnDefinition(a, b, false, c, cons) != kOk) return kError;
            // Points into cols, which keeps its size throughout the loop, so changes through it
            // land in the list that rebuild() receives.
            Existing* e = nullptr;
            for (auto& x : cols)
                if (x.name == c.name) e = &x;
            if (!e) return fail(a, code::kInvalidIdentifier, quoteName(c.name));
            size_t i = static_cast<size_t>(e - cols.data());
            std::string col = quoteName(c.name);
            ColumnType old;
            bool oldTyped = typeFromDeclaration(e->decl, old);
            if (c.hasType) {
                // Only values that are not null limit a change of type. A column that is empty or
                // all null may take any type.
                bool filled = hasRows(owner, table, col + " IS NOT NULL");
                // Same type, or a move between VARCHAR2 and CHAR, which both hold text.
                bool sameFamily = oldTyped && (old.type == c.type.type ||
                                               ((old.type == kTypeVarchar2 || old.type == kTypeChar) &&
                                                (c.type.type == kTypeVarchar2 || c.type.type == kTypeChar)));
                if (filled && !sameFamily) return fail(a, code::kModifyNeedsEmpty);
                // A filled number column may only grow, in the digits before the point and in
                // those after it. From NUMBER(5,2), with 3 and 2, NUMBER(6,3) passes with 3 and 3,
                // but NUMBER(5,3) leaves 2 before the point and is refused. A column without a
                // precision cannot take one while it is filled.
                if (filled && c.type.type == kTypeNumber && c.type.precision != 0 &&
                    (old.precision == 0 || c.type.precision - c.type.scale < old.precision - old.scale ||
                     c.type.scale < old.scale))
                    return fail(a, code::kModifyPrecisionNeedsEmpty);
                if (filled && (c.type.type == kTypeVarchar2 || c.type.type == kTypeChar)) {
                    // The new length is measured the way it was declared, in characters or in
                    // bytes. SQLite's length() counts characters for text, and the cast to BLOB
                    // makes it count bytes, so a two-byte letter counts 1 or 2.
                    uint32_t limit = c.type.charSemantics ? c.type.charLength : c.type.size;
                    std::string measure = c.type.charSemantics ? "length(" + col + ")" : "length(CAST(" + col + " AS BLOB))";
                    if (limit > 0 && hasRows(owner, table, measure + " > " + std::to_string(limit)))
                        return fail(a, code::kCannotDecreaseLength);
                }
                e->decl = c.storage;
                const ColumnType& ct = c.type;
                // Existing values pass through ZDL_STORE to take the form of the new type. Without
                // values the plain copy stays, as there are just nulls to carry over.
                if (filled)
                    copy[i] = "ZDL_STORE(" + col + ", " + std::to_string(storeTypeCode(ct)) + ", " + std::to_string(ct.size) + ", " +
                              std::to_string(ct.charSemantics ? ct.charLength : 0) + ", " + std::to_string(ct.precision) +
                              ", " + std::to_string(ct.scale) + ", " +
                              quoteLiteral(quoteName(owner) + "." + quoteName(table) + "." + col) + ")";
            } else {
                // No type was written: the old one is filled in so that a new default is still
                // built for the column's real type.
                c.type = old;
                c.storage = e->decl;
            }
            if (c.hasDefault) {
                if (defaultSql(owner, table, c) != kOk) return kError;
                e->defaultSql = c.defaultSql;
            }
            if (c.notNull) {
                // Saying again what already holds is an error, both for NOT NULL here and for NULL
                // below, and not a silent success.
                if (e->notNull) return fail(a, code::kAlreadyNotNull);
                e->notNull = true;
            }
            if (c.nullable) {
                if (!e->notNull) return fail(a, code::kAlreadyNullable);
                // A primary key column cannot be made nullable, even if its NOT NULL came from the
                // key and not from a clause of its own.
                for (const auto& x : existing)
                    if (x.type == 'P' && std::find(x.columns.begin(), x.columns.end(), c.name) != x.columns.end())
                        return fail(a, code::kKeyColumnToNull);
                e->notNull = false;
                // The constraint rows behind the NOT NULL are only collected here and dropped
                // after all elements have passed their checks. x.notNull sets them apart from a
                // check that happens to name the same single column.
                for (const auto& x : existing)
                    if (x.notNull && x.columns.size() == 1 && x.columns[0] == c.name) dropNotNull.push_back(x);
            }
        }
        // A new NOT NULL meets the rows first.
        for (ConsDef& c : cons) {
            if (!c.c.notNull) continue;
            // Tested on the old table, before the rebuild copies a row. The error wants a
            // constraint name, so one is generated for the message if none was written.
            if (hasRows(owner, table, quoteName(c.c.columns[0]) + " IS NULL")) {
                std::string name = c.c.name;
                if (!c.named && generateConstraintName(s, name, d) != kOk) return kError;
                return failAt(c.at, code::kCannotEnableNulls, owner + "." + name);
            }
        }
        for (const auto& x : dropNotNull)
            if (dropConstraint(s, x, false, d) != kOk) return kError;
        // Done for every MODIFY, also when just a default changed, because SQLite cannot alter any
        // of this in an existing table.
        if (rebuild(owner, table, cols, copy) != kOk) return kError;
        // A key column may now keep another form: the references compare anew.
        std::vector<Constraint> refs;
        // Both directions are gathered: foreign keys of other tables that point here and the
        // table's own. Their enforcement is taken off and made again; disabled ones have none and
        // stay as they are.
        if (referencingConstraints(s, owner, table, refs, d) != kOk) return kError;
        for (const auto& x : existing)
            if (x.type == 'R') refs.push_back(x);
        for (const auto& r : refs)
            if (r.enabled && (removeEnforcement(s, r, d) != kOk || buildEnforcement(s, r, d) != kOk)) return kError;
        return settleConstraints(owner, table, cons);
    }

    int alterDrop(const std::string& owner, const std::string& table, size_t k) {
        // The list must not change while c points into it. It shows the state before the
        // statement, so a constraint dropped on the way is still in it.
        std::vector<Constraint> existing;
        if (tableConstraints(s, owner, table, existing, d) != kOk) return kError;
        std::string w = t.word(k);
        // Three ways to name the constraint: by its name, as the primary key, or as the unique key
        // on exactly these columns in this order. All lead to c, with `next` on the first word
        // behind.
        if (w == "CONSTRAINT" || w == "PRIMARY" || w == "UNIQUE") {
            const Constraint* c = nullptr;
            size_t at = k;
            size_t next = k;
            if (w == "CONSTRAINT") {
                std::string name = t.name(k + 1);
                for (const auto& x : existing)
                    if (x.name == name) c = &x;
                next = k + 2;
            } else if (w == "PRIMARY" && t.word(k + 1) == "KEY") {
                for (const auto& x : existing)
                    if (x.type == 'P') c = &x;
                next = k + 2;
            } else {
                std::vector<std::string> cols;
                next = k + 1;
                if (nameList(next, cols) != kOk) return kError;
                for (const auto& x : existing)
                    if (x.type == 'U' && x.columns == cols) c = &x;
            }
            if (!c) return fail(at, code::kConstraintNotFound);
            bool cascade = t.word(next) == "CASCADE";
            if (cascade) ++next;
            if (next < t.n()) return fail(next, code::kNotProperlyEnded);
            std::vector<Constraint> children;
            // Only keys can be referenced. The foreign keys of other tables come from
            // referencingConstraints(), the table's references to itself are added from its own
            // constraints, and refName picks those that mean this key.
            if (c->type == 'P' || c->type == 'U') {
                std::vector<Constraint> refs;
                if (referencingConstraints(s, owner, table, refs, d) != kOk) return kError;
                for (const auto& x : existing)
                    if (x.type == 'R' && x.refTable == table) refs.push_back(x);
                for (const auto& r : refs)
                    if (r.refName == c->name) children.push_back(r);
                if (!children.empty() && !cascade) return fail(at, code::kKeyReferenced);
            }
            // Children before the key, so that no foreign key is left pointing to a key that is
            // gone.
            for (const auto& r : children)
                if (dropConstraint(s, r, false, d) != kOk) return kError;
            if (dropConstraint(s, *c, false, d) != kOk) return kError;
            // A NOT NULL also stands in the table's declaration, which SQLite cannot change in
            // place. So the table is rebuilt with the flag off and every column copied as it is.
            if (c->notNull) {
                std::vector<Existing> cols;
                if (existingColumns(owner, table, cols) != kOk) return kError;
                std::vector<std::string> copy;
                for (auto& e : cols) {
                    if (e.name == c->columns[0]) e.notNull = false;
                    copy.push_back(quoteName(e.name));
                }
                return rebuild(owner, table, cols, copy);
            }
            return kOk;
        }
        // DROP COLUMN c | DROP (c1, c2) [CASCADE CONSTRAINTS]
        std::vector<std::string> names;
        size_t at = k;
        if (w == "COLUMN") {
            if (!t.isName(k + 1)) return fail(k + 1, code::kInvalidIdentifier);
            names.push_back(t.name(k + 1));
            k += 2;
        } else if (t.op(k, "(")) {
            if (nameList(k, names) != kOk) return kError;
        } else {
            return fail(k, code::kUnimplemented, "ALTER TABLE DROP " + w);
        }
        bool cascade = false;
        if (t.word(k) == "CASCADE" && t.word(k + 1) == "CONSTRAINTS") {
            cascade = true;
            k += 2;
        }
        if (k < t.n()) return fail(k, code::kNotProperlyEnded);
        std::vector<Existing> cols;
        if (existingColumns(owner, table, cols) != kOk) return kError;
        for (const auto& n : names) {
            bool found = false;
            for (const auto& e : cols) found = found || e.name == n;
            if (!found) return fail(at, code::kInvalidIdentifier, quoteName(n));
        }
        // At least one column must remain, as SQLite has no table without columns.
        if (names.size() >= cols.size()) return fail(at, code::kCannotDropAllColumns);
        auto dropped = [&](const std::string& c) { return std::find(names.begin(), names.end(), c) != names.end(); };
        std::vector<Constraint> refs;
        if (referencingConstraints(s, owner, table, refs, d) != kOk) return kError;
        for (const auto& x : existing) {
            // A constraint that lies wholly on dropped columns goes with them; one that also
            // covers other columns needs CASCADE CONSTRAINTS. Dropping A takes UNIQUE (A) along
            // but is refused for UNIQUE (A, B), while dropping A and B together is accepted.
            bool touches = false, whole = true;
            for (const auto& c : x.columns) {
                touches = touches || dropped(c);
                whole = whole && dropped(c);
            }
            if (!touches) continue;
            if (!whole && !cascade) return fail(at, code::kMultiColumnConstraint);
            // For a key, the foreign keys that point to it count as well: they refuse the
            // statement without CASCADE CONSTRAINTS and are dropped ahead of the key with it.
            if (x.type == 'P' || x.type == 'U') {
                for (const auto& r : refs)
                    if (r.refName == x.name && !cascade) return fail(at, code::kParentKeyColumn);
                for (const auto& r : refs)
                    if (r.refName == x.name && dropConstraint(s, r, false, d) != kOk) return kError;
            }
            if (dropConstraint(s, x, false, d) != kOk) return kError;
        }
        // Indexes on a dropped column go with it.
        std::string db = owner == s.user() ? std::string("main") : owner;
        std::vector<std::string> indexes;
        {
            SqlRulesScope engine(s, SqlRules::engine);
            SqliteStmt q;
            // SQLite refuses to drop a column that an index still uses. The query asks for each
            // dropped column in turn which of the table's indexes contain it.
            std::string sql = "SELECT DISTINCT il.name FROM pragma_index_list(?1, ?2) il, pragma_index_xinfo(il.name, ?2) ix "
                              "WHERE ix.name = ?3";
            for (const auto& n : names) {
                if (prepareInternal(s.conn.get(), sql.c_str(), q, d) != kOk) return kError;
                sqlite3_bind_text(q.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(q.get(), 2, db.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(q.get(), 3, n.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(q.get()) == SQLITE_ROW) indexes.push_back(columnText(q.get(), 0));
                q.reset();
            }
        }
        // An index over two dropped columns is listed twice, hence IF EXISTS. The prefix, 17
        // characters long, marks indexes SQLite made for itself, which it does not let anyone
        // drop.
        for (const auto& ix : indexes)
            if (ix.compare(0, 17, "sqlite_autoindex_") != 0 && run("DROP INDEX IF EXISTS " + target(owner, ix)) != kOk)
                return kError;
        for (const auto& n : names)
            if (run("ALTER TABLE " + target(owner, table) + " DROP COLUMN " + quoteName(n), SqlRules::definition) != kOk)
                return kError;
        return kOk;
    }

    int alterRename(const std::string& owner, const std::string& table, size_t k) {
        if (t.word(k) == "COLUMN") {
            if (!t.isName(k + 1) || t.word(k + 2) != "TO" || !t.isName(k + 3)) return fail(k + 1, code::kInvalidIdentifier);
            std::string from = t.name(k + 1), to = t.name(k + 3);
            if (k + 4 < t.n()) return fail(k + 4, code::kNotProperlyEnded);
            std::vector<Existing> cols;
            // Read to check both names first: the old one must exist and the new one must be free,
            // and each error points to its own word.
            if (existingColumns(owner, table, cols) != kOk) return kError;
            bool found = false;
            for (const auto& e : cols) {
                found = found || e.name == from;
                if (e.name == to) return fail(k + 3, code::kDuplicateColumn);
            }
            if (!found) return fail(k + 1, code::kInvalidIdentifier, quoteName(from));
            if (run("ALTER TABLE " + target(owner, table) + " RENAME COLUMN " + quoteName(from) + " TO " + quoteName(to),
                    SqlRules::definition) != kOk)
                return kError;
            // The catalogue must carry the new name before renameInConditions() runs, because that
            // looks for checks by the new name in their column lists.
            if (renameInCatalogue(s, owner, table, {}, from, to, d) != kOk) return kError;
            return renameInConditions(owner, table, from, to);
        }
        if (t.word(k) == "TO") {
            if (!t.isName(k + 1)) return fail(k + 1, code::kInvalidIdentifier);
            std::string to = t.name(k + 1);
            if (reserved(k + 1, to) != kOk) return kError;
            if (k + 2 < t.n()) return fail(k + 2, code::kNotProperlyEnded);
            if (!objectKind(owner, to).empty()) return fail(k + 1, code::kNameInUse);
            // Unlike renameTable() this runs without the legacy rule, so SQLite carries the new
            // name into the triggers and views that mention the table.
            if (run("ALTER TABLE " + target(owner, table) + " RENAME TO " + quoteName(to), SqlRules::definition) != kOk)
                return kError;
            if (renameTableTypes(s, owner, table, to, d) != kOk) return kError;
            return renameInCatalogue(s, owner, table, to, {}, {}, d);
        }
        return fail(k, code::kUnimplemented, "ALTER TABLE RENAME " + t.word(k));
    }

    // The checks that name a renamed column name the new one: their text,
    // their SQLite form and their triggers.
    int renameInConditions(const std::string& owner, const std::string& table, const std::string& from,
                           const std::string& to) {
        std::vector<Constraint> cons;
        if (tableConstraints(s, owner, table, cons, d) != kOk) return kError;
        std::vector<CatalogColumn> cols;
        tableColumnsOf(s, alias(owner), table, cols);
        for (Constraint& c : cons) {
            // Looks for `to`, not `from`: the column lists in the catalogue have been renamed by
            // the caller already.
            if (c.type != 'C' || std::find(c.columns.begin(), c.columns.end(), to) == c.columns.end()) continue;
            std::vector<Token> toks;
            if (tokenize(c.condition, toks, d) != kOk) return kError;
            std::string cond;
            // The condition is put together again from its own tokens, spaces included, so nothing
            // but the name changes. With SAL renamed to PAY, "sal > 0" becomes "\"PAY\" > 0"; a
            // text literal 'SAL' is another kind of token and stays.
            for (const Token& tk : toks) {
                std::string_view raw = std::string_view(c.condition).substr(tk.pos, tk.len);
                bool match = (tk.kind == TokenKind::word && upperWord(c.condition, tk) == from) ||
                             (tk.kind == TokenKind::quoted && raw.substr(1, raw.size() - 2) == from);
                cond += match ? quoteName(to) : std::string(raw);
            }
            c.condition = cond;
            // A written check has a SQLite form and triggers, which are made from the new text:
            // the form first, then the old enforcement off and the new one on. For a NOT NULL the
            // table's declaration does the work, so its text is all there is to update.
            if (!c.notNull) {
                c.conditionSql.erase();
                if (expressionSql(s, cond, 0, cond.size(), cols, c.conditionSql, nullptr, d) != kOk ||
                    removeEnforcement(s, c, d) != kOk || buildEnforcement(s, c, d) != kOk)
                    return kError;
            }
            if (updateConstraintCondition(s, c, d) != kOk) return kError;
        }
        return kOk;
    }

    int changeState(const std::string& owner, const std::string& name, bool enable, size_t at) {
        Constraint c;
        bool found = false;
        if (loadConstraint(s, owner, name, c, found, d) != kOk) return kError;
        if (!found) return fail(at, code::kConstraintNotFound);
        // A NOT NULL lives in the table's declaration as well, so changing the catalogue's flag
        // would not change what the table accepts.
        if (c.notNull) return fail(at, code::kUnimplemented, "enabling or disabling a NOT NULL constraint");
        if (setConstraintEnabled(s, c, enable, d) != kOk) {
            if (d.errorOffset < 0) d.errorOffset = static_cast<int32_t>(t.off(at));
            return kError;
        }
        return kOk;
    }

    // ENABLE|DISABLE [VALIDATE|NOVALIDATE] CONSTRAINT n | PRIMARY KEY | UNIQUE (cols)
    int alterState(const std::string& owner, const std::string& table, size_t k, bool enable) {
        // Steps over ENABLE or DISABLE. The key forms then look up the constraint's name and hand
        // it to changeState(), with k as the place for errors.
        ++k;
        if (t.word(k) == "VALIDATE") ++k;
        if (t.word(k) == "NOVALIDATE") return fail(k, code::kUnimplemented, "NOVALIDATE");
        std::vector<Constraint> existing;
        if (tableConstraints(s, owner, table, existing, d) != kOk) return kError;
        if (t.word(k) == "CONSTRAINT") {
            if (k + 2 < t.n()) return fail(k + 2, code::kNotProperlyEnded);
            return changeState(owner, t.name(k + 1), enable, k + 1);
        }
        if (t.word(k) == "PRIMARY" && t.word(k + 1) == "KEY") {
            for (const auto& x : existing)
                if (x.type == 'P') return changeState(owner, x.name, enable, k);
            return fail(k, code::kConstraintNotFound);
        }
        if (t.word(k) == "UNIQUE") {
            size_t j = k + 1;
            std::vector<std::string> cols;
            if (nameList(j, cols) != kOk) return kError;
            for (const auto& x : existing)
                if (x.type == 'U' && x.columns == cols) return changeState(owner, x.name, enable, k);
            return fail(k, code::kConstraintNotFound);
        }
        return fail(k, code::kMissingKeyword);
    }
};

}  // namespace

bool handlesDefinition(uint16_t commandType) {
    // These numbers must agree with the switch in runDefinition(): one added here alone would be
    // accepted and then refused there as an invalid statement.
    switch (commandType) {
    case 1: case 9: case 10: case 12: case 15: case 21: case 22: case 85: return true;
    case 197: case 200: case 205: return true;   // PURGE RECYCLEBIN, PURGE TABLE, FLASHBACK TABLE
    default: return false;
    }
}

int runDefinition(Statement& st, Diag& d) {
    Session& s = *st.session;
    // The fields are given in the order of their declaration, and the text and tokens follow right
    // after. Every method counts on the list of significant tokens being complete before it is
    // called.
    Ddl x{st, s, d, {}};
    x.t.text = st.text;
    if (tokenize(st.text, x.t.toks, d) != kOk) return kError;
    for (size_t i = 0; i < x.t.toks.size(); ++i)
        if (x.t.toks[i].kind != TokenKind::space) x.t.sig.push_back(i);
    if (x.t.sig.empty()) return raise(d, code::kInvalidStatement);
    // A definition cannot start while a statement of the session is still writing: it would change
    // tables and open a savepoint in the middle of that write.
    if (writeInProgress(s)) return raise(d, code::kTransactionInsideStatement);
    // The statement has to come without its semicolon. Refusing it here means that no parsing
    // method has to reckon with one at the end.
    if (x.t.op(x.t.n() - 1, ";")) return x.fail(x.t.n() - 1, code::kInvalidCharacter);
    // Definitions take no bind variables. The check covers the whole statement at once and comes
    // before the savepoint, so there is nothing to undo yet.
    for (size_t k = 0; k < x.t.n(); ++k)
        if (x.t.tk(k).kind == TokenKind::placeholder) return x.fail(k, code::kBindInDdl);
    {
        SqlRulesScope engine(s, SqlRules::engine);
        // The scope ends with the block, so the engine rules do not reach into the definition
        // itself; each step there chooses its own.
        if (execInternal(s.conn.get(), "SAVEPOINT ZDL_DEFINITION", d) != kOk) return kError;
    }
    // Starts as a failure: if the catalogue could not be taken, the switch goes to case 0 and this
    // value leads into the rollback below.
    int rc = kError;
    // CREATE TABLE takes the catalogue when it is about to write it (after
    // the query of CREATE TABLE AS); the others from the start.
    bool ready = st.cls.commandType == 1 || x.holdCatalogue() == kOk;
    switch (ready ? st.cls.commandType : 0) {
    case 0: break;
    case 1: rc = x.createTable(); break;
    case 9: rc = x.createIndex(); break;
    case 10: rc = x.dropIndex(); break;
    case 12: rc = x.dropTable(); break;
    case 15: rc = x.alterTable(); break;
    case 21: rc = x.createView(); break;
    case 22: rc = x.dropView(); break;
    case 85: rc = x.truncateTable(); break;
    case 197: case 200: rc = x.purge(); break;
    case 205: rc = x.flashback(); break;
    default: rc = raise(d, code::kInvalidStatement); break;
    }
    // The table and the catalogue rows stand together: the catalogue is
    // held before the table's file commits, and committed after it.
    if (rc != kError && x.holdCatalogue() != kOk) rc = kError;
    SqlRulesScope engine(s, SqlRules::engine);
    if (rc == kError) {
        Diag ignored;
        // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow to
        // close it. The outcome of both is ignored to keep the error that brought us here.
        execInternal(s.conn.get(), "ROLLBACK TO ZDL_DEFINITION", ignored);
        execInternal(s.conn.get(), "RELEASE ZDL_DEFINITION", ignored);
        // Asked first, because holdFile() or a failed holdCatalogue() may have left the session
        // without the catalogue.
        if (x.catalogueHeld) endCatalogueWork(s, false, ignored);
        return kError;
    }
    // Releasing the savepoint commits the file when no outer transaction is open, so this step can
    // fail as a commit can. The catalogue work is then given up too, and no rows are left that
    // describe a table that was not kept.
    if (execInternal(s.conn.get(), "RELEASE ZDL_DEFINITION", d) != kOk) {
        Diag ignored;
        endCatalogueWork(s, false, ignored);
        return kError;
    }
    if (endCatalogueWork(s, true, d) != kOk) return kError;
    // Not always kOk: a view that was kept with errors passes its warning through here.
    return rc;
}

}  // namespace zeng
