/*
** The copy engine's two text tools: the statement text that grows in blocks
** of 256 bytes as its pieces are appended (every block a tracked one), and
** the decimal form of a number.
*/
#include <cstdint>
#include <cstring>

#include "copy/cpytbl.h"

namespace {

constexpr uint32_t kBlock = 256;

} // namespace

// Makes room for `add` more bytes after `used` and moves the text when its blocks are full. Blocks
// are counted without the NUL, which has one extra byte: with 1 block, 250 bytes used and 10 to
// add, 260 exceeds 256, so 2 blocks are taken as 513 bytes. On -1 the old text and its counts stay
// as they were.
int cpycrm(CopyEngineRecord *engine, uint32_t used, uint32_t add, uint32_t *blocks, char **text, uint32_t *capacity)
{
    uint64_t need = uint64_t{used} + add;
    if (need <= uint64_t{*blocks} * kBlock)
        return 0;
    /* A piece longer than a block takes as many blocks as it needs. */
    uint64_t count = *blocks;
    while (need > count * kBlock)
        ++count;
    if (count * kBlock + 1 > UINT32_MAX)
        return -1;
    auto size = static_cast<uint32_t>(count * kBlock + 1);
    auto *grown = static_cast<char *>(cpysqxalc(engine, size));
    if (grown == nullptr)
        return -1;
    std::memcpy(grown, *text, used);
    grown[used] = '\0';
    // The old block is given back with the size it was taken with, so this must come before
    // *blocks changes.
    cpysqxfre(engine, *text, *blocks * kBlock + 1);
    *text = grown;
    *blocks = static_cast<uint32_t>(count);
    *capacity = static_cast<uint32_t>(count * kBlock);
    return 0;
}

void cpytoa(CopyEngineRecord *, int32_t number, char *text)
{
    char digits[12];
    int n = 0;
    // Widened to 64 bits because the lowest int32_t has no positive counterpart in 32 bits and
    // could not be negated.
    int64_t v = number;
    bool negative = v < 0;
    if (negative)
        v = -v;
    // The body runs once even for 0, which gives "0". Digits come out lowest first and are copied
    // backwards below.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    int at = 0;
    if (negative)
        text[at++] = '-';
    while (n > 0)
        text[at++] = digits[--n];
    text[at] = '\0';
}

int cpytxtini(CopyEngineRecord *engine, CopyText *text)
{
    text->text = static_cast<char *>(cpysqxalc(engine, kBlock + 1));
    if (text->text == nullptr)
        return -1;
    text->text[0] = '\0';
    text->used = 0;
    text->blocks = 1;
    text->capacity = kBlock;
    return 0;
}

int cpytxtapp(CopyEngineRecord *engine, CopyText *text, const char *piece, uint32_t n)
{
    if (cpycrm(engine, text->used, n, &text->blocks, &text->text, &text->capacity) != 0)
        return -1;
    std::memcpy(text->text + text->used, piece, n);
    text->used += n;
    text->text[text->used] = '\0';
    return 0;
}

// Appends the name in double quotes with each inner quote doubled, so a"b becomes "a""b". A
// failure midway leaves the pieces already appended in the text.
int cpytxtqnm(CopyEngineRecord *engine, CopyText *text, const char *name)
{
    if (cpytxtapp(engine, text, "\"", 1) != 0)
        return -1;
    for (const char *p = name;;) {
        const char *quote = std::strchr(p, '"');
        uint32_t n = quote != nullptr ? static_cast<uint32_t>(quote - p) : static_cast<uint32_t>(std::strlen(p));
        if (cpytxtapp(engine, text, p, n) != 0)
            return -1;
        if (quote == nullptr)
            break;
        if (cpytxtapp(engine, text, "\"\"", 2) != 0)
            return -1;
        p = quote + 1;
    }
    return cpytxtapp(engine, text, "\"", 1);
}
