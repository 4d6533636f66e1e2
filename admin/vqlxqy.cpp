/*
** XQUERY: the settings SET XQUERY keeps (base URI, ordering, node identity
** and a context item), the prolog and passing clause built from them, and
** the query that wraps an XQUERY text into the server's XMLTABLE.  The
** command itself is entered like a Kavel block and run by the SQL-buffer
** runner, which asks vqlxqymakestmt for the statement to send.
**
** Every text that goes into the statement's string literal has its single
** quotes doubled, so that no quote of the user's can end the literal; the
** base URI stands inside an XQuery string literal as well, where a doubled
** double quote stands for one.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "vqlctx.h"

namespace {

// A row of a value table. vqlkwd reports a match as the row's position counted from 1, so the
// stored setting comes from `value` and not from the position; a null keyword ends the table.
struct ValueRow {
    const char *keyword;
    uint32_t minimum;
    uint8_t value;
};

// These numbers are the positions, counted from 1, of the rows in kOptions, because vqlxqyset
// switches on what vqlkwd returns. A new option must take the same place in both lists.
enum : int { XQ_BASEURI = 1, XQ_ORDERING, XQ_NODE, XQ_CONTEXT };
constexpr KeywordEntry kOptions[] = {
    {"baseuri", 0}, {"ordering", 0}, {"node", 0}, {"context", 0}, {nullptr, 0}};
// The values 1 and 2 pick a declaration in vqlxqymakeset; 3 matches neither test there and so adds
// nothing to the prolog.
constexpr ValueRow kOrdering[] = {{"unordered", 0, 1}, {"ordered", 0, 2}, {"default", 0, 3}, {nullptr, 0, 0}};
constexpr ValueRow kNode[] = {{"byvalue", 0, 1}, {"byreference", 0, 2}, {"default", 0, 3}, {nullptr, 0, 0}};

/* A text operand may hold this many bytes. */
constexpr uint32_t kOperandLimit = 3000;

constexpr char kBaseUriHead[] = " declare base-uri \"";
constexpr char kBaseUriTail[] = "\"; ";
constexpr char kOrdered[] = " declare ordering ordered; ";
constexpr char kUnordered[] = " declare ordering unordered; ";
constexpr char kByReference[] = " declare node byreference; ";
constexpr char kByValue[] = " declare node byvalue; ";
// The context item sits in a second SQL literal, opened at the end of this head and closed by the
// first character of the tail.
constexpr char kPassingHead[] = " passing xmlquery('";
constexpr char kPassingTail[] = "' returning content)";
// Ends inside an open SQL literal: the prolog and the query follow directly, and vqlxqymakestmt
// writes the closing quote and parenthesis.
constexpr char kSelectHead[] = "SELECT COLUMN_VALUE RESULT_QUILLET_XQUERY FROM XMLTABLE('";

constexpr uint32_t lengthOf(const char *text)
{
    uint32_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

void usage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5003, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5004, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5005, 0);
}

char *emptyText(ClientContext *ctx)
{
    auto *text = static_cast<char *>(vqlaloe(ctx, 1));
    if (text != nullptr)
        text[0] = '\0';
    return text;
}

/* The bytes `text` takes once each quote in `quotes` is doubled. */
uint64_t escapedLength(const char *text, uint32_t length, const char *quotes)
{
    // Must count exactly what appendEscaped writes, since buffers are sized from it: a'b with the
    // single quote in `quotes` gives 3 + 1 = 4. The test for '\0' is needed because strchr also
    // finds the terminator of `quotes`.
    uint64_t n = length;
    for (uint32_t i = 0; i < length; ++i)
        if (std::strchr(quotes, text[i]) != nullptr && text[i] != '\0')
            ++n;
    return n;
}

/* Appends `text` with every quote of `quotes` doubled; returns the end. */
char *appendEscaped(char *at, const char *text, uint32_t length, const char *quotes)
{
    for (uint32_t i = 0; i < length; ++i) {
        *at++ = text[i];
        if (text[i] != '\0' && std::strchr(quotes, text[i]) != nullptr)
            *at++ = text[i];
    }
    return at;
}

char *append(char *at, const char *text, uint32_t length)
{
    std::memcpy(at, text, length);
    return at + length;
}

/* The base URI stands in the prolog's string literal, itself inside the
** SQL literal: a double quote is doubled for the one, a single quote for
** the other. */
constexpr char kUriQuotes[] = "\"'";
// The context item is XQuery text itself, not the content of an XQuery string, so its double
// quotes must stay single.
constexpr char kSqlQuotes[] = "'";

/* BASEURI and CONTEXT: one string operand, kept in place of the old value. */
int readText(ClientContext *ctx, const char **position, uint32_t whole, char **value, uint32_t *length)
{
    // The old value goes before the new one is read, so a missing or unreadable operand leaves an
    // empty text, not the earlier setting. Returns 1 for a value read, 0 for a bad operand and -1
    // when memory runs out.
    vqlfre(ctx, *value);
    *value = nullptr;
    *length = 0;
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        *value = emptyText(ctx);
        usage(ctx);
        *position = rest;
        return *value != nullptr ? 0 : -1;
    }
    // An operand can't be longer than the whole command, so the smaller of the two bounds is
    // enough: a command of 40 bytes takes 41, one of 5000 takes 3001, the terminator included.
    uint32_t size = whole + 1 < kOperandLimit + 1 ? whole + 1 : kOperandLimit + 1;
    auto *area = static_cast<char *>(vqlaloe(ctx, size));
    if (area == nullptr) {
        *value = emptyText(ctx);
        return -1;
    }
    int ok = 0;
    const char *after = vqlstr(ctx, area, size, rest, &ok);
    if (!ok) {
        vqlfre(ctx, area);
        *value = emptyText(ctx);
        *position = rest + std::strlen(rest);
        return 0;
    }
    *value = area;
    *length = static_cast<uint32_t>(std::strlen(area));
    *position = after;
    return 1;
}

int readValue(ClientContext *ctx, const char **position, const ValueRow *table, uint8_t *target)
{
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, *position, table, &consumed);
    if (match <= 0) {
        usage(ctx);
        return 0;
    }
    *target = table[match - 1].value;
    *position += consumed;
    return 1;
}

} // namespace

int vqlxqysetini(ClientContext *ctx)
{
    // The pointers are overwritten without being freed, so the context must not own XQUERY texts
    // at this point. The two operands start as empty texts, and a 0 is returned if either could
    // not be allocated.
    ctx->xqProlog = nullptr;
    ctx->xqPrologLength = 0;
    ctx->xqPassing = nullptr;
    ctx->xqPassingLength = 0;
    ctx->xqBaseUri = emptyText(ctx);
    ctx->xqBaseUriLength = 0;
    ctx->xqContext = emptyText(ctx);
    ctx->xqContextLength = 0;
    ctx->xqOrdering = 3;
    ctx->xqNode = 3;
    return ctx->xqBaseUri != nullptr && ctx->xqContext != nullptr ? 1 : 0;
}

void vqlxqyfre(ClientContext *ctx)
{
    vqlfre(ctx, ctx->xqProlog);
    vqlfre(ctx, ctx->xqPassing);
    vqlfre(ctx, ctx->xqBaseUri);
    vqlfre(ctx, ctx->xqContext);
    // With the lengths at zero as well, vqlxqymakeset and vqlxqymakestmt skip these texts instead
    // of reading freed memory.
    ctx->xqProlog = ctx->xqPassing = ctx->xqBaseUri = ctx->xqContext = nullptr;
    ctx->xqPrologLength = ctx->xqPassingLength = ctx->xqBaseUriLength = ctx->xqContextLength = 0;
}

int vqlxqymakeset(ClientContext *ctx)
{
    // Both built texts are dropped first, so a failed allocation below leaves a null pointer with
    // length 0, which vqlxqymakestmt leaves out.
    vqlfre(ctx, ctx->xqProlog);
    vqlfre(ctx, ctx->xqPassing);
    ctx->xqProlog = ctx->xqPassing = nullptr;
    ctx->xqPrologLength = ctx->xqPassingLength = 0;

    const char *ordering = ctx->xqOrdering == 2 ? kOrdered : ctx->xqOrdering == 1 ? kUnordered : nullptr;
    const char *node = ctx->xqNode == 2 ? kByReference : ctx->xqNode == 1 ? kByValue : nullptr;
    // The sum here and the writing below must test the same conditions. Base URI a"b with ordering
    // ordered gives 19 + 4 + 3 + 27 = 53 bytes, and 54 are allocated. With no base URI and both
    // settings at default the sum is 0 and the prolog stays null.
    uint64_t prolog = 0;
    if (ctx->xqBaseUriLength > 0)
        prolog += lengthOf(kBaseUriHead) + escapedLength(ctx->xqBaseUri, ctx->xqBaseUriLength, kUriQuotes) +
                  lengthOf(kBaseUriTail);
    if (ordering != nullptr)
        prolog += lengthOf(ordering);
    if (node != nullptr)
        prolog += lengthOf(node);
    if (prolog > 0) {
        auto *text = static_cast<char *>(vqlaloe(ctx, prolog + 1));
        if (text == nullptr)
            return 0;
        char *at = text;
        if (ctx->xqBaseUriLength > 0) {
            at = append(at, kBaseUriHead, lengthOf(kBaseUriHead));
            at = appendEscaped(at, ctx->xqBaseUri, ctx->xqBaseUriLength, kUriQuotes);
            at = append(at, kBaseUriTail, lengthOf(kBaseUriTail));
        }
        if (ordering != nullptr)
            at = append(at, ordering, lengthOf(ordering));
        if (node != nullptr)
            at = append(at, node, lengthOf(node));
        *at = '\0';
        ctx->xqProlog = text;
        ctx->xqPrologLength = static_cast<uint32_t>(at - text);
    }
    // An empty context item means no passing clause at all.
    if (ctx->xqContextLength > 0) {
        uint64_t passing = lengthOf(kPassingHead) + escapedLength(ctx->xqContext, ctx->xqContextLength, kSqlQuotes) +
                           lengthOf(kPassingTail);
        auto *text = static_cast<char *>(vqlaloe(ctx, passing + 1));
        if (text == nullptr)
            return 0;
        char *at = append(text, kPassingHead, lengthOf(kPassingHead));
        at = appendEscaped(at, ctx->xqContext, ctx->xqContextLength, kSqlQuotes);
        at = append(at, kPassingTail, lengthOf(kPassingTail));
        *at = '\0';
        ctx->xqPassing = text;
        ctx->xqPassingLength = static_cast<uint32_t>(at - text);
    }
    return 1;
}

const char *vqlxqyset(ClientContext *ctx, const char *text, int *success)
{
    *success = 0;
    // The length of the full command, taken before any option is read, bounds the area readText
    // allocates for an operand.
    const uint32_t whole = static_cast<uint32_t>(std::strlen(text));
    const char *position = text;
    // One command may set several options, and the texts are rebuilt once, after the last. Each
    // return leaves the position at the end of the text, so only *success tells whether the
    // command worked.
    for (;;) {
        position = vqlwsk(ctx, position);
        if (*position == '\0')
            break;
        uint32_t consumed = 0;
        int option = vqlkwd(ctx, position, kOptions, &consumed);
        if (option <= 0) {
            vqlerr(ctx, "SET", "", position);
            return position + std::strlen(position);
        }
        position += consumed;
        int read = 1;
        switch (option) {
        case XQ_BASEURI:
            read = readText(ctx, &position, whole, &ctx->xqBaseUri, &ctx->xqBaseUriLength);
            break;
        case XQ_CONTEXT:
            read = readText(ctx, &position, whole, &ctx->xqContext, &ctx->xqContextLength);
            break;
        case XQ_ORDERING:
            read = readValue(ctx, &position, kOrdering, &ctx->xqOrdering);
            break;
        // Only XQ_NODE is left here, as unmatched words have already returned.
        default:
            read = readValue(ctx, &position, kNode, &ctx->xqNode);
            break;
        }
        // A bad operand (0) and a lack of memory (-1) both end the command before the rebuild.
        if (read != 1)
            return position + std::strlen(position);
    }
    *success = vqlxqymakeset(ctx);
    return position;
}

int vqlxqymakestmt(ClientContext *ctx, char **statement, uint32_t *length, const char *buffer)
{
    *statement = nullptr;
    *length = 0;
    // The buffer is expected to begin with the command word, which is skipped by length without
    // being compared; the length test keeps a shorter buffer from being overrun.
    const char *query = vqlwsk(ctx, buffer);
    static constexpr uint32_t kWord = 6; /* XQUERY */
    if (std::strlen(query) >= kWord)
        query += kWord;
    query = vqlwsk(ctx, query);
    const auto queryLength = static_cast<uint32_t>(std::strlen(query));
    char *doubled = nullptr;
    uint32_t reserved = 0;
    // The result is the number of quotes added, so the body grows by it: ('a') has 5 bytes and
    // becomes 7. With 0 the query is used as it stands.
    int quotes = vqlstrqq(ctx, query, queryLength, &doubled, &reserved);
    if (quotes < 0)
        return -1;
    const char *body = quotes > 0 ? doubled : query;
    const uint32_t bodyLength = queryLength + static_cast<uint32_t>(quotes);
    // The 2 is for the closing quote and parenthesis, the 1 for the terminator. The sum is made in
    // 64 bits so that it can't wrap.
    const uint64_t size = uint64_t{lengthOf(kSelectHead)} + ctx->xqPrologLength + bodyLength + 2 +
                          ctx->xqPassingLength + 1;
    auto *text = static_cast<char *>(vqlaloe(ctx, size));
    if (text == nullptr) {
        vqlfre(ctx, doubled);
        return -1;
    }
    char *at = append(text, kSelectHead, lengthOf(kSelectHead));
    // Copied as it is: vqlxqymakeset has already doubled its quotes, and doubling them again would
    // change the base URI.
    if (ctx->xqProlog != nullptr)
        at = append(at, ctx->xqProlog, ctx->xqPrologLength);
    at = append(at, body, bodyLength);
    *at++ = '\'';
    // The clause follows the closed literal but stays within XMLTABLE's parentheses: query 1+1
    // with context . ends in XMLTABLE('1+1' passing xmlquery('.' returning content)).
    if (ctx->xqPassing != nullptr)
        at = append(at, ctx->xqPassing, ctx->xqPassingLength);
    *at++ = ')';
    *at = '\0';
    // `body` may point into this block, so it can go only after the copy.
    vqlfre(ctx, doubled);
    *statement = text;
    *length = static_cast<uint32_t>(at - text);
    // On 0 or 1 the caller owns *statement, and *length leaves out the terminator; 1 says that
    // quotes were doubled, so the text sent differs from the text typed.
    return quotes > 0 ? 1 : 0;
}

int vqlxqystart(ClientContext *ctx, const char *text)
{
    return vqlkvl(ctx, text);
}
