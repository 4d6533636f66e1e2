/*
** CONNECT and DISCONNECT.  STAND-IN: sessions are not built yet; DISCONNECT
** and the detach have nothing to end.
*/
#include "vqlerr.h"
#include "vqlexec.h"

int vqllof(ClientContext *, const char *) { return 1; }
int vqlcntdetach(ClientContext *) { return 0; }

/* STAND-IN: CONNECT is not built yet; a logon cannot succeed. */
int vqlconcon(ClientContext *ctx, const char *)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "CONNECT");
    return 1;
}

/* STAND-IN: the profiles and the built-in COLUMN commands run once CONNECT
** and START are built. */
void vqlconsfiles2(ClientContext *) {}
