// Constants of the ZDX call interface: statuses, handle and descriptor
// types, attributes, data types and modes.  The numbers are the ones the
// client relies on; the names are this library's.
#pragma once

#include <cstdint>

// --- statuses ---------------------------------------------------------------
inline constexpr int32_t ZDX_SUCCESS = 0;
inline constexpr int32_t ZDX_SUCCESS_WITH_INFO = 1;
inline constexpr int32_t ZDX_ERROR = -1;
inline constexpr int32_t ZDX_INVALID_HANDLE = -2;
inline constexpr int32_t ZDX_NEED_DATA = 99;
inline constexpr int32_t ZDX_NO_DATA = 100;
inline constexpr int32_t ZDX_STILL_EXECUTING = -3123;
inline constexpr int32_t ZDX_CONTINUE = -24200;

// --- handle types -----------------------------------------------------------
inline constexpr uint32_t ZDX_HTYPE_ENV = 1;
inline constexpr uint32_t ZDX_HTYPE_ERROR = 2;
inline constexpr uint32_t ZDX_HTYPE_SVCCTX = 3;
inline constexpr uint32_t ZDX_HTYPE_STMT = 4;
inline constexpr uint32_t ZDX_HTYPE_BIND = 5;
inline constexpr uint32_t ZDX_HTYPE_DEFINE = 6;
inline constexpr uint32_t ZDX_HTYPE_DESCRIBE = 7;
inline constexpr uint32_t ZDX_HTYPE_SERVER = 8;
inline constexpr uint32_t ZDX_HTYPE_SESSION = 9;

// --- descriptor types ---------------------------------------------------------
inline constexpr uint32_t ZDX_DTYPE_LOB = 50;
inline constexpr uint32_t ZDX_DTYPE_RSET = 52;
inline constexpr uint32_t ZDX_DTYPE_PARAM = 53;
inline constexpr uint32_t ZDX_DTYPE_FILE = 56;
inline constexpr uint32_t ZDX_DTYPE_DATETIME = 70;

// --- attributes -----------------------------------------------------------------
// parameter descriptors (select items, described columns)
inline constexpr uint32_t ZDX_ATTR_DATA_SIZE = 1;        // u16 bytes
inline constexpr uint32_t ZDX_ATTR_DATA_TYPE = 2;        // u16 server type
inline constexpr uint32_t ZDX_ATTR_DISP_SIZE = 3;        // u32
inline constexpr uint32_t ZDX_ATTR_NAME = 4;             // text
inline constexpr uint32_t ZDX_ATTR_PRECISION = 5;        // i16; u8 on the descriptors of ZDXDescribeAny
inline constexpr uint32_t ZDX_ATTR_SCALE = 6;            // i8
inline constexpr uint32_t ZDX_ATTR_IS_NULL = 7;          // u8: 1 nullable
inline constexpr uint32_t ZDX_ATTR_TYPE_NAME = 8;        // text
inline constexpr uint32_t ZDX_ATTR_SCHEMA_NAME = 9;      // text
inline constexpr uint32_t ZDX_ATTR_CHARSET_ID = 31;      // u16
inline constexpr uint32_t ZDX_ATTR_CHARSET_FORM = 32;    // u8: 1 implicit, 2 national (also binds, defines)
inline constexpr uint32_t ZDX_ATTR_NUM_COLS = 102;       // u16 (table descriptors)
inline constexpr uint32_t ZDX_ATTR_LIST_COLUMNS = 103;   // parameter descriptor of the column list
inline constexpr uint32_t ZDX_ATTR_PTYPE = 123;          // u8: 1 table, 2 view, 9 column
inline constexpr uint32_t ZDX_ATTR_PARAM = 124;          // describe handle: the object's descriptor
inline constexpr uint32_t ZDX_ATTR_TYPED_TABLE = 131;    // u8
inline constexpr uint32_t ZDX_ATTR_CHAR_USED = 285;      // u8: 1 character semantics
inline constexpr uint32_t ZDX_ATTR_CHAR_SIZE = 286;      // u16 characters
inline constexpr uint32_t ZDX_ATTR_IS_XMLTYPE = 315;     // u8, always 0
// the descriptors of ZDXDescribeAny (zdx_describe.cpp) besides the above
inline constexpr uint32_t ZDX_ATTR_SUB_NAME = 10;        // text: an argument's type sub-name (empty)
inline constexpr uint32_t ZDX_ATTR_FSPRECISION = 16;     // u8: fractional seconds of a time or timestamp
inline constexpr uint32_t ZDX_ATTR_LFPRECISION = 17;     // u8: leading precision of an interval (0)
inline constexpr uint32_t ZDX_ATTR_ENCRYPTED = 102;      // u8 on a column (0); NUM_COLS on a table
inline constexpr uint32_t ZDX_ATTR_LIST_ARGUMENTS = 108; // a subprogram's (or record's) argument list, or null
inline constexpr uint32_t ZDX_ATTR_LIST_SUBPROGRAMS = 109; // a package's subprogram list, numbered from 0
inline constexpr uint32_t ZDX_ATTR_LINK = 111;           // text: a synonym's database link (empty)
inline constexpr uint32_t ZDX_ATTR_NUM_PARAMS = 121;     // u16: the items of an argument or subprogram list
inline constexpr uint32_t ZDX_ATTR_LEVEL = 211;          // u16: an argument's nesting level
inline constexpr uint32_t ZDX_ATTR_HAS_DEFAULT = 212;    // u8
inline constexpr uint32_t ZDX_ATTR_IOMODE = 213;         // u32: 0 IN, 1 OUT, 2 IN OUT
inline constexpr uint32_t ZDX_ATTR_RADIX = 214;          // u8: 10 for numbers, else 0
inline constexpr uint32_t ZDX_ATTR_DESC_PUBLIC = 250;    // describe handle, set: accepted
inline constexpr uint32_t ZDX_ATTR_SHOW_INVISIBLE = 460; // describe handle, set: accepted (no invisible columns)
// statements
inline constexpr uint32_t ZDX_ATTR_SQLFNCODE = 10;       // u16 function code
inline constexpr uint32_t ZDX_ATTR_PREFETCH_ROWS = 11;   // u32
inline constexpr uint32_t ZDX_ATTR_PARAM_COUNT = 18;     // u32 select items
inline constexpr uint32_t ZDX_ATTR_STMT_TYPE = 24;       // u16: 1 select, 2 update, 3 delete, 4 insert, 5 create, 6 drop, 7 alter, 8 begin, 9 declare, 10 call
inline constexpr uint32_t ZDX_ATTR_PARSE_ERROR_OFFSET = 129;  // u16
inline constexpr uint32_t ZDX_ATTR_STATEMENT = 144;      // text as prepared
inline constexpr uint32_t ZDX_ATTR_BIND_COUNT = 190;     // u32 placeholders
inline constexpr uint32_t ZDX_ATTR_ROWS_FETCHED = 197;   // u32 rows of the last fetch call
inline constexpr uint32_t ZDX_ATTR_ROWSHIP = 422;        // u32, always 0
inline constexpr uint32_t ZDX_ATTR_NO_COLUMN_AUTH = 450; // u32, accepted
inline constexpr uint32_t ZDX_ATTR_UB8_ROW_COUNT = 457;  // u64 rows processed, cumulative
inline constexpr uint32_t ZDX_ATTR_SQL_ID = 504;         // text
// service contexts
inline constexpr uint32_t ZDX_ATTR_SERVER = 6;           // the server handle (set with size 0)
inline constexpr uint32_t ZDX_ATTR_SESSION = 7;          // the session handle
inline constexpr uint32_t ZDX_ATTR_STMTCACHESIZE = 176;  // u32
// servers
inline constexpr uint32_t ZDX_ATTR_SERVER_STATUS = 143;  // u32: 1 attached and usable, 0 not
inline constexpr uint32_t ZDX_ATTR_SERVER_BANNER = 307;  // text, empty
inline constexpr uint32_t ZDX_ATTR_VOLUME_SUPPORT = 205; // u8, 0
inline constexpr uint32_t ZDX_ATTR_INSTANCE_TYPE = 207;  // u32, 1 (a database instance)
// sessions
inline constexpr uint32_t ZDX_ATTR_USERNAME = 22;        // text
inline constexpr uint32_t ZDX_ATTR_PASSWORD = 23;        // text, set only; dropped when the session begins
// The session's language description: a `const znls::Language*` (size:
// its byte size) valid until the next read of the attribute on the handle.
// It holds the session's NLS_LANGUAGE and NLS_TERRITORY, NLS_DATE_FORMAT,
// the characters of NLS_NUMERIC_CHARACTERS and NLS_LENGTH_SEMANTICS, in the
// database character set (UTF8); before a session begins, the defaults.
inline constexpr uint32_t ZDX_ATTR_LANGUAGE = 46;
inline constexpr uint32_t ZDX_ATTR_EDITION = 288;        // text
inline constexpr uint32_t ZDX_ATTR_SESSION_BANNER = 308; // text, empty
inline constexpr uint32_t ZDX_ATTR_DRIVER_NAME = 424;    // text
inline constexpr uint32_t ZDX_ATTR_LOBPREFETCH_SIZE = 438; // u32
inline constexpr uint32_t ZDX_ATTR_LAST_LOGON_TIME = 463;  // ZDXDateTime* (null before a first logon)
inline constexpr uint32_t ZDX_ATTR_DATE_FORMAT = 9001;   // text: the session's date format (this library's own)
// environments (this library's own)
// The address of a 32-bit word its owner keeps for the environment's life:
// storing a non-zero value (a signal handler may) asks the call running on
// any session of the environment to stop with ZDL-01013, as ZDXBreak does;
// the call that takes the request up stores 0 again.  Sessions begun after
// the attribute is set poll it; null removes it.
inline constexpr uint32_t ZDX_ATTR_INTERRUPT_WORD = 9002;
// binds
inline constexpr uint32_t ZDX_ATTR_MAXCHAR_SIZE = 163;   // u32

// --- data types -----------------------------------------------------------------
// server types (describe attribute 2)
inline constexpr uint16_t ZDX_TYPE_VARCHAR2 = 1;
inline constexpr uint16_t ZDX_TYPE_NUMBER = 2;
inline constexpr uint16_t ZDX_TYPE_LONG = 8;
inline constexpr uint16_t ZDX_TYPE_DATE = 12;
inline constexpr uint16_t ZDX_TYPE_RAW = 23;
inline constexpr uint16_t ZDX_TYPE_LONG_RAW = 24;
inline constexpr uint16_t ZDX_TYPE_CHAR = 96;
inline constexpr uint16_t ZDX_TYPE_BINARY_FLOAT = 100;
inline constexpr uint16_t ZDX_TYPE_BINARY_DOUBLE = 101;
inline constexpr uint16_t ZDX_TYPE_NAMED = 108;
inline constexpr uint16_t ZDX_TYPE_REF = 110;
inline constexpr uint16_t ZDX_TYPE_CLOB = 112;
inline constexpr uint16_t ZDX_TYPE_BLOB = 113;
inline constexpr uint16_t ZDX_TYPE_BFILE = 114;
inline constexpr uint16_t ZDX_TYPE_CURSOR = 116;
inline constexpr uint16_t ZDX_TYPE_TIMESTAMP = 187;
inline constexpr uint16_t ZDX_TYPE_TIMESTAMP_TZ = 188;
inline constexpr uint16_t ZDX_TYPE_TIMESTAMP_LTZ = 232;
// external types (binds and defines)
inline constexpr uint16_t ZDX_EXT_VARCHAR2 = 1;   // text, length beside it
inline constexpr uint16_t ZDX_EXT_NUMBER = 2;     // the decimal number's image (len byte + data)
inline constexpr uint16_t ZDX_EXT_INTEGER = 3;    // signed, 1, 2, 4 or 8 bytes
inline constexpr uint16_t ZDX_EXT_FLOAT = 4;      // 4 or 8 bytes
inline constexpr uint16_t ZDX_EXT_STRING = 5;     // NUL-terminated text
inline constexpr uint16_t ZDX_EXT_LONG = 8;
inline constexpr uint16_t ZDX_EXT_DATE = 12;     // 7 bytes: century+100, year+100, month, day, hour+1, minute+1, second+1
inline constexpr uint16_t ZDX_EXT_BINARY_FLOAT = 21;
inline constexpr uint16_t ZDX_EXT_BINARY_DOUBLE = 22;
inline constexpr uint16_t ZDX_EXT_RAW = 23;
inline constexpr uint16_t ZDX_EXT_LONG_RAW = 24;
inline constexpr uint16_t ZDX_EXT_UNSIGNED = 68;
inline constexpr uint16_t ZDX_EXT_CHAR = 96;
inline constexpr uint16_t ZDX_EXT_CLOB = 112;     // value: ZDXLobLocator**
inline constexpr uint16_t ZDX_EXT_BLOB = 113;
inline constexpr uint16_t ZDX_EXT_BFILE = 114;   // value: ZDXLobLocator** of file locators (56)
inline constexpr uint16_t ZDX_EXT_RSET = 116;

// --- modes and codes ----------------------------------------------------------------
inline constexpr uint32_t ZDX_DEFAULT = 0;
inline constexpr uint32_t ZDX_THREADED = 1;              // environment mode bit
inline constexpr uint32_t ZDX_DYNAMIC_FETCH = 2;         // define mode: LONG in pieces
inline constexpr uint32_t ZDX_DESCRIBE_ONLY = 16;        // execute mode
inline constexpr uint32_t ZDX_COMMIT_ON_SUCCESS = 32;    // execute mode
inline constexpr uint32_t ZDX_PREP2_CACHE_SEARCHONLY = 0x10;
inline constexpr uint32_t ZDX_PREP2_GET_SQL_ID = 0x2000;
inline constexpr uint32_t ZDX_NTV_SYNTAX = 1;            // prepare language
inline constexpr uint32_t ZDX_CRED_RDBMS = 1;            // user and password
inline constexpr uint32_t ZDX_CRED_EXT = 2;              // local authentication
inline constexpr uint32_t ZDX_SYSDBA = 0x2;              // session-begin mode bits
inline constexpr uint32_t ZDX_SYSOPER = 0x4;
inline constexpr uint32_t ZDX_PRELIM_AUTH = 0x8;
inline constexpr uint32_t ZDX_SYSSTG = 0x8000;
inline constexpr uint32_t ZDX_SYSBACKUP = 0x20000;
inline constexpr uint32_t ZDX_SYSSBY = 0x40000;
inline constexpr uint32_t ZDX_SYSKM = 0x80000;
inline constexpr uint32_t ZDX_SYSCLU = 0x100000;
inline constexpr uint32_t ZDX_AUTH = 0x8;                // password change: begin the session
inline constexpr uint16_t ZDX_FETCH_NEXT = 2;
inline constexpr uint8_t ZDX_ONE_PIECE = 0;
inline constexpr uint8_t ZDX_FIRST_PIECE = 1;
inline constexpr uint8_t ZDX_NEXT_PIECE = 2;
inline constexpr uint8_t ZDX_LAST_PIECE = 3;
inline constexpr uint8_t ZDX_PARAM_IN = 1;
inline constexpr uint8_t ZDX_PARAM_OUT = 2;
inline constexpr uint32_t ZDX_RESULT_TYPE_SELECT = 1;
inline constexpr uint8_t ZDX_OTYPE_NAME = 1;             // describe: the object is named by text
inline constexpr uint8_t ZDX_PTYPE_UNK = 0;
inline constexpr uint8_t ZDX_PTYPE_TABLE = 1;
inline constexpr uint8_t ZDX_PTYPE_VIEW = 2;
inline constexpr uint8_t ZDX_PTYPE_PROC = 3;
inline constexpr uint8_t ZDX_PTYPE_FUNC = 4;
inline constexpr uint8_t ZDX_PTYPE_PKG = 5;
inline constexpr uint8_t ZDX_PTYPE_TYPE = 6;
inline constexpr uint8_t ZDX_PTYPE_SYN = 7;
inline constexpr uint8_t ZDX_PTYPE_SEQ = 8;
inline constexpr uint8_t ZDX_PTYPE_COL = 9;
inline constexpr uint8_t ZDX_PTYPE_ARG = 10;
inline constexpr uint16_t ZDX_CHARSET_UTF8 = 873;
