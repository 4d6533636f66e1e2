/*
** COPY lines shown again.  A COPY command carries its logons, passwords
** included, on its own line (and on the lines it continues onto with '-');
** wherever such a line is shown again (ECHO of a script, the spool file's
** copy of a typed line) every password after FROM or TO becomes "***".  The
** state of a command that continues onto the next line is kept in the copy
** engine's record between the lines.
*/
#include <cstring>
#include <strings.h>

#include "copy/vqlcpy.h"
#include "copy/vqlcpyeng.h"
#include "foundation/vqlstr.h"
#include "vqlctx.h"

namespace {

constexpr char kHidden[] = "***";

struct Out {
    char *text;
    uint32_t size;
    uint32_t used = 0;
    void put(const char *p, uint32_t n)
    {
        for (uint32_t i = 0; i < n && used + 1 < size; ++i)
            text[used++] = p[i];
    }
};

bool space(ClientContext *ctx, char c)
{
    return vqlstrspace(ctx, c) != 0;
}

/* The word at p (up to white space) equals the keyword, any case. */
bool wordIs(ClientContext *ctx, const char *p, const char *end, const char *keyword)
{
    size_t n = std::strlen(keyword);
    return static_cast<size_t>(end - p) >= n && strncasecmp(p, keyword, n) == 0 &&
           (p + n == end || space(ctx, p[n]));
}

/* One connect text from p, written with its password hidden; returns the
** position after it (the reading of vqlcpydbn). */
const char *hideLogon(ClientContext *ctx, const char *p, const char *end, Out &out)
{
    const char *start = p;
    const char *stop;
    bool leadingQuote = *p == '"';
    if (leadingQuote) {
        const char *close = static_cast<const char *>(std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1)));
        stop = close != nullptr ? close + 1 : end;
    } else {
        bool quoted = false;
        stop = p;
        while (stop < end && (quoted || !space(ctx, *stop))) {
            if (*stop == '"')
                quoted = !quoted;
            ++stop;
        }
    }
    /* The password runs from the first '/' outside quotes to the next '@'
    ** outside quotes (or the end of the text). */
    const char *scanEnd = leadingQuote && stop > start + 1 && stop[-1] == '"' ? stop - 1 : stop;
    const char *q = leadingQuote ? start + 1 : start;
    bool quoted = false;
    const char *slash = nullptr;
    for (; q < scanEnd; ++q) {
        if (*q == '"' && !leadingQuote)
            quoted = !quoted;
        else if (!quoted && (*q == '/' || *q == '@'))
            break;
    }
    if (q < scanEnd && *q == '/')
        slash = q;
    if (slash == nullptr) {
        out.put(start, static_cast<uint32_t>(stop - start));
        return stop;
    }
    const char *after = slash + 1;
    quoted = false;
    while (after < scanEnd) {
        if (*after == '"' && !leadingQuote)
            quoted = !quoted;
        else if (!quoted && *after == '@')
            break;
        ++after;
    }
    out.put(start, static_cast<uint32_t>(slash + 1 - start));
    out.put(kHidden, sizeof kHidden - 1);
    out.put(after, static_cast<uint32_t>(stop - after));
    return stop;
}

/* The line ends in the continuation character (and is no comment line). */
bool continuesOnNext(ClientContext *ctx, const char *line, const char *end)
{
    const char *lead = line;
    while (lead < end && space(ctx, *lead))
        ++lead;
    if (end - lead >= 2 && lead[0] == '-' && lead[1] == '-')
        return false;
    const char *last = end;
    while (last > line && space(ctx, last[-1]))
        --last;
    return last > line && last[-1] == '-';
}

} // namespace

int vqlcpyiscmd(ClientContext *ctx, const char *line, uint32_t length)
{
    const char *end = line + length;
    const char *p = line;
    while (p < end && space(ctx, *p))
        ++p;
    return wordIs(ctx, p, end, "copy") ? 1 : 0;
}

uint32_t vqlcpyhid(ClientContext *ctx, const char *line, uint32_t length, int continued, char *out, uint32_t size,
                   int *continues)
{
    Out o{out, size};
    const char *end = line + length;
    const char *p = line;
    int state = continued;
    if (continues != nullptr)
        *continues = 0;
    if (state == 0) {
        if (!vqlcpyiscmd(ctx, line, length)) {
            o.put(line, length);
            out[o.used] = '\0';
            return o.used;
        }
        while (p < end && space(ctx, *p))
            ++p;
        o.put(line, static_cast<uint32_t>(p - line) + 4);
        p += 4;
        state = 1;
    }
    /* The logons come first: FROM or TO, then a connect text, at most
    ** twice; the first other word ends them. */
    while (p < end && state != 0) {
        const char *blank = p;
        while (p < end && space(ctx, *p))
            ++p;
        o.put(blank, static_cast<uint32_t>(p - blank));
        if (p >= end)
            break;
        if (state == 2) {
            /* A lone '-' at the end is the continuation, not a logon. */
            if (*p == '-' && p + 1 == end && continuesOnNext(ctx, line, end))
                break;
            p = hideLogon(ctx, p, end, o);
            state = 1;
            continue;
        }
        if (*p == '-' && p + 1 == end && continuesOnNext(ctx, line, end))
            break;
        const char *word = p;
        while (p < end && !space(ctx, *p))
            ++p;
        o.put(word, static_cast<uint32_t>(p - word));
        if (wordIs(ctx, word, end, "from") || wordIs(ctx, word, end, "to"))
            state = 2;
        else
            state = 0;
    }
    o.put(p, static_cast<uint32_t>(end - p));
    out[o.used] = '\0';
    if (continues != nullptr && state != 0 && continuesOnNext(ctx, line, end))
        *continues = state;
    return o.used;
}

const char *vqlcpyshw(ClientContext *ctx, const char *line, uint32_t length, char *out, uint32_t size,
                      uint32_t *shownLength)
{
    CopyEngineRecord *engine = ctx->copyEngine;
    if (engine == nullptr)
        return nullptr;
    int state = ctx->inputState == 2 ? engine->shownLineState : 0;
    engine->shownLineState = 0;
    if (ctx->inputState != 2 || size == 0 || (state == 0 && !vqlcpyiscmd(ctx, line, length)))
        return nullptr;
    int next = 0;
    *shownLength = vqlcpyhid(ctx, line, length, state, out, size, &next);
    engine->shownLineState = static_cast<uint8_t>(next);
    return out;
}
