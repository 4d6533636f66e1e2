/*
** The last successful login time after a logon.  STAND-IN: sessions are not
** built yet, so there is no session attribute to read.
*/
#include "driver/vqldrv.h"

void vqldrvlslt(ClientContext *) {}
