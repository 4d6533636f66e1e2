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

namespace {

/* The field of a row that holds a number: a u32 word (a record's first
** member is its word), a u64 word or a byte; null for any other row. */
void *numberField(ClientContext *ctx, const SetOptionDescriptor *row)
{
    SetFieldKind kind = row->fieldKind;
    bool fits = kind == SetFieldKind::word || kind == SetFieldKind::word64 || kind == SetFieldKind::byte ||
                kind == SetFieldKind::record;
    return fits ? vqlssovar(ctx, row->identifier) : nullptr;
}

void putNumber(void *field, SetFieldKind kind, uint64_t value)
{
    if (kind == SetFieldKind::word64) {
        std::memcpy(field, &value, sizeof value);
    } else if (kind == SetFieldKind::byte) {
        *static_cast<uint8_t *>(field) = static_cast<uint8_t>(value);
    } else {
        uint32_t word = static_cast<uint32_t>(value);
        std::memcpy(field, &word, sizeof word);
    }
}

} // namespace

int vqlsetintset(ClientContext *ctx, const SetOptionDescriptor *row, uint64_t value)
{
    void *field = numberField(ctx, row);
    if (field == nullptr) {
        vqlieri(ctx, 2053, 1, 1, row->identifier);
        return 0;
    }
    vqlshb(ctx, row->keyword);
    putNumber(field, row->fieldKind, value);
    vqlsha(ctx, row->keyword);
    return 1;
}

uint64_t vqlsetintget(ClientContext *ctx, const SetOptionDescriptor *row)
{
    const void *field = numberField(ctx, row);
    if (field == nullptr)
        return 0;
    if (row->fieldKind == SetFieldKind::word64) {
        uint64_t value = 0;
        std::memcpy(&value, field, sizeof value);
        return value;
    }
    if (row->fieldKind == SetFieldKind::byte)
        return *static_cast<const uint8_t *>(field);
    uint32_t word = 0;
    std::memcpy(&word, field, sizeof word);
    return word;
}

void vqlsetintput(ClientContext *ctx, const SetOptionDescriptor *row, uint64_t value)
{
    if (void *field = numberField(ctx, row))
        putNumber(field, row->fieldKind, value);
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
