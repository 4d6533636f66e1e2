// The records behind the object calls of the interface: type descriptors
// (ZDXType) with their attributes and elements, instances of fetched
// objects, collections and XMLTYPE values, collection iterators, REFs and
// XML pickler streams.  Every one is a handle of its environment (freed
// with it at the latest); the numbers of their kinds are the library's own.
//
// A fetched row's instance belongs to its define (one per row, filled
// anew by each fetch; marking or freeing it lets it be), an attribute's or
// element's to its instance; ZDXObjectFree and ZDXObjectMarkDelete free
// any other.
//
// An instance holds the decoded value (engine/objvalue.h) and, made on
// first use, the client form of each attribute or element: numbers as
// ZDXNumber, text as ZDXString, dates and timestamps as ZDXDateTime, RAW as
// ZDXRaw, LOBs as locators, REFs as ZDXRef and nested objects, collections
// and XMLTYPE values as instances of their own, which belong to it.  Its
// null structure is an array of i16 indicators: the object's own first,
// then one per attribute (-1 NULL, 0 not).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/objtype.h"
#include "engine/objvalue.h"
#include "platform/zdx/zdx_internal.h"

namespace zdxi {

inline constexpr uint32_t kTypeHandle = 9101;
inline constexpr uint32_t kTypeElemHandle = 9102;
inline constexpr uint32_t kTypeIterHandle = 9103;
inline constexpr uint32_t kObjectHandle = 9104;
inline constexpr uint32_t kCollIterHandle = 9105;
inline constexpr uint32_t kRefHandle = 9106;

// The client-side type code of a declared type (ZDXTypeElemTypeCode and
// describe attribute 216): VARCHAR2 1, CHAR 96, NUMBER 2, DATE 12, RAW 95,
// CLOB 112, BLOB 113, REF 110, object 108, collection 122, opaque 58, ...
uint16_t typeCodeOf(zeng::Session* s, const zeng::ColumnType& t);
// The data type of a type attribute or element (describe attribute 2):
// the server's types, with 108 for objects and opaque types, 122 for
// collections and 110 for REFs.
uint16_t dataTypeOf(zeng::Session* s, const zeng::ColumnType& t);

}  // namespace zdxi

struct ZDXType;
struct ZDXTypeElem : zdxi::Header {
    zeng::TypeElement elem;
    ZDXType* owner = nullptr;   // the type it belongs to
};

struct ZDXObject;
struct ZDXType : zdxi::Header {
    zeng::TypeRef info;
    ZDXSvcCtx* svc = nullptr;
    ZDXObject* holder = nullptr;   // an attribute's type, owned by the instance that handed it out
    std::vector<std::unique_ptr<ZDXTypeElem>> elems;   // the attributes, or the one element
};

struct ZDXTypeIter : zdxi::Header {
    ZDXType* owner = nullptr;
    size_t next = 0;
};

// A value in the client's form, as an attribute or element hands it out.
struct ZDXObject;
struct ZDXRef : zdxi::Header {
    zeng::RefValue ref;
    bool typeRef = false;          // made by ZDXObjectNew to receive an instance's type
    ZDXSvcCtx* svc = nullptr;
    ZDXObject* parent = nullptr;   // an attribute's, owned by its instance
    bool heldByDefine = false;     // a fetched row's, owned by its define
};

struct ClientValue {
    ZDXNumber number{};
    std::unique_ptr<char[]> string;        // a ZDXString
    std::unique_ptr<char[]> raw;           // a ZDXRaw
    std::unique_ptr<ZDXDateTime> date;
    double real = 0;
    float realFloat = 0;
    std::unique_ptr<ZDXLobLocator> lob;
    std::unique_ptr<ZDXRef> ref;
    ZDXObject* nested = nullptr;           // owned by the instance
    int16_t indicator = -1;
    bool made = false;
};

struct ZDXObject : zdxi::Header {
    zeng::TypeRef info;            // the value's type
    ZDXSvcCtx* svc = nullptr;
    bool xml = false;              // an XMLTYPE value: `text`
    std::string text;
    zeng::ObjValue value;          // an object or collection
    std::vector<int16_t> nulls;    // the null structure
    std::vector<ClientValue> parts;   // per attribute or element, made on first use
    std::vector<std::unique_ptr<ZDXType>> types;   // attribute types handed out
    ZDXObject* parent = nullptr;   // an attribute's or element's: owned by its instance
    bool heldByDefine = false;     // a fetched row's: owned by its define, filled anew by each fetch
    ~ZDXObject() override;
};

struct ZDXIter : zdxi::Header {
    ZDXObject* coll = nullptr;
    size_t next = 0;
};

struct ZDXPStream : zdxi::Header {
    std::string text;
    size_t at = 0;
    bool open = false;
};

namespace zdxi {

// A new type descriptor for `info` (attributes or element made).
ZDXType* newType(ZDXEnv* env, ZDXSvcCtx* svc, zeng::TypeRef info);

// The instance that an encoded value (or XMLTYPE text) of type `info`
// becomes; `reuse` when it is one of ours is filled anew.  Null for bytes
// that are no value of the type.
ZDXObject* instanceOf(ZDXEnv* env, ZDXSvcCtx* svc, const zeng::TypeRef& info, const std::string& bytes, void* reuse);
// A REF value in the client's form.
ZDXRef* refOf(ZDXEnv* env, ZDXSvcCtx* svc, const std::string& bytes, void* reuse);

// Row r of a define made by ZDXDefineObject: the current row's value of
// column c as an instance or REF.
int writeObjectColumn(ZDXStmt* st, ZDXDefine* df, size_t c, uint32_t r, zeng::Diag& d);

// The type name and schema of a select item or column of a named type or
// REF (describe attributes 8 and 9).
void nameObjectParam(ZDXParam& p, zeng::Session& s);

// A new pickler stream (ZDXDescriptorAlloc, type 74).
Header* newPickleStream();

}  // namespace zdxi
