// Declared column types of the dialect and how each is kept in SQLite.
//
// A column declared VARCHAR2(10 CHAR) is stored with the SQLite declared
// type "VARCHAR2 CHAR(10)": the words keep the declared type (read back by
// describe) and give the column the right SQLite affinity (TEXT here, so
// that '0012' stays text).  The forms:
//   VARCHAR2(n [BYTE])  VARCHAR2(n)          VARCHAR2(n CHAR)  VARCHAR2 CHAR(n)
//   NVARCHAR2(n)        NVARCHAR2(n)         CHAR / NCHAR      as VARCHAR2
//   NUMBER[(p[,s])]     NUMBER(p,s)          INTEGER, INT      NUMBER(38,0)
//   FLOAT[(b)]          FLOAT(b)             BINARY_FLOAT/DOUBLE  as written
//   DATE                DATE TEXT            TIMESTAMP[(f)]    TIMESTAMP TEXT(f)
//   ... WITH TIME ZONE  TIMESTAMP TZ TEXT(f) ... WITH LOCAL TIME ZONE  TIMESTAMP LTZ TEXT(f)
//   CLOB, NCLOB, BLOB   as written           LONG              LONG TEXT
//   RAW(n)              RAW BLOB(n)          LONG RAW          LONG RAW BLOB
//   an object type t    NAMED BLOB(id)       REF t             REF BLOB(id)
//   XMLTYPE             XMLTYPE TEXT         BFILE             BFILE BLOB
// where id is the type's number (objtype.h); an object or collection value
// is kept in its encoded form (objvalue.h), an XMLTYPE value as its text,
// a BFILE value as the encoded names of its file (bfile.h).
// Every NUMBER form, NUMBER(38) and INTEGER too, holds number keys
// (numeric.h).  A column whose SQLite declared type is INTEGER (the
// catalogue's own, and user columns of databases made before INTEGER
// columns held keys) keeps SQLite integers: it reads back as NUMBER(38)
// with `nativeInteger` set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diag.h"

namespace zeng {

// Server data type codes (describe attribute 2).
inline constexpr uint16_t kTypeVarchar2 = 1;
inline constexpr uint16_t kTypeNumber = 2;
inline constexpr uint16_t kTypeLong = 8;
inline constexpr uint16_t kTypeDate = 12;
inline constexpr uint16_t kTypeRaw = 23;
inline constexpr uint16_t kTypeLongRaw = 24;
inline constexpr uint16_t kTypeChar = 96;
inline constexpr uint16_t kTypeBinaryFloat = 100;
inline constexpr uint16_t kTypeBinaryDouble = 101;
inline constexpr uint16_t kTypeNamed = 108;      // object, collection or XMLTYPE (typeId)
inline constexpr uint16_t kTypeRef = 110;        // REF to an object of type typeId
inline constexpr uint32_t kXmlTypeNumber = 1;    // the type number of SYS.XMLTYPE
inline constexpr uint16_t kTypeClob = 112;
inline constexpr uint16_t kTypeBlob = 113;
inline constexpr uint16_t kTypeBfile = 114;      // a file outside the database (bfile.h)
inline constexpr uint16_t kTypeTimestamp = 187;
inline constexpr uint16_t kTypeTimestampTz = 188;
inline constexpr uint16_t kTypeTimestampLtz = 232;

inline constexpr uint32_t kDefaultTextSize = 4000;
inline constexpr uint32_t kMaxVarchar2 = 32767;
inline constexpr uint32_t kMaxChar = 2000;
inline constexpr uint32_t kMaxBytesPerChar = 4;
// The data and display size of a BFILE, as the server describes one.
inline constexpr uint32_t kBfileSize = 530;

struct ColumnType {
    uint16_t type = kTypeVarchar2;
    uint32_t size = 0;            // data size in bytes
    uint32_t charLength = 0;      // characters, when charSemantics
    bool charSemantics = false;
    bool sizeKnown = false;       // false: size comes from the values
    int16_t precision = 0;        // NUMBER: 0 when unconstrained
    int16_t scale = 0;            // NUMBER: -127 when unconstrained
    uint8_t form = 1;             // 1 implicit, 2 national character set
    uint8_t fraction = 6;         // TIMESTAMP fractional digits
    bool nativeInteger = false;   // NUMBER(38) kept as SQLite integers (above)
    uint32_t typeId = 0;          // kTypeNamed, kTypeRef: the type's number (objtype.h)
};

// ZDL_STORE's type code for a column with `nativeInteger`: not a server
// type, only the store's signal to write a SQLite integer.
inline constexpr uint16_t kStoreNativeInteger = 3;

// The type code ZDL_STORE takes for a column of type `t`.
inline uint16_t storeTypeCode(const ColumnType& t) { return t.nativeInteger ? kStoreNativeInteger : t.type; }

// Parses a declared type given as upper-case words, numbers and
// parentheses: {"VARCHAR2", "(", "10", "CHAR", ")"}.  Errors: 902 unknown
// type, 910 bad length, 1727/1728 bad precision or scale.
int parseDeclaredType(const std::vector<std::string>& words, ColumnType& out, Diag& d);

// The SQLite declared type that keeps `t` (see above).
std::string storageDeclaration(const ColumnType& t);

// Reads a SQLite declared type back; types not made by storageDeclaration
// (a table created from a query) are mapped by their affinity.  False when
// there is no declared type at all.
bool typeFromDeclaration(std::string_view decl, ColumnType& out);

// The type as the dictionary shows it: "VARCHAR2(10 CHAR)", "NUMBER(5,2)".
std::string typeDisplayName(const ColumnType& t);

// Display size (describe attribute 3) of a column of this type.
uint32_t displaySize(const ColumnType& t);

}  // namespace zeng
