/*
** EXECUTE: one Kavel statement typed on the command line, run as the block
** "BEGIN <text>; END;" with the bind variables bound by name, so that
** EXECUTE p(:x) sees and sets the variable x.  TIMING ON times the block.
*/
#include <cstring>

#include "exec/vqlbnd.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "state/vqltim.h"
#include "vqlctx.h"

namespace {

constexpr char kHead[] = "BEGIN ";
constexpr char kTail[] = "; END;\n";
/* The head, the tail and the NUL around the text. */
constexpr size_t kFrame = sizeof kHead - 1 + sizeof kTail - 1 + 1;

} // namespace

int vqlexe(ClientContext *ctx, const char *text)
{
    if (!vqlsesconnected(ctx->session) || ctx->handles == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "EXECUTE");
        return 0;
    }
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 559, 0);
        return 0;
    }
    size_t length = std::strlen(p);
    if (length > UINT32_MAX - kFrame)
        return 0;
    char *block = static_cast<char *>(vqlaloe(ctx, length + kFrame));
    if (block == nullptr)
        return 0;
    std::memcpy(block, kHead, sizeof kHead - 1);
    std::memcpy(block + sizeof kHead - 1, p, length);
    std::memcpy(block + sizeof kHead - 1 + length, kTail, sizeof kTail);
    uint32_t blockLength = static_cast<uint32_t>(length + kFrame - 1);

    if (ctx->set.timing)
        vqltim(ctx, "START");
    int result = vqlsstu(ctx, block, blockLength, STATEMENT_EXECUTE, vqlbndxbind, nullptr);
    if (ctx->set.timing)
        vqltim(ctx, "STOP");
    vqlfre(ctx, block);
    return result;
}
