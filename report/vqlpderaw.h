/*
** CSV rows (report/vqlpderaw.cpp): the header line of a query's headings
** and one line of delimited values per row, written straight to the
** terminal and the spool file.
*/
#ifndef VQLPDERAW_H
#define VQLPDERAW_H

#include <cstdint>

struct ClientContext;
struct StatementContext;
struct SelectColumn;

/* The text of one CSV line, grown as it is written (text[length] is NUL). */
struct CsvRow {
    char *text;
    uint32_t length;
    uint32_t capacity;
};

/* Writes the current row as one CSV line, after the header line when the
** query's headings are still due; 1, or 0 when the line could not be held
** (reported, nothing written). */
int vqlpderaw(ClientContext *ctx, StatementContext *statement);
/* The header line: an empty line, then the headings joined by the
** delimiter, when HEADING is on and the headings are due; 1, or 0 when
** memory is short. */
int vqlpderawhdr(ClientContext *ctx, StatementContext *statement);
/* Appends text to the row; false when it cannot grow. */
bool vqlpderawput(ClientContext *ctx, CsvRow *row, const char *text, uint32_t length);
/* Appends text with every double quote written twice; the bytes added go
** to *written when it is given.  False when the row cannot grow. */
bool vqlpdecsvesc(ClientContext *ctx, const char *text, uint32_t length, CsvRow *row, uint32_t *written);
/* Appends the SECUREDCOL mask for return code 24530 (UNAUTH) or 24531
** (UNKNOWN): the text set by SET SECUREDCOL whole, else the default mask
** cut to maskLength (at most 30); quoted when QUOTE is on.  1. */
int vqlpderawSecuredCol(ClientContext *ctx, SelectColumn *column, CsvRow *row, uint32_t *written, uint32_t maskLength,
                        uint16_t returnCode);
/* The next LOB chunk as the column's value: 0 read, 1 failure (reported),
** 2 nothing more. */
int vqlpderawgld(ClientContext *ctx, SelectColumn *column);

#endif
