/*
** The SET command loop: each option word is looked up in the option table,
** its value read by the row's type bits (ON/OFF, a character, a text, a
** number with its range, or nothing for an option that reads its own), the
** value stored through the table when the row says so, and then the
** option's handler runs.  The loop stops at the first error; what was set
** before it stays set.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "state/vqlset.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"

namespace {

const KeywordEntry kOnOff[] = {{"on", 0}, {"off", 0}, {nullptr, 0}};

enum class Parse { failed, parsed, endedWell };

/* The rest of the text, trailing white space aside, is the word WINDOW. */
bool restIsWindow(ClientContext *ctx, const char *text)
{
    constexpr char kWord[] = "window";
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\n' ||
                          text[length - 1] == '\r'))
        --length;
    if (length != sizeof kWord - 1)
        return false;
    char copy[sizeof kWord];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return vqlstc(ctx, copy, kWord) == 1;
}

/* A decimal integer covering the whole word [start, end): an optional sign
** and at least one digit.  Values past the 32-bit range saturate, so that
** the range check reports them. */
bool readInteger(const char *start, const char *end, int64_t *value)
{
    const char *p = start;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end)
        return false;
    int64_t n = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        if (n <= INT64_C(0x7fffffff))
            n = n * 10 + (*p - '0');
    }
    if (n > INT64_C(0x7fffffff))
        n = INT64_C(0x80000000);
    *value = negative ? -n : n;
    return true;
}

int saturate32(int64_t n)
{
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
}

Parse parseValue(ClientContext *ctx, const SetOptionDescriptor *row, const char **position, SetParsedValue &value)
{
    const uint32_t type = row->valueType;
    const uint32_t readers = SETTYPE_ONOFF | SETTYPE_CHAR | SETTYPE_TEXT | SETTYPE_INT;
    value.kind = SetValueKind::none;
    if (type & SETTYPE_OWN)
        return Parse::parsed;
    if ((type & readers) == 0) {
        vqlieri(ctx, 2058, 1, 2, row->identifier, type);
        return Parse::failed;
    }

    if (type & SETTYPE_ONOFF) {
        uint32_t consumed = 0;
        int match = vqlkwd(ctx, *position, kOnOff, &consumed);
        if (match > 0) {
            value.kind = SetValueKind::onOff;
            value.number = match == 1 ? 1 : 0;
            *position += consumed;
            return Parse::parsed;
        }
        if ((type & (readers & ~SETTYPE_ONOFF)) == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 265, 1, vqlsetname(row).text);
            return Parse::failed;
        }
    }

    if (type & (SETTYPE_CHAR | SETTYPE_TEXT)) {
        bool isChar = (type & SETTYPE_CHAR) != 0;
        uint32_t limit = static_cast<uint32_t>(row->valueMaximum > 0 ? row->valueMaximum : 1);
        uint32_t size = isChar ? limit + 1 : limit;
        if (size > sizeof value.text)
            size = sizeof value.text;
        int ok = 0;
        const char *after = vqlstr(ctx, value.text, size, *position, &ok);
        if (!ok)
            return Parse::failed;
        value.kind = isChar ? SetValueKind::character : SetValueKind::text;
        *position = after;
        return Parse::parsed;
    }

    /* SETTYPE_INT */
    const char *start = *position;
    const char *end = vqlwfi(ctx, start);
    int64_t number = 0;
    if (!readInteger(start, end, &number)) {
        if (restIsWindow(ctx, start)) {
            ctx->windowSize = 1;
            return svqlsetat(ctx->os) ? Parse::endedWell : Parse::failed;
        }
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 268, 1, vqlsetname(row).text);
        return Parse::failed;
    }
    if (number < row->valueMinimum || number > row->valueMaximum) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 267, 4, vqlsetname(row).text, saturate32(number), row->valueMinimum,
                row->valueMaximum);
        return Parse::failed;
    }
    value.kind = SetValueKind::number;
    value.number = number;
    *position = end;
    return Parse::parsed;
}

/* The +store of a row: the value goes to its field at once. */
bool storeValue(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value)
{
    switch (value.kind) {
    case SetValueKind::onOff:
    case SetValueKind::number:
        if (!vqlsetintset(ctx, row, static_cast<uint64_t>(value.number)))
            return false;
        break;
    case SetValueKind::character:
    case SetValueKind::text:
        if (!vqlsetchrset(ctx, row, value.text))
            return false;
        break;
    case SetValueKind::none:
        return true;
    }
    if (row->identifier != SETOPT_LINESIZE)
        return true;
    const uint32_t window = ctx->windowSize;
    if (vqlsetlsz(ctx) != 0)
        return true;
    /* The line buffer could not be had for the new width: the old width
    ** stays, as does following the terminal, with a buffer fitted to it
    ** again. */
    vqlsetintput(ctx, row, value.previous);
    vqlsetlinesize(ctx, static_cast<int>(value.previous));
    ctx->windowSize = window;
    return false;
}

} // namespace

int vqlset(ClientContext *ctx, const char *text)
{
    if (text == nullptr || text[0] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 545, 0);
        return 0;
    }
    const char *position = text;
    for (;;) {
        position = vqlwsk(ctx, position);
        if (*position == '\0')
            return 1;
        uint32_t consumed = 0;
        int match = vqlssofind(ctx, position, &consumed);
        const SetOptionDescriptor *row = match > 0 ? &vqlsso_opttab[match - 1] : nullptr;
        if (row == nullptr || (row->flags & SETFLAG_SET) == 0) {
            vqlerr(ctx, "SET", "", position);
            return 0;
        }
        if (ctx->webEdition && (row->flags & SETFLAG_WEB_REFUSED) != 0) {
            vqlerr(ctx, "SET", "", position);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 852, 0);
            return 0;
        }
        if (row->identifier == SETOPT_CONSTRAINTS || row->identifier == SETOPT_ROLE ||
            row->identifier == SETOPT_TRANSACTION) {
            vqlieri(ctx, 2055, 1, 1, static_cast<uint32_t>(match));
            return 0;
        }
        position = vqlwsk(ctx, position + consumed);
        SetParsedValue value;
        value.text[0] = '\0';
        value.previous = vqlsetintget(ctx, row);
        Parse parsed = parseValue(ctx, row, &position, value);
        if (parsed == Parse::failed)
            return 0;
        if (parsed == Parse::endedWell)
            return 1;
        if ((row->valueType & SETTYPE_STORE) != 0 && !storeValue(ctx, row, value))
            return 0;
        int verdict = vqlsoh(ctx, row, value, &position);
        if (verdict != SET_CONTINUE)
            return verdict;
    }
}
