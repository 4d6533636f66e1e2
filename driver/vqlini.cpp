/*
** Construction of an instance.  vqlini allocates the zero-filled
** ClientContext through the OsContext, creates the sub-records of every
** subsystem in a fixed order and stores the initial values.  A failing step
** is a start-up failure (category, code); everything built so far is
** released before it is reported, so an embedding program that gets null
** back has lost nothing.
*/
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/date/date.h"
#include "platform/file/file.h"
#include "admin/vqladm.h"
#include "exec/vqlcid.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "copy/vqlcpyeng.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "driver/vqlini.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlnls.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "state/vqlset.h"
#include "vqlprt.h"
#include "state/vqledt.h"
#include "state/vqlvar.h"
#include "driver/vqlvsn.h"

namespace {

struct InitFailure {
    uint32_t category;
    uint32_t code;
};

template <typename T>
T *zeroed(OsContext *os)
{
    void *block = vqlaloi(os, sizeof(T));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T));
    return static_cast<T *>(block);
}

char *copyText(ClientContext *ctx, const char *text)
{
    size_t n = std::strlen(text);
    auto *copy = static_cast<char *>(vqlaloi(ctx->os, n + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, n + 1);
    return copy;
}

/* The file services, started with the product's words; terminal output
** goes to the layer's standard output. */
bool initFileServices(ClientContext *ctx)
{
    int status = 0;
    auto *layer = zfile::fileInit("quillet", "quilletic", &ctx->installKind, &status);
    if (layer == nullptr)
        return false;
    ctx->vendor.fileLayer = layer;
    ctx->terminalOutput = zfile::fileStdout(layer);
    return true;
}

/* The predefined variables that exist before any session: the dynamic
** _DATE, the empty connect identifier family, _USER and _PRIVILEGE. */
void definePredefinedVariables(ClientContext *ctx)
{
    /* An empty _DATE follows the clock.  A store that fails for want of
    ** memory leaves nothing allocated and the instance usable. */
    vqldde(ctx, "_DATE", "");
    /* No session yet: the connect identifier family and _USER/_PRIVILEGE
    ** start empty. */
    vqlcidund(ctx);
    vqldf1(ctx, "_USER", "");
    vqldf1(ctx, "_PRIVILEGE", "");
}

/* _QUILLET_RELEASE: the five parts of the full version as one decimal. */
void defineRelease(ClientContext *ctx, uint32_t fullPacked)
{
    uint32_t parts[5] = {};
    vqlvsnunpack(fullPacked, parts);
    char release[32];
    std::snprintf(release, sizeof release, "%llu",
                  static_cast<unsigned long long>(parts[0]) * 100000000ull + parts[1] * 1000000ull +
                      parts[2] * 10000ull + parts[3] * 100ull + parts[4]);
    vqldde(ctx, "_QUILLET_RELEASE", release);
}

/* _EDITOR from the OS layer's choice of the default editor. */
void defineEditor(ClientContext *ctx)
{
    char editor[4992];
    svqlede(ctx->os, editor, sizeof editor);
    char command[4992 + 16];
    std::snprintf(command, sizeof command, "_EDITOR=%.4991s", editor);
    vqldef(ctx, command);
}

bool build(ClientContext *ctx, InitFailure &failure)
{
    OsContext *os = ctx->os;
    auto fail = [&](uint32_t category, uint32_t code) {
        failure = {category, code};
        return false;
    };

    ctx->promptingAllowed = 1;
    ctx->pauseFresh = 1;
    ctx->setUserText = ctx->setUserArea;

    if (!initFileServices(ctx))
        return fail(STARTUP_MESSAGE_LIBRARY, INIT_FILE_SERVICES);

    if ((ctx->rowElement = zeroed<BreakElement>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_ROW_ELEMENT);
    if ((ctx->reportElement = zeroed<BreakElement>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_REPORT_ELEMENT);
    if ((ctx->pageElement = zeroed<BreakElement>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_PAGE_ELEMENT);

    if ((ctx->btitle = zeroed<TitleRecord>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_BTITLE);
    if ((ctx->ttitle = zeroed<TitleRecord>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_TTITLE);
    if ((ctx->repheader = zeroed<TitleRecord>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_REPHEADER);
    if ((ctx->repfooter = zeroed<TitleRecord>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_REPFOOTER);

    if ((ctx->sqlBuffer = zeroed<BufferValue>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_SQL_BUFFER);
    if ((ctx->commandBuffer = zeroed<BufferValue>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_COMMAND_BUFFER);
    ctx->currentBuffer = ctx->sqlBuffer;
    if ((ctx->pseudoVariable = zeroed<SubstitutionVariable>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_PSEUDO_VARIABLE);

    /* Initial values that are not SET options, then the SET defaults. */
    ctx->special.hostCommand = '!';
    ctx->special.define = '&';
    ctx->special.concat = '.';
    ctx->special.sqlTerminator = ';';
    ctx->scriptDepth = -1;
    ctx->inputState = 2;
    ctx->errorLine = -1;
    ctx->savedEchoDepth = -2;
    ctx->runProfiles = 1;
    ctx->compatAtLeast10 = 1;
    ctx->compatAtLeast9 = 1;
    ctx->csvDelimiter = ',';
    ctx->csvQuoteChar = '"';
    ctx->csvQuote = 1;
    std::snprintf(ctx->errorLogTable, sizeof ctx->errorLogTable, "%s", "QUERRORLOG");
    vqlssodefaults(ctx);
    if ((ctx->autoprint = zeroed<AutoprintList>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_AUTOPRINT);
    ctx->validityMagic = CONTEXT_VALID;
    ctx->variableLimit = VARIABLE_LIMIT;

    if (vqlmsgrecini(ctx) == nullptr)
        return fail(STARTUP_MEMORY, INIT_MESSAGE_RECORD);
    if ((ctx->formatBuffer = static_cast<char *>(vqlaloi(os, FORMAT_BUFFER_SIZE))) == nullptr)
        return fail(STARTUP_MEMORY, INIT_FORMAT_BUFFER);
    ctx->formatBufferSize = FORMAT_BUFFER_SIZE;

    if (!vqlnlsini(ctx, &failure.category, &failure.code))
        return false;

    std::snprintf(ctx->suffix, sizeof ctx->suffix, "%s", "sql");
    std::snprintf(ctx->sqlBufferName, sizeof ctx->sqlBufferName, "%s", "SQL");
    std::snprintf(ctx->currentBufferName, sizeof ctx->currentBufferName, "%s", "SQL");
    std::snprintf(ctx->sqlPrompt, sizeof ctx->sqlPrompt, "%s", "SQL> ");
    std::snprintf(ctx->sqlContinue, sizeof ctx->sqlContinue, "%s", "> ");
    std::snprintf(ctx->pseudoText, sizeof ctx->pseudoText, "%s", "  ");

    int opened = vqlqu1ini(ctx, ctx->nlsLanguage);
    if (opened <= 0) {
        failure = opened < 0 ? InitFailure{UINT32_MAX, 0} : InitFailure{STARTUP_QU1_MESSAGES, INIT_QU1};
        return false;
    }
    opened = vqlqu2ini(ctx, ctx->nlsLanguage);
    if (opened <= 0) {
        failure = opened < 0 ? InitFailure{UINT32_MAX, 0} : InitFailure{STARTUP_QU2_MESSAGES, INIT_QU2};
        return false;
    }

    if (vqlhtmini(ctx) == nullptr)
        return fail(STARTUP_MEMORY, INIT_MARKUP);
    if (!vqlxqysetini(ctx))
        return fail(STARTUP_MEMORY, INIT_XQUERY);
    if (!vqlsetlinesize(ctx, 80))
        return fail(STARTUP_MEMORY, INIT_LINE_BUFFER);

    ctx->copyEngine = cpygloini(ctx, ctx->nlsGlobal);
    if (!svqlincpy(os)) {
        failure = {UINT32_MAX, 0}; /* refused without a message */
        return false;
    }

    if ((ctx->interruptFlag = zeroed<InterruptWord>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_INTERRUPT_WORD);
    if ((ctx->handles = zeroed<HandleSet>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_HANDLE_SET);
    if ((ctx->embeddedStart = zeroed<EmbeddedStartRecord>(os)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_EMBEDDED_START);
    ctx->set.exitCommit = 1;

    if ((ctx->instanceText = copyText(ctx, "local")) == nullptr)
        return fail(STARTUP_MEMORY, INIT_INSTANCE_TEXT);

    const char *test = std::getenv("_ZDL_QUILLET_TST");
    if (test != nullptr && strcasecmp(test, "TRUE") == 0)
        ctx->testMode |= 1;
    else
        ctx->testMode &= static_cast<uint8_t>(~1u);

    if ((ctx->session = vqlsesint(ctx)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_SESSION);
    vqlinisetcurdatefmt(ctx);
    definePredefinedVariables(ctx);

    if ((ctx->commandRegistry = vqlcmxini(ctx)) == nullptr)
        return fail(STARTUP_MEMORY, INIT_COMMAND_REGISTRY);
    ctx->editFileName = copyText(ctx, "vqledt.buf");
    vqlsetcolsep(ctx); /* no separator text is an empty one; not a start-up failure */

    if ((ctx->autotrace = vqlatiint(ctx, nullptr)) == nullptr)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 610, 1, "SET AUTOTRACE");
    if ((ctx->appInfoStack = vqlaiini(ctx, nullptr)) == nullptr)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 610, 1, "SET APPINFO");

    uint32_t packed = 0, fullPacked = 0;
    const char *statusText = nullptr, *fullText = nullptr;
    vqlvsn(ctx, &packed, &statusText, &fullPacked, &fullText);
    ctx->quilletCompatibility = packed;
    if (ctx->markup->generatorText == nullptr) {
        if ((ctx->markup->generatorText = static_cast<char *>(vqlaloi(os, 7))) == nullptr)
            return fail(STARTUP_MEMORY, INIT_VERSION_TEXT);
        ctx->markup->generatorText[0] = '\0';
    }
    /* a.b.c of a release fits the seven bytes while b and c are one digit. */
    char versionText[32];
    vqlver(ctx, fullPacked, versionText, sizeof versionText);
    std::snprintf(ctx->markup->generatorText, 7, "%.6s", versionText);
    defineRelease(ctx, fullPacked);
    defineEditor(ctx);

    svqlina(os);
    return true;
}

} // namespace

ClientContext *vqlini(OsContext *os)
{
    auto *ctx = zeroed<ClientContext>(os);
    if (ctx == nullptr) {
        svqlexa(os, STARTUP_MEMORY, INIT_CONTEXT);
        return nullptr;
    }
    ctx->os = os;
    os->context = ctx;

    InitFailure failure{};
    if (build(ctx, failure))
        return ctx;

    /* Give back everything built so far before the report, which may end
    ** the process. */
    vqlcexf(ctx);
    os->context = nullptr;
    if (failure.category != UINT32_MAX)
        svqlexa(os, failure.category, failure.code);
    return nullptr;
}

SessionDateFormat *vqlinidefdate(ClientContext *ctx)
{
    auto *record = zeroed<SessionDateFormat>(ctx->os);
    if (record != nullptr) {
        std::snprintf(record->text, sizeof record->text, "%s", "DD-MON-YY");
        record->width = static_cast<uint32_t>(std::strlen(record->text));
    }
    return record;
}

void vqlinifreedate(ClientContext *ctx, SessionDateFormat *record)
{
    vqlfre(ctx, record);
}

/* The session date format: the language's format, compiled once to learn how
** wide a formatted date can be.  A format the date services refuse leaves
** the default "DD-MON-YY" in force. */
int vqlinisetcurdatefmt(ClientContext *ctx)
{
    vqlinifreedate(ctx, ctx->sessionDateFormat);
    ctx->sessionDateFormat = vqlinidefdate(ctx);
    SessionDateFormat *record = ctx->sessionDateFormat;
    if (record == nullptr)
        return 0;
    if (ctx->nlsLanguage != nullptr)
        znls::nlsLangInfo(*ctx->nlsLanguage, znls::LangItem::dateFormat, record->text, sizeof record->text);
    if (record->text[0] == '\0')
        std::snprintf(record->text, sizeof record->text, "%s", "DD-MON-YY");

    void *area = vqlaloe(ctx, sizeof(zdate::DateModel));
    if (area == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        vqlinifreedate(ctx, ctx->sessionDateFormat);
        ctx->sessionDateFormat = vqlinidefdate(ctx);
        return ctx->sessionDateFormat != nullptr ? 1 : 0;
    }
    auto *model = new (area) zdate::DateModel{};
    zdate::Status status = zdate::dateCompileFormat(record->text, *model);
    if (status == zdate::Status::ok) {
        size_t widest = zdate::dateMaxWidth(*model);
        size_t plain = std::strlen("DD-MON-YY");
        record->width = static_cast<uint32_t>(widest > plain ? widest : plain);
    }
    model->~DateModel();
    vqlfre(ctx, area);
    if (status != zdate::Status::ok) {
        vqlieri(ctx, 2021, 1, 2, 1u, static_cast<uint32_t>(status));
        vqlinifreedate(ctx, ctx->sessionDateFormat);
        ctx->sessionDateFormat = vqlinidefdate(ctx);
    }
    return ctx->sessionDateFormat != nullptr ? 1 : 0;
}

int vqlinisetsiso(ClientContext *ctx)
{
    ctx->wideDisplay = 0;
    if (ctx->set.shiftInOut == 0)
        return 1;
    if (ctx->nlsLanguage != nullptr && (ctx->nlsLanguage->flags & znls::kCsShiftSensitive) != 0)
        ctx->wideDisplay = 1;
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 666, 0);
    return 1;
}
