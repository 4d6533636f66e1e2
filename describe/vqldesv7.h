/*
** The catalogue-query DESCRIBE: a DESCRIBE that finds the kind of the
** named object with queries of the data dictionary on the legacy call
** interface, follows synonyms itself, lists a table or view by describing
** the select list of a SELECT from it, a procedure or function through the
** legacy procedure describe, and an object type by its heading only.  No
** command row reaches it; it has the signature of a command handler.
*/
#ifndef VQLDESV7_H
#define VQLDESV7_H

#include <cstdint>

struct ClientContext;
struct LegacyHostArea;

/* What the catalogue queries found a part of the name to be. */
enum CatalogueObjectKind : int32_t {
    CATALOGUE_UNKNOWN = 0,
    CATALOGUE_USER = 1,
    CATALOGUE_TABLE = 2,        /* table or view */
    CATALOGUE_PACKAGE = 3,      /* package or package body */
    CATALOGUE_PROCEDURE = 4,
    CATALOGUE_FUNCTION = 5,
    CATALOGUE_TYPE = 6,
    CATALOGUE_TYPE_BODY = 7,
};

/* The longest part, column word and link the parser takes. */
constexpr uint32_t CATALOGUE_NAME_LIMIT = 512;

struct CatalogueNamePart {
    char *text;                 /* without its quotes; NUL-terminated copy */
    uint32_t length;
    int32_t kind;               /* CatalogueObjectKind */
    uint8_t quoted;
};

/* The parsed name: up to three parts, a column word and a link. */
struct CatalogueNameRecord {
    CatalogueNamePart part[3];
    char *column;
    uint64_t columnLength;
    char *link;
    uint64_t linkLength;
    const char *typed;          /* the name as typed, inside the argument text */
    uint32_t typedLength;
};

/* The legacy cursor of one command on its host data area. */
struct CatalogueSession {
    LegacyHostArea *area;
    int32_t cursor;
};

/* The handler: 1 when the describe succeeded, else 0. */
int vqldesv7w(ClientContext *ctx, const char *text);
/* The work of the handler on an open legacy cursor: 1 or 0. */
int vqldesv7(ClientContext *ctx, const char *text, CatalogueSession *session);

/* The type text of argument `index` of a procedure describe's arrays (a
** TABLE OF takes its element, the entry after it); the index of the last
** entry it took. */
uint32_t vqldes8dtype(ClientContext *ctx, const uint16_t *types, const uint32_t *sizes, const uint16_t *precisions,
                      const uint16_t *scales, uint32_t count, char *destination, uint32_t size, uint32_t index);

/* The kinds of the parts: 0 found, 1 reported error, 2 not found, 3 query
** error (vqldesv7q.cpp). */
int vqldes3gettype(ClientContext *ctx, CatalogueSession *session, CatalogueNameRecord *record, uint32_t partCount);

#endif
