/*
** Versions and the compatibility setting.  A PackedVersion holds a five-part
** version a.b.c.d.e in 32 bits; the layout of the low fields changes at
** release 18:
**     a < 18:  a<<24 | b<<20 | c<<12 | d<<8 | e    (8, 4, 8, 4, 8 bits)
**     a >= 18: a<<24 | b<<16 | c<<12 | d<<4 | e    (8, 8, 4, 8, 4 bits)
** Because a always fills the top byte, words of either layout compare as
** versions.  The server version travels as the decimal form, two decimal
** digits a part: ((((a*100 + b)*100 + c)*100 + d)*100 + e).
**
** Every feature that depends on a release asks one question: is a version
** at least a.b[.c]?  vqlvcu asks it of a decimal version, vqlvcus of
** QUILLETCOMPATIBILITY; vqlvcuset changes QUILLETCOMPATIBILITY and keeps the
** cached answers that the read loop reads (compatAtLeast10, compatAtLeast9).
*/
#ifndef VQLVCU_H
#define VQLVCU_H

#include <cstdint>

struct ClientContext;

/* Largest value of each part in the layout chosen by the first part. */
constexpr uint32_t vqlvcuwidth(uint32_t first, int part)
{
    constexpr uint32_t below18[5] = {0xFF, 0xF, 0xFF, 0xF, 0xFF};
    constexpr uint32_t from18[5] = {0xFF, 0xFF, 0xF, 0xFF, 0xF};
    return first < 18 ? below18[part] : from18[part];
}

/* Packs the parts without looking at their widths; callers that cannot vouch
** for them use vqlvcupack. */
constexpr uint32_t vqlvcupackraw(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e)
{
    return a < 18 ? (a << 24 | b << 20 | c << 12 | d << 8 | e) : (a << 24 | b << 16 | c << 12 | d << 4 | e);
}

/* Packs the five parts; 0 when a part does not fit its field (nothing is
** wrapped into a neighbouring field), else 1. */
int vqlvcupack(const uint32_t parts[5], uint32_t *packed);

/* The five parts of a packed word, by the layout of its first part. */
void vqlvcuunpack(uint32_t packed, uint32_t parts[5]);

/* The decimal form of five parts; 0 (no version known) when a part is above
** 99 or the number does not fit 32 bits. */
uint32_t vqlvcudecimal(const uint32_t parts[5]);

/* Parses a version text a.b or a.b.c (a trailing "." allowed).  0 when it is
** valid: *packed holds the packed word.  1 when it is not (*packed is 0):
** fewer than two fields, an empty field, a fourth field, anything but
** decimal digits, or a part that does not fit its field ("12.16", "256.0"). */
int vqlvcux(ClientContext *ctx, const char *text, uint32_t *packed);

/* Whether the decimal version is at least the text's version: returns 0 with
** *atLeast 1 or 0, or 1 (with *atLeast 0) when the text is not a version.  A
** version 12.2.0.2 counts as at least every version up to 18.0.0; a decimal
** version of 0 is below every version. */
int vqlvcu(ClientContext *ctx, const char *text, uint32_t decimalVersion, int *atLeast);

/* The same question of QUILLETCOMPATIBILITY. */
int vqlvcus(ClientContext *ctx, const char *text, int *atLeast);

/* The same question of the connected server's version (the session's
** version parts; no session or no version known is below every version). */
int vqlvcusrv(ClientContext *ctx, const char *text, int *atLeast);

enum : int { VCU_SET_COMMAND = 1, VCU_OPTION_C = 2 };

/* Sets QUILLETCOMPATIBILITY from a version text (mode VCU_SET_COMMAND for
** SET QUILLETCOMPATIBILITY, VCU_OPTION_C for -C).  1 when the version was
** stored (the cached answers are then refreshed); 0 after the message for a
** text that is not a version or one outside 7.3.4 to the client's own
** version, with nothing changed. */
int vqlvcuset(ClientContext *ctx, const char *text, int mode);

/* Refreshes compatAtLeast10 and compatAtLeast9 from QUILLETCOMPATIBILITY. */
void vqlvcucache(ClientContext *ctx);

/* The lowest QUILLETCOMPATIBILITY accepted: 7.3.4. */
constexpr uint32_t VCU_LOWEST = vqlvcupackraw(7, 3, 4, 0, 0);

#endif
