/*
** CHANGE: replaces the first occurrence of a text in the current line,
** or a stretch given with "..." (to the end, from the start, or from one
** text to another).  The first character of the command text is the
** separator; the line is edited in place and the lines after it move by
** the difference in size.
*/
#include <cstdint>
#include <cstring>
#include <string_view>

#include "state/vqlbuf.h"
#include "state/vqlcde.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"

namespace {

// Splits the command text into an old and a new text, locates the old one in the current line as
// an offset and a length, and swaps the bytes inside the shared working text. The lines lie end to
// end in one block, so a change of size also shifts bufferEnd and the start of every later index
// entry. Room is reserved before any line pointer is taken, because growth moves the block. A
// command that is refused or finds nothing leaves the text unchanged.
constexpr std::string_view kEllipsis = "...";

// Both values count bytes within the line; a length of 0 turns the change into an insertion at
// position.
struct Stretch {
    uint32_t position;
    uint32_t length;
};

/* Finds the part of the line to replace; false when a search finds nothing. */
bool findStretch(ClientContext *ctx, std::string_view line, std::string_view old, Stretch *out)
{
    auto lineLength = static_cast<uint32_t>(line.size());
    // The search answers the searched length when it finds nothing, hence the comparison. An empty
    // pattern is found at 0, except in an empty line, where 0 is also the length.
    auto find = [&](std::string_view in, std::string_view pattern, uint32_t *at) {
        auto inLength = static_cast<uint32_t>(in.size());
        *at = vqlcchssb(ctx, in.data(), inLength, pattern.data(), static_cast<uint32_t>(pattern.size()));
        return *at < inLength;
    };
    size_t dots = old.size() < kEllipsis.size() ? std::string_view::npos : old.find(kEllipsis);
    uint32_t a = 0;
    uint32_t b = 0;
    if (dots == std::string_view::npos) {
        if (!find(line, old, &a))
            return false;
        *out = {a, static_cast<uint32_t>(old.size())};
    } else if (old == kEllipsis) {
        *out = {0, lineLength};
    } else if (old.ends_with(kEllipsis)) {
        if (!find(line, old.substr(0, old.size() - kEllipsis.size()), &a))
            return false;
        *out = {a, lineLength - a};
    } else if (dots == 0) {
        std::string_view tail = old.substr(kEllipsis.size());
        if (!find(line, tail, &b))
            return false;
        *out = {0, b + static_cast<uint32_t>(tail.size())};
    } else {
        // For b...d in the line abcde the head is at 1, and the tail is sought from 2 on, where
        // cde has it at 1. The stretch is then 2 + 1 + 1 - 1 = 3 bytes, bcd.
        std::string_view head = old.substr(0, dots);
        std::string_view tail = old.substr(dots + kEllipsis.size());
        if (!find(line, head, &a))
            return false;
        uint32_t after = a + static_cast<uint32_t>(head.size());
        if (!find(line.substr(after), tail, &b))
            return false;
        *out = {a, after + b + static_cast<uint32_t>(tail.size()) - a};
    }
    return true;
}

} // namespace

int vqlcch(ClientContext *ctx, const char *text)
{
    if (ctx->lineCount == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 24, 0);
        return 0;
    }
    if (text == nullptr || text[0] == '\0' || text[1] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 25, 0);
        return 0;
    }
    if (ctx->currentLine < 0 || static_cast<uint32_t>(ctx->currentLine) >= ctx->lineCount) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 226, 1, "");
        return 0;
    }
    char separator = text[0];
    const char *oldStart = text + 1;
    // With /a/b/ the texts are a and b, and anything after the third separator is ignored. With /a
    // alone the replacement stays empty, so a is deleted.
    const char *oldEnd = vqlst1chr(ctx, oldStart, -1, separator);
    std::string_view old;
    std::string_view replacement;
    if (oldEnd == nullptr) {
        old = oldStart;
    } else {
        old = std::string_view(oldStart, static_cast<size_t>(oldEnd - oldStart));
        const char *newStart = oldEnd + 1;
        const char *newEnd = vqlst1chr(ctx, newStart, -1, separator);
        replacement = newEnd == nullptr ? std::string_view(newStart)
                                        : std::string_view(newStart, static_cast<size_t>(newEnd - newStart));
    }
    if (replacement.size() >= UINT32_MAX / 2) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 29, 0);
        return 0;
    }
    auto newLength = static_cast<uint32_t>(replacement.size());
    // The stretch is not known yet, so the whole replacement is reserved, which is enough even if
    // nothing is taken out.
    if (!vqlgbb(ctx, newLength))
        return 0;

    auto current = static_cast<uint32_t>(ctx->currentLine);
    BufferLineEntry *lines = ctx->bufferLines;
    char *line = lines[current].start;
    Stretch part{};
    if (!findStretch(ctx, std::string_view(line, lines[current].length), old, &part)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 23, 0);
        return 0;
    }
    // Signed, because a shorter replacement shrinks the line: xy for bcd gives 2 - 3 = -1.
    int64_t d = static_cast<int64_t>(newLength) - part.length;
    if (d != 0) {
        char *from = line + part.position + part.length;
        // This takes along the rest of the line, its NUL and all later lines. It must precede the
        // copy below, since a longer replacement would overwrite bytes not yet moved.
        std::memmove(from + d, from, static_cast<size_t>(ctx->bufferEnd - from));
        ctx->bufferEnd += d;
        for (uint32_t i = current + 1; i < ctx->lineCount; ++i)
            lines[i].start += d;
    }
    if (newLength > 0)
        std::memcpy(line + part.position, replacement.data(), newLength);
    lines[current].length = static_cast<uint32_t>(lines[current].length + d);
    vqllli(ctx, ctx->currentLine, ctx->currentLine);
    return 1;
}
