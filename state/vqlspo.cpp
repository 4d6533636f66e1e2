/*
** SPOOL.  STAND-IN: SPOOL is not built yet, so no spool file is ever open.
*/
#include "state/vqlstate.h"

void vqlspo(ClientContext *) {}
