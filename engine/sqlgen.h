// Resolution of the tree's names and types against the catalogue and the
// SQLite text generated from it.
#pragma once

#include "engine/sqltree.h"
#include "engine/translate.h"

namespace zeng {

// Resolves `t` (parsed) and writes the SQLite text into `out`: the text,
// its spans back to the user's text, the placeholders, the schemas named
// and the types of the top-level select list.  Errors: 904 a name that is
// not there, 3001 a construct outside the dialect.
int generateSql(Tree& t, const TranslateOptions& o, Translation& out, Diag& d);

}  // namespace zeng
