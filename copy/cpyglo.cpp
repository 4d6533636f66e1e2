/*
** The COPY engine's record: made with the context (with its 510-byte
** statement buffer and the CPY message facility), released with it.  Its
** allocations go through the owning instance's callbacks.
*/
#include <cstring>

#include "copy/vqlcpyeng.h"
#include "vqlctx.h"

CopyEngineRecord *cpygloini(ClientContext *ctx, void *nlsGlobal)
{
    auto *record = static_cast<CopyEngineRecord *>(vqlaloe(ctx, sizeof(CopyEngineRecord)));
    if (record == nullptr)
        return nullptr;
    auto *fixed = static_cast<char *>(vqlaloe(ctx, COPY_FIXED_STATEMENT_SIZE));
    if (fixed == nullptr) {
        vqlfre(ctx, record);
        return nullptr;
    }
    std::memset(record, 0, sizeof *record);
    std::memset(fixed, 0, COPY_FIXED_STATEMENT_SIZE);
    record->fixedStatement = fixed;
    record->owner = ctx;
    record->languageHandle = ctx->nlsLanguage;
    record->globalHandle = nlsGlobal;
    /* An instance without the CPY message file still copies; its errors
    ** then carry no text of their own. */
    cpymst(record, nlsGlobal);
    return record;
}

void cpyglolang(CopyEngineRecord *engine, void *languageHandle, void *globalHandle)
{
    engine->languageHandle = languageHandle;
    engine->globalHandle = globalHandle;
}

void cpyglofre(CopyEngineRecord *engine)
{
    if (engine == nullptr)
        return;
    ClientContext *ctx = engine->owner;
    cpymtm(engine);
    /* Statement texts live in tracked buffers that a COPY frees at its end;
    ** between commands only the fixed statement buffer is held. */
    cpysqxtfr(engine);
    vqlfre(ctx, engine->fixedStatement);
    vqlfre(ctx, engine);
}
