/*
** The last successful login time after a logon.  STAND-IN: the engine keeps
** no last-login time for a session yet, so there is no attribute to read.
*/
#include "driver/vqldrv.h"

void vqldrvlslt(ClientContext *) {}
