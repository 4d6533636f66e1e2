/*
** HTML query rows (report/vqlhtm1.cpp): in HTML table mode every row of a
** query is one table row with a cell per printed column, and the headings
** are a row of heading cells.  Break processing prints its summary rows
** through vqlhtmpde as well.
*/
#ifndef VQLHTM1_H
#define VQLHTM1_H

#include <cstdint>

struct ClientContext;
struct StatementContext;
struct SelectColumn;

/* Prints the current row as a table row; 1 when the row was handled (also
** after a reported error that ended it early), 0 when its line buffer
** cannot be had (internal error 2355). */
int vqlhtmpde(ClientContext *ctx, StatementContext *statement);
/* The usual row written whole in one pass (report/vqlhtmrow.cpp): 1 when
** it printed the row, 0 when the general road of vqlhtmpde must (nothing
** printed or changed then). */
int vqlhtmrow(ClientContext *ctx, StatementContext *statement);
/* Writes one slice of the column's value as cell text, opening the table,
** the headings row, the row and the cell as needed; 1, or 0 after an
** invalid character (QU2-0784). */
int vqlhtmprtitm(ClientContext *ctx, StatementContext *statement, SelectColumn *column, char *line, uint32_t *slice);
/* The heading cells of every printed column into the open row; 1, or 0
** when its buffers cannot be had (nothing written). */
int vqlhtmqch(ClientContext *ctx, StatementContext *statement);
/* In a multibyte character set keeps the slice within the column width
** and the text left, never splitting a character. */
void vqlhtmxsln(ClientContext *ctx, SelectColumn *column, uint32_t *slice);
/* The next piece of a used-up CLOB value: 0 a piece (or nothing to do),
** 1 a failed read (reported), 2 nothing more. */
int vqlhtmClob(ClientContext *ctx, SelectColumn *column, uint32_t *slice);
/* One LOB chunk as the column's value: vqlpdeLob's result. */
int vqlhtmgld(ClientContext *ctx, SelectColumn *column, uint32_t *slice);

#endif
