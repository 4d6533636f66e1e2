// User-defined types: object types (attributes and methods), VARRAY and
// nested TABLE collection types, and the one opaque type the engine has,
// SYS.XMLTYPE.  This module owns the catalogue rows that describe them
// and answers every question about a type by its number or its name.
//
// Catalogue (SYS):
//   ZDL_TYPES        one row per type: its number (never given twice), owner,
//                    name, kind (OBJECT, VARRAY, TABLE, OPAQUE, INCOMPLETE),
//                    FINAL and INSTANTIABLE, and for a collection its
//                    element's declaration and VARRAY limit.
//   ZDL_TYPE_ATTRS   the attributes of an object type in order, each with its
//                    declaration (types.h storage form) and, for an object,
//                    collection or REF attribute, the type it names.
//   ZDL_TYPE_METHODS the methods (MEMBER, STATIC, CONSTRUCTOR; MAP or ORDER)
//   ZDL_TYPE_PARAMS  and their parameters, SELF not among them.
//   ZDL_OBJECT_TABLES the object tables (CREATE TABLE t OF type), each with a
//                    number that REFs to its rows carry.
//   ZDL_NESTED_TABLES the STORE AS names of nested table columns.
// The source of a type and of its body are stored units (ZDL_UNITS, types
// TYPE and TYPE BODY) like procedures, with their errors and status.
//
// A replaced type gets a new number: a type number always stands for one
// definition, so what a session read about a number stays true and is
// kept in the session (typesOf).  A column of a named type declares the
// number (types.h), and a stored value carries it (objvalue.h).
//
// Rights: a type is the owner's, an administrator's, and that of a user
// holding EXECUTE on it (GRANT EXECUTE ON type TO user); to anyone else
// another user's type is not there.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/diag.h"
#include "engine/types.h"

namespace zeng {

struct Session;

// The type codes of the type system (ZDXTypeTypeCode, describe attribute
// 216) and the collection kinds (attribute 217).
inline constexpr uint16_t kTypeCodeObject = 108;
inline constexpr uint16_t kTypeCodeCollection = 122;
inline constexpr uint16_t kTypeCodeOpaque = 58;
inline constexpr uint16_t kTypeCodeVarray = 247;
inline constexpr uint16_t kTypeCodeTable = 248;

// SYS.XMLTYPE: its number is fixed.
inline constexpr uint32_t kXmlTypeId = kXmlTypeNumber;

enum class TypeKind : uint8_t { object, varray, table, opaque, incomplete };

// An attribute of an object type, or the element of a collection.
struct TypeElement {
    std::string name;     // empty for an element
    ColumnType type;      // a scalar, kTypeNamed (an object, collection or XMLTYPE) or kTypeRef
};

struct TypeMethodParam {
    std::string name;
    int mode = 1;         // 1 IN, 2 OUT, 3 IN OUT
    ColumnType type;
    bool defaulted = false;
};

enum class MethodKind : uint8_t { member, statik, constructor };
enum class MethodOrdering : uint8_t { none, map, order };

struct TypeMethod {
    std::string name;
    MethodKind kind = MethodKind::member;
    MethodOrdering ordering = MethodOrdering::none;
    bool isFunction = false;
    bool final = false;
    bool instantiable = true;
    ColumnType result;                      // a function's; a constructor's is the type itself
    std::vector<TypeMethodParam> params;    // without SELF
};

struct TypeInfo {
    uint32_t id = 0;
    std::string owner, name;
    TypeKind kind = TypeKind::object;
    bool final = true;
    bool instantiable = true;
    std::vector<TypeElement> attrs;         // an object type's
    TypeElement element;                    // a collection's
    uint32_t limit = 0;                     // a VARRAY's
    std::vector<TypeMethod> methods;

    bool isCollection() const { return kind == TypeKind::varray || kind == TypeKind::table; }
    // The type code of the type system: object 108, collection 122, opaque 58.
    uint16_t typeCode() const;
    // "OWNER.NAME", as the server names the type in errors.
    std::string qualified() const { return owner + "." + name; }
};

using TypeRef = std::shared_ptr<const TypeInfo>;

// What a session has read about type numbers (see above).
struct TypeCache {
    std::unordered_map<uint32_t, TypeRef> byId;
};

// Creates the catalogue tables when missing (a new or an older database).
int ensureTypeCatalogue(sqlite3* sys, Diag& d);

// The type of number `id`: null (kOk) when there is none.  No rights are
// checked: the number came from a declaration or a value the session may
// already read.
int typeById(Session& s, uint32_t id, TypeRef& out, Diag& d);

// The type `name` of `owner` (upper case unless quoted; `owner` empty: the
// session user's, then SYS's) as the session may see it: null (kOk) when
// there is none or it is another user's without EXECUTE.
int findType(Session& s, const std::string& owner, const std::string& name, TypeRef& out, Diag& d);

// True when `owner` has a type `name` (its namespace is that of tables).
bool isTypeName(Session& s, const std::string& owner, const std::string& name);

// True when the session may use the type (its own, SYS's, granted, or an
// administrator); grants are read as the catalogue has them now.
bool typeVisible(Session& s, const TypeInfo& t);

// A declared type of an attribute, element, parameter or column, from its
// upper-case words (name parts, numbers and parentheses): the engine's
// scalar types of types.h, REF [schema.]type, XMLTYPE, and [schema.]type.
// `words` are as ddl.cpp gathers them; a named type must exist and be
// visible (ZDL-00902 otherwise, ZDL-04063 for one that is INVALID or
// incomplete where a complete one is needed).
int declaredTypeOf(Session& s, const std::vector<std::string>& words, ColumnType& out, Diag& d);

// The display name of a declared type: the scalar forms of types.h, the
// qualified name of a named type ("SCOTT.POINT_T", the owner left out
// when it is `viewer`'s), "REF SCOTT.POINT_T", "XMLTYPE".
std::string typeText(sqlite3* sys, const ColumnType& t, std::string_view viewer);

// The owner and name of type number `id`, read from the catalogue without
// a session (the dictionary's sync); false when there is none.
bool typeNameOf(sqlite3* sys, uint32_t id, std::string& owner, std::string& name);

// --- object tables and nested tables -----------------------------------------------

// The object table owner.table: its type and number; 0 when it is none.
uint32_t objectTableType(Session& s, const std::string& owner, const std::string& table, uint32_t* tableNumber = nullptr);
// The owner and name of object table number `n`; false when there is none.
bool objectTableOf(Session& s, uint32_t n, std::string& owner, std::string& table, uint32_t& typeId);
// Records a new object table; its number.
int addObjectTable(Session& s, const std::string& owner, const std::string& table, uint32_t typeId, Diag& d);
// Records the STORE AS name of a nested table column (ZDL-00955 when the
// name is taken by an object of the owner or another storage table).
int addNestedTable(Session& s, const std::string& owner, const std::string& table, const std::string& column,
                   const std::string& storage, Diag& d);
// A table dropped or renamed: its object-table and nested-table rows follow.
int forgetTableTypes(Session& s, const std::string& owner, const std::string& table, Diag& d);
int renameTableTypes(Session& s, const std::string& owner, const std::string& from, const std::string& to, Diag& d);

// The first table (schema.table) of any schema with a column of type
// `id` or an object table of it; empty when there is none.
int tableUsingType(Session& s, uint32_t id, std::string& out, Diag& d);

}  // namespace zeng
