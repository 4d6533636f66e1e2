/*
** Reading substitution variables by name: the table's variables, with the
** dynamic _DATE refreshed on the way out, and the read-only SQL.option
** pseudo-variables that show SET options as variables.  The pseudo-variable
** record is refilled at every lookup and points at the settings' own
** storage, so a caller uses it at once; the one value it owns is the number
** form of an integer option.
*/
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/number/number.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "report/vqlrpt.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

// Each kind selects one way of turning a setting into a value in vqlguv's switch. Kinds such as
// onOff, caseWord and integer go through the option descriptor and numericField, while wrap,
// pause, lno and the buffers read their context fields directly.
enum class Pseudo : uint8_t {
    onOff, caseWord, showMode, wrap, pause, text, user, character, integer, lineSize, lno, autocommit, ttitle,
    sqlBuffer, commandBuffer,
};

// Pairs an option with its reading. An option needs both a row here and SETFLAG_VARIABLE in its
// descriptor; with either one lacking, vqlguv returns 0.
struct PseudoRow {
    uint32_t identifier;
    Pseudo kind;
};

constexpr PseudoRow kPseudoRows[] = {
    {SETOPT_AUTOCOMMIT, Pseudo::autocommit},
    {SETOPT_AUTORECOVERY, Pseudo::onOff}, {SETOPT_DOCUMENT, Pseudo::onOff}, {SETOPT_ECHO, Pseudo::onOff},
    {SETOPT_EMBEDDED, Pseudo::onOff}, {SETOPT_FLUSH, Pseudo::onOff}, {SETOPT_HEADING, Pseudo::onOff},
    {SETOPT_SCAN, Pseudo::onOff}, {SETOPT_SPOOL, Pseudo::onOff}, {SETOPT_SQLNUMBER, Pseudo::onOff},
    {SETOPT_TAB, Pseudo::onOff}, {SETOPT_TERMOUT, Pseudo::onOff}, {SETOPT_TIME, Pseudo::onOff},
    {SETOPT_TIMING, Pseudo::onOff}, {SETOPT_TRIMOUT, Pseudo::onOff}, {SETOPT_VERIFY, Pseudo::onOff},
    {SETOPT_TTITLE, Pseudo::ttitle},
    {SETOPT_CASE, Pseudo::caseWord}, {SETOPT_SQLCASE, Pseudo::caseWord},
    {SETOPT_SHOWMODE, Pseudo::showMode},
    {SETOPT_WRAP, Pseudo::wrap},
    {SETOPT_PAUSE, Pseudo::pause},
    {SETOPT_NULL, Pseudo::text}, {SETOPT_NUMFORMAT, Pseudo::text}, {SETOPT_SQLCONTINUE, Pseudo::text},
    {SETOPT_SQLPROMPT, Pseudo::text}, {SETOPT_SUFFIX, Pseudo::text},
    {SETOPT_USER, Pseudo::user},
    {SETOPT_CMDSEP, Pseudo::character}, {SETOPT_CONCAT, Pseudo::character}, {SETOPT_DEFINE, Pseudo::character},
    {SETOPT_ESCAPE, Pseudo::character}, {SETOPT_ESCCHAR, Pseudo::character},
    {SETOPT_HEADSEP, Pseudo::character}, {SETOPT_SQLPREFIX, Pseudo::character},
    {SETOPT_SQLTERMINATOR, Pseudo::character}, {SETOPT_TRIGGER, Pseudo::character},
    {SETOPT_UNDERLINE, Pseudo::character},
    {SETOPT_FEEDBACK, Pseudo::integer}, {SETOPT_LONG, Pseudo::integer}, {SETOPT_NEWPAGE, Pseudo::integer},
    {SETOPT_NUMWIDTH, Pseudo::integer}, {SETOPT_OSCODE, Pseudo::integer}, {SETOPT_PAGESIZE, Pseudo::integer},
    {SETOPT_PNO, Pseudo::integer}, {SETOPT_RELEASE, Pseudo::integer}, {SETOPT_SPACE, Pseudo::integer},
    {SETOPT_SQLCODE, Pseudo::integer},
    {SETOPT_LINESIZE, Pseudo::lineSize},
    {SETOPT_LNO, Pseudo::lno},
    {SETOPT_SQL, Pseudo::sqlBuffer},
    {SETOPT_COMMAND, Pseudo::commandBuffer},
};

// A value past the end of the list falls back to the first word, so a case setting of 7 with three
// words reads as MIXED instead of indexing beyond the array.
const char *pick(uint32_t value, const char *const *words, uint32_t count)
{
    return value < count ? words[value] : words[0];
}

/* The option's numeric word, whatever the width of its field. */
bool numericField(ClientContext *ctx, const SetOptionDescriptor &row, uint64_t &out)
{
    void *field = vqlssovar(ctx, row.identifier);
    if (field == nullptr)
        return false;
    // The field must be read at its declared width: taking a byte field as a 32-bit word would
    // pull in its neighbours. Other field kinds return false and leave out untouched.
    switch (row.fieldKind) {
    case SetFieldKind::word:
        out = *static_cast<uint32_t *>(field);
        return true;
    case SetFieldKind::word64:
        out = *static_cast<uint64_t *>(field);
        return true;
    case SetFieldKind::byte:
        out = *static_cast<uint8_t *>(field);
        return true;
    default:
        return false;
    }
}

// Null means that the option cannot be read as text. A text field is itself the characters, so its
// address is the result; a textPointer field holds their address, and an unset one gives an empty
// string, which keeps it distinct from failure.
const char *textField(ClientContext *ctx, const SetOptionDescriptor &row)
{
    void *field = vqlssovar(ctx, row.identifier);
    if (field == nullptr)
        return nullptr;
    if (row.fieldKind == SetFieldKind::text)
        return static_cast<const char *>(field);
    if (row.fieldKind == SetFieldKind::textPointer) {
        const char *text = *static_cast<char **>(field);
        return text != nullptr ? text : "";
    }
    return nullptr;
}

/* Holds the integer in the context's area that the out pointer can reach
** after the call; the pseudo text area is free for it while no character
** option is being read. */
void *integerOut(ClientContext *ctx, int32_t value)
{
    static_assert(sizeof ctx->pseudoText >= sizeof(int32_t), "an integer fits the pseudo area");
    // Copied as bytes because the area is a character buffer with no promised integer alignment;
    // vqlgsv copies it out the same way. The next integer or character option read overwrites it.
    std::memcpy(ctx->pseudoText, &value, sizeof value);
    return ctx->pseudoText;
}

} // namespace

int vqlguv(ClientContext *ctx, const char *name, int *kind, void **value)
{
    if (name == nullptr || strncasecmp(name, "sql.", 4) != 0)
        return 0;
    const char *rest = name + 4;
    uint32_t consumed = 0;
    int index = vqlssofind(ctx, rest, &consumed);
    // The index counts from 1, hence the index - 1 below. The option name must also use up the
    // whole word, so trailing characters after a valid option make the lookup fail.
    if (index <= 0 || rest[consumed] != '\0')
        return 0;
    const SetOptionDescriptor &row = vqlsso_opttab[index - 1];
    if ((row.flags & SETFLAG_VARIABLE) == 0)
        return 0;
    const PseudoRow *found = nullptr;
    for (const PseudoRow &p : kPseudoRows)
        if (p.identifier == row.identifier)
            found = &p;
    if (found == nullptr)
        return 0;

    // A word's position is the stored setting value: case 1 reads as UPPER and show mode 3 as
    // BOTH. Reordering a list would change what a setting reads as.
    static const char *const kCase[] = {"MIXED", "UPPER", "LOWER"};
    static const char *const kShow[] = {"OFF", "BEFORE", "AFTER", "BOTH"};
    static const char *const kCommit[] = {"OFF", "IMMEDIATE", "ALL", "CHANGE"};
    uint64_t word = 0;
    switch (found->kind) {
    case Pseudo::onOff:
        if (!numericField(ctx, row, word))
            return 0;
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(word != 0 ? "ON" : "OFF");
        return 1;
    case Pseudo::ttitle:
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(ctx->ttitle != nullptr && ctx->ttitle->titleOn ? "ON" : "OFF");
        return 1;
    case Pseudo::caseWord:
        if (!numericField(ctx, row, word))
            return 0;
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(pick(static_cast<uint32_t>(word), kCase, 3));
        return 1;
    case Pseudo::showMode:
        if (!numericField(ctx, row, word))
            return 0;
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(pick(static_cast<uint32_t>(word), kShow, 4));
        return 1;
    case Pseudo::autocommit:
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(pick(ctx->set.autocommit.mode, kCommit, 4));
        return 1;
    case Pseudo::wrap:
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(ctx->set.truncate != 0 ? "TRUNC" : "WRAP");
        return 1;
    // When pause is on, the variable shows the pause text itself and not the word ON.
    case Pseudo::pause:
        *kind = PSEUDO_TEXT;
        *value = ctx->set.pause.on ? ctx->set.pause.text : const_cast<char *>("OFF");
        return 1;
    case Pseudo::user:
        *kind = PSEUDO_TEXT;
        *value = ctx->set.userVariableText;
        return 1;
    case Pseudo::text: {
        const char *text = textField(ctx, row);
        if (text == nullptr)
            return 0;
        *kind = PSEUDO_TEXT;
        *value = const_cast<char *>(text);
        return 1;
    }
    case Pseudo::character:
        if (!numericField(ctx, row, word))
            return 0;
        *kind = PSEUDO_TEXT;
        // Only the low byte holds the character. Zero reads as OFF; any other value is given as
        // lower-case hex digits without a prefix, so a semicolon (0x3b) reads as 3b.
        if ((word & 0xff) == 0) {
            *value = const_cast<char *>("OFF");
            return 1;
        }
        std::snprintf(ctx->pseudoText, sizeof ctx->pseudoText, "%x", static_cast<unsigned>(word & 0xff));
        *value = ctx->pseudoText;
        return 1;
    case Pseudo::integer:
        if (!numericField(ctx, row, word))
            return 0;
        *kind = PSEUDO_INTEGER;
        *value = integerOut(ctx, static_cast<int32_t>(word));
        return 1;
    case Pseudo::lineSize: {
        const znls::Language &lang = vqlstrlang(ctx);
        // This read has a side effect: in a multibyte character set it recomputes the line buffer
        // size for the widest character, so 80 columns at 4 bytes each make 320. The value
        // returned is still the line size, 80.
        if (!znls::nlsIsSingleByte(lang))
            ctx->lineBufferSize = ctx->set.lineSize * static_cast<uint32_t>(znls::nlsCharsetMaxWidth(lang));
        *kind = PSEUDO_INTEGER;
        *value = integerOut(ctx, static_cast<int32_t>(ctx->set.lineSize));
        return 1;
    }
    case Pseudo::lno: {
        // Lines used so far on the page: a page size of 24 with 20 lines left gives 4. A page size
        // of 0 gives 0 without looking at linesLeft.
        int32_t lno = ctx->set.pageSize == 0 ? 0 : static_cast<int32_t>(ctx->set.pageSize) - ctx->linesLeft;
        *kind = PSEUDO_INTEGER;
        *value = integerOut(ctx, lno);
        return 1;
    }
    case Pseudo::sqlBuffer:
    case Pseudo::commandBuffer: {
        bool sql = found->kind == Pseudo::sqlBuffer;
        BufferValue *buffer = sql ? ctx->sqlBuffer : ctx->commandBuffer;
        // A buffer that does not exist makes the option unreadable. Otherwise the caller gets the
        // live BufferValue and not a copy, so it must not free it.
        if (buffer == nullptr)
            return 0;
        if (buffer == ctx->currentBuffer)
            vqldeb(ctx, buffer, sql ? "sql" : "command");
        *kind = PSEUDO_BUFFER;
        *value = buffer;
        return 1;
    }
    }
    return 0;
}

SubstitutionVariable *vqlgsv(ClientContext *ctx, const char *name)
{
    if (name == nullptr)
        return nullptr;
    char work[VARIABLE_NAME_LIMIT + 1];
    // Upper-casing works in place, so it is done on a local copy to leave the caller's text alone.
    // Names are cut at VARIABLE_NAME_LIMIT bytes, which leaves room for the NUL.
    size_t length = strnlen(name, VARIABLE_NAME_LIMIT);
    std::memcpy(work, name, length);
    work[length] = '\0';
    vqlcca(ctx, work, static_cast<uint32_t>(length), CASE_UPPER);
    if (strncasecmp(work, "SQL.", 4) != 0) {
        SubstitutionVariable *v = vqlfve(ctx, work);
        if (v != nullptr)
            vqlgsvd(ctx, v, 0);
        return v;
    }
    int kind = 0;
    void *value = nullptr;
    // Runs before the shared record is touched, so an unreadable option leaves the previous
    // contents in place.
    if (!vqlguv(ctx, work, &kind, &value))
        return nullptr;
    SubstitutionVariable *pseudo = ctx->pseudoVariable;
    if (pseudo == nullptr)
        return nullptr;
    // Only a number's block belongs to the record; text and buffer values point at storage owned
    // elsewhere and must not be freed. This has to come before the clearing below, which wipes
    // both the type and the pointer.
    if (pseudo->type == VAR_NUMBER)
        vqlfre(ctx, pseudo->value);
    // Zero is also VAR_CHAR, so if a number conversion or allocation below fails, the record is
    // left with no value and the next lookup does not free the old block again.
    std::memset(pseudo, 0, sizeof *pseudo);
    if (kind == PSEUDO_TEXT) {
        size_t n = std::strlen(static_cast<char *>(value));
        pseudo->type = VAR_CHAR;
        pseudo->value = static_cast<char *>(value);
        // The length field is a signed 16-bit number, so the count is capped at 32766; the pointer
        // still refers to the whole text.
        pseudo->length = static_cast<int16_t>(n > 0x7ffe ? 0x7ffe : n);
        pseudo->capacity = pseudo->length;
    } else if (kind == PSEUDO_INTEGER) {
        int32_t integer = 0;
        std::memcpy(&integer, value, sizeof integer);
        znum::Number number;
        uint8_t image[sizeof(znum::Number) + 1];
        size_t size = 0;
        // The image must fit the 22-byte block allocated next, so a larger one is refused before
        // anything is copied.
        if (znum::numFromInt(integer, number) != znum::Status::ok ||
            znum::numToImage(number, image, sizeof image, &size) != znum::Status::ok || size > 22)
            return nullptr;
        auto *bytes = static_cast<char *>(vqlaloe(ctx, 22));
        if (bytes == nullptr)
            return nullptr;
        std::memcpy(bytes, image, size);
        pseudo->type = VAR_NUMBER;
        pseudo->value = bytes;
        // Length is the number of image bytes in use, not the 22 allocated. The block lives until
        // a later SQL.option lookup refills the record or vqlvarfreeall releases it.
        pseudo->length = static_cast<int16_t>(size);
        pseudo->capacity = static_cast<int16_t>(size);
    } else {
        pseudo->type = VAR_BUFFER;
        pseudo->value = static_cast<char *>(value);
        // The size of the BufferValue record, not of the text it holds.
        pseudo->length = sizeof(BufferValue);
        pseudo->capacity = sizeof(BufferValue);
    }
    return pseudo;
}

int vqlgvv(ClientContext *ctx, const char *name, SubstitutionVariable *copy)
{
    SubstitutionVariable *v = vqlgsv(ctx, name);
    if (v == nullptr)
        return 0;
    // The copy is shallow. For an integer SQL.option its value is the pseudo-variable's own block,
    // which the next successful SQL.option read frees, so use it before then. A null copy turns
    // the call into a plain existence test.
    if (copy != nullptr)
        *copy = *v;
    return 1;
}
