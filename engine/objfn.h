// The SQL functions through which the generated SQL builds and reads
// objects, collections, REFs and XMLTYPE values (objvalue.h).  They are
// the engine's own (ZDL_ names the user's text cannot call; sqlobj.h
// writes their calls):
//   ZDL_OBJECT(type, a1, ...)      an object of type number `type`, its
//                                  attributes held to their declarations
//   ZDL_COLL(type, e1, ...)        a collection (a VARRAY held to its limit)
//   ZDL_ATTR(value, p1, ...)       the attribute at positions p1, p2 ... of
//                                  an object (NULL of a NULL object)
//   ZDL_REF(type, table, rowid)    a REF to a row of an object table
//   ZDL_DEREF(ref)                 the object a REF points to (NULL when the
//                                  row is gone); reading it needs SELECT
//   ZDL_XMLTYPE(text)              the text, checked to be an XML document
//   ZDL_METHOD(type, name, self, a1, ...), ZDL_STATIC(type, name, a1, ...)
//                                  a method of the type, run in Kavel
#pragma once

#include <cstdint>
#include <string>

#include "engine/diag.h"

namespace zeng {

struct Session;

int registerObjectFunctions(Session& s, Diag& d);
// True when `name` (any case) is one of the functions above.
bool isObjectFunction(const char* name);

// 0 when the text is an XML document; else 1 after raising ZDL-31011 with
// the parser's complaint (or ZDL-19202 when there is no XML library).
int checkXml(const std::string& text, Diag& d);

// The XML document in `text` laid out one element a line, each level
// indented by `indent` blanks more; 0, or 1 when the text is no document.
int indentXml(const std::string& text, uint32_t indent, std::string& out);

}  // namespace zeng
