/*
** The exported C interface of libquillet: the driver that runs the whole
** program for an executable, the OS-layer record constructor and the default
** free callback.  The embedding functions (svqlm*) join this header as they
** are built.  Nothing else in the library is visible from outside.
*/
#ifndef QUILLET_H
#define QUILLET_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUILLET_EXPORT __attribute__((visibility("default")))

struct OsContext;
struct ClientContext;
struct InputRequest;
struct OutputRequest;

typedef void *(*QuilletAllocate)(struct OsContext *os, uint64_t size);
typedef void *(*QuilletReallocate)(struct OsContext *os, void *block, uint64_t size);
typedef int (*QuilletFree)(struct OsContext *os, void *block);
typedef int (*QuilletInput)(struct OsContext *os, struct InputRequest *request);
typedef int (*QuilletOutput)(struct OsContext *os, struct OutputRequest *request);

/* Runs the program on a command line; ends the process unless the OsContext's
** run mode is 1 (library), when it returns the exit status. */
QUILLET_EXPORT int vqldrv(int argc, char **argv, struct OsContext *os, struct ClientContext *ctx);

/* Builds the OS-layer record of an instance: run mode 1 library, 2 executable.
** The three memory callbacks are taken only as a set; null selects defaults. */
QUILLET_EXPORT struct OsContext *svqlcxa(uint32_t runMode, QuilletAllocate allocate,
                                          QuilletReallocate reallocate, QuilletFree freeFn,
                                          QuilletOutput output, QuilletInput input);

/* The default free callback. */
QUILLET_EXPORT int svqlfre(struct OsContext *os, void *block);

#ifdef __cplusplus
}
#endif

#endif
