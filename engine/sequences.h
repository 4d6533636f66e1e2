// Sequences: CREATE and DROP SEQUENCE, and the NEXTVAL and CURRVAL that
// statements take.  A sequence lives in the SYS catalogue (ZDL_SEQUENCES);
// each NEXTVAL is its own short transaction on the catalogue connection, so
// that two sessions never get the same value and a rollback of the
// statement does not give a value back.  CACHE is kept for the dictionary
// but every value comes from the catalogue.
#pragma once

#include "engine/diag.h"

namespace zeng {

struct Session;
struct Statement;

int runSequenceDdl(Statement& st, Diag& d);
// Registers ZDL_NEXTVAL(owner, name) and ZDL_CURRVAL(owner, name).
int registerSequenceFunctions(Session& s, Diag& d);
bool isSequenceFunction(const char* name);

}  // namespace zeng
