/*
** The OS-dependent layer's record.  One OsContext per instance carries the
** memory and input/output callbacks and says whether the instance lives
** inside an embedding program (run mode 1) or is the executable (2).  It is
** made before the ClientContext and outlives it.
*/
#ifndef VQLOS_H
#define VQLOS_H

#include "quillet.h"

enum : uint32_t { OS_RUN_LIBRARY = 1, OS_RUN_EXECUTABLE = 2 };

/* Slot numbers of svqlcxcbs / svqlmRegisterCallback. */
enum class CallbackSlot : uint32_t { Input = 9, Output = 10, Allocate = 11, Reallocate = 12, Free = 13 };

/* Start-up failure categories of svqlexa. */
enum : uint32_t {
    STARTUP_QU1_MESSAGES = 0,
    STARTUP_QU2_MESSAGES = 1,
    STARTUP_MEMORY = 2,
    STARTUP_NLS_INIT = 3,
    STARTUP_INTERNAL = 4,
    STARTUP_NLS_CHARSET = 5,
    STARTUP_HTTP_PROXY = 6,
    STARTUP_MESSAGE_LIBRARY = 7,
};

struct OsContext {
    ClientContext *context;
    uint32_t runMode;
    QuilletAllocate allocate;
    QuilletReallocate reallocate;
    QuilletFree free;
    QuilletInput input;
    QuilletOutput output;
};

int svqlcxcbs(OsContext *os, uint32_t slot, void (*callback)());
void svqlcxf(OsContext *os);
void svqlexe(OsContext *os, int status);
void svqlexa(OsContext *os, uint32_t category, uint32_t code);
int svqlina(OsContext *os);

/* Default callbacks. */
extern "C" QUILLET_EXPORT int svqlfre(OsContext *os, void *block);
void *svqlalo(OsContext *os, uint64_t size);
void *svqlalor(OsContext *os, void *block, uint64_t size);
int svqlout(OsContext *os, OutputRequest *request);
int svqlinp(OsContext *os, InputRequest *request);

/* Hooks the portable code calls at fixed points; on this system they do
** little or nothing, but keep their answers so callers stay portable. */
void svqlcntset(OsContext *os);
int svqllof(OsContext *os);
int svqlincpy(OsContext *os);
int svqlpoe(OsContext *os);
void svqlpoef(OsContext *os);
void svqlpoefm(OsContext *os);
int svqlpp(OsContext *os, uint32_t *replyLength);
int svqlcspout(OsContext *os);
int svqlnsp(OsContext *os);
void svqlcspter(OsContext *os);
int svqledb(OsContext *os);
int svqleda(OsContext *os, void *file, int how);

#endif
