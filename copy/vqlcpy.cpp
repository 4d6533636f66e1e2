/*
** The COPY command:
**
**   COPY [FROM logon] [TO logon] {APPEND|CREATE|INSERT|REPLACE} table
**        [(column [, column]...)] USING query
**
** It reads the command with a token reader and a state machine of its own,
** takes the two logon texts (prompting, without echo, for a password left
** out), applies the web-edition and allowed-identifier rules, prints the
** settings that govern the copy, hands the request to the copy engine and
** prints the outcome.  A side left out is the current session.  Passwords
** never stay in a buffer of the command after the engine has logged on.
*/
#include <cstring>

#include "admin/vqladm.h"
#include "copy/vqlcpy.h"
#include "copy/vqlcpyeng.h"
#include "driver/vqldrvi.h"
#include "exec/vqlcon.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "platform/logon/logon.h"
#include "vqlctx.h"

namespace {

// Each state names what was read last and so fixes which tokens may come next.
enum class State : uint8_t { Start = 1, AfterFrom = 2, AfterTo = 3, AfterTable = 4, InList = 6, AfterList = 7, Done = 8 };

struct Keyword {
    const char *word;
    CopyToken token;
};

// The entry with the empty word is skipped by the lookup in vqlcpygtk, so an empty word matches no
// keyword.
constexpr Keyword kCopyKeywordTable[] = {
    {"TO", CopyToken::To},         {"FROM", CopyToken::From},       {"USING", CopyToken::Using},
    {"APPEND", CopyToken::Append}, {"REPLACE", CopyToken::Replace}, {"CREATE", CopyToken::Create},
    {"INSERT", CopyToken::Insert}, {"", CopyToken::Word},
};

// 128 bytes and the NUL. The token reader hands out a longer word in pieces, the rest as the next
// token.
constexpr uint32_t kWordSize = 129;
constexpr int kSideSource = 2;
constexpr int kSideDestination = 1;

// These characters end a word without a blank before them, so emp(ename,job) splits into its names
// and marks.
bool delimiter(char c)
{
    return c == '(' || c == ')' || c == ',';
}

bool isMode(CopyToken t)
{
    return t == CopyToken::Append || t == CopyToken::Create || t == CopyToken::Insert || t == CopyToken::Replace;
}

// INSERT takes the default branch. The caller asks isMode first, so no other token gets here.
uint8_t modeOf(CopyToken t)
{
    switch (t) {
    case CopyToken::Append: return COPY_APPEND;
    case CopyToken::Create: return COPY_CREATE;
    case CopyToken::Replace: return COPY_REPLACE;
    default: return COPY_INSERT;
    }
}

void wipe(char *text, size_t size)
{
    // Writing through a volatile pointer keeps the compiler from dropping the stores to a buffer
    // that is not read again.
    volatile char *p = text;
    for (size_t i = 0; i < size; ++i)
        p[i] = '\0';
}

/* Bytes of the character at p, never past the end of the text. */
uint32_t charBytes(ClientContext *ctx, const char *p)
{
    uint32_t n = vqlstrclen(vqlstrlang(ctx), p);
    // A length of 0 counts as one byte, since the token loop would otherwise stand still.
    return n == 0 ? 1 : n;
}

const char *hostName(uint32_t number)
{
    return number == 1 ? "HOST1" : number == 2 ? "HOST2" : "DEFAULT HOST";
}

void usage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 480, 0);
    for (uint32_t n = 481; n <= 486; ++n)
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, n, 0);
}

/* Everything one command holds, and its clean-up. */
struct Command {
    ClientContext *ctx;
    char work[COPY_WORK_SIZE] = {};
    char sourceUser[COPY_USER_SIZE] = {};
    char sourceIdentifier[COPY_IDENTIFIER_SIZE] = {};
    char destinationUser[COPY_USER_SIZE] = {};
    char destinationIdentifier[COPY_IDENTIFIER_SIZE] = {};
    char *tableName = nullptr;
    char *names[COPY_COLUMN_LIMIT] = {};
    // The column list and both endpoint records point into this object's own arrays, so they are
    // valid just as long as the object lives.
    CopyColumnList columns{0, names};
    CopyEndpointRecord source{sourceUser, sourceIdentifier, 0, 0, 0};
    CopyEndpointRecord destination{destinationUser, destinationIdentifier, 0, 0, 0};
    CopyRequestRecord request{};

    explicit Command(ClientContext *c) : ctx(c) {}
    // Runs on every return from vqlcpy once the command exists, so early error returns need no
    // clean-up of their own. It frees exactly the first columns.count names, which is why
    // readColumn raises the count only with a filled slot.
    ~Command()
    {
        for (uint32_t i = 0; i < columns.count; ++i)
            vqlfre(ctx, names[i]);
        vqlfre(ctx, tableName);
        wipe(work, sizeof work);
        wipe(sourceUser, sizeof sourceUser);
        wipe(destinationUser, sizeof destinationUser);
    }
    // A copy would hold the same table and column name pointers and free them a second time, and
    // its records would point into the other object's buffers.
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;
};

/* Reads one side's logon after FROM or TO: true when the command goes on. */
bool readLogon(Command &c, const char *&p, CopyEndpointRecord &side, int whichSide)
{
    ClientContext *ctx = c.ctx;
    bool isSource = whichSide == kSideSource;
    p = vqlcpydbn(ctx, p, c.work, sizeof c.work);
    // A text starting with '$' names a host session instead of a logon: $HOST1 sets isHost to 1
    // and hostNumber to 1. The comparison is exact because vqlcpydbn leaves the case alone, so
    // $host1 is refused with message 533.
    if (c.work[0] == '$') {
        static constexpr const char *kHosts[] = {"HOST0", "HOST1", "HOST2"};
        for (uint32_t n = 0; n < 3; ++n) {
            if (std::strcmp(c.work + 1, kHosts[n]) == 0) {
                side.isHost = 1;
                side.hostNumber = n;
                wipe(c.work, sizeof c.work);
                return true;
            }
        }
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 533, 0);
        return false;
    }
    int result = vqlcpyors(ctx, c.work, side.userPassword, COPY_USER_SIZE, side.connectIdentifier,
                           COPY_IDENTIFIER_SIZE, whichSide);
    // The length is taken before the wipe because message 756 or 757 reports it. The wipe comes
    // before the switch so that no return below leaves the password in the work buffer.
    auto length = static_cast<int>(std::strlen(c.work));
    wipe(c.work, sizeof c.work);
    switch (result) {
    case 0: break;
    case 1: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, isSource ? 754 : 755, 0); return false;
    case 2: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, isSource ? 758 : 759, 0); return false;
    case 3: vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, isSource ? 756 : 757, 2, length, 318); return false;
    // Whatever has no message of its own ends here, such as 4 for a failed allocation or prompt.
    default: vqlieri(ctx, 2520, 1, 1, static_cast<uint32_t>(result)); return false;
    }
    // vqlcpyors also returns 0 with both texts empty after an interrupt. Tested later, the
    // interrupt would be reported as a missing connect identifier.
    if (vqlsasinterrupted(ctx))
        return false;
    const char *identifier = side.connectIdentifier;
    // A logon must name its database here: scott/tiger alone parses but stops with 519 for the
    // source or 520 for the destination.
    if (identifier[0] == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, isSource ? 519 : 520, 0);
        return false;
    }
    if (ctx->webEdition && vqlconcidchk(ctx, identifier, static_cast<uint32_t>(std::strlen(identifier))) == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 931, 0);
        return false;
    }
    // The identifier is compared with the allowed ones only while such a list is held; without
    // one, this test passes.
    if (vqlconcilheld(ctx) && vqlconcil(ctx, identifier) == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 884, 1, identifier);
        return false;
    }
    return true;
}

/* Reads the table name: false (after the report) for a name that no
** statement can take. */
bool readTable(Command &c, const char *&p, size_t room)
{
    // Quotes are kept, so that cpyqtn can tell a quoted name from a bare one, which must be an
    // identifier.
    p = vqlcpypul(c.ctx, p, c.tableName, static_cast<uint32_t>(room), 1, 1);
    char quoted[COPY_FIXED_TEXT_SIZE];
    // A trial run whose result is thrown away. It stops a bad table name while the command is
    // still being read, before the engine is called.
    if (cpyqtn(c.tableName, quoted, sizeof quoted - 14) == 0) {
        vqlerrp(c.ctx, FACILITY_QU2, MSG_ERROR, 516, 2, "table", c.tableName);
        return false;
    }
    return true;
}

/* Reads one column name into the list: false when the command ends. */
bool readColumn(Command &c, const char *&p)
{
    ClientContext *ctx = c.ctx;
    // The quotes around a name are dropped here: "Name" is stored as Name with its case kept,
    // while a bare name is stored in upper case.
    p = vqlcpypul(ctx, p, c.work, sizeof c.work, 0, 1);
    // Tested before the name is stored, since names has exactly COPY_COLUMN_LIMIT slots: the
    // 1000th name goes into slot 999 and the next one is refused.
    if (c.columns.count >= COPY_COLUMN_LIMIT) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 515, 1, static_cast<int>(COPY_COLUMN_LIMIT));
        return false;
    }
    size_t n = std::strlen(c.work);
    /* A name longer than the engine keeps, or one holding a double quote
    ** (which no quoted name may hold), is not one a table can have. */
    if (n > COPY_NAME_LIMIT || std::strchr(c.work, '"') != nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 516, 2, "column", c.work);
        return false;
    }
    // The work buffer is overwritten by the next name, so each name needs a copy of its own.
    auto *copy = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, c.work, n + 1);
    c.names[c.columns.count++] = copy;
    return true;
}

/* The query: the rest of the text after its blanks. */
const char *queryAfter(ClientContext *ctx, const char *p)
{
    // The result points into the command text and is no copy, so that text must outlive the engine
    // call and the error report.
    return vqlwsk(ctx, p);
}

void reportDatabaseError(Command &c, const char *query)
{
    ClientContext *ctx = c.ctx;
    const CopyErrorRecord &e = c.request.error;
    HandleSet *h = ctx->handles;
    char own[COPY_ERROR_TEXT_SIZE];
    // The recorded text is cut to at most sizeof own - 2 bytes, which leaves room for the NUL
    // written at ownLength.
    uint32_t ownLength = e.textLength < sizeof own ? e.textLength : sizeof own - 1;
    if (ownLength == sizeof own - 1)
        ownLength = sizeof own - 2;
    if (e.text != nullptr)
        std::memcpy(own, e.text, ownLength);
    own[ownLength] = '\0';

    // The longer text is optional: when this allocation fails, the report goes on with the
    // recorded short text.
    auto *full = static_cast<char *>(vqlaloe(ctx, 1024));
    const char *text = own;
    if (full != nullptr) {
        uint32_t n = cpyyerr(ctx->copyEngine, full, 1024, h->environment, h->serviceContext, h->error);
        // The returned length is held to 1023 because it is used as an index for the NUL.
        if (n >= 1024)
            n = 1023;
        full[n] = '\0';
        /* The runtime's last error is the recorded one only when it begins
        ** with the recorded short text; an error the engine found itself has
        ** no longer form. */
        if (n > 0 && std::strncmp(full, own, ownLength) == 0)
            text = full;
    }
    // With a position, the query is shown from the point of the error, at most 256 bytes of it,
    // followed by message 501. Without one, just the error text is printed.
    if (e.position != -1) {
        size_t queryLength = std::strlen(query);
        // An offset beyond the query is pulled back to its NUL: position 500 in a query of 40
        // bytes gives 40 and prints an empty piece instead of reading past the end.
        size_t at = static_cast<size_t>(e.position) < queryLength ? static_cast<size_t>(e.position) : queryLength;
        vqlfmtp(ctx, CHANNEL_ERROR, "\nQU2-0502: %.256s\n", 1, query + at);
        vqlfmtp(ctx, CHANNEL_ERROR, "QU2-0503: *\n", 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 501, 1, text);
    } else {
        ctx->errorLine = -1;
        if (ctx->set.trimSpool)
            ctx->printedLength = 3;
        vqlfmt(ctx, CHANNEL_OUTPUT, "\n");
        /* The error log keeps the command, its passwords masked, with the text. */
        if (ctx->scratch.base != nullptr)
            vqlelgkeep(ctx, ctx->scratch.base, static_cast<uint32_t>(std::strlen(ctx->scratch.base)));
        vqlpoe2(ctx, text);
    }
    // text may point into this block, so it is released only after the last use of text.
    vqlfre(ctx, full);
}

/* Only the user name of a logon text stays for the report. */
void keepUserOnly(char *userPassword)
{
    // The cut is at the first slash: scott/tiger becomes scott, and a text that starts with a
    // slash becomes empty. The wiped bytes are NULs, so the first of them also ends the string.
    char *slash = std::strchr(userPassword, '/');
    if (slash != nullptr)
        wipe(slash, std::strlen(slash));
}

void reportSuccess(Command &c)
{
    ClientContext *ctx = c.ctx;
    const CopyRequestRecord &r = c.request;
    // Both cuts must come before the messages below, which print these buffers and would otherwise
    // show the passwords.
    keepUserOnly(c.sourceUser);
    keepUserOnly(c.destinationUser);
    // The two flags are independent bits. With flags 3 both messages appear, the drop before the
    // creation.
    if (r.flags & 2)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 527, 1, c.tableName);
    if (r.flags & 1)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 528, 1, c.tableName);
    // A host side has no user or connect identifier to print, so its messages carry the name from
    // hostName instead.
    if (c.source.isHost)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 534, 2, static_cast<long>(r.rowsSelected), hostName(c.source.hostNumber));
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 510, 3, static_cast<long>(r.rowsSelected), c.sourceUser,
                c.sourceIdentifier);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 511, 2, static_cast<long>(r.rowsInserted), c.tableName);
    if (c.destination.isHost)
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 535, 3, static_cast<long>(r.rowsCommitted), c.tableName,
                hostName(c.destination.hostNumber));
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 512, 4, static_cast<long>(r.rowsCommitted), c.tableName,
                c.destinationUser, c.destinationIdentifier);
}

void reportSettings(ClientContext *ctx)
{
    // Nothing is printed when feedback is 0. Otherwise the commit setting picks its line: 0 gives
    // message 522, 1 gives 523, and a larger value such as 5 gives 524 with that number.
    const SetOptionWords &s = ctx->set;
    if (s.feedback == 0)
        return;
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 521, 2, static_cast<int>(s.arraySize), static_cast<int>(s.arraySize));
    if (s.copyCommit == 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 522, 0);
    else if (s.copyCommit == 1)
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 523, 1, 1);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 524, 2, static_cast<int>(s.copyCommit),
                static_cast<int>(s.copyCommit));
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 525, 2, static_cast<long>(s.longWidth),
            static_cast<long>(s.longWidth));
}

int runCopy(Command &c, const char *query)
{
    // Fills the request from the session's SET options, calls the engine and turns its outcome
    // into messages. The mode was already set while the command was read.
    ClientContext *ctx = c.ctx;
    if (ctx->copyEngine == nullptr) {
        vqlieri(ctx, 2521, 1, 0);
        return 0;
    }
    CopyRequestRecord &r = c.request;
    const SetOptionWords &s = ctx->set;
    r.arraySize = static_cast<uint16_t>(s.arraySize);
    r.copyCommit = static_cast<uint16_t>(s.copyCommit);
    r.commitCallback = cpyfbk;
    r.longSize = s.longWidth;
    r.columns = &c.columns;
    r.typeCheck = s.copyTypeCheck;
    r.lowValue = s.copyLowValue;
    // Printed ahead of the engine call, so the settings appear before the copy's outcome.
    reportSettings(ctx);
    // The language and the number option live in the shared engine record, not in the request, so
    // they are set anew before each copy.
    cpyglolang(ctx->copyEngine, ctx->nlsLanguage, ctx->nlsGlobal);
    ctx->copyEngine->numberToFloat = s.copyNumberToFloat;
    HandleSet *h = ctx->handles;
    int rc = cpytbl(ctx->copyEngine, &c.source, &c.destination, c.tableName, query, &r, h->environment,
                    h->serviceContext, h->error);
    if (rc != 0) {
        // An error of the engine's own is printed with its number and text, where a null text
        // becomes an empty one for the message. Other kinds go to reportDatabaseError, which needs
        // the query to show the place of the error.
        if (r.error.kind == COPY_ERROR_CPY)
            vqlerrp(ctx, FACILITY_QU2, MSG_REPORT, 504, 2, static_cast<int>(r.error.number),
                    r.error.text != nullptr ? r.error.text : "");
        else
            reportDatabaseError(c, query);
        return 0;
    }
    reportSuccess(c);
    return 1;
}

} // namespace

// Takes one token and returns the position after it. At the end of the text the position does not
// move, so a further call gives End again. The three delimiters are tokens by themselves with an
// empty word.
const char *vqlcpygtk(ClientContext *ctx, const char *text, CopyToken *token, char *word, uint32_t size)
{
    const char *p = vqlwsk(ctx, text);
    word[0] = '\0';
    if (*p == '\0') {
        *token = CopyToken::End;
        return p;
    }
    if (*p == '(' || *p == ')' || *p == ',') {
        *token = *p == '(' ? CopyToken::Open : *p == ')' ? CopyToken::Close : CopyToken::Comma;
        return p + 1;
    }
    uint32_t n = 0;
    while (*p != '\0' && !vqlstrspace(ctx, *p) && !delimiter(*p)) {
        // Characters are copied whole: if the next one does not fit before the NUL, the word ends
        // there and a multibyte character is never split.
        uint32_t bytes = charBytes(ctx, p);
        if (n + bytes > size - 1)
            break;
        std::memcpy(word + n, p, bytes);
        n += bytes;
        p += bytes;
    }
    word[n] = '\0';
    // Upper case comes before the lookup, because the table's words are compared exactly and
    // "from" must match FROM.
    vqlcca(ctx, word, n, CASE_UPPER);
    *token = CopyToken::Word;
    for (const Keyword &k : kCopyKeywordTable) {
        if (k.word[0] != '\0' && std::strcmp(k.word, word) == 0) {
            *token = k.token;
            break;
        }
    }
    return p;
}

// Reads a logon text with its case unchanged, since a password may depend on it. Parentheses and
// commas do not end it, unlike in the token reader.
const char *vqlcpydbn(ClientContext *ctx, const char *text, char *buffer, uint32_t size)
{
    const char *p = vqlwsk(ctx, text);
    uint32_t n = 0;
    // Bytes that do not fit are dropped while the position still moves on, so the caller continues
    // after the whole text. The test keeps the last byte free for the NUL.
    auto put = [&](char c) {
        if (n + 1 < size)
            buffer[n++] = c;
    };
    // A text that opens with a quote runs to the next quote, and both quotes are left out.
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"')
            put(*p++);
        if (*p == '"')
            ++p;
        buffer[n] = '\0';
        return p;
    }
    // Here quotes are kept, and blanks between them do not end the text: scott/"a b"@db is read as
    // one piece.
    bool quoted = false;
    while (*p != '\0' && (quoted || !vqlstrspace(ctx, *p))) {
        if (*p == '"')
            quoted = !quoted;
        put(*p++);
    }
    buffer[n] = '\0';
    return p;
}

// Reads a table or column name without looking for keywords, so a table called TO can be named
// after APPEND.
const char *vqlcpypul(ClientContext *ctx, const char *text, char *out, uint32_t size, int keepQuotes, int upperCase)
{
    const char *p = vqlwsk(ctx, text);
    uint32_t n = 0;
    /* The name has no limit of its own; the buffer does. */
    auto put = [&](char c) {
        if (n + 1 < size)
            out[n++] = c;
    };
    // A name that opens with a quote ends at the closing one and returns before the upper-casing
    // below, so its case stays as typed.
    if (*p == '"') {
        if (keepQuotes)
            put('"');
        ++p;
        while (*p != '\0' && *p != '"')
            put(*p++);
        if (*p == '"') {
            if (keepQuotes)
                put('"');
            ++p;
        }
        out[n] = '\0';
        return p;
    }
    while (*p != '\0' && !vqlstrspace(ctx, *p) && !delimiter(*p)) {
        // Inside a bare name a quoted part may hold blanks and delimiters, as in scott."a b". Its
        // quotes are copied whatever keepQuotes says, and readColumn then refuses such a name for
        // a column.
        if (*p == '"') {
            put(*p++);
            while (*p != '\0' && *p != '"')
                put(*p++);
            if (*p == '"')
                put(*p++);
            continue;
        }
        put(*p++);
    }
    out[n] = '\0';
    if (upperCase)
        vqlcca(ctx, out, n, CASE_UPPER);
    return p;
}

// Works in five steps: split the text, ask for a missing password, look for an interrupt, join
// user and password, copy the identifier. From scott/tiger@db come "scott/tiger" and "db". A
// result of 0 does not promise filled outputs: after an interrupt or the end of input both are
// empty, and the caller has to test for that.
int vqlcpyors(ClientContext *ctx, const char *connectText, char *userPassword, uint32_t userSize,
              char *identifier, uint32_t identifierSize, int side)
{
    /* 1. */
    userPassword[0] = '\0';
    identifier[0] = '\0';
    // Four buffers of 5000 bytes make 20000, taken from the heap rather than the stack. Each part
    // is as large as the whole work buffer, and the password part also receives the prompted
    // reply.
    struct Parts {
        char user[COPY_WORK_SIZE];
        char password[COPY_WORK_SIZE];
        char identifier[COPY_WORK_SIZE];
        char edition[COPY_WORK_SIZE];
    };
    auto *parts = static_cast<Parts *>(vqlaloe(ctx, sizeof(Parts)));
    if (parts == nullptr)
        return 4;
    std::memset(parts, 0, sizeof *parts);
    // Its destructor wipes the password before the block is freed, on each return below.
    struct Release {
        ClientContext *ctx;
        Parts *parts;
        ~Release()
        {
            wipe(parts->password, sizeof parts->password);
            vqlfre(ctx, parts);
        }
    } release{ctx, parts};
    int privilege = 0;
    zlogon::Status status =
        zlogon::logonParseSized(connectText, {parts->user, sizeof parts->user}, {parts->password, sizeof parts->password},
                                {parts->identifier, sizeof parts->identifier}, {parts->edition, sizeof parts->edition},
                                &privilege);
    if (status != zlogon::kOk)
        return 2;
    // Any privilege clause is refused, since the joined user/password text has no place for one.
    if (privilege != zlogon::kPrivNone)
        return 1;

    /* 2. */
    if (parts->password[0] == '\0' && parts->user[0] != '/') {
        // Reached only when the password is missing and the user is not "/", which logs on without
        // one. If no prompt text can be had, nothing is asked and the password stays empty.
        char *prompt = vqlerrg(ctx, FACILITY_QU2, side == kSideSource ? 760 : 761);
        if (prompt != nullptr) {
            uint32_t got = 0, inputStatus = 0;
            int failed = vqlinp(ctx, parts->password, sizeof parts->password, &got, prompt,
                                static_cast<uint32_t>(std::strlen(prompt)), INPUT_MODE_HIDDEN, nullptr, &inputStatus);
            vqlfre(ctx, prompt);
            if (failed) {
                wipe(parts->password, sizeof parts->password);
                // The end of input counts as done with empty outputs, which the caller reports as
                // a missing identifier unless an interrupt is pending. Other failures give 4.
                return inputStatus == INPUT_STATUS_END ? 0 : 4;
            }
            // Held below the buffer size because got is the index of the NUL and the start of the
            // trimming loop.
            if (got >= sizeof parts->password)
                got = sizeof parts->password - 1;
            parts->password[got] = '\0';
            /* The line feed of the reply is not part of the password. */
            while (got > 0 && (parts->password[got - 1] == '\n' || parts->password[got - 1] == '\r'))
                parts->password[--got] = '\0';
        }
    }

    /* 3. */
    if (vqlsasinterrupted(ctx))
        return 0;

    /* 4. */
    size_t userLength = std::strlen(parts->user);
    // A user that starts with a slash is passed on as it stands, without a second slash or a
    // password.
    if (parts->user[0] == '/') {
        if (userLength >= userSize)
            return 3;
        std::memcpy(userPassword, parts->user, userLength + 1);
    } else {
        size_t passwordLength = std::strlen(parts->password);
        // The slash and the NUL need room too: with userSize 258, user and password together may
        // have at most 256 bytes.
        if (userLength + 1 + passwordLength >= userSize)
            return 3;
        std::memcpy(userPassword, parts->user, userLength);
        userPassword[userLength] = '/';
        std::memcpy(userPassword + userLength + 1, parts->password, passwordLength + 1);
    }

    /* 5. */
    size_t identifierLength = std::strlen(parts->identifier);
    if (identifierLength > 0) {
        if (identifierLength >= identifierSize) {
            // The joined password is already in the caller's buffer by now, so it is cleared
            // before the failure is returned.
            wipe(userPassword, userSize);
            return 3;
        }
        std::memcpy(identifier, parts->identifier, identifierLength + 1);
    }
    return 0;
}

int vqlcpy(ClientContext *ctx, const char *text)
{
    // A null text is read as an empty one, whose first token is End, and so ends in the usage
    // messages.
    if (text == nullptr)
        text = "";
    Command c(ctx);
    size_t length = std::strlen(text);
    // The name buffer is as large as the whole command, so a name taken from it is not cut by its
    // size. For an empty text it stays null, which is harmless because the loop returns before
    // readTable.
    if (length > 0) {
        c.tableName = static_cast<char *>(vqlaloe(ctx, length + 1));
        if (c.tableName == nullptr)
            return 0;
        c.tableName[0] = '\0';
    }

    char word[kWordSize];
    const char *p = text;
    const char *query = nullptr;
    State state = State::Start;
    // Each round takes one token, and the branch may then let a reader move p over a logon or a
    // name. For FROM a/b@c APPEND emp (x, y) USING SELECT the states run Start, AfterFrom,
    // AfterTable, InList, InList, AfterList, Done.
    while (state != State::Done) {
        CopyToken t;
        p = vqlcpygtk(ctx, p, &t, word, sizeof word);
        switch (state) {
        case State::Start:
            if (t == CopyToken::From) {
                if (!readLogon(c, p, c.source, kSideSource))
                    return 0;
                state = State::AfterFrom;
            } else if (t == CopyToken::To) {
                // A command that starts with TO has no source logon, so the source becomes host 0,
                // the current session.
                c.source.isHost = 1;
                c.source.hostNumber = 0;
                if (!readLogon(c, p, c.destination, kSideDestination))
                    return 0;
                state = State::AfterTo;
            } else if (isMode(t)) {
                // At least one side must be named: a mode as the first word stops with message
                // 495.
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 495, 0);
                return 0;
            } else {
                usage(ctx);
                return 0;
            }
            break;
        case State::AfterFrom:
        case State::AfterTo:
            // FROM is accepted only as the first word, so this catches both a second FROM and a
            // FROM placed after TO.
            if (t == CopyToken::From) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 496, 0);
                return 0;
            }
            if (t == CopyToken::To) {
                if (state == State::AfterTo) {
                    vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 497, 0);
                    return 0;
                }
                if (!readLogon(c, p, c.destination, kSideDestination))
                    return 0;
                state = State::AfterTo;
            } else if (isMode(t)) {
                // FROM without TO copies into the current session. After TO the destination is
                // already filled and must not be overwritten.
                if (state == State::AfterFrom) {
                    c.destination.isHost = 1;
                    c.destination.hostNumber = 0;
                }
                c.request.mode = modeOf(t);
                if (!readTable(c, p, length + 1))
                    return 0;
                state = State::AfterTable;
            } else {
                usage(ctx);
                return 0;
            }
            break;
        case State::AfterTable:
            if (t == CopyToken::Using) {
                // The query is taken as raw text and not as tokens, so its parentheses, commas and
                // case reach the engine unchanged.
                query = queryAfter(ctx, p);
                state = State::Done;
            } else if (t == CopyToken::Open) {
                // The name after the parenthesis, or after a comma, is read at once by readColumn.
                // In the list state the next token therefore has to be a comma or the closing
                // parenthesis.
                if (!readColumn(c, p))
                    return 0;
                state = State::InList;
            } else {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 498, 0);
                return 0;
            }
            break;
        case State::InList:
            if (t == CopyToken::Close) {
                state = State::AfterList;
            } else if (t == CopyToken::Comma) {
                if (!readColumn(c, p))
                    return 0;
            } else {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 517, 0);
                return 0;
            }
            break;
        case State::AfterList:
            // Once the list is closed only USING may follow; a second list or the end of the text
            // stops with message 518.
            if (t != CopyToken::Using) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 518, 0);
                return 0;
            }
            query = queryAfter(ctx, p);
            state = State::Done;
            break;
        case State::Done: break;
        }
    }
    return runCopy(c, query);
}
