/*
** What the instance commands share: their four keyword tables and the
** tokenizer of their operands, the printer of the legacy interface's last
** error, the runner of one administrative statement, the parse-error
** report, the legacy call bracket and the quoting of a name that goes
** into a statement.
*/
#include <cstring>

#include "admin/vqldb.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "exec/vqlstm.h"
#include "platform/legacy/legacy.h"
#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "vqlzdx.h"

// The comparison lowers only the typed word, so a row with a capital letter in its keyword would
// never match. Rows are tried in order up to the null row.
const DbaKeyword kStartupKeywords[] = {
    {"force", DBA_FORCE},         {"restrict", DBA_RESTRICT},   {"pfile", DBA_PFILE},
    {"mount", DBA_MOUNT},         {"open", DBA_OPEN},           {"read", DBA_READ},
    {"only", DBA_ONLY},           {"write", DBA_WRITE},         {"recover", DBA_RECOVER},
    {"nomount", DBA_NOMOUNT},     {"exclusive", DBA_EXCLUSIVE}, {"parallel", DBA_PARALLEL},
    {"shared", DBA_SHARED},       {"retry", DBA_RETRY},         {"quiet", DBA_QUIET},
    {"migrate", DBA_MIGRATE},     {"upgrade", DBA_UPGRADE},     {"downgrade", DBA_DOWNGRADE},
    {"pluggable", DBA_PLUGGABLE}, {"database", DBA_DATABASE},   {nullptr, 0},
};

// SHUTDOWN uses the token less 100 as an index into a counter array of six, so a token added here
// beyond 105 needs a larger array there.
const DbaKeyword kShutdownKeywords[] = {
    {"abort", DBA_ABORT},   {"immediate", DBA_IMMEDIATE},         {"normal", DBA_NORMAL},
    {"transactional", DBA_TRANSACTIONAL}, {"local", DBA_LOCAL},   {nullptr, 0},
};

// A recovery reply that matches neither row and is not empty is taken by vqldbrex as the name of a
// log file.
const DbaKeyword kRecoverKeywords[] = {
    {"auto", DBA_AUTO},
    {"cancel", DBA_CANCEL},
    {nullptr, 0},
};

const DbaKeyword kArchiveLogKeywords[] = {
    {"list", DBA_LIST}, {"stop", DBA_STOP}, {"start", DBA_START}, {"next", DBA_NEXT},
    {"all", DBA_ALL},   {"to", DBA_TO},     {nullptr, 0},
};

namespace {

bool isQuote(char c)
{
    return c == '\'' || c == '"';
}

/* Bytes of the character at p (at least 1 while text remains). */
size_t charLength(ClientContext *ctx, const char *p)
{
    size_t rest = std::strlen(p);
    if (rest == 0)
        return 0;
    if (ctx->nlsLanguage == nullptr)
        return 1;
    size_t n = znls::nlsCharLen(*ctx->nlsLanguage, p, rest);
    // A byte the character set cannot read counts as one character; a length of 0 would keep the
    // tokenizer's loop at the same place for ever.
    return n == 0 ? 1 : n;
}

bool isSpaceAt(ClientContext *ctx, const char *p)
{
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        return true;
    // The ASCII blanks are settled above, so only bytes from 0x80 up are decoded and looked up in
    // the character set.
    if (ctx->nlsLanguage == nullptr || static_cast<unsigned char>(*p) < 0x80)
        return false;
    size_t used = 0;
    char32_t c = znls::nlsCharAt(*ctx->nlsLanguage, p, std::strlen(p), &used);
    return znls::nlsWideIsSpace(*ctx->nlsLanguage, c);
}

bool equalsIgnoringCase(const char *word, const char *keyword)
{
    for (; *word != '\0' && *keyword != '\0'; ++word, ++keyword) {
        char a = *word >= 'A' && *word <= 'Z' ? static_cast<char>(*word + 32) : *word;
        if (a != *keyword)
            return false;
    }
    // Both strings must end together, which rules out abbreviations: "mig" does not match
    // "migrate", and "migrates" does not either.
    return *word == '\0' && *keyword == '\0';
}

} // namespace

// Callers read a command by passing the returned position to the next call. With a table holding
// "pfile", the text pfile=/a b yields the keyword's token, DBA_EQUALS, the word /a, the word b and
// then DBA_END.
const char *vqldbcgtk(ClientContext *ctx, const char *text, const DbaKeyword *table, int32_t *token, char *word,
                      uint32_t size)
{
    // No terminator is written later: the zero fill supplies it, and the limit of size - 1 in the
    // loop keeps the last byte zero.
    std::memset(word, 0, size);
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0') {
        *token = DBA_END;
        return p;
    }
    if (*p == '=') {
        *token = DBA_EQUALS;
        return p + 1;
    }
    bool quoted = false;
    uint32_t copied = 0;
    bool examined = false;
    bool digits = true;
    auto take = [&](const char *from, size_t n) {
        std::memcpy(word + copied, from, n);
        copied += static_cast<uint32_t>(n);
    };
    // An opening quote is dropped when there is a table. Without one it is copied and the word can
    // no longer be a number.
    if (isQuote(*p)) {
        quoted = true;
        if (table == nullptr) {
            take(p, 1);
            examined = true;
            digits = false;
        }
        ++p;
    }
    while (*p != '\0') {
        size_t n = charLength(ctx, p);
        // A word that does not fit is cut between characters, never inside one, and the next call
        // goes on with the remainder as a new word.
        if (copied + n > size - 1)
            break;
        // Inside quotes blanks and '=' belong to the word; outside they end it and are left for
        // the next call.
        if (!quoted && (isSpaceAt(ctx, p) || *p == '='))
            break;
        // Either kind of quote closes the quoted part, and text that touches it is joined on: 'a
        // b'c with a table gives the single word a bc. A quoted '12' is a word, not a number,
        // because closing the quotes clears the digits flag.
        if (quoted && isQuote(*p) && copied > 0) {
            /* The closing quote ends the quoted part; the word goes on. */
            examined = true;
            digits = false;
            if (table == nullptr)
                take(p, 1);
            ++p;
            quoted = false;
            continue;
        }
        examined = true;
        if (n != 1 || *p < '0' || *p > '9')
            digits = false;
        take(p, n);
        p += n;
    }
    *token = examined && digits ? DBA_NUMBER : DBA_WORD;
    // A match replaces the word or number token. The search sees the word after its quotes were
    // removed, so "abort" in quotes is still the keyword.
    if (table != nullptr)
        for (const DbaKeyword *row = table; row->keyword != nullptr; ++row)
            if (equalsIgnoringCase(word, row->keyword)) {
                *token = static_cast<int32_t>(row->token & 0xFFFFFFFFu);
                break;
            }
    return p;
}

void vqldbcs2h(ClientContext *ctx)
{
    vqlzdxs2h(ctx, &ctx->handles->serviceContext, static_cast<ZDXError *>(ctx->handles->error));
}

void vqldbch2s(ClientContext *ctx)
{
    vqlzdxh2s(ctx, &ctx->handles->serviceContext, static_cast<ZDXError *>(ctx->handles->error));
}

// Callers inside the bracket pass 0, since the host data area already holds the failed call's
// state. For the others the area is filled before the message is read and the session refreshed
// after it.
void vqldbcerr(ClientContext *ctx, int convert)
{
    if (convert)
        vqldbcs2h(ctx);
    char message[2048];
    message[0] = '\0';
    int32_t code = legacyErrorMessage(ctx->hostDataArea, message, sizeof message);
    if (convert)
        vqldbch2s(ctx);
    // A zero code leaves the earlier sqlcode in place instead of marking success.
    if (code != 0)
        ctx->sqlcode = code;
    size_t length = std::strlen(message);
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(length);
    /* The legacy text carries no line end of its own. */
    vqlfmt(ctx, CHANNEL_ERROR, length > 0 && message[length - 1] == '\n' ? "%s" : "%s\n", message);
    // Runs last, when the message is printed and sqlcode is set, and only when WHENEVER SQLERROR
    // has an action.
    if (ctx->whenever.sqlerror[0] != '\0')
        vqlwhnbuf(ctx, ctx->whenever.sqlerror, 1);
}

int32_t vqldbcvqlsql(ClientContext *ctx, const char *text, uint32_t length)
{
    // A nonzero return means that the statement succeeded. After a failure the number comes from
    // the error handle, then from sqlcode, and finally is -1, so callers can rely on 0 for success
    // alone.
    if (vqlsstu(ctx, text, length, STATEMENT_ADMIN, nullptr, nullptr))
        return 0;
    int32_t code = vqlpoegen(ctx, ctx->handles->error, ZDX_HTYPE_ERROR, -1, 1);
    if (code == 0)
        code = ctx->sqlcode;
    /* A failure without a server record (refused before it was sent). */
    return code != 0 ? code : -1;
}

void vqldbcppe(ClientContext *ctx, uint32_t number)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, number, 0);
}

int vqldbcqname(const char *name, uint32_t length, char *out, uint32_t size)
{
    // The smallest quoted result with its terminator would not fit in fewer than three bytes.
    if (length == 0 || size < 3)
        return 0;
    /* A plain name goes in as it is (the server folds its case); anything
    ** else between double quotes, each one in it doubled, so that no name
    ** can change what the statement does. */
    bool plain = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    for (uint32_t i = 0; i < length && plain; ++i) {
        char c = name[i];
        plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
                c == '#';
    }
    uint32_t at = 0;
    if (!plain)
        out[at++] = '"';
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t need = !plain && name[i] == '"' ? 2 : 1;
        // The 2 reserves room for the closing quote and the terminator, for plain names too: abc
        // needs a size of 5 although it fills 4. The name a"b becomes "a""b" and needs 7. A zero
        // byte within the length is refused, and after any refusal out may hold an unterminated
        // part.
        if (name[i] == '\0' || at + need + 2 > size)
            return 0;
        out[at++] = name[i];
        if (need == 2)
            out[at++] = '"';
    }
    if (!plain)
        out[at++] = '"';
    out[at] = '\0';
    return 1;
}

// The enclosing quotes are left to the caller. Unlike a name, an empty text is accepted and gives
// an empty string, so size must be at least 1.
int vqldbcqstr(const char *text, char *out, uint32_t size)
{
    uint32_t at = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        uint32_t need = *p == '\'' ? 2 : 1;
        // The 1 is for the terminator: a'b becomes a''b and needs 5 bytes.
        if (at + need + 1 > size)
            return 0;
        out[at++] = *p;
        if (need == 2)
            out[at++] = '\'';
    }
    out[at] = '\0';
    return 1;
}
