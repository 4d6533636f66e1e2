/*
** The default memory callbacks, used when an embedding program gives none.
** They ignore the OsContext argument, which may be null for the very first
** allocation (the OsContext itself).
*/
#include <cstdlib>

#include "vqlos.h"

void *svqlalo(OsContext *, uint64_t size)
{
    return std::malloc(size);
}

void *svqlalor(OsContext *, void *block, uint64_t size)
{
    return std::realloc(block, size);
}
