// The dialect layer: the SQLite text that runs a Zendal query or DML
// statement, generated from its parse tree (sqlgen.h), with the spans that
// map offsets back to the user's text and the placeholders (bind values
// stay placeholders; no outside input is put into the text).  Definitions
// are carried out by ddl.h; for them, and for blocks, only the
// placeholders are read here.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/classify.h"
#include "engine/diag.h"
#include "engine/nesting.h"
#include "engine/sqltree.h"

namespace zeng {

struct Placeholder {
    std::string name;     // upper case unless quoted
    size_t offset = 0;    // in the original text
    size_t slot = 0;      // index of the distinct name
    bool duplicate = false;
};

struct Translation;

// A CURSOR(subquery) item of the top-level select list: the item (counted
// from the end of the list, so that a * before it does not matter) is a
// stand-in NULL, and each row opens `query`, whose placeholders take the
// row's values of the hidden columns `refColumns` (counted from the first
// hidden column after the select list, one per outer reference).
struct CursorItem {
    size_t fromEnd = 0;
    std::vector<size_t> refColumns;
    std::shared_ptr<const Translation> query;
};

struct Translation {
    std::string sql;
    struct Span {
        size_t out;
        size_t in;
        size_t inLength;
        bool exact;       // the output is the input byte for byte
    };
    std::vector<Span> spans;
    std::vector<Placeholder> placeholders;   // every occurrence, in text order
    std::vector<std::string> slotNames;      // the distinct names
    std::vector<std::string> quotedNames;    // contents of "..." names
    std::vector<std::string> schemas;        // qualifiers seen (upper case)
    bool noOp = false;                       // nothing to run (COMMENT ON)
    std::vector<SqlType> itemTypes;          // types of the top-level select list
    // Per item: the type it was declared (a CAST's, a column's through a
    // subquery, the named type or REF an object item yields), type 0 when
    // it has none.
    std::vector<ColumnType> itemColumns;
    std::vector<size_t> itemBinds;           // per item: 1 + the slot of an item that is a bind alone, else 0
    std::vector<CursorItem> cursorItems;     // CURSOR(...) items of the select list
    size_t hiddenColumns = 0;                // columns after the select list (their references)
    // Per slot: date or timestamp when the placeholder meets one, so that
    // bound text reads through the session's format (datefn.h).
    std::vector<SqlType> slotTypes;

    // Offset in the original text of an offset in `sql`.
    size_t originalOffset(size_t outOffset) const;
};

struct TranslateOptions {
    std::string_view sessionUser;
    StatementClass cls = StatementClass::query;
    uint16_t commandType = 0;
    const Catalog* catalog = nullptr;   // none: names are not checked
    bool internal = false;              // the engine's own text: ZDL$ROWID is the row id
    size_t nesting = kMaxNesting;       // the deepest the statement's tree may be (nesting.h)
};

int translate(std::string_view text, const TranslateOptions& options, Translation& out, Diag& d);

// Only the placeholders (for statements the engine does not rewrite).
int scanPlaceholders(std::string_view text, Translation& out, Diag& d);

// The name the server gives a select-list expression: blanks outside quotes
// removed, letters outside double quotes in upper case.
std::string serverColumnName(std::string_view expression);

}  // namespace zeng
