/*
** The SET option handlers: what runs after the generic parse and store of
** an option.  Most complete a store (the special characters, WRAP's
** inverted word, ECHO's pending restore, PAUSE's text, SPACE's separator);
** a few read words of their own (COMPATIBILITY, RECSEP, SHOWMODE, SQLCASE,
** NEWPAGE, BUFFER, COLSEP, ENDBUFTOKEN).  The handlers of options whose
** services live in modules not built yet are refused up front by
** vqlsohstandin, so that nothing of such an option is half stored.
*/
#include <cstdio>
#include <cstring>

#include "platform/nls/nls.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "exec/vqlses.h"
#include "state/vqlset.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"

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
        /* STAND-IN: named buffers live in substitution variables of BUFFER
        ** type; selecting one is not built yet. */
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, "SET BUFFER");
        return 0;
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

int colsep(ClientContext *ctx, const char **position)
{
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 594, 0);
        return SET_CONTINUE;
    }
    constexpr uint32_t kArea = 3000;
    auto *area = static_cast<char *>(vqlaloe(ctx, kArea));
    if (area == nullptr)
        return 0;
    int ok = 0;
    const char *after = vqlstr(ctx, area, kArea, rest, &ok);
    int verdict = 0;
    if (ok && vqlsetnsep(ctx, area, static_cast<uint32_t>(std::strlen(area)))) {
        *position = after;
        verdict = SET_CONTINUE;
    }
    vqlfre(ctx, area);
    return verdict;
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

} // namespace

int vqlsohstandin(ClientContext *ctx, const SetOptionDescriptor *row)
{
    switch (row->identifier) {
    /* STAND-IN: these options' handlers need services not built yet
    ** (APPINFO and AUTOTRACE records, the autocommit and feedback rules,
    ** the describe, error-log, flagger, history, instance, markup, autoprint,
    ** server-output, statement-cache, XML and XQUERY services, the file-name
    ** check of EDITFILE and LOGSOURCE, and the platform's usage lines). */
    case SETOPT_APPINFO: case SETOPT_AUTOCOMMIT: case SETOPT_AUTOPRINT: case SETOPT_AUTOTRACE:
    case SETOPT_DESCRIBE: case SETOPT_EDITFILE: case SETOPT_ERRORLOGGING: case SETOPT_ESCCHAR:
    case SETOPT_FEEDBACK: case SETOPT_FLAGGER: case SETOPT_HISTORY: case SETOPT_INSTANCE:
    case SETOPT_LOGSOURCE: case SETOPT_MARKUP: case SETOPT_ROWLIMIT: case SETOPT_SECUREDCOL:
    case SETOPT_SERVEROUTPUT: case SETOPT_SHIFTINOUT: case SETOPT_STATEMENTCACHE:
    case SETOPT_XMLOPTIMIZATIONCHECK: case SETOPT_XQUERY: case SETOPT_XMLFORMAT: {
        char name[64];
        std::snprintf(name, sizeof name, "SET %s", vqlsetname(row).text);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 9201, 1, name);
        return 1;
    }
    default:
        return 0;
    }
}

int vqlsoh(ClientContext *ctx, const SetOptionDescriptor *row, const SetParsedValue &value, const char **position)
{
    switch (row->identifier) {
    case SETOPT_BLOCKTERMINATOR: case SETOPT_CMDSEP: case SETOPT_CONCAT: case SETOPT_DEFINE:
    case SETOPT_ESCAPE: case SETOPT_HEADSEP: case SETOPT_SQLPREFIX: case SETOPT_SQLTERMINATOR:
    case SETOPT_UNDERLINE:
        return specialCharacter(ctx, row, value);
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
    default:
        return SET_CONTINUE;
    }
}
