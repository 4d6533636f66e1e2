/*
** COMPUTE: the summaries break processing prints when a BREAK element
** fires.  One command gives functions (each with an optional LABEL), OF
** names and ON names; every pair of an OF name and an ON name becomes one
** ComputeRecord, which replaces an earlier record of the same pair.  A
** command that fails leaves the list as it was.  With no operand the
** command lists every record.
*/
#include <cstdio>
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "driver/vqlsmall.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlcom.h"
#include "vqlctx.h"

namespace {

struct ComputeKeyword {
    const char *keyword;
    uint32_t minimum;
};

// These codes are row numbers of comtab counted from 1, so "of" in the ninth row is COM_OF. A row
// added or moved in the table shifts the codes, and this list and the COMPUTE_ codes must move
// with it.
enum : int { COM_OF = 9, COM_ON = 10, COM_ACROSS = 11, COM_LABEL = 12, COM_HELP = 13 };

/* comtab: the row number is the code; rows 1 to 8 are the functions. */
constexpr ComputeKeyword comtab[] = {
    {"avg", 0},    {"count", 3}, {"minimum", 3}, {"maximum", 3}, {"number", 3}, {"sum", 3},  {"std", 3},
    {"variance", 3}, {"of", 0},  {"on", 0},      {"across", 0},  {"label", 3},  {"?", 0},    {nullptr, 0},
};

// Room for a label of 500 characters and its null; the text "500" in message 591 states the same
// limit.
constexpr uint32_t kLabelSize = 501;
constexpr uint32_t kNameSize = 512;

/* An OF or ON name kept in the scratch arena for the length of one command. */
struct NameNode {
    NameNode *next;
    char text[1];
};

// Names are appended at the tail, so they keep the order in which they were typed. The started
// flag records that the OF or ON word was seen, which tells a missing clause (message 88) from a
// clause without names (message 92) and catches a second OF or ON.
struct NameList {
    NameNode *head = nullptr;
    NameNode *tail = nullptr;
    bool started = false;
};

enum class Kind { None, Of, On };

void setTrimmed(ClientContext *ctx, size_t length)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(length);
}

// Gives a copy that the caller must release with vqlfre, or null without a message, because the
// callers report different ones.
char *copyText(ClientContext *ctx, const char *text)
{
    size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(vqlalo(ctx, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

int keepName(ClientContext *ctx, NameList &list, const char *name)
{
    size_t length = std::strlen(name);
    // The one-character array inside NameNode already pays for the terminating null, so sizeof
    // plus the length is enough for the whole text.
    auto *node = static_cast<NameNode *>(vqlqma(ctx, static_cast<int32_t>(sizeof(NameNode) + length)));
    if (node == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 87, 1, name);
        return 0;
    }
    node->next = nullptr;
    std::memcpy(node->text, name, length + 1);
    if (list.tail != nullptr)
        list.tail->next = node;
    else
        list.head = node;
    list.tail = node;
    return 1;
}

/* The record of one OF and ON pair, with copies of both names and of every
** label; null after its message. */
ComputeRecord *makeRecord(ClientContext *ctx, const char *ofName, const char *onName, const uint32_t *functions,
                          uint32_t count, char *const *labels, const char *lastOperand)
{
    auto *r = static_cast<ComputeRecord *>(vqlalo(ctx, sizeof(ComputeRecord)));
    if (r == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 98, 1, lastOperand);
        return nullptr;
    }
    // With the record zeroed first, names and labels not yet copied are null and functionCount is
    // 0, so vqlcombfre can release a record that failed half way.
    std::memset(r, 0, sizeof *r);
    // The slot is picked by comparing pointers, not texts. OF x ON x still fills both names, since
    // the two texts lie in different nodes.
    for (const char *name : {ofName, onName}) {
        char *copy = copyText(ctx, name);
        if (copy == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 97, 1, name);
            vqlcombfre(ctx, r);
            return nullptr;
        }
        (name == ofName ? r->ofName : r->onName) = copy;
    }
    r->functionCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        r->functions[i] = functions[i];
        // A function without a LABEL gets its own word as label, so SUM is stored with the label
        // "sum". The codes were checked in parse, so vqlcomword finds a word here.
        const char *label = labels[i] != nullptr ? labels[i] : vqlcomword(functions[i]);
        r->labels[i] = copyText(ctx, label);
        if (r->labels[i] == nullptr) {
            char size[24];
            std::snprintf(size, sizeof size, "%zu", std::strlen(label) + 1);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, size);
            vqlcombfre(ctx, r);
            return nullptr;
        }
    }
    return r;
}

bool samePair(ClientContext *ctx, const ComputeRecord *a, const ComputeRecord *b)
{
    return vqlstc(ctx, a->ofName, b->ofName) && vqlstc(ctx, a->onName, b->onName);
}

/* Reads the names after the function list into the two lists; 1, or 0
** after the message. */
int readNames(ClientContext *ctx, const char *p, Kind kind, NameList &of, NameList &on, const char **lastOperand,
              char *operand)
{
    for (;;) {
        p = vqlwsk(ctx, p);
        if (*p == '\0')
            return 1;
        // The quote is noted before vqlstr moves past the operand. A quoted 'of' or "on" is then
        // kept as a name instead of starting a clause.
        bool quoted = *p == '\'' || *p == '"';
        int ok = 0;
        p = vqlstr(ctx, operand, kNameSize, p, &ok);
        if (!ok)
            return 0;
        *lastOperand = operand;
        // ACROSS is a synonym of ON here: both fill the same list, and the second of them in a
        // command fails with message 84. The clause that parse consumed has already set its
        // started flag, so it counts as the first.
        if (!quoted && (vqlstc(ctx, operand, "on") || vqlstc(ctx, operand, "across"))) {
            if (on.started) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 84, 0);
                return 0;
            }
            on.started = true;
            kind = Kind::On;
            continue;
        }
        if (!quoted && vqlstc(ctx, operand, "of")) {
            if (of.started) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 85, 0);
                return 0;
            }
            of.started = true;
            kind = Kind::Of;
            continue;
        }
        if (kind == Kind::None)
            continue; /* cannot happen: the function list ends only at OF, ON or the end */
        if (!keepName(ctx, kind == Kind::Of ? of : on, operand))
            return 0;
    }
}

// Returns 1 when the records are in the list, 0 after a message and -1 after the help of "?". It
// first reads functions and labels up to OF, ON or the end, then the names, and last builds the
// records. Labels stored before a failure stay in the array for vqlcom to free.
int parse(ClientContext *ctx, const char *p, uint32_t *functions, char **labels, uint32_t *count)
{
    // True only straight after a function. It refuses a LABEL with no function before it and a
    // second LABEL for the same function.
    bool mayLabel = false;
    Kind kind = Kind::None;
    NameList of, on;
    for (;;) {
        p = vqlwsk(ctx, p);
        uint32_t used = 0;
        int code = vqlkwd(ctx, p, comtab, &used);
        if (code == -1)
            break;
        if (code == 0) {
            vqlerr(ctx, "COMPUTE", "", p);
            return 0;
        }
        p += used;
        if (code >= static_cast<int>(COMPUTE_AVG) && code <= static_cast<int>(COMPUTE_VARIANCE)) {
            // Tested before the store, because functions and labels have exactly this many slots.
            // A repeated function takes a slot of its own.
            if (*count == COMPUTE_FUNCTION_LIMIT) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 81, 1, static_cast<int>(COMPUTE_FUNCTION_LIMIT));
                return 0;
            }
            functions[(*count)++] = static_cast<uint32_t>(code);
            mayLabel = true;
            continue;
        }
        if (code == COM_LABEL) {
            if (!mayLabel) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 590, 0);
                return 0;
            }
            p = vqlwsk(ctx, p);
            if (*p == '\0') {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 593, 0);
                return 0;
            }
            char label[kLabelSize];
            int ok = 0;
            p = vqlstr(ctx, label, sizeof label, p, &ok);
            if (!ok)
                return 0;
            // The label belongs to the function read last, at index count - 1; mayLabel guarantees
            // that there is one. The copy is needed because the local buffer ends with this pass.
            labels[*count - 1] = copyText(ctx, label);
            if (labels[*count - 1] == nullptr) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, "500");
                return 0;
            }
            mayLabel = false;
            continue;
        }
        if (code == COM_HELP) {
            vqlhlp(ctx);
            return -1;
        }
        // Functions, LABEL and "?" are dealt with above, so the codes left are OF, ON and ACROSS,
        // and the last two share the else branch.
        if (code == COM_OF) {
            kind = Kind::Of;
            of.started = true;
        } else {
            kind = Kind::On;
            on.started = true;
        }
        break;
    }

    if (*count == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 82, 0);
        return 0;
    }
    // A repeated function is reported with its number of uses, but the command goes on and keeps
    // the repeats: SUM SUM AVG gives one message, for sum with 2.
    for (uint32_t code = COMPUTE_AVG; code <= COMPUTE_VARIANCE; ++code) {
        int times = 0;
        for (uint32_t i = 0; i < *count; ++i)
            times += functions[i] == code;
        if (times > 1)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 83, 2, vqlcomword(code), times);
    }

    // Declared here and not in readNames because lastOperand points into it and makeRecord still
    // uses that word in message 98.
    char operand[kNameSize] = "";
    const char *lastOperand = operand;
    if (!readNames(ctx, p, kind, of, on, &lastOperand, operand))
        return 0;

    if (!on.started) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 88, 1, of.started ? "ON" : "ON or OF");
        return 0;
    }
    if (!of.started) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 88, 1, "OF");
        return 0;
    }
    if (of.head == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 92, 1, "OF");
        return 0;
    }
    if (on.head == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 92, 1, "ON");
        return 0;
    }

    /* Every record is made before the list is touched, so that a failure
    ** leaves it as it was. */
    ComputeRecord *madeHead = nullptr, *madeTail = nullptr;
    // Pairs are made with the OF names outermost: OF a b ON x y gives a/x, a/y, b/x, b/y. Each
    // record has its own copies of names and labels, so it can be freed alone.
    for (const NameNode *o = of.head; o != nullptr; o = o->next) {
        for (const NameNode *n = on.head; n != nullptr; n = n->next) {
            ComputeRecord *r = makeRecord(ctx, o->text, n->text, functions, *count, labels, lastOperand);
            if (r == nullptr) {
                vqlcomfra(ctx, madeHead);
                return 0;
            }
            if (madeTail != nullptr)
                madeTail->next = r;
            else
                madeHead = r;
            madeTail = r;
        }
    }

    // Walks the address of the pointer to each record, so removing the head needs no special case.
    // At the end link addresses the final null, where the new chain is hung. With a/x and b/x
    // listed, a new a/x leaves b/x first and the new record last.
    ComputeRecord **link = &ctx->computeRecords;
    while (*link != nullptr) {
        bool replaced = false;
        for (const ComputeRecord *m = madeHead; m != nullptr && !replaced; m = m->next)
            replaced = samePair(ctx, *link, m);
        if (replaced)
            *link = vqlcombfre(ctx, *link);
        else
            link = &(*link)->next;
    }
    *link = madeHead;
    return 1;
}

} // namespace

const char *vqlcomword(uint32_t code)
{
    // The check keeps the OF, ON, LABEL and "?" rows of comtab from being returned as function
    // words; code 1 is row 0 of the array.
    if (code < COMPUTE_AVG || code > COMPUTE_VARIANCE)
        return nullptr;
    return comtab[code - 1].keyword;
}

// Writes the label even when it is the default, as in COMPUTE sum LABEL 'sum' OF sal ON dept.
int vqlcomout(ClientContext *ctx, const ComputeRecord *record)
{
    if (record == nullptr)
        return 1;
    vqlfmtp(ctx, CHANNEL_OUTPUT, "COMPUTE ", 0);
    for (uint32_t i = 0; i < record->functionCount && i < COMPUTE_FUNCTION_LIMIT; ++i) {
        const char *word = vqlcomword(record->functions[i]);
        if (word == nullptr)
            word = "";
        const char *label = record->labels[i] != nullptr ? record->labels[i] : word;
        setTrimmed(ctx, std::strlen(word) + 2);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s ", word);
        setTrimmed(ctx, std::strlen("LABEL") + std::strlen(label) + 6);
        vqlfmt(ctx, CHANNEL_OUTPUT, "%s '%s' ", "LABEL", label);
    }
    vqlfmtp(ctx, CHANNEL_OUTPUT, "OF %s ON %s\n", 2, record->ofName, record->onName);
    return 1;
}

ComputeRecord *vqlcombfre(ClientContext *ctx, ComputeRecord *record)
{
    if (record == nullptr)
        return nullptr;
    // Must be read before the record is freed; vqlcomfra and the replacing loop in parse go on
    // from it.
    ComputeRecord *next = record->next;
    vqlfre(ctx, record->ofName);
    vqlfre(ctx, record->onName);
    for (char *label : record->labels)
        vqlfre(ctx, label);
    vqlfre(ctx, record);
    return next;
}

int vqlcomfra(ClientContext *ctx, ComputeRecord *first)
{
    for (ComputeRecord *r = first; r != nullptr;)
        r = vqlcombfre(ctx, r);
    return 1;
}

int vqlcom(ClientContext *ctx, const char *text)
{
    if (ctx->csvMarkup != 0)
        return 1;
    // Taken before any name is kept, so that both vqlqmd calls below give back the scratch memory
    // of this command.
    char *mark = vqlqmp(ctx);
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0') {
        if (ctx->computeRecords == nullptr)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 80, 0);
        for (const ComputeRecord *r = ctx->computeRecords; r != nullptr; r = r->next)
            vqlcomout(ctx, r);
        vqlqmd(ctx, mark);
        return 1;
    }

    uint32_t functions[COMPUTE_FUNCTION_LIMIT] = {};
    // Null means that no LABEL was given, and the loop at the end passes every slot to vqlfre, so
    // the array has to start zeroed.
    char *labels[COMPUTE_FUNCTION_LIMIT] = {};
    uint32_t count = 0;
    int result = parse(ctx, p, functions, labels, &count);
    // The name nodes can go whatever the result, since finished records hold copies.
    vqlqmd(ctx, mark);
    for (char *label : labels)
        vqlfre(ctx, label);
    // The -1 of the help counts as success; only 0 is a failure.
    return result != 0 ? 1 : 0;
}
