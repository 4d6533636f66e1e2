/*
** The lexical scanner: the token readers that command handlers pull their
** operands with, the caseless prefix comparison, the reader of dotted name
** components, the FORMAT operand check, and the detector that notices an
** inline function or procedure declared in the WITH clause of a statement.
**
** Lengths are bytes.  A token is a new block from vqlaloe holding the token's
** bytes and a NUL; the caller owns it and frees it with vqlfre.  In a
** multibyte character set every scan walks whole characters, so a byte
** inside a multibyte character is never taken for a delimiter.
*/
#ifndef VQLLEX_H
#define VQLLEX_H

#include <cstdint>

struct ClientContext;

/* Token readers.  Each skips white space, then copies the bytes up to the
** first delimiter of its set, folded to lower case when `fold` is non-zero.
** When the text is used up, starts with a delimiter, or the copy cannot be
** had, *token is null and *length 0.  The white space skipped is not
** reported: a caller that walks on skips it again and adds *length.
**   vqltkn   delimiters: white space ( ) , =
**   vqltkn2  delimiters: white space ( ) , '
**   vqltkn3  delimiters: white space ( ) , ; a run in double quotes belongs
**            to the token, delimiters included (each double quote switches
**            between inside and outside, so "" stays inside) */
void vqltkn(ClientContext *ctx, const char *text, char **token, uint32_t *length, int fold);
void vqltkn2(ClientContext *ctx, const char *text, char **token, uint32_t *length, int fold);
void vqltkn3(ClientContext *ctx, const char *text, char **token, uint32_t *length, int fold);

/* Copies the field before the first `separator` (or the end) as a new block,
** without skipping white space or folding.  Returns the position after the
** separator that ended the field, or the end.  An empty field or a failed
** copy gives *copy null, *length 0 and the text's own position. */
const char *vqltknchr(ClientContext *ctx, const char *text, char **copy, uint32_t *length, char separator);

/* 0 when the first n characters of a and b are equal without regard to case
** and neither text ends before n characters; 1 otherwise. */
int vqltknmemcmp(ClientContext *ctx, const char *a, const char *b, uint32_t n);

/* Reads one component of a [schema.]name operand.  `text` is skipped past
** its leading white space and the component starts `offset` bytes further.
** *size is, going in, the size of `buffer` in bytes, the NUL included (at
** most *size - 1 bytes are copied, so nothing is ever written past the
** buffer); coming out, the component's length.  A component in double
** quotes sets *quoted; a single quote copied sets *quoteSeen.  Returns 0
** when the component is the last one; when a "." follows, the bytes up to
** and including it (its quotes counted), which the caller adds to `offset`
** for the next component; -1 on error (nothing at the offset, the buffer
** too small for the component, a stray or missing double quote, anything
** else after the component). */
int vqlnsym(ClientContext *ctx, char *buffer, uint32_t *size, const char *text, uint32_t offset, int *quoted,
            int *quoteSeen);

/* 1 when the FORMAT operand is valid: A followed by a whole number from 1 to
** 60000, or a number format model the number services accept; else 0. */
int vqlvfm(ClientContext *ctx, const char *operand);

/* Scans one line of an SQL statement for an inline WITH FUNCTION or WITH
** PROCEDURE declaration, carrying its state in ctx->lex.withScanState from
** line to line.  Returns 1 (and sets ctx->lex.withFunctionFound) when the
** line completes one, else 0. */
int vqlscankvl(ClientContext *ctx, const char *line);

#endif
