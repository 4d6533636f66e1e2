/*
** Case conversion of a text in place.  A single-byte set maps each byte
** through its case table; a multibyte set converts through a work copy with
** the character-set services and copies the result back.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

int vqlcca(ClientContext *ctx, char *text, uint32_t n, int mode)
{
    if (mode != CASE_UPPER && mode != CASE_LOWER)
        return 0;
    if (text == nullptr)
        return 0;
    const znls::Language &lang = vqlstrlang(ctx);
    if (const znls::Charset *cs = vqlstrsb(lang)) {
        const uint8_t *map = mode == CASE_UPPER ? cs->upper : cs->lower;
        for (uint32_t i = 0; i < n; ++i)
            text[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
        return 1;
    }
    auto *work = static_cast<char *>(vqlaloe(ctx, uint64_t{n} + 1));
    if (work == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        return 0;
    }
    size_t written = znls::nlsStrCase(lang, work, n, text, n,
                                      mode == CASE_UPPER ? znls::CaseMode::upper : znls::CaseMode::lower);
    /* The case maps keep every character's byte length, so the converted
    ** bytes fit exactly where they came from. */
    std::memcpy(text, work, written < n ? written : n);
    vqlfre(ctx, work);
    return 1;
}
