/*
** Substitution variables: the records the variable store keeps.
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
};

/* The variable of that name (any case), or null. */
SubstitutionVariable *vqlfve(ClientContext *ctx, const char *name);
/* When the word names a variable, its value as the prompt shows it (in the
** width of an empty format, at most size - 1 bytes) and 1; else 0. */
int vqlfveprompt(ClientContext *ctx, const char *word, char *value, uint32_t size);

/* Frees every variable of the store (name, value, record). */
void vqlvarfreeall(ClientContext *ctx);

#endif
