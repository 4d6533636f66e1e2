/*
** The plain line: a line of printable ASCII that only the terminal sees,
** trimmed of its trailing blanks and with TAB ON compressed, shaped in one
** pass.  vqlfmt.cpp prints such lines from any caller; the report's row
** loop prints them straight into the terminal file's buffer while a batch
** of rows holds the plain road open (vqlfmthold), without a call per line.
*/
#ifndef VQLFMTCPY_H
#define VQLFMTCPY_H

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vqlctx.h"

/* ctx->plainRoute: the plain road is open, and the settings of the batch
** that a plain line reads. */
enum : uint8_t {
    PLAIN_ROUTE_OPEN = 0x1,
    PLAIN_ROUTE_TAB = 0x2,          /* SET TAB ON */
    PLAIN_ROUTE_SINGLE_BYTE = 0x4,  /* a single-byte character set */
};

namespace vqlfmtcpy {

/* The length of a text without its trailing blanks. */
inline uint32_t vqlfmtcontent(const char *text, uint32_t length)
{
    uint32_t content = length;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    while (content >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + content - 16));
        const auto blanks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        if (blanks != 0xFFFF)
            return content - static_cast<uint32_t>(__builtin_clz(~blanks << 16));
        content -= 16;
    }
#else
    while (content >= 8) {
        uint64_t w;
        std::memcpy(&w, text + content - 8, sizeof w);
        if (w != 0x2020202020202020u)
            break;
        content -= 8;
    }
#endif
    while (content > 0 && text[content - 1] == ' ')
        content--;
    return content;
}

#if defined(__SSE2__)

/* TAB compression of a line of printable ASCII ending in no blank, where
** each byte is a column, comes down to its eight-byte chunks: a run of two
** or more blanks that reaches a tab stop is a tab for the part of it in
** each chunk it ends, and the part in a chunk is the chunk's trailing
** blanks; one trailing blank stays a blank (a lone one, or the single
** column before a stop), and the text's last, partial chunk reaches no
** stop.  So each whole chunk is its bytes up to its trailing blanks, and a
** tab for them when there are two or more: the chunk with its first
** trailing blank turned into a tab, of which the output keeps the bytes up
** to the tab.  Both depend only on which bytes of the chunk are blanks
** (bit k for byte k), and are looked up by that. */
struct ChunkTables {
    uint64_t tab[256];      /* to XOR into the chunk: the first trailing blank made a tab */
    uint8_t kept[256];      /* the bytes of the chunk the output keeps */
};

constexpr ChunkTables chunkTables()
{
    ChunkTables t{};
    for (uint32_t blanks = 0; blanks < 256; ++blanks) {
        uint32_t trailing = 0;
        while (trailing < 8 && (blanks >> (7 - trailing) & 1) != 0)
            ++trailing;
        t.tab[blanks] = trailing >= 2 ? uint64_t{' ' ^ '\t'} << (8 * (8 - trailing)) : 0;
        t.kept[blanks] = static_cast<uint8_t>(trailing >= 2 ? 9 - trailing : 8);
    }
    return t;
}

inline constexpr ChunkTables kChunkTables = chunkTables();

/* Copies `length` bytes of printable ASCII that end in no blank, with
** `compress` turning each run of two or more blanks that reaches a tab stop
** into tabs as nlsStrCompress does; returns the length copied, or
** UINT32_MAX at the first other byte.  The text goes over sixteen bytes at
** a time; each chunk is stored whole and the next one over its dropped
** blanks, so `out` needs `length` + 8 bytes of room. */
template <bool compress>
[[gnu::always_inline]] inline uint32_t copyChunks(char *out, const char *text, uint32_t length)
{
    /* Printable ASCII, 0x20 to 0x7E, is what one more makes 0x21 to 0x7F:
    ** the bytes above a blank as signed bytes. */
    const __m128i one = _mm_set1_epi8(1), blank = _mm_set1_epi8(' ');
    auto printable = [&](__m128i v) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_add_epi8(v, one), blank)));
    };
    auto blanksOf = [&](__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))); };
    auto chunk = [&](uint32_t n, uint64_t w, uint32_t blanks) {
        if (compress) {
            w ^= kChunkTables.tab[blanks];
            std::memcpy(out + n, &w, sizeof w);
            return n + kChunkTables.kept[blanks];
        }
        std::memcpy(out + n, &w, sizeof w);
        return n + 8;
    };
    uint32_t n = 0, i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
        if (printable(v) != 0xFFFF)
            return UINT32_MAX;
        const uint32_t blanks = compress ? blanksOf(v) : 0;
        uint64_t low, high;
        std::memcpy(&low, text + i, sizeof low);
        std::memcpy(&high, text + i + 8, sizeof high);
        n = chunk(n, low, blanks & 0xFF);
        n = chunk(n, high, blanks >> 8);
    }
    if (i == length)
        return n;
    if (length >= 16) {
        /* The last 1 to 15 bytes, from the sixteen that end the text (those
        ** before them are known printable already): a whole chunk when
        ** there are eight or more, then the rest moved down to the low end
        ** of a word, whose zeros above are past the length kept. */
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + length - 16));
        if (printable(v) != 0xFFFF)
            return UINT32_MAX;
        uint32_t rest = length - i;
        if (rest >= 8) {
            uint64_t w;
            std::memcpy(&w, text + i, sizeof w);
            n = chunk(n, w, compress ? (blanksOf(v) >> (16 - rest)) & 0xFF : 0);
            rest -= 8;
            if (rest == 0)
                return n;
        }
        uint64_t w;
        std::memcpy(&w, text + length - 8, sizeof w);
        w >>= 8 * (8 - rest);
        std::memcpy(out + n, &w, sizeof w);
        return n + rest;
    }
    if (i + 8 <= length) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + i));
        if ((printable(v) & 0xFF) != 0xFF)
            return UINT32_MAX;
        uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        n = chunk(n, w, compress ? blanksOf(v) & 0xFF : 0);
        i += 8;
    }
    const uint32_t rest = length - i;
    if (rest == 0)
        return n;
    if (length >= 8) {
        /* As above, from the eight that end the text. */
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + length - 8));
        if ((printable(v) & 0xFF) != 0xFF)
            return UINT32_MAX;
        uint64_t w;
        std::memcpy(&w, text + length - 8, sizeof w);
        w >>= 8 * (8 - rest);
        std::memcpy(out + n, &w, sizeof w);
        return n + rest;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(text[i] - 0x20) >= 0x5F)
            return UINT32_MAX;
        out[n++] = text[i];
    }
    return n;
}

[[gnu::always_inline]] inline uint32_t vqlfmtcopy(char *out, const char *text, uint32_t length, bool compress)
{
    return compress ? copyChunks<true>(out, text, length) : copyChunks<false>(out, text, length);
}

#else

/* Copies `length` bytes of printable ASCII that end in no blank, with
** `compress` turning each run of two or more blanks that reaches a tab stop
** (every eight columns, a byte a column) into tabs as nlsStrCompress does;
** returns the length copied, or UINT32_MAX at the first other byte.  The
** text goes over eight bytes at a time up to the next run of blanks; the
** compressed text is never longer, so a word stored ahead stays in `out`.  `out` needs `length` + 8
** bytes of room, as the sixteen-byte copy does. */
inline uint32_t vqlfmtcopy(char *out, const char *text, uint32_t length, bool compress)
{
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u, kLow = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    uint32_t n = 0, i = 0;
    for (;;) {
        while (i + 8 <= length) {
            uint64_t w;
            std::memcpy(&w, text + i, sizeof w);
            const uint64_t del = w ^ (0x7F * kOnes);
            if (((w | ((w - 0x20 * kOnes) & ~w) | ((del - kOnes) & ~del)) & kHigh) != 0)
                return UINT32_MAX;
            std::memcpy(out + n, &w, sizeof w);
            if (compress) {
                /* The blanks of the word, and those a blank follows. */
                const uint64_t x = w ^ kBlanks;
                const uint64_t blank = ~(((x & kLow) + kLow) | x | kLow);
                uint64_t pairs = blank & (blank >> 8);
                if ((blank >> 63) != 0 && text[i + 8] == ' ')
                    pairs |= uint64_t{1} << 63;
                if (pairs != 0) {
                    const auto p = static_cast<uint32_t>(__builtin_ctzll(pairs) / 8);
                    n += p;
                    i += p;
                    break;
                }
            }
            n += 8;
            i += 8;
        }
        /* The last bytes, up to a run of blanks. */
        while (i < length) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (static_cast<unsigned char>(b - 0x20) >= 0x5F)
                return UINT32_MAX;
            if (b == ' ' && compress && text[i + 1] == ' ')
                break;
            out[n++] = static_cast<char>(b);
            ++i;
        }
        if (i >= length)
            return n;
        /* A run of blanks, ended by a non-blank: the text ends in one. */
        uint32_t j = i + 2;
        while (j + 8 <= length) {
            uint64_t w;
            std::memcpy(&w, text + j, sizeof w);
            if (w != kBlanks) {
                /* The first byte that is not a blank (the lowest in
                ** memory, so the lowest-order one here). */
                j += static_cast<uint32_t>(__builtin_ctzll(w ^ kBlanks) / 8);
                break;
            }
            j += 8;
        }
        while (text[j] == ' ')
            ++j;
        /* One character for each tab stop in (i, j]: a tab, or a blank
        ** where the stop is a single column away; blanks after the last. */
        uint32_t column = i;
        const uint32_t stops = j / 8 - i / 8;
        if (stops > 0) {
            const uint32_t first = (i / 8 + 1) * 8;
            out[n++] = first - i >= 2 ? '\t' : ' ';
            for (uint32_t k = 1; k < stops; ++k)
                out[n++] = '\t';
            column = j / 8 * 8;
        }
        while (column < j) {
            out[n++] = ' ';
            ++column;
        }
        i = j;
    }
}

#endif

} // namespace vqlfmtcpy

/* The flush of FLUSH ON after a line (vqlfmt.cpp). */
void vqlfmtflushline(ClientContext *ctx);

/* A line on the plain road of a batch (ctx->plainRoute): `length` bytes of
** text and `pad` blanks, trimmed and shaped in the terminal file's buffer.
** 1 when printed; 0 (nothing printed) for a line of other bytes or one the
** formatting buffer cannot hold (it is cut and reported on the general
** road); 2 (nothing printed) when the buffer has no room for it now, which
** a write through the callback makes. */
[[gnu::always_inline]] inline int vqlfmtroute(ClientContext *ctx, const char *text, uint32_t length, uint32_t pad)
{
    if (uint64_t{length} + pad + 1 >= ctx->formatBufferSize || ctx->terminalOutput != ctx->plainFile)
        return 0;
    const uint32_t content = vqlfmtcpy::vqlfmtcontent(text, length);
    const size_t held = *ctx->plainHeld;
    if (uint64_t{content} + 8 > ctx->plainCapacity - held)
        return 2;
    char *out = ctx->plainBuffer + held;
    const uint32_t end = vqlfmtcpy::vqlfmtcopy(out, text, content, (ctx->plainRoute & PLAIN_ROUTE_TAB) != 0);
    if (end == UINT32_MAX)
        return 0;
    out[end] = '\n';
    *ctx->plainHeld = held + end + 1;
    if (ctx->set.flush && !ctx->libraryInstance) {
        if (ctx->flushHeld)
            ctx->flushOwed = 1; /* paid when the row loop next waits for rows */
        else
            vqlfmtflushline(ctx);
    }
    return 1;
}

#endif
