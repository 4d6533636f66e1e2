// Values into and out of the attributes and elements of objects and
// collections (objvalue.h): a value is held to its attribute's declared
// type as a column holds a written value (lengths, NUMBER precision and
// scale, dates read through the session's format), and an element comes
// back as the value a column of that type gives.
#pragma once

#include <string>

#include "engine/diag.h"
#include "engine/objvalue.h"
#include "engine/types.h"
#include "engine/value.h"
#include "platform/number/number.h"

namespace zeng {

struct Session;

// `what` names the attribute in errors ("SCOTT"."POINT_T"."X").  Errors:
// 12899 a text too long, 1438 a number too large, 1722 no number, 932 a
// value of another type (an object of another type, text for a REF), the
// date codes of datefn.h.
int toElement(Session& s, const ColumnType& t, const Value& v, const std::string& what, ObjElem& out, Diag& d);

// The element as a value: a NUMBER key (subtype kSubtypeNumber), text (a
// DATE or TIMESTAMP with its subtype), a BLOB, a double, or an encoded
// object, collection or REF.
Value fromElement(const ColumnType& t, const ObjElem& e);

// An exact number of any value form (integer, double, number text, key);
// false when the value is none.
bool valueNumber(const Value& v, znum::Number& out);

}  // namespace zeng
