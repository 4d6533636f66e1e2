/*
** The DESCRIBE command and its name grammar: one or two parts, each bare
** (letters, digits, _ $ #) or in double quotes, then an optional database
** link after an at sign.  The server looks the name up itself: the text
** goes to it exactly as typed, and the parse only refuses what cannot be
** a name, so that the listing's heading shows what the user wrote.
*/
#include <cstring>

#include "describe/vqldes.h"
#include "describe/vqldesi.h"
#include "exec/vqlses.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlrpt.h"

namespace {

/* A walk over the name, character by character in every character set. */
struct NameWalk {
    znls::Iter it;
    bool atEnd() const { return znls::nlsIterAtEnd(it); }
    bool is(char c) const { return znls::nlsIterIsChar(it, c); }
    bool blank() const { return znls::nlsIterIsSpace(it); }
    const char *at() const { return znls::nlsIterPosition(it); }
    void next() { znls::nlsIterNext(it); }
};

/* A character a bare part may hold. */
bool bareCharacter(const NameWalk &w)
{
    return znls::nlsIterIsAlnum(w.it) || w.is('_') || w.is('$') || w.is('#');
}

int refuse(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 686, 0);
    return 4;
}

/* One part at the walk: 0 with *seen set when it held a character, or the
** parse's error result after its message. */
int readPart(ClientContext *ctx, NameWalk &w, bool *seen)
{
    if (w.is('"')) {
        w.next();
        while (!w.atEnd() && !w.is('"')) {
            *seen = true;
            w.next();
        }
        if (w.atEnd()) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 312, 2, 1, "\"");
            return 4;
        }
        w.next();
        return 0;
    }
    while (!w.atEnd() && !w.blank() && !w.is('.') && !w.is('@')) {
        if (!bareCharacter(w)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 565, 0);
            return 4;
        }
        *seen = true;
        w.next();
    }
    return 0;
}

/* A copy of [start, start + length) one byte longer, NUL-terminated. */
char *copyOf(ClientContext *ctx, const char *start, size_t length)
{
    auto *copy = static_cast<char *>(vqlaloe(ctx, uint64_t{length} + 1));
    if (copy != nullptr) {
        std::memcpy(copy, start, length);
        copy[length] = '\0';
    }
    return copy;
}

uint16_t cut16(size_t n)
{
    return static_cast<uint16_t>(n > UINT16_MAX ? UINT16_MAX : n);
}

void freeTarget(ClientContext *ctx, DescribeTarget *target)
{
    vqlfre(ctx, target->objectText);
    vqlfre(ctx, target->linkText);
    vqldessynfrelst(ctx, target);
    vqlfre(ctx, target);
}

} // namespace

int vqldesname(ClientContext *ctx, const char *text, DescribeTarget *target)
{
    const char *start = vqlwsk(ctx, text);
    NameWalk w{znls::nlsIterOpen(vqlstrlang(ctx), start, -1)};
    if (w.atEnd())
        return refuse(ctx);
    bool seen = false;
    if (readPart(ctx, w, &seen) != 0)
        return 4;
    if (!seen)
        return refuse(ctx);
    if (w.is('.')) {
        w.next();
        if (readPart(ctx, w, &seen) != 0)
            return 4;
        if (w.is('.')) {
            /* After a second dot only the end of the name may follow. */
            w.next();
            if (!w.atEnd() && !w.blank())
                return refuse(ctx);
        }
    }
    const char *link = nullptr;
    if (w.is('@')) {
        w.next();
        link = w.at();
        while (!w.atEnd() && !w.blank())
            w.next();
    }
    const char *end = w.at();
    while (!w.atEnd() && w.blank())
        w.next();
    if (!w.atEnd())
        return refuse(ctx);

    target->objectText = copyOf(ctx, start, static_cast<size_t>(end - start));
    if (target->objectText == nullptr)
        return 4;
    target->objectLength = cut16(static_cast<size_t>(end - start));
    if (link != nullptr && end > link) {
        target->linkText = copyOf(ctx, link, static_cast<size_t>(end - link));
        if (target->linkText == nullptr)
            return 4;
        target->linkLength = cut16(static_cast<size_t>(end - link));
    }
    return 0;
}

int vqldes(ClientContext *ctx, const char *text)
{
    if (!vqlsesconnected(ctx->session)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "DESCRIBE");
        return 0;
    }
    auto *target = vqlalorec<DescribeTarget>(ctx);
    if (target == nullptr)
        return 0;
    if (text == nullptr || text[0] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 686, 0);
        freeTarget(ctx, target);
        return 0;
    }
    uint16_t lineCounter = 0;
    if (vqldesname(ctx, text, target) != 0) {
        freeTarget(ctx, target);
        return 0;
    }
    HtmlMarkupState *m = ctx->markup;
    const bool html = vqlhtmout(ctx);
    if (html && m->preformatOn)
        vqlhtm(ctx, HTML_TAG_PRE);
    /* The server is given the name exactly as it was typed. */
    if (vqldesany(ctx, text, &lineCounter, 0, 0, target) == 1) {
        vqldestrim(ctx, 3);
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
    }
    if (html && !m->preformatOn && m->tableOpen) {
        vqlhtmend(ctx, HTML_TAG_TABLE);
        vqlhtmClropt(ctx, m);
        vqlhtm(ctx, HTML_TAG_P);
    } else if (html && m->preOpen) {
        vqlhtmend(ctx, HTML_TAG_PRE);
    }
    freeTarget(ctx, target);
    return 1;
}
