/*
** The SHOW words that hand over to code asking the server: compilation
** errors, the memory areas, parameters, edition, containers and the
** recycle bin.  Each reads its own operands, so each says how far the word
** loop goes on.
**
** The listings are queries of their own run as internal statements: their
** columns carry fixed aliases, and the column formats every connection
** defines (report/vqlcolbtn.cpp) give those aliases their headings.  A name
** given to PARAMETERS, SPPARAMETERS or RECYCLEBIN reaches the server only
** as a bound value.  Every setting a listing changes for its run is put
** back on every road out.
*/
#include <cstdio>
#include <cstring>

#include "admin/vqladm.h"
#include "admin/vqldb.h"
#include "exec/vqlbnd.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "report/vqlrpt.h"
#include "state/vqlsho.h"
#include "state/vqlsso.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Runs the SHOW words that need the server, with vqlshosrv as the entry point that picks a handler
// by option identifier. The parameter, container and recycle-bin handlers check release and
// session state, choose one of the fixed query texts below and hand it to vqlsstu, while error and
// memory-area listings go to helpers elsewhere. Handlers that take operands move the caller's
// position and zero its consumed count, and the others leave both alone. Print settings live in
// the shared context, so a listing saves them, overrides them, runs and then restores them, in
// that order.
constexpr char kBindName[] = ":NMBIND_SHOW_OBJ";

// Both sides of the LIKE are folded to upper case, so the operand's case does not matter. The
// pattern itself is built in showParameters. ROWNUM only breaks ties between rows of equal name.
constexpr char kParameters[] =
    "SELECT NAME NAME_COL_QUILLET_SHOW_PARAM,DECODE(TYPE,1,'boolean',2,'string',3,'integer',4,'file',5,'number',"
    "        6,'big integer', 'unknown') TYPE,DISPLAY_VALUE VALUE_COL_QUILLET_SHOW_PARAM FROM V$PARAMETER WHERE "
    "UPPER(NAME) LIKE UPPER(:NMBIND_SHOW_OBJ) ORDER BY NAME_COL_QUILLET_SHOW_PARAM,ROWNUM";
/* Servers before release 10 have no DISPLAY_VALUE and no type 5. */
constexpr char kParametersOld[] =
    "SELECT NAME NAME_COL_QUILLET_SHOW_PARAM,DECODE(TYPE,1,'boolean',2,'string',3,'integer',4,'file',6,"
    "'big integer','unknown') TYPE,VALUE VALUE_COL_QUILLET_SHOW_PARAM FROM V$PARAMETER WHERE UPPER(NAME) LIKE "
    "UPPER(:NMBIND_SHOW_OBJ) ORDER BY NAME_COL_QUILLET_SHOW_PARAM,ROWNUM";
// Ordered by value after name, because the same name can be listed more than once, for example for
// different SIDs.
constexpr char kSpParameters[] =
    "SELECT SID SID_COL_QUILLET_SHOW_SPPARAM, NAME NAME_COL_QUILLET_SHOW_SPPARAM, TYPE, DISPLAY_VALUE "
    "VALUE_COL_QUILLET_SHOW_SPPARAM FROM V$SPPARAMETER WHERE UPPER(NAME) LIKE UPPER(:NMBIND_SHOW_OBJ) ORDER BY "
    "NAME_COL_QUILLET_SHOW_SPPARAM,VALUE_COL_QUILLET_SHOW_SPPARAM";
constexpr char kEdition[] =
    "select sys_context('USERENV', 'CURRENT_EDITION_NAME') NAME_COL_QUILLET_SHOW_EDITION from sys.dual";
constexpr char kConName[] = "select sys_context('USERENV', 'CON_NAME') NAME_COL_QUILLET_PDB_CONTAINER from sys.dual";
// DECODE treats two nulls as equal, so a missing container id prints as the word Null and not as
// an empty column.
constexpr char kConId[] = "select DECODE(sys_context('USERENV', 'CON_ID'),NULL,'Null', sys_context('USERENV', "
                          "'CON_ID')) NAME_COL_QUILLET_PDB_CONTAINERID from sys.dual";
constexpr char kPdbs[] = "SELECT CON_ID NAME_COL_QUILLET_PDB_CON_ID, NAME NAME_COL_QUILLET_PDB_NAME, OPEN_MODE "
                         "NAME_COL_QUILLET_PDB_OPEN_MODE, RESTRICTED NAME_COL_QUILLET_PDB_RESTRICTED from V$PDBS";
constexpr char kPdbDetails[] =
    "SELECT CON_ID NAME_COL_PDBD_CON_ID, APPLICATION_ROOT_CON_ID NAME_COL_PDB_APP_ROOT_CON_ID, NAME "
    "NAME_COL_PDBD_NAME, APPLICATION_ROOT NAME_COL_PDB_APP_ROOT, APPLICATION_PDB NAME_COL_PDB_APP_PDB, "
    "APPLICATION_SEED NAME_COL_PDB_APP_SEED, APPLICATION_ROOT_CLONE NAME_COL_PDB_APP_ROOT_CLONE, PROXY_PDB "
    "NAME_COL_PDB_PROXY_PDB, OPEN_MODE NAME_COL_QUILLET_PDB_OPEN_MODE, RESTRICTED NAME_COL_PDBD_RESTRICTED from V$PDBS";
// Ends without a trailing blank. vqlshorecyc adds the one blank that separates it from whatever
// follows, either a condition or the ORDER BY.
constexpr char kRecycleBase[] =
    "SELECT ORIGINAL_NAME ORIGNAME_QUILLET_SHOW_RECYC,OBJECT_NAME OBJECTNAME_QUILLET_SHOW_RECYC,TYPE "
    "OBJTYPE_QUILLET_SHOW_RECYC,DROPTIME DROPTIME_QUILLET_SHOW_RECYC FROM USER_RECYCLEBIN WHERE CAN_UNDROP='YES'";
// Exact match for a name typed in quotes. The trailing blank matters because kRecycleOrder is
// appended directly after it.
constexpr char kRecycleQuoted[] = "AND ORIGINAL_NAME=:NMBIND_SHOW_OBJ ";
// For an unquoted name: emp is compared as EMP, so it finds a table created without quotes.
constexpr char kRecycleUpper[] = "AND ORIGINAL_NAME=UPPER(:NMBIND_SHOW_OBJ) ";
// Where several dropped objects share an original name, the most recently dropped comes first.
constexpr char kRecycleOrder[] = "ORDER BY ORIGINAL_NAME,DROPTIME DESC,OBJECT_NAME";

/* The session modes that may list the containers: the administrative
** privileges and a preliminary session. */
constexpr uint32_t kContainerModes = 0x1e800e;

/* The position after the option word itself. */
const char *afterWord(ClientContext *ctx, const char *text)
{
    // Blanks before the word are skipped first. Callers that want an operand skip blanks again
    // from the position returned.
    return vqlwfi(ctx, vqlwsk(ctx, text));
}

bool connected(const ClientContext *ctx)
{
    // Both parts are needed: a connected session and the handles to reach it with.
    return vqlsesconnected(ctx->session) && ctx->handles != nullptr;
}

bool preliminary(const ClientContext *ctx)
{
    // A null session counts as not preliminary, so this may be asked before any connect. Callers
    // use it to let such a session past the release check.
    return ctx->session != nullptr && (ctx->session->mode & SESMODE_PRELIM) != 0;
}

/* Whether the server's release is at least the text's; a question that
** cannot be asked is the internal error `state` and counts as no. */
bool serverAtLeast(ClientContext *ctx, const char *release, uint32_t state)
{
    int atLeast = 0;
    if (vqlvcusrv(ctx, release, &atLeast) != 0) {
        // The caller cannot tell a failed question from an older server, so it takes its
        // old-release path after the internal error has been reported.
        vqlieri(ctx, state, 1, 0);
        return false;
    }
    return atLeast != 0;
}

/* The rest of the text is the word's: the word loop ends. */
void consumeRest(const char **position, uint32_t *consumed)
{
    *position += std::strlen(*position);
    *consumed = 0;
}

/* A copy of the text for the runner, which may keep it while it runs. */
char *copyText(ClientContext *ctx, const char *text, size_t length)
{
    // The copy takes in the terminating null, so the text must be terminated at exactly that
    // length. Returns null when memory runs out; otherwise the caller frees the copy.
    auto *copy = static_cast<char *>(vqlaloe(ctx, length + 2));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

/* PARAMETERS, SPPARAMETERS and EDITION: an optional name (not for
** EDITION) that matches every parameter whose name holds it. */
void showParameters(ClientContext *ctx, uint32_t identifier, const char **position, uint32_t *consumed)
{
    // Saved before any exit, and restored only after the run, since nothing earlier changes them.
    uint32_t savedFeedback = ctx->set.feedback;
    uint32_t savedRecsep = ctx->set.recsep;
    BindNameContext binds;
    if (vqlbndctxalloc(ctx, &binds, 1) != 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        return;
    }
    const char *rest = vqlwsk(ctx, afterWord(ctx, *position));
    size_t restLength = std::strlen(rest);
    auto *name = static_cast<char *>(vqlaloe(ctx, restLength + 1));
    if (name == nullptr) {
        consumeRest(position, consumed);
        vqlbndctxfree(ctx, &binds);
        return;
    }
    // An empty name stays valid: it becomes the pattern %% further down, which matches every
    // parameter.
    name[0] = '\0';
    if (identifier != SETOPT_EDITION && *rest != '\0') {
        int ok = 0;
        vqlstr(ctx, name, static_cast<uint32_t>(restLength + 1), rest, &ok);
    }

    const char *text = nullptr;
    // If the release cannot be determined this is false, and PARAMETERS falls back to the query
    // that avoids DISPLAY_VALUE.
    bool release10 = serverAtLeast(ctx, "10.0", 2317);
    if (identifier == SETOPT_PARAMETERS) {
        text = release10 ? kParameters : kParametersOld;
    } else if (!serverAtLeast(ctx, "11.0.0", 2317) && !preliminary(ctx)) {
        // The text stays null on this branch, so no query runs, but the name and the binds are
        // still freed and the rest of the line is still consumed below.
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 614, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1539, 0);
    } else {
        // Reached on release 11 or later, or in a preliminary session whatever the release check
        // answered.
        text = identifier == SETOPT_SPPARAMETERS ? kSpParameters : kEdition;
    }

    if (text != nullptr) {
        size_t nameLength = std::strlen(name);
        size_t textLength = std::strlen(text);
        // Three extra bytes: two percent signs and the terminating null.
        auto *value = static_cast<char *>(vqlaloe(ctx, nameLength + 3));
        // The copy is tried only if the value was obtained, so the single null test below covers
        // both failures.
        char *copy = value != nullptr ? copyText(ctx, text, textLength) : nullptr;
        if (copy == nullptr) {
            vqlfre(ctx, value);
            vqlfre(ctx, name);
            vqlbndctxfree(ctx, &binds);
            consumeRest(position, consumed);
            return;
        }
        // The operand cursor becomes %cursor%, which is 8 characters in a 9-byte buffer; the bound
        // length of 8 leaves out the null.
        std::snprintf(value, nameLength + 3, "%%%s%%", name);
        binds.names[0] = kBindName;
        binds.values[0] = value;
        binds.lengths[0] = static_cast<uint32_t>(nameLength + 2);
        consumeRest(position, consumed);

        // No row count and no record separators for this listing. Both are put back after the run
        // whether or not the statement succeeded.
        ctx->set.feedback = 0;
        ctx->set.recsep = 0;
        uint32_t length = static_cast<uint32_t>(textLength);
        if (identifier == SETOPT_EDITION) {
            // EDITION has no bind variable in its text, so no bind callback is passed. The error
            // handle is consulted only after a failed run, and the extra message appears only for
            // server error 1034.
            if (!vqlsstu(ctx, copy, length, STATEMENT_SHOW, nullptr, nullptr) &&
                vqlpoegen(ctx, ctx->handles != nullptr ? ctx->handles->error : nullptr, ZDX_HTYPE_ERROR, -1, 1) == 1034)
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1538, 0);
        } else {
            // The callback receives the bind context, so binds must stay allocated until this call
            // returns.
            vqlsstu(ctx, copy, length, STATEMENT_SHOW, vqlbndnmbind, &binds);
        }
        ctx->set.feedback = savedFeedback;
        ctx->set.recsep = savedRecsep;
        vqlfre(ctx, copy);
    }
    vqlfre(ctx, name);
    vqlbndctxfree(ctx, &binds);
    // Covers the refused case. After a run the position is already at the end, where moving by a
    // length of zero changes nothing.
    consumeRest(position, consumed);
}

/* CON_NAME, CON_ID, PDBS and PDBDETAILS: no operands. */
void showContainers(ClientContext *ctx, uint32_t identifier)
{
    const char *command = identifier == SETOPT_PDBS         ? "SHOW PDBS"
                          : identifier == SETOPT_PDBDETAILS ? "SHOW PDBDETAILS"
                                                            : "SHOW CONTAINER";
    // This check has to come first: the release question and the read of the session mode below
    // both depend on a live session.
    if (!connected(ctx)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, command);
        return;
    }
    // PDBDETAILS selects application-container columns, hence its higher minimum of 12.2 against
    // 12.0 for the other three.
    if (!serverAtLeast(ctx, identifier == SETOPT_PDBDETAILS ? "12.2" : "12.0", 2317) && !preliminary(ctx)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 614, 0);
        return;
    }
    // Only the two listings over V$PDBS need one of the privileged modes. CON_NAME and CON_ID
    // describe the current session and are open to any user.
    bool listing = identifier == SETOPT_PDBS || identifier == SETOPT_PDBDETAILS;
    if (listing && (ctx->session->mode & kContainerModes) == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 382, 1, command);
        return;
    }
    const char *text = identifier == SETOPT_CON_NAME ? kConName
                       : identifier == SETOPT_CON_ID ? kConId
                       : identifier == SETOPT_PDBS   ? kPdbs
                                                     : kPdbDetails;
    if (!vqlsstu(ctx, text, static_cast<uint32_t>(std::strlen(text)), STATEMENT_INTERNAL_QUERY, nullptr, nullptr))
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1545, 0);
}

/* RECYCLEBIN's operand: one token, a name without a schema. */
void showRecycleBin(ClientContext *ctx, const char **position, uint32_t *consumed)
{
    // Position and count are settled before any allocation, so even the early return on lack of
    // memory leaves the word loop past the option word.
    const char *p = afterWord(ctx, *position);
    *position = p;
    *consumed = 0;
    if (*p == '\0') {
        vqlshorecyc(ctx, nullptr, 0);
        return;
    }
    p = vqlwsk(ctx, p);
    size_t restLength = std::strlen(p);
    // The token is cut from this text and cannot be longer than it, so the remaining length bounds
    // the name buffer.
    auto *name = static_cast<char *>(vqlaloe(ctx, restLength + 2));
    if (name == nullptr)
        return;
    char *token = nullptr;
    uint32_t tokenLength = 0;
    vqltkn(ctx, p, &token, &tokenLength, 0);
    if (token == nullptr) {
        // An empty name is handled like a null one: the whole bin is listed.
        vqlshorecyc(ctx, "", 0);
    } else {
        *position = vqlwsk(ctx, p) + tokenLength;
        uint32_t size = static_cast<uint32_t>(restLength + 2);
        int quoted = 0;
        int quoteSeen = 0;
        // A nonzero result means something follows the name inside the token, such as the second
        // half of a schema-qualified name, and is refused.
        int more = vqlnsym(ctx, name, &size, token, 0, &quoted, &quoteSeen);
        // A quote is acceptable only when the whole name was read as quoted. An unquoted name with
        // a quote inside it, such as ab"c, gets the same error.
        bool strayQuote = !quoted && std::memchr(token, '"', tokenLength) != nullptr;
        if (more != 0 || strayQuote)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 564, 1, token);
        else
            vqlshorecyc(ctx, name, quoted);
    }
    vqlfre(ctx, token);
    vqlfre(ctx, name);
}

/* The report settings the recycle-bin listing runs under. */
struct ListingSettings {
    // Holds the caller's values between keepAndSet and putBack. The titles array is indexed as in
    // title(), and an entry stays zero where there is no title record.
    uint32_t recsep, newPage, heading, pageSize, space;
    char *colsepText;
    char underline;
    uint32_t titles[4];
};

// Both keepAndSet and putBack go through this order, so an index names the same record each time.
// The result can be null.
TitleRecord *title(ClientContext *ctx, int i)
{
    TitleRecord *const records[4] = {ctx->ttitle, ctx->btitle, ctx->repheader, ctx->repfooter};
    return records[i];
}

// Returns the old values, so each call needs a matching putBack on every later exit.
ListingSettings keepAndSet(ClientContext *ctx)
{
    SetOptionWords &s = ctx->set;
    ListingSettings kept{s.recsep, s.newPage, s.heading, s.pageSize, s.space, ctx->colsepText, s.underline, {}};
    s.recsep = 0;
    s.newPage = 1000;
    s.heading = 1;
    s.pageSize = 20000;
    s.space = 1;
    // The pointer is only set aside, not freed. The saved copy is then the one reference kept
    // here, and putBack must return it.
    ctx->colsepText = nullptr;
    s.underline = '-';
    for (int i = 0; i < 4; ++i)
        if (TitleRecord *t = title(ctx, i)) {
            // The on flag is saved before it is cleared, so a title that was already off stays off
            // after putBack.
            kept.titles[i] = t->titleOn;
            t->titleOn = 0;
        }
    return kept;
}

void putBack(ClientContext *ctx, const ListingSettings &kept)
{
    SetOptionWords &s = ctx->set;
    s.recsep = kept.recsep;
    s.newPage = kept.newPage;
    s.heading = kept.heading;
    s.pageSize = kept.pageSize;
    s.space = kept.space;
    ctx->colsepText = kept.colsepText;
    s.underline = kept.underline;
    for (int i = 0; i < 4; ++i)
        if (TitleRecord *t = title(ctx, i))
            t->titleOn = kept.titles[i];
}

} // namespace

// Lists the recycle bin, all of it for a null or empty name. Returns 1 once the query has been
// handed to the server, even if it failed there, and 0 when it was refused beforehand or memory
// ran out. The quoted flag chooses between an exact and an upper-cased match.
int vqlshorecyc(ClientContext *ctx, const char *name, int quoted)
{
    BindNameContext binds;
    if (vqlbndctxalloc(ctx, &binds, 1) != 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        return 0;
    }
    if (!connected(ctx)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "SHOW RECYCLEBIN");
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    int atLeast = 0;
    if (vqlvcusrv(ctx, "10.0.0", &atLeast) != 0) {
        vqlieri(ctx, 2316, 1, 0);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    if (!atLeast) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 614, 0);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }

    // Comes after all the refusals above, so those exits have no settings to put back. From here
    // on every exit must call putBack.
    ListingSettings kept = keepAndSet(ctx);
    bool named = name != nullptr && name[0] != '\0';
    const char *condition = !named ? "" : quoted ? kRecycleQuoted : kRecycleUpper;
    // The 1 is the blank between base and condition. With no name the condition is empty, and the
    // length is the base plus 1 plus 48 for the ordering.
    size_t length = std::strlen(kRecycleBase) + 1 + std::strlen(condition) + std::strlen(kRecycleOrder);
    auto *text = static_cast<char *>(vqlaloe(ctx, length + 1));
    char *value = nullptr;
    size_t nameLength = named ? std::strlen(name) : 0;
    if (text != nullptr && named) {
        value = static_cast<char *>(vqlaloe(ctx, nameLength + 1));
        if (value != nullptr)
            std::memcpy(value, name, nameLength + 1);
    }
    // A null value is an error only when a name was given; without one it is the normal case.
    if (text == nullptr || (named && value == nullptr)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
        vqlfre(ctx, text);
        putBack(ctx, kept);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    std::snprintf(text, length + 1, "%s %s%s", kRecycleBase, condition, kRecycleOrder);
    if (named) {
        binds.names[0] = kBindName;
        binds.values[0] = value;
        // The length leaves out the terminating null, though the copy itself includes it.
        binds.lengths[0] = static_cast<uint32_t>(nameLength);
        vqlsstu(ctx, text, static_cast<uint32_t>(length), STATEMENT_INTERNAL_QUERY, vqlbndnmbind, &binds);
    } else {
        vqlsstu(ctx, text, static_cast<uint32_t>(length), STATEMENT_INTERNAL_QUERY, nullptr, nullptr);
    }
    putBack(ctx, kept);
    if (ctx->set.embedded) {
        /* The next report starts on a page of its own. */
        ctx->set.pageNumber = 0;
        ctx->continuePage = 0;
        // Uses the caller's page size, not the listing's temporary one: a page size of 14 gives
        // -1, and 0, meaning no paging, gives 0.
        int32_t left = kept.pageSize != 0 ? -1 : 0;
        ctx->linesLeft = left;
        ctx->htmlRowsLeft = left;
    }
    vqlfre(ctx, text);
    vqlbndctxfree(ctx, &binds);
    return 1;
}

// Entry point for these words. On return, position and consumed tell the word loop where to go on:
// untouched for SGA and the container words, at the end of the text for ERRORS.
void vqlshosrv(ClientContext *ctx, uint32_t identifier, const char **position, uint32_t *consumed)
{
    switch (identifier) {
    case SETOPT_ERRORS:
        /* Everything after the word is its operand, never a further SHOW
        ** word. */
        vqlser(ctx, afterWord(ctx, *position));
        consumeRest(position, consumed);
        return;
    case SETOPT_SGA:
        vqldbspsga(ctx);
        return;
    case SETOPT_PARAMETERS: case SETOPT_SPPARAMETERS: case SETOPT_EDITION:
        showParameters(ctx, identifier, position, consumed);
        return;
    case SETOPT_CON_NAME: case SETOPT_CON_ID: case SETOPT_PDBS: case SETOPT_PDBDETAILS:
        showContainers(ctx, identifier);
        return;
    case SETOPT_RECYCLEBIN:
        showRecycleBin(ctx, position, consumed);
        return;
    default:
        // An identifier with no case here is reported as an internal error, and the position is
        // left where it was.
        vqlieri(ctx, 2315, 1, 1, identifier);
        return;
    }
}
