/*
** The generic stores of SET and the SHOWMODE displays around them.  A store
** reaches the option's field only through the option table (vqlssovar), so
** SET, STORE SET, SHOW and the SQL. variables agree on where a value lives;
** every store shows the old and the new value when SHOWMODE asks for it.
*/
#include <cstring>

#include "platform/nls/nls.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "state/vqlset.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"

namespace {

/* SHOWMODE words: bit 1 BEFORE, bit 2 AFTER (BOTH is 3). */
constexpr uint32_t kShowBefore = 1, kShowAfter = 2;

int showOption(ClientContext *ctx, uint32_t message, const char *name)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, message, 0);
    vqlsho(ctx, name);
    return 1;
}

} // namespace

SetOptionName vqlsetname(const SetOptionDescriptor *row)
{
    /* The table's names are lower-case ASCII. */
    SetOptionName name{};
    for (size_t i = 0; row->keyword[i] != '\0' && i + 1 < sizeof name.text; ++i) {
        char c = row->keyword[i];
        name.text[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
}

int vqlshb(ClientContext *ctx, const char *name)
{
    return (ctx->set.showMode & kShowBefore) != 0 ? showOption(ctx, 285, name) : 0;
}

int vqlsha(ClientContext *ctx, const char *name)
{
    return (ctx->set.showMode & kShowAfter) != 0 ? showOption(ctx, 284, name) : 0;
}

int vqlsetintset(ClientContext *ctx, const SetOptionDescriptor *row, uint64_t value)
{
    void *field = vqlssovar(ctx, row->identifier);
    SetFieldKind kind = row->fieldKind;
    bool fits = kind == SetFieldKind::word || kind == SetFieldKind::word64 || kind == SetFieldKind::byte ||
                kind == SetFieldKind::record; /* a record's first member is its u32 word */
    if (field == nullptr || !fits) {
        vqlieri(ctx, 2053, 1, 1, row->identifier);
        return 0;
    }
    vqlshb(ctx, row->keyword);
    if (kind == SetFieldKind::word64) {
        auto *word = static_cast<uint64_t *>(field);
        *word = value;
    } else if (kind == SetFieldKind::byte) {
        *static_cast<uint8_t *>(field) = static_cast<uint8_t>(value);
    } else {
        uint32_t word = static_cast<uint32_t>(value);
        std::memcpy(field, &word, sizeof word);
    }
    vqlsha(ctx, row->keyword);
    return 1;
}

int vqlsetchrset(ClientContext *ctx, const SetOptionDescriptor *row, const char *text)
{
    void *field = vqlssovar(ctx, row->identifier);
    SetFieldKind kind = row->fieldKind;
    if (field == nullptr || (kind != SetFieldKind::byte && kind != SetFieldKind::text) || row->fieldSize == 0) {
        vqlieri(ctx, 2054, 1, 1, row->identifier);
        return 0;
    }
    vqlshb(ctx, row->keyword);
    if (kind == SetFieldKind::byte) {
        *static_cast<char *>(field) = text[0];
    } else {
        /* Whole characters within the field, always terminated. */
        znls::nlsStrCopy(vqlstrlang(ctx), static_cast<char *>(field), row->fieldSize, text, std::strlen(text));
    }
    vqlsha(ctx, row->keyword);
    return 1;
}

int vqlsetbitset(ClientContext *ctx, const SetOptionDescriptor *row, int on, uint32_t bit)
{
    void *field = vqlssovar(ctx, row->identifier);
    if (field == nullptr || row->fieldKind != SetFieldKind::word) {
        vqlieri(ctx, 2057, 1, 1, row->identifier);
        return 0;
    }
    vqlshb(ctx, row->keyword);
    uint32_t word = 0;
    std::memcpy(&word, field, sizeof word);
    word = on == 1 ? (word | bit) : (word & ~bit);
    std::memcpy(field, &word, sizeof word);
    vqlsha(ctx, row->keyword);
    return 1;
}
