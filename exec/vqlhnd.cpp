/*
** The call-interface handles.  STAND-IN: the call-interface environment is not
** created yet, so there are no handles to free.
*/
#include "vqlexec.h"

void vqlhndfree(ClientContext *) {}
