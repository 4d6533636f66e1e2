/* The default free callback, one of the library's exported functions. */
#include <cstdlib>

#include "vqlos.h"

extern "C" QUILLET_EXPORT int svqlfre(OsContext *, void *block)
{
    std::free(block);
    return 0;
}
