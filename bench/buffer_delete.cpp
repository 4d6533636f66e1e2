// DEL over a range of the SQL buffer: "del 2 n-1" on a buffer of n lines
// costs one move of what follows the range, whatever the range's length.
// Peers from the same run: the removal done line by line (a move of the rest
// of the buffer per line, as DEL did before), on the sizes where it ends in
// reasonable time (every size with the argument --all), and one plain
// memmove of the bytes DEL must move.  Times are in microseconds.
#include <cstring>
#include <string>
#include <vector>

#include "bench_instance.h"
#include "driver/vqlcmdtab.h"
#include "state/vqlbuf.h"

namespace {

void fill(ClientContext *ctx, uint32_t lines)
{
    ctx->lineCount = 0;
    ctx->bufferEnd = ctx->bufferText;
    char text[64];
    for (uint32_t i = 1; i <= lines; ++i) {
        std::snprintf(text, sizeof text, "select %u, 'line %06u' from dual", i, i);
        if (vqlins(ctx, text, static_cast<int32_t>(ctx->lineCount)) != 1) {
            std::fprintf(stderr, "the buffer could not be filled\n");
            std::exit(1);
        }
    }
}

// The buffer must hold lines 1 .. first-1 and last+1 .. n, in order.
void check(ClientContext *ctx, uint32_t lines, uint32_t first, uint32_t last)
{
    uint32_t expected = lines - (last - first + 1);
    bool ok = ctx->lineCount == expected;
    char text[64];
    for (uint32_t i = 0; ok && i < ctx->lineCount; ++i) {
        uint32_t number = i + 1 < first ? i + 1 : i + 1 + (last - first + 1);
        std::snprintf(text, sizeof text, "select %u, 'line %06u' from dual", number, number);
        ok = std::strcmp(ctx->bufferLines[i].start, text) == 0 &&
             ctx->bufferLines[i].length == std::strlen(text);
    }
    if (!ok) {
        std::fprintf(stderr, "DEL %u %u on %u lines left the wrong lines\n", first, last, lines);
        std::exit(1);
    }
}

// The peer: line first-1 (0-based) removed count times, the rest of the
// text and of the index moved each time.
void deleteLineByLine(ClientContext *ctx, uint32_t index, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        BufferLineEntry *lines = ctx->bufferLines;
        char *start = lines[index].start;
        uint32_t size = lines[index].length + 1;
        char *next = start + size;
        std::memmove(start, next, static_cast<size_t>(ctx->bufferEnd - next));
        ctx->bufferEnd -= size;
        for (uint32_t i = index + 1; i < ctx->lineCount; ++i) {
            lines[i - 1] = lines[i];
            lines[i - 1].start -= size;
        }
        --ctx->lineCount;
    }
}

double timeDel(ClientContext *ctx, uint32_t lines, uint32_t first, uint32_t last)
{
    fill(ctx, lines);
    char range[32];
    std::snprintf(range, sizeof range, "%u %u", first, last);
    auto start = std::chrono::steady_clock::now();
    vqlcde(ctx, range);
    double s = bench::seconds(start);
    check(ctx, lines, first, last);
    return s;
}

double timeLineByLine(ClientContext *ctx, uint32_t lines, uint32_t first, uint32_t last)
{
    fill(ctx, lines);
    auto start = std::chrono::steady_clock::now();
    deleteLineByLine(ctx, first - 1, last - first + 1);
    double s = bench::seconds(start);
    check(ctx, lines, first, last);
    return s;
}

// One memmove of the bytes after the range and of the index entries after it.
double timeOneMove(ClientContext *ctx, uint32_t lines, uint32_t first, uint32_t last)
{
    fill(ctx, lines);
    BufferLineEntry *index = ctx->bufferLines;
    char *to = index[first - 1].start;
    char *from = index[last].start;
    auto tail = static_cast<size_t>(ctx->bufferEnd - from);
    auto start = std::chrono::steady_clock::now();
    std::memmove(to, from, tail);
    std::memmove(&index[first - 1], &index[last], (lines - last) * sizeof index[0]);
    double s = bench::seconds(start);
    if (to[0] == '\0')
        std::fprintf(stderr, "unexpected text\n");
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
    ClientContext *ctx = bench::makeInstance();
    if (ctx == nullptr || vqlbufini(ctx) != 1)
        return 1;
    std::printf("%-8s %-14s %12s %18s %9s %12s %9s\n", "lines", "DEL range", "DEL us", "line-by-line us",
                "peer/DEL", "one move us", "DEL/peer");
    for (uint32_t lines : {10000u, 20000u, 100000u}) {
        struct {
            uint32_t first, last;
        } ranges[] = {{2, lines - 1}, {2, lines / 2}};
        for (const auto &r : ranges) {
            double del = timeDel(ctx, lines, r.first, r.last);
            double move = timeOneMove(ctx, lines, r.first, r.last);
            char range[32];
            std::snprintf(range, sizeof range, "%u %u", r.first, r.last);
            if (all || lines <= 20000) {
                double peer = timeLineByLine(ctx, lines, r.first, r.last);
                std::printf("%-8u %-14s %12.1f %18.1f %9.0f %12.1f %9.2f\n", lines, range, del * 1e6, peer * 1e6,
                            del > 0 ? peer / del : 0.0, move * 1e6, move > 0 ? del / move : 0.0);
            } else {
                std::printf("%-8u %-14s %12.1f %18s %9s %12.1f %9.2f\n", lines, range, del * 1e6, "(not run)", "-",
                            move * 1e6, move > 0 ? del / move : 0.0);
            }
        }
    }
    bench::endInstance(ctx);
    return 0;
}
