/*
** Updating an existing substitution variable in place: the store's road for
** every definition whose name is already defined, and the report writer's
** for the values that query columns hand to their NEW_VALUE and OLD_VALUE
** variables.  A failed growth keeps the old value.
*/
#include <cstring>

#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "state/vqlvar.h"

int vqlupv(ClientContext *ctx, const VariableSpec *spec, const char *value, int32_t length, uint8_t type,
           uint8_t nullFlag)
{
    if (spec == nullptr)
        return UPDATE_NO_SPEC;
    SubstitutionVariable *v = vqlfve(ctx, spec->name);
    if (v == nullptr)
        return UPDATE_ABSENT;
    if (type == VAR_BUFFER) {
        /* A BUFFER definition only goes into a BUFFER variable, and a BUFFER
        ** variable's storage is a BufferValue record that no byte copy may
        ** overwrite. */
        if (v->type != VAR_BUFFER)
            return STORE_BUFFER_MISMATCH;
        v->nullFlag = nullFlag;
        v->savedType = spec->savedType;
        if (spec->value == nullptr)
            return UPDATE_NO_VALUE;
        vqlcbv(ctx, reinterpret_cast<const BufferValue *>(spec->value), reinterpret_cast<BufferValue *>(v->value),
               v->name);
        return STORE_OK;
    }
    /* Nor may a BUFFER variable turn into another type: its record would
    ** then be read, and freed, as plain bytes. */
    if (v->type == VAR_BUFFER)
        return STORE_BUFFER_MISMATCH;
    if (length < 0 || length > 0x7ffe)
        return STORE_NO_MEMORY;
    v->type = type;
    v->nullFlag = nullFlag;
    v->savedType = spec->savedType;
    v->heldAsText = 0;
    if (value == nullptr)
        return UPDATE_NO_VALUE;
    if (value == v->value) {
        v->length = static_cast<int16_t>(length);
        return STORE_OK;
    }
    if (v->capacity < length + 1) {
        auto *grown = static_cast<char *>(vqlaloe(ctx, static_cast<size_t>(length) + 1));
        if (grown == nullptr)
            return STORE_NO_MEMORY;
        vqlfre(ctx, v->value);
        v->value = grown;
        v->capacity = static_cast<int16_t>(length + 1);
    }
    std::memcpy(v->value, value, static_cast<size_t>(length));
    v->value[length] = '\0';
    v->length = static_cast<int16_t>(length);
    vqlgsvd(ctx, v, 1);
    return STORE_OK;
}
