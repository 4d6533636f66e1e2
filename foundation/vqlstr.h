/*
** Text services in the client character set: the white-space scanners, the
** caseless comparison, case conversion and search, the bounded copies and
** conversions, centring in a field, and the parser of the string operands
** that every command shares.
**
** Lengths, sizes and positions are bytes; display widths are terminal
** columns.  In a single-byte character set every operation works one byte
** at a time over the set's class table and case maps; in a multibyte set it
** walks whole characters, so a byte inside a multibyte character is never
** taken for an ASCII one.  Every write into a caller's buffer stays inside
** the size passed with it.
*/
#ifndef VQLSTR_H
#define VQLSTR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/nls/nls.h"

struct ClientContext;

/* The instance's language, or American English in ASCII when the instance
** has none yet (during construction).  Never null. */
const znls::Language &vqlstrlang(const ClientContext *ctx);

/* The single-byte character set of the instance, or null when the set is
** multibyte: the test every fast path starts with. */
inline const znls::Charset *vqlstrsb(const znls::Language &lang)
{
    return znls::nlsIsSingleByte(lang) ? lang.charset : nullptr;
}

/* True when the byte is a whole character whose class and case are the
** set's table entries for it: any byte of a single-byte set, and a byte
** below 0x80 in a multibyte set built on ASCII (where no byte of a longer
** character is below 0x80).  The multibyte walks take such bytes at once
** and decode only the others. */
inline bool vqlstrbyte(const znls::Language &lang, char c)
{
    return znls::nlsIsSingleByte(lang) ||
           (static_cast<unsigned char>(c) < 0x80 && (lang.flags & znls::kCsAsciiBased) != 0);
}

/* Bytes of the character at p in a NUL-terminated text (0 at the NUL). */
inline uint32_t vqlstrclen(const znls::Language &lang, const char *p)
{
    if (*p == '\0')
        return 0;
    if (vqlstrbyte(lang, *p))
        return 1;
    return static_cast<uint32_t>(znls::nlsCharLen(lang, p, strnlen(p, lang.charset->maxBytesPerChar)));
}

/* Byte length of a NUL-terminated text, walked character by character in a
** multibyte set.  0 for a null text. */
uint32_t vqlstrlen(ClientContext *ctx, const char *text);

/* ---- Scanning ---------------------------------------------------------- */

/* The two classes of the client character set that separate words: a blank
** (a space or a tab) and white space (a blank or any other spacing control:
** line feed, carriage return, vertical tab, form feed).  Each is 1 for a
** byte of its class and 0 for any other byte, a byte of a multibyte
** character and the NUL included. */
int vqlstrblank(const ClientContext *ctx, char c);
int vqlstrspace(const ClientContext *ctx, char c);

/* The first character that is not white space (the end when none is). */
const char *vqlwsk(ClientContext *ctx, const char *text);
/* The first white-space character or the end: the end of the word that
** starts at the text. */
const char *vqlwfi(ClientContext *ctx, const char *text);
/* Cuts trailing white space in place; returns the position of the NUL. */
char *vqltrw(ClientContext *ctx, char *text);
/* Skips blanks, line feeds, "--" comments and closed comment blocks. */
const char *vqlstrcmt(ClientContext *ctx, const char *text);

inline char *vqlwsk(ClientContext *ctx, char *text)
{
    return const_cast<char *>(vqlwsk(ctx, static_cast<const char *>(text)));
}
inline char *vqlwfi(ClientContext *ctx, char *text)
{
    return const_cast<char *>(vqlwfi(ctx, static_cast<const char *>(text)));
}
inline char *vqlstrcmt(ClientContext *ctx, char *text)
{
    return const_cast<char *>(vqlstrcmt(ctx, static_cast<const char *>(text)));
}

/* ---- Comparison, case and search --------------------------------------- */

/* 1 when the whole texts are equal without regard to case, else 0. */
int vqlstc(ClientContext *ctx, const char *a, const char *b);
/* 1 when the text holds a lower-case letter, else 0 (also for null). */
int vqlstrlwr(ClientContext *ctx, const char *text);

enum : int { CASE_UPPER = 1, CASE_LOWER = 2 };
/* Converts n bytes in place (CASE_UPPER or CASE_LOWER); 1, or 0 for another
** mode or when the work copy cannot be had (QU2-0357). */
int vqlcca(ClientContext *ctx, char *text, uint32_t n, int mode);

/* The first occurrence of the single-byte character within the length
** (-1: up to the NUL), whole characters only; null when absent. */
const char *vqlst1chr(ClientContext *ctx, const char *text, int32_t length, char c);
inline char *vqlst1chr(ClientContext *ctx, char *text, int32_t length, char c)
{
    return const_cast<char *>(vqlst1chr(ctx, static_cast<const char *>(text), length, c));
}
/* The first occurrence of the pattern in the text, or null.  Both are whole
** NUL-terminated texts; the lengths are accepted and not used. */
const char *vqlstrstr(ClientContext *ctx, const char *text, int32_t textLength, const char *pattern,
                      int32_t patternLength);

/* ---- Copies and conversions -------------------------------------------- */

/* Copies whole characters while the display columns stay within maxColumns,
** the source bytes within sourceLength and the bytes written below size; a
** NUL always follows.  *cut is 1 when part of the source was left.  Returns
** the bytes copied.  A null source or destination or a size of 0 is internal
** error 2285. */
uint32_t vqlst1cpdis(ClientContext *ctx, const char *source, uint32_t sourceLength, char *destination,
                     uint32_t size, uint32_t maxColumns, int *cut);
/* Copies the source without its blanks, tabs, carriage returns and line
** feeds, NUL-terminated.  1, or 0 after internal error 2286 when an argument
** is missing or the result would not fit the destination. */
int vqlst1sw(ClientContext *ctx, const char *source, uint32_t sourceLength, char *destination,
             uint32_t destinationSize);
/* A new NUL-terminated copy (vqlalo) of the n ASCII bytes with '#', '$', '_'
** and '|' in the client character set's encoding; null when one of them has
** none or the copy cannot be had. */
char *vqlst1uuc(ClientContext *ctx, const char *ascii, uint32_t n);
/* Appends n bytes and a NUL to the heap text, reallocating it; 1, or 0 with
** nothing changed. */
int vqlstrcat(ClientContext *ctx, const char *addition, uint32_t n, char **heapText, uint32_t *length);
/* The text between double quotes, cut to whole characters within size - 1
** bytes and NUL-terminated; 1, or 0 for a null text or buffer or a size 0. */
int vqlstrqta(ClientContext *ctx, const char *text, char *buffer, uint32_t size);
/* Doubles every single quote of the n bytes.  Returns the number of quotes;
** with none, *copy is null and *copyLength 0.  Otherwise *copy (vqlaloe) holds
** the doubled text and a NUL and *copyLength is n + quotes + the character
** set's terminator allowance (the size to reserve).  -1 when the copy cannot
** be had. */
int vqlstrqq(ClientContext *ctx, const char *text, uint32_t n, char **copy, uint32_t *copyLength);
/* Two upper-case hexadecimal digits a byte, high half first, no NUL, while
** output remains; returns the characters written.  *overflow (optional) is 1
** when bytes were left over, a byte of which only the high digit fitted
** included. */
uint32_t vqlstrraw2hex(const unsigned char *bytes, uint32_t count, char *output, uint32_t outputSize,
                       int *overflow);

/* ---- Layout ------------------------------------------------------------ */

/* Copies the text centred into the blank-filled field of `width` columns and
** returns the byte offset just after it.  fieldBytes is the field's size in
** bytes; in a multibyte set a character takes more bytes than columns, and
** nothing is ever written past fieldBytes.  The short form is for a field of
** `width` bytes. */
uint32_t vqlcenbuf(ClientContext *ctx, char *field, uint32_t width, const char *text, uint32_t length,
                   uint32_t fieldBytes);
inline uint32_t vqlcenbuf(ClientContext *ctx, char *field, uint32_t width, const char *text, uint32_t length)
{
    return vqlcenbuf(ctx, field, width, text, length, width);
}
uint32_t vqlcenstr(ClientContext *ctx, char *field, uint32_t width, const char *text, uint32_t fieldBytes);
inline uint32_t vqlcenstr(ClientContext *ctx, char *field, uint32_t width, const char *text)
{
    return vqlcenstr(ctx, field, width, text, width);
}

/* ---- String operands --------------------------------------------------- */

/* Reads one string operand into the buffer (size bytes, the NUL included): a
** bare word, or a text in single or double quotes in which a doubled quote
** stands for one.  On success *ok is 1 and the result is the position after
** the operand; on failure the message is printed, the buffer is empty, *ok is
** 0 and the result is the text as passed. */
const char *vqlstr(ClientContext *ctx, char *buffer, uint32_t size, const char *text, int *ok);
/* The same, except that a bare word also ends at a single or double quote. */
const char *vqlstr2(ClientContext *ctx, char *buffer, uint32_t size, const char *text, int *ok);
inline char *vqlstr(ClientContext *ctx, char *buffer, uint32_t size, char *text, int *ok)
{
    return const_cast<char *>(vqlstr(ctx, buffer, size, static_cast<const char *>(text), ok));
}
inline char *vqlstr2(ClientContext *ctx, char *buffer, uint32_t size, char *text, int *ok)
{
    return const_cast<char *>(vqlstr2(ctx, buffer, size, static_cast<const char *>(text), ok));
}
/* Reports an operand that is too long (withMaximum: also the largest length
** the buffer takes) or unterminated; returns 1. */
int vqlgerr(ClientContext *ctx, int withMaximum, const char *operand, uint32_t size);

#endif
