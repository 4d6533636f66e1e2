/*
** The commit callback the COPY command installs: a commit of the transfer
** needs nothing more from the command.
*/
#include "copy/vqlcpyeng.h"

int cpyfbk(CopyRequestRecord *)
{
    return 0;
}
