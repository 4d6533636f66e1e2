/*
** The OS-error hook.  STAND-IN: WHENEVER OSERROR is not built yet, so there
** is no action to run; the hook only keeps its place after every failed
** operating-system call.
*/
#include "vqlerr.h"

void vqlsef(ClientContext *)
{
}
