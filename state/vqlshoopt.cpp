/*
** The display of one option for SHOW: each option has a form of its own
** (a name and a number, a name and ON/OFF, a numbered message, several
** pieces of a record), printed on the ordinary output channel.  The option
** is always named by its table name, whatever abbreviation was typed.
**
** Two rules hold for every display.  While TRIMSPOOL is on, the printed
** length covers each line, so that the spool copy keeps the whole line.
** With HTML markup on (and CSV off) a display ends with one line-break tag;
** the message printer and vqlfmtp write that tag themselves, so a display
** whose last piece went through one of them gets no second one.
*/
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/file/file.h"
#include "platform/nls/nls.h"
#include "admin/vqladm.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "state/vqlsho.h"
#include "state/vqlsso.h"
#include "foundation/vqlstr.h"
#include "driver/vqlvsn.h"
#include "vqlzdx.h"
#include "report/vqlqry.h"

namespace {

/* The output of one display, with what its last piece was. */
class Display {
public:
    // One object serves one display: vqlshosop builds it, the helpers print through it, and its
    // destructor decides about the closing line-break tag.
    explicit Display(ClientContext *ctx) : ctx_(ctx) {}

    // The format attribute counts the hidden object argument as 1, so the format is argument 2 and
    // its values start at 3. With TRIMSPOOL on, the text is formatted twice: once to measure it,
    // once to print it.
    void print(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        if (ctx_->set.trimSpool) {
            // Measuring uses up an argument list, and vqlfmti below still needs args untouched,
            // hence the copy.
            va_list copy;
            va_copy(copy, args);
            int n = std::vsnprintf(nullptr, 0, format, copy);
            va_end(copy);
            // A negative n means the formatting failed and must not reach the unsigned cast, where
            // it would become a huge length. The length is raised here and not lowered: with
            // printedLength at 80, a 30-byte piece leaves 80 and a 200-byte piece makes it 200.
            if (n > 0 && static_cast<uint32_t>(n) > ctx_->printedLength)
                ctx_->printedLength = static_cast<uint32_t>(n);
        }
        vqlfmti(ctx_, CHANNEL_OUTPUT, format, args);
        va_end(args);
        // The latest piece decides about the tag, so a print that follows a tagged piece makes the
        // destructor write one again.
        printed_ = true;
        tagged_ = false;
    }

    /* A piece that went through vqlerrp or vqlfmtp, which tag themselves. */
    void taggedPiece()
    {
        // Prints nothing itself; call it after the vqlerrp or vqlfmtp call, because a later print
        // clears the mark.
        printed_ = true;
        tagged_ = true;
    }

    // Runs at whichever return ends the display, so the cases of the switch need no tag call of
    // their own. A display that printed nothing, for example because memory was short, leaves no
    // stray tag either.
    ~Display()
    {
        if (printed_ && !tagged_ && vqlhtmout(ctx_))
            vqlhtm(ctx_, 5);
    }

    // A copy would run the destructor a second time and could write a second tag for the same
    // display.
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

private:
    ClientContext *ctx_;
    bool printed_ = false;
    bool tagged_ = false;
};

// Any nonzero value counts as ON, so 2 gives ON here but OFF in onOffExact.
const char *onOff(uint64_t value) { return value != 0 ? "ON" : "OFF"; }
/* APPINFO and the titles count as ON only when their word is exactly 1. */
const char *onOffExact(uint32_t value) { return value == 1 ? "ON" : "OFF"; }

/* A text option's value: an inline array (bounded by its size) or a heap
** text (ENDBUFTOKEN with its own length); no text is the empty text. */
const char *fieldText(const ClientContext *ctx, const SetOptionDescriptor &row, const void *field, int *length)
{
    *length = 0;
    if (field == nullptr)
        return "";
    if (row.fieldKind == SetFieldKind::text) {
        // The array may be filled to its last byte without a terminator, so the caller must print
        // the text with the returned length as its precision.
        const auto *text = static_cast<const char *>(field);
        *length = static_cast<int>(strnlen(text, row.fieldSize));
        return text;
    }
    // For this kind the field holds a pointer to the text, so the field's address is read through
    // once more to reach it.
    if (row.fieldKind == SetFieldKind::textPointer) {
        const char *text = *static_cast<char *const *>(field);
        if (text == nullptr)
            return "";
        *length = static_cast<int>(row.identifier == SETOPT_ENDBUFTOKEN ? ctx->endBufTokenLength
                                                                         : std::strlen(text));
        return text;
    }
    // Other field kinds hold no text; they give the empty text with length 0.
    return "";
}

// N comes from the word table itself, so a value past its end gives an empty word instead of a
// read outside the table. With the three words of RECSEP, 2 gives EACH and 3 gives nothing.
template <size_t N>
const char *pick(const char *const (&words)[N], uint64_t value)
{
    return value < N ? words[value] : "";
}

// Shows a page title, or a report title when `report` is set, which adds the page word. Each form
// has three messages, for no text, one character and several; the number after the message number
// must match the count of arguments that follow it.
void showTitle(ClientContext *ctx, Display &out, const char *name, const TitleRecord *title, bool report)
{
    uint32_t on = title != nullptr ? title->titleOn : 0;
    // A missing record, a missing text and a length of zero or less all come out as 0, so the text
    // is touched only when there is something to show.
    int count = title != nullptr && title->text != nullptr && title->textLength > 0 ? title->textLength : 0;
    const char *text = count > 0 ? title->text : "";
    if (report) {
        // The word brings its own trailing blank, so that leaving it out leaves no gap in the
        // message.
        const char *page = title != nullptr && title->pageMode == 1 ? "page " : "";
        if (count == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 634, 4, name, onOffExact(on), page, "NULL");
        else if (count == 1)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 635, 5, name, onOffExact(on), page, 1, text);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 636, 6, name, onOffExact(on), page, count, count, text);
    } else {
        if (count == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 637, 2, name, onOffExact(on));
        else if (count == 1)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 638, 4, name, onOffExact(on), 1, text);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 639, 5, name, onOffExact(on), count, count, text);
    }
    // All six branches above end in vqlerrp, so one mark covers them.
    out.taggedPiece();
}

// Prints two lines: the HTML settings, built from three pieces, and then the CSV settings. Without
// a markup record the texts show as empty and the switches as OFF.
void showMarkup(ClientContext *ctx, Display &out, const char *name)
{
    const HtmlMarkupState *m = ctx->markup;
    // A record can exist while some of its texts are unset; a null must not reach %s.
    auto text = [](const char *t) { return t != nullptr ? t : ""; };
    bool html = vqlhtmon(ctx);
    out.print("%s HTML %s HEAD \"%s\"", name, onOff(html), m != nullptr ? text(m->headText) : "");
    out.print(" BODY \"%s\"", m != nullptr ? text(m->bodyText) : "");
    out.print(" TABLE \"%s\" SPOOL %s ENTMAP %s PREFORMAT %s\n", m != nullptr ? text(m->tableText) : "",
              onOff(m != nullptr && m->spoolOption), onOff(m != nullptr && m->entmapOn),
              onOff(m != nullptr && m->preformatOn));
    // The delimiter is a single character, so it is given a terminator here to be printed as a
    // string.
    char delimiter[2] = {ctx->csvDelimiter, '\0'};
    out.print("%s CSV %s DELIMITER %s QUOTE %s\n", name, ctx->csvMarkup == 2 ? "ON" : "OFF", delimiter,
              onOff(ctx->csvQuote));
}

// Builds the table's name as schema.table, or the table alone when no schema is set, and adds the
// identifier when there is one.
void showErrorLogging(ClientContext *ctx, Display &out)
{
    if (ctx->errorLogState == 0) {
        out.print("errorlogging is OFF\n");
        return;
    }
    // These arrays may be full without a terminator, so their lengths are bounded here and used as
    // precisions below.
    size_t schema = strnlen(ctx->errorLogSchema, sizeof ctx->errorLogSchema);
    size_t table = strnlen(ctx->errorLogTable, sizeof ctx->errorLogTable);
    // The 2 extra bytes are the dot and the terminator: a schema of 2 and a table of 4 characters
    // need 8 bytes, 7 for the joined name and 1 to end it.
    auto *name = static_cast<char *>(vqlaloe(ctx, schema + table + 2));
    if (name == nullptr)
        return;
    if (schema > 0)
        std::snprintf(name, schema + table + 2, "%.*s.%.*s", static_cast<int>(schema), ctx->errorLogSchema,
                      static_cast<int>(table), ctx->errorLogTable);
    else
        std::snprintf(name, table + 1, "%.*s", static_cast<int>(table), ctx->errorLogTable);
    size_t identifier = strnlen(ctx->errorLogIdentifier, sizeof ctx->errorLogIdentifier);
    // With no identifier both its keyword and its text are empty, so the line ends right after the
    // table name.
    out.print("errorlogging is %s TABLE %s%s%.*s\n", "ON", name, identifier > 0 ? " IDENTIFIER " : "",
              static_cast<int>(identifier), ctx->errorLogIdentifier);
    vqlfre(ctx, name);
}

void showSecuredCol(const ClientContext *ctx, Display &out)
{
    if (ctx->set.securedCol.on == 0) {
        out.print("securedcol is OFF\n");
        return;
    }
    out.print("securedcol is %s%s%s%s%s\n", "ON", " UNAUTHORIZED ", vqlpdesecmask(ctx, SECURED_UNAUTHORISED),
              " UNKNOWN ", vqlpdesecmask(ctx, SECURED_UNKNOWN));
}

void showColsep(ClientContext *ctx, Display &out, const char *name)
{
    // A separator text is kept only when it is not all blanks; vqlsetnsep otherwise leaves a null
    // here and the width in SPACE, from which the blanks are rebuilt below.
    if (ctx->colsepText != nullptr) {
        out.print("%s \"%s\"\n", name, ctx->colsepText);
        return;
    }
    uint32_t width = ctx->set.space;
    // The width is widened to 64 bits before 1 is added; in 32 bits the largest width would wrap
    // to a size of 0 while memset still wrote the full width.
    auto *blanks = static_cast<char *>(vqlaloe(ctx, uint64_t{width} + 1));
    if (blanks == nullptr)
        return;
    std::memset(blanks, ' ', width);
    blanks[width] = '\0';
    out.print("%s \"%s\"\n", name, blanks);
    vqlfre(ctx, blanks);
}

void showPause(ClientContext *ctx, Display &out, const PauseSetting &pause)
{
    // Both states use message 294 with three arguments: a lead, the pause text and a closing
    // quote. When PAUSE is off, the word OFF stands as the lead and the other two are empty.
    if (pause.on == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 294, 3, "OFF", "", "");
    } else {
        // The lead text is owned here and released after the message is printed; when it cannot be
        // had, the message goes out with an empty lead.
        char *lead = vqlerrg(ctx, FACILITY_QU2, 295);
        // One byte more than the setting's array, so that a pause text filling all of it still
        // gets a terminator.
        char text[sizeof pause.text + 1];
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(strnlen(pause.text, sizeof pause.text)),
                      pause.text);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 294, 3, lead != nullptr ? lead : "", text, "\"");
        vqlfre(ctx, lead);
    }
    out.taggedPiece();
}

void showServerOutput(ClientContext *ctx, Display &out, const char *name, const ServerOutputSetting &so)
{
    if (so.on == 0) {
        vqlfmtp(ctx, CHANNEL_OUTPUT, "%s OFF\n", 1, name);
    } else {
        // 24 bytes hold any 64-bit number with sign and terminator.
        char digits[24];
        znls::nlsIntToStr(vqlstrlang(ctx), so.size, digits, sizeof digits);
        // 2 and 1 have words of their own; every other value shows as WORD_WRAPPED. A size of 0 is
        // shown as UNLIMITED.
        const char *format = so.format == 2 ? "TRUNCATED" : so.format == 1 ? "WRAPPED" : "WORD_WRAPPED";
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 5000, 3, name, so.size == 0 ? "UNLIMITED" : digits, format);
    }
    out.taggedPiece();
}

void showAutotrace(const AutotraceRecord *record, Display &out, const char *name)
{
    // No record yet means that AUTOTRACE was not set up, which shows as OFF.
    uint32_t mode = record != nullptr ? record->mode : uint32_t{AUTOTRACE_OFF};
    // The OFF bit is tested first and wins over ON; with neither bit set the mode is TRACEONLY.
    // EXPLAIN and STATISTICS are separate bits, added to whichever word was printed.
    out.print("%s %s", name, (mode & AUTOTRACE_OFF) ? "OFF" : (mode & AUTOTRACE_ON) ? "ON" : "TRACEONLY");
    if (mode & AUTOTRACE_EXPLAIN)
        out.print(" EXPLAIN");
    if (mode & AUTOTRACE_STATISTICS)
        out.print(" STATISTICS");
    out.print("\n");
}

void showAppInfo(ClientContext *ctx, Display &out, const char *name)
{
    const AppInfoStack *stack = ctx->appInfoStack;
    const AppInfoLevel *top = stack != nullptr ? stack->levels[0] : nullptr;
    // Stays empty when there is no level or no text; a longer text is cut to 63 bytes and the
    // terminator. The level's own length bounds the read.
    char text[64] = "";
    if (top != nullptr && top->text != nullptr)
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(top->length), top->text);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 630, 3, name, onOffExact(stack != nullptr ? stack->on : 0), text);
    out.taggedPiece();
}

void showClientVersion(ClientContext *ctx, Display &out, const char *name)
{
    int32_t major = 0, minor = 0, update = 0, patch = 0, portUpdate = 0;
    CallRequest request{};
    request.opcode = ZOP_CLIENT_VERSION;
    // The call writes the five numbers through these pointers, so the locals must stay alive until
    // vqlzdx returns. If it fails, the display prints nothing.
    request.args.clientVersion = ZopClientVersion{&major, &minor, &update, &patch, &portUpdate};
    if (vqlzdx(ctx, &request) != 0)
        return;
    out.print("%s %d.%d.%d.%d.%d\n", name, major, minor, update, patch, portUpdate);
}

/* _VFSTYPE [product]: the kind of file system serving the product's files. */
void showVfsType(ClientContext *ctx, Display &out, const char **position, uint32_t *consumed)
{
    // Steps over the option word itself. Since the position is then already past it, the consumed
    // count goes to 0, or the word loop in vqlsho would skip those bytes a second time.
    const char *after = vqlwfi(ctx, vqlwsk(ctx, *position));
    *position = after;
    *consumed = 0;
    const char *operand = vqlwsk(ctx, after);
    char *block = nullptr;
    const char *product = "quillet";
    if (*operand != '\0') {
        // The operand is part of the text after the option word, so that text's length bounds it.
        size_t size = std::strlen(after) + 2;
        block = static_cast<char *>(vqlaloe(ctx, size));
        if (block == nullptr)
            return;
        // On a failed read the position stays just after the option word; it moves past the
        // operand only once that has been read.
        int ok = 0;
        const char *next = vqlstr(ctx, block, static_cast<uint32_t>(size), operand, &ok);
        if (!ok) {
            vqlfre(ctx, block);
            return;
        }
        *position = next;
        // The product name lives in the block, which therefore is released only after fileVfsKind
        // has used it.
        product = block;
    }
    int kind = zfile::fileVfsKind(static_cast<const zfile::FileLayer *>(ctx->vendor.fileLayer), product, 1, 0);
    static constexpr const char *kKinds[] = {"DEF", "OSF", "SHL", "UNK", "CB"};
    // The bounds match the five words of kKinds; a kind outside them is reported as an internal
    // error instead of indexing the table.
    if (kind >= 0 && kind <= 4)
        out.print("%s\n", kKinds[kind]);
    else
        vqlieri(ctx, 2318, 1, 1, static_cast<uint32_t>(kind));
    vqlfre(ctx, block);
}

} // namespace

void vqlshosop(ClientContext *ctx, uint32_t identifier, const SetOptionDescriptor *row, int all,
               const char **position, uint32_t *consumed)
{
    if (row == nullptr)
        return;
    // This check comes before the Display is made, so a row outside the class leaves no output at
    // all.
    if (all && row->displayClass != SETCLASS_ALL)
        return;

    Display out(ctx);
    const char *name = row->keyword;
    // A row without a field is not looked up; cases for such rows take their value from elsewhere
    // in the context.
    void *field = row->fieldKind == SetFieldKind::none ? nullptr : vqlssovar(ctx, identifier);
    uint64_t value = vqlssofieldvalue(*row, field);
    // A reference, so the cases read the live settings and not a copy.
    SetOptionWords &s = ctx->set;

    switch (identifier) {
    case SETOPT_ARRAYSIZE: case SETOPT_COPYCOMMIT: case SETOPT_LOBOFFSET: case SETOPT_LOBPREFETCH:
    case SETOPT_LONG: case SETOPT_LONGCHUNKSIZE: case SETOPT_MAXDATA: case SETOPT_NUMWIDTH: case SETOPT_PAGESIZE:
    case SETOPT_PNO: case SETOPT_ROWPREFETCH: case SETOPT_SPACE: case SETOPT_SQLCODE:
        out.print("%s %d\n", name, static_cast<int32_t>(value));
        return;
    case SETOPT_RELEASE:
        out.print("%s %u\n", name, s.serverVersion);
        return;
    case SETOPT_LNO:
        // Counts the lines already used on the page: with a PAGESIZE of 24 and 10 lines left it
        // shows 14. PAGESIZE is made signed first, so that the difference can go below zero
        // without wrapping.
        out.print("%s %d\n", name, static_cast<int32_t>(s.pageSize) - ctx->linesLeft);
        return;
    case SETOPT_RESTRICT:
        out.print("%s %d\n", name, static_cast<int>(vqlcmxlev(ctx, ctx->commandRegistry)));
        return;
    case SETOPT_NEWPAGE:
        // 1000 is the stored form of NONE, not a line count.
        if (s.newPage == 1000)
            out.print("%s %s\n", name, "NONE");
        else
            out.print("%s %d\n", name, static_cast<int32_t>(s.newPage));
        return;
    case SETOPT_LINESIZE: {
        /* As SET LINESIZE sizes it, without touching the output buffer. */
        ctx->lineBufferSize = s.lineSize * static_cast<uint32_t>(znls::nlsCharsetMaxWidth(vqlstrlang(ctx)));
        out.print("%s %d", name, static_cast<int32_t>(s.lineSize));
        // SET LINESIZE WINDOW raises this flag and a typed LINESIZE clears it, so the word tells
        // whether the width follows the terminal.
        out.print(ctx->windowSize ? " WINDOW\n" : "\n");
        return;
    }
    case SETOPT_QUILLETCOMPATIBILITY: {
        // The unpacked version has five parts, of which the display shows the first three.
        uint32_t parts[5];
        vqlvsnunpack(ctx->quilletCompatibility, parts);
        out.print("%s %d.%d.%d\n", name, static_cast<int>(parts[0]), static_cast<int>(parts[1]),
                  static_cast<int>(parts[2]));
        return;
    }
    case SETOPT_ZDXCLIENTVERSION:
        showClientVersion(ctx, out, name);
        return;
    case SETOPT_ROWLIMIT:
        if (s.rowLimit > 0)
            vqlfmtp(ctx, CHANNEL_OUTPUT, "rowlimit %d\n", 1, static_cast<int>(s.rowLimit));
        else
            vqlfmtp(ctx, CHANNEL_OUTPUT, "rowlimit OFF\n", 0);
        out.taggedPiece();
        return;
    case SETOPT_HISTORY:
        // The two branches print differently: OFF goes through print and gets its tag from the
        // destructor, while ON goes through the message printer and must be marked as tagged.
        if (s.history == 0) {
            out.print("history is %s\n", "OFF");
        } else {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%u", s.history);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 630, 3, "history", "ON", digits);
            out.taggedPiece();
        }
        return;
    case SETOPT_STATEMENTCACHE:
        // The session's mode is read only after the connection test has passed; keep this order.
        if (!vqlsesconnected(ctx->session) || (ctx->session->mode & SESMODE_PRELIM)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "SHOW STATEMENTCACHE");
        } else if (vqlpergetstmtcache(ctx, s.statementCache)) {
            out.print("statementcache is %d\n", static_cast<int>(s.statementCache));
        }
        out.taggedPiece();
        return;

    case SETOPT_AUTOPRINT: case SETOPT_AUTORECOVERY: case SETOPT_CLOSECURSOR: case SETOPT_COLINVISIBLE:
    case SETOPT_DOCUMENT: case SETOPT_ECHO: case SETOPT_EMBEDDED: case SETOPT_EXITCOMMIT: case SETOPT_FLUSH:
    case SETOPT_FULLCOLNAME: case SETOPT_HEADING: case SETOPT_SCAN: case SETOPT_SPOOL: case SETOPT_SQLBLANKLINES:
    case SETOPT_SQLNUMBER: case SETOPT_TAB: case SETOPT_TERMOUT: case SETOPT_TIME: case SETOPT_TIMING:
    case SETOPT_TRIMOUT: case SETOPT_TRIMSPOOL: case SETOPT_VERIFY: case SETOPT_AT_10_1: case SETOPT_COPYLOWVALUE:
    case SETOPT_COPYNUMBERTOFLOAT: case SETOPT_SHOWROWSHIP: case SETOPT_SO_10_1:
        out.print("%s %s\n", name, onOff(value));
        return;
    case SETOPT_PRELIM:
        // Only the lowest bit counts, so a value of 2 shows OFF.
        out.print("%s %s\n", name, onOff(value & 1));
        return;
    case SETOPT_XMLOPTIMIZATIONCHECK: case SETOPT_COLJSON:
        out.print("%s %s", name, onOff(value));
        out.print("\n");
        return;
    case SETOPT_COPYTYPECHECK:
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 572, 1, onOff(value));
        out.taggedPiece();
        return;
    case SETOPT_AUTOCOMMIT:
        // A batch count above 1 takes precedence over the mode: 10 shows message 595 with 10,
        // while 0 or 1 falls through to the mode's word.
        if (s.autocommit.batchCount > 1) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 595, 1, static_cast<int>(s.autocommit.batchCount));
            out.taggedPiece();
        } else {
            static constexpr const char *kModes[] = {"OFF", "IMMEDIATE", "ALL", "CHANGE"};
            out.print("%s %s\n", name, pick(kModes, s.autocommit.mode));
        }
        return;
    case SETOPT_WRAP:
        out.print("%s : ", name);
        // The option is kept the other way round, as truncate: nonzero selects message 289 and
        // zero 290. The mark must follow this call, since the print before it cleared the mark.
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, s.truncate != 0 ? 289 : 290, 0);
        out.taggedPiece();
        return;
    case SETOPT_SERVEROUTPUT:
        showServerOutput(ctx, out, name, s.serverOutput);
        return;
    case SETOPT_AUTOTRACE:
        showAutotrace(ctx->autotrace, out, name);
        return;
    case SETOPT_APPINFO:
        showAppInfo(ctx, out, name);
        return;

    case SETOPT_FLAGGER: {
        // The order must match the levels 0 to 3 that vqlsff sends to the server.
        static constexpr const char *kWords[] = {"OFF", "ENTRY", "INTERMEDIATE", "FULL"};
        out.print("%s %s\n", name, pick(kWords, value));
        return;
    }
    case SETOPT_RECSEP: {
        static constexpr const char *kWords[] = {"OFF", "WRAP", "EACH"};
        out.print("%s %s\n", name, pick(kWords, value));
        return;
    }
    case SETOPT_SHOWMODE: {
        // Indexed by the SHOWMODE bits: 1 is BEFORE, 2 is AFTER and both together make 3, BOTH.
        static constexpr const char *kWords[] = {"OFF", "BEFORE", "AFTER", "BOTH"};
        out.print("%s %s\n", name, pick(kWords, value));
        return;
    }
    case SETOPT_SQLCASE: {
        static constexpr const char *kWords[] = {"MIXED", "UPPER", "LOWER"};
        out.print("%s %s\n", name, pick(kWords, value));
        return;
    }
    case SETOPT_SHIFTINOUT: {
        static constexpr const char *kWords[] = {"INVISIBLE", "VISIBLE"};
        out.print("%s %s\n", name, pick(kWords, value));
        return;
    }
    case SETOPT_COMPATIBILITY:
        // The stored 2 and 3 stand for versions 7 and 8; every other value shows as NATIVE.
        if (value == 2 || value == 3)
            out.print("%s version %d\n", name, value == 2 ? 7 : 8);
        else
            out.print("%s version %s\n", name, "NATIVE");
        return;
    case SETOPT_FEEDBACK:
        /* The ONLY and SQL_ID flags of SET FEEDBACK are not kept yet: both
        ** read as clear. */
        if (s.feedback != 0)
            vqlfmtp(ctx, CHANNEL_OUTPUT, "FEEDBACK ON for %d or more rows SQL_ID %s\n", 2,
                    static_cast<int>(s.feedback), "OFF");
        else
            vqlfmtp(ctx, CHANNEL_OUTPUT, "%s OFF SQL_ID %s\n", 2, name, "OFF");
        out.taggedPiece();
        return;

    case SETOPT_BLOCKTERMINATOR: case SETOPT_CMDSEP: case SETOPT_CONCAT: case SETOPT_DEFINE: case SETOPT_ESCAPE:
    case SETOPT_ESCCHAR: case SETOPT_HEADSEP: case SETOPT_RECSEPCHAR: case SETOPT_SQLPREFIX:
    case SETOPT_SQLTERMINATOR: case SETOPT_UNDERLINE:
        // A zero character means the option is off. Otherwise the message takes the character's
        // code twice, as two separate arguments.
        if (value == 0)
            vqlfmtp(ctx, CHANNEL_OUTPUT, "%s OFF\n", 1, name);
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 292, 3, name, static_cast<int>(value), static_cast<int>(value));
        out.taggedPiece();
        return;
    case SETOPT_BUFFER:
        out.print("%s %.*s\n", name, static_cast<int>(strnlen(ctx->currentBufferName, sizeof ctx->currentBufferName)),
                  ctx->currentBufferName);
        return;
    case SETOPT_EDITFILE: case SETOPT_ENDBUFTOKEN: case SETOPT_INSTANCE: case SETOPT_LOGSOURCE: case SETOPT_NULL:
    case SETOPT_NUMFORMAT: case SETOPT_SQLCONTINUE: case SETOPT_SQLPROMPT: case SETOPT_SUFFIX: {
        int length = 0;
        const char *text = fieldText(ctx, *row, field, &length);
        // The precision is needed because an inline text may lack a terminator; with no text it is
        // 0 and the quotes stay empty.
        out.print("%s \"%.*s\"\n", name, length, text);
        return;
    }
    case SETOPT_COLSEP:
        showColsep(ctx, out, name);
        return;
    case SETOPT_PAUSE:
        showPause(ctx, out, s.pause);
        return;
    case SETOPT_USER:
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 291, 1, s.userVariableText);
        out.taggedPiece();
        return;
    case SETOPT_DESCRIBE:
        out.print("%s DEPTH %lu LINENUM %s INDENT %s\n", name, static_cast<unsigned long>(s.describe.depth),
                  onOff(s.describe.lineNumbers), onOff(s.describe.indent));
        return;
    case SETOPT_TTITLE:
        showTitle(ctx, out, name, ctx->ttitle, false);
        return;
    case SETOPT_BTITLE:
        showTitle(ctx, out, name, ctx->btitle, false);
        return;
    case SETOPT_REPHEADER:
        showTitle(ctx, out, name, ctx->repheader, true);
        return;
    case SETOPT_REPFOOTER:
        showTitle(ctx, out, name, ctx->repfooter, true);
        return;
    case SETOPT_MARKUP:
        showMarkup(ctx, out, name);
        return;
    case SETOPT_XQUERY: {
        // Entry 2 repeats the word of entry 0, and the print below gives that same word for values
        // above 3, so both tables are read within their four entries.
        static constexpr const char *kNode[] = {"BYREFERENCE", "BYVALUE", "BYREFERENCE", "DEFAULT"};
        static constexpr const char *kOrdering[] = {"ORDERED", "UNORDERED", "ORDERED", "DEFAULT"};
        out.print("xquery BASEURI \"%.*s\" CONTEXT \"%.*s\" NODE %s ORDERING %s\n",
                  ctx->xqBaseUri != nullptr ? static_cast<int>(ctx->xqBaseUriLength) : 0,
                  ctx->xqBaseUri != nullptr ? ctx->xqBaseUri : "",
                  ctx->xqContext != nullptr ? static_cast<int>(ctx->xqContextLength) : 0,
                  ctx->xqContext != nullptr ? ctx->xqContext : "",
                  ctx->xqNode <= 3 ? kNode[ctx->xqNode] : "BYREFERENCE",
                  ctx->xqOrdering <= 3 ? kOrdering[ctx->xqOrdering] : "ORDERED");
        return;
    }
    case SETOPT_ERRORLOGGING:
        showErrorLogging(ctx, out);
        return;
    case SETOPT_SECUREDCOL:
        showSecuredCol(ctx, out);
        return;

    case SETOPT_VFSTYPE:
        // This display reads an operand of its own, so it gets the loop's position and count to
        // move them.
        showVfsType(ctx, out, position, consumed);
        return;
    case SETOPT_ERRORS: case SETOPT_SGA: case SETOPT_PARAMETERS: case SETOPT_SPPARAMETERS: case SETOPT_EDITION:
    case SETOPT_CON_NAME: case SETOPT_CON_ID: case SETOPT_PDBS: case SETOPT_PDBDETAILS: case SETOPT_RECYCLEBIN:
        // These words print through other code, which also moves the position; the mark after the
        // call keeps the destructor from adding a tag.
        vqlshosrv(ctx, identifier, position, consumed);
        out.taggedPiece();
        return;
    default:
        // Reached when a table row has no case above, so a new option that SHOW accepts needs a
        // display here.
        vqlieri(ctx, 2315, 1, 1, identifier);
        return;
    }
}
