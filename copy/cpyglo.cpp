/*
** The COPY engine's record: made with the context (with its 510-byte
** statement buffer), released with it.  Its allocations go through the
** owning instance's callbacks.
*/
#include <cstring>

#include "copy/vqlcpyeng.h"
#include "vqlctx.h"

CopyEngineRecord *cpygloini(ClientContext *ctx, void *nlsGlobal)
{
    auto *record = vqlalorec<CopyEngineRecord>(ctx);
    if (record == nullptr)
        return nullptr;
    record->fixedStatement = static_cast<char *>(vqlaloe(ctx, COPY_FIXED_STATEMENT_SIZE));
    if (record->fixedStatement == nullptr) {
        vqlfre(ctx, record);
        return nullptr;
    }
    std::memset(record->fixedStatement, 0, COPY_FIXED_STATEMENT_SIZE);
    record->descriptorColumns = 12;
    record->descriptorNameLength = 128;
    record->owner = ctx;
    record->languageHandle = ctx->nlsLanguage;
    record->globalHandle = nlsGlobal;
    return record;
}

void cpyglofre(CopyEngineRecord *record)
{
    if (record == nullptr)
        return;
    ClientContext *ctx = record->owner;
    /* Statement texts live in tracked buffers that a COPY frees at its end;
    ** between commands only the fixed statement buffer is held. */
    vqlfre(ctx, record->fixedStatement);
    vqlfre(ctx, record);
}
