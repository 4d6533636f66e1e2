// Object variables of the block language (kvlobj.cpp): the attributes of
// an object value read and written by name, and the methods of its type.
// An object variable holds the encoded value of its type (a NULL object is
// NULL); writing an attribute of a NULL object is ZDL-06530.
#pragma once

#include <string>
#include <vector>

#include "engine/diag.h"
#include "engine/objtype.h"
#include "engine/value.h"

namespace zeng::kavel {

// The type of an object value; null (kOk) for a value of no object.
int objectType(Session& s, const Value& v, TypeRef& out, Diag& d);
// True when `v` is an object whose type has attribute `name`.
bool hasAttribute(Session& s, const Value& v, const std::string& name);
// The attribute at the path of names (nested objects); NULL of a NULL object.
int readAttribute(Session& s, const Value& v, const std::vector<std::string>& names, Value& out, Diag& d);
// `v` with the attribute at the path set to `x`, held to its declaration.
int writeAttribute(Session& s, Value& v, const std::vector<std::string>& names, const Value& x, Diag& d);
// The method of the type: its name, whether static, its arguments (SELF
// not counted); null when there is none.
const TypeMethod* findMethod(const TypeInfo& t, const std::string& name, bool statik, size_t arguments);

}  // namespace zeng::kavel
