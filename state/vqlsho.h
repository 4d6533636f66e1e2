/*
** SHOW: the current value of settings, one display per option in a form
** fixed for each option, and the few words that hand over to code asking the
** server.  The words are looked up in the SET option table; SHOW keeps
** nothing of its own.
*/
#ifndef VQLSHO_H
#define VQLSHO_H

#include <cstdint>

struct ClientContext;
struct SetOptionDescriptor;

/* The command: shows every word of the text in turn; ALL lists the rows of
** SHOW ALL's class in table order.  Only the command SHOW itself reports
** words it does not know.  Always 1. */
int vqlsho(ClientContext *ctx, const char *text);

/* The display of one option.  `all` is 1 while SHOW ALL walks the table
** (rows outside its class then print nothing).  *position is the text at the
** option word and *consumed the bytes the matcher read for it; an option
** that reads operands of its own moves *position past them and sets
** *consumed to 0. */
void vqlshosop(ClientContext *ctx, uint32_t identifier, const SetOptionDescriptor *row, int all,
               const char **position, uint32_t *consumed);

/* The recycle-bin listing of the named object (null: all of them); `quoted`
** when the name was given in double quotes.  1 when the listing ran, 0 when
** it was refused or failed before it. */
int vqlshorecyc(ClientContext *ctx, const char *name, int quoted);

/* The words that ask the server or other modules (ERRORS, SGA, PARAMETERS,
** SPPARAMETERS, EDITION, CON_NAME, CON_ID, PDBS, PDBDETAILS, RECYCLEBIN),
** with the word loop's position and consumed count as for vqlshosop. */
void vqlshosrv(ClientContext *ctx, uint32_t identifier, const char **position, uint32_t *consumed);

#endif
