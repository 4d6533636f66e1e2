/*
** The listing of one COLUMN or ATTRIBUTE record: the kind, name and ON/OFF
** first, then one line for each text that is set, then one line of the
** numeric and mode settings.  Each piece is formatted into a local buffer
** first so that, with TRIMSPOOL on, the spooled line can be cut at the
** length of its text.
*/
#include <cstdarg>
#include <cstdio>

#include "report/vqlcol.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlstr.h"

namespace {

/* The longest piece: a 512-byte text with its label. */
constexpr size_t kPieceSize = 1100;

void piece(ClientContext *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a fixed buffer and sends the result to the output channel. Text beyond the buffer
// is cut rather than overrun, and a formatting error drops the piece silently.
void piece(ClientContext *ctx, const char *format, ...)
{
    char text[kPieceSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length the whole text would have needed, so a cut text must be
    // clamped: a result of 1500 gives 1099, the characters really stored before the terminator.
    size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    if (ctx->set.trimSpool) {
        // The closing newline is not counted as content: "FORMAT   A15\n" has 13 characters and
        // sets printedLength to 12.
        size_t content = length > 0 && text[length - 1] == '\n' ? length - 1 : length;
        ctx->printedLength = static_cast<uint32_t>(content);
    }
    // Passed as an argument, not as the format, because a heading or null text may itself contain
    // a percent sign.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s", text);
}

void htmlBreak(ClientContext *ctx)
{
    if (vqlhtmout(ctx))
        vqlhtm(ctx, 5);
}

const char *onOff(int value)
{
    return value ? "ON" : "OFF";
}

} // namespace

int vqlcolout(ClientContext *ctx, const ColumnFormatRecord *r)
{
    if (r->recordFlags & COLFMT_ATTRIBUTE)
        piece(ctx, "ATTRIBUTE %s %s%s", r->name, onOff(r->enabled), "\n");
    else
        piece(ctx, "COLUMN   %s %s%s", r->name, onOff(r->enabled), "\n");

    // OFF is a setting too and is listed; only UNSET stays silent.
    if (r->entmap != COLFMT_ENTMAP_UNSET) {
        piece(ctx, "%s   %s\n", "ENTMAP", onOff(r->entmap == COLFMT_ENTMAP_ON));
        htmlBreak(ctx);
    }
    if (r->alias != nullptr)
        piece(ctx, "ALIAS    %s%s", r->alias, "\n");
    if (r->heading != nullptr) {
        // The line is left open here; both branches below end it.
        piece(ctx, "HEADING  '%s'", r->heading);
        const char separator = static_cast<char>(r->headsepChar);
        // The separator is shown only when the heading uses it: APP|ROOT with '|' lists HEADING
        // 'APP|ROOT' headsep '|'. The precision of 1 is needed because the local char has no
        // terminator.
        if (separator != '\0' && vqlst1chr(ctx, r->heading, -1, separator) != nullptr) {
            piece(ctx, "%cheadsep '%.*s'%s", ' ', 1, &separator, "\n");
        } else {
            piece(ctx, "%s", "\n");
            htmlBreak(ctx);
        }
    }
    if (r->format != nullptr)
        piece(ctx, "FORMAT   %s%s", r->format, "\n");
    if (r->nullText != nullptr)
        piece(ctx, "NULL     '%s'%s", r->nullText, "\n");
    if (r->oldValueVariable != nullptr)
        piece(ctx, "OLD_VALUE %s%s", r->oldValueVariable, "\n");
    if (r->newValueVariable != nullptr)
        piece(ctx, "NEW_VALUE %s%s", r->newValueVariable, "\n");

    // Indexed by the COLFMT_JUSTIFY_* and COLFMT_WRAP* values, so the order must follow those
    // enums.
    static constexpr const char *kJustify[] = {"default", "left", "right", "center"};
    static constexpr const char *kWrap[] = {"", "wrap", "truncate", "word_wrap"};
    // Set once a setting has been written on the shared last line.
    bool any = false;
    if (r->width > 0) {
        piece(ctx, "WIDTH %d ", r->width);
        any = true;
    }
    if (r->spaceBefore != 0) {
        // The sign picks the word and the size is printed positive: 2 gives SPACE_BEFORE 2, -1
        // gives FOLD_BEFORE 1.
        piece(ctx, "%s_BEFORE %d ", r->spaceBefore > 0 ? "SPACE" : "FOLD", r->spaceBefore > 0 ? r->spaceBefore : -r->spaceBefore);
        any = true;
    }
    if (r->spaceAfter != 0) {
        piece(ctx, "%s_AFTER %d ", r->spaceAfter > 0 ? "SPACE" : "FOLD", r->spaceAfter > 0 ? r->spaceAfter : -r->spaceAfter);
        any = true;
    }
    // The upper bound keeps the index inside kJustify; 0, the default, is not listed.
    if (r->justify > 0 && r->justify <= COLFMT_JUSTIFY_CENTER) {
        piece(ctx, "JUSTIFY %s ", kJustify[r->justify]);
        any = true;
    }
    if (r->wrapMode > 0 && r->wrapMode <= COLFMT_WORD_WRAPPED) {
        piece(ctx, "%s ", kWrap[r->wrapMode]);
        any = true;
    }
    if (r->printMode == COLFMT_PRINT || r->printMode == COLFMT_NOPRINT) {
        piece(ctx, "%sPRINT ", r->printMode == COLFMT_PRINT ? "" : "NO");
        any = true;
    }
    if (r->underlineChar != 0) {
        const char underline = static_cast<char>(r->underlineChar);
        piece(ctx, "underline '%.*s'no", 1, &underline);
        any = true;
    }
    // With no such setting the line was never begun, so no empty line is written.
    if (any) {
        if (ctx->set.trimSpool)
            ctx->printedLength = 3;
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s", "\n");
        htmlBreak(ctx);
    }
    return 1;
}
