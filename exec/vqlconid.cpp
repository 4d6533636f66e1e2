/*
** Asking for what a logon text lacks: the user name (and perhaps the rest
** of a logon text) on an ordinary prompt, the password on a hidden one.
** Every buffer that may hold a password is wiped before it is freed.
*/
#include <cstring>

#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlmsgf.h"
#include "driver/vqldrvi.h"

namespace {

constexpr uint32_t kReplySize = 5000;

struct Wiped {
    ClientContext *ctx;
    char *p;
    uint32_t size;
    ~Wiped()
    {
        vqlfrewipe(ctx, p, size);
    }
};

char *zeroed(ClientContext *ctx, uint32_t size)
{
    auto *p = static_cast<char *>(vqlaloe(ctx, size));
    if (p != nullptr)
        std::memset(p, 0, size);
    return p;
}

void put(char *buffer, uint32_t size, const char *text)
{
    if (text[0] == '\0' || size == 0)
        return;
    size_t n = std::strlen(text);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

} // namespace

int vqlconid(ClientContext *ctx, char *user, uint32_t userSize, char *password, uint32_t passwordSize,
             char *identifier, uint32_t identifierSize, char *edition, uint32_t editionSize, uint32_t *modeOut)
{
    if (user == nullptr || password == nullptr || identifier == nullptr || edition == nullptr || modeOut == nullptr) {
        vqlieri(ctx, 2352, 0, 0);
        return 1;
    }
    uint32_t partSize = LOGON_PART_SIZE;
    uint32_t lineSize = (userSize > partSize ? userSize : partSize) + (passwordSize > partSize ? passwordSize : partSize) + 2;
    Wiped line{ctx, zeroed(ctx, lineSize), lineSize};
    Wiped typed{ctx, zeroed(ctx, kReplySize), kReplySize};
    uint32_t us = userSize > partSize ? userSize : partSize;
    uint32_t ps = passwordSize > partSize ? passwordSize : partSize;
    uint32_t is = identifierSize > partSize ? identifierSize : partSize;
    uint32_t es = editionSize > partSize ? editionSize : partSize;
    Wiped pu{ctx, zeroed(ctx, us), us}, pp{ctx, zeroed(ctx, ps), ps}, pi{ctx, zeroed(ctx, is), is},
        pe{ctx, zeroed(ctx, es), es};
    if (line.p == nullptr || typed.p == nullptr || pu.p == nullptr || pp.p == nullptr || pi.p == nullptr ||
        pe.p == nullptr)
        return 1;
    uint32_t mode = 0;
    bool parsedReply = false;

    if (user[0] == '\0' && password[0] == '\0') {
        const char *prompt = vqlmsgtext(ctx, FACILITY_QU2, 231);
        int read = vqlnli(ctx, prompt != nullptr ? prompt : "", line.p, kReplySize, 0);
        if (read == NLI_END)
            return 2;
        if (read == NLI_TOO_LONG) {
            /* A cut reply would be a logon attempt with a cut password:
            ** refuse it rather than send it. */
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 232, 1, 4998);
            ctx->sqlcode = 1017;
            return 1;
        }
        if (read < 0)
            return 1;
        if (!vqlconpar(ctx, line.p, pu.p, us, pp.p, ps, pi.p, is, pe.p, es, &mode))
            return 1;
        parsedReply = true;
    }

    if (!(parsedReply && (pu.p[0] == '/' || pp.p[0] != '\0'))) {
        const char *name = user[0] != '\0' ? user : pu.p;
        bool external = std::strcmp(name, "/") == 0;
        if (!external && name[0] != '\0') {
            const char *prompt = ctx->silent ? "" : vqlmsgtext(ctx, FACILITY_QU2, 234);
            if (prompt == nullptr)
                prompt = "";
            uint32_t got = 0, status = 0;
            int failed = vqlinp(ctx, typed.p, kReplySize, &got, prompt, static_cast<uint32_t>(std::strlen(prompt)),
                                INPUT_MODE_HIDDEN, nullptr, &status);
            if (failed || vqlsasinterrupted(ctx))
                return 1;
            if (got >= kReplySize)
                got = kReplySize - 1;
            typed.p[got] = '\0';
            /* the line feed the reply may carry is not part of the password */
            while (got > 0 && (typed.p[got - 1] == '\n' || typed.p[got - 1] == '\r'))
                typed.p[--got] = '\0';
        }
        if (parsedReply) {
            /* The reply was parsed already: only the password is new. */
            put(pp.p, ps, typed.p);
        } else {
            /* Build a logon text of the given name and the typed password,
            ** so the parser applies its quoting rules to both. */
            size_t n = std::strlen(name);
            size_t t = std::strlen(typed.p);
            if (n + 1 + t >= lineSize)
                return 1;
            std::memset(line.p, 0, lineSize);
            std::memcpy(line.p, name, n);
            if (t > 0) {
                line.p[n] = '/';
                std::memcpy(line.p + n + 1, typed.p, t);
            }
            uint32_t m = 0;
            if (!vqlconpar(ctx, line.p, pu.p, us, pp.p, ps, pi.p, is, pe.p, es, &m))
                return 1;
            if (m != 0)
                mode = m;
        }
    }

    put(user, userSize, pu.p);
    put(password, passwordSize, pp.p);
    put(identifier, identifierSize, pi.p);
    put(edition, editionSize, pe.p);
    if (mode != 0)
        *modeOut = mode;
    return vqlsasinterrupted(ctx);
}
