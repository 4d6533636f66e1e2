/*
** DESCRIBE: the command and its name parser, the describe-and-dispatch
** step with the following of synonyms, the describe entries read from the
** call interface's parameter descriptors, the type names, the column
** listing of tables, views, hierarchies and analytic views, and the
** argument listings of procedures, functions and packages.  Everything
** lives for one DESCRIBE command.
*/
#ifndef VQLDES_H
#define VQLDES_H

#include <cstdint>

struct ClientContext;

/* One name found to be a synonym during a command, in the order visited. */
struct SynonymVisit {
    char *name;
    uint16_t length;
    SynonymVisit *next;
};

/* The parsed name of one DESCRIBE command. */
struct DescribeTarget {
    char *objectText;           /* the name as typed, the link with its '@' included */
    uint16_t objectLength;
    char *linkText;             /* the database link alone */
    uint16_t linkLength;        /* 0: no link */
    SynonymVisit *visitedSynonyms;
    uint8_t typedTable;         /* set by the table listing */
};

/* The kind of object or item a parameter descriptor reports (attribute 123). */
enum : uint8_t {
    DESCRIBE_TABLE = 1,
    DESCRIBE_VIEW = 2,
    DESCRIBE_PROCEDURE = 3,
    DESCRIBE_FUNCTION = 4,
    DESCRIBE_PACKAGE = 5,
    DESCRIBE_TYPE = 6,
    DESCRIBE_SYNONYM = 7,
    DESCRIBE_SEQUENCE = 8,
    DESCRIBE_COLUMN = 9,
    DESCRIBE_ARGUMENT = 10,
    DESCRIBE_TYPE_ATTRIBUTE = 12,
    DESCRIBE_COLLECTION_ELEMENT = 13,
    DESCRIBE_METHOD_ARGUMENT = 15,
    DESCRIBE_METHOD_RESULT = 16,
    DESCRIBE_HIERARCHY = 25,
    DESCRIBE_ANALYTIC_VIEW = 26,
};

/* One item being described.  Owned texts are allocations of the record
** (NUL-terminated); borrowed ones point into the describe handle. */
struct DescribeEntry {
    uint16_t dataType;
    uint8_t charSemantics;      /* 0 bytes, 2 characters */
    uint16_t dataSize;
    uint16_t charLength;
    char *name;                 /* owned, with the column walk's suffix */
    char *typeSchema;           /* owned */
    uint32_t typeSchemaLength;
    char *typeName;             /* owned, schema-qualified where it applies */
    char *subName;              /* owned */
    uint32_t typeNameLength;
    uint32_t subNameLength;
    uint32_t nameLength;
    const char *dimensionName;  /* borrowed */
    uint32_t dimensionNameLength;
    const char *hierarchyName;  /* borrowed */
    uint32_t hierarchyNameLength;
    const char *role;           /* borrowed: "BASE" and "CALC" mark measures */
    uint32_t roleLength;
    uint8_t precision;
    int8_t scale;
    uint8_t nullable;           /* 0 prints NOT NULL */
    uint32_t mode;              /* 0 IN, 1 OUT, 2 IN/OUT, 4 OUT NOCOPY, 5 IN/OUT NOCOPY */
    uint8_t radix;
    uint8_t hasDefault;
    uint8_t charsetForm;        /* 2 national */
    uint16_t level;
    uint8_t leadingPrecision;
    uint8_t fractionalPrecision;
    uint8_t itemKind;           /* 9 column, 10 argument, 12 type attribute, 13 collection element */
    uint8_t isXmlType;
    uint8_t xmlObjectRelational;
    uint8_t objectKind;         /* the kind of the object being listed */
    uint8_t typedTable;
    char *xmlSchema;            /* owned */
    char *xmlElement;           /* owned */
    char *xmlSqlType;           /* owned */
    uint32_t xmlSchemaLength;
    uint32_t xmlElementLength;
    uint32_t xmlSqlTypeLength;
    uint8_t encrypted;
    uint8_t xmlBinary;
};

/* ---- The command and the dispatch ------------------------------------- */

/* DESCRIBE: 1 when the name was accepted, whatever the describe found; 0
** when not connected, for an empty or invalid name, or short of memory. */
int vqldes(ClientContext *ctx, const char *text);
/* Parses the name into the target: 0, or 4 after a reported error. */
int vqldesname(ClientContext *ctx, const char *text, DescribeTarget *target);
/* Describes the object the text names and prints its listing: 1 or 0. */
int vqldesany(ClientContext *ctx, const char *text, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
              DescribeTarget *target);
/* Appends the name to the visited list: 1, or 0 after a reported loop or
** failure (the list is then freed). */
int vqldessynapplst(ClientContext *ctx, DescribeTarget *target, const char *name);
/* Follows one synonym: 1 or 0. */
int vqldessyn(ClientContext *ctx, void *synonym, DescribeTarget *target, uint16_t *lineCounter, uint16_t parentLine,
              uint16_t level);
void vqldessynfrelst(ClientContext *ctx, DescribeTarget *target);

/* ---- Listings called by the dispatch (1 or 0) ------------------------- */

int vqldestab(ClientContext *ctx, void *object, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
              DescribeTarget *target, uint8_t kind);
int vqldeshcs(ClientContext *ctx, void *object, uint16_t *lineCounter, uint16_t parentLine, uint16_t level,
              DescribeTarget *target, uint8_t kind);
int vqldesproc(ClientContext *ctx, void *object, const char *headingName);
int vqldespkg(ClientContext *ctx, void *object);
int vqldestype(ClientContext *ctx, void *object, const char *typeName, uint16_t *lineCounter, uint16_t parentLine,
               uint16_t level, DescribeTarget *target);

/* ---- Object types ------------------------------------------------------ */

/* The element of a collection type: its collection line, then the listing
** of an object element's type at the same level; 1 or 0. */
int vqldescoll(ClientContext *ctx, void *element, uint16_t collectionKind, const char *collectionName,
               uint16_t *lineCounter, uint16_t parentLine, uint16_t level, DescribeTarget *target);
/* The collection line, printed only while no row of the command has been
** (the collection type is the object described); 1, or 0 after an internal
** error or a refused allocation. */
int vqldespnc(ClientContext *ctx, const DescribeEntry *entry, uint16_t collectionKind, uint32_t limit,
              const uint16_t *lineCounter);
/* Every method of the list, numbered from 1; 1, or 0 when an item cannot
** be had. */
int vqldesmlst(ClientContext *ctx, void *methods, uint16_t count);
/* One method: its heading and arguments; 1 or 0. */
int vqldesmet(ClientContext *ctx, void *method);

/* ---- Describe entries -------------------------------------------------- */

DescribeEntry *vqldesalloc(ClientContext *ctx);
/* Clears every field for the next item (the texts are not freed). */
void vqldesini(ClientContext *ctx, DescribeEntry *entry);
/* Frees the owned texts and the record; null is ignored. */
void vqldescln(ClientContext *ctx, DescribeEntry *entry);
/* Frees the item's owned texts and nulls them, for the next item. */
void vqldesfretxt(ClientContext *ctx, DescribeEntry *entry);
/* Size and length semantics; the call status. */
int32_t vqldesgetsz(ClientContext *ctx, DescribeEntry *entry, void *item);
/* The character length of a national-character-set item; a call status. */
int32_t vqldessiz(ClientContext *ctx, DescribeEntry *entry, void *item);
/* The name a nested describe of the entry's type is given: a name with a
** lower-case letter in double quotes, each part of a schema-qualified one
** on its own ("SCOTT"."MyType", so that it names the type in SCOTT) with a
** quote inside doubled; another as it is.  An allocation, or null. */
char *vqldesnestnm(ClientContext *ctx, const DescribeEntry *entry);
/* The column walk; tableLike 1 for tables, views, hierarchies and analytic
** views, 0 for the attributes of an object type. */
int vqldesgat(ClientContext *ctx, void *list, uint16_t count, int tableLike, uint16_t *lineCounter,
              uint16_t parentLine, uint16_t level, DescribeTarget *target, uint8_t kind);

/* ---- Argument listings ------------------------------------------------- */

/* The argument walk over positions [first, end) of the list. */
int vqldesppro(ClientContext *ctx, void *list, uint8_t itemKind, uint32_t first, uint32_t end,
               const char *subprogramName, int headingKind, int readCharset, int final);
/* HTML: the prefix, the name in bold, " RETURNS " and the type in bold. */
void vqldesFuncName(ClientContext *ctx, const char *prefix, const char *name, const char *returnType);
/* HTML: the heading row of the argument table. */
void vqldesProcHead(ClientContext *ctx);

/* ---- Type names -------------------------------------------------------- */

/* A row of the DescribeTypeNameTable. */
struct DescribeTypeName {
    uint16_t code;
    const char *name;
    uint8_t suffixKind;         /* 1 the size follows in parentheses; 0 the bare name; 3 NUMBER's own forms */
};
/* The row of the type code: the first with that code, or the sentinel
** "UNDEFINED". */
const DescribeTypeName *vqldestypename(uint16_t code);
/* The character-type text of the entry into the destination (size bytes);
** returns the destination. */
char *vqldespls(ClientContext *ctx, const DescribeEntry *entry, char *destination, uint32_t size,
                const DescribeTypeName *row);
/* The type text of one argument; 1. */
int vqldesdtype(ClientContext *ctx, const DescribeEntry *entry, char *destination, uint32_t size, void *argument,
                uint8_t itemKind, int hasSubArguments);
/* The element type of a table argument; 1, or 0 after a reported call
** failure. */
int vqldesgtdty(ClientContext *ctx, void *argument, char *destination, uint32_t size, uint8_t itemKind);
/* The type text of a column or type attribute (an allocation the caller
** frees), without the ENCRYPT suffix; null when memory is short. */
char *vqldesctype(ClientContext *ctx, const DescribeEntry *entry);

/* ---- The column listing ------------------------------------------------ */

/* Prints the heading when due and the entry's row: 1, or 0 when a work
** buffer cannot be had. */
int vqldespde(ClientContext *ctx, DescribeEntry *entry, uint32_t position, uint16_t *lineCounter, uint16_t parentLine,
              uint16_t level);

#endif
