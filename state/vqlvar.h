/*
** Substitution variables: the records the variable store keeps, the store's
** operations (create, update, find, remove, the dynamic _DATE and the
** read-only SQL.option pseudo-variables), the name scanner, DEFINE and
** UNDEFINE, and the value width and value formatting that every reader of a
** variable shares.
*/
#ifndef VQLVAR_H
#define VQLVAR_H

#include <cstdint>

struct ClientContext;

enum : uint8_t {
    VAR_CHAR = 0,
    VAR_DATE = 2,
    VAR_BINARY_DOUBLE = 8,
    VAR_NUMBER = 16,
    VAR_BINARY_FLOAT = 17,
    VAR_BUFFER = 18,
};

struct SubstitutionVariable {
    char *name;
    char *value;
    uint8_t type;
    int16_t length;
    int16_t capacity;
    uint8_t savedType;
    uint8_t nullFlag;
    uint8_t dynamic;
    uint8_t heldAsText; /* the value is text already formatted (a taken-over column value) */
    uint8_t hidden;     /* an ACCEPT HIDE reply: never to be shown */
};

/* The definition a caller builds on its own stack for vqlpsv.  value is used
** only by a BUFFER definition (the BufferValue to store); the other types
** pass their bytes to vqlpsv separately.  Unused fields are zero. */
struct VariableSpec {
    char *name;
    char *value;
    uint8_t type;
    int16_t length;
    int16_t capacity;
    uint8_t savedType;
    uint8_t nullFlag;
};

/* One slot of the store's name index: a variable and the caseless hash of
** its name; an empty slot holds null. */
struct VariableIndexSlot {
    SubstitutionVariable *variable;
    uint32_t hash;
};

/* Results of vqlpsv. */
enum StoreResult : int {
    STORE_OK = 0,
    STORE_BUFFER_MISMATCH = 1,
    STORE_TABLE_FULL = 2,
    STORE_BAD_NAME = 4,
    STORE_NO_MEMORY = 8,
};

/* Results of vqlupv beyond the StoreResult codes. */
enum : int {
    UPDATE_ABSENT = 16,
    UPDATE_NO_SPEC = 17,
    UPDATE_NO_VALUE = 18,
};

/* Out kinds of vqlguv. */
enum : int { PSEUDO_TEXT = 1, PSEUDO_INTEGER = 2, PSEUDO_BUFFER = 3 };

/* Longest variable name; the scanner's out area holds it and a NUL. */
constexpr uint32_t VARIABLE_NAME_LIMIT = 512;

/* Creates or updates the variable the definition names (its name text is
** upper-cased in place); value bytes are length bytes, or null. */
int vqlpsv(ClientContext *ctx, VariableSpec *spec, const char *value);
/* Updates an existing variable from the definition: a StoreResult, 16 when
** the variable does not exist, 17 without a definition, 18 when only the
** type and flags were set (no value bytes). */
int vqlupv(ClientContext *ctx, const VariableSpec *spec, const char *value, int32_t length, uint8_t type,
           uint8_t nullFlag);
/* The variable of that name (any case), or null. */
SubstitutionVariable *vqlfve(ClientContext *ctx, const char *name);
/* The variable (or, for SQL.option, the refilled pseudo-variable), or null;
** _DATE is refreshed first. */
SubstitutionVariable *vqlgsv(ClientContext *ctx, const char *name);
/* 1 and a copy of the record (sharing name and value), or 0. */
int vqlgvv(ClientContext *ctx, const char *name, SubstitutionVariable *copy);
/* SQL.option: 1 with the kind and the value's address (text, int32_t or
** BufferValue), or 0 when the option is not readable as a variable. */
int vqlguv(ClientContext *ctx, const char *name, int *kind, void **value);
/* The _DATE rule (mode 1, after a store) or refresh (mode 0, before a read). */
void vqlgsvd(ClientContext *ctx, SubstitutionVariable *variable, int mode);
/* Removes the variable from the table and frees it; a record that is not in
** the table is left alone. */
void vqlfrs(ClientContext *ctx, SubstitutionVariable *variable);
/* Defines a predefined CHAR variable; 1 when stored, else 0 (no message). */
int vqldde(ClientContext *ctx, const char *name, const char *value);
/* Reads a variable name (lower case) into out (VARIABLE_NAME_LIMIT + 1
** bytes); returns the position after it and a CONCAT character after it. */
const char *vqlsym(ClientContext *ctx, char *out, const char *text, int report);
/* Reads a reference name (x, x.y, or SUM(A,B) for a function word followed
** at once by '('), upper case, into out (VARIABLE_NAME_LIMIT + 1 bytes). */
const char *vqlgvn(ClientContext *ctx, char *out, const char *text);
/* 1 when the name is one of the function words of a reference, else 0. */
int vqlvpf(ClientContext *ctx, const char *name);

/* When the word names a variable, its value as the prompt shows it (in the
** width of an empty format, at most size - 1 bytes) and 1; else 0. */
int vqlfveprompt(ClientContext *ctx, const char *word, char *value, uint32_t size);

/* Display width of the value through the format (empty: the default); -1
** for a type that has none. */
int32_t vqlfvl(ClientContext *ctx, const SubstitutionVariable *variable, const char *format);
/* Writes exactly width bytes of the value and a NUL (out holds width + 1). */
void vqlfmv(ClientContext *ctx, const SubstitutionVariable *variable, char *out, const char *format,
            int32_t width);

/* DEFINE and UNDEFINE; 1 or 0. */
int vqldef(ClientContext *ctx, const char *text);
int vqlund(ClientContext *ctx, const char *text);
/* Defines a CHAR variable; 1 when it exists afterwards, else 0 (QU2-0138). */
int vqldf1(ClientContext *ctx, const char *name, const char *value);
/* One DEFINE listing line. */
void vqldefdve(ClientContext *ctx, SubstitutionVariable *variable);

/* Frees every variable of the store (name, value, record) and its index. */
void vqlvarfreeall(ClientContext *ctx);

/* The name index, kept exact by the store's create, remove and release.
** vqlvaridxroom makes room for one more variable (0 when the index cannot
** grow, after the allocator's report); vqlvaridxput then cannot fail.
** vqlvaridxfind answers as a scan of the table with vqlstc would. */
int vqlvaridxroom(ClientContext *ctx);
void vqlvaridxput(ClientContext *ctx, SubstitutionVariable *variable);
SubstitutionVariable *vqlvaridxfind(ClientContext *ctx, const char *name);
void vqlvaridxdel(ClientContext *ctx, const SubstitutionVariable *variable);
void vqlvaridxfree(ClientContext *ctx);

#endif
