/*
** The session record and the user's session begin and end.  The record is
** made with the context in the not-connected state and released with it.
** The password is kept with every byte complemented; whatever held a
** password is wiped before it is freed or reused for a shorter text.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "exec/vqlses.h"
#include "foundation/vqlstr.h"
#include "vqlzdx.h"

namespace {

// Keeps the texts and state of the session record and makes the calls that begin and end the
// user's session. Each text is a pointer, length and capacity reached through a Slot, so one pair
// of helpers wipes, frees and replaces them all. A password is first stored as given by vqlsesspv
// and then complemented in place by vqlsescrp, and callers must keep that order. vqlsesbgn names
// the driver on the session handle before it begins the session, with a mode reduced by
// vqlsesbgnmode.
void wipe(char *text, uint32_t size)
{
    vqlwipe(text, size);
}

// Points into the record itself, so writing through it changes the record. It must not outlive the
// record.
struct Slot {
    char **text;
    uint32_t *length;
    uint32_t *capacity;
};

// The record must not be null. An unknown field gives three null pointers, which a caller has to
// test for, or rule out by range, before using the slot.
Slot slotOf(SessionRecord *s, int field)
{
    switch (field) {
    case SESFIELD_USER:
        return {&s->userName, &s->userNameLength, &s->userNameCapacity};
    case SESFIELD_PASSWORD:
        return {&s->password, &s->passwordLength, &s->passwordCapacity};
    case SESFIELD_IDENTIFIER:
        return {&s->connectIdentifier, &s->connectIdentifierLength, &s->connectIdentifierCapacity};
    case SESFIELD_EDITION:
        return {&s->edition, &s->editionLength, &s->editionCapacity};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

// Leaves the field null with length and capacity 0, so a second call does no harm. The slot itself
// must be a valid one.
void wipeAndFree(ClientContext *ctx, Slot slot)
{
    if (*slot.text != nullptr) {
        // The wipe runs over the capacity and not the length, since bytes past the current text
        // belong to the buffer as well.
        wipe(*slot.text, *slot.capacity);
        vqlfre(ctx, *slot.text);
    }
    *slot.text = nullptr;
    *slot.length = 0;
    *slot.capacity = 0;
}

// One quote at either end is enough, and vqlsesspv then keeps the user name's case.
bool quoted(const char *text, uint32_t length)
{
    return length > 0 && (text[0] == '"' || text[length - 1] == '"');
}

} // namespace

SessionRecord *vqlsesint(ClientContext *ctx)
{
    auto *session = static_cast<SessionRecord *>(vqlaloe(ctx, sizeof(SessionRecord)));
    if (session == nullptr)
        return nullptr;
    // The zero fill must come before vqlsesclr, which frees whatever the text pointers hold. It
    // also leaves the edition null.
    std::memset(session, 0, sizeof *session);
    vqlsesclr(ctx, session);
    return session;
}

// Returns the record to the not-connected state. The edition text is not touched.
void vqlsesclr(ClientContext *ctx, SessionRecord *session)
{
    if (session == nullptr)
        return;
    vqlsesipv(ctx, session, SESFIELD_USER);
    vqlsesipv(ctx, session, SESFIELD_PASSWORD);
    vqlsesipv(ctx, session, SESFIELD_IDENTIFIER);
    session->credentialKind = 1;
    session->mode = 0;
    session->state = SESSION_NOT_CONNECTED;
    // Only the lowest bit is cleared; the other bits of the word are kept.
    session->preliminaryRequested &= ~1u;
    std::memset(session->serverVersionParts, 0, sizeof session->serverVersionParts);
}

void vqlsesfre(ClientContext *ctx, SessionRecord *session)
{
    if (session == nullptr)
        return;
    // Counts through the field codes, so they must be consecutive and each needs a case in slotOf;
    // the null slot of its default would be dereferenced.
    for (int field = SESFIELD_USER; field <= SESFIELD_EDITION; field++)
        wipeAndFree(ctx, slotOf(session, field));
    vqlfre(ctx, session);
}

// Replaces the text with an empty string in a one-byte buffer. If that allocation fails the field
// stays null, so readers must accept a null text as well as an empty one.
void vqlsesipv(ClientContext *ctx, SessionRecord *session, int field)
{
    if (session == nullptr || field < SESFIELD_USER || field > SESFIELD_IDENTIFIER)
        return;
    Slot slot = slotOf(session, field);
    wipeAndFree(ctx, slot);
    auto *text = static_cast<char *>(vqlaloe(ctx, 1));
    if (text == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, "1");
        return;
    }
    text[0] = '\0';
    *slot.text = text;
    *slot.capacity = 1;
}

// The text must not point into the field's own buffer, which is wiped or freed before the copy. An
// unquoted user name is put in upper case in the caller's buffer, not only in the record. A null
// text stores an empty string.
void vqlsesspv(ClientContext *ctx, SessionRecord *session, int field, char *text, uint32_t length)
{
    if (session == nullptr)
        return;
    Slot slot = slotOf(session, field);
    if (slot.text == nullptr)
        return;
    if (text == nullptr)
        length = 0;
    // The extra byte is for the NUL: a text of 8 bytes needs a capacity of 9.
    if (*slot.text == nullptr || *slot.capacity < length + 1) {
        /* A buffer too small for the new text is replaced; the old one may
        ** have held a password, so it is wiped first. */
        wipeAndFree(ctx, slot);
        auto *buffer = static_cast<char *>(vqlaloe(ctx, length + 1));
        // The old text is already gone here, so the field is left null with length 0.
        if (buffer == nullptr)
            return;
        std::memset(buffer, 0, length + 1);
        *slot.text = buffer;
        *slot.capacity = length + 1;
    } else {
        /* A shorter text leaves no trace of the longer one. */
        wipe(*slot.text, *slot.capacity);
    }
    if (field == SESFIELD_USER && length > 0 && !quoted(text, length))
        vqlcca(ctx, text, length, CASE_UPPER);
    if (length > 0)
        std::memcpy(*slot.text, text, length);
    (*slot.text)[length] = '\0';
    *slot.length = length;
}

void vqlsessvar(ClientContext *, SessionRecord *session, int field, uint32_t value)
{
    if (session == nullptr)
        return;
    switch (field) {
    case SESVAR_CREDENTIAL:
        session->credentialKind = value;
        break;
    case SESVAR_STATE:
        // Only the low four bits are replaced: a state of 0x31 set to 2 becomes 0x32.
        session->state = (session->state & ~0xFu) | (value & 0xFu);
        break;
    case SESVAR_MODE:
        // Zero clears the whole mode. Any other value replaces the bits inside the mask and keeps
        // those outside it: 0x12 set to 0x8000 gives 0x8010.
        if (value == 0)
            session->mode = 0;
        else
            session->mode = (session->mode & ~0x1e800fu) | value;
        break;
    case SESVAR_VERSION:
        // Splits the number into two-digit groups from the right: 1903040506 gives 19, 3, 4, 5, 6.
        session->serverVersionParts[0] = value / 100000000u;
        session->serverVersionParts[1] = (value / 1000000u) % 100;
        session->serverVersionParts[2] = (value / 10000u) % 100;
        session->serverVersionParts[3] = (value / 100u) % 100;
        session->serverVersionParts[4] = value % 100;
        break;
    default:
        break;
    }
}

// Stores the logon's texts in the record and returns 0 on every path. Both the user name and the
// password go through vqlsesspv, so the user buffer may come back in upper case.
int vqlsesaut(ClientContext *ctx, SessionRecord *session, char *user, uint32_t userLength, char *password,
              uint32_t passwordLength, char *edition, uint32_t editionLength)
{
    vqlsesspv(ctx, session, SESFIELD_USER, user, userLength);
    vqlsesspv(ctx, session, SESFIELD_EDITION, edition, editionLength);
    /* No password: the record keeps the one it holds (already complemented),
    ** as after a password change at logon. */
    if (password == nullptr)
        return 0;
    vqlsesspv(ctx, session, SESFIELD_PASSWORD, password, passwordLength);
    if (session != nullptr && session->password != nullptr)
        vqlsescrp(ctx, session->password, session->passwordLength);
    return 0;
}

// Its own inverse: 0x41 becomes 0xBE, and a second pass gives 0x41 again. Running it twice on a
// stored password would leave it readable.
void vqlsescrp(ClientContext *, char *bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++)
        bytes[i] = static_cast<char>(~static_cast<unsigned char>(bytes[i]));
}

void vqlsesdcp(ClientContext *ctx, char *bytes, uint32_t length)
{
    vqlsescrp(ctx, bytes, length);
}

// Reduces the request to one privilege bit, plus the preliminary bit when asked for. The first
// match in the list wins, so SYSDBA with SYSOPER gives SYSDBA, and bits not listed are dropped.
uint32_t vqlsesbgnmode(const SessionRecord *session, uint32_t requested)
{
    static constexpr uint32_t kPrivileges[] = {SESMODE_SYSDBA,    SESMODE_SYSOPER, SESMODE_SYSSTG, SESMODE_SYSBACKUP,
                                               SESMODE_SYSSBY,    SESMODE_SYSKM,   SESMODE_SYSCLU};
    uint32_t privilege = 0;
    for (uint32_t bit : kPrivileges)
        if (requested & bit) {
            privilege = bit;
            break;
        }
    // The preliminary mode can come from the request or from the record's own flag.
    bool prelim = (requested & SESMODE_PRELIM) != 0 || (session != nullptr && (session->preliminaryRequested & 1));
    if (prelim)
        return privilege | SESMODE_PRELIM;
    return privilege;
}

int32_t vqlsesbgn(ClientContext *ctx, uint32_t credentialKind, uint32_t requestedMode)
{
    HandleSet *h = ctx->handles;
    static const char kDriver[] = "QUILLET";
    CallRequest r{};
    r.opcode = ZOP_ATTR_SET;
    // The length leaves out the NUL: 7 bytes for the driver name.
    r.args.attrSet = {h->session, ZDX_HTYPE_SESSION, const_cast<char *>(kDriver), sizeof kDriver - 1,
                      ZDX_ATTR_DRIVER_NAME, static_cast<ZDXError *>(h->error)};
    int32_t status = vqlzdx(ctx, &r);
    if (status != 0)
        return status;
    // Cleared so that no argument of the attribute call is carried into the next one.
    r = {};
    r.opcode = ZOP_SESSION_BEGIN;
    r.args.sessionBegin = {static_cast<ZDXSvcCtx *>(h->serviceContext), static_cast<ZDXError *>(h->error),
                           static_cast<ZDXSession *>(h->session), credentialKind,
                           vqlsesbgnmode(ctx->session, requestedMode)};
    return vqlzdx(ctx, &r);
}

// Returns the raw status and leaves the record's state alone, so the caller has to update it.
int32_t vqlsesend(ClientContext *ctx)
{
    HandleSet *h = ctx->handles;
    CallRequest r{};
    r.opcode = ZOP_SESSION_END;
    r.args.sessionEnd = {static_cast<ZDXSvcCtx *>(h->serviceContext), static_cast<ZDXError *>(h->error),
                         static_cast<ZDXSession *>(h->session), 0};
    return vqlzdx(ctx, &r);
}

void vqlsesgstat(ClientContext *ctx, uint32_t *out)
{
    *out = vqlsesconnected(ctx->session) ? 1 : 0;
}

namespace {

// Returns the bytes copied without the NUL; a size of 0 writes nothing. A cut steps back to the
// start of a UTF-8 character: the bytes 61 62 C3 A9 with size 4 are cut at 3, which is a
// continuation byte, so only the first 2 are kept.
uint32_t copyOut(const char *text, uint32_t length, char *buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    uint32_t n = text == nullptr ? 0 : length;
    if (n > size - 1) {
        n = size - 1;
        /* never end inside a multibyte character */
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n--;
    }
    if (n > 0)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

} // namespace

// Needs a session record. The result may be shorter than the stored name when the buffer is small.
uint32_t vqlsesgun(ClientContext *ctx, char *buffer, uint32_t size)
{
    return copyOut(ctx->session->userName, ctx->session->userNameLength, buffer, size);
}

uint32_t vqlsesgdbn(ClientContext *ctx, char *buffer, uint32_t size)
{
    return copyOut(ctx->session->connectIdentifier, ctx->session->connectIdentifierLength, buffer, size);
}
