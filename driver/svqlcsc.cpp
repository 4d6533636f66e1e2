/*
** Clearing the terminal screen: the first terminal-clearing program this
** system offers is run; without one, the screen is scrolled clear with line
** feeds.
*/
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "vqlos.h"
#include "driver/vqlsmall.h"

namespace {

struct ClearProgram {
    const char *path;
    const char *arguments;
};

/* Fixed paths only: the command never depends on the environment or input. */
constexpr ClearProgram kClearPrograms[] = {
    {"/bin/tput", " clear"},
    {"/usr/bin/tput", " clear"},
    {"/usr/ucb/clear", ""},
    {"/usr/5bin/tput", " clear"},
};

constexpr int32_t kFeedsPerText = 80;

} // namespace

int svqlcsc(OsContext *os, int32_t lines)
{
    ClientContext *ctx = os->context;
    if (ctx->set.flush && !ctx->libraryInstance && !svqlflush(ctx))
        vqlsef(ctx);
    for (const ClearProgram &program : kClearPrograms) {
        if (access(program.path, X_OK) != 0)
            continue;
        std::string command = std::string(program.path) + program.arguments;
        if (std::system(command.c_str()) == -1)
            vqlsef(ctx);
        return 1;
    }
    char feeds[kFeedsPerText + 1];
    std::memset(feeds, '\n', kFeedsPerText);
    feeds[kFeedsPerText] = '\0';
    if (ctx->set.trimSpool)
        ctx->printedLength = kFeedsPerText;
    while (lines > kFeedsPerText) {
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", feeds);
        lines -= kFeedsPerText;
    }
    if (lines > 0)
        vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s", static_cast<int>(lines), feeds);
    return 1;
}
