/*
** REMARK and the "--" comment line: the line is the user's note and does
** nothing.
*/
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"

int vqlrem(ClientContext *, const char *)
{
    return 1;
}
