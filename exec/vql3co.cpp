/*
** Commit and rollback shortcuts.  STAND-IN: sessions are not built yet, so
** there is never a transaction to end.
*/
#include "vqlexec.h"

int vql3ro(ClientContext *, const char *) { return 0; }
int vql3cmac(ClientContext *) { return 0; }
