/*
** Memory of an instance.  Every byte comes from the OsContext's callbacks so an
** embedding program can give the library its own heap.  vqlaloe reports a
** failure (once per instance), vqlalo does not, vqlalor reallocates and
** vqlaloi serves the constructor before the ClientContext exists.  The
** ScratchArena holds short-lived work of one command; DynamicText assembles
** texts of unknown length.
*/
#ifndef VQLMEM_H
#define VQLMEM_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct ClientContext;
struct OsContext;

void *vqlaloe(ClientContext *ctx, uint64_t size);
void *vqlalo(ClientContext *ctx, uint64_t size);
void *vqlalor(ClientContext *ctx, void *block, uint64_t size);
void *vqlaloi(OsContext *os, uint64_t size);
void vqlfre(ClientContext *ctx, void *block);
/* Overwrites a block that held a secret (a password, a logon text) with
** zeros; the stores are volatile so they are never optimised away. */
void vqlwipe(void *block, size_t size);
/* vqlwipe, then vqlfre; null is ignored. */
void vqlfrewipe(ClientContext *ctx, void *block, size_t size);

/* A record of type T from vqlaloe, cleared to zero; null after the failure
** report.  Records are plain data: clearing is their construction. */
template <typename T>
T *vqlalorec(ClientContext *ctx)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    void *block = vqlaloe(ctx, sizeof(T));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T));
    return static_cast<T *>(block);
}

/* The size the allocate callback is asked for: n + 12 rounded up to 4. */
constexpr uint64_t vqlaloRoundedSize(uint64_t n) { return (n + 15) & ~uint64_t{3}; }

/* The per-instance mark-and-release arena (a field of the ClientContext). */
struct ScratchArena {
    char *base;
    char *top;
    int32_t size;
    int32_t remaining;
};

int32_t vqlqms(ClientContext *ctx, int32_t size);
void *vqlqma(ClientContext *ctx, int32_t size);
char *vqlqmp(ClientContext *ctx);
int vqlqmd(ClientContext *ctx, char *mark);
void vqlqmr(ClientContext *ctx);
int32_t vqlqmi(ClientContext *ctx);
char *vqlqmf(ClientContext *ctx, int32_t bytes);
void vqlqme(ClientContext *ctx);

/* A growable NUL-terminated text owned by whoever created it. */
struct DynamicText {
    char *data;          /* null until the first append; data[length] is NUL */
    uint32_t length;
    uint32_t capacity;   /* counts the NUL */
};

DynamicText *vqlddtini(ClientContext *ctx);
char *vqlddtapp(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n, uint32_t reserve);
char *vqlddtcat(ClientContext *ctx, DynamicText *dest, const DynamicText *src);
char *vqlddtget(ClientContext *ctx, const DynamicText *text, uint32_t *length);
char *vqlddtput(ClientContext *ctx, DynamicText *text, const char *bytes, uint32_t n, uint32_t position);
void vqlddttnc(ClientContext *ctx, DynamicText *text, uint32_t newLength);
void vqlddtfre(ClientContext *ctx, DynamicText *text);

#endif
