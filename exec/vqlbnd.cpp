/*
** Bind variables.  STAND-IN: VARIABLE is not built yet, so the list is
** always empty.
*/
#include "exec/vqlexec.h"

void vqlbndfreeall(ClientContext *) {}
