/*
** The exported cancel, the one call another thread may make while the
** instance runs a text, and the reset of the flag it leaves.  Neither
** touches anything but the break call and the interrupt words.
*/
#include "driver/vqlm.h"
#include "vqlctx.h"

extern "C" {

QUILLET_EXPORT int svqlmCancel(ClientContext *context)
{
    try {
        return vqlmCancel(context);
    } catch (...) {
        return 1;
    }
}

QUILLET_EXPORT void svqlmRstIFlag(ClientContext *context)
{
    vqlmRstIFlag(context);
}

} // extern "C"
