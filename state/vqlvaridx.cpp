/*
** The name index of the substitution-variable store.  The table keeps the
** variables in creation order (the order DEFINE lists them in); this index
** finds a name without walking that table.  It is an open-addressing table
** of (variable, hash) slots with linear probing, kept at most half full and
** grown by doubling, its block taken from the instance's allocator.
**
** The hash is taken over the same caseless keys the name comparison uses:
** the character set's lower-case map byte by byte in a single-byte set, the
** lower-case form of each whole character in a multibyte one.  Two names
** that compare equal therefore always hash alike, and a hit is confirmed by
** that comparison itself, so the index finds exactly what a scan would.
** Removal shifts later slots of the same run back, so no slot is ever left
** marked as deleted.
*/
#include <cstring>

#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

constexpr uint32_t kSmallestIndex = 64;

uint32_t mix(uint32_t h, uint32_t key)
{
    return (h ^ key) * 16777619u;
}

/* The final scramble spreads every bit of the hash over the low bits that
** choose the slot. */
uint32_t finish(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

uint32_t caselessHash(const ClientContext *ctx, const char *name)
{
    const znls::Language &lang = vqlstrlang(ctx);
    uint32_t h = 2166136261u;
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        for (const auto *p = reinterpret_cast<const unsigned char *>(name); *p != '\0'; ++p)
            h = mix(h, cs->lower[*p]);
        return finish(h);
    }
    size_t length = std::strlen(name);
    size_t at = 0;
    while (at < length) {
        size_t bytes = 0;
        char32_t c = znls::nlsCharAt(lang, name + at, length - at, &bytes);
        if (bytes == 0)
            break;
        h = mix(h, static_cast<uint32_t>(znls::nlsWideToLower(lang, c)));
        at += bytes;
    }
    return finish(h);
}

void place(VariableIndexSlot *slots, uint32_t capacity, SubstitutionVariable *variable, uint32_t hash)
{
    uint32_t mask = capacity - 1;
    uint32_t i = hash & mask;
    while (slots[i].variable != nullptr)
        i = (i + 1) & mask;
    slots[i] = VariableIndexSlot{variable, hash};
}

} // namespace

int vqlvaridxroom(ClientContext *ctx)
{
    uint32_t capacity = ctx->variableIndexCapacity;
    if (ctx->variableIndex != nullptr && uint64_t{ctx->variableIndexUsed + 1} * 2 <= capacity)
        return 1;
    /* The table holds at most VARIABLE_LIMIT variables, so the index never
    ** grows past twice that. */
    uint32_t grown = capacity == 0 ? kSmallestIndex : capacity * 2;
    auto *slots = static_cast<VariableIndexSlot *>(vqlaloe(ctx, uint64_t{grown} * sizeof(VariableIndexSlot)));
    if (slots == nullptr)
        return 0;
    std::memset(static_cast<void *>(slots), 0, uint64_t{grown} * sizeof(VariableIndexSlot));
    for (uint32_t i = 0; i < capacity; ++i)
        if (ctx->variableIndex[i].variable != nullptr)
            place(slots, grown, ctx->variableIndex[i].variable, ctx->variableIndex[i].hash);
    vqlfre(ctx, ctx->variableIndex);
    ctx->variableIndex = slots;
    ctx->variableIndexCapacity = grown;
    return 1;
}

void vqlvaridxput(ClientContext *ctx, SubstitutionVariable *variable)
{
    place(ctx->variableIndex, ctx->variableIndexCapacity, variable, caselessHash(ctx, variable->name));
    ++ctx->variableIndexUsed;
}

SubstitutionVariable *vqlvaridxfind(ClientContext *ctx, const char *name)
{
    if (ctx->variableIndex == nullptr || name == nullptr)
        return nullptr;
    uint32_t hash = caselessHash(ctx, name);
    uint32_t mask = ctx->variableIndexCapacity - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const VariableIndexSlot &slot = ctx->variableIndex[i];
        if (slot.variable == nullptr)
            return nullptr;
        if (slot.hash == hash && vqlstc(ctx, slot.variable->name, name))
            return slot.variable;
    }
}

void vqlvaridxdel(ClientContext *ctx, const SubstitutionVariable *variable)
{
    VariableIndexSlot *slots = ctx->variableIndex;
    uint32_t capacity = ctx->variableIndexCapacity;
    if (slots == nullptr)
        return;
    uint32_t hole = 0;
    while (hole < capacity && slots[hole].variable != variable)
        ++hole;
    if (hole == capacity)
        return;
    /* Each later slot of the run moves into the hole unless its own home
    ** lies cyclically after the hole and up to the slot itself. */
    uint32_t mask = capacity - 1;
    for (uint32_t next = (hole + 1) & mask; slots[next].variable != nullptr; next = (next + 1) & mask) {
        uint32_t home = slots[next].hash & mask;
        bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (stays)
            continue;
        slots[hole] = slots[next];
        hole = next;
    }
    slots[hole] = VariableIndexSlot{nullptr, 0};
    --ctx->variableIndexUsed;
}

void vqlvaridxfree(ClientContext *ctx)
{
    vqlfre(ctx, ctx->variableIndex);
    ctx->variableIndex = nullptr;
    ctx->variableIndexCapacity = 0;
    ctx->variableIndexUsed = 0;
}
