/*
** CLEAR.  STAND-IN: COLUMN, BREAK and COMPUTE are not built yet, so there is
** nothing to clear.
*/
#include "report/vqlrpt.h"

int vqlcle(ClientContext *, const char *) { return 1; }
