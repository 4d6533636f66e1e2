/*
** The query report driver.  Statement execution calls vqlqry once a query
** has been executed, described and defined; the driver begins the report
** (the page position, the break chain in BREAK order), fetches the first
** row, opens the HTML wrapper, runs the row loop (break check, compute
** accumulation, the row through vqldet, the next fetch), prints the end of
** the report also for a query without rows, and releases what lived for
** the query.  Every failure has been reported where it happened, so the
** driver always answers 1.
*/
#include <cstdio>
#include <cstring>
#include <new>

#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlbrk.h"
#include "report/vqlcol.h"
#include "report/vqlqry.h"
#include "report/vqlrepi.h"
#include "vqlos.h"
#include "driver/vqldrvi.h"

namespace {

constexpr int kTagPre = 4;
constexpr int kTagTable = 10;
constexpr int kTagParagraph = 13;

void clearOpenFlags(HtmlMarkupState *m)
{
    m->cellOpen = 0;
    m->rowOpen = 0;
    m->headerCellOpen = 0;
    m->tableOpen = 0;
}

bool inChain(const BreakElement *chain, const BreakElement *e)
{
    for (const BreakElement *b = chain; b != nullptr; b = b->chainNext)
        if (b == e)
            return true;
    return false;
}

void openHtml(ClientContext *ctx, StatementContext *statement)
{
    if (vqlrepTraceOnly(ctx) || statement->rowsFetched == 0 || !vqlhtmout(ctx))
        return;
    HtmlMarkupState *m = ctx->markup;
    if (m->preformatOn) {
        if (!m->preOpen)
            vqlhtm(ctx, kTagPre);
        return;
    }
    if (!m->tableOpen && (!vqlrepTitleOn(ctx->ttitle) || m->titleTable)) {
        m->htmlHeadingsDue = 1;
        if (m->titleTable)
            m->htmlHeadingsDue = 0;
        else
            vqlhtm(ctx, kTagParagraph);
        vqlhtm(ctx, kTagTable);
    }
}

void closeHtml(ClientContext *ctx)
{
    if (vqlrepTraceOnly(ctx) || !vqlhtmout(ctx))
        return;
    HtmlMarkupState *m = ctx->markup;
    if (m->preformatOn && m->preOpen) {
        vqlhtmend(ctx, kTagPre);
    } else if (m->tableOpen) {
        vqlhtmend(ctx, kTagTable);
        vqlhtm(ctx, kTagParagraph);
        clearOpenFlags(m);
        m->htmlHeadingsDue = 1;
    }
}

/* The column a COMPUTE's OF name denotes for this query; null when none
** or when two answer to it (reported). */
SelectColumn *computeColumn(ClientContext *ctx, const ComputeRecord *r, StatementContext *statement)
{
    SelectColumn *second = nullptr;
    SelectColumn *c = vqlqrbitmloc(ctx, r->ofName, &second, statement->selectList);
    if (c != nullptr && second != nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 260, 1, c->name);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 261, 2, c->qualifiedName, second->qualifiedName);
        return nullptr;
    }
    return c;
}

/* Binds every COMPUTE record to its BREAK element and select column, makes
** the accumulators (the list runs in reverse COMPUTE order) and gives each
** element the array of its own. */
int bindComputes(ClientContext *ctx, StatementContext *statement)
{
    ctx->computeAccumulators = nullptr;
    for (ComputeRecord *r = ctx->computeRecords; r != nullptr; r = r->next) {
        r->element = nullptr;
        BreakElement *e = vqllbr(ctx, r->onName, nullptr);
        if (e == nullptr)
            continue;
        SelectColumn *c = computeColumn(ctx, r, statement);
        if (c == nullptr)
            continue;
        r->element = e;
        ComputeAccumulator *a = vqlqrbccbalo(ctx, r, c->displayType);
        if (a == nullptr)
            return 0;
        a->compute = r;
        a->column = c;
        a->onPage = e == ctx->pageElement ? 1 : 0;
        a->next = ctx->computeAccumulators;
        ctx->computeAccumulators = a;
        e->accumulatorCount += 1;
    }
    for (BreakElement *e = ctx->breakElements; e != nullptr; e = e->next) {
        vqlfre(ctx, e->accumulators);
        e->accumulators = nullptr;
        if (e->accumulatorCount == 0)
            continue;
        e->accumulators =
            static_cast<ComputeAccumulator **>(vqlalo(ctx, uint64_t{e->accumulatorCount} * sizeof(ComputeAccumulator *)));
        if (e->accumulators == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 262, 0);
            return 0;
        }
        uint32_t n = 0;
        for (ComputeAccumulator *a = ctx->computeAccumulators; a != nullptr && n < e->accumulatorCount; a = a->next)
            if (a->compute->element == e)
                e->accumulators[n++] = a;
    }
    return 1;
}

} // namespace

int vqlqry(ClientContext *ctx, StatementContext *statement)
{
    if (vqlqrb(ctx, statement)) {
        ctx->pendingSkipLines = 0;
        ctx->headingsDue = ctx->csvMarkup ? 1 : 0;
        const int firstFailed = vqlfet(ctx, statement) == 0 ? 1 : 0;
        openHtml(ctx, statement);
        if (svqlqry(ctx->os, statement, firstFailed) == 0)
            vqlgra(ctx, statement);
        closeHtml(ctx);
    }
    vqlqre(ctx, statement);
    return 1;
}

int vqlqrb(ClientContext *ctx, StatementContext *statement)
{
    ctx->reportState = REPORT_RUNNING | REPORT_FIRST_ROW;
    statement->fetchState &= static_cast<uint16_t>(~(FETCH_LAST_BATCH | FETCH_END));
    if (!ctx->set.embedded) {
        ctx->set.pageNumber = 0;
        ctx->continuePage = 0;
        ctx->linesLeft = ctx->set.pageSize != 0 ? -1 : 0;
        ctx->htmlRowsLeft = ctx->linesLeft;
    } else {
        ctx->continuePage = 1;
    }

    /* The chain in BREAK order.  An element is appended once only: a select
    ** column named like the ROW element puts ROW in the old chain, and ROW
    ** last in the BREAK list would otherwise be appended a second time,
    ** making the chain a loop. */
    BreakElement *old = statement->breakChain;
    BreakElement *head = nullptr, *tail = nullptr;
    auto append = [&](BreakElement *e) {
        e->chainNext = nullptr;
        if (tail == nullptr)
            head = e;
        else
            tail->chainNext = e;
        tail = e;
    };
    BreakElement *last = nullptr;
    for (BreakElement *e = ctx->breakElements; e != nullptr; e = e->next) {
        e->accumulatorCount = 0;
        last = e;
        if (!inChain(old, e))
            continue;
        BreakElement **link = &old;
        while (*link != e)
            link = &(*link)->chainNext;
        *link = e->chainNext;
        append(e);
    }
    if (last != nullptr && last == ctx->rowElement && !inChain(head, last))
        append(last);
    statement->breakChain = head;

    /* Each element that compares values holds the previous row's value. */
    for (BreakElement *e = head; e != nullptr; e = e->chainNext) {
        if (e->column == nullptr)
            continue;
        const SelectColumn *c = e->column;
        const uint32_t size = (c->rowSize > c->valueWidth ? c->rowSize : c->valueWidth) + 1;
        vqlfre(ctx, e->held);
        e->held = static_cast<char *>(vqlaloe(ctx, size));
        if (e->held == nullptr) {
            e->heldSize = 0;
            return 0;
        }
        e->heldSize = size;
        e->heldLength = 0xFFFFFFFFu;
    }

    if (!bindComputes(ctx, statement))
        return 0;
    return 1;
}

SelectColumn *vqlqrbitmloc(ClientContext *ctx, const char *name, SelectColumn **second, SelectColumn *columns)
{
    *second = nullptr;
    if (columns == nullptr || name == nullptr)
        return nullptr;
    SelectColumn *found = nullptr;
    for (SelectColumn *c = columns; c != nullptr; c = c->next) {
        /* The key text is a point and the name, ".name"; a name matches
        ** that text followed by a point and the name, or the name alone. */
        bool match = vqlstc(ctx, name, c->name) == 1;
        if (!match) {
            size_t keyLength = std::strlen(c->qualifiedName);
            size_t total = keyLength + 1 + std::strlen(c->name) + 1;
            auto *joined = static_cast<char *>(vqlalo(ctx, total));
            if (joined != nullptr) {
                std::snprintf(joined, total, "%s.%s", c->qualifiedName, c->name);
                match = vqlstc(ctx, name, joined) == 1;
                vqlfre(ctx, joined);
            }
        }
        if (!match)
            continue;
        if (found != nullptr) {
            *second = found;
            return c;
        }
        found = c;
    }
    return found;
}

ComputeAccumulator *vqlqrbccbalo(ClientContext *ctx, ComputeRecord *record, uint16_t readType)
{
    auto *a = static_cast<ComputeAccumulator *>(vqlalo(ctx, sizeof(ComputeAccumulator)));
    if (a == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 263, 2, record->ofName, record->onName);
        return nullptr;
    }
    a = new (a) ComputeAccumulator{};
    switch (readType) {
    case DISPLAY_NUMBER:
        a->kind = ACCUM_NUMBER;
        break;
    case DISPLAY_FLOAT:
        a->kind = ACCUM_FLOAT;
        break;
    case DISPLAY_DOUBLE:
        a->kind = ACCUM_DOUBLE;
        break;
    case DISPLAY_TEXT:
        a->kind = ACCUM_TEXT;
        a->minimumText = static_cast<char *>(vqlalo(ctx, ACCUM_TEXT_SIZE));
        a->maximumText = static_cast<char *>(vqlalo(ctx, ACCUM_TEXT_SIZE));
        if (a->minimumText == nullptr || a->maximumText == nullptr) {
            vqlfre(ctx, a->minimumText);
            vqlfre(ctx, a->maximumText);
            vqlfre(ctx, a);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 263, 2, record->ofName, record->onName);
            return nullptr;
        }
        break;
    default:
        a->kind = ACCUM_OTHER;
        break;
    }
    vqlcalrst(ctx, a);
    return a;
}

int svqlqry(OsContext *os, StatementContext *statement, int firstFetchFailed)
{
    ClientContext *ctx = os->context;
    if ((statement->fetchState & FETCH_END) || vqlsasinterrupted(ctx))
        return firstFetchFailed;
    if (firstFetchFailed)
        return 1;
    /* The rows of one fetch are printed together; their flush is paid
    ** before the next fetch waits for the server. */
    const uint8_t held = vqlfmthold(ctx);
    int result = 0;
    for (;;) {
        /* CSV rows are values only: BREAK and COMPUTE settings made before
        ** CSV ON print no summaries, SKIP lines or page starts into them. */
        if (ctx->csvMarkup)
            ctx->reportState &= static_cast<uint8_t>(~REPORT_FIRST_ROW);
        else if (!vqlbre(ctx, statement) || !vqlcal(ctx, 0)) {
            result = 1;
            break;
        }
        if (!vqldet(ctx, statement) || !vqlfet(ctx, statement)) {
            result = 1;
            break;
        }
        if ((statement->fetchState & FETCH_END) || vqlsasinterrupted(ctx))
            break;
    }
    vqlfmtrelease(ctx, held);
    return result;
}

int vqlgra(ClientContext *ctx, StatementContext *statement)
{
    if (ctx->csvMarkup)
        return 1;
    BreakElement *first = ctx->breakElements;
    if (first != nullptr && first == ctx->pageElement)
        first = first->next;
    if (first != nullptr) {
        if (inChain(statement->breakChain, ctx->reportElement)) {
            vqlbre(ctx, statement);
        } else if (first == ctx->reportElement) {
            ctx->reportState &= static_cast<uint8_t>(~REPORT_FIRST_ROW);
            BreakElement *chain = statement->breakChain;
            first->chainNext = chain;
            statement->breakChain = first;
            vqlbre(ctx, statement);
            statement->breakChain = chain;
            first->chainNext = nullptr;
        } else {
            vqlbre(ctx, statement);
        }
    }
    BreakElement *page = ctx->pageElement;
    if (page != nullptr && page->name != nullptr && inChain(ctx->breakElements, page)) {
        BreakElement *chain = statement->breakChain;
        BreakElement *next = page->chainNext;
        page->chainNext = nullptr;
        statement->breakChain = page;
        vqlbre(ctx, statement);
        statement->breakChain = chain;
        page->chainNext = next;
    }
    if (vqlrepTitleOn(ctx->repfooter) && ctx->set.pageNumber != 0 && !ctx->set.embedded) {
        if (ctx->repfooter->pageMode == 1) {
            vqlnpg(ctx, statement);
        } else {
            ctx->linesLeft -= 1;
        }
        vqlort(ctx, ctx->repfooter, statement);
    }
    vqlbpg(ctx, statement);
    return 1;
}

int vqlqre(ClientContext *ctx, StatementContext *statement)
{
    ctx->reportState = 0;
    if (ctx->set.heading && ctx->csvMarkup)
        ctx->headingsDue = 1;
    /* The NEW_VALUE holders live in their columns and go with the select
    ** list (vqlxdpcfr).  TEMPORARY COLUMN settings last one report; each
    ** is removed as the record it is, never through its name. */
    for (ComputeAccumulator *a = ctx->computeAccumulators; a != nullptr;) {
        ComputeAccumulator *next = a->next;
        vqlfre(ctx, a->minimumText);
        vqlfre(ctx, a->maximumText);
        vqlfre(ctx, a);
        a = next;
    }
    ctx->computeAccumulators = nullptr;
    for (BreakElement *e = ctx->breakElements; e != nullptr; e = e->next) {
        vqlfre(ctx, e->accumulators);
        e->accumulators = nullptr;
        e->accumulatorCount = 0;
    }
    for (BreakElement *e = statement->breakChain; e != nullptr; e = e->chainNext) {
        vqlfre(ctx, e->held);
        e->held = nullptr;
        e->heldSize = 0;
    }
    vqlcoltmp(ctx);
    return 1;
}

void vqlpac(ClientContext *, BreakElement *element)
{
    for (BreakElement *e = element; e != nullptr; e = e->chainNext) {
    }
}
