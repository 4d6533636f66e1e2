/*
** ACCEPT: parses the command's options, tests the DEFAULT (which also
** catches a bad FORMAT before any prompt), prompts and reads until the
** reply passes the type and format test, and stores it.  The reply always
** comes from the primary input, never from the script running ACCEPT.
**
** A HIDE reply is read without echo and never shown again: its messages
** name only the type or the format, nothing of it goes to the spool file,
** and the hidden read never reaches the command history.
*/
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/date/date.h"
#include "platform/fp/fp.h"
#include "platform/nls/nls.h"
#include "platform/number/number.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlkwd.h"
#include "foundation/vqllex.h"
#include "foundation/vqlstr.h"
#include "driver/vqlini.h"
#include "state/vqlacc.h"
#include "state/vqlhis.h"
#include "state/vqlvar.h"
#include "vqlspool.h"
#include "driver/vqldrvi.h"

namespace {

// The extra byte is for the closing NUL. A name scanned by vqlsym and the name kept in
// AcceptRequest both use this size.
constexpr uint32_t kNameSize = VARIABLE_NAME_LIMIT + 1;
constexpr uint32_t kPromptSize = 100;   /* PROMPT and FORMAT: 99 characters */
constexpr uint32_t kDefaultSize = 241;  /* DEFAULT: 240 characters */
// This must not fall below kDefaultSize: an empty reply is replaced by the DEFAULT text in this
// same buffer, and a smaller one would cut it short.
constexpr uint32_t kReplySize = 242;    /* a reply of at most 241 bytes */

// The values are row numbers of kOptions counted from 1, because parse switches directly on what
// vqlkwd returns and needs 0 and -1 for other outcomes. OPT_NUMBER is 5 and "number" is the fifth
// row, so a new option has to go into both lists at the same place.
enum Option : int {
    OPT_HIDE = 1, OPT_PROMPT, OPT_NOPROMPT, OPT_CHAR, OPT_NUMBER, OPT_DATE, OPT_FORMAT, OPT_DEFAULT,
    OPT_BINARY_FLOAT, OPT_BINARY_DOUBLE,
};

constexpr KeywordEntry kOptions[] = {
    {"hide", 0},   {"prompt", 0}, {"noprompt", 4}, {"char", 0},          {"number", 3},
    {"date", 4},   {"format", 3}, {"default", 3},  {"binary_float", 0}, {"binary_double", 0},
    {nullptr, 0},
};

// Holds everything parse learns from the command line. The text arrays have no initializers of
// their own; vqlacc creates the record with empty braces, which zeroes them, so an option that was
// not given reads as an empty string.
struct AcceptRequest {
    char name[kNameSize];
    char prompt[kPromptSize];
    char format[kPromptSize];
    char defaultText[kDefaultSize];
    int type = ACCEPT_CHAR;
    bool hide = false, promptGiven = false, formatGiven = false, defaultGiven = false;
};

// Gives the word shown in messages. Every type without its own case, ACCEPT_CHAR included, reads
// as CHAR.
const char *typeName(int type)
{
    switch (type) {
    case ACCEPT_NUMBER: return "NUMBER";
    case ACCEPT_BINARY_FLOAT: return "BINARY_FLOAT";
    case ACCEPT_BINARY_DOUBLE: return "BINARY_DOUBLE";
    case ACCEPT_DATE: return "DATE";
    default: return "CHAR";
    }
}

// Tests the character at which vqlsym stopped in an unquoted name: the name must be followed by
// the end of the text, white space or an underscore.
bool nameMayEndWith(const char *p)
{
    return *p == '\0' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '_';
}

/* A failed value test: the value is named unless it is hidden. */
void badValue(ClientContext *ctx, int type, const char *value, int hide)
{
    if (hide)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 780, 1, typeName(type));
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 425, 2, value, typeName(type));
}

// The caller picks the message for a visible value: 598 for text and numbers, 685 for dates. A
// hidden value gets 781 whatever number was passed, since that message takes the format alone.
void badForFormat(ClientContext *ctx, uint32_t number, const char *value, const char *format, int hide)
{
    if (hide)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 781, 1, format);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, number, 2, value, format);
}

// Compiles the format first, then fetches the current date that dateParse needs, then parses the
// value. A bad format is thus reported even when there is no value to test, and a parse failure
// counts only with valueTest set.
int checkDate(ClientContext *ctx, const char *format, int valueTest, const char *value, uint32_t length, int hide)
{
    /* The date services report their errors by status, so no recovery
    ** point is needed around them. */
    auto *model = static_cast<zdate::DateModel *>(vqlaloe(ctx, sizeof(zdate::DateModel)));
    // From here on the model belongs to this function. The later failures set valid to 0 instead
    // of returning, so that the one release at the end is reached on every path.
    if (model == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 0);
        return 0;
    }
    *model = zdate::DateModel{};
    int valid = 1;
    zdate::DateContext dates{};
    zdate::dateInit(dates);
    zdate::DateTime now{};
    zdate::DateTime parsed{};
    zdate::Status status = zdate::dateCompileFormat(format, *model);
    if (status != zdate::Status::ok) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 597, 2, format, "DATE");
        valid = 0;
    } else if ((status = zdate::osCurrentDate(dates, now)) != zdate::Status::ok) {
        vqlieri(ctx, 1010, 1, 1, static_cast<uint32_t>(status));
        valid = 0;
    } else if (zdate::dateParse(*model, std::string_view(value, length), now, parsed) != zdate::Status::ok &&
               valueTest) {
        badForFormat(ctx, 685, value, format, hide);
        valid = 0;
    }
    vqlfre(ctx, model);
    return valid;
}

/* The reply's bytes in the variable's form; the value test has passed. */
int store(ClientContext *ctx, AcceptRequest &r, const char *reply, uint32_t length)
{
    // The result steers the loop in vqlacc: 1 means stored and 0 means the variable store refused
    // it, both of which end the command; -1 means the reply could not be converted, and the user
    // is asked again.
    VariableSpec spec{};
    spec.name = r.name;
    uint8_t bytes[sizeof(znum::Number) + 2];
    const char *value = reply;
    znum::Format model;
    // For the numeric types vqlaccval has already accepted this format, so the model is there
    // whenever FORMAT was given. For CHAR and DATE the model is not used.
    bool withModel = r.formatGiven && znum::numParseFormat(r.format, model) == znum::Status::ok;
    std::string_view text(reply, length);
    switch (r.type) {
    case ACCEPT_CHAR:
    case ACCEPT_DATE:
        // A date is kept as the text that was typed; checkDate only tested it. The capacity counts
        // the closing NUL, and the narrowing to 16 bits loses nothing because a reply has at most
        // 241 bytes.
        spec.type = VAR_CHAR;
        spec.length = static_cast<int16_t>(length);
        spec.capacity = static_cast<int16_t>(length + 1);
        break;
    case ACCEPT_NUMBER: {
        /* A reply typed in its FORMAT's shape ("$1,234") is read with that
        ** model; the plain reader would refuse it or read another number. */
        znum::Number number;
        // Passing the value test does not settle the matter: the conversion to the stored image
        // can still fail, and an image longer than 22 bytes is refused too. Either way the user
        // gets a message and another prompt.
        size_t size = 0;
        if (znum::numParseWithFormat(text, withModel ? &model : nullptr, znum::Settings{}, number) !=
                znum::Status::ok ||
            znum::numToImage(number, bytes, sizeof bytes, &size) != znum::Status::ok || size > 22) {
            badValue(ctx, r.type, reply, r.hide);
            return -1;
        }
        spec.type = VAR_NUMBER;
        spec.length = static_cast<int16_t>(size);
        spec.capacity = static_cast<int16_t>(size + 1);
        value = reinterpret_cast<const char *>(bytes);
        break;
    }
    case ACCEPT_BINARY_FLOAT: {
        float f = 0;
        zfp::Status s = withModel ? zfp::fpFormattedToFloat(text, &model, znum::Settings{}, f)
                                  : zfp::fpTextToFloat(text, f);
        if (s != zfp::Status::ok) {
            badValue(ctx, r.type, reply, r.hide);
            return -1;
        }
        // The variable receives the value's raw machine bytes, not text, so its length is sizeof f
        // and no NUL is counted.
        std::memcpy(bytes, &f, sizeof f);
        spec.type = VAR_BINARY_FLOAT;
        spec.length = spec.capacity = sizeof f;
        value = reinterpret_cast<const char *>(bytes);
        break;
    }
    case ACCEPT_BINARY_DOUBLE: {
        double d = 0;
        zfp::Status s = withModel ? zfp::fpFormattedToDouble(text, &model, znum::Settings{}, d)
                                  : zfp::fpTextToDouble(text, d);
        if (s != zfp::Status::ok) {
            badValue(ctx, r.type, reply, r.hide);
            return -1;
        }
        std::memcpy(bytes, &d, sizeof d);
        spec.type = VAR_BINARY_DOUBLE;
        spec.length = spec.capacity = sizeof d;
        value = reinterpret_cast<const char *>(bytes);
        break;
    }
    default:
        vqlieri(ctx, 1013, 1, 1, static_cast<uint32_t>(r.type));
        return -1;
    }
    int result = vqlpsv(ctx, &spec, value);
    // The array is not read again, so a compiler could drop a plain memset; explicit_bzero stays.
    // Since value may point into this array, nothing may go on using that pointer after this line.
    explicit_bzero(bytes, sizeof bytes);
    if (result == STORE_OK) {
        // The flag is written on every successful store, in both directions: an ACCEPT without
        // HIDE clears the mark that an earlier hidden one left on the same variable.
        SubstitutionVariable *v = vqlfve(ctx, r.name);
        if (v != nullptr)
            v->hidden = r.hide ? 1 : 0;
        return 1;
    }
    if (result == STORE_BAD_NAME)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 553, 1, r.name);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 187, 0);
    return 0;
}

/* Reads the option words; false after the message. */
bool parse(ClientContext *ctx, const char *text, AcceptRequest &r)
{
    // Reads the name first and then options in any order until vqlkwd reports the end. Options may
    // repeat and the later one wins: NUMBER followed by CHAR leaves CHAR.
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 2, 0);
        return false;
    }
    // This scan is only a check on where an unquoted name stops, and its copy is thrown away. The
    // name that is kept is read by vqlstr from the same position, and a quoted name goes straight
    // there.
    if (*p != '\'' && *p != '"') {
        char scanned[kNameSize];
        const char *after = vqlsym(ctx, scanned, p, 1);
        if (!nameMayEndWith(after)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 668, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 669, 0);
            return false;
        }
    }
    int ok = 0;
    const char *next = vqlstr(ctx, r.name, sizeof r.name, p, &ok);
    if (!ok) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 3, 1, p);
        return false;
    }
    p = next;
    for (;;) {
        p = vqlwsk(ctx, p);
        uint32_t consumed = 0;
        int row = vqlkwd(ctx, p, kOptions, &consumed);
        // Row -1 is the successful end of the options; row 0 is a word the table does not know,
        // and the message shows the text from that word on.
        if (row == -1)
            return true;
        if (row == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 3, 1, p);
            return false;
        }
        const char *operand = p + consumed;
        // Stays null for options without an operand. PROMPT, FORMAT and DEFAULT point it at their
        // own field, and the shared code below reads one string into it, bounded by that field's
        // size.
        char *into = nullptr;
        uint32_t size = 0;
        switch (row) {
        case OPT_HIDE: r.hide = true; break;
        case OPT_PROMPT: r.promptGiven = true; into = r.prompt; size = sizeof r.prompt; break;
        // The text of an earlier PROMPT stays in r.prompt, but it is no longer used, because the
        // later steps look at promptGiven before the text.
        case OPT_NOPROMPT: r.promptGiven = false; break;
        case OPT_CHAR: r.type = ACCEPT_CHAR; break;
        case OPT_NUMBER: r.type = ACCEPT_NUMBER; break;
        case OPT_DATE: r.type = ACCEPT_DATE; break;
        case OPT_BINARY_FLOAT: r.type = ACCEPT_BINARY_FLOAT; break;
        case OPT_BINARY_DOUBLE: r.type = ACCEPT_BINARY_DOUBLE; break;
        case OPT_FORMAT: r.formatGiven = true; into = r.format; size = sizeof r.format; break;
        case OPT_DEFAULT: r.defaultGiven = true; into = r.defaultText; size = sizeof r.defaultText; break;
        default: break;
        }
        p = operand;
        if (into != nullptr) {
            ok = 0;
            next = vqlstr(ctx, into, size, vqlwsk(ctx, operand), &ok);
            if (!ok) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 3, 1, p);
                return false;
            }
            p = next;
        }
    }
}

/* What the primary input gave. */
enum class Read { Reply, Ended, Failed };

/* The rest of a line longer than the reply is read and dropped, so that it
** is never taken for the next command. */
void discardRest(ClientContext *ctx, void *file)
{
    char rest[512];
    // Reads in pieces of up to 511 bytes. A full piece without a newline means that more may
    // follow; a newline, a shorter piece (510 bytes or fewer), an empty one or a real read error
    // ends the loop.
    for (;;) {
        uint32_t length = 0, status = 0;
        int failed = vqlinp(ctx, rest, sizeof rest, &length, nullptr, 0, INPUT_MODE_LINE, file, &status);
        if (failed && status != INPUT_STATUS_NO_NEWLINE)
            return;
        if (length == 0 || rest[length - 1] == '\n' || length + 1 < sizeof rest)
            return;
    }
}

// Takes one of two roads. A hidden read hands the prompt to vqlinp and leaves early; a visible one
// prints the prompt itself and then reads from the caller's text, the primary file or the
// terminal. Both leave the text in reply, which must have kReplySize bytes.
Read readReply(ClientContext *ctx, const AcceptRequest &r, const char *prompt, char *reply)
{
    uint32_t length = 0, status = 0;
    if (r.hide) {
        int failed = vqlinp(ctx, reply, kReplySize, &length, prompt, static_cast<uint32_t>(std::strlen(prompt)),
                            INPUT_MODE_HIDDEN, nullptr, &status);
        // A hidden reply that is too long ends the command instead of being shortened, as the user
        // could not see what was cut off. What was read is wiped before the message goes out.
        if (failed) {
            explicit_bzero(reply, kReplySize);
            if (status == INPUT_STATUS_NO_NEWLINE)
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 232, 1, static_cast<int>(kReplySize - 1));
            else
                vqlieri(ctx, 1015, 1, 0);
            return Read::Failed;
        }
        // The spool file gets the prompt line without the reply, and only a prompt the command
        // itself gave; the default prompt of the web edition is left out.
        if (vqlspoon(ctx) && r.promptGiven)
            vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%s\n", prompt);
        return Read::Reply;
    }

    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(prompt));
    vqlfmt(ctx, CHANNEL_PROMPT, "%s", prompt);
    InputFrame &primary = ctx->primaryInput;
    int failed;
    /* A reply is no command: the history does not record it. */
    vqlhissuspend(ctx, 1);
    if (primary.kind == INPUT_CALLER_TEXT)
        failed = vqlinpm(ctx, reply, kReplySize, &length, &primary, &status);
    else
        failed = vqlinp(ctx, reply, kReplySize, &length, nullptr, 0, INPUT_MODE_LINE,
                        primary.file != nullptr ? primary.file : ctx->terminalInput, &status);
    // A missing newline has two causes, told apart by length. With 241 bytes the buffer is full
    // and the line was too long (241 + 1 >= 242); with 240 or fewer it is simply a last line
    // without a newline, taken as a normal reply.
    if (failed && status == INPUT_STATUS_NO_NEWLINE && length + 1 >= kReplySize) {
        // The web edition refuses the long line. Elsewhere the part that fitted stays as the reply
        // and the remainder is dropped.
        if (ctx->webEdition) {
            vqlhissuspend(ctx, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 232, 1, static_cast<int>(kReplySize - 1));
            return Read::Failed;
        }
        if (primary.kind != INPUT_CALLER_TEXT) /* the memory reader skips the rest itself */
            discardRest(ctx, primary.file != nullptr ? primary.file : ctx->terminalInput);
    }
    // Recording resumes before any of the returns below. The web edition's return above does it
    // for itself; a new return between the two calls would leave the history suspended.
    vqlhissuspend(ctx, 0);
    // The end of the input is not treated as a failure: the reply is made empty, so vqlacc can
    // still fall back on the DEFAULT.
    if (failed && status == INPUT_STATUS_END) {
        vqlsef(ctx);
        if (!ctx->libraryInstance)
            vqlcex(ctx, 0);
        reply[0] = '\0';
        return Read::Ended;
    }
    if (failed && status != INPUT_STATUS_NO_NEWLINE && ctx->webEdition) {
        vqlieri(ctx, 1015, 1, 0);
        return Read::Failed;
    }
    // The newline is removed first because the spool line adds its own; otherwise the file would
    // show an empty line after each reply.
    size_t n = std::strlen(reply);
    if (n > 0 && reply[n - 1] == '\n')
        reply[--n] = '\0';
    if (vqlspoon(ctx))
        vqlfmtf(ctx, ctx->spool->file, CHANNEL_OUTPUT, "%s\n", reply);
    return Read::Reply;
}

} // namespace

// vqlacc calls this once before prompting, with the DEFAULT, and then for each reply. The value
// must be NUL-terminated as well as counted by length, since the messages print it as a C string.
// The format must be a real string for DATE, where formatGiven is not looked at.
int vqlaccval(ClientContext *ctx, int type, int formatGiven, const char *format, int valueTest, const char *value,
              uint32_t length, int hide)
{
    std::string_view text(value, length);
    switch (type) {
    case ACCEPT_CHAR:
        if (!formatGiven)
            return 1;
        if (!vqlvfm(ctx, format)) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 597, 2, format, "CHAR");
            return 0;
        }
        // The width follows the format's first character and is compared in bytes: with A5 a reply
        // of 5 bytes passes and one of 6 is refused. The test for an empty format keeps format + 1
        // from pointing past the NUL.
        if (valueTest && format[0] != '\0' && length > vqlpnm(ctx, format + 1)) {
            badForFormat(ctx, 598, value, format, hide);
            return 0;
        }
        return 1;
    case ACCEPT_NUMBER:
    case ACCEPT_BINARY_FLOAT:
    case ACCEPT_BINARY_DOUBLE: {
        if (formatGiven) {
            znum::Format model;
            if (znum::numParseFormat(format, model) != znum::Status::ok) {
                vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 597, 2, format, typeName(type));
                return 0;
            }
            if (!valueTest)
                return 1;
            bool good;
            if (type == ACCEPT_NUMBER) {
                good = znum::numCheckWithFormat(text, model) != 0;
            } else if (type == ACCEPT_BINARY_FLOAT) {
                float f;
                good = zfp::fpFormattedToFloat(text, &model, znum::Settings{}, f) == zfp::Status::ok;
            } else {
                double d;
                good = zfp::fpFormattedToDouble(text, &model, znum::Settings{}, d) == zfp::Status::ok;
            }
            if (!good)
                badForFormat(ctx, 598, value, format, hide);
            return good ? 1 : 0;
        }
        if (!valueTest)
            return 1;
        // A reader may stop at the first character it cannot use, so its status alone is not
        // enough. If it takes 2 of the 5 bytes of "12abc", the counts differ and the value is
        // refused; an empty value is refused as well.
        size_t consumed = 0;
        bool good;
        if (type == ACCEPT_NUMBER) {
            znum::Number n;
            good = znum::numFromText(text, n, &consumed) == znum::Status::ok;
        } else if (type == ACCEPT_BINARY_FLOAT) {
            float f;
            good = zfp::fpTextToFloat(text, f, &consumed) == zfp::Status::ok;
        } else {
            double d;
            good = zfp::fpTextToDouble(text, d, &consumed) == zfp::Status::ok;
        }
        good = good && consumed == length && length > 0;
        if (!good)
            badValue(ctx, type, value, hide);
        return good ? 1 : 0;
    }
    case ACCEPT_DATE:
        return checkDate(ctx, format, valueTest, value, length, hide);
    default:
        vqlieri(ctx, 1014, 1, 1, static_cast<uint32_t>(type));
        return 1;
    }
}

int vqlacc(ClientContext *ctx, const char *text)
{
    // A library instance may prompt only when its caller has allowed it. The refusal is reported,
    // yet the command returns 1.
    if (ctx->libraryInstance && !ctx->promptingAllowed) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 850, 1, "ACCEPT");
        return 1;
    }
    auto *request = static_cast<AcceptRequest *>(vqlaloe(ctx, sizeof(AcceptRequest)));
    auto *reply = static_cast<char *>(vqlaloe(ctx, kReplySize));
    if (request == nullptr || reply == nullptr) {
        vqlfre(ctx, request);
        vqlfre(ctx, reply);
        return 0;
    }
    AcceptRequest &r = *new (request) AcceptRequest{};
    // These locals stand before the first goto because C++ does not allow a jump past an
    // initialized variable that is still in scope at the label.
    int result = 0;
    bool ended = false;
    char prompt[kPromptSize];

    if (!parse(ctx, text != nullptr ? text : "", r))
        goto done;

    // DATE always needs a format to test against. Without FORMAT it takes the session's date
    // format, and DD-MON-YY when there is no language record or it yields nothing.
    if (r.type == ACCEPT_DATE && !r.formatGiven) {
        r.formatGiven = true;
        r.format[0] = '\0';
        if (ctx->nlsLanguage != nullptr)
            znls::nlsLangInfo(*ctx->nlsLanguage, znls::LangItem::dateFormat, r.format, sizeof r.format);
        if (r.format[0] == '\0')
            std::snprintf(r.format, sizeof r.format, "%s", "DD-MON-YY");
    }
    // Without a DEFAULT only the format is tested. A bad one ends the command here with 0; inside
    // the loop it would fail every reply and the prompt would never stop coming back.
    if (!vqlaccval(ctx, r.type, r.formatGiven, r.format, r.defaultGiven, r.defaultText,
                   static_cast<uint32_t>(std::strlen(r.defaultText)), r.hide))
        goto done;

    std::snprintf(prompt, sizeof prompt, "%s", r.promptGiven ? r.prompt : "");
    if (ctx->webEdition && !r.promptGiven) {
        char *message = vqlerrg(ctx, FACILITY_QU2, 240);
        const char *m = message != nullptr ? message : "";
        // The sum also counts the placeholder that the name will replace, so it is slightly
        // strict: a message of 80 bytes with a %s and a name of 20 give 101 and are refused,
        // though the finished prompt would need 99.
        if (std::strlen(m) + std::strlen(r.name) + 1 > kPromptSize) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 314, 2, 10, m);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 283, 1, static_cast<int>(kPromptSize));
            vqlfre(ctx, message);
            goto done;
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        /* The message compiler checks the text against its one name. */
        std::snprintf(prompt, sizeof prompt, m, r.name);
#pragma GCC diagnostic pop
        // The format pointer m points into message, so the release has to wait until the prompt
        // has been built.
        vqlfre(ctx, message);
    }

    for (;;) {
        if (!ctx->libraryInstance && !svqlflush(ctx))
            vqlsef(ctx);
        Read got = readReply(ctx, r, prompt, reply);
        if (got == Read::Failed)
            goto done;
        if (got == Read::Ended)
            ended = true;
        // Tested before the reply is looked at, so an interrupted ACCEPT leaves the variable as it
        // was and still returns 1.
        if (vqlsasinterrupted(ctx)) {
            result = 1;
            goto done;
        }
        size_t n = std::strlen(reply);
        // readReply strips the newline only for visible replies; this covers the hidden ones,
        // whose value must not keep it either.
        if (n > 0 && reply[n - 1] == '\n')
            reply[--n] = '\0';
        // Without a DEFAULT the reply stays empty. CHAR without a format accepts that and stores
        // an empty value, while NUMBER refuses it and prompts again.
        if (n == 0) {
            std::snprintf(reply, kReplySize, "%s", r.defaultText);
            n = std::strlen(reply);
        }
        if (ctx->callerTextEnded && ctx->primaryInput.kind == INPUT_CALLER_TEXT) {
            result = 1;
            goto done;
        }
        // A reply equal to this token ends the command with 1 and stores nothing. The comparison
        // comes after the DEFAULT was filled in, so a DEFAULT with the same text has the same
        // effect.
        if (ctx->endBufToken != nullptr && ctx->endBufTokenLength > 0 && std::strcmp(reply, ctx->endBufToken) == 0) {
            result = 1;
            goto done;
        }
        if (vqlaccval(ctx, r.type, r.formatGiven, r.format, 1, reply, static_cast<uint32_t>(n), r.hide)) {
            int stored = store(ctx, r, reply, static_cast<uint32_t>(n));
            // On -1 the message is already out, and control falls through to the end-of-input test
            // and then to the next prompt.
            if (stored >= 0) {
                result = stored;
                goto done;
            }
        }
        /* With the input at its end no better reply can come. */
        if (ended)
            goto done;
    }
done:
    // Every exit after the allocation passes here. The reply is wiped whether hidden or not, and
    // both wipes must come before the memory is given back.
    explicit_bzero(reply, kReplySize);
    vqlfre(ctx, reply);
    // With HIDE the DEFAULT text may itself be the value that was stored, so the request is wiped
    // too. The flag is read from the record before the wipe clears it.
    if (r.hide)
        explicit_bzero(request, sizeof *request);
    r.~AcceptRequest();
    vqlfre(ctx, request);
    return result;
}
