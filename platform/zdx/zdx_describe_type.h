// Describe-any of a user-defined type (handle type 7): the parameter tree
// that the type's properties, attributes, collection element, methods and
// method arguments are read from, and the attributes each answers.
//
//   type (ptype 6)       216 type code, 217 collection kind, 227 element,
//                        219 incomplete, 258 predefined (0), 279 final,
//                        280 instantiable, 229/228 attributes, 231/230 methods
//   attribute (12),      2 data type, 1 size, 4 name, 8/9 type name and
//   element (13)         schema, 5 precision, 6 scale, 16/17 precisions,
//                        216 type code, 285/286 length semantics, 32 form,
//                        234 a VARRAY's limit (the element)
//   method (14)          4 name, 215 arguments (SELF counted), 240 function,
//                        244 map, 245 order, 241 constructor, 236 member,
//                        281 final, 282 instantiable, 325 hidden, 108 arguments
//   argument (15),       2 data type, 8/9 type, 4 name, 212 default,
//   result (16)          213 mode, 5/6, 32, 211 level, 214 radix
//   list (11)            121 items; an argument list has its result at 0,
//                        the others count from 1
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/objtype.h"
#include "platform/zdx/zdx_internal.h"

namespace zdxi {

struct TypeParam {
    zeng::TypeRef type;            // the type described, or whose part this is
    const zeng::TypeMethod* method = nullptr;
    bool zeroBased = false;        // an argument list
    uint32_t mode = 0;             // an argument's: 0 IN, 1 OUT, 2 IN OUT
    bool defaulted = false;
    uint32_t limit = 0;            // the element of a VARRAY
    uint16_t dataType = 0;         // an attribute's, element's or argument's data type (attribute 2)
    uint16_t typeCode = 0;         // ... and its type code (attribute 216)
    std::vector<std::unique_ptr<ZDXParam>> items;   // a list's (a null slot: no result)
    std::unique_ptr<ZDXParam> attributes, methods, element, arguments;
};

// When the object is a type descriptor (kind ZDX_OTYPE_PTR), or a name
// ([schema.]type, each part folded to upper case unless quoted) of a type
// the session may see while `objectType` lets a type answer (0 or 6):
// the describe handle takes its tree, `status` the call's answer, and the
// result is true.  False for any other name.
bool describeTypeAny(ZDXSvcCtx* svc, zeng::Session& s, const void* object, uint32_t objectLength, uint8_t objectKind,
                     uint8_t objectType, ZDXDescribe* describe, ZDXError* err, int32_t& status);

// Attribute `attr` of a type's parameter; false when the parameter's own
// attributes do not hold it (the common ones answer it then).
bool typeParamAttribute(const ZDXParam* p, void* value, uint32_t* size, uint32_t attr, ZDXError* err, int32_t& status);

// Item `position` of a type's list parameter (see above for the numbering).
bool typeParamItem(const ZDXParam* p, uint32_t position, void** parameter, ZDXError* err, int32_t& status);

}  // namespace zdxi
