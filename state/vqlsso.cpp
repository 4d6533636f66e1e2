/*
** Services over the SET option table: lookup of an option word, the value
** field of an identifier, the row of an identifier, the defaults that
** construction stores, and the session and date-format answers of the
** embedding interface.
*/
#include <cstring>

#include "platform/nls/nls.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "exec/vqlses.h"
#include "state/vqlset.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"

namespace {

/* The low 32 bits of an address, for the values of an internal error. */
uint32_t addressValue(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

/* Copies a text of `length` bytes into the caller's buffer without
** splitting a character, NUL-terminated within the size; returns the bytes
** copied.  A null text copies as the empty one. */
uint32_t copyOut(ClientContext *ctx, char *buffer, uint32_t size, const char *text, uint32_t length)
{
    if (size == 0)
        return 0;
    if (text == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<uint32_t>(znls::nlsStrCopy(vqlstrlang(ctx), buffer, size, text, length));
}

} // namespace

int vqlssofind(ClientContext *ctx, const char *text, uint32_t *consumed)
{
    return vqlkwd(ctx, text, vqlsso_opttab, consumed);
}

int vqlssoidtoindex(ClientContext *ctx, uint32_t identifier, uint32_t *index)
{
    if (index == nullptr) {
        vqlieri(ctx, 2410, 1, 1, identifier);
        return 1;
    }
    *index = 0;
    for (uint32_t i = 0; i < SET_OPTION_COUNT; ++i) {
        if (vqlsso_opttab[i].identifier == identifier) {
            *index = i;
            return 0;
        }
    }
    return 1;
}

void *vqlssovar(ClientContext *ctx, uint32_t identifier)
{
    uint32_t index = 0;
    if (identifier < SETOPT_FIRST_ID || identifier > SETOPT_LAST_ID || vqlssoidtoindex(ctx, identifier, &index) != 0) {
        vqlieri(ctx, 2125, 1, 1, identifier);
        return nullptr;
    }
    const SetOptionDescriptor &row = vqlsso_opttab[index];
    if (row.fieldKind == SetFieldKind::none)
        return nullptr;
    if (row.reach != nullptr)
        return row.reach(ctx);
    return reinterpret_cast<char *>(ctx) + row.fieldOffset;
}

/* The special characters, SQLPROMPT, SQLCONTINUE, SUFFIX, the buffer name,
** EDITFILE, INSTANCE, COLSEP, LINESIZE's line buffer, QUILLETCOMPATIBILITY
** and the records of APPINFO, AUTOTRACE, MARKUP and XQUERY are given their
** first values by construction itself, around this call. */
void vqlssodefaults(ClientContext *ctx)
{
    SetOptionWords &s = ctx->set;

    s.feedback = 6;
    s.flagger = 0;
    s.lineSize = 80;
    s.space = 1;
    s.termOut = 1;
    s.trimOut = 1;
    s.trimSpool = 0;
    s.tab = 1;
    s.flush = 1;
    s.exitCommit = 1;

    s.arraySize = 15;
    s.copyCommit = 0;
    s.history = 0;
    s.lobOffset = 1;
    s.lobPrefetch = 0;
    s.longWidth = 80;
    s.longChunkSize = 80;
    s.maxData = 0;
    s.newPage = 1;
    s.numWidth = 10;
    s.pageSize = 14;
    s.pageNumber = 0;
    s.rowPrefetch = 1;
    s.statementCache = 0;
    s.rowLimit = 0;

    s.autoprint = 0;
    s.autorecovery = 0;
    s.closeCursor = 0;
    s.colInvisible = 0;
    s.colJson = 0;
    s.copyTypeCheck = 1;
    s.document = 1;
    s.echo = 0;
    s.embedded = 0;
    s.fullColName = 0;
    s.heading = 1;
    s.scan = 1;
    s.sqlBlankLines = 0;
    s.sqlNumber = 1;
    s.time = 0;
    s.timing = 0;
    s.truncate = 0; /* WRAP ON */
    s.verify = 1;
    s.xmlFormat = 0;

    s.compatibility = 1; /* NATIVE */
    s.recsep = 1;        /* WRAPPED */
    s.shiftInOut = 0;
    s.showMode = 0;
    s.sqlCase = 0;

    s.blockTerminator = '.';
    s.escChar = 0;
    s.headSep = '|';
    s.recsepChar = ' ';
    s.sqlPrefix = '#';
    s.underline = '-';
    s.xmlOptimizationCheck = 0;

    s.autocommit = AutocommitSetting{};
    s.describe = DescribeSetting{1, 1, 0};
    s.pause.on = 0;
    s.pause.text[0] = '\0';
    s.securedCol.on = 0;
    s.securedCol.unauthorized[0] = '\0';
    s.securedCol.unknown[0] = '\0';
    s.serverOutput = ServerOutputSetting{0, 0, 0};
    s.nullText[0] = '\0';
    s.numFormat[0] = '\0';

    ctx->errorLogState = 0;
}

int vqlssosesinfo(ClientContext *ctx, uint32_t *status, char *userName, uint32_t userNameSize, char *database,
                  uint32_t databaseSize)
{
    if (status == nullptr || userName == nullptr || database == nullptr) {
        vqlieri(ctx, 2400, 1, 3, addressValue(status), addressValue(userName), addressValue(database));
        return -1;
    }
    /* The session record's own state, user name and connect identifier, as
    ** its accessors give them: copied whole characters within the size. */
    const SessionRecord *session = ctx->session;
    *status = vqlsesconnected(session) ? 1 : 0;
    if (session == nullptr) {
        copyOut(ctx, userName, userNameSize, nullptr, 0);
        copyOut(ctx, database, databaseSize, nullptr, 0);
        return 0;
    }
    copyOut(ctx, userName, userNameSize, session->userName, session->userNameLength);
    return static_cast<int>(
        copyOut(ctx, database, databaseSize, session->connectIdentifier, session->connectIdentifierLength));
}

int vqlssogetdatefmt(ClientContext *ctx, char *buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0) {
        vqlieri(ctx, 2406, 1, 2, addressValue(buffer), size);
        return 1;
    }
    buffer[0] = '\0';
    if (ctx->sessionDateFormat == nullptr) {
        vqlieri(ctx, 2405, 1, 0);
        return 1;
    }
    const char *text = ctx->sessionDateFormat->text;
    size_t length = strnlen(text, sizeof ctx->sessionDateFormat->text);
    if (length >= size)
        return 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return 0;
}

uint64_t vqlssofieldvalue(const SetOptionDescriptor &row, const void *field)
{
    if (field == nullptr)
        return 0;
    switch (row.fieldKind) {
    case SetFieldKind::word:
        return *static_cast<const uint32_t *>(field);
    case SetFieldKind::word64:
        return *static_cast<const uint64_t *>(field);
    case SetFieldKind::byte:
        return *static_cast<const uint8_t *>(field);
    default:
        return 0;
    }
}
