// The parse tree of a statement of the dialect, the types the resolver gives
// its expressions, and the catalogue look-up the resolver uses.
//
// The tree keeps the statement's clause structure as a sequence (`seq`) of
// words, commas and expressions in text order; every expression is a tree
// of its own (operators by the dialect's precedence, calls, CASE,
// parenthesised lists and subqueries).  Each node remembers its first
// token, so that the generated text maps back to the user's text.
//
// Precedence, loosest first: OR; AND; NOT; comparisons (= <> < > <= >=,
// LIKE, IN, BETWEEN, IS NULL); ||; binary + and -; * and /; unary + and -.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"
#include "engine/lexer.h"
#include "engine/nesting.h"
#include "engine/types.h"

namespace zeng {

struct TypeInfo;

// What an expression yields, and so the form its values have when the
// statement runs.  `number` is the engine's exact NUMBER, and its values
// are always number keys (numeric.h): a column that keeps keys, and every
// number a function of the engine answers.  `native` is a number in
// SQLite's own form, an integer or a double: one SQLite computed itself
// (COUNT, LENGTH, ROWNUM ...), a whole literal, a column kept as SQLite
// integers or doubles (BINARY_FLOAT, BINARY_DOUBLE).  `unknown` values
// (binds, names no catalogue describes) may be of any form: where such a
// value meets a number it goes through the engine's functions.  `object`
// is an object, collection or REF value (Node::column has its type).
// `file` is a BFILE (bfile.h): no operator or function but NVL's kin takes one.
enum class SqlType : uint8_t { unknown, number, native, text, date, timestamp, raw, lob, boolean, object, file };

enum class NodeKind : uint8_t {
    seq,       // words and expressions in text order (a clause list)
    word,      // a keyword or punctuation kept as it is
    name,      // a possibly qualified name: parts
    number,    // numeric literal
    string,    // string literal (value in `text`)
    null,      // NULL, or a literal that is NULL ('' and its kin)
    bind,      // placeholder
    unary,     // op kid
    binary,    // kid op kid (comparisons, arithmetic, AND, OR, LIKE)
    concat,    // kid || kid || ...
    call,      // name(args): kids[0] the argument seq, kids[1] an OVER seq
    caseExpr,  // CASE ... END: kids are words and expressions in order
    paren,     // ( seq ): a subquery or a list
    star,      // * or qualifier.*
    between,   // kids: operand, low, high (op "BETWEEN" or "NOT BETWEEN")
    isNull,    // kid IS [NOT] NULL (op)
    in,        // kid [NOT] IN paren (op); also = ANY / = SOME (IN) and <> ALL (NOT IN)
    quantified,  // kid op ANY|ALL paren: op the comparison, text "ANY" or "ALL" (SOME is ANY)
};

// How a name is used, told by where it stands.
enum class NameRole : uint8_t { column, object, alias, function };

struct Node {
    NodeKind kind = NodeKind::seq;
    SqlType type = SqlType::unknown;
    NameRole role = NameRole::column;
    uint32_t tok = 0;             // first significant token
    uint32_t end = 0;             // one past the last significant token
    std::string op;               // operator or word text (upper case)
    std::string text;             // literal value
    std::vector<std::string> parts;   // name parts (upper case unless quoted)
    std::vector<bool> quoted;
    std::vector<uint32_t> kids;
    ColumnType column;            // a resolved column's declared type, a CAST's type
    bool resolved = false;        // the name was found in the catalogue
    bool declared = false;        // `column` holds a declared type (a column's, a CAST's)
    // A column name's query block: the seq whose FROM clause (or a
    // written table) the resolver placed it in, found or taken leniently
    // there; kNoBlock for a name placed in none (a pseudo-column, a name
    // left to SQLite).
    uint32_t block = kNoBlock;
    static constexpr uint32_t kNoBlock = UINT32_MAX;
};

struct Tree {
    std::string_view text;
    // The text is the engine's own rewrite of the user's (hierarchy.h),
    // which calls the engine's functions; the user's text was checked for
    // such calls before.
    bool engineCalls = false;
    std::vector<Token> toks;
    std::vector<size_t> sig;      // indices of the significant tokens
    std::vector<Node> nodes;
    uint32_t root = 0;

    size_t offset(size_t s) const { return s < sig.size() ? toks[sig[s]].pos : text.size(); }
    std::string_view raw(size_t s) const { return text.substr(toks[sig[s]].pos, toks[sig[s]].len); }
    // Original text of a node.
    std::string_view source(const Node& n) const;
};

// Parses the statement into `t` (t.text set, tokens read).  Errors: 936
// missing expression, 911 a character outside the dialect, 3001 a construct
// outside it, 3002 too deep (a tree deeper than `maxDepth`, or nesting past
// kMaxNesting), 923 a select list without FROM, 925 an INSERT without INTO,
// 905 and 933 a malformed OFFSET or FETCH, 913 a quantified comparison's
// subquery of more than one column; the offset in d.errorOffset.
int parseStatement(Tree& t, Diag& d, size_t maxDepth = kMaxNesting);

// One column of a table or view, as the catalogue keeps it.
struct CatalogColumn {
    std::string name;
    ColumnType type;
    bool typed = false;
    bool notNull = false;
};

// The catalogue look-up of the resolver.  `schema` is empty for the
// session's own schema.  False when there is no such table or view.
struct Catalog {
    void* ctx = nullptr;
    bool (*columns)(void* ctx, const std::string& schema, const std::string& table,
                    std::vector<CatalogColumn>& out) = nullptr;
    // The object a synonym stands for; false when there is none.
    bool (*synonym)(void* ctx, const std::string& name, std::string& owner, std::string& object) = nullptr;
    // Whether the statement may do `privilege` (SELECT, INSERT, UPDATE,
    // DELETE) to an object it names, `schema` empty for an unqualified name
    // (the user's own, else SYS's): 0, or the code that refuses it.
    int32_t (*access)(void* ctx, const std::string& schema, const std::string& object,
                      const char* privilege) = nullptr;
    // The schema that holds the object an unqualified name denotes (the
    // user's own, else SYS's), as `access` reads it; false when there is
    // none.  Without it, unqualified names are left to SQLite.
    bool (*locate)(void* ctx, const std::string& object, std::string& owner) = nullptr;
    // User-defined types (objtype.h): the type `name` of `schema` (empty:
    // the user's, then SYS's) that the statement may use, the type of a
    // number, and the object table schema.table (its type, 0 when it is
    // none, and in `number` the table's number).
    bool (*objectType)(void* ctx, const std::string& schema, const std::string& name,
                       std::shared_ptr<const TypeInfo>& out) = nullptr;
    bool (*objectTypeById)(void* ctx, uint32_t id, std::shared_ptr<const TypeInfo>& out) = nullptr;
    uint32_t (*objectTable)(void* ctx, const std::string& schema, const std::string& table, uint32_t& number) = nullptr;
    // Called before anything of the table a DML statement writes is looked
    // up (`schema` empty for the user's own, else the table's schema or the
    // one its synonym names): the session takes the write lock of the file
    // that holds it first, for inside a transaction a file that has been
    // read can no longer wait for its lock.  kError (the record in `d`)
    // when the lock cannot be had.
    int (*writes)(void* ctx, const std::string& schema, const std::string& table, Diag& d) = nullptr;
    // The schema SQLite reads `object` of `owner` from when that is not the
    // owner's file (a dictionary view, dictionary.h); empty otherwise.
    std::string (*readFrom)(void* ctx, const std::string& owner, const std::string& object) = nullptr;
};

SqlType sqlTypeOf(const ColumnType& c);

}  // namespace zeng
