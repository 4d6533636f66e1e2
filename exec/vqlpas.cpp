/*
** STAND-IN: PASSWORD's change flow (vqlpasc) is not built yet, so an
** expired password cannot be changed at CONNECT: the change fails and the
** logon ends as refused.  Weak, so the real vqlpasc replaces it.
*/
#include "vqlcon.h"

__attribute__((weak)) int vqlpasc(ClientContext *, const char *, uint32_t, const char *, uint32_t, uint32_t)
{
    return 0;
}
