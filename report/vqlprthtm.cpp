/*
** STAND-IN: the HTML title row is not in this build yet.  Until the HTML
** table writer brings it, a title line under HTML markup prints as the
** plain title line does.
*/
#include "report/vqlqry.h"

struct TitlePrintBlock;
void vqlputlin(ClientContext *ctx, TitlePrintBlock *block, uint32_t lineEnds, StatementContext *statement);
void vqlprttdtag(ClientContext *ctx, TitlePrintBlock *block, uint32_t lineEnds, StatementContext *statement);

void vqlprttdtag(ClientContext *ctx, TitlePrintBlock *block, uint32_t lineEnds, StatementContext *statement)
{
    vqlputlin(ctx, block, lineEnds, statement);
}
