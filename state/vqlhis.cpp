/*
** HISTORY: the list of commands typed at the primary input, and the command
** that lists, runs, edits and deletes its entries.
**
** Lines come from the default input callback (vqlhisinp), which offers every
** complete line it reads; only lines of the primary input itself are kept,
** never those of a script or of a file a command reads (GET), and never a
** reply to ACCEPT.  A line that may hold a password is never kept: CONNECT,
** PASSWORD and COPY lines, and a statement with IDENTIFIED in it (CREATE or
** ALTER USER ... IDENTIFIED BY), also after leading blanks or the SQLPREFIX
** character; the part of such a statement recorded before that line is
** dropped with it.
**
** The read-execute loop closes the open entry before it reads a command
** line.  An entry is closed only when a line was recorded since the last
** closing, so the entry count is the number of entries in the list.
*/
#include <cstring>

#include "vqlctx.h"
#include "copy/vqlcpy.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlexec.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "foundation/svqlwrk.h"
#include "state/vqlbuf.h"
#include "state/vqlhis.h"
#include "state/vqlstate.h"

namespace {

// Upper bound on the text held by one list. Adding a line draws on it and unlinking a line gives
// the length back; a line is refused once fewer than 5001 bytes remain, however short the line is.
constexpr int64_t kByteBudget = 100000000;
// Counts the closing NUL, so a run entry supplies at most 32766 characters.
constexpr uint32_t kRunTextSize = 32767;
constexpr uint64_t kLargestEntryNumber = 100000;
constexpr const char *kEditFile = "history.buf";

// The values are the 1-based rows of kActions, since vqlhis looks a row up as kActions[action -
// 1]. Keep both in the same order when an action is added.
enum Action : int { ACTION_RUN = 1, ACTION_EDIT, ACTION_DELETE };
constexpr KeywordEntry kActions[] = {{"run", 3}, {"edit", 4}, {"delete", 3}, {nullptr, 0}};
enum Command : int { COMMAND_CLEAR = 1, COMMAND_LIST };
constexpr KeywordEntry kCommands[] = {{"clear", 5}, {"list", 4}, {nullptr, 0}};

// Both tests are needed: the setting may ask for a history while no list exists, and the callers
// go on to dereference the list.
bool historyOn(const ClientContext *ctx)
{
    return ctx->set.history != 0 && ctx->history != nullptr;
}

/* The line with its leading blanks and a SQLPREFIX character skipped. */
const char *commandStart(const ClientContext *ctx, const char *line)
{
    while (vqlstrblank(ctx, *line))
        line++;
    // Blanks are skipped again after the prefix, so with '#' as the prefix the line "  #  conn" is
    // judged from "conn" on.
    if (ctx->set.sqlPrefix != '\0' && *line == ctx->set.sqlPrefix) {
        line++;
        while (vqlstrblank(ctx, *line))
            line++;
    }
    return line;
}

// The characters that continue a word for containsWord; '_', '$' and '#' count as well, so a
// longer name that merely contains the word does not match.
bool wordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#';
}

/* The word (any case) stands in the text on its own. */
bool containsWord(const char *text, const char *word)
{
    size_t n = std::strlen(word);
    for (const char *p = text; *p != '\0'; p++) {
        // A match needs a non-word character, or the start of the text, before it and a non-word
        // character after it: "x identified by" matches, "unidentified" does not. Reading p[n]
        // stays inside the string, because n characters have already matched and the NUL is the
        // furthest it can reach.
        if (strncasecmp(p, word, n) == 0 && (p == text || !wordCharacter(p[-1])) && !wordCharacter(p[n]))
            return true;
    }
    return false;
}

/* Lines that may carry a password. */
bool holdsSecret(ClientContext *ctx, const char *line)
{
    const char *p = commandStart(ctx, line);
    if (vqllbscmp(ctx, p, "conn") || vqllbscmp(ctx, p, "pass"))
        return true;
    if (vqlcpyiscmd(ctx, p, static_cast<uint32_t>(std::strlen(p))))
        return true;
    // Unlike the commands above, this word may stand anywhere in the line, so the whole line is
    // searched and not just its start.
    return containsWord(line, "identified");
}

// Stops at the first line whose flag is 0, or at the tail when the entry is still open. A null
// line comes back as null.
HistoryEntry *lastLineOf(HistoryEntry *line)
{
    while (line != nullptr && line->moreLines && line->next != nullptr)
        line = line->next;
    return line;
}

/* The first line of entry n (1-based), or null. */
HistoryEntry *firstLineOf(HistoryList *list, uint64_t n)
{
    HistoryEntry *line = list->head;
    for (uint64_t k = 1; line != nullptr && k < n; k++) {
        line = lastLineOf(line);
        line = line != nullptr ? line->next : nullptr;
    }
    return line;
}

// Counts lines, not entries, from 1 at the head. The result is 0 for null or for a line that is
// not in the list, so an emptied list gets position 0.
uint64_t positionOf(const HistoryList *list, const HistoryEntry *line)
{
    uint64_t p = 1;
    for (const HistoryEntry *l = list->head; l != nullptr; l = l->next, p++)
        if (l == line)
            return p;
    return 0;
}

// Takes one line out and frees it. It leaves current, position, the saved pair and entryCount
// alone, so the caller must set right whichever of them the removal affects.
void unlinkLine(ClientContext *ctx, HistoryList *list, HistoryEntry *line)
{
    if (line->previous != nullptr)
        line->previous->next = line->next;
    else
        list->head = line->next;
    if (line->next != nullptr)
        line->next->previous = line->previous;
    else
        list->tail = line->previous;
    // The length has to be read here, before the text is wiped and freed below.
    list->byteBudget += static_cast<int64_t>(std::strlen(line->text));
    if (list->recordedLines > 0)
        list->recordedLines--;
    vqlfrewipe(ctx, line->text, list->textCapacity);
    vqlfre(ctx, line);
    list->modified = 1;
}

/* Drops the lines of the entry still open (those after the last closed
** line). */
void dropOpenEntry(ClientContext *ctx, HistoryList *list)
{
    // The flag of the last closed line is 0 and ends the loop, so closed entries are untouched.
    // entryCount stays as it is because an entry is counted only when it is closed.
    while (list->tail != nullptr && list->tail->moreLines)
        unlinkLine(ctx, list, list->tail);
    list->current = list->tail;
    list->position = positionOf(list, list->current);
}

// Removes all lines of entry n; the entries behind it move down by one number.
int deleteEntry(ClientContext *ctx, HistoryList *list, uint64_t n)
{
    HistoryEntry *first = firstLineOf(list, n);
    if (first == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1655, 0);
        return 0;
    }
    HistoryEntry *last = lastLineOf(first);
    // The line after the entry is noted first, because last itself is freed in the loop and its
    // next pointer can't be read afterwards. When the entry is the newest one, stop is null and
    // the loop runs to the end of the list.
    HistoryEntry *stop = last->next;
    for (HistoryEntry *line = first; line != stop;) {
        HistoryEntry *next = line->next;
        unlinkLine(ctx, list, line);
        line = next;
    }
    list->current = list->tail;
    list->position = positionOf(list, list->current);
    // The saved pair is reset too, since it may point into the lines just freed.
    list->savedCurrent = list->current;
    list->savedPosition = list->position;
    if (list->entryCount > 0)
        list->entryCount--;
    // The numbers have shifted, so the old run mark could point at a different entry.
    list->lastRunEntry = 0;
    return 1;
}

// Prints the lines through the list's own cursor: current is moved along for
// vqlhisGetCurrentRecord and put back afterwards.
void listing(ClientContext *ctx, HistoryList *list)
{
    char *text = static_cast<char *>(vqlaloe(ctx, list->textCapacity + 1));
    if (text == nullptr)
        return;
    HistoryEntry *savedCurrent = list->current;
    uint64_t savedPosition = list->position;
    uint64_t number = 1;
    bool firstOfEntry = true;
    for (HistoryEntry *line = list->head; line != nullptr; line = line->next) {
        list->current = line;
        if (vqlhisGetCurrentRecord(ctx, list, text) != HIS_OK)
            break;
        // Only the first line of an entry carries the number; the lines that follow go out under a
        // message with the text alone. The entry run last gets its own message, 1648 in place of
        // 1646.
        if (!firstOfEntry)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1647, 1, text);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, number == list->lastRunEntry ? 1648 : 1646, 2,
                    static_cast<int>(number), text);
        // A flag of 0 ends the entry, so the next line starts a new one and the number goes up
        // only here.
        firstOfEntry = line->moreLines == 0;
        if (firstOfEntry)
            number++;
    }
    list->current = savedCurrent;
    list->position = savedPosition;
    vqlfre(ctx, text);
    if (ctx->set.trimSpool)
        ctx->printedLength = 3;
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

// Runs a one-line entry that starts with '@' or '!'. A doubled character is skipped as one, so
// "@@name" and "@name" both pass "name" on.
int runShortCut(ClientContext *ctx, const char *text, char c)
{
    const char *rest = text + 1;
    if (*rest == c)
        rest++;
    if (c == '@')
        return vqlsta(ctx, rest) == 1 ? 1 : 0;
    return vqldcl(ctx, rest) == 1 ? 1 : 0;
}

// Joins the lines of entry n into one text and executes it, as a block, a shortcut or an ordinary
// command. Returns 1 on success and 0 on failure.
int runEntry(ClientContext *ctx, HistoryList *list, uint64_t n)
{
    HistoryEntry *first = firstLineOf(list, n);
    if (first == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1645, 0);
        return 0;
    }
    HistoryEntry *last = lastLineOf(first);
    list->savedCurrent = list->current;
    list->savedPosition = list->position;
    list->current = last;
    list->position = positionOf(list, last);
    // Remembered for the listing, which marks this entry until a line is added or an entry is
    // deleted.
    list->lastRunEntry = n;

    auto *text = static_cast<char *>(vqlaloe(ctx, kRunTextSize));
    if (text == nullptr)
        return 0;
    uint32_t used = 0;
    for (HistoryEntry *line = first;; line = line->next) {
        size_t n2 = std::strlen(line->text);
        // Keeps one byte for the NUL. With 32000 bytes used and a line of 1000, n2 becomes 766 and
        // used ends at 32766; further lines then add 0 bytes.
        if (used + n2 >= kRunTextSize)
            n2 = kRunTextSize - 1 - used;
        std::memcpy(text + used, line->text, n2);
        used += static_cast<uint32_t>(n2);
        if (line == last)
            break;
    }
    text[used] = '\0';
    // Only the last line feed goes. Those between the lines stay, as the block below is split at
    // them.
    if (used > 0 && text[used - 1] == '\n')
        text[--used] = '\0';

    int result;
    if (first != last) {
        // A multi-line entry is either a block, which is loaded into the buffer and executed
        // there, or a text handed to the dispatcher in one piece.
        if (vqlcmxiskavel(ctx, ctx->commandRegistry, text, used)) {
            /* The block runs as one statement from the SQL buffer. */
            if (std::strcmp(ctx->currentBufferName, ctx->sqlBufferName) != 0)
                vqlset(ctx, "BUFFER SQL");
            // Empties the working text, after the buffer switch so that it is the SQL buffer that
            // is emptied. vqlins then treats the first line as the start of a new text.
            ctx->lineCount = 0;
            ctx->bufferEnd = ctx->bufferText;
            result = 1;
            for (char *line = text; result && line != nullptr;) {
                char *end = std::strchr(line, '\n');
                if (end != nullptr)
                    *end = '\0';
                // Inserting at lineCount appends, as each success raises the count: "a\nb" goes in
                // at positions 0 and 1. The first failure ends the loop and the block is not
                // executed.
                result = vqlins(ctx, line, static_cast<int32_t>(ctx->lineCount));
                line = end != nullptr ? end + 1 : nullptr;
            }
            ctx->kavelBlock = 1;
            if (result)
                result = vqlxeqr(ctx) ? 1 : 0;
        } else {
            result = vqlcmd(ctx, text) == -1 ? 0 : 1;
        }
    } else {
        const char *start = text;
        while (vqlstrblank(ctx, *start))
            start++;
        if (*start == '@' || *start == '!')
            result = runShortCut(ctx, start, *start);
        else
            result = vqlcmd(ctx, text) == -1 ? 0 : 1;
    }
    vqlfre(ctx, text);
    return result;
}

/* Appends the edited lines as a new entry; the lines that cannot be
** recorded are left out. */
void loadEdited(ClientContext *ctx, HistoryList *list, const char *text, size_t length)
{
    bool added = false;
    size_t at = 0;
    while (at < length) {
        const char *line = text + at;
        const char *end = static_cast<const char *>(std::memchr(line, '\n', length - at));
        size_t n = end != nullptr ? static_cast<size_t>(end - line) + 1 : length - at;
        at += n;
        char work[HISTORY_TEXT_CAPACITY + 1];
        // The cut leaves room for a line feed and a NUL: at most 4999 bytes are copied, the line
        // feed makes 5000, and the NUL takes the last of the 5001 bytes of work.
        if (n >= list->textCapacity)
            n = list->textCapacity - 1;
        std::memcpy(work, line, n);
        if (n == 0 || work[n - 1] != '\n')
            work[n++] = '\n';
        work[n] = '\0';
        if (vqlhisAddRecord(ctx, list, work, static_cast<uint32_t>(n)) == HIS_OK) {
            list->recordedLines++;
            added = true;
        }
    }
    // Without a new line there is no open entry to close, and the tail may even be null.
    if (!added)
        return;
    // vqlhisAddRecord leaves each line open, so the edited lines form one entry, however many
    // commands they hold, and clearing the tail's flag closes it.
    list->tail->moreLines = 0;
    list->entryCount++;
    // The oldest entries go until the count is within the setting again.
    while (list->entryCount > ctx->set.history && list->head != nullptr)
        deleteEntry(ctx, list, 1);
}

// Writes entry n to the edit file, runs the editor on it and appends what comes back as a new
// entry. Entry n itself is not altered, though it may drop off the head if the list is then over
// its limit.
int editEntry(ClientContext *ctx, HistoryList *list, uint64_t n)
{
    HistoryEntry *first = firstLineOf(list, n);
    if (first == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1645, 0);
        return 0;
    }
    HistoryEntry *last = lastLineOf(first);
    // The size is measured first, so an entry of any length is written whole, unlike the fixed
    // text of runEntry.
    size_t size = 0;
    for (HistoryEntry *line = first;; line = line->next) {
        size += std::strlen(line->text);
        if (line == last)
            break;
    }
    auto *text = static_cast<char *>(vqlaloe(ctx, size + 1));
    if (text == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        return 0;
    }
    size_t used = 0;
    for (HistoryEntry *line = first;; line = line->next) {
        size_t k = std::strlen(line->text);
        std::memcpy(text + used, line->text, k);
        used += k;
        if (line == last)
            break;
    }
    int written = svqlwrkput(ctx, kEditFile, text, used);
    // The whole allocation is wiped before it is freed, whether or not the write succeeded.
    vqlfrewipe(ctx, text, size + 1);
    if (written != 0) {
        vqlsef(ctx);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 160, 1, kEditFile);
        return 0;
    }

    /* Through the dispatcher, so that RESTRICT refuses the editor here as it
    ** does when EDIT is typed. */
    vqlcmd(ctx, "edit history.buf");

    char *edited = nullptr;
    size_t editedLength = 0;
    // The file is read back whatever the editor did with it, so unchanged text is appended as a
    // new entry too.
    if (svqlwrkget(ctx, kEditFile, &edited, &editedLength) != 0) {
        vqlsef(ctx);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 160, 1, kEditFile);
        svqlwrkdel(ctx, kEditFile);
        return 0;
    }
    loadEdited(ctx, list, edited, editedLength);
    vqlfrewipe(ctx, edited, editedLength + 1);
    list->current = list->tail;
    list->position = positionOf(list, list->current);
    list->lastRunEntry = 0;
    return svqlwrkdel(ctx, kEditFile) == 0 ? 1 : 0;
}

/* The rest after an action word: nothing, or the same letters of its
** keyword in lower case. */
bool actionWordOk(const char *word, const KeywordEntry &row)
{
    size_t n = std::strlen(word);
    while (n > 0 && (word[n - 1] == ' ' || word[n - 1] == '\t' || word[n - 1] == '\n'))
        n--;
    // Words up to the minimum length were already matched by vqlkwd; longer ones must be a prefix
    // of the keyword. For delete, "dele" passes with n = 4, while "deletes" and "delete x" are
    // longer than the keyword and fail.
    if (n <= row.minimum)
        return true;
    return n <= std::strlen(row.keyword) && std::strncmp(word, row.keyword, n) == 0;
}

} // namespace

/* ---- The list ---------------------------------------------------------- */

int vqlhisInitialiseList(ClientContext *, HistoryList *list, uint64_t capacity)
{
    if (list == nullptr)
        return HIS_NULL;
    if (capacity == 0)
        return HIS_NO_CAPACITY;
    // Clears the pointers without freeing anything, so the list must hold no lines at this point
    // or they would be lost.
    std::memset(list, 0, sizeof *list);
    list->textCapacity = capacity;
    list->byteBudget = kByteBudget;
    return HIS_OK;
}

// Frees all lines but keeps the header. byteBudget and recordedLines are not reset here; a list
// that is to be used again goes through vqlhisInitialiseList next.
int vqlhisDeleteEntireList(ClientContext *ctx, HistoryList *list)
{
    if (ctx == nullptr || list == nullptr)
        return HIS_NULL;
    if (list->head == nullptr)
        return HIS_NO_LINE;
    for (HistoryEntry *line = list->head; line != nullptr;) {
        // Read before the line is freed.
        HistoryEntry *next = line->next;
        vqlfrewipe(ctx, line->text, list->textCapacity);
        vqlfre(ctx, line);
        line = next;
    }
    list->head = list->tail = list->current = list->savedCurrent = nullptr;
    list->entryCount = list->position = list->savedPosition = 0;
    list->modified = 1;
    return HIS_OK;
}

int vqlhisDestroyList(ClientContext *ctx, HistoryList *list)
{
    return vqlhisDeleteEntireList(ctx, list);
}

// Without a list it allocates a zeroed header; with one it empties that list and returns it. A new
// header has a capacity of 0 until vqlhisInitialiseList sets it.
HistoryList *vqlhisCreateList(ClientContext *ctx, HistoryList *list)
{
    if (list == nullptr) {
        list = static_cast<HistoryList *>(vqlaloe(ctx, sizeof(HistoryList)));
        if (list != nullptr)
            std::memset(list, 0, sizeof *list);
        return list;
    }
    int result = vqlhisDeleteEntireList(ctx, list);
    // HIS_NO_LINE only means the list was empty already, which is just as good here.
    return result == HIS_OK || result == HIS_NO_LINE ? list : nullptr;
}

// Appends a copy of the text as the new tail and makes it the current line. The entry stays open
// and uncounted until the caller closes it.
int vqlhisAddRecord(ClientContext *ctx, HistoryList *list, const char *text, uint32_t length)
{
    if (ctx == nullptr || list == nullptr)
        return HIS_NULL;
    if (list->byteBudget < static_cast<int64_t>(HISTORY_TEXT_CAPACITY + 1))
        return HIS_BUDGET;
    auto *line = static_cast<HistoryEntry *>(vqlaloe(ctx, sizeof(HistoryEntry)));
    auto *copy = static_cast<char *>(vqlaloe(ctx, list->textCapacity));
    if (line == nullptr || copy == nullptr) {
        vqlfre(ctx, line);
        vqlfre(ctx, copy);
        return HIS_NO_MEMORY;
    }
    int cut = 0;
    uint32_t copied = vqlst1cpdis(ctx, text, length, copy, static_cast<uint32_t>(list->textCapacity),
                                  static_cast<uint32_t>(list->textCapacity), &cut);
    // A line that would be shortened is refused rather than kept in part, and the partial copy is
    // wiped.
    if (cut) {
        vqlfre(ctx, line);
        vqlfrewipe(ctx, copy, list->textCapacity);
        return HIS_DOES_NOT_FIT;
    }
    list->byteBudget -= copied;
    line->text = copy;
    line->next = nullptr;
    line->previous = list->tail;
    line->moreLines = 1;
    if (list->head == nullptr) {
        list->head = line;
        list->entryCount = 0;
        list->position = 1;
    } else {
        list->tail->next = line;
        // Must come before the tail is moved: it is the position of the old tail plus one.
        list->position = positionOf(list, list->tail) + 1;
    }
    list->tail = line;
    list->current = line;
    list->savedCurrent = line;
    list->savedPosition = list->position;
    list->lastRunEntry = 0;
    list->modified = 1;
    return HIS_OK;
}

// Tells whether a line stays out of the list, either as a kind of command not worth repeating or
// because it may hold a password.
int vqlhisIsCommandExcluded(ClientContext *ctx, const char *line)
{
    static constexpr const char *kPrefixes[] = {"--", "conn", "hist", "exit", "rem", "pass"};
    const char *p = commandStart(ctx, line);
    for (const char *prefix : kPrefixes)
        if (vqllbscmp(ctx, p, prefix))
            return 1;
    return holdsSecret(ctx, line) ? 1 : 0;
}

// Turns a result code into one of two messages; codes not listed give no message.
void vqlhisRCWalker(ClientContext *ctx, int code)
{
    switch (code) {
    case HIS_NO_CAPACITY: case HIS_DOES_NOT_FIT: case HIS_NULL:
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1654, 0);
        break;
    case HIS_BUDGET: case HIS_NO_MEMORY:
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        break;
    default:
        break;
    }
}

uint64_t vqlhisGetCurrentPointer(ClientContext *, const HistoryList *list)
{
    return list != nullptr ? list->position : 0;
}

int vqlhisUpdateCurrentFlag(ClientContext *, HistoryList *list, uint8_t flag)
{
    if (list == nullptr || list->current == nullptr)
        return HIS_NO_LINE;
    list->current->moreLines = flag;
    return HIS_OK;
}

int vqlhisTrimList(ClientContext *ctx, HistoryList *list)
{
    if (list == nullptr || list->head == nullptr)
        return HIS_NOTHING;
    if (list->current == nullptr)
        return HIS_NO_LINE;
    // Removes the oldest entry by way of the command itself, so the dispatcher leads back to
    // vqlhis and deleteEntry.
    return vqlcmd(ctx, "history 1 delete") == 0 ? HIS_NOTHING : HIS_OK;
}

int vqlhisDeleteCurrentRecord(ClientContext *ctx, HistoryList *list)
{
    if (list == nullptr || list->current == nullptr)
        return HIS_NO_LINE;
    HistoryEntry *line = list->current;
    // The neighbour is picked before the line is freed: the newer one, or the older one at the
    // tail. It is null when this was the only line.
    HistoryEntry *next = line->next != nullptr ? line->next : line->previous;
    unlinkLine(ctx, list, line);
    list->current = next;
    list->position = positionOf(list, next);
    return HIS_OK;
}

// Copies the current line into the caller's buffer, which must have room for HISTORY_TEXT_CAPACITY
// + 1 bytes.
int vqlhisGetCurrentRecord(ClientContext *ctx, HistoryList *list, char *buffer)
{
    if (list == nullptr || list->current == nullptr)
        return HIS_NO_LINE;
    int cut = 0;
    const char *text = list->current->text;
    vqlst1cpdis(ctx, text, static_cast<uint32_t>(std::strlen(text)), buffer,
                static_cast<uint32_t>(HISTORY_TEXT_CAPACITY + 1), static_cast<uint32_t>(HISTORY_TEXT_CAPACITY),
                &cut);
    return cut ? HIS_DOES_NOT_FIT : HIS_OK;
}

/* ---- What the rest of the system calls --------------------------------- */

int vqlhisset(ClientContext *ctx)
{
    // A setting of 1 stands for the default of 100 entries, not for a list of one.
    if (ctx->set.history == 1)
        ctx->set.history = 100;
    HistoryList *list = vqlhisCreateList(ctx, ctx->history);
    if (list == nullptr) {
        vqlieri(ctx, 2065, 1, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1654, 0);
        return 0;
    }
    // Stored before the initialisation, so the header is owned by the context and vqlhisfreeall
    // can release it even if the next step fails.
    ctx->history = list;
    int result = vqlhisInitialiseList(ctx, list, HISTORY_TEXT_CAPACITY);
    if (result == HIS_NO_CAPACITY) {
        vqlieri(ctx, 2066, 1, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1651, 0);
        return 0;
    }
    if (result != HIS_OK) {
        vqlieri(ctx, 2068, 1, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1654, 0);
        return 0;
    }
    return 1;
}

void vqlhisclose(ClientContext *ctx)
{
    if (!historyOn(ctx))
        return;
    HistoryList *list = ctx->history;
    // Reset before the early return, since an excluded command leaves no open entry. Otherwise a
    // value of 2 would carry over and keep all later commands out.
    list->lastLineExcluded = 0;
    if (list->tail == nullptr || !list->tail->moreLines)
        return;
    list->tail->moreLines = 0;
    list->entryCount++;
    // Closing adds one entry, so removing one brings a list that was at its limit back to it.
    if (list->entryCount > ctx->set.history)
        vqlhisTrimList(ctx, list);
}

void vqlhissuspend(ClientContext *ctx, int on)
{
    if (ctx->history == nullptr)
        return;
    // A counter and not a flag, so nested calls work: after two stops and one release, recording
    // is still off. A surplus release leaves it at 0.
    if (on)
        ctx->history->suspended++;
    else if (ctx->history->suspended > 0)
        ctx->history->suspended--;
}

int vqlhisinp(ClientContext *ctx, const char *line, uint32_t length, void *file)
{
    if (!historyOn(ctx))
        return HISTORY_OFFER_DONE;
    HistoryList *list = ctx->history;
    /* Only the primary input itself is recorded: not a script, not a file a
    ** command reads, not a reply. */
    if (list->suspended || ctx->scriptDepth >= 0 || file == nullptr || file != ctx->primaryInput.file)
        return HISTORY_OFFER_DONE;
    // Takes only a complete line with at least one character before its line feed, and short
    // enough to leave room for the NUL.
    if (length < 2 || length >= list->textCapacity || line[length - 1] != '\n')
        return HISTORY_OFFER_DONE;
    /* A statement whose earlier line held a secret stays out to its end. */
    if (list->lastLineExcluded == 2 || holdsSecret(ctx, line)) {
        dropOpenEntry(ctx, list);
        list->lastLineExcluded = 2;
        return HISTORY_OFFER_EXCLUDED;
    }
    if (vqlhisIsCommandExcluded(ctx, line)) {
        // Only this line is left out. The open entry stays, and the value 1 does not affect the
        // lines that follow.
        list->lastLineExcluded = 1;
        return HISTORY_OFFER_EXCLUDED;
    }
    list->lastLineExcluded = 0;
    int code = vqlhisAddRecord(ctx, list, line, length);
    if (code != HIS_OK) {
        vqlhisRCWalker(ctx, code);
        return HISTORY_OFFER_FAILED;
    }
    list->recordedLines++;
    return HISTORY_OFFER_DONE;
}

void vqlhisinpblank(ClientContext *ctx)
{
    // The value 2 must survive a blank line, or the rest of a statement with a password would be
    // recorded again.
    if (historyOn(ctx) && ctx->history->lastLineExcluded != 2)
        ctx->history->lastLineExcluded = 1;
}

void vqlhisfreeall(ClientContext *ctx)
{
    if (ctx->history == nullptr)
        return;
    // The lines go first, as they can be reached only through the header freed next.
    vqlhisDestroyList(ctx, ctx->history);
    vqlfre(ctx, ctx->history);
    ctx->history = nullptr;
}

/* ---- The command ------------------------------------------------------- */

int vqlhis(ClientContext *ctx, const char *text)
{
    if (ctx->set.history == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1650, 0);
        return 0;
    }
    HistoryList *list = ctx->history;
    if (list == nullptr || list->head == nullptr || list->tail == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1651, 0);
        return 0;
    }
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0') {
        listing(ctx, list);
        return 1;
    }
    if (*p >= '0' && *p <= '9') {
        const char *end = vqlwfi(ctx, p);
        uint64_t n = 0;
        for (const char *d = p; d < end; d++) {
            if (*d < '0' || *d > '9') {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1655, 0);
                return 0;
            }
            // Stops accumulating above the limit so that a long number can't overflow: n is at
            // most 100000 before a step and 1000009 after it. The remaining characters are still
            // checked to be digits.
            if (n <= kLargestEntryNumber)
                n = n * 10 + static_cast<uint64_t>(*d - '0');
        }
        if (n < 1 || n > kLargestEntryNumber) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 887, 0);
            return 0;
        }
        const char *word = vqlwsk(ctx, end);
        if (*word == '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
            return 0;
        }
        uint32_t consumed = 0;
        int action = vqlkwd(ctx, word, kActions, &consumed);
        if (action <= 0 || !actionWordOk(word, kActions[action - 1])) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1655, 0);
            return 0;
        }
        // entryCount covers closed entries only, so an entry still open can't be addressed.
        if (n > list->entryCount) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1645, 0);
            return 0;
        }
        switch (action) {
        case ACTION_RUN: return runEntry(ctx, list, n);
        case ACTION_EDIT: return editEntry(ctx, list, n);
        default: return deleteEntry(ctx, list, n);
        }
    }
    uint32_t consumed = 0;
    int command = vqlkwd(ctx, p, kCommands, &consumed);
    // Nothing but blanks may follow the keyword, so "clear 3" is refused instead of emptying the
    // list.
    if (command <= 0 || *vqlwsk(ctx, p + consumed) != '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1655, 0);
        return 0;
    }
    if (command == COMMAND_LIST) {
        listing(ctx, list);
        return 1;
    }
    if (vqlhisDeleteEntireList(ctx, list) != HIS_OK)
        return 0;
    // Restores the byte budget and the counters, which the deletion leaves as they were.
    vqlhisInitialiseList(ctx, list, HISTORY_TEXT_CAPACITY);
    return 1;
}
