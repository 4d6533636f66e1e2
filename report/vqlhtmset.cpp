/*
** SET MARKUP and the -M option: one parser for both (mode 1 the command
** line, 2 the SET command; they differ in the usage lines and the word an
** unknown option is reported under).  HTML [ON|OFF] with the HEAD, BODY,
** TABLE, ENTMAP, SPOOL and PREFORMAT options; CSV {ON|OFF} with DELIMITER
** and QUOTE.  CSV ON raises the fetch settings and the page size that still
** hold their start-up values and CSV OFF puts back those it raised.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "report/vqlrpt.h"

namespace {

// The values are the one-based places of the words in kMarkupWords, so the enum and the table must
// change together. BODY to TABLE must also stay one unbroken run, because vqlhtmsetopts picks out
// the HTML options by that range.
enum MarkupWord {
    MW_ON = 1, MW_OFF, MW_HTML, MW_XML, MW_BODY, MW_HEAD, MW_ENTMAP, MW_PREFORMAT, MW_SPOOL, MW_TABLE, MW_CSV
};
constexpr KeywordEntry kMarkupWords[] = {
    {"on", 0}, {"off", 0}, {"html", 0}, {"xml", 0}, {"body", 4}, {"head", 4}, {"entmap", 4},
    {"preformat", 3}, {"spool", 3}, {"table", 3}, {"csv", 0}, {nullptr, 0},
};
// ON comes out as 1 and OFF as 2, the same values as CW_ON and CW_OFF, which lets csvOptions
// compare a result from this table with those names.
constexpr KeywordEntry kOnOff[] = {{"on", 0}, {"off", 0}, {nullptr, 0}};
enum CsvWord { CW_ON = 1, CW_OFF, CW_DELIMITER, CW_QUOTE };
constexpr KeywordEntry kCsvWords[] = {{"on", 0}, {"off", 0}, {"delimiter", 5}, {"quote", 5}, {nullptr, 0}};

/* The largest HEAD, BODY or TABLE text, in bytes. */
constexpr uint32_t kMarkupTextSize = 3000;

/* The settings CSV ON raises while they hold their start-up values. */
struct RaisedSetting {
    uint32_t SetOptionWords::*field;
    uint32_t startUp;
    uint32_t underCsv;
    // The setting's own bit in csvSavedDefaults, set while CSV ON has it raised; two rows must not
    // share one.
    uint32_t bit;
};
// With the first row, an arraySize of 15 becomes 100 under CSV ON and bit 1 is noted; CSV OFF sees
// the bit, writes 15 back and clears it. An arraySize of 50 is not the start-up value, so it stays
// 50 both ways.
constexpr RaisedSetting kRaised[] = {
    {&SetOptionWords::arraySize, 15, 100, 1},
    {&SetOptionWords::rowPrefetch, 1, 2, 2},
    {&SetOptionWords::statementCache, 0, 20, 4},
    {&SetOptionWords::lobPrefetch, 0, 16384, 8},
    {&SetOptionWords::pageSize, 14, 50000, 16},
};

// Returned as the parse position when the rest of a refused command is to count as read.
const char *endOf(const char *text)
{
    return text + std::strlen(text);
}

void usage(ClientContext *ctx, int mode)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, mode == 1 ? 741 : 739, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, mode == 1 ? 742 : 740, 0);
}

/* After an HTML option error: HTML off (the web edition keeps it), ENTMAP on
** so that no later output goes out unmapped, and the texts unset. */
void resetOptions(ClientContext *ctx, int mode, bool withUsage)
{
    HtmlMarkupState *m = ctx->markup;
    if (!ctx->webEdition)
        m->markupFlags &= static_cast<uint8_t>(~0x1);
    m->entmapOn = 1;
    m->spoolOption = 0;
    m->stdoutBegin = 0;
    m->preformatOn = 0;
    vqlfre(ctx, m->headText);
    vqlfre(ctx, m->bodyText);
    vqlfre(ctx, m->tableText);
    // Cleared together with the frees, since readText frees whatever a slot holds before it stores
    // a new text there. A null HEAD text also makes vqlhtmprttag write the built-in style sheet
    // and title.
    m->headText = m->bodyText = m->tableText = nullptr;
    if (withUsage && !ctx->webEdition)
        usage(ctx, mode);
}

const char *unknownWord(int mode)
{
    return mode == 1 ? "-MARKUP" : "SET";
}

/* CSV {ON|OFF} [DELIMITER c] [QUOTE {ON|OFF}].  Nothing is applied until
** the whole command has been read, so a refused command changes nothing. */
const char *csvOptions(ClientContext *ctx, const char *text, uint32_t *status)
{
    int onOff = 0;  /* CW_ON or CW_OFF once given */
    int quote = 0;  /* CW_ON or CW_OFF once given */
    char delimiter = '\0'; /* once given */
    const char *p = text;
    // Each turn reads one word with its operand into the locals; the end of the text is the only
    // way out that goes on to apply them.
    for (;;) {
        p = vqlwsk(ctx, p);
        if (*p == '\0')
            break;
        uint32_t consumed = 0;
        int word = vqlkwd(ctx, p, kCsvWords, &consumed);
        const char *after = p + consumed;
        switch (word) {
        case CW_ON:
        case CW_OFF:
            // ON or OFF may be given once, so CSV ON OFF is refused, and so is CSV ON ON.
            if (onOff != 0) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
                *status = 0;
                return p;
            }
            onOff = word;
            p = after;
            break;
        case CW_DELIMITER: {
            // ON or OFF has to come before DELIMITER and QUOTE. As the caller turns away an empty
            // operand, onOff is therefore set whenever the loop ends normally.
            if (onOff == 0) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1659, 0);
                *status = 0;
                return p;
            }
            const char *operand = vqlwsk(ctx, after);
            if (*operand == '\0') {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
                *status = 0;
                return operand;
            }
            char value[256];
            int ok = 0;
            const char *next = vqlstr(ctx, value, sizeof value, operand, &ok);
            // The length is counted in bytes, so an empty string, two characters or one multibyte
            // character are all refused.
            if (!ok || std::strlen(value) != 1) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1660, 0);
                *status = 0;
                return operand;
            }
            delimiter = value[0];
            p = next;
            break;
        }
        case CW_QUOTE: {
            if (onOff == 0) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1659, 0);
                *status = 0;
                return p;
            }
            const char *operand = vqlwsk(ctx, after);
            consumed = 0;
            int value = vqlkwd(ctx, operand, kOnOff, &consumed);
            if (quote == CW_ON || value <= 0) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
                *status = 0;
                return operand;
            }
            // Kept apart from the context's setting, because 0 must go on meaning that QUOTE was
            // not given.
            quote = value;
            p = operand + consumed;
            break;
        }
        default:
            /* Nothing of the command is applied. */
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
            *status = 0;
            return p;
        }
    }
    /* A delimiter that is the quote character while values are quoted would
    ** make every quoted value unreadable. */
    const char finalDelimiter = onOff == CW_OFF ? ',' : delimiter != '\0' ? delimiter : ctx->csvDelimiter;
    // Works out the quoting the command would end with: an explicit QUOTE decides, otherwise OFF
    // goes back to quoting and ON keeps the present setting. The test has to come before the first
    // assignment below, or a refused command would leave half its changes behind.
    const bool finalQuote = quote != 0 ? quote == CW_ON : onOff == CW_OFF || ctx->csvQuote != 0;
    if (finalQuote && finalDelimiter == ctx->csvQuoteChar) {
        const char shown[2] = {finalDelimiter, '\0'};
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1662, 1, shown);
        *status = 0;
        return p;
    }
    SetOptionWords &s = ctx->set;
    if (onOff == CW_ON) {
        ctx->csvMarkup = 2;
        // Only a field still at its start-up value is raised. A second CSV ON finds pageSize at
        // 50000 instead of 14, passes it by and leaves its bit set, so a later CSV OFF still
        // restores it.
        for (const RaisedSetting &r : kRaised)
            if (s.*r.field == r.startUp) {
                s.*r.field = r.underCsv;
                ctx->csvSavedDefaults |= r.bit;
            }
    } else if (onOff == CW_OFF) {
        ctx->csvQuote = 1;
        ctx->csvMarkup = 0;
        ctx->csvDelimiter = ',';
        ctx->csvQuoteChar = '"';
        // Headings are owed again after the change of format; vqlhtmrow declines rows while this
        // is set.
        ctx->headingsDue = 1;
        // The bits decide, not the values: a pageSize that the user had set to 50000 before CSV ON
        // has no bit and is left alone.
        for (const RaisedSetting &r : kRaised)
            if (ctx->csvSavedDefaults & r.bit) {
                s.*r.field = r.startUp;
                ctx->csvSavedDefaults &= ~r.bit;
            }
    }
    // With OFF a delimiter is read and checked but not kept, so the comma set above stands, in
    // line with finalDelimiter.
    if (delimiter != '\0' && onOff == CW_ON)
        ctx->csvDelimiter = delimiter;
    // Must follow the OFF branch, which sets csvQuote to 1; placed earlier, the QUOTE OFF of CSV
    // OFF QUOTE OFF would be lost.
    if (quote != 0)
        ctx->csvQuote = quote == CW_ON ? 1 : 0;
    *status = 1;
    return p;
}

/* Replaces one of the HEAD, BODY and TABLE texts. */
enum class TextResult { stored, noOperand, badOperand, noMemory };
// Reads the operand into a buffer of the largest size, cuts that down to the text's length and
// hands it to the slot, which owns it from then on. With noOperand and noMemory both the slot and
// the position stay as they were; with badOperand the old text is replaced by an empty one and the
// rest of the command is skipped.
TextResult readText(ClientContext *ctx, const char *text, const char **position, char **slot)
{
    const char *operand = vqlwsk(ctx, text);
    if (*operand == '\0')
        return TextResult::noOperand;
    auto *value = static_cast<char *>(vqlaloe(ctx, kMarkupTextSize));
    if (value == nullptr)
        return TextResult::noMemory;
    int ok = 0;
    const char *after = vqlstr(ctx, value, kMarkupTextSize, operand, &ok);
    // Whatever was read of a bad operand is dropped, so a cut-off text cannot end up in a
    // document.
    if (!ok)
        value[0] = '\0';
    size_t length = std::strlen(value);
    auto *stored = static_cast<char *>(vqlalor(ctx, value, length + 1));
    // If the block cannot be cut down, the full-size buffer is kept as the text.
    if (stored == nullptr)
        stored = value;
    // The old text is freed only now, after the new one is certain, so running out of memory does
    // not lose it here.
    vqlfre(ctx, *slot);
    *slot = stored;
    *position = ok ? after : endOf(operand);
    return ok ? TextResult::stored : TextResult::badOperand;
}

} // namespace

// Applies each option as soon as it is read, unlike csvOptions. Most errors then go through
// resetOptions, which undoes more than the failing option: ENTMAP OFF followed by an unknown word
// ends with ENTMAP on and all three texts unset. Returns where reading stopped, with the outcome
// in status.
const char *vqlhtmsetopts(ClientContext *ctx, const char *text, uint32_t *status, int mode)
{
    HtmlMarkupState *m = ctx->markup;
    const char *p = text;
    for (;;) {
        p = vqlwsk(ctx, p);
        if (*p == '\0') {
            *status = 1;
            return p;
        }
        uint32_t consumed = 0;
        int word = vqlkwd(ctx, p, kMarkupWords, &consumed);
        if (word <= 0) {
            p += vqlerr(ctx, unknownWord(mode), "", p);
            *status = 0;
            resetOptions(ctx, mode, false);
            return p;
        }
        // ON, OFF, HTML, XML and CSV are known words but no HTML options. HTML ON CSV ON is
        // refused here, as the options of HTML run to the end of the command.
        if (word < MW_BODY || word > MW_TABLE) {
            *status = 0;
            resetOptions(ctx, mode, true);
            return endOf(p);
        }
        p += consumed;
        bool locked = ctx->webEdition && ctx->entmapLocked;
        switch (word) {
        case MW_BODY:
        case MW_HEAD:
        case MW_TABLE: {
            const char *name = word == MW_BODY ? "BODY" : word == MW_HEAD ? "HEAD" : "TABLE";
            if (locked) {
                vqlerr(ctx, "SET MARKUP HTML", "", name);
                *status = 0;
                resetOptions(ctx, mode, true);
                return endOf(p);
            }
            char **slot = word == MW_BODY ? &m->bodyText : word == MW_HEAD ? &m->headText : &m->tableText;
            switch (readText(ctx, p, &p, slot)) {
            case TextResult::stored:
                break;
            case TextResult::noOperand:
                *status = 0;
                resetOptions(ctx, mode, true);
                return p;
            // The one error that does not reset the options: those read before it stay in force,
            // and this text is left empty.
            case TextResult::badOperand:
                /* vqlstr has said what is wrong with the operand. */
                *status = 0;
                return p;
            case TextResult::noMemory:
                *status = 0;
                resetOptions(ctx, mode, false);
                return p;
            }
            break;
        }
        case MW_ENTMAP:
        case MW_PREFORMAT:
        case MW_SPOOL: {
            if (word == MW_SPOOL && ctx->webEdition) {
                vqlerr(ctx, "SET MARKUP HTML", "", "SPOOL");
                *status = 0;
                resetOptions(ctx, mode, true);
                return endOf(p);
            }
            if (word == MW_ENTMAP && locked) {
                vqlerr(ctx, "SET MARKUP HTML", "", "ENTMAP");
                *status = 0;
                resetOptions(ctx, mode, true);
                return endOf(p);
            }
            const char *operand = vqlwsk(ctx, p);
            consumed = 0;
            int value = vqlkwd(ctx, operand, kOnOff, &consumed);
            if (value <= 0) {
                *status = 0;
                resetOptions(ctx, mode, true);
                return endOf(p);
            }
            uint8_t on = value == 1 ? 1 : 0;
            if (word == MW_ENTMAP)
                m->entmapOn = on;
            else if (word == MW_PREFORMAT)
                m->preformatOn = on;
            else
                m->spoolOption = on;
            p = operand + consumed;
            break;
        }
        // Not reached, since the range test above lets through only the six words handled here.
        default:
            break;
        }
    }
}

// Without markup state the text comes back unread, with status 0 and no message. Otherwise the
// first word chooses the parser, and both parsers read on to the end of the text or to an error.
const char *vqlhtmsetmu(ClientContext *ctx, const char *text, int mode, uint32_t *status)
{
    HtmlMarkupState *m = ctx->markup;
    *status = 0;
    if (m == nullptr)
        return text;
    const char *p = text;
    for (;;) {
        p = vqlwsk(ctx, p);
        if (*p == '\0') {
            *status = 1;
            return p;
        }
        uint32_t consumed = 0;
        int word = vqlkwd(ctx, p, kMarkupWords, &consumed);
        if (word <= 0) {
            p += vqlerr(ctx, unknownWord(mode), "", p);
            *status = 0;
            return p;
        }
        const char *rest = vqlwsk(ctx, p + consumed);
        if (word == MW_HTML) {
            if (*rest == '\0') {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, "html");
                if (!ctx->webEdition)
                    usage(ctx, mode);
                *status = 0;
                return rest;
            }
            consumed = 0;
            // ON or OFF may be left out: HTML ENTMAP OFF finds neither here, keeps the HTML flag
            // as it is and passes the whole rest on as options.
            int onOff = vqlkwd(ctx, rest, kOnOff, &consumed);
            if (onOff == 1) {
                // The same bit as kHtmlOn in report/vqlhtmdoc.cpp, which keeps its own constant
                // for it; the two must agree.
                m->markupFlags |= 0x1;
            } else if (onOff == 2) {
                if (ctx->webEdition) {
                    vqlerr(ctx, "SET MARKUP HTML", "", "OFF");
                    *status = 0;
                    return rest;
                }
                m->markupFlags &= static_cast<uint8_t>(~0x1);
            }
            if (onOff > 0)
                rest += consumed;
            // Called once the flag is settled and before any option is read. When it fails, the
            // command ends with the flag already changed.
            if (!vqlhtmupdbuf(ctx)) {
                *status = 0;
                return rest;
            }
            p = vqlhtmsetopts(ctx, rest, status, mode);
            if (*status == 0)
                return p;
        } else if (word == MW_CSV) {
            if (*rest == '\0') {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, "csv");
                if (!ctx->webEdition)
                    usage(ctx, mode);
                *status = 0;
                return rest;
            }
            p = csvOptions(ctx, rest, status);
            if (*status == 0)
                return p;
        } else {
            // Reached by XML, by ON or OFF alone, and by an HTML option given without the word
            // HTML before it.
            if (!ctx->webEdition)
                usage(ctx, mode);
            *status = 0;
            return endOf(p);
        }
    }
}

// The SET command's entry, in mode 2. Returns 1 on success and 0 after an error, moving the
// caller's position to where reading stopped; with nothing after the option name the position is
// not touched.
int vqlhtmset(ClientContext *ctx, const char *optionName, const char **position)
{
    const char *text = vqlwsk(ctx, *position);
    if (*text == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 281, 1, optionName);
        usage(ctx, 2);
        return 0;
    }
    uint32_t status = 0;
    *position = vqlhtmsetmu(ctx, text, 2, &status);
    return status != 0 ? 1 : 0;
}
