/*
** The keyword matcher: every command word, option and sub-keyword a user
** types is recognised against a static table of rows, with the one set of
** rules for abbreviation and case (input folded to lower case, runs of white
** space read as one blank, a minimum abbreviation per row, no run-on into a
** letter, the first matching row wins).  Beside it, the small scanners the
** same callers use: a caseless prefix test and two number readers.
**
** A table is a static array of rows of a fixed size (the stride: 16, 24, 32
** or 40 bytes in use).  Every row begins with the keyword pointer and the u32
** minimum, whatever follows; a row whose keyword is null ends the table.
*/
#ifndef VQLKWD_H
#define VQLKWD_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct ClientContext;

/* The head of every keyword row. */
struct KeywordEntry {
    const char *keyword;   /* lower case, single blanks between words; null ends the table */
    uint32_t minimum;      /* shortest abbreviation in bytes; 0: the whole keyword only */
};

/* The longest normalised word the matcher looks at. */
constexpr uint32_t KEYWORD_WORD_SIZE = 48;

/* Matches the text against the table of rows `stride` bytes apart.  Returns
** the 1-based number of the first matching row, 0 when none matches and -1
** when the text is empty or blank.  *consumed receives the bytes of the text
** that were read: the white space before the word and, on a match, the source
** bytes of the matched part (runs of white space inside it counted as typed),
** so that a caller that skips that many bytes lands just after the match. */
int vqlkwd(ClientContext *ctx, const char *text, const void *table, uint32_t stride, uint32_t *consumed);

/* The same over the first `length` bytes of the text (a NUL among them reads
** as white space). */
int vqlkwdn(ClientContext *ctx, const char *text, uint32_t length, const void *table, uint32_t stride,
            uint32_t *consumed);

/* The same over an array of rows of a type whose first two members are
** `const char *keyword` and `uint32_t minimum`. */
template <typename Row>
int vqlkwd(ClientContext *ctx, const char *text, const Row *table, uint32_t *consumed)
{
    static_assert(std::is_standard_layout_v<Row>, "keyword rows are plain records");
    static_assert(offsetof(Row, keyword) == offsetof(KeywordEntry, keyword) &&
                      offsetof(Row, minimum) == offsetof(KeywordEntry, minimum),
                  "a keyword row begins with the keyword pointer and the minimum");
    static_assert(std::is_same_v<decltype(Row::keyword), const char *> &&
                      std::is_same_v<decltype(Row::minimum), uint32_t>,
                  "a keyword row begins with the keyword pointer and the minimum");
    return vqlkwd(ctx, text, static_cast<const void *>(table), static_cast<uint32_t>(sizeof(Row)), consumed);
}

/* Folds the first `length` bytes to lower case with single blanks between
** words and no trailing blank, into at most size - 1 bytes of buffer and a
** NUL; returns the bytes written. */
uint32_t vqlkwdnorm(ClientContext *ctx, const char *text, uint32_t length, char *buffer, uint32_t size);

/* The bytes of the normalised word that the row matches (at least 1), or 0. */
uint32_t vqlkwdfindc(ClientContext *ctx, const KeywordEntry *row, const char *word, uint32_t wordLength);

/* 1 when the text begins with the whole prefix, compared without regard to
** case byte by byte; 1 for an empty prefix. */
int vqllbscmp(ClientContext *ctx, const char *text, const char *prefix);

/* Reads a number at the start of the text (blanks before it skipped) into
** *value; returns the bytes read, or 0 when there is no number there. */
uint32_t vqlgnm(ClientContext *ctx, const char *text, uint32_t *value);

/* The value of a text made only of decimal digits, at most 2147483647; 0 for
** any other text. */
uint32_t vqlpnm(ClientContext *ctx, const char *text);

#endif
