// How an object, a collection and a REF are kept: one BLOB each, in a form
// of the engine's own.  A column of a named type holds such BLOBs (an
// atomically NULL object is SQL NULL); an XMLTYPE value is its XML text.
//
// Encoding, all integers big-endian:
//   'Z' kind type:u32 body
//   kind 'O' (object):      count:u16, then one element per attribute
//   kind 'C' (collection):  count:u32, then one element per element
//   kind 'R' (REF):         table:u32 (the object table's number,
//                           objtype.h) rowid:i64 (the row's identity);
//                           the type is the referenced object type
// An element is a tag byte and its payload:
//   0 NULL | 1 number key (numeric.h): len:u8 bytes | 2 text: varint bytes
//   | 3 binary (RAW, BLOB): varint bytes | 4 double: 8 bytes | 5 a nested
//   object, collection or REF in this encoding: varint bytes
// Text holds VARCHAR2, CHAR and CLOB values and DATE and TIMESTAMP values
// in their stored text (datefn.h), so that NUMBER attributes stay exact
// keys and dates stay comparable.  Equal values have equal encodings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeng {

enum class ElemTag : uint8_t { null = 0, number = 1, text = 2, binary = 3, real = 4, nested = 5 };

struct ObjElem {
    ElemTag tag = ElemTag::null;
    std::string bytes;    // number key, text, binary or nested encoding
    double d = 0;         // real
};

struct ObjValue {
    char kind = 'O';      // 'O' object, 'C' collection
    uint32_t typeId = 0;
    std::vector<ObjElem> elems;
};

struct RefValue {
    uint32_t typeId = 0;
    uint32_t table = 0;
    int64_t rowid = 0;
};

std::string encodeValue(const ObjValue& v);
// False when the bytes are no object or collection of this encoding.
bool decodeValue(std::string_view bytes, ObjValue& out);

std::string encodeRef(const RefValue& r);
bool decodeRef(std::string_view bytes, RefValue& out);

// The kind ('O', 'C', 'R') and type of an encoded value; false for bytes
// of no encoded value.
bool encodedHeader(std::string_view bytes, char& kind, uint32_t& typeId);

}  // namespace zeng
