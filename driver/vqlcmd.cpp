/*
** The command dispatcher.  A line is copied into the scratch arena and cut
** into pieces at CMDSEP (only while the SQL buffer is current); each piece is
** copied into this nesting level's slot, loses a trailing SQLTERMINATOR, is
** looked up, tested against the RESTRICT level, substituted when its row asks
** for it and handed to the row's handler.  A handler may run command text of
** its own and so re-enter here: each level has its own slot and its own
** scratch mark, so an inner call leaves the outer piece intact.
**
** Every write into a slot is bounded by the slot's capacities: the line is
** at least twice the whole line plus two bytes (room for the CONNECT
** escapes), the work buffer takes the substitution pass's output size.
*/
#include <algorithm>
#include <cstring>

#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "driver/vqldrvi.h"

namespace {

constexpr int32_t kMinimumWork = 5000;
constexpr uint32_t kReportCopySize = 60;
constexpr uint32_t kReportColumns = 10;
constexpr uint32_t kUnknownStreakLimit = 3;
/* Each half of the CONNECT escape area: the text and the escaped text. */
constexpr uint32_t kConnectHalf = 5000;

enum class PieceEnd { Next, Stop };

bool isWhite(ClientContext *ctx, const char *p)
{
    return *p != '\0' && vqlwsk(ctx, p) != p;
}

/* Copies the text cut to 10 display columns into copy (60 bytes). */
uint32_t reportCopy(ClientContext *ctx, const char *text, char *copy, int *cut)
{
    return vqlst1cpdis(ctx, text, static_cast<uint32_t>(std::strlen(text)), copy, kReportCopySize, kReportColumns,
                       cut);
}

void countUnknown(ClientContext *ctx, uint32_t streakNumber)
{
    uint32_t before = ctx->unknownCommandStreak++;
    if (before >= kUnknownStreakLimit) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, streakNumber, 0);
        ctx->unknownCommandStreak = 0;
    }
}

/* Bytes of the character at p, at least 1 before the NUL. */
uint32_t charBytes(const znls::Language &lang, const char *p)
{
    uint32_t n = vqlstrclen(lang, p);
    return n == 0 && *p != '\0' ? 1 : n;
}

/* Trailing SQLTERMINATOR: cut it and note the cut.  Returns false when the
** piece is only white space, which runs nothing. */
bool cutTerminator(ClientContext *ctx, char *piece)
{
    const znls::Language &lang = vqlstrlang(ctx);
    char *last = nullptr;
    uint32_t lastBytes = 0;
    for (char *p = piece; *p != '\0';) {
        uint32_t n = charBytes(lang, p);
        /* A byte that is a character of its own is told by the table, as
        ** the white-space skip tells it. */
        bool white = vqlstrbyte(lang, *p) ? (lang.charset->classes[static_cast<unsigned char>(*p)] & znls::kClsSpace) != 0
                                          : isWhite(ctx, p);
        if (!white) {
            last = p;
            lastBytes = n;
        }
        p += n;
    }
    if (last == nullptr)
        return false;
    char terminator = ctx->special.sqlTerminator;
    if (terminator != '\0' && lastBytes == 1 && *last == terminator) {
        *last = '\0';
        ctx->terminatorCut = 1;
    }
    return true;
}

/* The CONNECT escape step: after the first "@", a "?" opens the connect
** options, and from there every "&" gets a backslash before it, so that the
** substitution pass (with ESCAPE set to a backslash and only honoured before
** the DEFINE character) leaves the options' "&" characters as they are.
** Returns false when the piece must be dropped. */
bool escapeConnect(ClientContext *ctx, char *commandText, uint32_t roomInLine)
{
    uint32_t length = static_cast<uint32_t>(std::strlen(commandText));
    if (length > kConnectHalf) {
        vqlcmdovrflw(ctx, commandText);
        return false;
    }
    auto *area = static_cast<char *>(vqlalo(ctx, 2 * (kConnectHalf + 1)));
    if (area == nullptr)
        return false;
    char *original = area;
    char *escaped = area + kConnectHalf + 1;
    std::memcpy(original, commandText, length + 1);

    bool seenAt = false, inOptions = false, fits = true;
    uint32_t out = 0;
    const znls::Language &lang = vqlstrlang(ctx);
    for (const char *p = original; *p != '\0' && fits;) {
        uint32_t n = charBytes(lang, p);
        if (n == 1) {
            if (*p == '@')
                seenAt = true;
            else if (*p == '?' && seenAt)
                inOptions = true;
            else if (*p == '&' && inOptions) {
                if (out + 1 > kConnectHalf) {
                    fits = false;
                    break;
                }
                escaped[out++] = '\\';
                ctx->escapeBeforeDefineOnly = 1;
            }
        }
        if (out + n > kConnectHalf) {
            fits = false;
            break;
        }
        std::memcpy(escaped + out, p, n);
        out += n;
        p += n;
    }
    escaped[out] = '\0';

    bool keep = true;
    if (!fits) {
        /* The escaped text would not fit its half of the area.  A connect
        ** text cut short could name another database: refuse it whole. */
        ctx->escapeBeforeDefineOnly = 0;
        vqlcmdovrflw(ctx, original);
        keep = false;
    } else if (ctx->escapeBeforeDefineOnly) {
        ctx->dispatch.savedEscape = ctx->special.escape;
        ctx->special.escape = '\\';
        /* The line holds twice the whole line and two bytes, so every
        ** inserted backslash has room; the bound is checked all the same. */
        if (out + 1 <= roomInLine)
            std::memcpy(commandText, escaped, out + 1);
    }
    /* The area may hold a password. */
    std::memset(area, 0, 2 * (kConnectHalf + 1));
    vqlfre(ctx, area);
    return keep;
}

void restoreConnectEscape(ClientContext *ctx)
{
    if (ctx->escapeBeforeDefineOnly == 1) {
        ctx->escapeBeforeDefineOnly = 0;
        ctx->special.escape = ctx->dispatch.savedEscape;
    }
}

/* The unknown-command rule; its result ends the call. */
int unknownCommand(ClientContext *ctx, CommandRegistry *registry, const char *commandText)
{
    if (ctx->webEdition) {
        char terminator[2] = {ctx->special.sqlTerminator, '\0'};
        vqlcmdinvcmd2(ctx, *commandText != '\0' ? commandText : terminator, 850, 851);
        return -1;
    }
    uint32_t number = 0;
    const char *rest = nullptr;
    switch (vqlcmdnumline(ctx, commandText, &number, &rest)) {
    case NumberLine::List: {
        int32_t row = -1;
        uint32_t consumed = 0;
        row = vqlcmxcme(ctx, registry, "list", &consumed);
        if (row >= 0 && !vqlcmxtst(ctx, registry, ROW_TEST_MASK, nullptr, 0, &row)) {
            vqlcmxperr(ctx, registry, row, REFUSED_KEYWORD);
            return 0;
        }
        CommandHandler list = row >= 0 ? registry->table[row].handler : vqllis;
        list(ctx, commandText);
        return 1;
    }
    case NumberLine::Replace:
        return vqlrep(ctx, number, rest) == 0 ? 0 : 1;
    case NumberLine::Unknown:
        break;
    }
    vqlcmdinvcmd(ctx, commandText);
    return -1;
}

/* Steps of one piece after it was copied into the slot's line: returns the
** result that ends the call, or 1 to go on with the next piece.  *workUsed
** keeps the most bytes of the work buffer this call has written. */
int runPiece(ClientContext *ctx, CommandRegistry *registry, LineBufferSlot *slot, bool *stop, uint32_t *workUsed)
{
    *stop = false;
    char *commandText = vqlwsk(ctx, slot->line);
    uint32_t consumed = 0;
    int32_t row = vqlcmxcme(ctx, registry, commandText, &consumed);
    if (row < 0) {
        *stop = true;
        return unknownCommand(ctx, registry, commandText);
    }

    ctx->unknownCommandStreak = 0;
    if (!vqlcmxtst(ctx, registry, ROW_TEST_MASK, commandText, static_cast<uint32_t>(std::strlen(commandText)), &row)) {
        vqlcmxperr(ctx, registry, row, REFUSED_KEYWORD);
        *stop = true;
        return 0;
    }
    const CommandEntry &entry = registry->table[row];

    /* "/" and RUN run the buffer: its first command must be allowed too. */
    if (std::strcmp(entry.keyword, "/") == 0 || std::strcmp(entry.keyword, "run") == 0) {
        if (ctx->bufferText != nullptr && ctx->lineCount > 0 && ctx->bufferEnd > ctx->bufferText) {
            int32_t bufferRow = -1;
            auto used = static_cast<uint32_t>(ctx->bufferEnd - ctx->bufferText);
            if (!vqlcmxtst(ctx, registry, ROW_TEST_MASK, ctx->bufferText, used, &bufferRow)) {
                vqlcmxperr(ctx, registry, bufferRow, REFUSED_KEYWORD);
                *stop = true;
                return 0;
            }
        }
    }

    ctx->createPending = (entry.flags & CommandFlag::GenericCreate) ? 1 : 0;

    bool isConnect = std::strcmp(entry.keyword, "connect") == 0;
    if (isConnect) {
        uint32_t room = slot->lineCapacity - static_cast<uint32_t>(commandText - slot->line);
        if (!escapeConnect(ctx, commandText, room))
            return 1;
    }

    const char *text = commandText;
    bool substituted = false;
    if (entry.flags & CommandFlag::Substitute) {
        uint32_t emptyOk = 0, aborted = 0;
        auto length = static_cast<int32_t>(std::strlen(commandText));
        int32_t result = vqlpp(ctx, commandText, length, slot->work, static_cast<int32_t>(slot->workCapacity) - 1,
                               &emptyOk, &aborted);
        if (isConnect)
            restoreConnectEscape(ctx);
        if (aborted)
            return 1;
        if (result == 0) {
            if (!emptyOk)
                vqlcmdovrflw(ctx, commandText);
            return 1;
        }
        uint32_t written = result < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(result))
                                      : static_cast<uint32_t>(result);
        if (written >= slot->workCapacity)
            written = slot->workCapacity - 1;
        slot->work[written] = '\0';
        if (written + 1 > *workUsed)
            *workUsed = written + 1;
        text = slot->work;
        substituted = true;
    } else if (isConnect) {
        restoreConnectEscape(ctx);
    }

    const char *argument;
    if (entry.flags & CommandFlag::WholeText) {
        argument = substituted ? slot->work : slot->line;
    } else {
        /* The count was taken before the pass; a pass that shortened the text
        ** cannot carry the argument past its end. */
        size_t available = std::strlen(text);
        argument = text + (consumed < available ? consumed : available);
        if ((entry.flags & CommandFlag::SkipOneBlank) && isWhite(ctx, argument))
            ++argument;
        else
            argument = vqlwsk(ctx, argument);
    }

    std::strncpy(ctx->commandName, entry.keyword, COMMAND_NAME_SIZE - 1);
    ctx->commandName[COMMAND_NAME_SIZE - 1] = '\0';

    if (!ctx->libraryInstance && !svqlflush(ctx))
        vqlsef(ctx);

    entry.handler(ctx, argument);
    return 1;
}

} // namespace

LineBufferSlot *vqlcmdapshlbf(ClientContext *ctx, int32_t size)
{
    if (ctx->lineBufferDepth >= DISPATCH_LEVELS) {
        ++ctx->lineBufferDepth;
        return nullptr;
    }
    if (size < 1)
        size = 1;
    LineBufferSlot *slot = &ctx->lineBufferSlots[ctx->lineBufferDepth];
    ++ctx->lineBufferDepth;
    if (slot->lineCapacity >= static_cast<uint32_t>(size))
        return slot;

    /* The old buffers may hold a password. */
    if (slot->line != nullptr)
        std::memset(slot->line, 0, slot->lineCapacity);
    if (slot->work != nullptr)
        std::memset(slot->work, 0, slot->workCapacity);
    vqlfre(ctx, slot->line);
    vqlfre(ctx, slot->work);
    *slot = LineBufferSlot{};

    int64_t work = int64_t{size} + size / 10;
    if (work < kMinimumWork)
        work = kMinimumWork;
    if (work > INT32_MAX)
        return nullptr;
    slot->line = static_cast<char *>(vqlaloe(ctx, static_cast<uint64_t>(size)));
    slot->work = slot->line != nullptr ? static_cast<char *>(vqlaloe(ctx, static_cast<uint64_t>(work))) : nullptr;
    if (slot->line == nullptr || slot->work == nullptr) {
        vqlfre(ctx, slot->line);
        vqlfre(ctx, slot->work);
        *slot = LineBufferSlot{};
        return nullptr;
    }
    slot->lineCapacity = static_cast<uint32_t>(size);
    slot->workCapacity = static_cast<uint32_t>(work);
    return slot;
}

void vqlcmdpoplbf(ClientContext *ctx)
{
    if (static_cast<int32_t>(ctx->lineBufferDepth) <= 0) {
        vqlieri(ctx, 2010, 1, 1, ctx->lineBufferDepth);
        return;
    }
    --ctx->lineBufferDepth;
}

int vqlcmd(ClientContext *ctx, const char *line)
{
    if (line == nullptr)
        line = "";
    CommandRegistry *registry = ctx->commandRegistry;
    char *mark = vqlqmp(ctx);
    size_t lineLength = std::strlen(line);

    /* Twice the line and two bytes, checked: a line too long for the sum is
    ** as much out of reach as one too deep. */
    int64_t slotSize = 2 * static_cast<int64_t>(lineLength) + 2;
    LineBufferSlot *slot = slotSize <= INT32_MAX ? vqlcmdapshlbf(ctx, static_cast<int32_t>(slotSize)) : nullptr;
    if (slotSize > INT32_MAX)
        ++ctx->lineBufferDepth; /* the pop below takes it back */
    char *copy = nullptr;
    uint32_t workUsed = 0;
    /* A CONNECT or PASSWORD line leaves a password in the copy and the slot:
    ** none of them keeps the line after the call. */
    auto finish = [&](int result) {
        if (copy != nullptr)
            std::memset(copy, 0, lineLength + 1);
        if (slot != nullptr) {
            std::memset(slot->line, 0, std::min<uint64_t>(slot->lineCapacity, static_cast<uint64_t>(slotSize)));
            std::memset(slot->work, 0, std::min(slot->workCapacity, workUsed));
        }
        vqlqmd(ctx, mark);
        vqlcmdpoplbf(ctx);
        return result;
    };
    if (slot == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 359, 0);
        return finish(0);
    }
    if (registry == nullptr) {
        vqlcmxperr(ctx, registry, -1, REFUSED_KEYWORD);
        return finish(0);
    }

    copy = lineLength < INT32_MAX ? static_cast<char *>(vqlqma(ctx, static_cast<int32_t>(lineLength + 1))) : nullptr;
    if (copy == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 38, 1, static_cast<int>(lineLength > INT32_MAX ? INT32_MAX : lineLength));
        return finish(0);
    }
    std::memcpy(copy, line, lineLength + 1);

    char *rest = copy;
    char *end = copy + lineLength;
    for (;;) {
        ctx->escapeBeforeDefineOnly = 0;

        char *pieceEnd = end;
        char separator = ctx->special.cmdSep;
        if (separator != '\0' && std::strcmp(ctx->currentBufferName, ctx->sqlBufferName) == 0) {
            char *found = vqlst1chr(ctx, rest, -1, separator);
            if (found != nullptr)
                pieceEnd = found;
        }
        auto pieceLength = static_cast<uint32_t>(pieceEnd - rest);
        /* The slot's line holds at least twice the whole line. */
        std::memcpy(slot->line, rest, pieceLength);
        slot->line[pieceLength] = '\0';
        ctx->terminatorCut = 0;

        bool run = cutTerminator(ctx, slot->line);
        if (run) {
            bool stop = false;
            int result = runPiece(ctx, registry, slot, &stop, &workUsed);
            if (stop)
                return finish(result);
        }

        if (vqlsasinterrupted(ctx))
            return finish(1);
        if (pieceEnd >= end)
            break;
        rest = pieceEnd + 1;
        if (rest >= end)
            break;
    }
    return finish(1);
}

NumberLine vqlcmdnumline(ClientContext *ctx, const char *text, uint32_t *number, const char **rest)
{
    uint32_t value = 0;
    uint32_t read = vqlgnm(ctx, text, &value);
    if (read == 0)
        return *vqlwsk(ctx, text) == '\0' ? NumberLine::List : NumberLine::Unknown;
    const char *after = text + read;
    if (*vqlwsk(ctx, after) == '\0')
        return NumberLine::List;
    if (isWhite(ctx, after)) {
        *number = value;
        *rest = after + vqlstrclen(vqlstrlang(ctx), after);
        return NumberLine::Replace;
    }
    return NumberLine::Unknown;
}

void vqlcmdinvcmd(ClientContext *ctx, const char *text)
{
    char copy[kReportCopySize];
    int cut = 0;
    uint32_t n = reportCopy(ctx, text, copy, &cut);
    if (cut)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 734, 1, copy);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 42, 4, "", static_cast<int>(n), copy, "");
    countUnknown(ctx, 44);
}

void vqlcmdinvcmd2(ClientContext *ctx, const char *text, uint32_t shortNumber, uint32_t cutNumber)
{
    char copy[kReportCopySize];
    int cut = 0;
    reportCopy(ctx, text, copy, &cut);
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, cut ? cutNumber : shortNumber, 1, copy);
    countUnknown(ctx, 860);
}

void vqlcmdovrflw(ClientContext *ctx, const char *text)
{
    char copy[kReportCopySize];
    int cut = 0;
    uint32_t n = reportCopy(ctx, text, copy, &cut);
    if (cut)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 736, 1, copy);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 39, 4, "", static_cast<int>(n), copy, "");
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 41, 0);
}
