/*
** SPOOL: names the file that a copy of all output goes to, stops spooling
** (OFF), stops and prints the file (OUT), or tells whether spooling is on.
** From compatibility 10.0 on, the name may be followed by CREATE, REPLACE or
** APPEND; before that, the whole argument is the name and the file is
** replaced.  The default extension is lst.
**
** A name is opened only when it expands completely; a failed or cut
** expansion is refused (the file layer's rule), so that a partly expanded
** name can never overwrite another file.  SPOOL OUT hands the file to the
** print program as one argument, never through a shell.
*/
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "vqlctx.h"
#include "report/vqlrpt.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "driver/vqlcmdtab.h"
#include "state/vqlstate.h"
#include "vqlspool.h"

// Handles the three forms of the command: no argument reports the state, OFF and OUT end the
// current spool, and any other text is a name to open. A name goes through one of two parsers,
// chosen by compatibility, and both end in startSpooling, which records the open file in
// ctx->spool and its name in ctx->spoolFileName. A running spool is stopped before the new file is
// opened, so a failed open does not bring the earlier one back.
extern char **environ;

namespace {

constexpr uint32_t kNameSize = 512;
constexpr const char *kExtension = "lst";

// The values are the one-based positions of the words in kModes, because the result of vqlkwd is
// used directly as a mode. Reordering either one means reordering the other.
enum Mode : int { MODE_CREATE = 1, MODE_REPLACE, MODE_APPEND };
constexpr KeywordEntry kModes[] = {{"create", 2}, {"replace", 3}, {"append", 2}, {nullptr, 0}};

// The state is made when a name is first given and then kept in the context for later commands.
// The result is null when there is no memory.
SpoolState *spoolState(ClientContext *ctx)
{
    if (ctx->spool == nullptr) {
        ctx->spool = static_cast<SpoolState *>(vqlaloe(ctx, sizeof(SpoolState)));
        if (ctx->spool != nullptr)
            *ctx->spool = SpoolState{};
    }
    return ctx->spool;
}

/* The print program gets the file as its one argument. */
void printFile(ClientContext *ctx, const char *name)
{
    // A writable array, since argv takes non-const pointers. It serves both as the program to look
    // up in PATH and as argv[0].
    char program[] = "lp";
    char *argv[] = {program, const_cast<char *>(name), nullptr};
    pid_t pid = 0;
    int status = 0;
    // posix_spawnp returns an error number rather than -1, so anything but 0 is a failure. The
    // command waits for the print program to end; a death by signal or a nonzero exit status gives
    // the same message as a failed start.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 333, 1, name);
}

/* Takes the opened file as the spool file. */
int startSpooling(ClientContext *ctx, SpoolState *spool, FileHandleRecord &record, const char *expanded)
{
    size_t n = std::strlen(expanded);
    // The copy of the name is made before any state changes. Without memory only the new file has
    // to be closed, and the spool state keeps its values.
    auto *name = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (name == nullptr) {
        vqlfcl(ctx, &record);
        return 0;
    }
    std::memcpy(name, expanded, n + 1);
    spool->record = record;
    spool->file = record.file;
    // The name of the previous spool is still held here, because closeCurrent does not release it.
    vqlfre(ctx, ctx->spoolFileName);
    ctx->spoolFileName = name;
    spool->spooling = 1;
    if (!ctx->csvMarkup)
        vqlhtmspbeg(ctx); /* under SET MARKUP HTML SPOOL ON the file is an HTML document */
    return 1;
}

// Does nothing unless spooling is on and a file name is set, so both parsers can call it
// unconditionally.
void closeCurrent(ClientContext *ctx)
{
    if (vqlspoon(ctx) && ctx->spoolFileName != nullptr)
        vqlspo(ctx);
}

/* Expands the name; false after QU2-0332 or QU2-0556 and the OS hook. */
bool expand(ClientContext *ctx, const char *name, char *expanded)
{
    // A result of 0 means that there is no usable name. The file name check that follows is made
    // on the expanded form, so it also covers what the expansion added.
    uint32_t n = svqlfnvedx(ctx->os, nullptr, expanded, kNameSize, name, kExtension);
    if (n == 0 || expanded[0] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 332, 0);
        vqlsef(ctx);
        return false;
    }
    if (!svqlfnvc(ctx->os, expanded, FNV_SPOOL)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        vqlsef(ctx);
        return false;
    }
    return true;
}

int olderSyntax(ClientContext *ctx, SpoolState *spool, const char *argument)
{
    // The argument is checked as typed while the current spool still runs, so a name refused here
    // does not stop it.
    if (!svqlfnvc(ctx->os, argument, FNV_SPOOL)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        return 0;
    }
    closeCurrent(ctx);
    char expanded[kNameSize];
    // The expansion serves only as a test here. The file is opened from the argument itself, and
    // the name kept is the one returned in opened.
    if (!expand(ctx, argument, expanded))
        return 0;
    FileHandleRecord record{};
    char opened[kNameSize];
    if (!vqlfop(ctx, argument, kExtension, FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, opened, sizeof opened)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 332, 0);
        vqlsef(ctx);
        vqlfcl(ctx, &record);
        return 0;
    }
    return startSpooling(ctx, spool, record, opened);
}

int keywordSyntax(ClientContext *ctx, SpoolState *spool, const char *argument)
{
    const char *p = vqlwsk(ctx, argument);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 769, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 770, 0);
        return 0;
    }
    uint32_t consumed = 0;
    // A mode word in first place means that the name is missing, as in SPOOL APPEND. The test of
    // the next character keeps append.lst usable as a name.
    if (vqlkwd(ctx, p, kModes, &consumed) > 0 && (p[consumed] == '\0' || vqlstrspace(ctx, p[consumed]))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 108, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 769, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 770, 0);
        return 0;
    }
    char name[kNameSize + 1];
    int ok = 0;
    const char *rest = vqlstr(ctx, name, sizeof name, p, &ok);
    if (!ok)
        return 0;
    char expanded[kNameSize];
    if (!expand(ctx, name, expanded))
        return 0;

    rest = vqlwsk(ctx, rest);
    // REPLACE applies when no word follows the name.
    int mode = MODE_REPLACE;
    if (*rest != '\0') {
        mode = vqlkwd(ctx, rest, kModes, &consumed);
        // The mode must be the last word: "x append y" is refused because y remains after it.
        if (mode <= 0 || *vqlwsk(ctx, rest + consumed) != '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 768, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 769, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 770, 0);
            return 0;
        }
    }
    // Name and mode have been accepted by now, so a mistake in the command leaves the running
    // spool alone. Stopping it before the open matters when the new command names the same file
    // again.
    closeCurrent(ctx);

    FileHandleRecord record{};
    char opened[kNameSize];
    switch (mode) {
    case MODE_CREATE: {
        // A file that opens for reading counts as existing, and CREATE then refuses it without
        // opening it for writing.
        FileHandleRecord probe{};
        char probed[kNameSize];
        if (vqlfop(ctx, name, kExtension, FOP_READ, FOP_DIR_READ, &probe, probed, sizeof probed)) {
            vqlfcl(ctx, &probe);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 771, 1, expanded);
            vqlsef(ctx);
            return 0;
        }
        vqlfcl(ctx, &probe);
        if (!vqlfop(ctx, name, kExtension, FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, opened, sizeof opened)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 606, 2, "SPOOL", expanded);
            vqlsef(ctx);
            vqlfcl(ctx, &record);
            return 0;
        }
        break;
    }
    case MODE_APPEND:
        if (!vqlfop(ctx, name, kExtension, FOP_APPEND, FOP_DIR_WRITE, &record, opened, sizeof opened)) {
            vqlfcl(ctx, &record);
            // The second attempt, which creates the file, starts from an empty record so that
            // nothing from the failed open carries over.
            record = FileHandleRecord{};
            if (!vqlfop(ctx, name, kExtension, FOP_WRITE_CREATE, FOP_DIR_WRITE, &record, opened, sizeof opened)) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 109, 1, expanded);
                vqlsef(ctx);
                vqlfcl(ctx, &record);
                return 0;
            }
        }
        break;
    default:
        if (!vqlfop(ctx, name, kExtension, FOP_WRITE_REPLACE, FOP_DIR_WRITE, &record, opened, sizeof opened)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 606, 2, "SPOOL", expanded);
            vqlsef(ctx);
            vqlfcl(ctx, &record);
            return 0;
        }
        break;
    }
    return startSpooling(ctx, spool, record, opened);
}

} // namespace

// Works on a copy of the argument because trailing blanks are cut in place. After the copy is made
// each branch only sets result, so that the copy is freed at the one exit below.
int vqlcsp(ClientContext *ctx, const char *text)
{
    const char *argument = vqlwsk(ctx, text != nullptr ? text : "");
    if (*argument == '\0') {
        if (vqlspoon(ctx))
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 329, 1, ctx->spoolFileName != nullptr ? ctx->spoolFileName : "");
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 330, 0);
        return 1;
    }
    size_t n = std::strlen(argument);
    auto *work = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (work == nullptr)
        return 0;
    std::memcpy(work, argument, n + 1);
    vqltrw(ctx, work);

    int result;
    if (vqlstc(ctx, work, "off") || vqlstc(ctx, work, "out")) {
        // OFF or OUT without a running spool is answered with an information message and still
        // counts as success.
        if (!vqlspoon(ctx)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 330, 0);
            result = 1;
        } else {
            bool out = vqlstc(ctx, work, "out") != 0;
            ctx->endOfInput = 0;
            // Spooling stops before the file is printed, so the print program is not given a file
            // still being written. The name is needed for printing and is therefore released last.
            vqlspo(ctx);
            if (out && ctx->spoolFileName != nullptr)
                printFile(ctx, ctx->spoolFileName);
            vqlfre(ctx, ctx->spoolFileName);
            ctx->spoolFileName = nullptr;
            result = 1;
        }
    } else {
        SpoolState *spool = spoolState(ctx);
        if (spool == nullptr)
            result = 0;
        else if (ctx->compatAtLeast10)
            result = keywordSyntax(ctx, spool, work);
        else
            result = olderSyntax(ctx, spool, work);
    }
    vqlfre(ctx, work);
    return result;
}
