/*
** The title commands: TTITLE and BTITLE store through vqltit, REPHEADER and
** REPFOOTER through vqlrti, each into its TitleRecord of the ClientContext.
** The handlers themselves are declared with the command table.
*/
#ifndef VQLTIT_H
#define VQLTIT_H

#include "report/vqlrpt.h"

/* TTITLE and BTITLE on the given record: 1, or 0 after the message. */
int vqltit(ClientContext *ctx, TitleRecord *record, const char *text);

/* REPHEADER and REPFOOTER on the given record: 1, or 0 after the message. */
int vqlrti(ClientContext *ctx, TitleRecord *record, const char *text);

/* Checks a title item list without printing it: the number of lines it
** gives, or 0 when the list is wrong (after the message). */
int vqldnl(ClientContext *ctx, const char *text);

/* Replaces the record's text by the owned copy; 0 when the text is longer
** than a title record can hold (QU2-0328), the old text then kept. */
int vqltitstore(ClientContext *ctx, TitleRecord *record, char *copy, size_t length);

/* The remaining text, blanks before it skipped, equals the word (caseless,
** trailing white space ignored). */
bool vqltitis(ClientContext *ctx, const char *text, const char *word);

#endif
