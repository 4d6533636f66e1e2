/*
** Error logging.  STAND-IN: ERRORLOGGING is not built yet; there is no table
** to write to, and it can never be switched on.
*/
#include "admin/vqladm.h"

int vqlelgTraceError(ClientContext *, const char *, uint32_t, const char *, uint32_t)
{
    return 1;
}
