/*
** The CPY message facility of the COPY engine: opened with the engine
** record (counted, so that nested openers share it), the texts of the
** engine's own errors, closed by the last closer.
*/
#include <new>

#include "copy/vqlcpyeng.h"
#include "platform/nls/nls.h"
#include "vqlctx.h"

int cpymst(CopyEngineRecord *engine, void *)
{
    if (++engine->messageOpenCount > 1)
        return 1;
    znls::Language language{};
    if (znls::nlsLangFromEnvironment(language) != znls::Status::ok)
        znls::nlsLangDefault(language, znls::kAscii7Id);
    void *block = vqlalo(engine->owner, sizeof(zmsg::MessageHandle));
    if (block == nullptr)
        return 0;
    auto *handle = new (block) zmsg::MessageHandle{};
    if (zmsg::msgOpen(*handle, "Quillet", "CPY", znls::nlsLangMsgCode(language)) != zmsg::Status::ok) {
        handle->~MessageHandle();
        vqlfre(engine->owner, block);
        return 0;
    }
    zmsg::msgCacheInit(engine->messageCache, sizeof engine->messageCache, 2);
    zmsg::msgCacheBind(*handle, engine->messageCache);
    engine->messageArea = handle;
    return 1;
}

const char *cpymtb(CopyEngineRecord *engine, uint32_t number)
{
    if (engine->messageArea == nullptr)
        return nullptr;
    return zmsg::msgText(*engine->messageArea, number);
}

void cpymtm(CopyEngineRecord *engine)
{
    if (engine->messageOpenCount == 0)
        return;
    if (--engine->messageOpenCount > 0)
        return;
    if (engine->messageArea != nullptr) {
        zmsg::msgClose(*engine->messageArea);
        engine->messageArea->~MessageHandle();
        vqlfre(engine->owner, engine->messageArea);
        engine->messageArea = nullptr;
    }
}
