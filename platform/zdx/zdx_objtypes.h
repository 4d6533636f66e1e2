// Constants of the object calls of the ZDX interface: the pickler-stream
// descriptor, the parameter kinds and attributes that describe a
// user-defined type (describe-any of a type, handle type 7), and the type
// codes of the type system.
#pragma once

#include <cstdint>

// --- describe-any: the object is a type descriptor (ZDXType*) ------------------
inline constexpr uint8_t ZDX_OTYPE_PTR = 3;

// --- descriptor types ---------------------------------------------------------
inline constexpr uint32_t ZDX_DTYPE_PSTREAM = 74;        // an XML pickler stream

// --- parameter kinds (attribute 123) of a described type's parts (the type itself
// is ZDX_PTYPE_TYPE, zdx_types.h) ------------------------------------------------
inline constexpr uint8_t ZDX_PTYPE_LIST = 11;            // a list of attributes, methods or arguments
inline constexpr uint8_t ZDX_PTYPE_TYPE_ATTR = 12;       // an attribute of an object type
inline constexpr uint8_t ZDX_PTYPE_TYPE_COLL = 13;       // the element of a collection type
inline constexpr uint8_t ZDX_PTYPE_TYPE_METHOD = 14;     // a method of an object type
inline constexpr uint8_t ZDX_PTYPE_TYPE_ARG = 15;        // an argument of a method (SELF first)
inline constexpr uint8_t ZDX_PTYPE_TYPE_RESULT = 16;     // a method's result (position 0)

// --- attributes of type, attribute, element, method and argument parameters -----
// (those they share with the other describes are in zdx_types.h)
inline constexpr uint32_t ZDX_ATTR_NUM_ARGS = 215;       // u32 a method's arguments, SELF counted
inline constexpr uint32_t ZDX_ATTR_TYPECODE = 216;       // u16 type code of the type system (below)
inline constexpr uint32_t ZDX_ATTR_COLLECTION_TYPECODE = 217;  // u16: 247 VARRAY, 248 TABLE
inline constexpr uint32_t ZDX_ATTR_IS_INCOMPLETE_TYPE = 219;   // u8
inline constexpr uint32_t ZDX_ATTR_COLLECTION_ELEMENT = 227;   // the element's parameter
inline constexpr uint32_t ZDX_ATTR_NUM_TYPE_ATTRS = 228;       // u16
inline constexpr uint32_t ZDX_ATTR_LIST_TYPE_ATTRS = 229;      // the attributes (from 1)
inline constexpr uint32_t ZDX_ATTR_NUM_TYPE_METHODS = 230;     // u16
inline constexpr uint32_t ZDX_ATTR_LIST_TYPE_METHODS = 231;    // the methods (from 1)
inline constexpr uint32_t ZDX_ATTR_NUM_ELEMS = 234;            // u32 a VARRAY's limit, 0 for a TABLE
inline constexpr uint32_t ZDX_ATTR_IS_SELFISH = 236;           // u8 a member method
inline constexpr uint32_t ZDX_ATTR_HAS_RESULT = 240;           // u8 a function
inline constexpr uint32_t ZDX_ATTR_IS_CONSTRUCTOR = 241;       // u8
inline constexpr uint32_t ZDX_ATTR_IS_MAP = 244;               // u8
inline constexpr uint32_t ZDX_ATTR_IS_ORDER = 245;             // u8
inline constexpr uint32_t ZDX_ATTR_IS_PREDEFINED_TYPE = 258;   // u8, 0: the engine has no such types
inline constexpr uint32_t ZDX_ATTR_IS_FINAL_TYPE = 279;        // u8
inline constexpr uint32_t ZDX_ATTR_IS_INSTANTIABLE_TYPE = 280; // u8
inline constexpr uint32_t ZDX_ATTR_IS_FINAL_METHOD = 281;      // u8
inline constexpr uint32_t ZDX_ATTR_IS_INSTANTIABLE_METHOD = 282; // u8
inline constexpr uint32_t ZDX_ATTR_HIDDEN_METHOD = 325;        // u8, 0

// --- type codes of the type system (ZDXTypeTypeCode, ZDXTypeElemTypeCode) --------
inline constexpr uint16_t ZDX_TYPECODE_VARCHAR2 = 9;
inline constexpr uint16_t ZDX_TYPECODE_NUMBER = 2;
inline constexpr uint16_t ZDX_TYPECODE_DATE = 12;
inline constexpr uint16_t ZDX_TYPECODE_RAW = 95;
inline constexpr uint16_t ZDX_TYPECODE_CHAR = 96;
inline constexpr uint16_t ZDX_TYPECODE_REF = 110;
inline constexpr uint16_t ZDX_TYPECODE_OBJECT = 108;
inline constexpr uint16_t ZDX_TYPECODE_NAMEDCOLLECTION = 122;
inline constexpr uint16_t ZDX_TYPECODE_OPAQUE = 58;            // XMLTYPE
inline constexpr uint16_t ZDX_TYPECODE_VARRAY = 247;
inline constexpr uint16_t ZDX_TYPECODE_TABLE = 248;
