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

/* Frees every variable of the store (name, value, record). */
void vqlvarfreeall(ClientContext *ctx);

#endif
