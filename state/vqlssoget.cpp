/*
** The text form of one SET option's value, as the embedding interface hands
** it to its caller: every line ends with a newline, several lines follow
** one another.  The text is built straight into the caller's buffer; a text
** that would not fit whole is refused and the buffer left empty, so the
** caller never sees a value cut short.
*/
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "admin/vqladm.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "report/vqlrpt.h"
#include "state/vqlsso.h"
#include "driver/vqlvsn.h"

namespace {

/* Appends formatted pieces within the buffer and keeps the length the whole
** text would have, so that an overflow is seen after the last piece. */
class TextOut {
public:
    // Writes the terminator at once, so size must be at least 1; vqlssogetv2 turns away a null
    // buffer or a zero size before it builds this object.
    TextOut(char *buffer, uint32_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }

    // Each call continues where the last piece ended. With size 8 and length 5, a piece of 6
    // characters gets 3 bytes: two characters and the terminator are stored, and length_ becomes
    // 11.
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        // Once the text has outgrown the buffer, vsnprintf gets a null pointer and size 0, which
        // makes it count without writing. Without this test size_ - length_ would wrap to a huge
        // room.
        bool room = length_ < size_;
        int n = std::vsnprintf(room ? buffer_ + length_ : nullptr, room ? size_ - length_ : 0, format, args);
        va_end(args);
        // A negative result is a formatting error, not a length. The flag stays set through later
        // pieces, so one check at the end is enough.
        if (n < 0)
            broken_ = true;
        else
            length_ += static_cast<uint64_t>(n);
    }

    bool broken() const { return broken_; }
    // Excludes the terminator, so the text fits only while this is less than the buffer size.
    uint64_t length() const { return length_; }

private:
    // Borrowed from the caller and not freed here.
    char *buffer_;
    uint64_t size_;
    // May grow past size_; 64 bits keep the sum from wrapping.
    uint64_t length_ = 0;
    bool broken_ = false;
};

const char *onOff(uint64_t value) { return value != 0 ? "ON" : "OFF"; }

/* The word for a value of a fixed list, or null for a value the list does
** not have. */
template <size_t N>
const char *pick(const char *const (&words)[N], uint32_t value)
{
    // Comparing with N before indexing keeps a stored value outside the list from reading past the
    // array.
    return value < N ? words[value] : nullptr;
}

/* A text option's value and its length: an inline array (bounded by its
** size), a heap text, or ENDBUFTOKEN's text with its own length.  Null for
** no text. */
const char *fieldText(ClientContext *ctx, const SetOptionDescriptor &row, const void *field, int *length)
{
    // Stays null for field kinds that hold no text, and the caller then prints its no-text line.
    const char *text = nullptr;
    size_t n = 0;
    if (row.fieldKind == SetFieldKind::text) {
        text = static_cast<const char *>(field);
        // An inline array may be filled to its last byte without a terminator, so the search stops
        // at the field size.
        n = strnlen(text, row.fieldSize);
    } else if (row.fieldKind == SetFieldKind::textPointer) {
        // Here the field is the place of a pointer, not the characters, hence the extra
        // dereference.
        text = *static_cast<char *const *>(field);
        if (text != nullptr)
            n = row.identifier == SETOPT_ENDBUFTOKEN ? ctx->endBufTokenLength : std::strlen(text);
    }
    *length = static_cast<int>(n);
    return text;
}

// An empty text also counts as blank, because the loop finds nothing to object to. A tab does not.
bool onlyBlanks(const char *text)
{
    for (; *text != '\0'; ++text)
        if (*text != ' ')
            return false;
    return true;
}

/* The text of the option; false when the option has no text form. */
bool render(ClientContext *ctx, const SetOptionDescriptor &row, TextOut &out)
{
    // A row without a field has no place to look up. A reached field can be null too, when its
    // record does not exist, so the cases below that can meet this test for it.
    void *field = row.fieldKind == SetFieldKind::none ? nullptr : vqlssovar(ctx, row.identifier);
    uint64_t value = vqlssofieldvalue(row, field);

    switch (row.identifier) {
    case SETOPT_ARRAYSIZE: case SETOPT_COPYCOMMIT: case SETOPT_LONG: case SETOPT_LONGCHUNKSIZE:
    case SETOPT_MAXDATA: case SETOPT_NUMWIDTH: case SETOPT_PAGESIZE: case SETOPT_LINESIZE:
    case SETOPT_LOBOFFSET: case SETOPT_LOBPREFETCH: case SETOPT_ROWPREFETCH: case SETOPT_STATEMENTCACHE:
        // The largest limit among these rows is 2000000000, which still fits a signed 32-bit
        // number.
        out.add("%d\n", static_cast<int32_t>(value));
        return true;
    case SETOPT_ROWLIMIT:
        // ROWLIMIT is the table's one 64-bit field and needs the wider format.
        out.add("%" PRIu64 "\n", value);
        return true;

    case SETOPT_AUTOPRINT: case SETOPT_CLOSECURSOR: case SETOPT_ECHO: case SETOPT_EMBEDDED: case SETOPT_FLUSH:
    case SETOPT_HEADING: case SETOPT_SQLNUMBER: case SETOPT_TAB: case SETOPT_TERMOUT: case SETOPT_TIME:
    case SETOPT_TIMING: case SETOPT_TRIMOUT: case SETOPT_TRIMSPOOL: case SETOPT_VERIFY: case SETOPT_AUTORECOVERY:
    case SETOPT_SQLBLANKLINES: case SETOPT_EXITCOMMIT: case SETOPT_COLINVISIBLE: case SETOPT_FULLCOLNAME:
    case SETOPT_COPYTYPECHECK: case SETOPT_LONGIDENT_12_1: case SETOPT_PDB_12_1:
    case SETOPT_XMLOPTIMIZATIONCHECK: case SETOPT_COLJSON:
        out.add("%s\n", onOff(value));
        return true;
    case SETOPT_WRAP:
        // WRAP has no field of its own: its row points at set.truncate, which means the opposite.
        // A stored 1 therefore prints OFF.
        out.add("%s\n", onOff(value == 0));
        return true;

    case SETOPT_BLOCKTERMINATOR: case SETOPT_CMDSEP: case SETOPT_CONCAT: case SETOPT_DEFINE: case SETOPT_ESCAPE:
    case SETOPT_HEADSEP: case SETOPT_RECSEPCHAR: case SETOPT_SQLPREFIX: case SETOPT_SQLTERMINATOR:
    case SETOPT_UNDERLINE: case SETOPT_ESCCHAR:
        // Character options keep a zero byte for OFF; printing it with %c would put a terminator
        // inside the text.
        if (value == 0)
            out.add("OFF\n");
        else
            out.add("%c\n", static_cast<char>(value));
        return true;

    case SETOPT_NULL: case SETOPT_NUMFORMAT: case SETOPT_SQLCONTINUE: case SETOPT_SQLPROMPT: case SETOPT_SUFFIX:
    case SETOPT_LOGSOURCE: case SETOPT_INSTANCE: case SETOPT_ENDBUFTOKEN: case SETOPT_EDITFILE: {
        int length = 0;
        const char *text = field != nullptr ? fieldText(ctx, row, field, &length) : nullptr;
        // A missing text gives a line with one blank, whereas a present but empty text gives just
        // the newline. The precision in %.*s also keeps printf inside an inline array that has no
        // terminator.
        if (text == nullptr)
            out.add(" \n");
        else
            out.add("%.*s\n", length, text);
        return true;
    }
    case SETOPT_COLSEP: {
        const char *text = ctx->colsepText;
        // Blanks are folded: a separator of three blanks, an empty one and a missing one each
        // print as a single blank.
        if (text == nullptr || onlyBlanks(text))
            out.add(" \n");
        else
            out.add("%s\n", text);
        return true;
    }

    case SETOPT_APPINFO: {
        /* Without its record APPINFO was never set: OFF, no text. */
        const auto *stack = static_cast<const AppInfoStack *>(field);
        const AppInfoLevel *top = stack != nullptr ? stack->levels[0] : nullptr;
        const char *text = top != nullptr && top->text != nullptr ? top->text : "";
        int length = top != nullptr && top->text != nullptr ? static_cast<int>(top->length) : 0;
        // Two lines come out in every case, so a caller can count on the second even when it is
        // empty: without a record the text is OFF and an empty line.
        out.add("%s\n%.*s\n", stack != nullptr && stack->on == 1 ? "ON" : "OFF", length, text);
        return true;
    }
    case SETOPT_AUTOCOMMIT: {
        const auto *setting = static_cast<const AutocommitSetting *>(field);
        // A batch count above 1 wins over the mode: 15 prints as 15 whatever mode holds. Counts 0
        // and 1 fall through to the mode's word.
        if (setting->batchCount > 1) {
            out.add("%d\n", static_cast<int32_t>(setting->batchCount));
            return true;
        }
        static constexpr const char *kModes[] = {"OFF", "IMMEDIATE", "ALL", "CHANGE"};
        const char *word = pick(kModes, setting->mode);
        if (word != nullptr)
            out.add("%s\n", word);
        // A mode of 4 or more has no word; nothing was added, and the caller reports the option as
        // having no text.
        return word != nullptr;
    }
    case SETOPT_AUTOTRACE: {
        const auto *record = static_cast<const AutotraceRecord *>(field);
        uint32_t mode = record != nullptr ? record->mode : uint32_t{AUTOTRACE_OFF};
        // The OFF bit is tested before ON, and with neither set the word is TRACEONLY. The two
        // suffixes follow their own bits, so ON with both gives ON EXPLAIN STATISTICS.
        out.add("%s", (mode & AUTOTRACE_OFF) ? "OFF" : (mode & AUTOTRACE_ON) ? "ON" : "TRACEONLY");
        if (mode & AUTOTRACE_EXPLAIN)
            out.add(" EXPLAIN");
        if (mode & AUTOTRACE_STATISTICS)
            out.add(" STATISTICS");
        out.add("\n");
        return true;
    }
    case SETOPT_COMPATIBILITY:
        if (value == 2)
            out.add("V7\n");
        else if (value == 3)
            out.add(" V8\n");
        else
            out.add("%s\n", "NATIVE");
        return true;
    case SETOPT_FEEDBACK:
        // 0 and 1 are shown as words and other values as the number, so a threshold of 6 prints 6.
        if (value == 0 || value == 1)
            out.add("%s\n", onOff(value));
        else
            out.add("%d\n", static_cast<int32_t>(value));
        return true;
    case SETOPT_NEWPAGE:
        // 1000 lies just above the row's maximum of 999, so NONE cannot be confused with a line
        // count in range.
        if (value == 1000)
            out.add("NONE\n");
        else
            out.add("%d\n", static_cast<int32_t>(value));
        return true;
    case SETOPT_PAUSE: {
        const auto *pause = static_cast<const PauseSetting *>(field);
        // The stored text is shown only while PAUSE is on; it gets a second line and is bounded by
        // its array.
        if (pause->on == 0)
            out.add("OFF\n");
        else
            out.add("ON\n%.*s\n", static_cast<int>(strnlen(pause->text, sizeof pause->text)), pause->text);
        return true;
    }

    case SETOPT_FLAGGER: case SETOPT_RECSEP: case SETOPT_SHOWMODE: case SETOPT_SQLCASE: case SETOPT_SHIFTINOUT: {
        static constexpr const char *kFlagger[] = {"OFF", "ENTRY", "INTERMEDIATE", "FULL"};
        static constexpr const char *kRecsep[] = {"OFF", "WRAP", "EACH"};
        static constexpr const char *kShowmode[] = {"OFF", "BEFORE", "AFTER", "BOTH"};
        static constexpr const char *kSqlcase[] = {"MIXED", "UPPER", "LOWER"};
        static constexpr const char *kShift[] = {"invisible", "visible"};
        uint32_t v = static_cast<uint32_t>(value);
        // One list per option, since the same number means different words: 1 is ENTRY for FLAGGER
        // but WRAP for RECSEP.
        const char *word = row.identifier == SETOPT_FLAGGER    ? pick(kFlagger, v)
                           : row.identifier == SETOPT_RECSEP   ? pick(kRecsep, v)
                           : row.identifier == SETOPT_SHOWMODE ? pick(kShowmode, v)
                           : row.identifier == SETOPT_SQLCASE  ? pick(kSqlcase, v)
                                                               : pick(kShift, v);
        if (word != nullptr)
            out.add("%s\n", word);
        return word != nullptr;
    }

    case SETOPT_SERVEROUTPUT: {
        const auto *so = static_cast<const ServerOutputSetting *>(field);
        if (so->on == 0) {
            out.add("OFF\n");
            return true;
        }
        char digits[16];
        // An unsigned 32-bit number has at most ten digits, so 16 bytes hold it with its
        // terminator.
        std::snprintf(digits, sizeof digits, "%u", so->size);
        const char *format = so->format == 2 ? "TRUNCATED" : so->format == 1 ? "WRAPPED" : "WORD_WRAPPED";
        // Size 0 stands for no limit. Size 20000 with format 1 gives ON SIZE 20000 FORMAT WRAPPED.
        out.add("ON SIZE %s FORMAT %s\n", so->size == 0 ? "UNLIMITED" : digits, format);
        return true;
    }
    case SETOPT_DESCRIBE: {
        const auto *d = static_cast<const DescribeSetting *>(field);
        out.add("DEPTH %lu LINENUM %s INDENT %s\n", static_cast<unsigned long>(d->depth), onOff(d->lineNumbers),
                onOff(d->indent));
        return true;
    }
    case SETOPT_MARKUP: {
        const auto *m = static_cast<const HtmlMarkupState *>(field);
        if (m == nullptr)
            return false;
        // Passing null to %s is undefined, so an unset text becomes an empty pair of quotes.
        auto text = [](const char *t) { return t != nullptr ? t : ""; };
        out.add("HTML %s%s%s%s%s%s%s%s%s%s%s%s%s SPOOL %s ENTMAP %s PRE %s\n", onOff(vqlhtmon(ctx)),
                " HEAD ", "\"", text(m->headText), "\"", " BODY ", "\"", text(m->bodyText), "\"", " TABLE ", "\"",
                text(m->tableText), "\"", onOff(m->spoolOption), onOff(m->entmapOn), onOff(m->preformatOn));
        return true;
    }
    case SETOPT_QUILLETCOMPATIBILITY: {
        uint32_t parts[5];
        // The unpacked number has five parts, of which the text shows the first three.
        vqlvsnunpack(static_cast<uint32_t>(value), parts);
        out.add("%d.%d.%d\n", static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]));
        return true;
    }
    case SETOPT_SECUREDCOL: {
        const auto *sc = static_cast<const SecuredColSetting *>(field);
        out.add("%s\n", onOff(sc->on));
        size_t unauthorized = strnlen(sc->unauthorized, sizeof sc->unauthorized);
        size_t unknown = strnlen(sc->unknown, sizeof sc->unknown);
        // An empty text adds no line, so the result has one to three lines.
        if (unauthorized > 0)
            out.add("%.*s\n", static_cast<int>(unauthorized), sc->unauthorized);
        if (unknown > 0)
            out.add("%.*s\n", static_cast<int>(unknown), sc->unknown);
        return true;
    }
    default:
        // Titles, SPOOL and the rows without a field, among others, end here and are refused by
        // vqlssogetv2.
        return false;
    }
}

} // namespace

int vqlssogetv2(ClientContext *ctx, uint32_t rowIndex, char *buffer, uint32_t size)
{
    // Must come before TextOut, whose constructor writes to the first byte.
    if (buffer == nullptr || size == 0) {
        vqlieri(ctx, 2416, 1, 3, rowIndex, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)), size);
        return 1;
    }
    TextOut out(buffer, size);
    // The order matters: the index is checked before it reaches the table, which also shuts out
    // the end row at SET_OPTION_COUNT, and broken() means something only after render has run.
    if (rowIndex >= SET_OPTION_COUNT || !render(ctx, vqlsso_opttab[rowIndex], out) || out.broken()) {
        // Pieces may already have been written before the failure.
        buffer[0] = '\0';
        vqlieri(ctx, 2126, 1, 1, rowIndex);
        return 1;
    }
    // Equality is an overflow too, because of the terminator: OFF and its newline are 4 characters
    // and need a buffer of 5.
    if (out.length() >= size) {
        buffer[0] = '\0';
        vqlieri(ctx, 2127, 1, 3, rowIndex, static_cast<uint32_t>(out.length()), size);
        return 1;
    }
    return 0;
}
