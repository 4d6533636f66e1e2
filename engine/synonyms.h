// Synonyms: CREATE [OR REPLACE] [PUBLIC] SYNONYM name FOR [schema.]object
// and DROP [PUBLIC] SYNONYM, kept in the catalogue (ZDL_SYNONYMS, owner
// PUBLIC for the public ones), and the look-up that name resolution uses:
// the user's own synonym first, then a public one.
#pragma once

#include <string>

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;

int runSynonymDdl(Statement& st, Diag& d);
// The object `name` stands for, for the session user; false when no
// synonym has that name.
bool findSynonym(Session& s, const std::string& name, std::string& owner, std::string& object);

}  // namespace zeng
