/*
** Bind variables: the list VARIABLE declares, the bind callbacks of user and
** internal statements, and the lookups PRINT, EXIT and SET use.
*/
#ifndef VQLBND_H
#define VQLBND_H

#include <cstdint>

struct ClientContext;
struct StatementContext;

/* External type codes of the VARIABLE types. */
enum : uint16_t {
    BIND_VARCHAR2 = 1,
    BIND_NUMBER = 2,
    BIND_BINARY_FLOAT = 21,
    BIND_BINARY_DOUBLE = 22,
    BIND_CHAR = 96,
    BIND_REF = 111,
    BIND_CLOB = 112,
    BIND_BLOB = 113,
    BIND_BFILE = 114,
    BIND_REFCURSOR = 116,
};

/* Length semantics of a declared size. */
enum : uint16_t { BIND_BYTE = 0, BIND_CHARS = 2 };

constexpr uint32_t BIND_NAME_LIMIT = 512;

struct BindVariable {
    char *name;             /* lower case, NUL-terminated */
    uint16_t type;
    uint8_t charsetForm;    /* 1 implicit, 2 national */
    void *value;            /* bufferSize + 2 zeroed bytes, or the descriptor */
    uint32_t bufferSize;
    uint32_t valueLength;
    uint32_t declaredSize;
    uint16_t lengthSemantics;
    int16_t indicator;      /* -1 NULL */
    BindVariable *next;
};

/* Names and values of an internal statement's by-name binds. */
struct BindNameContext {
    const char **names;
    char **values;
    uint32_t *lengths;      /* 0: the entry is skipped */
    uint16_t count;
};

/* 1 when the variable's value lives in a descriptor. */
inline bool vqlbndisdesc(uint16_t type)
{
    return type == BIND_CLOB || type == BIND_BLOB || type == BIND_BFILE || type == BIND_REFCURSOR;
}

int vqlvar(ClientContext *ctx, const char *arguments);
int vqlbndadd(ClientContext *ctx, const char *name, uint16_t type, uint8_t charsetForm, uint32_t bufferSize,
              uint32_t declaredSize, uint16_t lengthSemantics);
BindVariable *vqlbndelem(ClientContext *ctx, const char *name, uint16_t type, uint8_t charsetForm,
                         uint32_t bufferSize, uint32_t declaredSize, uint16_t lengthSemantics);
BindVariable *vqlbndfind(ClientContext *ctx, const char *name, uint32_t length);
void vqlbndcls(ClientContext *ctx, BindVariable *variable, const char *name, uint32_t length);
void vqlbndnul(ClientContext *ctx, const char *name, uint32_t length);
uint16_t vqlbndtype(ClientContext *ctx, const char *name, uint32_t length);
void *vqlbndbuf(ClientContext *ctx, const char *name, uint32_t length, uint32_t *sizeOut);
/* EXIT :name: 1 converted, 2 not declared or no buffer, 3 NULL, not numeric
** or out of range. */
int vqlbndnsb4(ClientContext *ctx, const char *name, uint32_t length, int32_t *resultOut);

/* The bind callback of the SQL buffer, EXECUTE, PRINT and the LOB set-up:
** binds the statement's placeholders to the bind variables of their names;
** 1 to go on. */
int vqlbndxbind(ClientContext *ctx, StatementContext *statement, void *argument);
/* The bind callback of internal statements; the argument is a
** BindNameContext. */
int vqlbndnmbind(ClientContext *ctx, StatementContext *statement, void *argument);
int vqlbndctxalloc(ClientContext *ctx, BindNameContext *names, uint16_t n);
void vqlbndctxfree(ClientContext *ctx, BindNameContext *names);
void vqlbnddestroy(ClientContext *ctx);

/* Decimal digits to an unsigned 32-bit value: 1 with the value, 0 (result
** 0) at a character that is not a digit; an empty text gives 0 with 1. */
int vqlvar4atoi(ClientContext *ctx, const char *text, uint32_t *resultOut);

/* Parts of VARIABLE that the tests reach directly. */
int vqlvarassign(ClientContext *ctx, const char *name, const char *text);
void vqlvarprint(ClientContext *ctx, const char *name);

#endif
