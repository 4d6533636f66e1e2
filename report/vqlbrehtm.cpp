/*
** STAND-IN: the HTML table row writer is not in this build yet.  Until it
** is, a summary line under HTML markup prints as the text row printer
** prints it, as every other row does.  The HTML row writer replaces this
** file.
*/
#include "report/vqlqry.h"

int vqlhtmpde(ClientContext *ctx, StatementContext *statement);

int vqlhtmpde(ClientContext *ctx, StatementContext *statement)
{
    return vqlpde(ctx, statement);
}
