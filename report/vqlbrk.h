/*
** The BREAK list: the lookup and the frees that statement execution, the
** report driver and CLEAR BREAKS use.  The command itself (vqlbrk) is
** declared with the command table.
*/
#ifndef VQLBRK_H
#define VQLBRK_H

#include "report/vqlrpt.h"

/* With a name: the first element of the BREAK list of that name (compared
** without regard to case), or null.  Without one: the element after `after`,
** or the head of the list when `after` is null. */
BreakElement *vqllbr(ClientContext *ctx, const char *name, BreakElement *after);

/* Frees a column element (its name, its accumulator array and the record)
** and returns its next; the fixed ROW, PAGE and REPORT elements are never
** freed, and null gives null. */
BreakElement *vqlbrkfre(ClientContext *ctx, BreakElement *element);

/* Frees every element from the given one along the next links (fixed ones
** skipped); 1.  The caller empties the list head. */
int vqlbrkafr(ClientContext *ctx, BreakElement *first);

/* 1 for the ROW, PAGE and REPORT elements of the instance. */
bool vqlbrkfixed(const ClientContext *ctx, const BreakElement *element);

#endif
