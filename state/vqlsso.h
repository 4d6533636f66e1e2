/*
** The SET option table: one static row for every setting that SET changes,
** SHOW prints and STORE SET writes.  A row names the option and its minimum
** abbreviation (so the row is also a keyword row for vqlkwd), its
** identifier, the commands that accept it, how SET reads its value, the
** value's limits, whether SHOW ALL lists it, and where the value lives in the
** ClientContext.  Row order matters: the matcher takes the first matching
** row, and SHOW ALL and STORE SET walk the rows in order.
**
** Beside the table: the value accessor vqlssovar, the text renderer
** vqlssogetv2 of the embedding interface, the identifier-to-row search, the
** session and date-format services of that interface, and the defaults that
** construction stores.
*/
#ifndef VQLSSO_H
#define VQLSSO_H

#include <cstddef>
#include <cstdint>

struct ClientContext;

/* Which commands accept an option (SetOptionDescriptor::flags). */
enum : uint32_t {
    SETFLAG_SET = 0x02,
    SETFLAG_SHOW = 0x04,
    SETFLAG_STORE = 0x08,       /* STORE SET writes it */
    SETFLAG_VARIABLE = 0x10,    /* readable as SQL.name */
    SETFLAG_WEB_REFUSED = 0x20, /* SET refuses it in a web-edition instance */
};

/* How SET reads a value (SetOptionDescriptor::valueType); SET tries the
** parsing bits in rising order. */
enum : uint32_t {
    SETTYPE_OWN = 0x01,   /* the option's handler reads the rest itself */
    SETTYPE_ONOFF = 0x02,
    SETTYPE_CHAR = 0x04,  /* at most valueMaximum characters; ON restores valueMinimum */
    SETTYPE_TEXT = 0x08,  /* at most valueMaximum - 1 characters */
    SETTYPE_INT = 0x10,   /* valueMinimum..valueMaximum */
    SETTYPE_STORE = 0x40, /* the parsed value is stored before the handler runs */
};

/* SHOW ALL lists the rows of class 2 only. */
enum : uint32_t { SETCLASS_NAMED = 1, SETCLASS_ALL = 2 };

/* The shape of an option's value field. */
enum class SetFieldKind : uint8_t {
    none,        /* no field: vqlssovar gives null */
    word,        /* u32 (i32 for SQLCODE) */
    word64,      /* u64 */
    byte,        /* one character or flag byte; 0 = OFF */
    text,        /* an inline NUL-terminated array of fieldSize bytes */
    textPointer, /* a char * to a heap text, null = none */
    record,      /* a record of its own (the row's identifier says which) */
};

/* The option identifiers, 2..137.  21, 22, 35, 36, 42, 43, 52, 73, 87 and
** 89..92 belong to no option. */
enum : uint32_t {
    SETOPT_ALL = 2, SETOPT_APPINFO = 3, SETOPT_ARRAYSIZE = 4, SETOPT_AUTOCOMMIT = 5, SETOPT_AUTOPRINT = 6,
    SETOPT_AUTOTRACE = 7, SETOPT_BLOCKTERMINATOR = 8, SETOPT_BTITLE = 9, SETOPT_BUFFER = 10, SETOPT_CASE = 11,
    SETOPT_CLOSECURSOR = 12, SETOPT_CMDSEP = 13, SETOPT_COLSEP = 14, SETOPT_COMMAND = 15,
    SETOPT_COMPATIBILITY = 16, SETOPT_CONCAT = 17, SETOPT_CONSTRAINTS = 18, SETOPT_COPYCOMMIT = 19,
    SETOPT_COPYTYPECHECK = 20, SETOPT_DEFINE = 23, SETOPT_DOCUMENT = 24, SETOPT_ECHO = 25, SETOPT_EDITFILE = 26,
    SETOPT_EMBEDDED = 27, SETOPT_ERRORS = 28, SETOPT_ESCAPE = 29, SETOPT_FEEDBACK = 30, SETOPT_FLAGGER = 31,
    SETOPT_FLUSH = 32, SETOPT_HEADING = 33, SETOPT_HEADSEP = 34, SETOPT_LINESIZE = 37, SETOPT_LNO = 38,
    SETOPT_LONG = 39, SETOPT_LONGCHUNKSIZE = 40, SETOPT_MAXDATA = 41, SETOPT_NEWPAGE = 44, SETOPT_NULL = 45,
    SETOPT_NUMFORMAT = 46, SETOPT_NUMWIDTH = 47, SETOPT_OSCODE = 48, SETOPT_PAGESIZE = 49, SETOPT_PAUSE = 50,
    SETOPT_PNO = 51, SETOPT_RECSEP = 53, SETOPT_RECSEPCHAR = 54, SETOPT_RELEASE = 55, SETOPT_REPFOOTER = 56,
    SETOPT_REPHEADER = 57, SETOPT_ROLE = 58, SETOPT_SCAN = 59, SETOPT_SERVEROUTPUT = 60, SETOPT_SHOWMODE = 61,
    SETOPT_SPACE = 62, SETOPT_SPOOL = 63, SETOPT_SQL = 64, SETOPT_SQLCASE = 65, SETOPT_SQLCODE = 66,
    SETOPT_SQLCONTINUE = 67, SETOPT_SQLNUMBER = 68, SETOPT_SQLPREFIX = 69, SETOPT_SQLPROMPT = 70,
    SETOPT_SQLTERMINATOR = 71, SETOPT_SUFFIX = 72, SETOPT_TAB = 74, SETOPT_TERMOUT = 75, SETOPT_TIME = 76,
    SETOPT_TIMING = 77, SETOPT_TRANSACTION = 78, SETOPT_TRIGGER = 79, SETOPT_TRIMOUT = 80,
    SETOPT_TRIMSPOOL = 81, SETOPT_TRUNCATE = 82, SETOPT_TTITLE = 83, SETOPT_UNDERLINE = 84, SETOPT_USER = 85,
    SETOPT_VERIFY = 86, SETOPT_WRAP = 88, SETOPT_SHIFTINOUT = 93, SETOPT_LOBOFFSET = 94,
    SETOPT_LOGSOURCE = 95, SETOPT_AUTORECOVERY = 96, SETOPT_SGA = 97, SETOPT_PARAMETERS = 98,
    SETOPT_INSTANCE = 99, SETOPT_DESCRIBE = 100, SETOPT_SQLBLANKLINES = 101, SETOPT_ENDBUFTOKEN = 102,
    SETOPT_RESTRICT = 103, SETOPT_MARKUP = 104, SETOPT_COPYLOWVALUE = 105, SETOPT_QUILLETCOMPATIBILITY = 106,
    SETOPT_COPYNUMBERTOFLOAT = 107, SETOPT_PRELIM = 108, SETOPT_RECYCLEBIN = 109, SETOPT_VFSTYPE = 110,
    SETOPT_ZDXCLIENTVERSION = 111, SETOPT_XQUERY = 112, SETOPT_AT_10_1 = 113, SETOPT_SO_10_1 = 114,
    SETOPT_SHOWROWSHIP = 115, SETOPT_ERRORLOGGING = 116, SETOPT_ESCCHAR = 117, SETOPT_EDITION = 118,
    SETOPT_SPPARAMETERS = 119, SETOPT_SECUREDCOL = 120, SETOPT_EXITCOMMIT = 121, SETOPT_XMLFORMAT = 122,
    SETOPT_XMLOPTIMIZATIONCHECK = 123, SETOPT_LONGIDENT_12_1 = 124, SETOPT_CON_NAME = 125, SETOPT_CON_ID = 126,
    SETOPT_PDBS = 127, SETOPT_COLINVISIBLE = 128, SETOPT_PDB_12_1 = 129, SETOPT_FULLCOLNAME = 130,
    SETOPT_HISTORY = 131, SETOPT_LOBPREFETCH = 132, SETOPT_ROWPREFETCH = 133, SETOPT_STATEMENTCACHE = 134,
    SETOPT_ROWLIMIT = 135, SETOPT_COLJSON = 136, SETOPT_PDBDETAILS = 137,
};

constexpr uint32_t SETOPT_FIRST_ID = 2;
constexpr uint32_t SETOPT_LAST_ID = 137;

/* One row of the table.  The first two members make it a keyword row. */
struct SetOptionDescriptor {
    const char *keyword;     /* the option name, lower case; null ends the table */
    uint32_t minimum;        /* shortest accepted abbreviation; 0 = the whole word */
    uint32_t identifier;
    uint32_t flags;          /* SETFLAG_* */
    uint32_t valueType;      /* SETTYPE_* */
    int32_t valueMinimum;    /* lower bound of a number; the default of a character option */
    int32_t valueMaximum;    /* upper bound of a number; characters of a character option;
                                one more than the longest value of a text */
    uint32_t displayClass;   /* SETCLASS_* */
    SetFieldKind fieldKind;
    uint32_t fieldSize;      /* bytes of the field (of the array for a text) */
    uint32_t fieldOffset;    /* offset in the ClientContext, when reach is null */
    void *(*reach)(ClientContext *ctx); /* the field of a value behind a context pointer */
};

constexpr uint32_t SET_OPTION_COUNT = 123;

/* The rows in table order, then the row whose keyword is null. */
extern const SetOptionDescriptor vqlsso_opttab[SET_OPTION_COUNT + 1];

/* Matches the word at the start of the text against the table: the 1-based
** row, 0 when none matches, -1 for an empty text (as vqlkwd). */
int vqlssofind(ClientContext *ctx, const char *text, uint32_t *consumed);

/* The address of the option's value field, or null for an option without
** one; an identifier that no row has is internal state 2125. */
void *vqlssovar(ClientContext *ctx, uint32_t identifier);

/* 0 with the 0-based row of the first row with the identifier in *index; 1
** (and *index 0) when no row has it. */
int vqlssoidtoindex(ClientContext *ctx, uint32_t identifier, uint32_t *index);

/* The value of the option in the row as text, every line ending in a
** newline, into the buffer of `size` bytes: 0, or 1 when the option has no
** text form or the text does not fit (the buffer is then left empty). */
int vqlssogetv2(ClientContext *ctx, uint32_t rowIndex, char *buffer, uint32_t size);

/* The session's state (1 connected, 0 not), user name and connect
** identifier, each copied within its buffer; the length of the connect
** identifier copied. */
int vqlssosesinfo(ClientContext *ctx, uint32_t *status, char *userName, uint32_t userNameSize, char *database,
                  uint32_t databaseSize);

/* The session's date format text into the buffer: 0, or 1 (buffer empty)
** when there is none or it does not fit. */
int vqlssogetdatefmt(ClientContext *ctx, char *buffer, uint32_t size);

/* Stores the default of every SET option that construction owns. */
void vqlssodefaults(ClientContext *ctx);

/* The value of an option's field, read by the field's shape (a word, a
** byte or a 64-bit word); 0 without a field. */
uint64_t vqlssofieldvalue(const SetOptionDescriptor &row, const void *field);

#endif
