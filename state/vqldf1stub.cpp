/*
** STAND-IN: the variable store (DEFINE's vqldf1) is not built yet.  The
** connection defines _USER, _PRIVILEGE, _Z_VERSION and _Z_RELEASE through
** this; until the store exists the values go nowhere.  Weak, so the real
** vqldf1 replaces it the moment it is linked in.
*/
#include "vqlcon.h"

__attribute__((weak)) int vqldf1(ClientContext *, const char *, const char *)
{
    return 1;
}
