/*
** The OsContext: the record of the OS-dependent layer that carries an
** instance's callbacks.  The memory callbacks come as a set, the caller's
** three or the three defaults; input and output are chosen one by one.
*/
#include <cstring>

#include "vqlos.h"

extern "C" QUILLET_EXPORT OsContext *svqlcxa(uint32_t runMode, QuilletAllocate allocate,
                                              QuilletReallocate reallocate, QuilletFree freeFn,
                                              QuilletOutput output, QuilletInput input)
{
    if (allocate == nullptr || reallocate == nullptr || freeFn == nullptr) {
        allocate = svqlalo;
        reallocate = svqlalor;
        freeFn = svqlfre;
    }
    if (output == nullptr)
        output = svqlout;
    if (input == nullptr)
        input = svqlinp;

    /* Callers' allocate callbacks must accept a null OsContext here. */
    auto *os = static_cast<OsContext *>(allocate(nullptr, sizeof(OsContext)));
    if (os == nullptr) {
        /* An embedding program gets null back and keeps running; only the
        ** executable is ended by a start-up failure. */
        OsContext probe{};
        probe.runMode = runMode == OS_RUN_LIBRARY ? uint32_t{OS_RUN_LIBRARY} : 0u;
        svqlexa(runMode == OS_RUN_LIBRARY ? &probe : nullptr, STARTUP_MEMORY, 13);
        return nullptr;
    }
    std::memset(os, 0, sizeof *os);
    os->allocate = allocate;
    os->reallocate = reallocate;
    os->free = freeFn;
    os->input = input;
    os->output = output;

    if (runMode == OS_RUN_LIBRARY || runMode == OS_RUN_EXECUTABLE) {
        os->runMode = runMode;
        return os;
    }
    /* The run mode is still 0, so this ends the process. */
    svqlexa(os, STARTUP_INTERNAL, 10);
    return nullptr;
}

int svqlcxcbs(OsContext *os, uint32_t slot, void (*callback)())
{
    if (os == nullptr || callback == nullptr)
        return 1;
    switch (static_cast<CallbackSlot>(slot)) {
    case CallbackSlot::Input:
        os->input = reinterpret_cast<QuilletInput>(callback);
        return 0;
    case CallbackSlot::Output:
        os->output = reinterpret_cast<QuilletOutput>(callback);
        return 0;
    case CallbackSlot::Allocate:
        os->allocate = reinterpret_cast<QuilletAllocate>(callback);
        return 0;
    case CallbackSlot::Reallocate:
        os->reallocate = reinterpret_cast<QuilletReallocate>(callback);
        return 0;
    case CallbackSlot::Free:
        os->free = reinterpret_cast<QuilletFree>(callback);
        return 0;
    }
    return 1;
}

void svqlcxf(OsContext *os)
{
    if (os == nullptr)
        return;
    /* The record goes back through the callback it was allocated with. */
    QuilletFree freeFn = os->free;
    freeFn(os, os);
}
