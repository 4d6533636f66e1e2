/*
** The logon words of the command line and the logon prompt.  The first word
** is rewritten so that its connect identifier is always quoted, and its place
** in the argument vector is blanked so the password does not stay visible to
** other processes.  Later words may add AS with a privilege and EDITION.
*/
#include <cstring>
#include <strings.h>

#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlstr.h"
#include "driver/vqldrvi.h"

namespace {

/* Every row requires the whole word. */
constexpr KeywordEntry kLogonKeywords[] = {
    {"as", 0},       {"sysdba", 0}, {"sysoper", 0}, {"sysstg", 0}, {"sysbackup", 0},
    {"syssby", 0},   {"syskm", 0},  {"sysclu", 0},  {nullptr, 0},
};
constexpr const char *kLogonAppend[] = {" AS", " SYSDBA", " SYSOPER", " SYSSTG", " SYSBACKUP",
                                        " SYSSBY", " SYSKM", " SYSCLU"};

bool append(LogonText &logon, const char *text, size_t n)
{
    if (logon.length + n >= sizeof logon.text)
        return false;
    std::memcpy(logon.text + logon.length, text, n);
    logon.length += static_cast<uint32_t>(n);
    logon.text[logon.length] = '\0';
    return true;
}

bool append(LogonText &logon, const char *text)
{
    return append(logon, text, std::strlen(text));
}

/* True when the token at text (after blanks) is AS followed by a privilege
** keyword, or EDITION: the place where a quoted identifier must close. */
bool clauseFollows(ClientContext *ctx, const char *text)
{
    char token[64];
    uint32_t length = 0, consumed = 0, keyword = 0;
    int kind = 0, status = 0;
    vqldrvcontk(ctx, text, token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    if (kind == 6)
        return true;
    if (kind != 1)
        return false;
    vqldrvcontk(ctx, text + consumed, token, sizeof token, &length, &kind, &consumed, &keyword, &status);
    return keyword != 0;
}

} // namespace

int vqldrvcontk(ClientContext *ctx, const char *text, char *token, uint32_t size, uint32_t *length, int *kind,
                uint32_t *consumed, uint32_t *keyword, int *status)
{
    *status = 0;
    *keyword = 0;
    const char *p = text;
    while (vqlstrblank(ctx, *p))
        p++;
    const char *start = p;
    while (*p != '\0' && !vqlstrblank(ctx, *p))
        p++;
    *consumed = static_cast<uint32_t>(p - text);
    size_t n = static_cast<size_t>(p - start);
    if (n == 0) {
        *length = 0;
        *kind = -1;
        if (size > 0)
            token[0] = '\0';
        return -1;
    }
    size_t copy = n < size ? n : (size > 0 ? size - 1 : 0);
    if (size > 0) {
        std::memcpy(token, start, copy);
        token[copy] = '\0';
    }
    *length = static_cast<uint32_t>(n);
    if (n == 2 && strncasecmp(start, "as", 2) == 0)
        *kind = 1;
    else if (n >= 7 && strncasecmp(start, "edition", 7) == 0 && (n == 7 || start[7] == '='))
        *kind = 6;
    else
        *kind = 0;
    if (*kind == 0 && size > 0) {
        uint32_t used = 0;
        int row = vqlkwd(ctx, token, kLogonKeywords, &used);
        if (row > 1 && used == copy)
            *keyword = static_cast<uint32_t>(row);
    }
    return *kind;
}

int vqldrvlogonfirst(ClientContext *ctx, char *word, LogonText &logon)
{
    logon.length = 0;
    logon.text[0] = '\0';
    size_t n = std::strlen(word);
    const char *at = std::strchr(word, '@');
    bool ok = true;
    if (at == nullptr || at[1] == '\'' || at[1] == '"') {
        ok = append(logon, word, n);
    } else {
        /* Quote the identifier: open after '@', close before a blank that
        ** starts an AS privilege or EDITION clause, else at the end. */
        size_t afterAt = static_cast<size_t>(at - word) + 1;
        ok = append(logon, word, afterAt) && append(logon, "'");
        size_t close = n;
        for (size_t i = afterAt; i < n; i++)
            if (vqlstrblank(ctx, word[i]) && clauseFollows(ctx, word + i)) {
                close = i;
                break;
            }
        ok = ok && append(logon, word + afterAt, close - afterAt) && append(logon, "'") &&
             append(logon, word + close, n - close);
    }
    /* The word may hold a password: blank it where other processes can read it. */
    std::memset(word, ' ', n);
    return ok ? 1 : 0;
}

int vqldrvlogonword(ClientContext *ctx, const char *word, LogonText &logon, bool &sawAs)
{
    const char *p = word;
    while (*p != '\0') {
        while (vqlstrblank(ctx, *p))
            p++;
        if (*p == '\0')
            break;
        uint32_t consumed = 0;
        int row = vqlkwd(ctx, p, kLogonKeywords, &consumed);
        if (row <= 0)
            return 0;
        if (row == 1) {
            if (sawAs)
                return 0;
            sawAs = true;
            if (!append(logon, kLogonAppend[0]))
                return 0;
            p += consumed;
            continue;
        }
        if (!sawAs)
            return 0;
        /* A privilege ends the word: whatever follows it is ignored. */
        return append(logon, kLogonAppend[row - 1]) ? 1 : 0;
    }
    return 1;
}

int vqldrvedition(ClientContext *, const char *word, LogonText &logon)
{
    if (std::strlen(word) <= 8 || strncasecmp(word, "EDITION=", 8) != 0)
        return 0;
    return append(logon, " ") && append(logon, word) ? 1 : 0;
}

int vqllon(ClientContext *ctx, const char *text, int tries)
{
    const char *p = text;
    while (vqlstrblank(ctx, *p))
        p++;
    if (*p != '\0')
        return vqlconcon(ctx, text) == 0 ? 0 : 1;

    auto *reply = static_cast<char *>(vqlaloe(ctx, STATEMENT_LINE_SIZE));
    if (reply == nullptr)
        return 1;
    int result = 1;
    if (tries <= 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 233, 1, 3);
    } else {
        const char *prompt = vqlmsgtext(ctx, FACILITY_QU2, 231);
        for (int remaining = tries; remaining > 0; remaining--) {
            int read = vqlnli(ctx, prompt != nullptr ? prompt : "", reply, STATEMENT_LINE_SIZE - 1, 0);
            if (read == NLI_END) {
                result = 2;
                break;
            }
            if (read == NLI_TOO_LONG) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 232, 1, 4998);
                ctx->sqlcode = 1017;
                if (vqlsasinterrupted(ctx))
                    break;
                if (remaining == 1)
                    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 233, 1, 3);
                continue;
            }
            if (read < 0 || vqlsasinterrupted(ctx))
                break;
            result = vqlconcon(ctx, reply) == 0 ? 0 : 1;
            break;
        }
    }
    /* The reply may have held the whole logon text with its password. */
    vqlfrewipe(ctx, reply, STATEMENT_LINE_SIZE);
    return result;
}
