/*
** The list of COLUMN and ATTRIBUTE records: lookup by name or alias, the
** text copies a record owns, unlinking, replacing and freeing a record, and
** the two bulk removals (every record; the TEMPORARY ones).
**
** The bulk removals unlink each record directly.  Going through the command
** text ("name" CLEAR) would find the first record that answers to the name
** or alias, which may be another one, and would never end on a name that
** does not read back as one operand.
*/
#include <cstring>

#include "report/vqlcol.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"

namespace {

const char *commandWord(int mode)
{
    return mode == COLFMT_MODE_ATTRIBUTE ? "ATTRIBUTE" : "COLUMN";
}

void freeText(ClientContext *ctx, char *text, const char *kept)
{
    if (text != nullptr && text != kept)
        vqlfre(ctx, text);
}

} // namespace

ColumnFormatRecord *vqlcollco(ClientContext *ctx, const char *name, ColumnFormatRecord **predecessor)
{
    return vqlcollcoafter(ctx, name, 0, predecessor);
}

ColumnFormatRecord *vqlcollcoafter(ClientContext *ctx, const char *name, uint32_t passed,
                                   ColumnFormatRecord **predecessor)
{
    if (predecessor != nullptr)
        *predecessor = nullptr;
    if (name == nullptr)
        return nullptr;
    ColumnFormatRecord *before = nullptr;
    ColumnFormatRecord *r = ctx->columnFormats;
    for (; passed > 0 && r != nullptr; --passed)
        before = r, r = r->next;
    for (; r != nullptr; before = r, r = r->next) {
        if (vqlstc(ctx, r->name, name) || (r->alias != nullptr && vqlstc(ctx, r->alias, name))) {
            if (predecessor != nullptr)
                *predecessor = before;
            return r;
        }
    }
    return nullptr;
}

int vqlcolfre(ClientContext *ctx, ColumnFormatRecord *record, const ColumnFormatRecord *kept)
{
    if (record == nullptr)
        return 1;
    freeText(ctx, record->name, kept != nullptr ? kept->name : nullptr);
    freeText(ctx, record->alias, kept != nullptr ? kept->alias : nullptr);
    freeText(ctx, record->heading, kept != nullptr ? kept->heading : nullptr);
    freeText(ctx, record->format, kept != nullptr ? kept->format : nullptr);
    freeText(ctx, record->nullText, kept != nullptr ? kept->nullText : nullptr);
    freeText(ctx, record->oldValueVariable, kept != nullptr ? kept->oldValueVariable : nullptr);
    freeText(ctx, record->newValueVariable, kept != nullptr ? kept->newValueVariable : nullptr);
    vqlfre(ctx, record);
    return 1;
}

void vqlcoldel(ClientContext *ctx, ColumnFormatRecord *record, ColumnFormatRecord *predecessor)
{
    if (record == nullptr)
        return;
    if (predecessor != nullptr)
        predecessor->next = record->next;
    else
        ctx->columnFormats = record->next;
    vqlcolfre(ctx, record, nullptr);
}

void vqlcolrep(ClientContext *ctx, ColumnFormatRecord *oldRecord, ColumnFormatRecord *newRecord,
               ColumnFormatRecord *predecessor)
{
    newRecord->next = oldRecord->next;
    if (predecessor != nullptr)
        predecessor->next = newRecord;
    else
        ctx->columnFormats = newRecord;
    vqlcolfre(ctx, oldRecord, newRecord);
}

int vqlcolcpy(ClientContext *ctx, char **field, const char *text, int mode)
{
    *field = nullptr;
    if (text == nullptr)
        return 1;
    size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(vqlalo(ctx, uint64_t{n} + 1));
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 55, 1, commandWord(mode));
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 56, 1, commandWord(mode));
        return 0;
    }
    std::memcpy(copy, text, n + 1);
    *field = copy;
    return 1;
}

void vqlcolclr(ClientContext *ctx)
{
    while (ctx->columnFormats != nullptr)
        vqlcoldel(ctx, ctx->columnFormats, nullptr);
}

void vqlcoltmp(ClientContext *ctx)
{
    ColumnFormatRecord *before = nullptr;
    ColumnFormatRecord *r = ctx->columnFormats;
    while (r != nullptr) {
        ColumnFormatRecord *next = r->next;
        if (r->temporary)
            vqlcoldel(ctx, r, before);
        else
            before = r;
        r = next;
    }
}
