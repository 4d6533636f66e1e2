/*
** Start-up hooks of the OS layer and the fixed-point hooks the portable code
** calls.  On this system most of them do nothing; they keep their answers so
** that callers need no knowledge of the platform.
*/
#include <cstdlib>
#include <strings.h>

#include "vqlctx.h"

int svqlina(OsContext *os)
{
    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    if (ctx == nullptr)
        return 1;
    const char *value = std::getenv("NLS_LENGTH_SEMANTICS");
    /* "char" is plain ASCII, so a byte-wise case-blind compare is exact. */
    ctx->lengthSemantics = (value != nullptr && strcasecmp(value, "char") == 0) ? 2 : 0;
    return 1;
}

void svqlcntset(OsContext *) {}
int svqllof(OsContext *) { return 1; }
int svqlincpy(OsContext *) { return 1; }
int svqlpoe(OsContext *) { return 1; }
void svqlpoef(OsContext *) {}
void svqlpoefm(OsContext *) {}

int svqlpp(OsContext *, uint32_t *replyLength)
{
    if (replyLength != nullptr)
        *replyLength = 0;
    return 1;
}

int svqlcspout(OsContext *) { return 1; }
int svqlnsp(OsContext *) { return 0; }
void svqlcspter(OsContext *) {}
int svqledb(OsContext *) { return 0; }

int svqleda(OsContext *, void *, int how)
{
    return (how == 0 || how == 1) ? 0 : 1;
}
