/*
** Error logging: while SET ERRORLOGGING is ON, every error the program
** reports is inserted into a table of the user's database (QUERRORLOG
** unless TABLE names another) with the user, the time, the script, the
** user's identifier, the message and the failing statement.  This module
** keeps the properties, builds and runs the INSERT, empties the table for
** TRUNCATE, checks that a table exists, and parses SET ERRORLOGGING.
**
** No password reaches the log: a CONNECT is not logged, the password of a
** COPY logon is masked, and a statement is cut before the first word
** IDENTIFIED wherever it stands (a block may carry it in a string), each
** test made after any comments the statement starts with.  The statement
** texts are built at the size the stored names need, so no name the
** properties can hold overflows them.
*/
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "admin/vqladm.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// The longest text a property takes, without its terminator. vqlelgSetVarListParamenetrs copies up
// to this many bytes, so the schema, table and identifier fields of the context need at least
// 5000.
constexpr uint32_t kTextLimit = 4999;
constexpr char kDefaultTable[] = "QUERRORLOG";
constexpr char kInsertHead[] = "INSERT INTO ";
// The values follow the column order of the table, as the INSERT names no columns: user, time,
// script, identifier, message, statement. The placeholders must be spelled as in traceError, which
// binds them by name.
constexpr char kInsertTail[] =
    " VALUES(:VQLELG_USER, sysdate, :VQLELG_SCRT, :VQLELG_IDEN, :VQLELG_ERROR, :VQLELG_STMT)";
constexpr char kDeleteHead[] = "DELETE FROM ";
// Its columns must stay in the order of the values in kInsertTail.
constexpr char kCreateTable[] =
    " create table querrorlog(username   varchar(256),                          timestamp  TIMESTAMP,"
    "                             script     CLOB,                                  identifier varchar(256),"
    "                          message    CLOB,                                  statement  CLOB)";
constexpr char kCommit[] = "commit";
/* The mask put in place of a COPY logon's password. */
constexpr char kMask[] = "********";
constexpr uint32_t kMaskLength = sizeof kMask - 1;
constexpr int32_t kTableMissing = 942;

bool wordCharacter(char c)
{
    // The cast matters where char is signed: a byte of a multibyte letter would be negative there
    // and fail the test against 0x80. Such bytes count as part of a word.
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || c == '$' ||
           c == '#' || u >= 0x80;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/* The offset of the statement's first word, past blanks and comments. */
uint32_t afterComments(const char *text, uint32_t length)
{
    // Blanks and comments may alternate, so the loop starts over after each comment. For "-- a", a
    // newline and "conn x" the result is 5, the offset of the c. The result never exceeds length,
    // which startsWith relies on.
    uint32_t i = 0;
    for (;;) {
        while (i < length && blank(text[i]))
            ++i;
        if (i + 1 < length && text[i] == '-' && text[i + 1] == '-') {
            while (i < length && text[i] != '\n')
                ++i;
            continue;
        }
        if (i + 1 < length && text[i] == '/' && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < length && !(text[i] == '*' && text[i + 1] == '/'))
                ++i;
            // A comment that is never closed takes up the rest of the text.
            i = i + 1 < length ? i + 2 : length;
            continue;
        }
        return i;
    }
}

bool startsWith(const char *text, uint32_t length, uint32_t at, const char *prefix)
{
    size_t n = std::strlen(prefix);
    // at must not exceed length, or the unsigned difference would wrap. The length is tested
    // first, so the comparison does not run past a text that has no terminator.
    return length - at >= n && strncasecmp(text + at, prefix, n) == 0;
}

/* A CONNECT (its logon may hold a password) is never logged. */
bool afterCommentsIsConnect(const char *text, uint32_t length)
{
    // The prefix covers both CONN and CONNECT. traceError calls this to tell a statement left out
    // on purpose from one that could not be copied.
    return startsWith(text, length, afterComments(text, length), "conn");
}

/* The word at `at` is `word`, whole. */
bool wordAt(const char *text, uint32_t length, uint32_t at, const char *word)
{
    size_t n = std::strlen(word);
    if (!startsWith(text, length, at, word))
        return false;
    // The characters on both sides are checked, so "identified" is found in "u identified by" but
    // not in "identified_on", where the underscore continues the word.
    bool starts = at == 0 || !wordCharacter(text[at - 1]);
    bool ends = at + n == length || !wordCharacter(text[at + n]);
    return starts && ends;
}

/* The offset of the first whole word IDENTIFIED, or the length. */
uint32_t identifiedAt(const char *text, uint32_t length)
{
    // Each offset is tried, with no regard to strings or comments. For "alter user u identified by
    // x" the result is 13, and cutting there drops everything from the keyword on.
    for (uint32_t i = 0; i < length; ++i)
        if (wordAt(text, length, i, "identified"))
            return i;
    return length;
}

/* A COPY command with the password of each logon after FROM and TO
** replaced by the mask, into `out` when it is given; the bytes it takes. */
uint32_t maskCopyLogons(const char *text, uint32_t length, char *out)
{
    // Run twice by vqlelgstmt, first without out to learn the size, then to fill a buffer of that
    // size. Both runs must take the same path, so whatever is counted has to go through put.
    uint32_t o = 0;
    auto put = [&](const char *bytes, uint32_t n) {
        if (out != nullptr)
            std::memcpy(out + o, bytes, n);
        o += n;
    };
    uint32_t i = 0;
    bool logonNext = false;
    while (i < length) {
        if (blank(text[i])) {
            put(text + i++, 1);
            continue;
        }
        if (!logonNext) {
            /* The query after USING is the user's own text. */
            if (wordAt(text, length, i, "using")) {
                put(text + i, length - i);
                return o;
            }
            uint32_t end = i;
            while (end < length && !blank(text[end]))
                ++end;
            logonNext = wordAt(text, length, i, "from") || wordAt(text, length, i, "to");
            put(text + i, end - i);
            i = end;
            continue;
        }
        /* user[/password][@identifier]; a quoted part may hold blanks. */
        logonNext = false;
        bool quoted = false, inPassword = false, masked = false;
        while (i < length && (quoted || !blank(text[i]))) {
            char c = text[i];
            if (c == '"')
                quoted = !quoted;
            // A slash inside quotes belongs to the name, and one after the mask belongs to the
            // identifier; neither starts a password.
            if (!quoted && !inPassword && !masked && c == '/') {
                put(text + i++, 1);
                inPassword = true;
                continue;
            }
            if (!quoted && c == '@')
                inPassword = false;
            if (inPassword) {
                // The mask is written once, at the first byte of the password, so its length tells
                // nothing about the password's length.
                if (!masked)
                    put(kMask, kMaskLength);
                masked = true;
                ++i;
                continue;
            }
            put(text + i++, 1);
        }
    }
    return o;
}

void copyText(char *field, size_t size, const char *text, size_t length)
{
    // Cuts the text to fit and always terminates it. size must be at least 1, and the source needs
    // no terminator.
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

/* [schema "."] table, at the size it needs (vqlaloe), after `head`;
** `tail` follows.  Null when memory is short. */
char *tableStatement(ClientContext *ctx, const char *head, const char *tail, uint32_t *length)
{
    size_t schema = strnlen(ctx->errorLogSchema, sizeof ctx->errorLogSchema);
    size_t table = strnlen(ctx->errorLogTable, sizeof ctx->errorLogTable);
    size_t h = std::strlen(head), t = std::strlen(tail);
    // The two single bytes are for the dot and the terminator; without a schema the dot's byte is
    // just spare. The names go in as stored, so a quoted name has to be stored with its quotes.
    size_t size = h + schema + 1 + table + t + 1;
    auto *text = static_cast<char *>(vqlaloe(ctx, size));
    if (text == nullptr)
        return nullptr;
    int n = schema > 0 ? std::snprintf(text, size, "%s%s.%s%s", head, ctx->errorLogSchema, ctx->errorLogTable, tail)
                       : std::snprintf(text, size, "%s%s%s", head, ctx->errorLogTable, tail);
    *length = n > 0 ? static_cast<uint32_t>(n) : 0;
    return text;
}

/* The five values of an entry, bound by name; an empty one is NULL. */
struct EntryBinds {
    // The struct holds pointers only, and the server call gets the addresses of the values and
    // indicators. It and the texts behind it must therefore live until the INSERT has run;
    // traceError keeps them until runQuietly returns.
    const char *names[5];
    const char *values[5];
    uint32_t lengths[5];
    int16_t indicators[5];
};

int bindEntry(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *e = static_cast<EntryBinds *>(argument);
    for (int i = 0; i < 5; ++i) {
        // An indicator of -1 sends NULL, whatever the value pointer holds.
        e->indicators[i] = e->lengths[i] == 0 ? -1 : 0;
        ZDXBind *bind = nullptr;
        CallRequest r{};
        r.opcode = ZOP_BIND_BY_NAME2;
        r.args.bindByName2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                              &bind,
                              static_cast<ZDXError *>(ctx->handles->error),
                              e->names[i],
                              static_cast<int32_t>(std::strlen(e->names[i])),
                              const_cast<char *>(e->values[i]),
                              static_cast<int64_t>(e->lengths[i]),
                              ZDX_EXT_VARCHAR2,
                              &e->indicators[i],
                              nullptr,
                              nullptr,
                              0,
                              nullptr,
                              0};
        int32_t status = vqlzdx(ctx, &r);
        if (status != ZDX_SUCCESS) {
            vqlpoezdxerr(ctx, statement, ctx->handles->error, ZDX_HTYPE_ERROR, status);
            return 0;
        }
    }
    return 1;
}

/* Runs an internal statement of the log with its errors kept out of it. */
int runQuietly(ClientContext *ctx, const char *text, uint32_t length, StatementCallback bind, void *argument)
{
    // The earlier value is saved and put back instead of being cleared, because traceError gets
    // here with suppression already on and needs it to stay on.
    uint32_t suppressed = ctx->errorLogSuppressed;
    ctx->errorLogSuppressed = 1;
    int ok = vqlsstu(ctx, text, length, STATEMENT_INTERNAL, bind, argument);
    ctx->errorLogSuppressed = suppressed;
    return ok;
}

/* The reset that ends a failed SET ERRORLOGGING with a message. */
int resetWith(ClientContext *ctx, uint32_t message, const char *argument = nullptr)
{
    // The defaults are set first, so logging is already off when the message is issued. The result
    // is 0 so that callers can return it directly.
    vqlelgSetDefaultProperties(ctx);
    if (argument != nullptr)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, message, 1, argument);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, message, 0);
    return 0;
}

// The values count from 1 in the order of kWords, and vqlelgset switches on them; a word added to
// one must be added at the same place in the other.
enum : int { ELGW_OFF = 1, ELGW_ON, ELGW_TABLE, ELGW_FILE, ELGW_IDENTIFIER, ELGW_TRUNCATE };
constexpr KeywordEntry kWords[] = {{"off", 0},    {"on", 0},         {"table", 5}, {"file", 4},
                                   {"identifier", 5}, {"truncate", 4}, {nullptr, 0}};

/* TABLE [schema.]table; 1, or 0 after a message. */
int tableOption(ClientContext *ctx, const char **position)
{
    // Reads one or two name parts, stores them, and then checks that the object exists. The early
    // exits differ: a missing name leaves the properties alone, while a bad name or an unknown
    // object resets them and turns logging off.
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1511, 0);
        return 0;
    }
    char *token = nullptr;
    uint32_t tokenLength = 0;
    vqltkn3(ctx, rest, &token, &tokenLength, 0);
    if (token == nullptr)
        return resetWith(ctx, 1509);
    *position = rest + tokenLength;
    // Room for a part of 4999 bytes, the two quotes put back around it, and the terminator.
    char parts[2][kTextLimit + 3];
    uint32_t offset = 0;
    int count = 0;
    int result = 1;
    while (result > 0) {
        char component[kTextLimit + 1];
        uint32_t size = sizeof component;
        int seen = 0, isQuoted = 0;
        result = vqlnsym(ctx, component, &size, token, offset, &isQuoted, &seen);
        // A third part is refused here, when count is already 2 and before it could be written
        // past parts. In a.b the first call returns the step to b and the second returns 0, which
        // ends the loop with count at 2.
        if (result < 0 || size == 0 || count == 2) {
            result = -1;
            break;
        }
        // vqlnsym reports separately that a part was quoted, so the quotes are added again; the
        // part is later placed in the statement text as it stands.
        std::snprintf(parts[count], sizeof parts[count], isQuoted ? "\"%s\"" : "%s", component);
        ++count;
        offset += static_cast<uint32_t>(result);
    }
    vqlfre(ctx, token);
    if (result != 0 || count < 1)
        return resetWith(ctx, 1509);
    const char *schema = count == 2 ? parts[0] : nullptr;
    const char *table = parts[count - 1];
    // The quotes count towards kTextLimit, so a quoted part of more than 4997 bytes is refused by
    // the setter and ends in message 1512.
    if (schema != nullptr &&
        !vqlelgSetUpdatedProperties(ctx, ELG_SCHEMA, schema, static_cast<uint32_t>(std::strlen(schema)))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1512, 1, schema);
        return 0;
    }
    if (!vqlelgSetUpdatedProperties(ctx, ELG_TABLE, table, static_cast<uint32_t>(std::strlen(table)))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1512, 1, table);
        return 0;
    }
    // Checked after storing, since the test is made on the properties themselves. A failure resets
    // them, so the rejected name is not kept.
    if (!vqlelgCheckObjectForExistance(ctx, ctx->errorLogSchema, ctx->errorLogTable))
        return resetWith(ctx, 1507);
    return 1;
}

/* IDENTIFIER text; 1, or 0 after a message. */
int identifierOption(ClientContext *ctx, const char **position)
{
    const char *rest = vqlwsk(ctx, *position);
    if (*rest == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1509, 0);
        return 0;
    }
    char value[kTextLimit + 1];
    int ok = 0;
    const char *after = vqlstr(ctx, value, sizeof value, rest, &ok);
    if (!ok)
        return 0;
    // The value must be followed by a blank or the end of the text; characters stuck to its end
    // are shown in message 1516 and logging is reset.
    if (*after != '\0' && !blank(*after))
        return resetWith(ctx, 1516, after);
    // An empty value has length 0, which the setter does not accept, so it ends in message 1515.
    if (!vqlelgSetUpdatedProperties(ctx, ELG_IDENTIFIER, value, static_cast<uint32_t>(std::strlen(value)))) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1515, 1, rest);
        return 0;
    }
    *position = after;
    return 1;
}

} // namespace

// Turns logging off as well as restoring the names. It also clears errorLogSuppressed, which
// vqlelgTraceError has to allow for on its way out.
void vqlelgSetDefaultProperties(ClientContext *ctx)
{
    ctx->errorLogState = 0;
    ctx->errorLogSuppressed = 0;
    ctx->errorLogSchema[0] = '\0';
    copyText(ctx->errorLogTable, sizeof ctx->errorLogTable, kDefaultTable, sizeof kDefaultTable - 1);
    // A negative depth means that no script frame is active, and the array must not be indexed
    // with it.
    const char *script = ctx->scriptDepth >= 0 ? ctx->inputFrames[ctx->scriptDepth].scriptName : nullptr;
    if (script != nullptr)
        copyText(ctx->errorLogScript, sizeof ctx->errorLogScript, script, std::strlen(script));
    else
        ctx->errorLogScript[0] = '\0';
    ctx->errorLogIdentifier[0] = '\0';
}

int vqlelgSetVarListParamenetrs(ClientContext *ctx, const char *text, uint32_t length, int kind)
{
    char *field = kind == ELG_SCHEMA ? ctx->errorLogSchema
                  : kind == ELG_TABLE ? ctx->errorLogTable
                  : kind == ELG_IDENTIFIER ? ctx->errorLogIdentifier
                                           : nullptr;
    // This is the sole length test before the copy. A length of 0 counts as misuse too, so a
    // property cannot be emptied through this function.
    if (text == nullptr || length < 1 || length > kTextLimit || field == nullptr) {
        vqlieri(ctx, 2701, 1, 0);
        return 0;
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
    return 1;
}

int vqlelgSetUpdatedProperties(ClientContext *ctx, int kind, const char *text, uint32_t length)
{
    if (kind == ELG_TRUNCATE)
        return vqlelgClearErrorLoggingTable(ctx);
    // Relies on the schema, table and identifier kinds being consecutive values, with ELG_TRUNCATE
    // outside them.
    if (kind >= ELG_SCHEMA && kind <= ELG_IDENTIFIER)
        return vqlelgSetVarListParamenetrs(ctx, text, length, kind);
    vqlieri(ctx, 2701, 1, 0);
    return 0;
}

int vqlelgClearErrorLoggingTable(ClientContext *ctx)
{
    uint32_t length = 0;
    // Uses the schema and table held in the context at this moment, so a TABLE option has to be
    // processed before a TRUNCATE meant for it.
    char *text = tableStatement(ctx, kDeleteHead, "", &length);
    if (text == nullptr) {
        vqlieri(ctx, 2701, 1, 0);
        return 0;
    }
    int ok = runQuietly(ctx, text, length, nullptr, nullptr);
    vqlfre(ctx, text);
    return ok;
}

int vqlelgCheckObjectForExistance(ClientContext *ctx, const char *schema, const char *table)
{
    if (table == nullptr) {
        vqlieri(ctx, 2701, 1, 0);
        return 0;
    }
    // A null or empty schema leaves the name unqualified, to be resolved as the current user would
    // see it.
    size_t s = schema != nullptr ? std::strlen(schema) : 0, t = std::strlen(table);
    auto *name = static_cast<char *>(vqlaloe(ctx, s + 1 + t + 1));
    if (name == nullptr)
        return 0;
    if (s > 0)
        std::snprintf(name, s + t + 2, "%s.%s", schema, table);
    else
        std::snprintf(name, t + 1, "%s", table);
    void *handle = nullptr;
    CallRequest r{};
    r.opcode = ZOP_HANDLE_ALLOC;
    r.args.handleAlloc = {ctx->handles->environment, &handle, ZDX_HTYPE_DESCRIBE, 0, nullptr};
    if (vqlzdx(ctx, &r) != ZDX_SUCCESS) {
        vqlfre(ctx, name);
        vqlieri(ctx, 2702, 0, 0);
        return 0;
    }
    auto *err = static_cast<ZDXError *>(ctx->handles->error);
    uint8_t flag = 0;
    r = {};
    r.opcode = ZOP_ATTR_SET;
    r.args.attrSet = {handle, ZDX_HTYPE_DESCRIBE, &flag, 0, ZDX_ATTR_DESC_PUBLIC, err};
    int found = vqlzdx(ctx, &r) == ZDX_SUCCESS;
    if (found) {
        r = {};
        r.opcode = ZOP_DESCRIBE_ANY;
        // The object type is left unknown, so success means that the name resolves to something,
        // not that it is a table with the right columns. A describe that fails for another reason
        // also counts as not found.
        r.args.describeAny = {static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), err, name,
                              static_cast<uint32_t>(std::strlen(name)), ZDX_OTYPE_NAME, 1, ZDX_PTYPE_UNK,
                              static_cast<ZDXDescribe *>(handle)};
        found = vqlzdx(ctx, &r) == ZDX_SUCCESS;
    }
    // Reached whether or not the object was found, so the describe handle is released on both
    // paths. A failed release is reported but does not change the answer.
    r = {};
    r.opcode = ZOP_HANDLE_FREE;
    r.args.handleFree = {handle, ZDX_HTYPE_DESCRIBE};
    if (vqlzdx(ctx, &r) != ZDX_SUCCESS)
        vqlieri(ctx, 2703, 0, 0);
    vqlfre(ctx, name);
    return found;
}

// On logged = 1 the caller owns *out and must free it with vqlfre. An empty statement, a CONNECT
// and a lack of memory all give logged = 0 and a null *out.
uint32_t vqlelgstmt(ClientContext *ctx, const char *statement, uint32_t length, char **out, int *logged)
{
    *logged = 0;
    *out = nullptr;
    if (statement == nullptr || length == 0)
        return 0;
    uint32_t first = afterComments(statement, length);
    if (startsWith(statement, length, first, "conn"))
        return 0;
    const bool copy = wordAt(statement, length, first, "copy");
    uint32_t n = copy ? maskCopyLogons(statement, length, nullptr) : length;
    // Widened to 64 bits before adding 1, so a length of 4294967295 does not wrap to an allocation
    // of 0 bytes.
    auto *kept = static_cast<char *>(vqlaloe(ctx, uint64_t{n} + 1));
    if (kept == nullptr)
        return 0;
    if (copy)
        maskCopyLogons(statement, length, kept);
    else
        std::memcpy(kept, statement, length);
    // The search runs on the masked copy, because masking moves the offsets. A statement that
    // begins with IDENTIFIED is cut to length 0 and still counts as logged.
    n = identifiedAt(kept, n);
    kept[n] = '\0';
    *out = kept;
    *logged = 1;
    return n;
}

void vqlelgkeep(ClientContext *ctx, const char *statement, uint32_t length)
{
    if (!ctx->errorLogState || ctx->errorLogSuppressed || statement == nullptr)
        return;
    char *kept = nullptr;
    int logged = 0;
    vqlelgstmt(ctx, statement, length, &kept, &logged);
    if (!logged)
        return;
    // The old copy is freed only once a new one is in hand; a CONNECT or a lack of memory leaves
    // the previous statement in place.
    vqlfre(ctx, ctx->errorStatementCopy);
    ctx->errorStatementCopy = kept;
}

namespace {

int traceError(ClientContext *ctx, const char *message, uint32_t messageLength, const char *statement,
               uint32_t statementLength);

} // namespace

int vqlelgTraceError(ClientContext *ctx, const char *message, uint32_t messageLength, const char *statement,
                     uint32_t statementLength)
{
    /* Nothing this prints (its own internal errors, the server's refusal of
    ** the INSERT, the message that logging ended) goes to the log again. */
    uint32_t suppressed = ctx->errorLogSuppressed;
    ctx->errorLogSuppressed = 1;
    int result = traceError(ctx, message, messageLength, statement, statementLength);
    // If logging was ended inside traceError, the defaults have already cleared the suppression,
    // and putting back an older value would undo that. The saved value is restored just while
    // logging is still on.
    if (ctx->errorLogState)
        ctx->errorLogSuppressed = suppressed;
    return result;
}

namespace {

int traceError(ClientContext *ctx, const char *message, uint32_t messageLength, const char *statement,
               uint32_t statementLength)
{
    if (message == nullptr || statement == nullptr || messageLength == 0 || statementLength == 0) {
        vqlieri(ctx, 2701, 1, 0);
        return 0;
    }
    int logged = 0;
    char *kept = nullptr;
    uint32_t keptLength = vqlelgstmt(ctx, statement, statementLength, &kept, &logged);
    // A CONNECT left out on purpose is success; otherwise no copy could be made, and the result is
    // 0.
    if (!logged)
        return afterCommentsIsConnect(statement, statementLength) ? 1 : 0;
    // Refreshed for each entry, since another script may be running than when SET ERRORLOGGING was
    // given. Outside a named script the last name stays.
    if (ctx->scriptDepth >= 0 && ctx->inputFrames[ctx->scriptDepth].scriptName != nullptr) {
        const char *script = ctx->inputFrames[ctx->scriptDepth].scriptName;
        copyText(ctx->errorLogScript, sizeof ctx->errorLogScript, script, std::strlen(script));
    }
    EntryBinds binds{};
    const char *names[5] = {":VQLELG_USER", ":VQLELG_SCRT", ":VQLELG_IDEN", ":VQLELG_ERROR", ":VQLELG_STMT"};
    const char *values[5] = {ctx->set.userVariableText, ctx->errorLogScript, ctx->errorLogIdentifier, message, kept};
    uint32_t lengths[5] = {static_cast<uint32_t>(strnlen(ctx->set.userVariableText, sizeof ctx->set.userVariableText)),
                           static_cast<uint32_t>(strnlen(ctx->errorLogScript, sizeof ctx->errorLogScript)),
                           static_cast<uint32_t>(strnlen(ctx->errorLogIdentifier, sizeof ctx->errorLogIdentifier)),
                           messageLength, keptLength};
    for (int i = 0; i < 5; ++i) {
        binds.names[i] = names[i];
        binds.values[i] = values[i];
        binds.lengths[i] = lengths[i];
    }
    uint32_t length = 0;
    char *insert = tableStatement(ctx, kInsertHead, kInsertTail, &length);
    int ok = insert != nullptr && runQuietly(ctx, insert, length, bindEntry, &binds);
    // Freed after the run and not before, since the fifth value bound points into kept.
    vqlfre(ctx, insert);
    vqlfre(ctx, kept);
    if (ok)
        return 1;
    // Copied first because the defaults are about to overwrite the names that the message has to
    // show.
    char schema[sizeof ctx->errorLogSchema], table[sizeof ctx->errorLogTable];
    copyText(schema, sizeof schema, ctx->errorLogSchema, strnlen(ctx->errorLogSchema, sizeof ctx->errorLogSchema));
    copyText(table, sizeof table, ctx->errorLogTable, strnlen(ctx->errorLogTable, sizeof ctx->errorLogTable));
    vqlelgSetDefaultProperties(ctx);
    // Message 1518 takes the table before the schema, and 1519 the other way round.
    if (ctx->sqlcode == kTableMissing)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1518, 2, table, schema);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1519, 2, schema, table);
    return 0;
}

} // namespace

// Expects the caller to have stored the new ON or OFF in errorLogState already and to pass the old
// value as previous. *position is moved to where reading stopped, which on the error paths with
// further words is the end of the text.
int vqlelgset(ClientContext *ctx, const char **position, uint32_t previous)
{
    const char *rest = vqlwsk(ctx, *position);
    if (!vqlsesconnected(ctx->session)) {
        vqlelgSetDefaultProperties(ctx);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        *position = rest + std::strlen(rest);
        return 1;
    }
    if (*rest == '\0') {
        // OFF with nothing after it: the properties go back to their defaults, so a later ON
        // starts with the default table.
        if (ctx->errorLogState == 0) {
            vqlelgSetDefaultProperties(ctx);
            return 1;
        }
        // ON with nothing after it. The table is created only when the describe does not find it,
        // and a failure of the create or the commit turns logging off again.
        if (vqlelgCheckObjectForExistance(ctx, ctx->errorLogSchema, ctx->errorLogTable))
            return 1;
        if (!runQuietly(ctx, kCreateTable, static_cast<uint32_t>(sizeof kCreateTable - 1), nullptr, nullptr) ||
            !runQuietly(ctx, kCommit, static_cast<uint32_t>(sizeof kCommit - 1), nullptr, nullptr))
            return resetWith(ctx, 1507);
        return 1;
    }
    // Options make sense only after ON; OFF followed by further words is refused with 1508.
    if (ctx->errorLogState == 0) {
        *position = rest + std::strlen(rest);
        return resetWith(ctx, 1508);
    }
    const char *p = rest;
    // Options take effect one by one as they are read, so TRUNCATE TABLE x empties the table named
    // before and then switches to x. A failure does not take back the options already carried out.
    while (*(p = vqlwsk(ctx, p)) != '\0') {
        uint32_t consumed = 0;
        int word = vqlkwd(ctx, p, kWords, &consumed);
        const char *after = p + consumed;
        switch (word) {
        case ELGW_TABLE:
            p = after;
            if (!tableOption(ctx, &p)) {
                // A state of 0 means that the option has already reset everything and ended
                // logging; putting previous back then would turn logging on again with default
                // names. In the milder failures the old state returns.
                if (ctx->errorLogState)
                    ctx->errorLogState = previous;
                *position = p + std::strlen(p);
                return 0;
            }
            break;
        case ELGW_IDENTIFIER:
            p = after;
            if (!identifierOption(ctx, &p)) {
                if (ctx->errorLogState)
                    ctx->errorLogState = previous;
                *position = p + std::strlen(p);
                return 0;
            }
            break;
        case ELGW_TRUNCATE:
            p = after;
            if (!vqlelgSetUpdatedProperties(ctx, ELG_TRUNCATE, nullptr, 0)) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1517, 0);
                // A failed TRUNCATE does not reset the properties, so the old state is put back
                // without a test.
                ctx->errorLogState = previous;
                *position = p + std::strlen(p);
                return 0;
            }
            break;
        case ELGW_OFF:
        case ELGW_ON:
        case ELGW_FILE: {
            // These words are known but have no place among the options. The word typed is shown
            // in the message, cut to KEYWORD_WORD_SIZE bytes, and logging is reset, yet the result
            // is 1, unlike that for an unknown word.
            const char *end = vqlwfi(ctx, p);
            char typed[KEYWORD_WORD_SIZE + 1];
            copyText(typed, sizeof typed, p, static_cast<size_t>(end - p));
            resetWith(ctx, 1510, typed);
            *position = p + std::strlen(p);
            return 1;
        }
        default:
            *position = p + std::strlen(p);
            return resetWith(ctx, 1509);
        }
    }
    *position = p;
    return 1;
}
