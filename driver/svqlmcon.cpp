/*
** The exported functions of the embedding interface.  Each calls the
** function of the same name without the leading s; nothing thrown inside
** the library may reach the embedding program, so a call that would throw
** answers as a failed one.  The cancel and the flag reset, which another
** thread may call, are in svqlmcan.cpp.
*/
#include "driver/vqlm.h"
#include "vqlctx.h"

namespace {

template <typename Call>
int guarded(Call call)
{
    try {
        return call();
    } catch (...) {
        return 1;
    }
}

} // namespace

extern "C" {

QUILLET_EXPORT int svqlmInitiate(ClientContext **context, uint32_t restrictLevel, uint32_t interfaceVersion,
                                 QuilletAllocate allocate, QuilletReallocate reallocate, QuilletFree freeFn,
                                 QuilletOutput output, QuilletInput input, uint32_t instanceMode)
{
    return guarded([&] {
        return vqlmInitiate(context, restrictLevel, interfaceVersion, allocate, reallocate, freeFn, output, input,
                            instanceMode);
    });
}

QUILLET_EXPORT int svqlmConnect(ClientContext *context, const QuilletText *user, const QuilletText *password,
                                const QuilletText *identifier, uint32_t privilege)
{
    return guarded([&] { return vqlmConnect(context, user, password, identifier, privilege); });
}

QUILLET_EXPORT int svqlmExecute(ClientContext *context, const char *text)
{
    guarded([&] { return vqlmExecute(context, text); });
    return 0;
}

QUILLET_EXPORT int svqlmGetVariable(ClientContext *context, GetVariableRequest *request)
{
    return guarded([&] { return vqlmGetVariable(context, request); });
}

QUILLET_EXPORT int svqlmSetVariable(ClientContext *context, SetVariableRequest *request)
{
    return guarded([&] { return vqlmSetVariable(context, request); });
}

QUILLET_EXPORT int svqlmRegisterCallback(ClientContext *context, uint32_t slot, void (*callback)(void))
{
    return guarded([&] { return vqlmRegisterCallback(context, slot, callback); });
}

QUILLET_EXPORT int svqlmDisconnect(ClientContext *context)
{
    return guarded([&] { return vqlmDisconnect(context); });
}

QUILLET_EXPORT int svqlmTerminate(ClientContext *context)
{
    guarded([&] { return vqlmTerminate(context); });
    return 0;
}

} // extern "C"
