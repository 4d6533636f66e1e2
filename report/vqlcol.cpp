/*
** COLUMN: the engine that COLUMN and ATTRIBUTE share.  With no operand it
** lists the records of its kind; with a name alone it lists that record;
** with options it reads every option first, then builds a complete new
** record from the options, the LIKE source and the existing record, and
** swaps it in.  Nothing in the list changes until the whole command has been
** read and every copy made, so a failed command leaves the list as it was.
*/
#include <cstring>

#include "driver/vqlsmall.h"
#include "platform/nls/nls.h"
#include "report/vqlcol.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

/* Option codes: the row numbers of kColumnKeywords. */
enum : int {
    OPT_HEADING = 1,
    OPT_FORMAT,
    OPT_NULL,
    OPT_WIDTH,
    OPT_JUSTIFY,
    OPT_WRAPPED,
    OPT_WORD_WRAPPED,
    OPT_TRUNCATED,
    OPT_PRINT,
    OPT_NOPRINT,
    OPT_SPACE_BEFORE,
    OPT_SPACE_AFTER,
    OPT_ALIAS,
    OPT_CLEAR,
    OPT_DEFAULT,
    OPT_HELP,
    OPT_ON,
    OPT_OFF,
    OPT_UNDERLINE,
    OPT_FOLD_BEFORE,
    OPT_FOLD_AFTER,
    OPT_NEWLINE,
    OPT_HEADSEP,
    OPT_LIKE,
    OPT_OUTPUT,
    OPT_TEMPORARY,
    OPT_POSSIBLY,
    OPT_OLD_VALUE,
    OPT_NEW_VALUE,
    OPT_ENTMAP,
};

struct ColumnKeyword {
    const char *keyword;
    uint32_t minimum;
    int code;
};

constexpr ColumnKeyword kColumnKeywords[] = {
    {"heading", 3, OPT_HEADING},
    {"format", 3, OPT_FORMAT},
    {"null", 3, OPT_NULL},
    {"width", 3, OPT_WIDTH},
    {"justify", 3, OPT_JUSTIFY},
    {"wrapped", 3, OPT_WRAPPED},
    {"word_wrapped", 3, OPT_WORD_WRAPPED},
    {"truncated", 3, OPT_TRUNCATED},
    {"print", 3, OPT_PRINT},
    {"noprint", 5, OPT_NOPRINT},
    {"space_before", 7, OPT_SPACE_BEFORE},
    {"space_after", 7, OPT_SPACE_AFTER},
    {"alias", 3, OPT_ALIAS},
    {"clear", 3, OPT_CLEAR},
    {"default", 3, OPT_DEFAULT},
    {"?", 0, OPT_HELP},
    {"on", 0, OPT_ON},
    {"off", 0, OPT_OFF},
    {"underline", 3, OPT_UNDERLINE},
    {"fold_before", 6, OPT_FOLD_BEFORE},
    {"fold_after", 6, OPT_FOLD_AFTER},
    {"newline", 4, OPT_NEWLINE},
    {"headsep", 5, OPT_HEADSEP},
    {"like", 0, OPT_LIKE},
    {"output", 3, OPT_OUTPUT},
    {"temporary", 4, OPT_TEMPORARY},
    {"possibly", 4, OPT_POSSIBLY},
    {"old_value", 5, OPT_OLD_VALUE},
    {"new_value", 5, OPT_NEW_VALUE},
    {"entmap", 4, OPT_ENTMAP},
    {nullptr, 0, 0},
};

constexpr bool rowsAreCodes()
{
    for (int i = 0; kColumnKeywords[i].keyword != nullptr; ++i)
        if (kColumnKeywords[i].code != i + 1)
            return false;
    return true;
}
static_assert(rowsAreCodes(), "the row number of an option is its code");

struct JustifyKeyword {
    const char *keyword;
    uint32_t minimum;
    int16_t code;
};

constexpr JustifyKeyword kJustifyKeywords[] = {
    {"left", 1, COLFMT_JUSTIFY_LEFT},
    {"right", 1, COLFMT_JUSTIFY_RIGHT},
    {"centre", 1, COLFMT_JUSTIFY_CENTER},
    {"center", 1, COLFMT_JUSTIFY_CENTER},
    {nullptr, 0, 0},
};

/* Operand buffers, each one byte larger than the longest operand. */
constexpr uint32_t kNameSize = 513;
constexpr uint32_t kHeadingSize = 500;
constexpr uint32_t kFormatSize = 513;
constexpr uint32_t kNullSize = 512;
constexpr uint32_t kAliasSize = 513;
constexpr uint32_t kLikeSize = 513;
constexpr uint32_t kCharacterSize = 2;
/* The largest WIDTH, SPACE_BEFORE and SPACE_AFTER: the fields are 16 bits. */
constexpr uint64_t kLargestCount = 32767;

/* The operands of one command as read from its text. */
struct OptionTexts {
    char heading[kHeadingSize];
    char format[kFormatSize];
    char nullText[kNullSize];
    char alias[kAliasSize];
    char like[kLikeSize];
    char oldValue[VARIABLE_NAME_LIMIT + 1];
    char newValue[VARIABLE_NAME_LIMIT + 1];
};

/* What the options of one command ask for; each *Set flag tells that the
** option was given (a later option of the same field overrides).  The texts
** point into the command's OptionTexts, or at the program's own constants
** for its built-in settings. */
struct PendingOptions {
    const char *heading, *format, *nullText, *alias, *like, *oldValue, *newValue;
    bool headingSet, formatSet, nullSet, aliasSet, likeSet, oldValueSet, newValueSet;
    int16_t width, justify, printMode, wrapMode, spaceBefore, spaceAfter, enabled;
    bool widthSet, justifySet, printSet, wrapSet, spaceBeforeSet, spaceAfterSet, enabledSet;
    uint8_t underline, headsep;
    bool underlineSet, headsepSet;
    int8_t entmap;
    bool entmapSet;
    bool clear, startEmpty, temporary, possibly;
};

const char *commandWord(int mode)
{
    return mode == COLFMT_MODE_ATTRIBUTE ? "ATTRIBUTE" : "COLUMN";
}

/* Bytes of the decimal digits that make the whole word at p (0 when the
** word is empty or holds anything else), its value in *value. */
uint32_t digitWord(ClientContext *ctx, const char *p, uint64_t *value)
{
    const char *end = vqlwfi(ctx, p);
    size_t length = static_cast<size_t>(end - p);
    if (length == 0)
        return 0;
    size_t read = znls::nlsDigitsToInt(vqlstrlang(ctx), p, length, value);
    return read == length ? static_cast<uint32_t>(length) : 0;
}

/* WIDTH, SPACE_BEFORE, SPACE_AFTER: the next word, a whole number that fits
** the field.  Null after QU2-0047. */
const char *readCount(ClientContext *ctx, const char *p, const char *keyword, int16_t *out)
{
    p = vqlwsk(ctx, p);
    uint64_t value = 0;
    uint32_t length = digitWord(ctx, p, &value);
    if (length == 0 || value > kLargestCount) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 47, 1, keyword);
        return nullptr;
    }
    *out = static_cast<int16_t>(value);
    return p + length;
}

/* FOLD_BEFORE, FOLD_AFTER, NEWLINE: a number after them is read and ignored. */
const char *skipCount(ClientContext *ctx, const char *p)
{
    const char *word = vqlwsk(ctx, p);
    uint64_t ignored = 0;
    uint32_t length = digitWord(ctx, word, &ignored);
    return length > 0 ? word + length : p;
}

/* Step 4: reads every option into *o.  Returns 1, or 0 after the message
** that ends the command. */
int readOptions(ClientContext *ctx, const char *p, int mode, PendingOptions *o, OptionTexts *t)
{
    for (;;) {
        uint32_t used = 0;
        int code = vqlkwd(ctx, p, kColumnKeywords, &used);
        if (code < 0)
            return 1;
        if (code == 0) {
            vqlerr(ctx, commandWord(mode), "", vqlwsk(ctx, p));
            return 0;
        }
        p += used;
        int ok = 1;
        switch (code) {
        case OPT_HEADING:
            p = vqlstr(ctx, t->heading, sizeof t->heading, p, &ok);
            o->heading = t->heading;
            o->headingSet = true;
            break;
        case OPT_FORMAT:
            p = vqlstr(ctx, t->format, sizeof t->format, p, &ok);
            o->format = t->format;
            if (ok && !vqlvfm(ctx, o->format)) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 246, 1, o->format);
                return 0;
            }
            o->formatSet = true;
            break;
        case OPT_NULL:
            p = vqlstr(ctx, t->nullText, sizeof t->nullText, p, &ok);
            o->nullText = t->nullText;
            o->nullSet = true;
            break;
        case OPT_WIDTH:
            p = readCount(ctx, p, "width", &o->width);
            o->widthSet = true;
            break;
        case OPT_SPACE_BEFORE:
            p = readCount(ctx, p, "space_before", &o->spaceBefore);
            o->spaceBeforeSet = true;
            break;
        case OPT_SPACE_AFTER:
            p = readCount(ctx, p, "space_after", &o->spaceAfter);
            o->spaceAfterSet = true;
            break;
        case OPT_JUSTIFY: {
            uint32_t justifyUsed = 0;
            int row = vqlkwd(ctx, p, kJustifyKeywords, &justifyUsed);
            if (row <= 0) {
                vqlerr(ctx, "COLUMN", "JUSTIFY", vqlwsk(ctx, p));
                return 0;
            }
            o->justify = kJustifyKeywords[row - 1].code;
            o->justifySet = true;
            p += justifyUsed;
            break;
        }
        case OPT_WRAPPED:
        case OPT_WORD_WRAPPED:
        case OPT_TRUNCATED:
            o->wrapMode = code == OPT_WRAPPED ? COLFMT_WRAPPED : code == OPT_TRUNCATED ? COLFMT_TRUNCATED
                                                                                      : COLFMT_WORD_WRAPPED;
            o->wrapSet = true;
            break;
        case OPT_PRINT:
        case OPT_NOPRINT:
            o->printMode = code == OPT_PRINT ? COLFMT_PRINT : COLFMT_NOPRINT;
            o->printSet = true;
            break;
        case OPT_ALIAS:
            p = vqlstr(ctx, t->alias, sizeof t->alias, p, &ok);
            o->alias = t->alias;
            o->aliasSet = true;
            break;
        case OPT_CLEAR:
            o->clear = true;
            break;
        case OPT_DEFAULT:
            o->startEmpty = true;
            break;
        case OPT_HELP:
            vqlhlp(ctx);
            break;
        case OPT_ON:
        case OPT_OFF:
            o->enabled = code == OPT_ON ? 1 : 0;
            o->enabledSet = true;
            break;
        case OPT_UNDERLINE:
        case OPT_HEADSEP: {
            char character[kCharacterSize];
            p = vqlstr(ctx, character, sizeof character, p, &ok);
            if (code == OPT_UNDERLINE) {
                o->underline = static_cast<uint8_t>(character[0]);
                o->underlineSet = true;
            } else {
                o->headsep = static_cast<uint8_t>(character[0]);
                o->headsepSet = true;
            }
            break;
        }
        case OPT_FOLD_BEFORE:
        case OPT_NEWLINE:
            o->spaceBefore = -1;
            o->spaceBeforeSet = true;
            p = skipCount(ctx, p);
            break;
        case OPT_FOLD_AFTER:
            o->spaceAfter = -1;
            o->spaceAfterSet = true;
            p = skipCount(ctx, p);
            break;
        case OPT_LIKE:
            p = vqlstr(ctx, t->like, sizeof t->like, p, &ok);
            o->like = t->like;
            o->likeSet = true;
            break;
        case OPT_OUTPUT:
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 48, 0);
            return 0;
        case OPT_TEMPORARY:
            o->temporary = true;
            break;
        case OPT_POSSIBLY:
            o->possibly = true;
            break;
        case OPT_OLD_VALUE:
        case OPT_NEW_VALUE: {
            char *name = code == OPT_OLD_VALUE ? t->oldValue : t->newValue;
            p = vqlsym(ctx, name, p, 0);
            /* An empty name leaves the option as it was. */
            if (name[0] != '\0') {
                (code == OPT_OLD_VALUE ? o->oldValue : o->newValue) = name;
                (code == OPT_OLD_VALUE ? o->oldValueSet : o->newValueSet) = true;
            }
            break;
        }
        case OPT_ENTMAP: {
            if (ctx->webEdition && ctx->entmapLocked) {
                vqlerr(ctx, "COLUMN", "", "ENTMAP");
                return 0;
            }
            uint32_t valueUsed = 0;
            int value = vqlkwd(ctx, p, kColumnKeywords, &valueUsed);
            if (value < 0)
                break;
            if (value == 0) {
                vqlerr(ctx, "ENTMAP", "", vqlwsk(ctx, p));
                return 0;
            }
            p += valueUsed;
            if (value == OPT_ON || value == OPT_OFF) {
                o->entmap = value == OPT_ON ? COLFMT_ENTMAP_ON : COLFMT_ENTMAP_OFF;
                o->entmapSet = true;
            } else {
                vqlieri(ctx, 2540, 1, 1, static_cast<uint32_t>(value));
            }
            break;
        }
        default:
            break;
        }
        if (!ok || p == nullptr)
            return 0;
    }
}

/* Step 11: a field comes from the option given in this command, else from
** the LIKE source when that has it set, else from the base record, else it
** keeps its default.  A field is set when it differs from `unset` (null
** for the texts). */
const char *pickText(bool given, const char *option, const ColumnFormatRecord *like, const ColumnFormatRecord *base,
                     char *ColumnFormatRecord::*field)
{
    if (given)
        return option;
    if (like != nullptr && like->*field != nullptr)
        return like->*field;
    if (base != nullptr)
        return base->*field;
    return nullptr;
}

template <typename T>
T pickValue(bool given, T option, const ColumnFormatRecord *like, const ColumnFormatRecord *base,
            T ColumnFormatRecord::*field, T unset)
{
    if (given)
        return option;
    if (like != nullptr && like->*field != unset)
        return like->*field;
    if (base != nullptr)
        return base->*field;
    return unset;
}

/* Steps 9 to 12: fills the new record.  1, or 0 when a copy failed (the
** texts copied so far stay in the record, which the caller frees). */
int fillRecord(ClientContext *ctx, ColumnFormatRecord *r, const char *name, const PendingOptions &o,
               const ColumnFormatRecord *like, const ColumnFormatRecord *existing, int mode)
{
    const ColumnFormatRecord *base = o.startEmpty ? nullptr : existing;
    /* A record addressed by its alias keeps its own name. */
    const char *ownName = name;
    if (existing != nullptr && existing->alias != nullptr && vqlstc(ctx, existing->alias, name))
        ownName = existing->name;
    if (!vqlcolcpy(ctx, &r->name, ownName, mode))
        return 0;

    struct TextField {
        bool given;
        const char *option;
        char *ColumnFormatRecord::*field;
    };
    const TextField texts[] = {
        {o.aliasSet, o.alias, &ColumnFormatRecord::alias},
        {o.headingSet, o.heading, &ColumnFormatRecord::heading},
        {o.formatSet, o.format, &ColumnFormatRecord::format},
        {o.nullSet, o.nullText, &ColumnFormatRecord::nullText},
        {o.oldValueSet, o.oldValue, &ColumnFormatRecord::oldValueVariable},
        {o.newValueSet, o.newValue, &ColumnFormatRecord::newValueVariable},
    };
    for (const TextField &t : texts)
        if (!vqlcolcpy(ctx, &(r->*t.field), pickText(t.given, t.option, like, base, t.field), mode))
            return 0;

    constexpr int16_t none = 0;
    r->width = pickValue(o.widthSet, o.width, like, base, &ColumnFormatRecord::width, none);
    r->justify = pickValue(o.justifySet, o.justify, like, base, &ColumnFormatRecord::justify, none);
    r->printMode = pickValue(o.printSet, o.printMode, like, base, &ColumnFormatRecord::printMode, none);
    r->wrapMode = pickValue(o.wrapSet, o.wrapMode, like, base, &ColumnFormatRecord::wrapMode, none);
    r->spaceBefore = pickValue(o.spaceBeforeSet, o.spaceBefore, like, base, &ColumnFormatRecord::spaceBefore, none);
    r->spaceAfter = pickValue(o.spaceAfterSet, o.spaceAfter, like, base, &ColumnFormatRecord::spaceAfter, none);
    /* ON and OFF are both settings: the LIKE source's always applies. */
    r->enabled = o.enabledSet ? o.enabled : like != nullptr ? like->enabled : base != nullptr ? base->enabled : 1;
    r->underlineChar = pickValue(o.underlineSet, o.underline, like, base, &ColumnFormatRecord::underlineChar, uint8_t{0});
    r->entmap = pickValue(o.entmapSet, o.entmap, like, base, &ColumnFormatRecord::entmap, int8_t{COLFMT_ENTMAP_UNSET});
    /* The separator that was in force when the heading was given stays with
    ** it, so it comes from where the heading comes from; a HEADSEP option of
    ** this command overrides that. */
    if (o.headsepSet) {
        r->headsepChar = o.headsep;
    } else if (o.headingSet) {
        r->headsepChar = static_cast<uint8_t>(ctx->set.headSep);
    } else {
        const ColumnFormatRecord *from = like != nullptr && like->heading != nullptr ? like : base;
        r->headsepChar = from != nullptr ? from->headsepChar : 0;
    }
    r->temporary = pickValue(o.temporary, uint8_t{1}, like, base, &ColumnFormatRecord::temporary, uint8_t{0});
    r->recordFlags = mode == COLFMT_MODE_ATTRIBUTE ? COLFMT_ATTRIBUTE : 0;
    return 1;
}

/* Step 1: the records of this kind, a separator after each one that has a
** successor in the list. */
int listAll(ClientContext *ctx, int mode)
{
    if (ctx->columnFormats == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 45, 1, commandWord(mode));
        return 1;
    }
    const bool wantAttribute = mode == COLFMT_MODE_ATTRIBUTE;
    const bool htmlLines = vqlhtmout(ctx);
    for (const ColumnFormatRecord *r = ctx->columnFormats; r != nullptr; r = r->next) {
        if (((r->recordFlags & COLFMT_ATTRIBUTE) != 0) != wantAttribute)
            continue;
        vqlcolout(ctx, r);
        if (r->next == nullptr)
            continue;
        if (htmlLines) {
            vqlhtm(ctx, 5);
        } else {
            if (ctx->set.trimSpool)
                ctx->printedLength = 3;
            vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
        }
    }
    return 1;
}

/* Steps 5 to 13 for the named record, from options already read. */
int applyPending(ClientContext *ctx, const char *name, int mode, const PendingOptions *o, uint32_t passed = 0,
                 bool *added = nullptr)
{
    const ColumnFormatRecord *like = nullptr;
    if (o->likeSet) {
        like = vqlcollco(ctx, o->like, nullptr);
        if (like == nullptr && !o->possibly) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 52, 2, commandWord(mode), o->like);
            return 0;
        }
    }

    ColumnFormatRecord *predecessor = nullptr;
    ColumnFormatRecord *existing = vqlcollcoafter(ctx, name, passed, &predecessor);
    if (o->clear) {
        if (existing == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 46, 2, commandWord(mode), name);
            return 0;
        }
        vqlcoldel(ctx, existing, predecessor);
        return 1;
    }

    auto *fresh = static_cast<ColumnFormatRecord *>(vqlalo(ctx, sizeof(ColumnFormatRecord)));
    if (fresh == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 54, 1, commandWord(mode));
        return 0;
    }
    std::memset(fresh, 0, sizeof *fresh);
    if (!fillRecord(ctx, fresh, name, *o, like, existing, mode)) {
        vqlcolfre(ctx, fresh, nullptr);
        return 0;
    }
    if (existing == nullptr) {
        fresh->next = ctx->columnFormats;
        ctx->columnFormats = fresh;
        if (added != nullptr)
            *added = true;
    } else {
        vqlcolrep(ctx, existing, fresh, predecessor);
    }
    return 1;
}

} // namespace

int vqlcolx(ClientContext *ctx, const char *text, int mode)
{
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0')
        return listAll(ctx, mode);

    char name[kNameSize];
    int ok = 0;
    p = vqlstr(ctx, name, sizeof name, p, &ok);
    if (!ok)
        return 0;
    if (name[0] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 516, 2, commandWord(mode), name);
        return 0;
    }
    if (std::strcmp(name, "?") == 0) {
        vqlhlp(ctx);
        return 1;
    }

    p = vqlwsk(ctx, p);
    if (*p == '\0') {
        const ColumnFormatRecord *r = vqlcollco(ctx, name, nullptr);
        if (r != nullptr)
            vqlcolout(ctx, r);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 46, 2, commandWord(mode), name);
        return 1;
    }

    PendingOptions options{};
    OptionTexts texts{};
    if (!readOptions(ctx, p, mode, &options, &texts))
        return 0;
    return applyPending(ctx, name, mode, &options);
}

int vqlcolsetting(ClientContext *ctx, const ColumnSetting *setting, uint32_t passed, bool *added)
{
    if (added != nullptr)
        *added = false;
    PendingOptions options{};
    options.heading = setting->heading;
    options.headingSet = setting->heading != nullptr;
    options.format = setting->format;
    options.formatSet = setting->format != nullptr;
    options.wrapMode = setting->wrapMode;
    options.wrapSet = setting->wrapMode != COLFMT_WRAP_UNSET;
    return applyPending(ctx, setting->name, COLFMT_MODE_COLUMN, &options, passed, added);
}

int vqlcol(ClientContext *ctx, const char *text)
{
    return vqlcolx(ctx, text, COLFMT_MODE_COLUMN);
}
