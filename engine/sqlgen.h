// Resolution of the tree's names and types against the catalogue and the
// SQLite text generated from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/sqltree.h"
#include "engine/translate.h"

namespace zeng {

// Resolves `t` (parsed) and writes the SQLite text into `out`: the text,
// its spans back to the user's text, the placeholders, the schemas named
// and the types of the top-level select list.  Errors: 904 a name that is
// not there, 3001 a construct outside the dialect, 979, 937 and 934 a
// grouped block's value that the grouping rule refuses (sqlgroup.h).
int generateSql(Tree& t, const TranslateOptions& o, Translation& out, Diag& d);

// The name SQLite meets WITH query number q of a statement under (its
// first is 0).  No schema object can have such a name: only the engine
// makes names beginning ZDL$, and a constraint's triggers (ddlcons.h) have
// another form.
std::string withQueryName(size_t q);
// True for a name of that form: the reads SQLite's authorizer is told
// happen in it are the statement's own, in no view or trigger.
bool isWithQueryName(std::string_view name);

}  // namespace zeng
