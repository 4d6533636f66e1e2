// MERGE INTO target USING source ON (condition) WHEN MATCHED THEN UPDATE
// ... WHEN NOT MATCHED THEN INSERT ...: the statement is carried out as
// statements of the dialect made from its own pieces, each going through
// the ordinary statement path (names, rights, the write checks of INSERT
// and UPDATE), inside one savepoint so that it stands or falls whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

struct Statement;
struct BindSource;

// A text made from pieces of the MERGE's text, and where each piece came from.
struct MergeText {
    struct Piece {
        size_t out, in, len;
    };
    std::string text;
    std::vector<Piece> pieces;
    // Offset in the MERGE's text of an offset in `text`; `fallback` outside the pieces.
    size_t original(size_t offset, size_t fallback) const;
};

struct MergePlan {
    bool matched = false, notMatched = false, deletes = false;
    MergeText unstable;      // SELECT COUNT(*): target rows that more than one source row matches
    MergeText updatedRows;   // SELECT the row ids of the target rows the update takes (deletes only)
    MergeText update;        // UPDATE ... SET c = (SELECT v FROM source WHERE on) ...
    MergeText insert;        // INSERT ... SELECT ... WHERE NOT EXISTS (target row)
    MergeText removeHead, removeTail;   // DELETE ... WHERE rowid IN ( ids ) AND ...
};

// Splits the MERGE text; errors (905 missing keyword, 38104 an ON column
// updated) with their offset in d.errorOffset.
int planMerge(std::string_view text, MergePlan& out, Diag& d);

// Runs a planned MERGE (st.merge) `iterations` times; the row count is the
// rows inserted and updated.
int executeMerge(Statement& st, const BindSource& binds, uint32_t iterations, uint32_t mode, Diag& d);

}  // namespace zeng
