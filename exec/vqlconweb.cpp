/*
** The web edition's rules for connect identifiers and logons.  A web
** instance runs on a shared server for users who must not reach what the
** server itself reaches: a descriptor that starts a local process (the
** bequeath protocol, a command) is never taken, and when the embedding
** program gave a list of allowed identifiers, CONNECT (and SET INSTANCE and
** COPY) take those alone.  The list is made by the embedding interface
** (driver/vqlmset.cpp); this module answers every question about it.
*/
#include <cstring>
#include <string_view>

#include "platform/logon/logon.h"
#include "exec/vqlcon.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"
#include "quillet_embed.h"
#include "vqlctx.h"

namespace {

constexpr const char *kRefusedWords[] = {"(PROTOCOL=BEQ)", "(PRO=BEQ)", "(COMMAND=", "(CMD="};

/* Whether the text, read without regard to case, names a local protocol or
** a command.  The words are ASCII, so a byte-wise upper-case view serves in
** every character set the client supports: no byte of a multibyte UTF-8
** character is an ASCII letter. */
bool namesLocalProcess(const char *text, size_t length)
{
    for (const char *word : kRefusedWords) {
        size_t n = std::strlen(word);
        for (size_t at = 0; n <= length && at <= length - n; at++) {
            size_t i = 0;
            while (i < n) {
                char c = text[at + i];
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                if (c != word[i])
                    break;
                i++;
            }
            if (i == n)
                return true;
        }
    }
    return false;
}

void clearUser(ClientContext *ctx)
{
    vqlcongun(ctx, nullptr);
}

/* A refused CONNECT of a connected web instance ends the session it had,
** so that a refused attempt never leaves the user where he was. */
void dropSession(ClientContext *ctx)
{
    if (!vqlsesconnected(ctx->session))
        return;
    vqlcntdis(ctx, nullptr);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 235, 0);
    clearUser(ctx);
}

/* The allowed-list rule for the identifier: 1 allowed, 0 refused and
** reported. */
int listRule(ClientContext *ctx, const char *identifier)
{
    if (!vqlconcilheld(ctx) || vqlconcil(ctx, identifier))
        return 1;
    if (identifier[0] != '\0')
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 884, 1, identifier);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 890, 0);
    return 0;
}

void badLogon(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 856, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 928, 0);
}

} // namespace

int vqlconcidchk(ClientContext *, const char *identifier, uint32_t length)
{
    if (identifier == nullptr || length == 0)
        return 0;
    return namesLocalProcess(identifier, length) ? 0 : 1;
}

int vqlconcilheld(const ClientContext *ctx)
{
    return ctx->allowedConnectRestricted ? 1 : 0;
}

int vqlconcil(ClientContext *ctx, const char *identifier)
{
    if (!vqlconcilheld(ctx) || identifier == nullptr)
        return 0;
    /* No identifier means the default one, the INSTANCE text, unless that
    ** is the local database, which no list names. */
    const char *wanted = identifier;
    if (wanted[0] == '\0' && ctx->instanceText != nullptr && !vqlstc(ctx, ctx->instanceText, "local"))
        wanted = ctx->instanceText;
    if (wanted[0] == '\0')
        return 0;
    for (const AllowedConnectNode *node = ctx->allowedConnectList; node != nullptr; node = node->next)
        if (node->text != nullptr && vqlstc(ctx, node->text, wanted))
            return 1;
    return 0;
}

int vqlconweb(ClientContext *ctx, const char *text)
{
    /* 1. The web takes a user with a password, or "/" with a privilege. */
    zlogon::Presence presence{};
    std::string_view whole(text);
    bool usable = zlogon::logonParse(whole, &presence) == zlogon::kOk &&
                  ((presence.user && presence.password && !presence.externalUser) ||
                   (presence.externalUser && !presence.password));
    if (!usable) {
        badLogon(ctx);
        dropSession(ctx);
        return 0;
    }
    /* 2. */
    if (namesLocalProcess(whole.data(), whole.size())) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 931, 0);
        dropSession(ctx);
        return 0;
    }
    /* 3. */
    if (!vqlconcilheld(ctx))
        return 1;
    uint32_t size = whole.size() + 1 > LOGON_PART_SIZE ? static_cast<uint32_t>(whole.size()) + 1 : LOGON_PART_SIZE;
    char *parts[4] = {};
    bool ok = true;
    for (char *&p : parts)
        ok = ok && (p = static_cast<char *>(vqlaloe(ctx, size))) != nullptr;
    uint32_t mode = 0;
    int allowed = 0;
    if (ok && vqlconpar(ctx, text, parts[0], size, parts[1], size, parts[2], size, parts[3], size, &mode))
        allowed = listRule(ctx, parts[2]);
    for (char *p : parts)
        vqlfrewipe(ctx, p, size);
    if (!allowed)
        dropSession(ctx);
    return allowed;
}

int vqlconwebsplit(ClientContext *ctx, const char *user, const char *password, const char *identifier)
{
    bool external = std::strcmp(user, "/") == 0;
    if (!((user[0] != '\0' && password[0] != '\0' && !external) || (external && password[0] == '\0'))) {
        badLogon(ctx);
        dropSession(ctx);
        return 0;
    }
    if (namesLocalProcess(user, std::strlen(user)) || namesLocalProcess(password, std::strlen(password)) ||
        namesLocalProcess(identifier, std::strlen(identifier))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 931, 0);
        dropSession(ctx);
        return 0;
    }
    if (!listRule(ctx, identifier)) {
        dropSession(ctx);
        return 0;
    }
    return 1;
}
