/*
** HISTORY.  STAND-IN: the command history is not built yet, so there is no
** list to free.
*/
#include "vqlstate.h"

void vqlhisfreeall(ClientContext *) {}
