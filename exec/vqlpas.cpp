/*
** PASSWORD [user] and the password change it shares with the CONNECT of an
** expired password: the user-name operand, the change flow (who is asked
** for what, the client-side comparison of the new password with its
** repetition) and the server step.  Passwords live only in buffers of this
** file, each overwritten with zero bytes before it is freed on every road
** out; the session record keeps the new one only in its transformed form.
*/
#include <algorithm>
#include <cstring>

#include "driver/vqlcmdtab.h"
#include "exec/vqlcon.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "exec/vqlpas.h"
#include "foundation/vqlpoe.h"
#include "exec/vqlses.h"
#include "foundation/vqlstr.h"
#include "vqlzdx.h"

namespace {

/* Old password sent for the administrative users, whose change the server
** authorises by privilege rather than by the old password. */
constexpr const char *kAdministrativeOld = "qzek";
// Compared byte for byte, so only these upper-case spellings match. When the user variable holds
// one of them and the name given also matches the session's stored name, vqlpasc fills in the
// fixed old password instead of prompting for it.
constexpr const char *kAdministrativeUsers[] = {"SYS", "SYSBACKUP", "SYSSBY", "PUBLIC", "SYSKM", "SYSCLU"};
/* Server codes after which the password was changed although the call
** failed (the session that should follow could not be made). */
constexpr int32_t kChangedAnyway[] = {1045, 23306, 47400};

/* A zero-filled work buffer that is wiped before it is freed. */
struct Secret {
    // Use it only as a plain local: a copy would share p, and both destructors would free it.
    ClientContext *ctx = nullptr;
    char *p = nullptr;
    uint32_t size = 0;
    bool allocate(ClientContext *c, uint32_t n)
    {
        ctx = c;
        p = static_cast<char *>(vqlaloe(c, n));
        if (p == nullptr)
            return false;
        std::memset(p, 0, n);
        // The size is set only after the allocation worked, so the destructor's wipe covers the
        // whole buffer and not just the text in it.
        size = n;
        return true;
    }
    ~Secret()
    {
        vqlfrewipe(ctx, p, size);
    }
};

// Copies at most size - 1 bytes and adds the NUL: with size 5, "abcdefg" becomes "abcd". The size
// must be at least 1, because size - 1 is unsigned.
void copyCut(char *buffer, uint32_t size, const char *text, uint32_t length)
{
    uint32_t n = std::min(length, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

bool administrative(const char *name)
{
    for (const char *u : kAdministrativeUsers)
        if (std::strcmp(name, u) == 0)
            return true;
    return false;
}

// Returns the raw call status and prints nothing, so the caller decides what a failure means. The
// value is passed as a handle, hence the length of 0.
int32_t setAttr(ClientContext *ctx, void *handle, uint32_t type, void *value, uint32_t attribute)
{
    CallRequest r{};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {handle, type, value, 0, attribute, static_cast<ZDXError *>(ctx->handles->error)};
    return vqlzdx(ctx, &r);
}

} // namespace

int vqlpasv(ClientContext *ctx, const char *text, char *out, uint32_t *length)
{
    uint32_t capacity = std::min<uint32_t>(*length, 2147483647u);
    *length = 0;
    if (capacity == 0)
        return 0;
    out[0] = '\0';
    // No operand is not an error: the length stays 0, and vqlpasc then takes the name from the
    // user variable.
    if (text == nullptr || text[0] == '\0')
        return 1;
    int ok = 0;
    if (text[0] == '"') {
        /* room for both quotes and the NUL */
        if (capacity < 3) {
            vqlgerr(ctx, 1, text, capacity);
            return 0;
        }
        out[0] = '"';
        // The reader gets two bytes less than the capacity and starts one byte in, which keeps
        // room for the opening quote, the closing quote and the NUL. For a name of 3 bytes the
        // quotes land at 0 and 4, the NUL at 5, and the length is 5.
        vqlstr(ctx, out + 1, capacity - 2, text, &ok);
        if (!ok) {
            out[0] = '\0';
            return 0;
        }
        uint32_t n = static_cast<uint32_t>(std::strlen(out + 1));
        out[n + 1] = '"';
        out[n + 2] = '\0';
        *length = n + 2;
        return 1;
    }
    vqlstr(ctx, out, capacity, text, &ok);
    if (!ok)
        return 0;
    *length = static_cast<uint32_t>(std::strlen(out));
    return 1;
}

int vqlpasd(ClientContext *ctx, const char *user, uint32_t userLength, const char *oldPassword,
            uint32_t oldLength, const char *newPassword, uint32_t newLength, uint32_t mode, int32_t *status)
{
    HandleSet *h = ctx->handles;
    // The service context needs its server before the session is attached and the change is
    // called. A connected session skips this step.
    if (!vqlsesconnected(ctx->session)) {
        /* an expired password at CONNECT: no session yet to carry the server */
        *status = setAttr(ctx, h->serviceContext, ZDX_HTYPE_SVCCTX, h->server, ZDX_ATTR_SERVER);
        if (*status != 0)
            return 0;
    }
    *status = setAttr(ctx, h->serviceContext, ZDX_HTYPE_SVCCTX, h->session, ZDX_ATTR_SESSION);
    if (*status != 0)
        return 0;
    CallRequest r{};
    r.opcode = ZOP_PASSWORD_CHANGE;
    r.args.passwordChange = {static_cast<ZDXSvcCtx *>(h->serviceContext),
                             static_cast<ZDXError *>(h->error),
                             user,
                             userLength,
                             oldPassword,
                             oldLength,
                             newPassword,
                             newLength,
                             mode};
    *status = vqlzdx(ctx, &r);
    // Status 1 is success with information, so the password was changed; the caller reads *status
    // to show the warning.
    return *status == 0 || *status == 1;
}

int vqlpasc(ClientContext *ctx, const char *user, uint32_t userLength, const char *oldPassword,
            uint32_t givenOldLength, uint32_t mode)
{
    if (user == nullptr || oldPassword == nullptr) {
        vqlieri(ctx, 2121, 1, 0);
        return 0;
    }
    SessionRecord *s = ctx->session;
    // vqlpas passes mode 0, so a plain PASSWORD needs a connected session. Only a caller with a
    // nonzero mode may go on without one.
    if (!vqlsesconnected(s) && mode == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "PASSWORD");
        return 0;
    }

    const char *t = ctx->set.userVariableText;
    uint32_t tLength = static_cast<uint32_t>(strnlen(t, sizeof ctx->set.userVariableText));
    uint32_t storedLength = s != nullptr && s->userName != nullptr ? s->userNameLength : 0;
    // The 3 extra bytes are two quotes and the NUL, so the quoted form built below fits whatever
    // the length of the user variable.
    uint32_t displaySize = std::max({PASSWORD_TEXT_SIZE, storedLength + 3, tLength + 3});
    // Declared before the first allocation so that each return below wipes and frees them all.
    Secret oldText, newText, repeated, name, display;
    bool ready = oldText.allocate(ctx, PASSWORD_TEXT_SIZE) && newText.allocate(ctx, PASSWORD_TEXT_SIZE) &&
                 repeated.allocate(ctx, PASSWORD_TEXT_SIZE) &&
                 name.allocate(ctx, std::max(userLength, PASSWORD_TEXT_SIZE)) && display.allocate(ctx, displaySize);
    bool changed = false;
    if (ready) {
        // vqlpas passes a length of 0, which leaves the old password empty and lets the prompt ask
        // for it.
        copyCut(oldText.p, oldText.size, oldPassword, static_cast<uint32_t>(strnlen(oldPassword, givenOldLength)));
        copyCut(name.p, name.size, user, userLength);
        uint32_t k = static_cast<uint32_t>(std::strlen(name.p));

        const char *stored = s != nullptr && s->userName != nullptr ? s->userName : "";
        if (administrative(t)) {
            // Once filled, the old password is no longer empty, so askOld below becomes 0 and the
            // user is asked only for the new one.
            if (k > 0 && vqlstc(ctx, name.p, stored))
                copyCut(oldText.p, oldText.size, kAdministrativeOld, 4);
            copyCut(display.p, display.size, t, tLength);
        } else if (stored[0] == '"' || name.p[0] == '"') {
            // If either the stored or the given name is quoted, the display name is quoted too, so
            // that the comparison for askOld sees both in the same form.
            display.p[0] = '"';
            std::memcpy(display.p + 1, t, tLength);
            display.p[tLength + 1] = '"';
            display.p[tLength + 2] = '\0';
        } else {
            copyCut(display.p, display.size, t, tLength);
        }

        // The mode is reported here, but the change still goes ahead.
        if (mode != 0 && !(mode & SESMODE_PRELIM))
            vqlieri(ctx, 2122, 1, 1, mode);
        if (k == 0)
            copyCut(name.p, name.size, display.p, static_cast<uint32_t>(std::strlen(display.p)));
        // The old password is asked for only when the target name agrees with the display name and
        // none is in hand yet. For another user's name the prompt is left out.
        int askOld = vqlstc(ctx, name.p, display.p) && oldText.p[0] == '\0';

        uint32_t oldLength = PASSWORD_TEXT_SIZE, newLength = PASSWORD_TEXT_SIZE, repeatedLength = PASSWORD_TEXT_SIZE;
        if (svqlpas(ctx->os, name.p, askOld, oldText.p, &oldLength, newText.p, &newLength, repeated.p,
                    &repeatedLength)) {
            // Without an old-password prompt svqlpas leaves oldLength at its capacity, 5000, so
            // the real length is measured again before it goes to the server.
            oldLength = static_cast<uint32_t>(std::strlen(oldText.p));
            // The lengths are compared first, so memcmp never runs past the shorter answer. A
            // mismatch prints its message and then falls through to the closing one, without a
            // call to the server.
            if (newLength != repeatedLength || std::memcmp(newText.p, repeated.p, newLength) != 0) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 650, 0);
            } else {
                int32_t status = 0;
                // The result is not needed here, since the status tells plain success, success
                // with a warning, and failure apart.
                vqlpasd(ctx, name.p, static_cast<uint32_t>(std::strlen(name.p)), oldText.p, oldLength, newText.p,
                        newLength, mode, &status);
                if (status == 0 || status == 1) {
                    /* success with information: the change was made; its
                    ** warning is shown like any other */
                    if (status == 1)
                        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
                    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 652, 0);
                    vqlsessvar(ctx, s, SESVAR_STATE, SESSION_CONNECTED);
                    // The new password is stored as typed and complemented right after. Both steps
                    // are needed in this order, because the rest of the program expects the record
                    // to hold the complemented form.
                    vqlsesspv(ctx, s, SESFIELD_PASSWORD, newText.p, newLength);
                    // The pointer is null when the record could not get a buffer for the new text.
                    if (s != nullptr && s->password != nullptr)
                        vqlsescrp(ctx, s->password, s->passwordLength);
                    return 1;
                }
                // The server code is fetched first, to be checked against kChangedAnyway once the
                // error has been shown.
                int32_t code = vqlpoegen(ctx, ctx->handles->error, ZDX_HTYPE_ERROR, status, 1);
                vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
                for (int32_t c : kChangedAnyway)
                    if (code == c)
                        changed = true;
                // The user is told that the password changed, but 0 is returned because no session
                // followed.
                if (changed) {
                    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 652, 0);
                    return 0;
                }
            }
        }
    }
    // Reached when a buffer could not be allocated, a prompt was not answered, the two new
    // passwords differ, or the server refused the change.
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 659, 0);
    return 0;
}

int vqlpas(ClientContext *ctx, const char *text)
{
    if (text == nullptr) {
        vqlieri(ctx, 2120, 0, 0);
        return 0;
    }
    uint32_t n = static_cast<uint32_t>(std::strlen(text));
    // One byte more than the longer of the text and 5000, so a long operand still has room for its
    // NUL: 6000 bytes give 6001.
    uint32_t size = std::max(n, PASSWORD_TEXT_SIZE) + 1;
    Secret name, old;
    if (!name.allocate(ctx, size) || !old.allocate(ctx, size))
        return 0;
    uint32_t length = size;
    if (!vqlpasv(ctx, text, name.p, &length))
        return 0;
    // The old password goes in empty with length 0 and mode 0, which marks this as the command and
    // not the change at CONNECT.
    return vqlpasc(ctx, name.p, length, old.p, 0, 0);
}
