// XMLQUERY and XMLTABLE in SQL: XMLQUERY(query, context) is a function of
// the session's connection that gives the result of the XQuery as XML
// text; FROM XMLTABLE(query [PASSING context]) reads the engine's table
// zdl_xmltable, one row per item of the result with the item's XML text in
// COLUMN_VALUE.  The parser reads their clauses into those two arguments
// (sqlparse.cpp); the XQuery itself is xquery.h's.  The XML goes as text,
// so an XMLTYPE value passes as the text it keeps.
#pragma once

#include "engine/diag.h"

namespace zeng {

struct Session;

int registerXmlFunctions(Session& s, Diag& d);
// True for the SQL functions registered here (the authorizer lets them
// through).
bool isXmlFunction(const char* name);

}  // namespace zeng
