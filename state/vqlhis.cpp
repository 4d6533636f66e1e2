/*
** HISTORY: the list of commands typed at the primary input.
**
** STAND-IN: the command history is not built yet.  There is no list to free,
** and SET HISTORY cannot be switched on, so the input callback's offers of
** typed lines record nothing.
*/
#include "foundation/vqlinp.h"
#include "state/vqlstate.h"

void vqlhisfreeall(ClientContext *) {}

/* STAND-IN: HISTORY is not built yet; with SET HISTORY always off no line is
** recorded and none is excluded. */
int vqlhisinp(ClientContext *, const char *, uint32_t)
{
    return HISTORY_OFFER_DONE;
}

/* STAND-IN: HISTORY is not built yet; there is no flag to set. */
void vqlhisinpblank(ClientContext *) {}
