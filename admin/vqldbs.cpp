/*
** STARTUP: its words checked against each other before anything is sent;
** then, for an instance, the legacy start, a new session on the started
** instance, SHOW SGA, the statements that mount and open what the
** instance serves (with automatic media recovery for STARTUP OPEN RECOVER)
** and a new session again; inside a container database the open of a
** pluggable database instead.  Also the re-logon that STARTUP and SHUTDOWN
** make after the instance changed, and SHOW SGA.
**
** Names typed in the command (the database, the pluggable database) go
** into the statements as plain names or quoted with their quotes doubled
** (vqldbcqname), never as raw text.  MIGRATE, UPGRADE and DOWNGRADE open
** the database alike with ALTER DATABASE OPEN MIGRATE; only the message on
** server error 2288 tells them apart.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqldb.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "exec/vqlses.h"
#include "exec/vqlsop.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlvcu.h"
#include "platform/legacy/legacy.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// The names kept in StartupState have the same size as the word buffer in parse, so a word copied
// with its terminator fits without another length test.
constexpr uint32_t kNameSize = DBA_WORD_SIZE;

/* What STARTUP's words asked for. */
struct StartupState {
    // Indexed by token, so a token that is counted must not be greater than DBA_DATABASE. RETRY
    // may reach 2, and PFILE may repeat, the last file winning; the other counts stay at 0 or 1.
    uint8_t count[DBA_DATABASE + 1];
    // Becomes 1 once a bare database name has been read after OPEN or MOUNT. That word is recorded
    // here and not in count.
    uint32_t words;
    char databaseName[kNameSize];
    uint32_t databaseNameLength;
    char pfile[kNameSize];
    char pluggableName[kNameSize];
    uint32_t pluggableNameLength;
    // mount and open both start as true in vqldbst, so STARTUP without words mounts and opens.
    // READ ONLY clears open and sets readOnly, so code asking whether the database is to be opened
    // has to look at both.
    bool mount;
    bool open;
    bool readOnly;
    // Set by PLUGGABLE DATABASE with a name, by OPEN inside a pluggable database or application
    // root, and by crossCheck there while open is still true.
    bool pluggableTarget;
};

bool given(const StartupState &s, int32_t token)
{
    return s.count[token] > 0;
}

/* RELEASE, or the client library's own version when no server gave one. */
uint32_t releaseInUse(ClientContext *ctx)
{
    // A server version of 0 means that no server has reported one, as happens before the instance
    // is up; the client's five version parts then stand in for it.
    if (ctx->set.serverVersion != 0)
        return ctx->set.serverVersion;
    int32_t v[5] = {0, 0, 0, 0, 0};
    CallRequest r{};
    r.opcode = ZOP_CLIENT_VERSION;
    r.args.clientVersion = {&v[0], &v[1], &v[2], &v[3], &v[4]};
    vqlzdx(ctx, &r);
    uint32_t parts[5];
    // Negative parts become 0 before the cast, since a -1 would otherwise turn into a huge
    // unsigned part.
    for (int i = 0; i < 5; ++i)
        parts[i] = static_cast<uint32_t>(v[i] < 0 ? 0 : v[i]);
    return vqlvcudecimal(parts);
}

} // namespace

/* Whether the release in use is at least 12.0; a failing test counts as
** below and is internal error `state`. */
bool vqldbsat12(ClientContext *ctx, uint32_t state)
{
    int atLeast = 0;
    if (vqlvcu(ctx, "12.0", releaseInUse(ctx), &atLeast) != 0) {
        vqlieri(ctx, state, 1, 0);
        return false;
    }
    return atLeast != 0;
}

namespace {

/* One statement of the command through the administrative runner. */
int32_t run(ClientContext *ctx, const char *text)
{
    // Returns the runner's code unchanged: 0 when the statement ran, otherwise an error number,
    // which openDatabase compares with particular server errors.
    return vqldbcvqlsql(ctx, text, static_cast<uint32_t>(std::strlen(text)));
}

/* Reads STARTUP's words into the state; 0 after the parse error. */
int parse(ClientContext *ctx, const char *text, StartupState &s, uint32_t container)
{
    char word[DBA_WORD_SIZE];
    const char *p = text;
    // With this setting on, PFILE is accepted inside a pluggable database and may also stand
    // before PLUGGABLE DATABASE.
    bool pdbFlag = ctx->set.pdb121 != 0;
    auto refuse = [&](uint32_t number) {
        vqldbcppe(ctx, number);
        return 0;
    };
    auto pluggableAndDatabase = [&]() { return given(s, DBA_PLUGGABLE) && given(s, DBA_DATABASE); };
    for (;;) {
        int32_t token = DBA_END;
        p = vqldbcgtk(ctx, p, kStartupKeywords, &token, word, sizeof word);
        if (token == DBA_END)
            return 1;
        switch (token) {
        case DBA_FORCE: case DBA_RESTRICT: case DBA_EXCLUSIVE: case DBA_PARALLEL: case DBA_SHARED: case DBA_QUIET:
            if (given(s, token))
                return refuse(714);
            break;
        case DBA_PFILE: {
            if (container == CONTAINER_PLUGGABLE && !pdbFlag)
                return refuse(1546);
            if (given(s, DBA_PFILE) && pluggableAndDatabase())
                return refuse(container == CONTAINER_PLUGGABLE || container == CONTAINER_APPLICATION_ROOT ? 1546 : 714);
            int32_t next = DBA_END;
            // The same word buffer is read into again for the equals sign and for the file name,
            // so the name has to be copied out before the next token is fetched.
            p = vqldbcgtk(ctx, p, kStartupKeywords, &next, word, sizeof word);
            if (next != DBA_EQUALS)
                return refuse(714);
            p = vqldbcgtk(ctx, p, kStartupKeywords, &next, word, sizeof word);
            if (next != DBA_WORD && next != DBA_NUMBER)
                return refuse(714);
            std::snprintf(s.pfile, sizeof s.pfile, "%s", word);
            break;
        }
        case DBA_MOUNT:
            if (given(s, token) || s.pluggableTarget || container == CONTAINER_PLUGGABLE ||
                container == CONTAINER_APPLICATION_ROOT)
                return refuse(714);
            s.mount = true;
            // MOUNT stops short of the open that is on by default.
            s.open = false;
            break;
        case DBA_OPEN:
            if (given(s, token))
                return refuse(714);
            s.mount = s.open = true;
            if (container == CONTAINER_PLUGGABLE || container == CONTAINER_APPLICATION_ROOT)
                s.pluggableTarget = true;
            break;
        case DBA_NOMOUNT:
            if (given(s, token) || pluggableAndDatabase())
                return refuse(714);
            // With both flags off, startInstance returns after the instance is up and SHOW SGA has
            // run.
            s.mount = s.open = false;
            break;
        case DBA_RETRY: {
            // The first RETRY needs PARALLEL or SHARED before it, a second needs both, and a third
            // is refused. So PARALLEL SHARED RETRY RETRY passes, while PARALLEL RETRY RETRY gives
            // 714 at the second RETRY, where the count is already 1.
            bool parallel = given(s, DBA_PARALLEL), shared = given(s, DBA_SHARED);
            if (!(parallel || shared) || (s.count[token] == 1 && !(parallel && shared)) || s.count[token] >= 2)
                return refuse(714);
            break;
        }
        case DBA_RECOVER:
            if (given(s, token) || pluggableAndDatabase())
                return refuse(714);
            break;
        case DBA_READ: {
            // READ qualifies an OPEN that has already been read; STARTUP READ ONLY without OPEN is
            // refused.
            if (given(s, token) || !given(s, DBA_OPEN))
                return refuse(714);
            int32_t next = DBA_END;
            p = vqldbcgtk(ctx, p, kStartupKeywords, &next, word, sizeof word);
            if (next == DBA_ONLY) {
                s.mount = true;
                s.readOnly = true;
                // open is cleared because the read-only open has its own statement, chosen by
                // readOnly in openDatabase. OPEN stays counted, so later tests still see that it
                // was typed.
                s.open = false;
            } else if (next == DBA_WRITE) {
                s.mount = true;
                // WRITE is consumed here as the second half of READ WRITE and never reaches the
                // count at the foot of the loop, so it is counted by hand. pluggableRoad reads
                // this count to add READ WRITE to its statement.
                s.count[DBA_WRITE]++;
                s.readOnly = false;
                s.open = true;
            } else {
                return refuse(714);
            }
            break;
        }
        case DBA_WRITE:
            // A WRITE met on its own is accepted just as a repetition after READ WRITE and changes
            // nothing; without that it is an error.
            if (!given(s, DBA_WRITE))
                return refuse(714);
            continue;
        case DBA_ONLY:
            if (!given(s, DBA_OPEN) || !given(s, DBA_READ))
                return refuse(714);
            continue;
        case DBA_MIGRATE: case DBA_UPGRADE: case DBA_DOWNGRADE:
            // The three words exclude one another, and also a repetition of themselves.
            if (given(s, DBA_MIGRATE) || given(s, DBA_UPGRADE) || given(s, DBA_DOWNGRADE))
                return refuse(714);
            s.open = true;
            break;
        case DBA_PLUGGABLE: case DBA_DATABASE: {
            if (container == CONTAINER_UNAVAILABLE)
                return refuse(1547);
            if (container == CONTAINER_PLUGGABLE)
                return refuse(1546);
            // DATABASE is valid only directly in the wake of PLUGGABLE, whose own turn through
            // this case has already counted it.
            if (given(s, token) || (token == DBA_DATABASE && !given(s, DBA_PLUGGABLE)))
                return refuse(714);
            // The options of a pluggable database must follow its name. STARTUP PLUGGABLE DATABASE
            // x FORCE gets through here, but STARTUP FORCE PLUGGABLE DATABASE x is refused because
            // FORCE is already counted.
            if ((given(s, DBA_PFILE) && !pdbFlag) || s.words > 0 || given(s, DBA_MOUNT) || given(s, DBA_NOMOUNT) ||
                given(s, DBA_RECOVER) || given(s, DBA_FORCE) || given(s, DBA_RESTRICT) || given(s, DBA_OPEN))
                return refuse(714);
            if (token == DBA_DATABASE) {
                int32_t next = DBA_END;
                p = vqldbcgtk(ctx, p, kStartupKeywords, &next, word, sizeof word);
                if (next != DBA_WORD)
                    return refuse(714);
                s.pluggableNameLength = static_cast<uint32_t>(std::strlen(word));
                std::memcpy(s.pluggableName, word, s.pluggableNameLength + 1);
                // Set as soon as the name is read, so that a later MOUNT or a second bare name is
                // refused by its own case.
                s.pluggableTarget = true;
            }
            break;
        }
        case DBA_WORD:
            // A bare word is the database name. It is taken once, with exactly one of OPEN and
            // MOUNT before it: OPEN x gives 1 + 0 = 1 and passes, while x alone gives 0 and is
            // refused.
            if (s.words != 0 || (given(s, DBA_OPEN) ? 1 : 0) + (given(s, DBA_MOUNT) ? 1 : 0) != 1 || s.pluggableTarget)
                return refuse(714);
            s.words = 1;
            s.databaseNameLength = static_cast<uint32_t>(std::strlen(word));
            std::memcpy(s.databaseName, word, s.databaseNameLength + 1);
            continue;
        default:
            return refuse(714);
        }
        s.count[token]++;
    }
}

/* The cross-checks at the end of the words; 0 after the parse error. */
int crossCheck(ClientContext *ctx, StartupState &s, uint32_t container, bool release12)
{
    // STARTUP without words inside one of these containers still has open at its default of true,
    // so it becomes an open of the current container instead of an instance start.
    if ((container == CONTAINER_PLUGGABLE || container == CONTAINER_APPLICATION_ROOT) && s.open)
        s.pluggableTarget = true;
    // Tested before the word rules, so an older release gets message 614 even when the words also
    // conflict.
    if (s.pluggableTarget && !release12) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 614, 0);
        return 0;
    }
    bool bad = false;
    // FORCE on a pluggable database stands alone: pluggableRoad closes the database and reopens it
    // with no option after OPEN.
    if (s.pluggableTarget && given(s, DBA_FORCE) && (given(s, DBA_OPEN) || given(s, DBA_RESTRICT)))
        bad = true;
    // Recovery is tied to the open that may fail for want of it, hence an explicit OPEN, and not a
    // read-only one.
    if (given(s, DBA_RECOVER) && (!given(s, DBA_OPEN) || s.readOnly))
        bad = true;
    if ((given(s, DBA_OPEN) ? 1 : 0) + (given(s, DBA_MOUNT) ? 1 : 0) + (given(s, DBA_NOMOUNT) ? 1 : 0) > 1)
        bad = true;
    if (given(s, DBA_RETRY) && !given(s, DBA_PARALLEL) && !given(s, DBA_SHARED))
        bad = true;
    // openDatabase counts on this: with RECOVER requiring OPEN, and OPEN barred here, a recovery
    // never meets a migrating open.
    if ((given(s, DBA_MIGRATE) || given(s, DBA_UPGRADE) || given(s, DBA_DOWNGRADE)) &&
        (given(s, DBA_RESTRICT) || given(s, DBA_FORCE) || given(s, DBA_MOUNT) || given(s, DBA_OPEN) ||
         given(s, DBA_NOMOUNT)))
        bad = true;
    if (bad) {
        vqldbcppe(ctx, 714);
        return 0;
    }
    return 1;
}

/* The pluggable-database road: the open statement of that database. */
int32_t pluggableRoad(ClientContext *ctx, const StartupState &s, uint32_t container)
{
    if (container == CONTAINER_NONE) {
        vqldbcppe(ctx, 714);
        return 0;
    }
    if (container == CONTAINER_UNAVAILABLE) {
        vqldbcppe(ctx, 1547);
        return 0;
    }
    // Doubling each quote at worst doubles the name; 3 more bytes hold the enclosing quotes and
    // the terminator, and 61 are spare. For a name of 128 bytes that is 256 + 3 + 61 = 320. The
    // statement gets 64 beyond this, and its longest fixed text, with READ ONLY RESTRICTED, takes
    // 51 and a terminator.
    uint32_t size = s.pluggableNameLength * 2 + 3 + 61;
    auto *name = static_cast<char *>(vqlaloe(ctx, size));
    auto *text = static_cast<char *>(vqlaloe(ctx, size + 64));
    if (name == nullptr || text == nullptr) {
        vqlfre(ctx, name);
        vqlfre(ctx, text);
        return 0;
    }
    // When no name was typed the name stays empty and the statement carries none, which is the
    // case of STARTUP inside the container itself.
    name[0] = '\0';
    if (s.pluggableNameLength > 0 && !vqldbcqname(s.pluggableName, s.pluggableNameLength, name, size)) {
        vqldbcppe(ctx, 714);
        vqlfre(ctx, name);
        vqlfre(ctx, text);
        return 0;
    }
    int length = static_cast<int>(std::strlen(name));
    const char *tail = "";
    // The result of the close is deliberately dropped: a database that is already closed may
    // refuse it, and the open below decides the outcome. crossCheck has ruled out the words of the
    // other branches beside FORCE, so tail stays empty.
    if (given(s, DBA_FORCE)) {
        std::snprintf(text, size + 64, "ALTER PLUGGABLE DATABASE %.*s CLOSE IMMEDIATE", length, name);
        int32_t ignored = 0;
        vqlssti(ctx, text, static_cast<uint32_t>(std::strlen(text)), STATEMENT_INTERNAL, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, 1, &ignored, 1);
    } else if (given(s, DBA_UPGRADE)) {
        tail = "UPGRADE";
    } else if (given(s, DBA_DOWNGRADE)) {
        tail = "DOWNGRADE";
    } else if (given(s, DBA_RESTRICT)) {
        // RESTRICT is tested before OPEN because both can be given together, and the restricted
        // forms carry the read-only choice themselves.
        tail = s.readOnly ? "READ ONLY RESTRICTED" : "RESTRICTED";
    } else if (given(s, DBA_OPEN) || s.open || s.readOnly) {
        tail = s.readOnly ? "READ ONLY" : given(s, DBA_WRITE) ? "READ WRITE" : "";
    }
    std::snprintf(text, size + 64, "ALTER PLUGGABLE DATABASE %.*s OPEN %s", length, name, tail);
    int32_t rc = run(ctx, text);
    vqlfre(ctx, name);
    vqlfre(ctx, text);
    if (rc != 0)
        return rc;
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1543, 0);
    return 1;
}

/* The open after the instance start. */
int32_t openDatabase(ClientContext *ctx, const StartupState &s, uint8_t kind)
{
    // Has to come before the test of open, since parse clears open for READ ONLY and the function
    // would otherwise return without opening anything.
    if (s.readOnly && kind == INSTANCE_DATABASE) {
        int32_t rc = run(ctx, "ALTER DATABASE OPEN READ ONLY");
        if (rc != 0)
            return rc;
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 706, 0);
        return 1;
    }
    // NOMOUNT has already left startInstance, so this is MOUNT, or an instance kind that has no
    // database to open. Both count as success.
    if (!s.open || kind != INSTANCE_DATABASE)
        return 1;
    bool migrating = given(s, DBA_MIGRATE) || given(s, DBA_UPGRADE) || given(s, DBA_DOWNGRADE);
    int32_t rc = run(ctx, migrating ? "ALTER DATABASE OPEN MIGRATE" : "ALTER DATABASE OPEN");
    if (rc == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 706, 0);
        return 1;
    }
    if (rc == 2288 && migrating) {
        vqldbcppe(ctx, given(s, DBA_MIGRATE) ? 753 : given(s, DBA_UPGRADE) ? 1500 : 1501);
        return 0;
    }
    // On these two codes the database is recovered and the open tried once more, but only if
    // RECOVER was typed. Without it the server's error is reported and its code handed back.
    if (rc == 1113 || rc == 10873) {
        if (!given(s, DBA_RECOVER)) {
            vqlpoepzdxe(ctx, ctx->handles->error, ZDX_HTYPE_ERROR);
            return rc;
        }
        if (vqldbrex(ctx, "DATABASE", 1) != 1)
            return 0;
        // The retry is the plain open, since crossCheck does not let RECOVER stand with MIGRATE,
        // UPGRADE, DOWNGRADE or READ ONLY.
        rc = run(ctx, "ALTER DATABASE OPEN");
        if (rc != 0)
            return rc;
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 706, 0);
        return 1;
    }
    return rc;
}

/* The instance start, the mount, and the open. */
int32_t startInstance(ClientContext *ctx, const StartupState &s, uint32_t container)
{
    if (ctx->set.trimSpool)
        ctx->printedLength = ctx->lineBufferSize;
    uint32_t flags = (given(s, DBA_RESTRICT) ? LEGACY_START_RESTRICT : 0) | (given(s, DBA_FORCE) ? LEGACY_START_FORCE : 0);
    vqldbcs2h(ctx);
    // Without PFILE the file name passed is an empty string. vqldbster receives the texts of the
    // start, with ctx as its argument.
    int32_t rc = legacyStartup(ctx->hostDataArea, s.pfile, flags, vqldbster, ctx);
    if (rc != 0) {
        ctx->sqlcode = rc;
        vqldbcerr(ctx, 0);
        return 0;
    }
    vqldbch2s(ctx);
    // The session that ordered the start gives way to a full one, without the preliminary mode,
    // before any SQL is sent to the new instance.
    if (!vqldbslog(ctx, 0)) {
        vqldbcerr(ctx, 1);
        return 0;
    }
    // Zeroed so that vqloitGet does not answer with a kind remembered from before this start; the
    // kind picks the messages and the mount statement below.
    ctx->instanceTypeCache = 0;
    uint8_t kind = vqloitGet(ctx);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO,
            kind == INSTANCE_DISKGROUP ? 772 : kind == INSTANCE_KIND4 ? 695 : kind == INSTANCE_KIND3 ? 699 : 703, 0);
    // SHOW SGA is skipped for QUIET and for a SYSOPER session. If it does run and fails, the
    // startup ends here with 0.
    if (!given(s, DBA_QUIET) && (ctx->session->mode & SESMODE_SYSOPER) == 0 && vqldbspsga(ctx) != 0)
        return 0;
    if (!s.mount)
        return 1;
    // Twice the buffer size plus quotes and terminator holds a name made up entirely of quotes.
    // With no name typed it stays empty and the server mounts its own database.
    char name[kNameSize * 2 + 3] = "";
    if (s.databaseNameLength > 0 && !vqldbcqname(s.databaseName, s.databaseNameLength, name, sizeof name)) {
        vqldbcppe(ctx, 714);
        return 0;
    }
    // The 64 extra bytes must hold the longest fixed text, ALTER DISKGROUP ALL MOUNT RESTRICTED,
    // at 36 characters and a terminator, even when the name is empty.
    uint32_t size = static_cast<uint32_t>(std::strlen(name)) + 64;
    auto *text = static_cast<char *>(vqlaloe(ctx, size));
    if (text == nullptr)
        return 0;
    uint32_t message = 0;
    switch (kind) {
    case INSTANCE_DISKGROUP:
        std::snprintf(text, size, "%s", given(s, DBA_RESTRICT) ? "ALTER DISKGROUP ALL MOUNT RESTRICTED"
                                                               : "ALTER DISKGROUP ALL MOUNT");
        message = 773;
        break;
    case INSTANCE_KIND4:
        std::snprintf(text, size, "ALTER SYSTEM ENABLE CLIENT ACCESS");
        message = 696;
        break;
    case INSTANCE_KIND3:
        // This kind has nothing to mount; the empty text makes the block below skip both the
        // statement and its message.
        text[0] = '\0';
        break;
    default:
        std::snprintf(text, size, "ALTER DATABASE  %.*s MOUNT", static_cast<int>(std::strlen(name)), name);
        message = 705;
        break;
    }
    if (text[0] != '\0') {
        rc = run(ctx, text);
        if (rc != 0) {
            vqlfre(ctx, text);
            return rc;
        }
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, message, 0);
    }
    vqlfre(ctx, text);
    if (kind == INSTANCE_DISKGROUP && vqloitVolGet(ctx) == VOLUMES_SUPPORTED) {
        rc = run(ctx, "ALTER DISKGROUP ALL ENABLE VOLUME ALL");
        if (rc != 0)
            return rc;
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 776, 0);
    }
    // Once mounted, the session is replaced again, so the open runs in a session that began after
    // the mount.
    if (!vqldbslog(ctx, 0)) {
        vqldbcerr(ctx, 1);
        return 0;
    }
    if (s.pluggableTarget)
        return pluggableRoad(ctx, s, container);
    return openDatabase(ctx, s, kind);
}

} // namespace

// The legacy start knows nothing of ClientContext, so the context travels through as an untyped
// argument and is cast back here.
void vqldbster(void *argument, const char *text)
{
    vqlfmt(static_cast<ClientContext *>(argument), CHANNEL_ERROR, "%s\n", text);
}

int vqldbst(ClientContext *ctx, const char *text)
{
    // Reset first, because a release below 12.0 is not asked about containers and must be treated
    // as having none. Otherwise the answer to an earlier command would still stand here.
    ctx->containerType = CONTAINER_NONE;
    if (!vqlsesconnected(ctx->session)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        return 0;
    }
    bool release12 = vqldbsat12(ctx, 2132);
    if (release12) {
        uint32_t container = vqloitpdbChk(ctx);
        if (container == CONTAINER_FAILED) {
            // Error 1012 is the server's "not logged on", an ordinary outcome here, so it is shown
            // without an internal error beside it.
            if (ctx->containerError != 1012)
                vqlieri(ctx, 2133, 1, 1, static_cast<uint32_t>(ctx->containerError));
            vqlpoepzdxe(ctx, ctx->handles->error, ZDX_HTYPE_ERROR);
            return 0;
        }
    }
    uint32_t container = ctx->containerType;
    StartupState s{};
    s.mount = true;
    s.open = true;
    // A null text is read as STARTUP without words. Nothing has been sent to start, mount or open
    // at this point, so a refused command leaves the instance as it was.
    if (!parse(ctx, text != nullptr ? text : "", s, container) || !crossCheck(ctx, s, container, release12))
        return 0;
    // In the root container the target decides: STARTUP alone starts the instance, while STARTUP
    // PLUGGABLE DATABASE x goes to pluggableRoad.
    bool startsInstance = container == CONTAINER_UNAVAILABLE || container == CONTAINER_NONE ||
                          (container == CONTAINER_ROOT && !s.pluggableTarget);
    if (startsInstance)
        return startInstance(ctx, s, container);
    if (s.pluggableTarget)
        return pluggableRoad(ctx, s, container);
    return 1;
}

// Logs on again with the credentials of the current session record; preliminary selects the mode
// that can be used while no instance is up. Returns 1 when logged on and 0 otherwise.
int vqldbslog(ClientContext *ctx, int preliminary)
{
    SessionRecord *session = ctx->session;
    HandleSet *h = ctx->handles;
    // The logon works from copies taken before the old session is ended, so it does not depend on
    // what the calls in between do to the record's own strings. A missing string becomes an empty
    // copy; a null copy therefore means that memory ran out.
    auto copyOf = [&](const char *from, uint32_t length) {
        auto *copy = static_cast<char *>(vqlaloe(ctx, length + 1));
        if (copy != nullptr) {
            std::memset(copy, 0, length + 1);
            if (from != nullptr && length > 0)
                std::memcpy(copy, from, length);
        }
        return copy;
    };
    uint32_t userLength = session->userName != nullptr ? session->userNameLength : 0;
    uint32_t passwordLength = session->password != nullptr ? session->passwordLength : 0;
    uint32_t identifierLength = session->connectIdentifier != nullptr ? session->connectIdentifierLength : 0;
    char *user = copyOf(session->userName, userLength);
    char *password = copyOf(session->password, passwordLength);
    char *identifier = copyOf(session->connectIdentifier, identifierLength);
    // The copies include the password, so they are wiped as they are freed. The lengths must match
    // the length + 1 allocated above, or the tail would stay in memory.
    auto release = [&]() {
        vqlfrewipe(ctx, user, userLength + 1);
        vqlfrewipe(ctx, password, passwordLength + 1);
        vqlfrewipe(ctx, identifier, identifierLength + 1);
    };
    if (user == nullptr || password == nullptr || identifier == nullptr) {
        release();
        return 0;
    }
    if (session->state != SESSION_NOT_CONNECTED) {
        vqlsopfree(ctx);
        // If the old session cannot be ended properly, its handle is thrown away, and a new one is
        // allocated and attached to the service context for the logon below.
        if (vqlsesend(ctx) != 0) {
            if (vqlcnthdf(ctx, &h->session, ZDX_HTYPE_SESSION) != 0)
                vqlieri(ctx, 2131, 0, 0);
            if (vqlcnthda(ctx, h->environment, &h->session, ZDX_HTYPE_SESSION) != 0 ||
                vqlcntsvcses(ctx, h->serviceContext, h->session) != 0)
                vqlieri(ctx, 2130, 0, 0);
        }
    }
    vqlsesdcp(ctx, password, passwordLength);
    // Silence covers just the logon itself and is lifted before the error branch, which has to
    // print.
    uint32_t savedSilent = ctx->silent;
    ctx->silent = 1;
    uint32_t mode = preliminary ? (session->mode | SESMODE_PRELIM) : (session->mode & ~SESMODE_PRELIM);
    int32_t status = vqlcntcon(ctx, user, password, identifier, session->edition, session->credentialKind, mode);
    ctx->silent = savedSilent;
    // Status 1 is success with a notice, and the session is usable.
    int ok = status == 0 || status == 1;
    if (ok) {
        // The mode goes into the record only after a successful logon, so a failed attempt does
        // not change the recorded mode.
        vqlsessvar(ctx, session, SESVAR_MODE, mode);
        vqlsessvar(ctx, session, SESVAR_STATE, preliminary ? SESSION_PRELIMINARY : SESSION_CONNECTED);
    } else {
        int32_t code = 0;
        char errorText[ERROR_TEXT_SIZE] = "";
        // The code is taken from the error handle before the error is reported, because it is
        // needed afterwards to add message 235 for 12514.
        vqlpoerec(h->error, ZDX_HTYPE_ERROR, 1, &code, errorText, sizeof errorText);
        vqlpoezdxerr(ctx, nullptr, h->error, ZDX_HTYPE_ERROR, status);
        ctx->legacyCursor = 0;
        if (code == 12514)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 235, 0);
        ctx->relogonFailed = 1;
        vqlsessvar(ctx, session, SESVAR_STATE, SESSION_NOT_CONNECTED);
        vqlcongun(ctx, nullptr);
    }
    release();
    return ok ? 1 : 0;
}

int32_t vqldbspsga(ClientContext *ctx)
{
    static constexpr char kSga[] =
        "SELECT DECODE(null,'','Total System Global Area','') NAME_COL_QUILLET_SHOW_SGA,   SUM(VALUE), DECODE "
        "(null,'', 'bytes','') units_col_quillet_show_sga FROM V$SGA    UNION ALL    SELECT NAME "
        "NAME_COL_QUILLET_SHOW_SGA , VALUE,    DECODE (null,'', 'bytes','') units_col_quillet_show_sga FROM V$SGA";
    // Headings are turned off for this query alone. The setting is put back before the result is
    // looked at, so a failed query does not leave the user's headings off.
    uint32_t heading = ctx->set.heading;
    ctx->set.heading = 0;
    int32_t rc = vqldbcvqlsql(ctx, kSga, static_cast<uint32_t>(sizeof kSga - 1));
    ctx->set.heading = heading;
    return rc;
}
