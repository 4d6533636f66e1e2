/*
** CONNECT and DISCONNECT at command level: the logon text is split and
** completed, the old session dropped, the new one attached and begun, the
** server errors with a remedy handled (an idle instance, an expired
** password, a refused privileged logon), and the new session prepared.
** Every buffer that held a password is wiped before it is freed.
*/
#include <cstring>
#include <string_view>
#include <strings.h>

#include "platform/logon/logon.h"
#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "driver/vqldrvi.h"
#include "foundation/vqlmsgf.h"
#include "foundation/vqlpoe.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "state/vqlset.h"
#include "state/vqlvar.h"
#include "vqlzdx.h"
#include "foundation/vqlstr.h"

namespace {

// vqlcon takes one logon text, vqlconsplit takes the parts already separated. Both have the old
// session's status read into the SessionRecord, fill a LogonBuffers and meet in connectRoad, which
// completes the parts, disconnects the old session, attaches the new one and chooses a remedy by
// error code. afterConnect then prints the notice and starts the profiles, while vqllof handles
// DISCONNECT on the same record. Return values flip between the layers: vqlcon and vqlconsplit
// give 1 for success, vqlconcon, vqlconconsplit and connectRoad give 0.
constexpr const char *kFlaggerNames[] = {"Off", "Entry", "Intermediate", "Full"};

/* One zero-filled work buffer, wiped again before it is freed. */
struct WorkBuffer {
    ClientContext *ctx;
    char *p = nullptr;
    uint32_t size = 0;
    WorkBuffer(ClientContext *c, uint32_t n) : ctx(c), size(n)
    {
        // A constructor cannot return a failure, so p stays null when the allocation fails and the
        // user of the buffer must test it.
        p = static_cast<char *>(vqlaloe(ctx, n));
        if (p != nullptr)
            std::memset(p, 0, n);
    }
    ~WorkBuffer()
    {
        // Runs on every return path of the owner. The size is the whole allocation, so bytes
        // behind the first NUL are wiped too.
        vqlfrewipe(ctx, p, size);
    }
    // A copy would hold the same pointer, and the second destructor would free it again.
    WorkBuffer(const WorkBuffer &) = delete;
    WorkBuffer &operator=(const WorkBuffer &) = delete;
};

void flaggerNotice(ClientContext *ctx)
{
    uint32_t level = ctx->set.flagger;
    if (level == 0)
        return;
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 576, 1, "");
    // Level 2 prints "Intermediate"; a level above 3 would index past the table, so it falls back
    // to entry 0.
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 575, 1, kFlaggerNames[level < 4 ? level : 0]);
}

void clearUser(ClientContext *ctx)
{
    // The stored user text and the two variables are emptied together, so none of them still names
    // a user whose session is gone.
    ctx->set.userVariableText[0] = '\0';
    vqldf1(ctx, "_USER", "");
    vqldf1(ctx, "_PRIVILEGE", "");
}

// Only kPrivNolog changes the buffers; for the other kinds user and password stay as parsed and
// just the mode is derived.
uint32_t privilegeMode(ClientContext *ctx, int kind, char *user, char *password, uint32_t passwordSize)
{
    switch (kind) {
    case zlogon::kPrivNone:
        return 0;
    case zlogon::kPrivSysdba:
        return SESMODE_SYSDBA;
    case zlogon::kPrivSysoper:
        return SESMODE_SYSOPER;
    case zlogon::kPrivNolog:
        // The emptied user makes step 5 of connectRoad call vqlconid, which then finds "nolog" in
        // the password buffer. The copy is six bytes because it includes the NUL.
        user[0] = '\0';
        if (passwordSize > 5)
            std::memcpy(password, "nolog", 6);
        return 0;
    case zlogon::kPrivSysstg:
        return SESMODE_SYSSTG;
    case zlogon::kPrivSysbackup:
        return SESMODE_SYSBACKUP;
    case zlogon::kPrivSyssby:
        return SESMODE_SYSSBY;
    case zlogon::kPrivSyskm:
        return SESMODE_SYSKM;
    case zlogon::kPrivSysclu:
        return SESMODE_SYSCLU;
    default:
        // An unknown kind is raised as an internal error and then carries on as a logon without
        // privilege.
        vqlieri(ctx, 2345, 0, 1, static_cast<uint32_t>(kind));
        return 0;
    }
}

bool singlePrivilege(uint32_t mode)
{
    // Compares the whole mode, not single bits: a privilege combined with any further flag does
    // not match here, while changeMode would still find it.
    return mode == SESMODE_SYSDBA || mode == SESMODE_SYSOPER || mode == SESMODE_SYSSTG || mode == SESMODE_SYSBACKUP ||
           mode == SESMODE_SYSSBY || mode == SESMODE_SYSKM || mode == SESMODE_SYSCLU;
}

/* The mode of the expired-password change for the first privilege asked. */
uint32_t changeMode(uint32_t mode)
{
    // The first matching bit wins, so a mode with both SYSDBA and SYSOPER gives 24, not 40.
    // Without a match the result is 8, a bit that the other results contain as well.
    if (mode & SESMODE_SYSDBA)
        return 24;
    if (mode & SESMODE_SYSOPER)
        return 40;
    if (mode & SESMODE_SYSSTG)
        return 0x800048;
    if (mode & SESMODE_SYSBACKUP)
        return 136;
    if (mode & SESMODE_SYSSBY)
        return 264;
    if (mode & SESMODE_SYSKM)
        return 520;
    return 8;
}

bool noPreliminaryFallback(int32_t code)
{
    // With one of these codes a privileged logon is not tried again with SESMODE_PRELIM;
    // connectRoad reports the first error instead.
    static constexpr int32_t kCodes[] = {20, 38802, 1017, 1031, 28000, 39710, 47400, 65162, 46900};
    for (int32_t c : kCodes)
        if (c == code)
            return true;
    return false;
}

bool warningShown(int32_t code)
{
    // Used only for status 1, where the session exists. 28001 appears here as a warning; with a
    // failing status the same code leads to the password change in connectRoad.
    static constexpr int32_t kCodes[] = {28002, 28055, 28011, 28007, 28054, 28001, 28306};
    for (int32_t c : kCodes)
        if (c == code)
            return true;
    return false;
}

int32_t reportStatus(ClientContext *ctx, int32_t status)
{
    return vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
}

bool scriptRunning(const ClientContext *ctx)
{
    // Depth 0 is already the first script; only a negative depth means that none is running.
    return ctx->scriptDepth >= 0;
}

/* The program ends as after EXIT. */
void endProgram(ClientContext *ctx)
{
    // Only the flag is set. The caller still returns its own failure, so its buffers are wiped on
    // the way out.
    ctx->exitSeen = 1;
}

} // namespace

int vqlconpar(ClientContext *ctx, const char *text, char *user, uint32_t userSize, char *password,
              uint32_t passwordSize, char *identifier, uint32_t identifierSize, char *edition, uint32_t editionSize,
              uint32_t *modeOut)
{
    // A part the text lacks must read as empty, because connectRoad decides by the first byte of
    // each buffer whether to ask for it.
    std::memset(user, 0, userSize);
    std::memset(password, 0, passwordSize);
    std::memset(identifier, 0, identifierSize);
    std::memset(edition, 0, editionSize);
    int kind = 0;
    zlogon::Status status = zlogon::logonParseSized(std::string_view(text), {user, userSize}, {password, passwordSize},
                                                    {identifier, identifierSize}, {edition, editionSize}, &kind);
    if (status != zlogon::kOk) {
        /* nothing of a half-parsed password may stay */
        std::memset(password, 0, passwordSize);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 692, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 693, 0);
        return 0;
    }
    *modeOut = privilegeMode(ctx, kind, user, password, passwordSize);
    return 1;
}

namespace {

/* The four parts of one logon in zero-filled buffers of one size. */
struct LogonBuffers {
    // All four have the same size, so one number serves as the limit wherever a part is parsed,
    // typed or copied.
    WorkBuffer user, password, identifier, edition;
    uint32_t size;
    LogonBuffers(ClientContext *ctx, uint32_t n) : user(ctx, n), password(ctx, n), identifier(ctx, n), edition(ctx, n), size(n)
    {
    }
    bool ok() const
    {
        // Must be tested before the first use of a part, since each of the four allocations can
        // fail separately.
        return user.p != nullptr && password.p != nullptr && identifier.p != nullptr && edition.p != nullptr;
    }
};

/* 1. Is the old session still there?  false when the status could not be
** read (the instance is then not connected). */
bool readServerStatus(ClientContext *ctx, bool *connected)
{
    SessionRecord *s = ctx->session;
    HandleSet *h = ctx->handles;
    uint32_t serverStatus = 0;
    CallRequest r{};
    r.opcode = ZOP_ATTR_GET;
    r.args.attrGet = {h->server, ZDX_HTYPE_SERVER, &serverStatus, nullptr, ZDX_ATTR_SERVER_STATUS,
                      static_cast<ZDXError *>(h->error)};
    if (vqlzdx(ctx, &r) != 0) {
        // Without a readable status nothing can be said about the old session, so it is marked as
        // gone and its user cleared before the caller gives up.
        vqlsessvar(ctx, s, SESVAR_STATE, SESSION_NOT_CONNECTED);
        clearUser(ctx);
        return false;
    }
    // The session counts as connected only if the record says so and the server status is nonzero.
    // A record still marked connected with status 0 gives false, and step 6 then skips the
    // disconnect.
    s->serverStatus = serverStatus;
    *connected = vqlsesconnected(s) && serverStatus != 0;
    return true;
}

/* Each part of a logon given apart, and its buffers' size: the longest
** part and its NUL, at least LOGON_PART_SIZE. */
uint32_t partSize(uint32_t a, uint32_t b, uint32_t c)
{
    // Computed in 64 bits so that adding the NUL cannot wrap. Lengths 8, 6000 and 20 give 6001;
    // lengths 8, 12 and 20 give LOGON_PART_SIZE. Callers refuse UINT32_MAX first, as its sum would
    // not fit the result.
    uint64_t longest = a > b ? a : b;
    if (c > longest)
        longest = c;
    return longest + 1 > LOGON_PART_SIZE ? static_cast<uint32_t>(longest + 1) : LOGON_PART_SIZE;
}

void putPart(char *buffer, const char *text, uint32_t length)
{
    // The test lets an absent part come as a null pointer with length 0, which memcpy must not be
    // given. The buffer must hold length + 1 bytes.
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

/* The password of a logon given apart, read with hidden input behind the
** password prompt: the reply is the password as typed, never read as logon
** syntax.  0 read, 1 failed or interrupted. */
int askPassword(ClientContext *ctx, LogonBuffers &b)
{
    // Silent mode drops only the prompt text; the password is still read.
    const char *prompt = ctx->silent ? "" : vqlmsgtext(ctx, FACILITY_QU2, 234);
    if (prompt == nullptr)
        prompt = "";
    uint32_t got = 0, status = 0;
    int failed = vqlinp(ctx, b.password.p, b.size, &got, prompt, static_cast<uint32_t>(std::strlen(prompt)),
                        INPUT_MODE_HIDDEN, nullptr, &status);
    if (failed || vqlsasinterrupted(ctx))
        return 1;
    // Only line ends are removed, so blanks typed at the end stay part of the password: "abc \r\n"
    // arrives with got 6 and ends as "abc " with got 4.
    while (got > 0 && (b.password.p[got - 1] == '\n' || b.password.p[got - 1] == '\r'))
        b.password.p[--got] = '\0';
    return 0;
}

// Declared ahead because both callers stand above its body. The unnamed namespace reopened further
// down is the same one, so this is the same function.
int connectRoad(ClientContext *ctx, bool connected, LogonBuffers &b, uint32_t mode, bool apart);

} // namespace

int vqlconcon(ClientContext *ctx, const char *text)
{
    // Null is a caller's error and raised as an internal one; an empty text is valid and leads to
    // the questions of step 5.
    if (text == nullptr) {
        vqlieri(ctx, 2351, 0, 0);
        return 1;
    }
    bool connected = false;
    if (!readServerStatus(ctx, &connected))
        return 1;

    size_t textLength = std::strlen(text);
    // One size does for all four parts, as in a text of 7000 characters with buffers of 7001. A
    // short text still gets LOGON_PART_SIZE, because step 5 may read typed replies into the same
    // buffers.
    uint32_t size = textLength > LOGON_PART_SIZE ? static_cast<uint32_t>(textLength) + 1 : LOGON_PART_SIZE;
    LogonBuffers b(ctx, size);
    if (!b.ok())
        return 1;

    /* 2. */
    uint32_t mode = 0;
    // A blank text skips the parser and leaves all parts empty. A text that does not parse returns
    // here, before anything was disconnected, so the old session lives on.
    if (*vqlwsk(ctx, text) != '\0' &&
        !vqlconpar(ctx, text, b.user.p, size, b.password.p, size, b.identifier.p, size, b.edition.p, size, &mode))
        return 1;
    return connectRoad(ctx, connected, b, mode, false);
}

int vqlconconsplit(ClientContext *ctx, const char *user, uint32_t userLength, const char *password,
                   uint32_t passwordLength, const char *identifier, uint32_t identifierLength, uint32_t mode)
{
    /* Each part is held whole, with its NUL, in a buffer whose size is a u32. */
    if (userLength == UINT32_MAX || passwordLength == UINT32_MAX || identifierLength == UINT32_MAX)
        return 1;
    bool connected = false;
    if (!readServerStatus(ctx, &connected))
        return 1;
    LogonBuffers b(ctx, partSize(userLength, passwordLength, identifierLength));
    if (!b.ok())
        return 1;
    // No edition is given in this form, so that buffer still holds its zeros when connectRoad
    // starts.
    putPart(b.user.p, user, userLength);
    putPart(b.password.p, password, passwordLength);
    putPart(b.identifier.p, identifier, identifierLength);
    return connectRoad(ctx, connected, b, mode, true);
}

namespace {

/* Steps 3 to 14 of the connection road, on the parts of the logon. */
int connectRoad(ClientContext *ctx, bool connected, LogonBuffers &b, uint32_t mode, bool apart)
{
    SessionRecord *s = ctx->session;
    HandleSet *h = ctx->handles;
    const uint32_t size = b.size;
    // Only references: the buffers belong to the caller and are wiped when it returns, after the
    // last step here.
    WorkBuffer &user = b.user;
    WorkBuffer &password = b.password;
    WorkBuffer &identifier = b.identifier;
    WorkBuffer &edition = b.edition;

    /* 3. Under RESTRICT a local (bequeath) connection is refused. */
    if (ctx->commandRegistry != nullptr && ctx->commandRegistry->restrictLevel != 0 && identifier.p[0] != '\0') {
        uint32_t answer = 0;
        CallRequest r{};
        r.opcode = ZOP_IS_CONNECTSTRING_BEQ;
        r.args.isConnectstringBEQ = {identifier.p, &answer};
        vqlzdx(ctx, &r);
        if (answer) {
            // This refusal ends the old session as well, unlike the one in step 4, which leaves it
            // connected.
            if (connected) {
                vqlcntdis(ctx, identifier.p);
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 235, 0);
                clearUser(ctx);
            }
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 931, 0);
            return 1;
        }
    }

    /* 4. */
    if (ctx->refusePrivilegedLogon && singlePrivilege(mode)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 927, 0);
        return 1;
    }

    /* 5. */
    if (apart && password.p[0] == '\0' && user.p[0] != '/') {
        // Reached by separate parts without a password. A user beginning with "/" takes neither
        // branch and goes on with the password empty.
        if (askPassword(ctx, b) != 0)
            return 1;
    } else if ((user.p[0] == '\0' || password.p[0] == '\0') && user.p[0] != '/') {
        // May fill any of the four parts and change the mode. Failure and end of input both return
        // while the old session is still connected.
        int asked = vqlconid(ctx, user.p, size, password.p, size, identifier.p, size, edition.p, size, &mode);
        if (asked != 0)
            return 1;
    }

    /* 6. */
    bool dropped = false;
    if (connected) {
        // The old session is given up only now, when the new logon is complete, so an interrupted
        // prompt does not cost it. The version variables described the old server and are emptied
        // with it.
        vqlcntdis(ctx, identifier.p);
        vqldf1(ctx, "_Z_VERSION", "");
        vqldf1(ctx, "_Z_RELEASE", "");
        dropped = true;
    }

    /* 7. */
    uint32_t credentialKind =
        password.p[0] == '\0' && (user.p[0] == '/' || (mode & SESMODE_PRIVILEGED) != 0) ? 2u : 1u;

    /* 8. */
    bool failed = false;
    // An empty identifier is let through here, because vqlconcidchk itself answers 0 for one. A
    // refusal goes on to step 14, which also reports the disconnect made in step 6.
    if (ctx->webEdition && identifier.p[0] != '\0' &&
        !vqlconcidchk(ctx, identifier.p, static_cast<uint32_t>(std::strlen(identifier.p)))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 931, 0);
        failed = true;
    }

    /* 9. */
    int32_t status = 0;
    int32_t code = 0;
    bool sessionMade = false;
    bool passwordChanged = false;
    if (!failed) {
        // credentialKind is 2 when the password is empty and either the user begins with "/" or
        // the mode is privileged, otherwise 1. So "/" gives 2, and a privileged logon with a typed
        // password gives 1.
        status = vqlcntcon(ctx, user.p, password.p, identifier.p, edition.p, credentialKind, mode);
        if (status != 0) {
            char errorText[ERROR_TEXT_SIZE] = "";
            // The code is taken from the error handle at once, since the retries below use the
            // same handle. The order of the following tests matters: 1034 and 28001 must be caught
            // before the general privileged retry.
            vqlpoerec(h->error, ZDX_HTYPE_ERROR, 1, &code, errorText, sizeof errorText);
        }
        bool privileged = (mode & SESMODE_PRIVILEGED) != 0;
        if (status == 0) {
            sessionMade = true;
        } else if (status == 1) {
            /* 11. */
            if (warningShown(code))
                reportStatus(ctx, status);
            // Status 1 is a success with a warning. A code outside the list in warningShown
            // connects without any message.
            vqlsessvar(ctx, s, SESVAR_STATE, SESSION_CONNECTED);
            sessionMade = true;
        } else if (code == 1034 && privileged && edition.p[0] == '\0') {
            // Only the session begin is repeated, with the preliminary flag added. Any status
            // except -1 is accepted here, while the later retry accepts just 0 and 1.
            int32_t again = vqlcntses(ctx, credentialKind, mode | SESMODE_PRELIM);
            if (again == -1) {
                reportStatus(ctx, again);
                failed = true;
            } else {
                vqlsessvar(ctx, s, SESVAR_STATE, SESSION_IDLE_INSTANCE);
                sessionMade = true;
            }
        } else if (code == 28001) {
            reportStatus(ctx, status);
            // The web edition offers no password change, and the short circuit keeps vqlpasc from
            // being called there. The error has already been shown, so the user knows why a new
            // password is asked.
            if (ctx->webEdition ||
                !vqlpasc(ctx, user.p, static_cast<uint32_t>(std::strlen(user.p)), password.p,
                         static_cast<uint32_t>(std::strlen(password.p)), changeMode(mode))) {
                failed = true;
            } else {
                // vqlcntcon ended with an error, so the version is fetched here before the session
                // is marked connected.
                vqlcntver(ctx);
                vqlsessvar(ctx, s, SESVAR_STATE, SESSION_CONNECTED);
                sessionMade = true;
                passwordChanged = true;
            }
        } else if ((code >= 12150 && code <= 12299) || (code >= 12500 && code <= 12699)) {
            // Codes in these two ranges, 12514 for instance, are only reported: a privileged logon
            // gets no second try, and a running script is not ended as in the last branch.
            reportStatus(ctx, status);
            failed = true;
        } else if (code == 1034 && edition.p[0] != '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 381, 1, "ZENDAL");
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1538, 0);
            return 1;
        } else if (privileged && !noPreliminaryFallback(code)) {
            int32_t again = vqlcntses(ctx, credentialKind, mode | SESMODE_PRELIM);
            if (again == 0 || again == 1) {
                vqlsessvar(ctx, s, SESVAR_STATE, SESSION_PRELIMINARY);
                sessionMade = true;
            } else {
                char errorText[ERROR_TEXT_SIZE] = "";
                int32_t first = 0;
                // The handle now holds the error of the retry, not the one in code. For 24542 its
                // text is placed into message 239 if that message exists; otherwise the retry's
                // status is reported.
                vqlpoerec(h->error, ZDX_HTYPE_ERROR, 1, &first, errorText, sizeof errorText);
                const char *format = first == 24542 ? vqlmsgtext(ctx, FACILITY_QU2, 239) : nullptr;
                if (format != nullptr) {
                    /* the message text is checked against its arguments when
                    ** the message file is built */
                    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 239, 1, errorText);
                } else {
                    reportStatus(ctx, again);
                }
                failed = true;
            }
        } else {
            reportStatus(ctx, status);
            // Ends the program only if a script runs, no line is pending, the status is not -1 and
            // this session record was never connected before. After an earlier successful CONNECT
            // the script goes on.
            if (status != -1 && ctx->pendingLine == nullptr && scriptRunning(ctx) && !s->connectedBefore)
                endProgram(ctx);
            failed = true;
        }
    }

    /* 12. */
    if (sessionMade && !failed) {
        /* After a change at logon the record already holds the new password;
        ** the expired one of the logon text must not replace it. */
        if (vqlcntset(ctx, user.p, passwordChanged ? nullptr : password.p, edition.p, identifier.p))
            return 0;
        // The session was begun but could not be prepared, so it is disconnected again rather than
        // left half set up.
        vqlcntdis(ctx, identifier.p);
        clearUser(ctx);
        // Three codes let the user try again, 1017 for example; any other one left in sqlcode ends
        // the program.
        if (ctx->sqlcode != 1017 && ctx->sqlcode != 65231 && ctx->sqlcode != 12514)
            endProgram(ctx);
        return 1;
    }

    /* 14. */
    if (dropped)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 235, 0);
    // Failures that fall through the steps above end here, so the record and the user variables
    // agree that nobody is logged on.
    vqlsessvar(ctx, s, SESVAR_STATE, SESSION_NOT_CONNECTED);
    clearUser(ctx);
    return 1;
}

} // namespace

namespace {

/* What CONNECT does once the session is there: the notice, FLAGGER on the
** new session, the profiles. */
int afterConnect(ClientContext *ctx)
{
    if (!ctx->silent) {
        SessionRecord *s = ctx->session;
        /* "Connected." is message 701 and the preliminary notice 102 in
        ** this message file, as the start-up banner uses them. */
        if (s->preliminaryRequested & 1)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 782, 0);
        else if (s->mode & SESMODE_PRELIM)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 102, 0);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 701, 0);
    }
    if (ctx->set.flagger != 0)
        vqlsff(ctx, ctx->set.flagger); /* the new session checks at the level set before it */
    // Comes last, so whatever the profiles do already meets the new session with its FLAGGER level
    // set.
    vqlconsfiles(ctx);
    return 1;
}

} // namespace

int vqlcon(ClientContext *ctx, const char *text)
{
    if (text == nullptr) {
        vqlieri(ctx, 2349, 0, 0);
        return 0;
    }
    flaggerNotice(ctx);
    // vqlconweb has reported its refusal itself, so nothing is added here.
    if (ctx->webEdition && !vqlconweb(ctx, text))
        return 0;

    // The typed logon can contain a password, hence a buffer that wipes itself. A failed
    // allocation matters only when the text is blank and a reply must be read.
    WorkBuffer reply(ctx, 5000);
    const char *logon = text;
    if (*vqlwsk(ctx, text) == '\0') {
        if (reply.p == nullptr)
            return 0;
        const char *prompt = vqlmsgtext(ctx, FACILITY_QU2, 231);
        // The limit is one below the buffer size, which keeps the last zero byte as terminator.
        int read = vqlnli(ctx, prompt != nullptr ? prompt : "", reply.p, reply.size - 1, 0);
        if (read == NLI_TOO_LONG) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 232, 1, 4998);
            ctx->sqlcode = 1017;
        } else if (read < 0) {
            return 0;
        }
        logon = reply.p;
    }

    if (vqlconcon(ctx, logon) != 0)
        return 0;
    return afterConnect(ctx);
}

int vqlconsplit(ClientContext *ctx, const char *user, uint32_t userLength, const char *password,
                uint32_t passwordLength, const char *identifier, uint32_t identifierLength, uint32_t mode)
{
    flaggerNotice(ctx);
    // vqlconconsplit makes the same test, but the web block below calls partSize before that.
    if (userLength == UINT32_MAX || passwordLength == UINT32_MAX || identifierLength == UINT32_MAX)
        return 0;
    if (ctx->webEdition) {
        // The web rules take NUL-terminated texts while the parts come with lengths, so copies are
        // needed. The block ends their life, and this extra password copy is wiped before the
        // connection is tried.
        LogonBuffers b(ctx, partSize(userLength, passwordLength, identifierLength));
        if (!b.ok())
            return 0;
        putPart(b.user.p, user, userLength);
        putPart(b.password.p, password, passwordLength);
        putPart(b.identifier.p, identifier, identifierLength);
        if (!vqlconwebsplit(ctx, b.user.p, b.password.p, b.identifier.p))
            return 0;
    }
    if (vqlconconsplit(ctx, user, userLength, password, passwordLength, identifier, identifierLength, mode) != 0)
        return 0;
    return afterConnect(ctx);
}

int vqllof(ClientContext *ctx, const char *)
{
    flaggerNotice(ctx);
    SessionRecord *s = ctx->session;
    // DISCONNECT without a session is no error: the user variables are cleared and 1 returned
    // without a message.
    if (!vqlsesconnected(s)) {
        clearUser(ctx);
        return 1;
    }
    // A failing disconnect does not stop the command; its status only adds a tail to the banner,
    // and the session is marked as not connected either way.
    int32_t status = vqlcntdis(ctx, s->connectIdentifier);
    if (!ctx->silent && !ctx->suppressBanners) {
        const SubstitutionVariable *v = vqlfve(ctx, "_Z_VERSION");
        // A missing variable, or one that is not CHAR, gives the product name. One that exists but
        // is empty stays empty and leads to message 687, which has no version.
        const char *version = v != nullptr && v->type == VAR_CHAR && v->value != nullptr ? v->value : "ZENDAL";
        if (svqllof(ctx->os) != 0) {
            if (version[0] != '\0') {
                // Kept in a variable so that the closing call is made exactly when the opening one
                // was.
                bool html = vqlhtmout(ctx);
                if (html)
                    vqlhtm(ctx, 4);
                const char *tail = "";
                if (status != 0) {
                    tail = vqlmsgtext(ctx, FACILITY_QU2, 230);
                    if (tail == nullptr)
                        tail = "";
                }
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 229, 2, version, tail);
                if (html)
                    vqlhtmend(ctx, 4);
            } else {
                vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 687, 0);
            }
        }
    }
    vqlsessvar(ctx, s, SESVAR_STATE, SESSION_NOT_CONNECTED);
    clearUser(ctx);
    return 1;
}
