/*
** The exported C interface of libquillet: the driver that runs the whole
** program for an executable, the OS-layer record constructor and the default
** free callback, and the records the input and output callbacks receive.
** The embedding functions (svqlm*) are declared in quillet_embed.h.  Nothing
** else in the library is visible from outside.  Plain C, for C and C++.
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

/* What the library hands to the output callback: one piece of text for the
** terminal or for a file.  The text is not NUL-terminated. */
struct OutputRequest {
    const char *text;
    uint32_t length;      /* 0 for the pause request (channel 7) */
    uint32_t status;      /* 0 on entry; 1 end of file or short write, 2 OS error */
    uint32_t reserved;
    uint32_t channel;     /* 0 CSV/raw, 1 output, 2 errors, 3 help, 4 banner, 5 prompts, 6 trace, 7 pause */
    void *file;           /* the file-layer handle the text goes to */
};

/* What the library hands to the input callback: one line, hidden line or key. */
struct InputRequest {
    char *buffer;         /* may be null for modes 3 and 4 */
    uint32_t size;
    uint32_t length;      /* bytes read, set by the callback */
    const char *prompt;   /* shown by the default callback in mode 2 only */
    uint32_t promptLength;
    uint32_t mode;        /* 1 line, 2 hidden line, 3 one key, 4 pause request */
    uint32_t status;      /* on a return of 1: 1 EOF, 2 no newline, 3 read error, 4 unsupported, 5 hidden prompt failed */
    void *file;           /* the file-layer handle to read from */
};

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
