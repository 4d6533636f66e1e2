/*
** Error logging.  STAND-IN: ERRORLOGGING is not built yet; there is no table
** to write to, and it can never be switched on.  What an entry would hold
** of the failing statement is decided here already (vqlelgstmt), so that
** no password typed after IDENTIFIED reaches the log, wherever in the
** statement the word stands: a block may carry it inside a string; nor
** one of a CONNECT or COPY logon.
*/
#include <cctype>
#include <strings.h>

#include "admin/vqladm.h"
#include "copy/vqlcpy.h"

namespace {

bool wordCharacter(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || u >= 0x80;
}

} // namespace

uint32_t vqlelgstmt(ClientContext *ctx, const char *statement, uint32_t length)
{
    if (statement == nullptr || length == 0)
        return 0;
    if (length >= 4 && strncasecmp(statement, "conn", 4) == 0)
        return 0;
    /* A COPY command holds its logons from its first words on. */
    if (vqlcpyiscmd(ctx, statement, length))
        return 0;
    static constexpr char kWord[] = "identified";
    constexpr uint32_t n = sizeof kWord - 1;
    for (uint32_t i = 0; i + n <= length; ++i) {
        if (strncasecmp(statement + i, kWord, n) != 0)
            continue;
        bool startsWord = i == 0 || !wordCharacter(statement[i - 1]);
        bool endsWord = i + n == length || !wordCharacter(statement[i + n]);
        if (startsWord && endsWord)
            return i;
    }
    return length;
}

int vqlelgTraceError(ClientContext *, const char *, uint32_t, const char *, uint32_t)
{
    return 1;
}
