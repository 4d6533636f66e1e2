/*
** NEW_VALUE and OLD_VALUE: while a query report runs the variables named
** by a column's COLUMN setting follow its values.  A NEW_VALUE column's
** latest value is held (HeldValue) and copied into its variable when a
** page or a break group starts and when the rows run out; an OLD_VALUE
** variable takes the value of the row just printed before the next row is
** fetched.  Each value goes in with its column's type (a NUMBER in its
** number form), whatever the variable held before.
*/
#include <cstring>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "report/vqlqry.h"
#include "state/vqlvar.h"
#include "vqlctx.h"

namespace {

/* The column's current value: the row's value when it has bytes, else its
** display text; false when it has neither. */
bool currentValue(const SelectColumn *c, const char **value, uint32_t *length, uint8_t *asText)
{
    if (c->valueLength != 0 && c->valueLength != 0xFFFFFFFFu && c->currentValue != nullptr) {
        *value = c->currentValue;
        *length = c->valueLength;
        *asText = 0;
        return true;
    }
    if (c->displayValue != nullptr) {
        *value = c->displayValue;
        *length = c->displayLength;
        *asText = 1;
        return true;
    }
    return false;
}

void store(ClientContext *ctx, const char *name, const char *value, uint64_t length, uint8_t type, uint8_t asText)
{
    if (name == nullptr)
        return;
    VariableSpec spec{};
    spec.name = const_cast<char *>(name);
    const SubstitutionVariable *v = vqlfve(ctx, name);
    if (v != nullptr)
        spec.savedType = v->savedType;
    /* A variable holds at most 32766 bytes. */
    auto n = static_cast<int32_t>(length > 0x7ffe ? 0x7ffe : length);
    vqlupv(ctx, &spec, value, n, type, asText);
}

int hold(ClientContext *ctx, const char *value, uint64_t length, uint8_t type, NewValueHold *held, uint8_t asText)
{
    if (length > held->capacity) {
        auto *data = static_cast<char *>(vqlalo(ctx, length));
        if (data == nullptr)
            return 0;
        vqlfre(ctx, held->value);
        held->value = data;
        held->capacity = length;
    }
    held->length = length;
    if (length != 0)
        std::memcpy(held->value, value, length);
    held->valueType = type;
    held->isNull = asText;
    return 1;
}

} // namespace

void vqlupd(ClientContext *ctx, SelectColumn *first)
{
    if (ctx->breakRowPrinting)
        return;
    for (SelectColumn *c = first; c != nullptr; c = c->next) {
        NewValueHold *held = c->newValueHold;
        if (held == nullptr || c->newValueName == nullptr)
            continue;
        store(ctx, c->newValueName, held->value, held->length, static_cast<uint8_t>(held->valueType), held->isNull);
    }
}

void vqlupdovl(ClientContext *ctx, SelectColumn *first)
{
    for (SelectColumn *c = first; c != nullptr; c = c->nextOldValue) {
        const char *value = nullptr;
        uint32_t length = 0;
        uint8_t asText = 0;
        if (c->oldValueName == nullptr || !currentValue(c, &value, &length, &asText))
            continue;
        store(ctx, c->oldValueName, value, length, c->valueVariableType, asText);
    }
}

void vqlupdnvl(ClientContext *ctx, SelectColumn *first)
{
    for (SelectColumn *c = first; c != nullptr; c = c->nextNewValue) {
        if (c->newValueHold == nullptr || c->newValueName == nullptr)
            continue;
        const char *value = nullptr;
        uint32_t length = 0;
        uint8_t asText = 0;
        if (!currentValue(c, &value, &length, &asText)) {
            value = "";
            asText = 1;
        }
        if (!hold(ctx, value, length, c->valueVariableType, c->newValueHold, asText)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 22, 1, c->newValueName);
            return;
        }
    }
}

void vqlupdusv(ClientContext *ctx, SelectColumn *c)
{
    NewValueHold *held = c->newValueHold;
    if (c->newValueName == nullptr || held == nullptr)
        return;
    if (held->length != 0)
        store(ctx, c->newValueName, held->value, held->length, static_cast<uint8_t>(held->valueType), held->isNull);
    else if (c->displayValue != nullptr)
        store(ctx, c->newValueName, c->displayValue, c->displayLength, static_cast<uint8_t>(held->valueType), 1);
}
