/*
** The SET option settings that construction applies.
*/
#ifndef VQLSET_H
#define VQLSET_H

struct ClientContext;

/* Stores the default of every SET option. */
void vqlssodefaults(ClientContext *ctx);
/* SET LINESIZE: stores the width and sizes the line buffer; 0 when short of memory. */
int vqlsetlinesize(ClientContext *ctx, int width);
/* Builds the column separator text from COLSEP and SPACE; 0 when short of memory. */
int vqlsetcolsep(ClientContext *ctx);

#endif
