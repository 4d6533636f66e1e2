/*
** RECOVER: media recovery as a dialogue with the server.  The first
** statement names what is recovered; the server answers each statement
** with the log it needs next (279), and each reply (the suggested log, a
** log file, AUTO for all the rest, CANCEL) becomes the next statement,
** until the server says recovery is complete or the dialogue is given up,
** when a CANCEL statement ends it.  LOGSOURCE, a FROM location and a log
** file named in a reply go into the statements as string literals with
** their quotes doubled.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqldb.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlstr.h"
#include "vqlctx.h"

namespace {

constexpr uint32_t kArea = 2048;
constexpr uint32_t kLocationSize = 513;

bool fromAt(const char *p)
{
    static constexpr char kFrom[] = "from ";
    for (int i = 0; i < 5; ++i) {
        char c = p[i];
        if (c == '\0')
            return false;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != kFrom[i])
            return false;
    }
    return true;
}

/* " FROM '<location>' " from LOGSOURCE, or the FROM clause of the text:
** the word as typed and the quoted location.  0 when the text ended the
** command (the operand reader has said why). */
int fromClause(ClientContext *ctx, const char *text, char *clause)
{
    clause[0] = '\0';
    const char *p = vqlwsk(ctx, text);
    char word[kArea];
    while (*p != '\0') {
        if (fromAt(p)) {
            char typed[6];
            std::memcpy(typed, p, 5);
            typed[5] = '\0';
            const char *q = vqlwsk(ctx, p + 5);
            if (*q == '\'') {
                char location[kLocationSize];
                int ok = 0;
                vqlstr(ctx, location, sizeof location, q, &ok);
                if (!ok)
                    return 0;
                char quoted[kArea];
                if (!vqldbcqstr(location, quoted, kArea - 8))
                    return 0;
                std::snprintf(clause, kArea, "%.5s'%.*s'", typed, static_cast<int>(kArea - 8), quoted);
            }
            return 1;
        }
        int ok = 0;
        p = vqlstr(ctx, word, sizeof word, p, &ok);
        if (!ok)
            return 0;
        p = vqlwsk(ctx, p);
    }
    return 1;
}

int32_t run(ClientContext *ctx, const char *source, const char *clause, const char *tail)
{
    char text[kArea * 3 + 64];
    int n = std::snprintf(text, sizeof text, "ALTER DATABASE RECOVER %s %s %s ", source, clause, tail);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) {
        vqlieri(ctx, 2674, 1, 0);
        return -1;
    }
    return vqldbcvqlsql(ctx, text, static_cast<uint32_t>(n));
}

} // namespace

int vqldbre(ClientContext *ctx, const char *text)
{
    return vqldbrex(ctx, text != nullptr ? text : "", ctx->set.autorecovery != 0 ? 1 : 0);
}

int vqldbrex(ClientContext *ctx, const char *text, int automatic)
{
    if (ctx->webEdition && !automatic) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 872, 0);
        return 1;
    }
    auto *clause = static_cast<char *>(vqlaloe(ctx, kArea));
    if (clause == nullptr) {
        vqlieri(ctx, 2670, 1, 0);
        return 0;
    }
    char from[kArea];
    if (!fromClause(ctx, text, from)) {
        vqlfre(ctx, clause);
        return 0;
    }
    const char *start = vqlwsk(ctx, text);
    size_t length = std::strlen(start);
    if (length >= kArea) {
        /* Cutting the text could change what it says: it is refused. */
        vqlieri(ctx, 2671, 1, 0);
        vqlfre(ctx, clause);
        return 0;
    }
    std::memcpy(clause, start, length + 1);
    char source[kArea] = "";
    if (ctx->logSourceText != nullptr && ctx->logSourceText[0] != '\0') {
        char quoted[kArea];
        if (!vqldbcqstr(ctx->logSourceText, quoted, sizeof quoted) ||
            std::snprintf(source, sizeof source, " FROM '%s' ", quoted) >= static_cast<int>(sizeof source)) {
            vqlieri(ctx, 2674, 1, 0);
            vqlfre(ctx, clause);
            return 0;
        }
    }

    int32_t error = run(ctx, source, clause, "");
    vqlfre(ctx, clause);
    if (error == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 710, 0);
        return 1;
    }
    if (error == 283 || error == 264)
        return 1;
    if (error != 279 && error != 288)
        return 0;

    int32_t previous = DBA_WORD;
    for (;;) {
        if (!(error == 288 || error == 279 || (error == 308 && previous != DBA_END)))
            break;
        int32_t token = DBA_END;
        char tail[kArea];
        if (automatic) {
            std::snprintf(tail, sizeof tail, " CONTINUE DEFAULT ");
        } else if (error == 288) {
            std::snprintf(tail, sizeof tail, " CONTINUE ");
        } else {
            char *prompt = vqlerrg(ctx, FACILITY_QU2, 728);
            char line[kArea];
            int read = vqlnli(ctx, prompt != nullptr ? prompt : "", line, sizeof line, 0);
            vqlfre(ctx, prompt);
            if (read != NLI_LINE)
                break;
            char word[DBA_WORD_SIZE];
            vqldbcgtk(ctx, line, kRecoverKeywords, &token, word, sizeof word);
            if (token == DBA_END) {
                std::snprintf(tail, sizeof tail, " CONTINUE DEFAULT ");
            } else if (token == DBA_AUTO) {
                automatic = 1;
                std::snprintf(tail, sizeof tail, " CONTINUE DEFAULT ");
            } else if (token == DBA_CANCEL) {
                std::snprintf(tail, sizeof tail, " CANCEL ");
            } else {
                char quoted[kArea - 16];
                if (!vqldbcqstr(word, quoted, sizeof quoted)) {
                    vqlieri(ctx, 2674, 1, 0);
                    return 0;
                }
                std::snprintf(tail, sizeof tail, " LOGFILE '%s' ", quoted);
            }
        }
        int32_t rc = run(ctx, source, from, tail);
        if (rc == 0) {
            if (token != DBA_CANCEL)
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 711, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, token == DBA_CANCEL ? 709 : 710, 0);
            return 1;
        }
        error = rc;
        previous = token;
    }
    /* The dialogue is given up: the server ends the recovery. */
    static constexpr char kCancel[] = "ALTER DATABASE RECOVER CANCEL ";
    vqldbcvqlsql(ctx, kCancel, static_cast<uint32_t>(sizeof kCancel - 1));
    return 0;
}
