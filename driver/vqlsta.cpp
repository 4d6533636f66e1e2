/*
** START (vqlsta): pushes a script level.  The operands after the name become
** the substitution variables 1, 2, 3 ...; the name is then fetched as a URL
** document, or expanded and opened as a file, first as it stands and then
** through each SQLPATH directory.  While the profiles run (commandName
** "sstart") a missing file is passed over in silence; the user profile runs
** only when it is the user's own file (vqlstauser).
*/
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/file/file.h"
#include "admin/vqladm.h"
#include "vqlctx.h"
#include "driver/vqlcmdtab.h"
#include "driver/vqlsta.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

constexpr uint32_t kNameSize = 2049;      /* the name operand, 2048 bytes */
constexpr uint32_t kArgumentSize = 241;   /* an argument, 240 bytes */
constexpr uint32_t kFullNameSize = 2048;
constexpr uint32_t kErrorSize = 512;

/* At most size - 1 bytes of the text and a NUL. */
void copyBounded(char *out, size_t size, const char *text)
{
    size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool silentStart(const ClientContext *ctx)
{
    return std::strcmp(ctx->commandName, "sstart") == 0;
}

bool oserrorActionSet(const ClientContext *ctx)
{
    return ctx->whenever.oserror[0] != '\0';
}

/* The level's name field, allocated with the level. */
bool takeName(ClientContext *ctx, InputFrame *frame, const char *name)
{
    if (frame->scriptName == nullptr) {
        frame->scriptName = static_cast<char *>(vqlaloe(ctx, STA_NAME_SIZE));
        if (frame->scriptName == nullptr)
            return false;
    }
    copyBounded(frame->scriptName, STA_NAME_SIZE, name);
    return true;
}

void clearLevel(InputFrame *frame)
{
    frame->file = frame->nameObject = frame->pathObject = nullptr;
    frame->urlDocument = nullptr;
    frame->opened = 0;
    frame->kind = 0;
}


int startUrl(ClientContext *ctx, const char *name)
{
    InputFrame *frame = &ctx->inputFrames[ctx->scriptDepth + 1];
    char location[kFullNameSize];
    if (svqluriext(ctx->os, nullptr, location, sizeof location, name, ctx->suffix) == 0)
        copyBounded(location, sizeof location, name);
    auto *record = static_cast<UrlRecord *>(vqlaloe(ctx, sizeof(UrlRecord)));
    if (record == nullptr)
        return 0;
    char error[kErrorSize];
    bool fetched = vqluriabs(ctx, location, record) && svqlurig(ctx->os, record, error, sizeof error) == 0;
    char shown[kFullNameSize];
    vqlurishow(ctx, record, shown, sizeof shown);
    if (fetched && takeName(ctx, frame, shown)) {
        frame->kind = INPUT_URL;
        frame->urlDocument = record;
        frame->opened = 1;
        ctx->scriptDepth++;
        vqlaista(ctx, ctx->appInfoStack, frame->scriptName, static_cast<uint32_t>(ctx->scriptDepth + 1));
        return 1;
    }
    if (!fetched && error[0] != '\0')
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 920, 1, error);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 310, 1, shown);
    vqluridin(ctx, record);
    vqlfre(ctx, record);
    clearLevel(frame);
    if (oserrorActionSet(ctx))
        vqlsef(ctx);
    return 0;
}

/* A user profile runs only when it is the user's own regular file that
** nobody else may write: anyone who can put a login.sql where the user
** starts the program (a shared directory) would otherwise run commands as
** the user.  Judged on the open descriptor, so the file read is the file
** judged; a refusal says why. */
bool ownProfile(ClientContext *ctx, const FileHandleRecord *record, const char *name)
{
    zfile::FileFacts facts;
    if (zfile::fileFacts(static_cast<const zfile::File *>(record->file), &facts) != zfile::kFileOk)
        facts = zfile::FileFacts{};
    uint32_t why = vqlstaownwhy(facts.regular, facts.owner, facts.permissions, static_cast<uint32_t>(geteuid()));
    if (why == 0)
        return true;
    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, why, 1, name);
    return false;
}

/* START's road; a user profile is also held to ownProfile. */
int startScript(ClientContext *ctx, const char *text, bool userProfile);

} // namespace

int vqlsta(ClientContext *ctx, const char *text)
{
    return startScript(ctx, text, false);
}

int vqlstauser(ClientContext *ctx, const char *name)
{
    return startScript(ctx, name, true);
}

uint32_t vqlstaownwhy(bool regular, uint32_t owner, uint32_t permissions, uint32_t user)
{
    if (!regular)
        return 430;
    if (owner != user)
        return 428;
    /* Group-writable counts as writable by others: the group may hold
    ** anyone. */
    if ((permissions & 022) != 0)
        return 429;
    return 0;
}

namespace {

int startScript(ClientContext *ctx, const char *text, bool userProfile)
{
    /* First, whoever the caller: a history entry or another command may
    ** reach START without the dispatcher's test.  The profiles are the
    ** program's own pushes, made at every RESTRICT level. */
    if (!silentStart(ctx) && !vqlstaguard(ctx))
        return 0;
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1506, 0);
        return 0;
    }
    if (ctx->scriptDepth >= SCRIPT_LEVELS - 1) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 309, 1, SCRIPT_LEVELS);
        return 0;
    }
    char name[kNameSize];
    int ok = 0;
    p = vqlstr(ctx, name, sizeof name, p, &ok);
    if (!ok)
        return 0;
    if (!vqlstaargs(ctx, p))
        return 0;

    uint32_t fileLocation = 0;
    if (vqluriis(ctx, name, 0, &fileLocation))
        return startUrl(ctx, name);
    if ((ctx->webEdition && !silentStart(ctx)) || fileLocation)
        return 0;

    char full[kFullNameSize];
    if (svqlfnvedx(ctx->os, nullptr, full, sizeof full, name, ctx->suffix) == 0) {
        if (!silentStart(ctx))
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 310, 1, name);
        return 0;
    }
    /* A profile is skipped only when it is not found, in the current
    ** directory or along SQLPATH, like any script started in silence. */

    /* A user profile that may not run is passed over as a missing one is,
    ** after its message: one along SQLPATH may still run. */
    InputFrame *frame = &ctx->inputFrames[ctx->scriptDepth + 1];
    FileHandleRecord record{};
    record.noWait = userProfile;
    bool opened = vqlfop(ctx, name, ctx->suffix, FOP_READ, FOP_DIR_READ, &record, full, sizeof full) &&
                  record.file != nullptr && (!userProfile || ownProfile(ctx, &record, full));
    if (!opened) {
        vqlfcl(ctx, &record);
        record = FileHandleRecord{};
        record.noWait = userProfile;
        char searched[kFullNameSize];
        opened = svqlpfo(ctx, name, ctx->suffix, FOP_READ, FOP_DIR_READ, &record, searched, sizeof searched) &&
                 record.file != nullptr && (!userProfile || ownProfile(ctx, &record, searched));
        if (opened)
            copyBounded(full, sizeof full, searched);
    }
    if (!opened) {
        vqlfcl(ctx, &record);
        clearLevel(frame);
        if (!silentStart(ctx)) {
            if (oserrorActionSet(ctx))
                vqlsef(ctx);
            else
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 310, 1, full);
        }
        return 0;
    }
    if (std::strlen(full) >= STA_NAME_SIZE || !takeName(ctx, frame, full)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        vqlfcl(ctx, &record);
        clearLevel(frame);
        return 0;
    }
    frame->kind = INPUT_FILE;
    frame->unfitRun = 0;
    frame->file = record.file;
    frame->nameObject = record.name;
    frame->pathObject = record.path;
    frame->opened = 1;
    ctx->scriptDepth++;
    vqlaista(ctx, ctx->appInfoStack, frame->scriptName, static_cast<uint32_t>(ctx->scriptDepth + 1));

    if (ctx->errorLogState && !ctx->errorLogSuppressed)
        std::memcpy(ctx->errorLogScript, full, std::strlen(full) + 1);  /* shorter than 512, checked above */
    return 1;
}

} // namespace

int vqlstaargs(ClientContext *ctx, const char *p)
{
    char argument[kArgumentSize];
    for (int position = 1;; position++) {
        p = vqlwsk(ctx, p);
        if (*p == '\0')
            return 1;
        int ok = 0;
        p = vqlstr(ctx, argument, sizeof argument, p, &ok);
        if (!ok)
            return 0;
        char name[16];
        std::snprintf(name, sizeof name, "%d", position);
        if (!vqldf1(ctx, name, argument))
            return 0;
    }
}
