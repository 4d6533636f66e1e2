/*
** The SET option handlers: what runs after the generic parse and store of
** an option.  Most complete a store (the special characters, WRAP's
** inverted word, ECHO's pending restore, PAUSE's text, SPACE's separator);
** a few read words of their own (COMPATIBILITY, RECSEP, SHOWMODE, SQLCASE,
** NEWPAGE, BUFFER, COLSEP, ENDBUFTOKEN, SECUREDCOL, SHIFTINOUT, FLAGGER,
** XMLOPTIMIZATIONCHECK, DESCRIBE); FLAGGER and XMLOPTIMIZATIONCHECK also tell
** the server.  A handler that fails leaves its option as it was, so that
** SHOW never reports a value that is not in force.
*/
#include <cstdio>
#include <cstring>

#include "platform/nls/nls.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "admin/vqladm.h"
#include "exec/vqlbnd.h"
#include "exec/vqlcon.h"
#include "exec/vqlses.h"
#include "exec/vqlsop.h"
#include "foundation/vqlfop.h"
#include "state/vqlhis.h"
#include "report/vqlrpt.h"
#include "state/vqlset.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "exec/vqlstm.h"
#include "state/vqlvar.h"
#include "vqlzdx.h"
#include "driver/vqlini.h"
#include "foundation/vqlpoe.h"

namespace {

struct ValueKeyword {
    const char *keyword;
    uint32_t minimum;
    uint32_t value;
};

constexpr ValueKeyword kCompatibility[] = {{"native", 6, 1}, {"v8", 2, 3}, {"v7", 2, 2}, {"8", 1, 3},
                                           {"7", 2, 2},      {nullptr, 0, 0}};
constexpr ValueKeyword kRecsep[] = {{"off", 3, 0}, {"wrapped", 2, 1}, {"each", 2, 2}, {nullptr, 0, 0}};
constexpr ValueKeyword kShowmode[] = {{"off", 0, 0}, {"before", 2, 1}, {"after", 1, 2},
                                      {"both", 2, 3}, {"on", 0, 3},     {nullptr, 0, 0}};
constexpr ValueKeyword kSqlcase[] = {{"mixed", 3, 0}, {"upper", 2, 1}, {"lower", 2, 2}, {nullptr, 0, 0}};
constexpr KeywordEntry kNone[] = {{"none", 4}, {nullptr, 0}};

/* The first character of the text and the session character set's view of
** it. */
struct CharClass {
    bool empty, alpha, digit, space, punct;
};

CharClass classify(ClientContext *ctx, const char *text)
{
    CharClass c{};
    size_t length = std::strlen(text);
    if (length == 0) {
        c.empty = true;
        return c;
    }
    const znls::Language &lang = vqlstrlang(ctx);
    size_t bytes = 0;
    char32_t wide = znls::nlsCharAt(lang, text, length, &bytes);
    c.alpha = znls::nlsWideIsAlpha(lang, wide);
    c.digit = znls::nlsWideIsDigit(lang, wide);
    c.space = znls::nlsWideIsSpace(lang, wide);
    c.punct = znls::nlsWideIsPunct(lang, wide);
    return c;
}

/* BLOCKTERMINATOR, CMDSEP, CONCAT, DEFINE, ESCAPE, HEADSEP, SQLPREFIX,
** SQLTERMINATOR, UNDERLINE: ON brings back the default character. */
int specialCharacter(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value)
{
    if (value.kind == SetValueKind::onOff) {
        uint64_t stored = value.number == 1 ? static_cast<uint8_t>(row->valueMinimum) : 0u;
        return vqlsetintset(ctx, row, stored) ? SET_CONTINUE : 0;
    }
    CharClass c = classify(ctx, value.text);
    if (c.empty || c.alpha || c.digit || c.space) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 272, 1, vqlsetname(row).text);
        return 0;
    }
    return vqlsetchrset(ctx, row, value.text) ? SET_CONTINUE : 0;
}

/* COMPATIBILITY, RECSEP, SHOWMODE, SQLCASE: one word of the option's table. */
int keywordOption(ClientContext *ctx, const SetOptionDescriptor *row, const ValueKeyword *table,
                  const char **position)
{
    const char *word = vqlwsk(ctx, *position);
    if (*word == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, vqlsetname(row).text);
        return 0;
    }
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, table, &consumed);
    if (match <= 0) {
        vqlerr(ctx, "SET", vqlsetname(row).text, word);
        return 0;
    }
    if (!vqlsetintset(ctx, row, table[match - 1].value))
        return 0;
    *position = word + consumed;
    return SET_CONTINUE;
}

int newPage(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    const char *word = vqlwsk(ctx, *position);
    const char *end = vqlwfi(ctx, word);
    uint32_t consumed = 0;
    if (vqlkwd(ctx, word, kNone, &consumed) == 1) {
        if (!vqlsetintset(ctx, row, 1000))
            return 0;
        *position = word + consumed;
        return SET_CONTINUE;
    }
    bool digits = word < end;
    for (const char *p = word; p < end; ++p)
        digits = digits && *p >= '0' && *p <= '9';
    if (!digits) {
        vqlerr(ctx, "SET", vqlsetname(row).text, word);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 671, 1, vqlsetname(row).text);
        return 0;
    }
    uint64_t n = 0;
    for (const char *p = word; p < end && n <= 1000000; ++p)
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > static_cast<uint64_t>(row->valueMaximum)) {
        int shown = n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 267, 4, vqlsetname(row).text, shown, row->valueMinimum, row->valueMaximum);
        return 0;
    }
    if (!vqlsetintset(ctx, row, n))
        return 0;
    *position = end;
    return SET_CONTINUE;
}

/* SET BUFFER SQL and SET BUFFER COMMAND.  The command buffer goes by the name
** COMMAND, so that a caller comparing the current name with the SQL
** buffer's knows it must switch back. */
int buffer(ClientContext *ctx, const SetParsedValue &value)
{
    char name[sizeof value.text];
    std::memcpy(name, value.text, sizeof name);
    vqlcca(ctx, name, static_cast<uint32_t>(std::strlen(name)), CASE_UPPER);
    BufferValue *target = nullptr;
    const char *targetName = nullptr;
    if (std::strcmp(name, "SQL") == 0) {
        target = ctx->sqlBuffer;
        targetName = ctx->sqlBufferName;
    } else if (std::strcmp(name, "COMMAND") == 0) {
        target = ctx->commandBuffer;
        targetName = "COMMAND";
    } else {
        /* Any other name is a buffer kept in the substitution variable of
        ** that name, made on first use. */
        SubstitutionVariable *v = vqlfve(ctx, name);
        if (v != nullptr && v->type != VAR_BUFFER) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 271, 1, name);
            return SET_CONTINUE;
        }
        if (v == nullptr) {
            VariableSpec spec{};
            spec.name = name;
            spec.type = VAR_BUFFER;
            spec.length = static_cast<int16_t>(sizeof(BufferValue));
            spec.capacity = spec.length;
            vqlpsv(ctx, &spec, nullptr);
            v = vqlfve(ctx, name);
            if (v == nullptr || v->type != VAR_BUFFER) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 394, 1, name);
                return SET_CONTINUE;
            }
        }
        target = reinterpret_cast<BufferValue *>(v->value);
        targetName = v->name;
    }
    if (target == nullptr)
        return 0;
    if (target != ctx->currentBuffer) {
        if (ctx->currentBuffer != nullptr && !vqldeb(ctx, ctx->currentBuffer, ctx->currentBufferName))
            return 0;
        if (!vqlleb(ctx, target))
            return 0;
        ctx->currentBuffer = target;
    }
    std::strncpy(ctx->currentBufferName, targetName, sizeof ctx->currentBufferName - 1);
    ctx->currentBufferName[sizeof ctx->currentBufferName - 1] = '\0';
    return SET_CONTINUE;
}

/* The text argument at rest (quoted or a word) read into a new area of
** `size` bytes, with *position moved past it; null when memory or the
** text fails (vqlstr has said why).  The caller owns the area. */
char *readTextArgument(ClientContext *ctx, const char *rest, uint32_t size, const char **position)
{
    auto *area = static_cast<char *>(vqlaloe(ctx, size));
    if (area == nullptr)
        return nullptr;
    int ok = 0;
    const char *after = vqlstr(ctx, area, size, rest, &ok);
    if (!ok) {
        vqlfre(ctx, area);
        return nullptr;
    }
    *position = after;
    return area;
}

int colsep(ClientContext *ctx, const char **position)
{
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 594, 0);
        return SET_CONTINUE;
    }
    const char *after = *position;
    char *area = readTextArgument(ctx, rest, 3000, &after);
    if (area == nullptr)
        return 0;
    int verdict = 0;
    if (vqlsetnsep(ctx, area, static_cast<uint32_t>(std::strlen(area)))) {
        *position = after;
        verdict = SET_CONTINUE;
    }
    vqlfre(ctx, area);
    return verdict;
}

/* EDITFILE: a name EDIT can use as it stands (no white space). */
int editFile(ClientContext *ctx, const char **position)
{
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 599, 0);
        return SET_CONTINUE;
    }
    char *area = readTextArgument(ctx, rest, 513, position);
    if (area == nullptr)
        return 0;
    if (area[0] == '\0' || !svqlfnvc(ctx->os, area, FNV_EDIT)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        vqlfre(ctx, area);
        return SET_CONTINUE;
    }
    vqlfre(ctx, ctx->editFileName);
    ctx->editFileName = area;
    return SET_CONTINUE;
}

/* LOGSOURCE: a location RECOVER reads archived logs from; no text, or an
** empty one, clears it. */
int logSource(ClientContext *ctx, const char **position)
{
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlfre(ctx, ctx->logSourceText);
        ctx->logSourceText = nullptr;
        return SET_CONTINUE;
    }
    char *area = readTextArgument(ctx, rest, 513, position);
    if (area == nullptr)
        return 0;
    if (area[0] == '\0') {
        vqlfre(ctx, area);
        vqlfre(ctx, ctx->logSourceText);
        ctx->logSourceText = nullptr;
        return SET_CONTINUE;
    }
    if (!svqlfnvc(ctx->os, area, FNV_EDIT)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        vqlfre(ctx, area);
        return SET_CONTINUE;
    }
    vqlfre(ctx, ctx->logSourceText);
    ctx->logSourceText = area;
    return SET_CONTINUE;
}

/* Attaches to the server a default connect identifier names ("local":
** the empty one). */
int32_t attachInstance(ClientContext *ctx, const char *name)
{
    const char *identifier = name != nullptr && std::strcmp(name, "local") != 0 ? name : "";
    return vqlcntatt(ctx, identifier);
}

/* INSTANCE: the default connect identifier, attached at once; only while
** not connected. */
int instance(ClientContext *ctx, const char **position)
{
    if (vqlsesconnected(ctx->session)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 729, 0);
        return 0;
    }
    const char *rest = vqlwsk(ctx, *position);
    size_t length = std::strlen(rest);
    while (length > 0 && (rest[length - 1] == ' ' || rest[length - 1] == '\t'))
        --length;
    *position = rest + std::strlen(rest);
    const char *name = length == 0 ? "local" : nullptr;
    if (name == nullptr && ctx->webEdition && !vqlconcidchk(ctx, rest, static_cast<uint32_t>(length))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 931, 0);
        return 0;
    }
    auto *text = static_cast<char *>(vqlaloe(ctx, (length == 0 ? 5 : length) + 1));
    if (text == nullptr)
        return 0;
    if (length == 0)
        std::memcpy(text, "local", 6);
    else {
        std::memcpy(text, rest, length);
        text[length] = '\0';
    }
    /* An embedding program's list of allowed identifiers holds here too;
    ** it never names the local database. */
    if (vqlconcilheld(ctx) && (length == 0 || !vqlconcil(ctx, text))) {
        if (length == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 890, 0);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 884, 1, text);
        vqlfre(ctx, text);
        return 0;
    }
    if (ctx->serverAttached)
        vqlcntdta(ctx);
    if (attachInstance(ctx, text) != 0) {
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, -1);
        vqlfre(ctx, text);
        if (ctx->instanceText != nullptr && attachInstance(ctx, ctx->instanceText) != 0) {
            vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, -1);
            vqlfre(ctx, ctx->instanceText);
            ctx->instanceText = nullptr;
        }
        return 0;
    }
    vqlfre(ctx, ctx->instanceText);
    ctx->instanceText = text;
    vqlcntver(ctx);
    if (ctx->suppressBanners || ctx->silent)
        return SET_CONTINUE;
    const SubstitutionVariable *v = vqlfve(ctx, "_Z_VERSION");
    const char *version = v != nullptr && v->type == VAR_CHAR && v->value != nullptr ? v->value : "";
    size_t versionLength = std::strlen(version);
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(versionLength + 3);
    if (versionLength == 0) {
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
        return SET_CONTINUE;
    }
    bool html = vqlhtmout(ctx) != 0;
    bool opened = html && !ctx->markup->preOpen;
    if (opened)
        vqlhtm(ctx, HTML_TAG_PRE);
    vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", version);
    if (opened)
        vqlhtmend(ctx, HTML_TAG_PRE);
    return SET_CONTINUE;
}

int endBufToken(ClientContext *ctx, const SetParsedValue &value)
{
    size_t length = std::strlen(value.text);
    char *copy = nullptr;
    if (length > 0) {
        copy = static_cast<char *>(vqlaloe(ctx, length + 1));
        if (copy == nullptr)
            return 0;
        std::memcpy(copy, value.text, length + 1);
    }
    vqlfre(ctx, ctx->endBufToken);
    ctx->endBufToken = copy;
    ctx->endBufTokenLength = static_cast<uint32_t>(length);
    return SET_CONTINUE;
}

int pause(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value)
{
    if (value.kind == SetValueKind::onOff)
        return vqlsetintset(ctx, row, static_cast<uint64_t>(value.number)) ? SET_CONTINUE : 0;
    vqlshb(ctx, row->keyword);
    znls::nlsStrCopy(vqlstrlang(ctx), ctx->set.pause.text, sizeof ctx->set.pause.text, value.text,
                     std::strlen(value.text));
    vqlsha(ctx, row->keyword);
    return SET_CONTINUE;
}

int numFormat(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value)
{
    /* An empty format clears NUMFORMAT; A formats are for text columns. */
    if (value.text[0] != '\0' && (value.text[0] == 'a' || value.text[0] == 'A' || !vqlvfm(ctx, value.text))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 246, 1, value.text);
        return 0;
    }
    return vqlsetchrset(ctx, row, value.text) ? SET_CONTINUE : 0;
}

/* SET AUTOCOMMIT: ON, OFF, IMMEDIATE, ALL, CHANGE or a batch count n. */
int autocommit(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    static constexpr ValueKeyword kModes[] = {{"off", 0, 0},       {"on", 0, 1},  {"immediate", 3, 1},
                                              {"all", 0, 2},       {"change", 0, 3}, {nullptr, 0, 0}};
    const SetOptionName optionName = vqlsetname(row);
    const char *name = optionName.text;
    const char *word = vqlwsk(ctx, *position);
    const char *end = vqlwfi(ctx, word);
    if (word == end) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, name);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 596, 0);
        return 0;
    }
    AutocommitSetting &ac = ctx->set.autocommit;
    bool digits = true;
    for (const char *p = word; p < end; ++p)
        digits = digits && *p >= '0' && *p <= '9';
    if (digits) {
        uint64_t n = 0;
        for (const char *p = word; p < end && n <= 2000000000ull; ++p)
            n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > 2000000000ull) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 267, 4, name, INT32_MAX, 0, 2000000000);
            return 0;
        }
        vqlshb(ctx, row->keyword);
        ac.batchCount = 0;
        ac.statementCounter = 0;
        ac.mode = n == 1 ? 1 : 0;
        if (n > 1)
            ac.batchCount = static_cast<uint32_t>(n);
        vqlsha(ctx, row->keyword);
        *position = end;
        return SET_CONTINUE;
    }
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, kModes, &consumed);
    if (match <= 0) {
        if (*word >= '0' && *word <= '9') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 268, 1, name);
        } else {
            vqlerr(ctx, "SET", name, word);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 596, 0);
        }
        return 0;
    }
    vqlshb(ctx, row->keyword);
    ac.batchCount = 0;
    ac.statementCounter = 0;
    ac.mode = kModes[match - 1].value;
    vqlsha(ctx, row->keyword);
    *position = word + consumed;
    return SET_CONTINUE;
}

/* The settings FEEDBACK ONLY raises from their defaults, with their bits in
** the saved-defaults word that SET MARKUP CSV shares. */
void raiseFastSettings(ClientContext *ctx)
{
    SetOptionWords &s = ctx->set;
    if (s.arraySize == 15) { s.arraySize = 100; ctx->csvSavedDefaults |= 1; }
    if (s.rowPrefetch == 1) { s.rowPrefetch = 2; ctx->csvSavedDefaults |= 2; }
    if (s.statementCache == 0) { s.statementCache = 20; ctx->csvSavedDefaults |= 4; }
    if (s.lobPrefetch == 0) { s.lobPrefetch = 16384; ctx->csvSavedDefaults |= 8; }
}

void restoreFastSettings(ClientContext *ctx)
{
    SetOptionWords &s = ctx->set;
    if (ctx->csvSavedDefaults & 1) s.arraySize = 15;
    if (ctx->csvSavedDefaults & 2) s.rowPrefetch = 1;
    if (ctx->csvSavedDefaults & 4) s.statementCache = 0;
    if (ctx->csvSavedDefaults & 8) s.lobPrefetch = 0;
    ctx->csvSavedDefaults &= ~0x0Fu; /* PAGESIZE is put back by CSV OFF only */
}

/* What SET FEEDBACK may change, kept so that a FEEDBACK that fails leaves
** all of it as it was. */
struct FeedbackState {
    uint32_t feedback, arraySize, rowPrefetch, statementCache, lobPrefetch, savedDefaults;
    uint8_t only;

    static FeedbackState of(const ClientContext *ctx)
    {
        const SetOptionWords &s = ctx->set;
        return {s.feedback, s.arraySize, s.rowPrefetch, s.statementCache, s.lobPrefetch, ctx->csvSavedDefaults,
                ctx->feedbackOnly};
    }
    void restore(ClientContext *ctx) const
    {
        SetOptionWords &s = ctx->set;
        s.feedback = feedback;
        s.arraySize = arraySize;
        s.rowPrefetch = rowPrefetch;
        s.statementCache = statementCache;
        s.lobPrefetch = lobPrefetch;
        ctx->csvSavedDefaults = savedDefaults;
        ctx->feedbackOnly = only;
    }
};

/* SET FEEDBACK: ON, OFF, ONLY or a row threshold, optionally SQL_ID. */
int feedback(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    enum { F_ON = 1, F_OFF, F_ONLY, F_SQL_ID };
    static constexpr KeywordEntry kWords[] = {{"on", 0}, {"off", 0}, {"only", 0}, {"sql_id", 0}, {nullptr, 0}};
    const SetOptionName optionName = vqlsetname(row);
    const char *name = optionName.text;
    const char *word = vqlwsk(ctx, *position);
    if (*word == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, name);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5007, 0);
        return 0;
    }
    const FeedbackState old = FeedbackState::of(ctx);
    vqlshb(ctx, row->keyword);
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, kWords, &consumed);
    const char *p = word + consumed;
    if (match == F_ON || match == F_OFF) {
        ctx->set.feedback = match == F_ON ? 1 : 0;
        ctx->feedbackOnly = 0;
    } else if (match == F_ONLY) {
        ctx->set.feedback = 1;
        ctx->feedbackOnly = 1;
        raiseFastSettings(ctx);
    } else if (match == F_SQL_ID) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5007, 0);
    } else {
        const char *end = vqlwfi(ctx, word);
        bool digits = word < end;
        uint64_t n = 0;
        for (const char *q = word; q < end; ++q) {
            digits = digits && *q >= '0' && *q <= '9';
            if (digits && n <= 50000)
                n = n * 10 + static_cast<uint64_t>(*q - '0');
        }
        if (!digits) {
            vqlerr(ctx, "SET", name, word);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5007, 0);
            return 0;
        }
        if (n > 50000) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 267, 4, name, INT32_MAX, 0, 50000);
            return 0;
        }
        ctx->set.feedback = static_cast<uint32_t>(n);
        ctx->feedbackOnly = 0;
        p = end;
    }
    if (!ctx->feedbackOnly)
        restoreFastSettings(ctx);

    /* What follows is looked at before _SQL_ID is defined or removed, so that
    ** a refused line leaves the variable as it was too. */
    const char *next = vqlwsk(ctx, p);
    consumed = 0;
    const bool sqlId = vqlkwd(ctx, next, kWords, &consumed) == F_SQL_ID;
    if (sqlId)
        p = next + consumed;
    next = vqlwsk(ctx, p);
    if (*next != '\0' && vqlssofind(ctx, next, &consumed) <= 0) {
        old.restore(ctx);
        vqlerr(ctx, "SET", "", next);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5007, 0);
        return 0;
    }
    if (sqlId) {
        if (!vqldf1(ctx, "_SQL_ID", "")) {
            old.restore(ctx);
            return 0;
        }
        ctx->sqlIdFeedback = 1;
    } else if (ctx->sqlIdFeedback) {
        ctx->sqlIdFeedback = 0;
        ctx->sqlIdText = nullptr;
        ctx->sqlIdLength = 0;
        if (vqlfve(ctx, "_SQL_ID") == nullptr) {
            old.restore(ctx);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 1661, 0);
            return 0;
        }
        vqlund(ctx, "_SQL_ID");
    }
    vqlsha(ctx, row->keyword);
    *position = p;
    return SET_CONTINUE;
}

/* SET ROWLIMIT: OFF or a number of rows. */
int rowLimit(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    static constexpr KeywordEntry kWords[] = {{"off", 0}, {"on", 0}, {nullptr, 0}};
    const SetOptionName optionName = vqlsetname(row);
    const char *name = optionName.text;
    const char *word = vqlwsk(ctx, *position);
    if (*word == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, name);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5010, 0);
        return 0;
    }
    vqlshb(ctx, row->keyword);
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, kWords, &consumed);
    if (match == 2) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5010, 0);
        *position = word + consumed;
        return SET_CONTINUE;
    }
    uint64_t n = 0;
    const char *end = word + consumed;
    if (match != 1) {
        end = vqlwfi(ctx, word);
        bool digits = word < end;
        for (const char *q = word; q < end; ++q) {
            digits = digits && *q >= '0' && *q <= '9';
            if (digits && n <= 2000000000ull)
                n = n * 10 + static_cast<uint64_t>(*q - '0');
        }
        if (!digits) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 5010, 0);
            return 0;
        }
        if (n < 1 || n > 2000000000ull) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 267, 4, name, n > INT32_MAX ? INT32_MAX : static_cast<int>(n), 1,
                    2000000000);
            return 0;
        }
    }
    if (!vqlsetintset(ctx, row, n))
        return 0;
    vqlsha(ctx, row->keyword);
    *position = end;
    return SET_CONTINUE;
}

/* SET STATEMENTCACHE: the stored size reaches a connected session at once.
** Without a full session the size stays stored for the next connection to
** apply; a session whose cache cannot take it keeps the old size. */
int statementCache(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value)
{
    if (!vqlsesconnected(ctx->session) || (ctx->session->mode & SESMODE_PRELIM)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "SET STATEMENTCACHE");
        return 0;
    }
    if (vqlpersetstmtcache(ctx, ctx->set.statementCache))
        return SET_CONTINUE;
    vqlsetintput(ctx, row, value.previous);
    return 0;
}

/* SET SERVEROUTPUT: SIZE and FORMAT after ON or OFF; the server is told
** first, and only what it accepted is stored. */
enum : int { SO_SIZE = 1, SO_FORMAT, SO_WORD_WRAPPED, SO_WRAPPED, SO_TRUNCATED, SO_UNLIMITED };
constexpr KeywordEntry kServerOutput[] = {{"size", 0},      {"format", 3},    {"word_wrapped", 3},
                                          {"wrapped", 3},   {"truncated", 3}, {"unlimited", 3},
                                          {nullptr, 0}};
constexpr uint32_t kOutputSizeMin = 2000;
constexpr uint32_t kOutputSizeMax = 1000000;

int serverOutput(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value,
                 const char **position)
{
    ServerOutputSetting next = ctx->set.serverOutput;
    next.on = value.number == 1 ? 1 : 0;
    const char *p = *position;
    for (;;) {
        p = vqlwsk(ctx, p);
        uint32_t used = 0;
        int word = vqlkwd(ctx, p, kServerOutput, &used);
        if (word <= 0)
            break;
        p += used;
        bool dropped = false;
        if (word == SO_SIZE) {
            p = vqlwsk(ctx, p);
            const char *end = vqlwfi(ctx, p);
            uint32_t n = 0;
            int unlimited = vqlkwd(ctx, p, kServerOutput, &used);
            char digits[16] = {};
            size_t length = static_cast<size_t>(end - p);
            if (length > 0 && length < sizeof digits)
                std::memcpy(digits, p, length);
            if (unlimited == SO_UNLIMITED) {
                next.size = 0;
                p += used;
            } else if (length == 0 || length >= sizeof digits || !vqlvar4atoi(ctx, digits, &n)) {
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 570, 0);
                p = end;
                dropped = true;
            } else if (n < kOutputSizeMin || n > kOutputSizeMax) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 547, 4, "size", static_cast<int>(n),
                        static_cast<int>(kOutputSizeMin), static_cast<int>(kOutputSizeMax));
                p = end;
                dropped = true;
            } else {
                next.size = n;
                p = end;
            }
        } else if (word == SO_FORMAT) {
            int format = vqlkwd(ctx, p, kServerOutput, &used);
            if (format == SO_WORD_WRAPPED || format == SO_WRAPPED || format == SO_TRUNCATED) {
                next.format = static_cast<uint32_t>(format - SO_WORD_WRAPPED);
                p += used;
            } else {
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 570, 0);
                p = vqlwfi(ctx, vqlwsk(ctx, p));
                dropped = true;
            }
        } else {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 570, 0);
            dropped = true;
        }
        if (dropped) {
            *position = p;
            return SET_CONTINUE;
        }
    }
    *position = p;
    if (!vqlsopset(ctx, next.on, next.size))
        return SET_CONTINUE;
    vqlshb(ctx, row->keyword);
    ctx->set.serverOutput = next;
    vqlsha(ctx, row->keyword);
    return SET_CONTINUE;
}

constexpr KeywordEntry kOnOffWords[] = {{"on", 0}, {"off", 0}, {nullptr, 0}};

/* SET DESCRIBE: DEPTH, LINENUM and INDENT in any order, each at most once
** and at least one.  Each value is stored as soon as it is read; a word
** that is none of them is the next option of the SET command. */
enum : int { DS_DEPTH = 1, DS_LINENUM, DS_INDENT };
constexpr KeywordEntry kDescribe[] = {{"depth", 0}, {"linenum", 3}, {"indent", 3}, {nullptr, 0}};
constexpr KeywordEntry kAll[] = {{"all", 0}, {nullptr, 0}};
constexpr uint32_t kDepthMax = 50;

int describeUsage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 737, 0);
    return 0;
}

int describe(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    DescribeSetting &d = ctx->set.describe;
    const char *p = vqlwsk(ctx, *position);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, vqlsetname(row).text);
        return describeUsage(ctx);
    }
    bool seen[4] = {};
    bool any = false;
    for (;;) {
        p = vqlwsk(ctx, p);
        uint32_t used = 0;
        const int word = vqlkwd(ctx, p, kDescribe, &used);
        if (word <= 0)
            break;
        if (seen[word])
            return describeUsage(ctx);
        seen[word] = true;
        if (!any)
            vqlshb(ctx, row->keyword);
        any = true;
        p = vqlwsk(ctx, p + used);
        if (word == DS_DEPTH) {
            if (vqlkwd(ctx, p, kAll, &used) == 1) {
                d.depth = kDepthMax;
                p += used;
                continue;
            }
            const char *end = vqlwfi(ctx, p);
            char digits[16] = {};
            const size_t length = static_cast<size_t>(end - p);
            uint32_t n = 0;
            if (length == 0 || length >= sizeof digits)
                return describeUsage(ctx);
            std::memcpy(digits, p, length);
            if (!vqlvar4atoi(ctx, digits, &n))
                return describeUsage(ctx);
            if (n < 1 || n > kDepthMax) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 547, 4, "depth", static_cast<int>(n), 1,
                        static_cast<int>(kDepthMax));
                return 0;
            }
            d.depth = n;
            p = end;
            continue;
        }
        const int onOff = vqlkwd(ctx, p, kOnOffWords, &used);
        if (onOff <= 0)
            return describeUsage(ctx);
        (word == DS_LINENUM ? d.lineNumbers : d.indent) = onOff == 1 ? 1 : 0;
        p += used;
    }
    if (!any)
        return describeUsage(ctx);
    vqlsha(ctx, row->keyword);
    *position = p;
    return SET_CONTINUE;
}

/* SET APPINFO: ON, OFF or a module text of at most 48 characters. */
int appInfo(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    const char *p = vqlwsk(ctx, *position);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 311, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 629, 0);
        return 0;
    }
    uint32_t used = 0;
    int word = vqlkwd(ctx, p, kOnOffWords, &used);
    char text[49];
    int ok = 0;
    const char *after = vqlstr(ctx, text, sizeof text, p, &ok);
    if (!ok)
        return 0;
    *position = after;
    vqlshb(ctx, row->keyword);
    bool inScript = ctx->scriptDepth >= 0;
    const char *script = inScript ? ctx->inputFrames[ctx->scriptDepth].scriptName : nullptr;
    uint32_t level = static_cast<uint32_t>(ctx->scriptDepth + 1);
    int done;
    if (word == 1)
        done = vqlaiset(ctx, ctx->appInfoStack, APPINFO_MODE_ON, script, inScript ? level : 0);
    else if (word == 2)
        done = vqlaiset(ctx, ctx->appInfoStack, APPINFO_MODE_OFF, nullptr, level);
    else
        done = vqlaiset(ctx, ctx->appInfoStack, APPINFO_MODE_TEXT, text, level);
    if (!done)
        svqlset(ctx->os, SETOPT_APPINFO);
    vqlsha(ctx, row->keyword);
    return SET_CONTINUE;
}

/* SECUREDCOL: its ON or OFF is stored; ON may go on with the texts shown
** in place of a column the user may not see (UNAUTHORIZED) or whose
** right is not known (UNKNOWN).  The words after SECUREDCOL are all its
** own, so the command ends here. */
enum : int { SC_UNAUTHORIZED = 1, SC_UNKNOWN, SC_ON, SC_OFF };
constexpr KeywordEntry kSecuredCol[] = {{"unauthorized", 0}, {"unknown", 0}, {"on", 0}, {"off", 0}, {nullptr, 0}};

void clearSecuredCol(SecuredColSetting &s)
{
    s.on = 0;
    s.unauthorized[0] = '\0';
    s.unknown[0] = '\0';
}

/* The text after UNAUTHORIZED or UNKNOWN: a bare word, or a text in double
** or single quotes up to the matching quote; at most 511 bytes are kept.
** False for a quoted text without its closing quote. */
bool securedText(ClientContext *ctx, const char **position, char (&out)[512])
{
    const char *p = vqlwsk(ctx, *position);
    const char *start = p, *end = nullptr;
    if (*p == '"' || *p == '\'') {
        start = p + 1;
        end = std::strchr(start, *p);
        if (end == nullptr)
            return false;
        *position = end + 1;
    } else {
        end = vqlwfi(ctx, p);
        *position = end;
    }
    size_t n = static_cast<size_t>(end - start);
    if (n > sizeof out - 1)
        n = sizeof out - 1;
    std::memcpy(out, start, n);
    out[n] = '\0';
    return true;
}

int securedCol(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value,
               const char **position)
{
    SecuredColSetting &s = ctx->set.securedCol;
    const char *p = vqlwsk(ctx, *position);
    if (value.number != 1) {
        if (*p != '\0') {
            vqlsetintput(ctx, row, value.previous);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1532, 0);
            return 0;
        }
        clearSecuredCol(s);
        return 1;
    }
    /* The texts are changed only once the whole line has read well. */
    SecuredColSetting next = s;
    while (*p != '\0') {
        uint32_t used = 0;
        const int word = vqlkwd(ctx, p, kSecuredCol, &used);
        if (word == SC_ON || word == SC_OFF) {
            char typed[KEYWORD_WORD_SIZE] = {};
            const char *end = vqlwfi(ctx, p);
            std::snprintf(typed, sizeof typed, "%.*s", static_cast<int>(end - p), p);
            clearSecuredCol(s);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1534, 1, typed);
            *position = p + std::strlen(p);
            return 1;
        }
        if (word != SC_UNAUTHORIZED && word != SC_UNKNOWN) {
            vqlsetintput(ctx, row, value.previous);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1533, 0);
            return 0;
        }
        p += used;
        if (*vqlwsk(ctx, p) == '\0') {
            vqlsetintput(ctx, row, value.previous);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1533, 0);
            return 0;
        }
        if (!securedText(ctx, &p, word == SC_UNAUTHORIZED ? next.unauthorized : next.unknown)) {
            vqlsetintput(ctx, row, value.previous);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1535, 1, vqlwsk(ctx, p));
            return 0;
        }
        p = vqlwsk(ctx, p);
    }
    s = next;
    *position = p;
    return 1;
}

/* ESCCHAR: one of the characters the file-name expansion gives a meaning
** to ($, @, ?), which then stands for itself in file names; OFF gives it its
** meaning back.  ON has no character to bring back. */
int escChar(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value)
{
    if (value.kind == SetValueKind::onOff && value.number == 0)
        return vqlsetintset(ctx, row, 0) ? SET_CONTINUE : 0;
    bool accepted = false;
    if (value.kind == SetValueKind::character) {
        const char c = value.text[0];
        const CharClass cls = classify(ctx, value.text);
        accepted = (c == '$' || c == '@' || c == '?') && !cls.empty && !cls.alpha && !cls.digit && !cls.space;
    }
    if (!accepted) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 1, vqlsetname(row).text);
        svqlset(ctx->os, SETOPT_ESCCHAR);
        return 0;
    }
    return vqlsetchrset(ctx, row, value.text) ? SET_CONTINUE : 0;
}

/* SHIFTINOUT: whether the shift characters of a shift-sensitive character
** set take a column of their own on the display.  In any other character
** set VISIBLE could not be in force, so it is refused and INVISIBLE stays. */
int shiftInOut(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    static constexpr ValueKeyword kWords[] = {{"invisible", 3, 0}, {"visible", 3, 1}, {nullptr, 0, 0}};
    const SetOptionName name = vqlsetname(row);
    const char *word = vqlwsk(ctx, *position);
    if (*word == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, name.text);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 665, 1, name.text);
        return 0;
    }
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, kWords, &consumed);
    if (match <= 0) {
        vqlerr(ctx, "SET", name.text, word);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 665, 1, name.text);
        return 0;
    }
    *position = word + consumed;
    const uint32_t visible = kWords[match - 1].value;
    if (visible && (vqlstrlang(ctx).flags & znls::kCsShiftSensitive) == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 666, 0);
        return SET_CONTINUE;
    }
    if (!vqlsetintset(ctx, row, visible))
        return 0;
    vqlinisetsiso(ctx);
    return SET_CONTINUE;
}

/* FLAGGER: the level goes to the session at once, and to each later one as
** CONNECT makes it.  A level the session refused is not taken. */
int flagger(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    static constexpr ValueKeyword kLevels[] = {
        {"off", 0, 0}, {"entry", 0, 1}, {"intermediate", 8, 2}, {"full", 0, 3}, {nullptr, 0, 0}};
    const char *word = vqlwsk(ctx, *position);
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, kLevels, &consumed);
    if (match <= 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 577, 0);
        return 0;
    }
    const uint32_t level = kLevels[match - 1].value;
    const uint32_t old = ctx->set.flagger;
    vqlshb(ctx, row->keyword);
    /* The statement also passes the tracking of ALTER SESSION, which takes
    ** the level whatever the server answered. */
    const bool taken = !vqlsesconnected(ctx->session) || vqlsff(ctx, level) != 0;
    ctx->set.flagger = taken ? level : old;
    vqlsha(ctx, row->keyword);
    if (!taken)
        return 0;
    *position = word + consumed;
    return SET_CONTINUE;
}

/* XMLOPTIMIZATIONCHECK: a setting of the session, so it needs one; it is
** taken once the session has taken it. */
int xmlOptimizationCheck(ClientContext *ctx, const SetOptionDescriptor *row, const char **position)
{
    static constexpr const char kOn[] = "alter session set events '19021 trace name context forever, level 0x1'";
    static constexpr const char kOff[] = "alter session set events '19021 trace name context forever, off'";
    const SetOptionName name = vqlsetname(row);
    const char *word = vqlwsk(ctx, *position);
    if (*word == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 265, 1, name.text);
        return 0;
    }
    if (!vqlsesconnected(ctx->session)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "SET XMLOPTIMIZATIONCHECK");
        return 0;
    }
    uint32_t consumed = 0;
    int match = vqlkwd(ctx, word, kOnOffWords, &consumed);
    if (match <= 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 265, 1, name.text);
        return 0;
    }
    const bool on = match == 1;
    const char *text = on ? kOn : kOff;
    const uint32_t length = static_cast<uint32_t>(on ? sizeof kOn - 1 : sizeof kOff - 1);
    if (!vqlsstu(ctx, text, length, STATEMENT_INTERNAL, nullptr, nullptr))
        return 0;
    if (!vqlsetintset(ctx, row, on ? 1u : 0u))
        return 0;
    *position = word + consumed;
    return SET_CONTINUE;
}

} // namespace

int vqlsoh(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value, const char **position)
{
    switch (row->identifier) {
    case SETOPT_BLOCKTERMINATOR: case SETOPT_CMDSEP: case SETOPT_CONCAT: case SETOPT_DEFINE:
    case SETOPT_ESCAPE: case SETOPT_HEADSEP: case SETOPT_SQLPREFIX: case SETOPT_SQLTERMINATOR:
    case SETOPT_UNDERLINE:
        return specialCharacter(ctx, row, value);
    case SETOPT_SERVEROUTPUT:
        return serverOutput(ctx, row, value, position);
    case SETOPT_SECUREDCOL:
        return securedCol(ctx, row, value, position);
    case SETOPT_ESCCHAR:
        return escChar(ctx, row, value);
    case SETOPT_SHIFTINOUT:
        return shiftInOut(ctx, row, position);
    case SETOPT_FLAGGER:
        return flagger(ctx, row, position);
    case SETOPT_XMLOPTIMIZATIONCHECK:
        return xmlOptimizationCheck(ctx, row, position);
    case SETOPT_XMLFORMAT:
        /* The XML value display reads its options from this word. */
        ctx->xmlDisplayOptions = value.number == 1 ? 2u : 0u;
        return SET_CONTINUE;
    case SETOPT_APPINFO:
        return appInfo(ctx, row, position);
    case SETOPT_AUTOTRACE:
        return vqlsohautotrace(ctx, position);
    case SETOPT_ERRORLOGGING:
        return vqlsoherrorlogging(ctx, static_cast<uint32_t>(value.previous), position);
    case SETOPT_XQUERY:
        return vqlsohxquery(ctx, row, position);
    case SETOPT_AUTOPRINT:
        /* The AUTOPRINT list is made with the context and lives with it. */
        if (ctx->autoprint != nullptr)
            return SET_CONTINUE;
        vqlsetintput(ctx, row, value.previous);
        return 0;
    case SETOPT_ECHO:
        if (ctx->silent)
            return SET_CONTINUE; /* -S: ECHO stays as it is */
        if (!vqlsetintset(ctx, row, static_cast<uint64_t>(value.number)))
            return 0;
        ctx->savedEchoDepth = -2; /* a pending restore after a profile is dropped */
        ctx->savedEcho = static_cast<uint32_t>(value.number);
        return SET_CONTINUE;
    case SETOPT_LONGCHUNKSIZE: case SETOPT_MAXDATA:
        return vqlsetintset(ctx, row, static_cast<uint64_t>(value.number)) ? SET_CONTINUE : 0;
    case SETOPT_WRAP:
        /* WRAP shares TRUNCATE's word, inverted. */
        return vqlsetintset(ctx, row, value.number == 1 ? 0u : 1u) ? SET_CONTINUE : 0;
    case SETOPT_PAUSE:
        return pause(ctx, row, value);
    case SETOPT_NUMFORMAT:
        return numFormat(ctx, row, value);
    case SETOPT_MARKUP:
        return vqlhtmset(ctx, vqlsetname(row).text, position) ? SET_CONTINUE : 0;
    case SETOPT_QUILLETCOMPATIBILITY:
        if (!vqlvcuset(ctx, value.text, 1))
            return 0;
        vqlvcucache(ctx);
        return SET_CONTINUE;
    case SETOPT_RECSEPCHAR: {
        CharClass c = classify(ctx, value.text);
        const char *stored = (c.alpha || c.digit || c.punct) ? value.text : " ";
        return vqlsetchrset(ctx, row, stored) ? SET_CONTINUE : 0;
    }
    case SETOPT_SPACE:
        return vqlsetnsep(ctx, nullptr, ctx->set.space) ? SET_CONTINUE : 0;
    case SETOPT_PRELIM:
        if (vqlsesconnected(ctx->session)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 783, 1, vqlsetname(row).text);
            return 0;
        }
        return vqlsetbitset(ctx, row, static_cast<int>(value.number), 1) ? SET_CONTINUE : 0;
    case SETOPT_COMPATIBILITY:
        return keywordOption(ctx, row, kCompatibility, position);
    case SETOPT_AUTOCOMMIT:
        return autocommit(ctx, row, position);
    case SETOPT_FEEDBACK:
        return feedback(ctx, row, position);
    case SETOPT_ROWLIMIT:
        return rowLimit(ctx, row, position);
    case SETOPT_STATEMENTCACHE:
        return statementCache(ctx, row, value);
    case SETOPT_RECSEP:
        return keywordOption(ctx, row, kRecsep, position);
    case SETOPT_SHOWMODE:
        return keywordOption(ctx, row, kShowmode, position);
    case SETOPT_SQLCASE:
        return keywordOption(ctx, row, kSqlcase, position);
    case SETOPT_NEWPAGE:
        return newPage(ctx, row, position);
    case SETOPT_BUFFER:
        return buffer(ctx, value);
    case SETOPT_COLSEP:
        return colsep(ctx, position);
    case SETOPT_ENDBUFTOKEN:
        return endBufToken(ctx, value);
    case SETOPT_EDITFILE:
        return editFile(ctx, position);
    case SETOPT_LOGSOURCE:
        return logSource(ctx, position);
    case SETOPT_INSTANCE:
        return instance(ctx, position);
    case SETOPT_DESCRIBE:
        return describe(ctx, row, position);
    case SETOPT_HISTORY:
        /* Any change, OFF too, starts the history afresh. */
        if (vqlhisset(ctx))
            return SET_CONTINUE;
        vqlsetintput(ctx, row, value.previous);
        return 0;
    default:
        return SET_CONTINUE;
    }
}
