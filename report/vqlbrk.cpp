/*
** BREAK: the break list of the text report.  The command replaces the whole
** list (PAGE, then REPORT, then the columns in the order written, then ROW)
** or, with no operand, lists it.  The list's order is the order of the break
** levels, outermost first, and the report depends on it.
*/
#include <cstdint>
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "driver/vqlsmall.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlbrk.h"
#include "vqlctx.h"

namespace {

struct BreakKeyword {
    const char *keyword;
    uint32_t minimum;
};

// The codes are positions in kBreakKeywords counted from 1, and vqlbrk takes a keyword's text from
// entry code - 1. A word added to one must go to the same place in the other.
enum : int {
    BRK_PAGE = 1,
    BRK_ROW,
    BRK_FETCH,
    BRK_REPORT,
    BRK_SKIP,
    BRK_DUPLICATES,
    BRK_NODUPLICATES,
    BRK_BY,
    BRK_ON,
    BRK_ACROSS,
    BRK_HELP,
};

constexpr BreakKeyword kBreakKeywords[] = {
    {"page", 3},   {"row", 0},          {"fetch", 0},        {"report", 0}, {"skip", 3}, {"duplicates", 3},
    {"noduplicates", 5}, {"by", 0},     {"on", 0},           {"across", 0}, {"?", 0},    {nullptr, 0},
};

constexpr uint32_t kNameSize = 100;

bool startsElement(int code) { return code == BRK_BY || code == BRK_ON || code == BRK_ACROSS; }

enum class Count { None, Whole, Malformed };

/* Reads the word at p as a SKIP or PAGE count: Whole (a decimal number that
** fits 32 bits; *end is after it), Malformed (it begins with a digit but is
** not one) or None (it does not begin with a digit). */
Count readCount(ClientContext *ctx, const char *p, uint32_t *value, const char **end)
{
    if (*p < '0' || *p > '9')
        return Count::None;
    // The whole word has to be digits: 12 is Whole, while 12a is Malformed and is not read as 12.
    const char *wordEnd = vqlwfi(ctx, p);
    uint64_t n = 0;
    for (const char *q = p; q < wordEnd; ++q) {
        if (*q < '0' || *q > '9')
            return Count::Malformed;
        n = n * 10 + static_cast<uint64_t>(*q - '0');
        // Tested after every digit, so n is at most UINT32_MAX before it is multiplied and the
        // 64-bit sum cannot wrap. 4294967295 is accepted, 4294967296 is Malformed.
        if (n > UINT32_MAX)
            return Count::Malformed;
    }
    *value = static_cast<uint32_t>(n);
    *end = wordEnd;
    return Count::Whole;
}

void setTrimmed(ClientContext *ctx, uint32_t length)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = length;
}

void list(ClientContext *ctx)
{
    // An empty list is reported as an error message, not as an empty listing.
    if (ctx->breakElements == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 15, 0);
        return;
    }
    for (const BreakElement *e = ctx->breakElements; e != nullptr; e = e->next) {
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s on %s", e == ctx->breakElements ? "break" : "         ",
               e->name != nullptr ? e->name : "");
        if (e->skipLines != 0) {
            setTrimmed(ctx, 2);
            vqlfmt(ctx, CHANNEL_OUTPUT, " ");
            vqlfmt(ctx, CHANNEL_OUTPUT, "skip %d", static_cast<int>(e->skipLines));
        }
        if (e->skipPage) {
            setTrimmed(ctx, 2);
            vqlfmt(ctx, CHANNEL_OUTPUT, " ");
            vqlfmt(ctx, CHANNEL_OUTPUT, "page ");
        }
        setTrimmed(ctx, 2);
        vqlfmt(ctx, CHANNEL_OUTPUT, " ");
        vqlfmt(ctx, CHANNEL_OUTPUT, "%sdup%s", e->duplicates ? "" : "no", "\n");
    }
    setTrimmed(ctx, 2);
    vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
}

/* The element list being built by one command. */
struct NewList {
    // Only allocated column elements are chained here. PAGE, REPORT and ROW are just noted in the
    // flags until assemble links them, so a failed command can free the chain from head.
    BreakElement *head = nullptr;
    BreakElement *tail = nullptr;
    bool row = false;
    bool report = false;
    bool page = false;
};

/* Once the old list is gone the fixed elements belong to no list until a
** command names them again; their names say whether they are in use. */
void releaseOldList(ClientContext *ctx)
{
    // The walk passes over the fixed elements without freeing them but follows their next
    // pointers, so these can be cleared only afterwards.
    vqlbrkafr(ctx, ctx->breakElements);
    ctx->breakElements = nullptr;
    for (BreakElement *fixed : {ctx->rowElement, ctx->pageElement, ctx->reportElement}) {
        fixed->name = nullptr;
        fixed->next = nullptr;
    }
}

void setOptions(BreakElement *e, uint32_t skipPage, uint32_t skipLines, uint32_t duplicates)
{
    e->skipPage = skipPage;
    e->skipLines = skipLines;
    e->duplicates = duplicates;
}

// A fixed name fills in the context's own element and any other name gets a new one. Returns 0
// only when memory runs out, with nothing added to the list.
int store(ClientContext *ctx, NewList &made, const char *name, uint32_t skipPage, uint32_t skipLines,
          uint32_t duplicates)
{
    BreakElement *fixed = nullptr;
    const char *word = nullptr;
    if (vqlstc(ctx, name, "report")) {
        fixed = ctx->reportElement;
        word = "report";
        made.report = true;
    } else if (vqlstc(ctx, name, "page")) {
        fixed = ctx->pageElement;
        word = "page";
        made.page = true;
    } else if (vqlstc(ctx, name, "row") || vqlstc(ctx, name, "fetch")) {
        fixed = ctx->rowElement;
        word = "row";
        made.row = true;
    }
    if (fixed != nullptr) {
        // The name points at a literal, which must never be freed; vqlbrkfre leaves fixed elements
        // before it gets to the name. Naming the element again in the same command replaces its
        // options and cannot put it in the list twice.
        fixed->name = const_cast<char *>(word);
        setOptions(fixed, skipPage, skipLines, duplicates);
        fixed->chainNext = nullptr;
        fixed->column = nullptr;
        fixed->held = nullptr;
        fixed->heldLength = 0;
        return 1;
    }

    size_t length = std::strlen(name);
    auto *e = static_cast<BreakElement *>(vqlalo(ctx, sizeof(BreakElement)));
    // Zeroed so that next ends the list and the column, held value and accumulators start out
    // empty.
    if (e != nullptr)
        std::memset(e, 0, sizeof *e);
    char *copy = e != nullptr ? static_cast<char *>(vqlalo(ctx, length + 1)) : nullptr;
    if (copy == nullptr) {
        // Releases the element when only the copy of its name could not be had.
        vqlfre(ctx, e);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 20, 1, name);
        return 0;
    }
    std::memcpy(copy, name, length + 1);
    e->name = copy;
    setOptions(e, skipPage, skipLines, duplicates);
    // Appending keeps the written order, which is the order of the levels. A column named twice
    // gets two elements, and vqllbr finds the first.
    if (made.tail != nullptr)
        made.tail->next = e;
    else
        made.head = e;
    made.tail = e;
    return 1;
}

/* Puts the fixed elements in their places: PAGE, REPORT, the columns, ROW. */
BreakElement *assemble(ClientContext *ctx, const NewList &made)
{
    // REPORT is put in front before PAGE, so PAGE ends up outermost. ROW, b, PAGE and a, written
    // in that order, become PAGE, b, a, ROW.
    BreakElement *head = made.head;
    if (made.row) {
        ctx->rowElement->next = nullptr;
        if (made.tail != nullptr)
            made.tail->next = ctx->rowElement;
        else
            head = ctx->rowElement;
    }
    if (made.report) {
        ctx->reportElement->next = head;
        head = ctx->reportElement;
    }
    if (made.page) {
        ctx->pageElement->next = head;
        head = ctx->pageElement;
    }
    return head;
}

} // namespace

bool vqlbrkfixed(const ClientContext *ctx, const BreakElement *element)
{
    // Told by address, not by name, so the answer holds while the elements have no name.
    return element == ctx->rowElement || element == ctx->pageElement || element == ctx->reportElement;
}

// With a null name this steps through the list: a null after gives the first element, otherwise
// the one that follows it. With a name it searches from the start and ignores after. Elements
// without a name never match.
BreakElement *vqllbr(ClientContext *ctx, const char *name, BreakElement *after)
{
    if (name == nullptr)
        return after != nullptr ? after->next : ctx->breakElements;
    for (BreakElement *e = ctx->breakElements; e != nullptr; e = e->next)
        if (e->name != nullptr && vqlstc(ctx, e->name, name))
            return e;
    return nullptr;
}

BreakElement *vqlbrkfre(ClientContext *ctx, BreakElement *element)
{
    if (element == nullptr)
        return nullptr;
    // Read before anything is freed, so that a caller can walk a list while releasing it. A fixed
    // element is stepped over and stays allocated.
    BreakElement *next = element->next;
    if (vqlbrkfixed(ctx, element))
        return next;
    vqlfre(ctx, element->name);
    // Only the array goes; the accumulators it points to are not released here.
    vqlfre(ctx, element->accumulators);
    vqlfre(ctx, element);
    return next;
}

int vqlbrkafr(ClientContext *ctx, BreakElement *first)
{
    for (BreakElement *e = first; e != nullptr;)
        e = vqlbrkfre(ctx, e);
    return 1;
}

// Each pass of the outer loop reads one element with its options and stores it; the new list is
// linked into the context only once the whole text has been read. Returns 0 on an error. Under CSV
// markup the text is not looked at and the result is 1.
int vqlbrk(ClientContext *ctx, const char *text)
{
    if (ctx->csvMarkup != 0)
        return 1;
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0') {
        list(ctx);
        return 1;
    }

    NewList made;
    bool oldReleased = false;
    bool ok = true;
    while (ok) {
        p = vqlwsk(ctx, p);
        if (*p == '\0')
            break;
        uint32_t used = 0;
        int code = vqlkwd(ctx, p, kBreakKeywords, &used);
        if (!startsElement(code)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 16, 0);
            ok = false;
            break;
        }
        const char *keyword = kBreakKeywords[code - 1].keyword;
        p = vqlwsk(ctx, p + used);
        if (*p == '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 17, 1, keyword);
            ok = false;
            break;
        }
        char name[kNameSize];
        int read = 0;
        p = vqlstr(ctx, name, sizeof name, p, &read);
        if (!read) {
            ok = false;
            break;
        }

        // Set afresh for each element, so options do not carry over to the next; without
        // DUPLICATES an element suppresses repeats.
        uint32_t skipPage = 0, skipLines = 0, duplicates = 0;
        while (ok) {
            p = vqlwsk(ctx, p);
            if (*p == '\0')
                break;
            code = vqlkwd(ctx, p, kBreakKeywords, &used);
            // p still stands at the word, so the outer loop reads it again as the start of the
            // next element.
            if (startsElement(code))
                break;
            if (code <= 0) {
                vqlerr(ctx, "BREAK", "", p);
                ok = false;
                break;
            }
            p += used;
            if (code == BRK_PAGE || code == BRK_SKIP) {
                const char *after = vqlwsk(ctx, p);
                uint32_t n = 0;
                const char *end = after;
                Count c = readCount(ctx, after, &n, &end);
                if (c == Count::Malformed) {
                    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 19, 1, kBreakKeywords[code - 1].keyword);
                    ok = false;
                    break;
                }
                // A count after PAGE is checked and passed over, but its value is not used. SKIP
                // without a number changes nothing by itself, so in SKIP PAGE it is the word PAGE,
                // read on the next pass, that sets skipPage.
                if (code == BRK_PAGE)
                    skipPage = 1;
                else if (c == Count::Whole)
                    skipLines = n;
                if (c == Count::Whole)
                    p = end;
            } else if (code == BRK_DUPLICATES) {
                duplicates = 1;
            } else if (code == BRK_NODUPLICATES) {
                duplicates = 0;
            } else if (code == BRK_HELP) {
                vqlhlp(ctx);
            }
            /* ROW, FETCH and REPORT as option words change nothing. */
        }
        if (!ok)
            break;

        // Put off until one element has been read in full, so an error in the first leaves the old
        // list as it was. It must come before store, as it would otherwise wipe the name store
        // gives a fixed element.
        if (!oldReleased) {
            releaseOldList(ctx);
            oldReleased = true;
        }
        ok = store(ctx, made, name, skipPage, skipLines, duplicates) != 0;
    }

    // An error after the first element leaves an empty list: in ON a ON b SKIP 2x, a has already
    // replaced the old list when the count is refused. The second release finds no list to free
    // and only clears the fixed elements that store had named.
    if (!ok) {
        vqlbrkafr(ctx, made.head);
        if (oldReleased)
            releaseOldList(ctx);
        return 0;
    }
    if (oldReleased)
        ctx->breakElements = assemble(ctx, made);
    return 1;
}
