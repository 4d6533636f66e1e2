/*
** CONNECT and DISCONNECT.  STAND-IN: sessions are not built yet; DISCONNECT
** and the detach have nothing to end.
*/
#include "vqlexec.h"

int vqllof(ClientContext *, const char *) { return 1; }
int vqlcntdetach(ClientContext *) { return 0; }
