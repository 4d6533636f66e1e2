/*
** Completion feedback and AUTOCOMMIT.  After a statement the user ran, the
** feedback line tells how many rows were selected or changed, or what kind
** of object was made, from the QU1 message of twice the command type (one
** less for exactly one row).  The function-code map turns the call
** interface's codes into command types, and the AUTOCOMMIT count commits
** after every n counted statements.
*/
#include <cstdio>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmsgf.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

namespace {

/* Command types of the function codes 0 to 56. */
constexpr uint16_t kCodeToType[57] = {
    0,  1,  55, 2,  3,  6,  54, 22, 12, 7,  21, 53, 52, 13, 14, 5,  16, 56, 4,  51, 9,  10, 8,  23, 24, 25, 15, 50, 17,
    18, 19, 20, 49, 48, 47, 26, 27, 28, 29, 30, 31, 11, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
};

constexpr uint16_t kQuery = 3;

bool countedType(uint16_t type)
{
    return type == 2 || type == 6 || type == 7 || type == 47;
}

} // namespace

uint16_t vqlsucmap(ClientContext *, uint16_t code)
{
    return code < 57 ? kCodeToType[code] : code;
}

void vqlsuc(ClientContext *ctx, uint16_t commandType, uint64_t rows, uint32_t kind)
{
    if (ctx->set.feedback == 0 && ctx->set.rowLimit == 0)
        return;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    ctx->linesLeft -= 1;
    if (commandType == kQuery) {
        if (rows == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, kind == STATEMENT_XQUERY ? 5002 : 316, 0);
            ctx->linesLeft -= 1;
            return;
        }
        if (ctx->set.rowLimit == 0 && rows < ctx->set.feedback)
            return;
    }
    uint32_t number = 2u * commandType - (rows == 1 ? 1u : 0u);
    if (commandType == 0 || vqlmsgtext(ctx, FACILITY_QU1, number) == nullptr) {
        vqlerrp(ctx, FACILITY_QU1, MSG_INFO, 0, 1, static_cast<int>(commandType));
    } else if (kind == STATEMENT_XQUERY) {
        char count[20];
        std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(rows));
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5001, 1, count);
    } else {
        if (rows == 1)
            vqlerrp(ctx, FACILITY_QU1, MSG_INFO, number, 0);
        else
            vqlerrp(ctx, FACILITY_QU1, MSG_INFO, number, 1, static_cast<unsigned long long>(rows));
        if (commandType == kQuery && ctx->set.rowLimit > 0 && ctx->set.rowLimit <= rows)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5011, 0);
    }
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n\n");
    ctx->linesLeft -= 2;
}

void vqlauceos(ClientContext *ctx, StatementContext *statement)
{
    AutocommitSetting &ac = ctx->set.autocommit;
    uint16_t type = statement->commandType;
    if (ac.batchCount > 0) {
        if (countedType(type)) {
            if (ac.batchCount == 1) {
                vql3co(ctx);
            } else if (++ac.statementCounter >= ac.batchCount) {
                /* A failed commit keeps the count: the next counted
                ** statement reaches it again and tries once more. */
                if (vql3co(ctx))
                    ac.statementCounter = 0;
            }
        } else if (type == 44 || type == 45) {
            ac.statementCounter = 0;
        }
        return;
    }
    if (ac.mode == 1 && countedType(type) && ctx->set.feedback != 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 0, 0);
}
