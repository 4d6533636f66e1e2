/*
** STORE SET: writes the settings as a script of SET commands, one option
** per line in the option table's order, so that running the script with
** START restores them.  Names are written whole, in lower case; values in
** the words SET reads.  A double quote inside a quoted text is doubled, as
** SET's operand reader expects, so that every value reads back as written.
*/
#include <cstdio>
#include <cstring>

#include "vqlctx.h"
#include "admin/vqladm.h"
#include "driver/vqlcmdtab.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlfop.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "report/vqlrpt.h"
#include "state/vqlsso.h"
#include "report/vqlqry.h"

namespace {

// Turns the current settings into a script of SET commands. vqlesv reads the file name and mode
// from the command text and passes them to vqlesvw, which opens the file through openFor and walks
// vqlsso_opttab in table order. Each row flagged SETFLAG_STORE goes to writeOption, which words
// the value according to the option and sends it out through Writer, with Quoted wrapping free
// text. A failed open or close is reported where it happens, so the callers above just return 0,
// and the success message comes only after the file has closed without error.
constexpr uint32_t kNameSize = 513;
enum : int { STORE_APPEND = 1, STORE_CREATE = 2, STORE_REPLACE = 4 };
constexpr KeywordEntry kCommand[] = {{"set", 3}, {nullptr, 0}};
// Positions in kModes counted from 1, because vqlkwd signals no match with 0 or less. They are not
// the STORE_ values: REPLACE is row 3 but mode 4, so vqlesv has to translate one into the other.
enum : int { ROW_APPEND = 1, ROW_CREATE, ROW_REPLACE };
// The order must match the ROW_ constants above.
constexpr KeywordEntry kModes[] = {{"append", 2}, {"create", 2}, {"replace", 3}, {nullptr, 0}};

// Tells whether a matched keyword stands as a word of its own: after "set" is consumed from
// "set.sql", the dot fails the test.
bool endsWord(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* The text between double quotes, each double quote in it doubled. */
class Quoted {
public:
    // A null text becomes an empty pair of quotes, and the default length means up to the
    // terminating zero. A given length is an upper limit, since a zero byte still ends the copy
    // earlier. For example, a"b comes out as "a""b".
    explicit Quoted(const char *text, size_t length = static_cast<size_t>(-1))
    {
        if (text == nullptr)
            text = "";
        if (length == static_cast<size_t>(-1))
            length = std::strlen(text);
        size_t out = 0;
        buffer_[out++] = '"';
        // One pass writes at most two characters, and the closing quote and the terminator must
        // still fit after it; hence the margin of 3. The test comes before a quote is doubled, so
        // a doubled pair is never split.
        for (size_t i = 0; i < length && text[i] != '\0' && out + 3 < sizeof buffer_; i++) {
            if (text[i] == '"')
                buffer_[out++] = '"';
            buffer_[out++] = text[i];
        }
        buffer_[out++] = '"';
        buffer_[out] = '\0';
    }
    // The pointer is into the object itself. A temporary Quoted passed to Writer::line lives until
    // that call ends, but its text must not be kept beyond the statement.
    const char *text() const { return buffer_; }

private:
    // Room for 3001 characters even if each is a double quote: 6002 bytes, plus the two enclosing
    // quotes and the terminator, makes 6005.
    char buffer_[2 * 3001 + 3];
};

const char *onOff(uint64_t value)
{
    return value != 0 ? "ON" : "OFF";
}

// Borrows the context and the open file; vqlesvw keeps the handle record and closes it. line
// returns no status, so a caller learns nothing from it about a failed write.
class Writer {
public:
    Writer(ClientContext *ctx, void *file) : ctx_(ctx), file_(file) {}
    template <typename... A>
    void line(const char *format, A... args)
    {
        vqlfmtf(ctx_, file_, CHANNEL_OUTPUT, format, args...);
    }

private:
    ClientContext *ctx_;
    void *file_;
};

void writeOption(ClientContext *ctx, Writer &w, const SetOptionDescriptor &row)
{
    const char *name = row.keyword;
    // The lookup may give no field, in which case value is 0. Cases whose setting needs its own
    // wording read ctx or s directly instead of value.
    void *field = vqlssovar(ctx, row.identifier);
    uint64_t value = field != nullptr ? vqlssofieldvalue(row, field) : 0;
    const SetOptionWords &s = ctx->set;
    switch (row.identifier) {
    case SETOPT_AUTOPRINT: case SETOPT_AUTORECOVERY: case SETOPT_COLINVISIBLE: case SETOPT_COLJSON:
    case SETOPT_COPYTYPECHECK: case SETOPT_ECHO: case SETOPT_EMBEDDED: case SETOPT_EXITCOMMIT:
    case SETOPT_FLUSH: case SETOPT_FULLCOLNAME: case SETOPT_HEADING: case SETOPT_SQLBLANKLINES:
    case SETOPT_SQLNUMBER: case SETOPT_TAB: case SETOPT_TERMOUT: case SETOPT_TIME: case SETOPT_TIMING:
    case SETOPT_TRIMOUT: case SETOPT_TRIMSPOOL: case SETOPT_VERIFY: case SETOPT_XMLOPTIMIZATIONCHECK:
        w.line("set %s %s\n", name, onOff(value));
        break;
    case SETOPT_WRAP:
        // The setting is held the other way round, as truncate, so 0 means WRAP ON.
        w.line("set %s %s\n", name, s.truncate == 0 ? "ON" : "OFF");
        break;
    case SETOPT_ARRAYSIZE: case SETOPT_COPYCOMMIT: case SETOPT_LINESIZE: case SETOPT_LOBPREFETCH:
    case SETOPT_LONG: case SETOPT_LONGCHUNKSIZE: case SETOPT_NUMWIDTH: case SETOPT_PAGESIZE:
    case SETOPT_ROWPREFETCH: case SETOPT_STATEMENTCACHE:
        w.line("set %s %d\n", name, static_cast<int>(value));
        break;
    case SETOPT_BLOCKTERMINATOR: case SETOPT_CMDSEP: case SETOPT_CONCAT: case SETOPT_DEFINE:
    case SETOPT_ESCAPE: case SETOPT_ESCCHAR: case SETOPT_HEADSEP: case SETOPT_RECSEPCHAR:
    case SETOPT_SQLPREFIX: case SETOPT_SQLTERMINATOR: case SETOPT_UNDERLINE: {
        // A zero character means the option is off. Otherwise the length of 1 is essential,
        // because c has no terminator after it. A double quote as the character is written as four
        // quotes: the enclosing pair around a doubled one.
        char c = static_cast<char>(value);
        if (c == '\0')
            w.line("set %s %s\n", name, "OFF");
        else
            w.line("set %s %s\n", name, Quoted(&c, 1).text());
        break;
    }
    case SETOPT_LOGSOURCE: case SETOPT_NULL: case SETOPT_NUMFORMAT: case SETOPT_SQLCONTINUE:
    case SETOPT_SQLPROMPT: case SETOPT_SUFFIX: case SETOPT_EDITFILE: {
        // A textPointer field holds the address of the text, while a text field is the character
        // array itself, so only the first is dereferenced. If neither applies, text stays null and
        // Quoted writes an empty text.
        const char *text = nullptr;
        if (row.fieldKind == SetFieldKind::textPointer && field != nullptr)
            text = *static_cast<char **>(field);
        else if (row.fieldKind == SetFieldKind::text)
            text = static_cast<const char *>(field);
        w.line("set %s %s\n", name, Quoted(text).text());
        break;
    }
    case SETOPT_COLSEP:
        // No stored separator is written as a single blank, not as an empty text.
        if (ctx->colsepText == nullptr)
            w.line("set %s \" \"\n", name);
        else
            w.line("set %s %s\n", name, Quoted(ctx->colsepText).text());
        break;
    // Takes two lines, the ON or OFF state and then the text, which is written in either state.
    // The text comes from levels[0] and is bounded by its stored length.
    case SETOPT_APPINFO: {
        const AppInfoStack *stack = ctx->appInfoStack;
        const AppInfoLevel *top = stack != nullptr ? stack->levels[0] : nullptr;
        w.line("set %s %s\n", name, stack != nullptr && stack->on == 1 ? "ON" : "OFF");
        if (top != nullptr && top->text != nullptr)
            w.line("set %s %s\n", name, Quoted(top->text, top->length).text());
        else
            w.line("set %s %s\n", name, Quoted("").text());
        break;
    }
    case SETOPT_AUTOCOMMIT:
        // A batch count above 1 takes precedence over the mode; a count of 0 or 1 is written as
        // the mode's word.
        if (s.autocommit.batchCount > 1) {
            w.line("set %s %d\n", name, static_cast<int>(s.autocommit.batchCount));
        } else {
            // Hides the keyword table of the same name within this block.
            static constexpr const char *kModes[] = {"OFF", "IMMEDIATE", "ALL", "CHANGE"};
            w.line("set %s %s\n", name, kModes[s.autocommit.mode < 4 ? s.autocommit.mode : 0]);
        }
        break;
    case SETOPT_AUTOTRACE: {
        // Bit 1 means OFF and is tested first; without an autotrace record the mode counts as 1.
        // Bits 8 and 16 add their words independently: 10 (2 + 8) gives "ON EXPLAIN", and 20 (4 +
        // 16) gives "TRACEONLY STATISTICS".
        uint16_t mode = ctx->autotrace != nullptr ? ctx->autotrace->mode : 1;
        const char *word = (mode & 1) ? "OFF" : (mode & 2) ? "ON" : "TRACEONLY";
        w.line("set %s %s%s%s\n", name, word, (mode & 8) ? " EXPLAIN" : "", (mode & 16) ? " STATISTICS" : "");
        break;
    }
    case SETOPT_COMPATIBILITY:
        if (s.compatibility == 2)
            w.line("set %s V7\n", name);
        else if (s.compatibility == 3)
            w.line("set %s V8\n", name);
        else
            w.line("set %s %s\n", name, "NATIVE");
        break;
    case SETOPT_DESCRIBE:
        w.line("set %s DEPTH %lu LINENUM %s INDENT %s\n", name, static_cast<unsigned long>(s.describe.depth),
               onOff(s.describe.lineNumbers), onOff(s.describe.indent));
        break;
    case SETOPT_FEEDBACK:
        // 0 and 1 become OFF and ON; a larger value such as 6 is written as the number.
        if (s.feedback <= 1)
            w.line("set %s %s\n", name, onOff(s.feedback));
        else
            w.line("set %s %d\n", name, static_cast<int>(s.feedback));
        break;
    case SETOPT_FLAGGER: {
        static constexpr const char *kLevels[] = {"OFF", "ENTRY", "INTERMEDIATE", "FULL"};
        // An index beyond the table falls back to its first word, so an unexpected value cannot
        // read past the array. The other word tables here are guarded the same way, and each must
        // keep its words in the order of the stored values.
        w.line("set %s %s\n", name, kLevels[s.flagger < 4 ? s.flagger : 0]);
        break;
    }
    case SETOPT_MARKUP: {
        // Writes two lines, one for HTML and one for CSV. Without a markup record the texts are
        // empty and the record's switches OFF, while the HTML state itself comes from vqlhtmon.
        const HtmlMarkupState *m = ctx->markup;
        bool html = vqlhtmon(ctx);
        w.line("set %s HTML %s HEAD %s BODY %s TABLE %s SPOOL %s ENTMAP %s PRE %s\n", name, onOff(html),
               Quoted(m != nullptr ? m->headText : "").text(), Quoted(m != nullptr ? m->bodyText : "").text(),
               Quoted(m != nullptr ? m->tableText : "").text(), onOff(m != nullptr && m->spoolOption),
               onOff(m != nullptr && m->entmapOn), onOff(m != nullptr && m->preformatOn));
        // The delimiter is a single character, so it is given a terminator before it is printed
        // with %s.
        char delimiter[2] = {ctx->csvDelimiter, '\0'};
        w.line("set %s CSV %s DELIMITER %s QUOTE %s\n", name, ctx->csvMarkup == 2 ? "ON" : "OFF", delimiter,
               onOff(ctx->csvQuote));
        break;
    }
    case SETOPT_NEWPAGE:
        // 1000 is the stored form of NONE, not a line count.
        if (s.newPage == 1000)
            w.line("set %s %s\n", name, "NONE");
        else
            w.line("set %s %d\n", name, static_cast<int>(s.newPage));
        break;
    case SETOPT_PAUSE:
        w.line("set %s %s\n", name, onOff(s.pause.on));
        // The text gets a line of its own, and only while PAUSE is on.
        if (s.pause.on)
            w.line("set %s %s\n", name, Quoted(s.pause.text).text());
        break;
    case SETOPT_RECSEP: {
        static constexpr const char *kWords[] = {"OFF", "WRAP", "EACH"};
        w.line("set %s %s\n", name, kWords[s.recsep < 3 ? s.recsep : 0]);
        break;
    }
    case SETOPT_ROWLIMIT:
        if (s.rowLimit > 0)
            w.line("set %s %d\n", name, static_cast<int>(s.rowLimit));
        else
            w.line("set %s %s\n", name, "OFF");
        break;
    case SETOPT_SECUREDCOL:
        if (s.securedCol.on) {
            w.line("set securedcol ON UNAUTHORIZED %s UNKNOWN %s\n",
                   Quoted(vqlpdesecmask(ctx, SECURED_UNAUTHORISED)).text(),
                   Quoted(vqlpdesecmask(ctx, SECURED_UNKNOWN)).text());
        } else {
            w.line("%s", "set securedcol OFF\n");
        }
        break;
    case SETOPT_SERVEROUTPUT:
        if (!s.serverOutput.on) {
            w.line("set %s %s\n", name, "OFF");
        } else {
            static constexpr const char *kFormats[] = {"WORD_WRAPPED", "WRAPPED", "TRUNCATED"};
            char size[16];
            // A size of 0 stands for UNLIMITED. The 16 bytes hold that word as well as the ten
            // digits of the largest 32-bit number.
            if (s.serverOutput.size == 0)
                std::snprintf(size, sizeof size, "%s", "UNLIMITED");
            else
                std::snprintf(size, sizeof size, "%u", s.serverOutput.size);
            w.line("set %s ON SIZE %s FORMAT %s\n", name, size,
                   kFormats[s.serverOutput.format < 3 ? s.serverOutput.format : 0]);
        }
        break;
    case SETOPT_SHIFTINOUT:
        w.line("set %s %s\n", name, s.shiftInOut == 1 ? "visible" : "invisible");
        break;
    case SETOPT_SHOWMODE: {
        static constexpr const char *kWords[] = {"OFF", "BEFORE", "AFTER", "BOTH"};
        w.line("set %s %s\n", name, kWords[s.showMode < 4 ? s.showMode : 0]);
        break;
    }
    case SETOPT_SQLCASE: {
        static constexpr const char *kWords[] = {"MIXED", "UPPER", "LOWER"};
        w.line("set %s %s\n", name, kWords[s.sqlCase < 3 ? s.sqlCase : 0]);
        break;
    }
    case SETOPT_QUILLETCOMPATIBILITY: {
        // Unpacking fills five parts, but only the first three go into the line.
        uint32_t parts[5] = {};
        vqlvcuunpack(ctx->quilletCompatibility, parts);
        w.line("set %s %d.%d.%d\n", name, static_cast<int>(parts[0]), static_cast<int>(parts[1]),
               static_cast<int>(parts[2]));
        break;
    }
    default:
        /* DOCUMENT, LOBOFFSET, INSTANCE and HISTORY have no line: running
        ** the file must not empty the history or select another server. */
        break;
    }
}

/* Opens by the mode; 0 after the message and the OS hook. */
int openFor(ClientContext *ctx, const char *name, int mode, FileHandleRecord &record, char *expanded)
{
    // Makes one attempt to open, through vqlpfo when searchPath is set and through vqlfop
    // otherwise. The record is reset each time so that nothing carries over from an earlier
    // attempt, and replaceWhole must be set after that reset and before the open. A failed attempt
    // is closed here, so the caller has only a successful one to close.
    auto tryOpen = [&](bool searchPath, uint32_t openMode, uint32_t direction, FileHandleRecord &r) {
        r = FileHandleRecord{};
        r.replaceWhole = openMode == FOP_WRITE_REPLACE;
        int ok = searchPath ? vqlpfo(ctx, name, ctx->suffix, openMode, direction, &r, expanded, kNameSize)
                            : vqlfop(ctx, name, ctx->suffix, openMode, direction, &r, expanded, kNameSize);
        if (!ok)
            vqlfcl(ctx, &r);
        return ok != 0;
    };
    switch (mode) {
    case STORE_APPEND:
        // The attempts run in order and stop at the first success: append to the plain name,
        // create it, then the same two through vqlpfo.
        if (tryOpen(false, FOP_APPEND, FOP_DIR_WRITE, record) ||
            tryOpen(false, FOP_WRITE_CREATE, FOP_DIR_WRITE, record) ||
            tryOpen(true, FOP_APPEND, FOP_DIR_WRITE, record) ||
            tryOpen(true, FOP_WRITE_CREATE, FOP_DIR_WRITE, record))
            return 1;
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 109, 1, expanded);
        vqlsef(ctx);
        return 0;
    case STORE_CREATE: {
        FileHandleRecord probe{};
        // Opening for reading serves as the test for an existing file: success is the error here,
        // and the probe must then be closed. If both attempts fail, control falls into the replace
        // branch, which does the actual opening.
        if (tryOpen(false, FOP_READ, FOP_DIR_READ, probe) || tryOpen(true, FOP_READ, FOP_DIR_READ, probe)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 605, 1, expanded);
            vqlsef(ctx);
            vqlfcl(ctx, &probe);
            return 0;
        }
        [[fallthrough]];
    }
    // Reached by STORE_REPLACE and by STORE_CREATE once its probe has found no file, so message
    // 606 serves both.
    default:
        if (tryOpen(false, FOP_WRITE_REPLACE, FOP_DIR_WRITE, record) ||
            tryOpen(true, FOP_WRITE_REPLACE, FOP_DIR_WRITE, record))
            return 1;
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 606, 2, "STORE", expanded);
        vqlsef(ctx);
        return 0;
    }
}

} // namespace

// Returns 1 once the file is written and closed, or 0 after a message. It announces no success of
// its own; vqlesv does that.
int vqlesvw(ClientContext *ctx, const char *name, int mode)
{
    FileHandleRecord record{};
    // Starts empty so that the messages have a valid string even if no name was expanded.
    char expanded[kNameSize] = "";
    if (!openFor(ctx, name, mode, record, expanded))
        return 0;
    Writer w(ctx, record.file);
    for (uint32_t i = 0; i < SET_OPTION_COUNT; i++) {
        const SetOptionDescriptor &row = vqlsso_opttab[i];
        if (row.flags & SETFLAG_STORE)
            writeOption(ctx, w, row);
    }
    // The result of closing decides success, so a file that was opened and filled can still end in
    // message 607.
    if (!vqlfcl(ctx, &record)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 607, 2, "STORE", expanded);
        vqlsef(ctx);
        return 0;
    }
    return 1;
}

// Expects SET, a file name and optionally one mode word, and returns 1 or 0.
int vqlesv(ClientContext *ctx, const char *text)
{
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    uint32_t consumed = 0;
    if (*p == '\0' || vqlkwd(ctx, p, kCommand, &consumed) <= 0 || !endsWord(p[consumed])) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 88, 1, "SET");
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 604, 0);
        return 0;
    }
    p = vqlwsk(ctx, p + consumed);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 604, 0);
        return 0;
    }
    // A mode word where the name belongs means that the name was left out, as in "set replace". A
    // name such as append.sql passes, because the dot does not end a word.
    if (vqlkwd(ctx, p, kModes, &consumed) > 0 && endsWord(p[consumed])) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 108, 0);
        return 0;
    }
    char name[kNameSize];
    int ok = 0;
    const char *rest = vqlstr(ctx, name, sizeof name, p, &ok);
    if (!ok)
        return 0;
    if (name[0] == '\0' || !svqlfnvc(ctx->os, name, FNV_STORE)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 556, 0);
        return 0;
    }
    rest = vqlwsk(ctx, rest);
    // Without a mode word, an existing file is refused rather than overwritten.
    int mode = STORE_CREATE;
    if (*rest != '\0') {
        int row = vqlkwd(ctx, rest, kModes, &consumed);
        // Only blanks may follow the mode word; an unknown word or further text gives the same
        // message.
        if (row <= 0 || *vqlwsk(ctx, rest + consumed) != '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 603, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 604, 0);
            return 0;
        }
        mode = row == ROW_APPEND ? STORE_APPEND : row == ROW_REPLACE ? STORE_REPLACE : STORE_CREATE;
    }
    if (!vqlesvw(ctx, name, mode))
        return 0;
    // The message number follows the mode, and the name shown is the one the user gave, not the
    // expanded one.
    uint32_t number = mode == STORE_APPEND ? 113 : mode == STORE_REPLACE ? 117 : 114;
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, number, 2, "file", name);
    return 1;
}
