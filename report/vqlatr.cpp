/*
** ATTRIBUTE: the display settings of an attribute of an object type.  The
** records are the ones COLUMN keeps, marked as last defined by ATTRIBUTE, so
** query preparation does not match them to select items.
*/
#include "report/vqlcol.h"

int vqlatrc(ClientContext *ctx, const char *text)
{
    return vqlcolx(ctx, text, COLFMT_MODE_ATTRIBUTE);
}
