/*
** The session record: made with the context in the not-connected state and
** released with it.  Whatever held a password is wiped before it is freed.
*/
#include <cstring>

#include "vqlctx.h"
#include "vqlses.h"

namespace {

void wipeAndFree(ClientContext *ctx, char *&text, uint32_t &length)
{
    if (text != nullptr) {
        /* volatile stores so the wipe is not optimised away before the free */
        volatile char *p = text;
        for (uint32_t i = 0; i < length; i++)
            p[i] = 0;
        vqlfre(ctx, text);
    }
    text = nullptr;
    length = 0;
}

} // namespace

SessionRecord *vqlsesint(ClientContext *ctx)
{
    auto *session = static_cast<SessionRecord *>(vqlaloe(ctx, sizeof(SessionRecord)));
    if (session == nullptr)
        return nullptr;
    std::memset(session, 0, sizeof *session);
    session->state = SESSION_NOT_CONNECTED;
    return session;
}

void vqlsesfre(ClientContext *ctx, SessionRecord *session)
{
    if (session == nullptr)
        return;
    wipeAndFree(ctx, session->userName, session->userNameLength);
    wipeAndFree(ctx, session->password, session->passwordLength);
    wipeAndFree(ctx, session->edition, session->editionLength);
    wipeAndFree(ctx, session->connectIdentifier, session->connectIdentifierLength);
    vqlfre(ctx, session);
}
