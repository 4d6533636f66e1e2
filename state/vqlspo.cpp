/*
** SPOOL.  STAND-IN: SPOOL is not built yet, so no spool file is ever open.
*/
#include "vqlstate.h"

void vqlspo(ClientContext *) {}
