/*
** The driver: the whole program for an executable.  vqldrv builds the
** instance, reads the options, the logon words and the start script from the
** command line, prints the banner, logs on, runs the profiles and then the
** read-execute loop, and ends the process with the exit status.
*/
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/file/file.h"
#include "platform/logon/logon.h"
#include "state/vqlbuf.h"
#include "driver/vqlcmd.h"
#include "driver/vqlcmdtab.h"
#include "vqlctx.h"
#include "driver/vqldrv.h"
#include "driver/vqldrvi.h"
#include "driver/vqlsta.h"
#include "foundation/vqlerr.h"
#include "exec/vqlexec.h"
#include "foundation/vqlfmt.h"
#include "driver/vqlini.h"
#include "report/vqlrpt.h"
#include "exec/vqlses.h"
#include "state/vqlvar.h"
#include "foundation/vqlvcu.h"
#include "driver/vqlvsn.h"

namespace {

// Size of the start script text, terminator included; appendText refuses whatever would not leave
// room for that last byte.
constexpr uint32_t kScriptTextSize = 5000;
constexpr uint32_t kBannerSize = 255;

/* What start-up builds before the loop runs; released on every way out. */
struct StartUp {
    // Logon tries before start-up gives up; -l lowers it to 1, which also changes the message
    // logonLoop ends with.
    int attempts = 3;
    // The pending line points into this block once prepareLogon has accepted it, so the block must
    // outlive the logon.
    LogonText *logon = nullptr;
    bool haveLogon = false;
    // Set by the logon word /nolog: vqldrv then skips both the logon loop and the messages that
    // follow a logon.
    bool nolog = false;
    char *script = nullptr;
    bool haveScript = false;
    char *banner = nullptr;
    bool markupGiven = false;
};

// Go carries on with the next step, End leaves without further text, and Usage prints the usage
// first and then leaves the same way.
enum class Outcome { Go, End, Usage };

bool wordIs(const char *arg, const char *word)
{
    // The whole word must match, in any case. "-s" does not match "-silent", so options with a
    // short and a long form test both.
    return strcasecmp(arg, word) == 0;
}

/* The script named on the command line, with its arguments. */
void pushScript(ClientContext *ctx, const char *scriptText)
{
    vqlsta(ctx, scriptText);
}

/* -M: the text is read as SET MARKUP reads it, with the command line's usage. */
int setMarkupFromCommandLine(ClientContext *ctx, const char *text)
{
    uint32_t status = 0;
    vqlhtmsetmu(ctx, text, 1, &status);
    return status != 0 ? 1 : 0;
}

/* The pre-scan: -static, -dynamic and -ac choose the call-interface
** environment mode and exclude each other. */
Outcome prescan(ClientContext *ctx, int argc, char **argv)
{
    // Runs before vqlcntini, so that the environment flags are set by then. Words it does not know
    // are passed over here and judged by parseOptions.
    for (int i = 1; i < argc && argv[i][0] == '-'; i++) {
        if (wordIs(argv[i], "-static")) {
            // The flag left by the earlier option makes the clash show in either order: "-static
            // -ac" fails at -ac, "-ac -static" at -static.
            if (ctx->dynamicEnvironment)
                return Outcome::Usage;
            ctx->staticEnvironment = 1;
        } else if (wordIs(argv[i], "-dynamic") || wordIs(argv[i], "-ac")) {
            if (ctx->staticEnvironment)
                return Outcome::Usage;
            ctx->dynamicEnvironment = 1;
        }
    }
    return Outcome::Go;
}

void useStdioOutput(ClientContext *ctx)
{
    ctx->stdioMode = 1;
    ctx->stdioOutput = stdout;
}

/* The options, while the next argument begins with '-'. */
Outcome parseOptions(ClientContext *ctx, int argc, char **argv, int &i, StartUp &s)
{
    // An option with a value takes it by advancing i itself, so i ends on the first word that
    // belongs to no option. With "-s -r 2 name", i goes from 1 to 2, takes the value at 3 and
    // stops at 4.
    for (; i < argc && argv[i][0] == '-'; i++) {
        const char *arg = argv[i];
        // A lone "-" gives the terminator here and ends in the default case as a usage error.
        char letter = arg[1];
        switch (letter) {
        case 'a': case 'A': case 'd': case 'D':
            // prescan has already acted on these words. They are accepted again because this pass
            // must recognise each option it walks over.
            if (!(wordIs(arg, "-ac") || wordIs(arg, "-dynamic")))
                return Outcome::Usage;
            if (ctx->staticEnvironment)
                return Outcome::Usage;
            ctx->dynamicEnvironment = 1;
            break;
        case 'c': case 'C':
            if (!(wordIs(arg, "-c") || wordIs(arg, "-compatibility")))
                return Outcome::Usage;
            if (++i >= argc || !vqlvcuset(ctx, argv[i], VCU_OPTION_C))
                return Outcome::Usage;
            vqlvcucache(ctx);
            break;
        case 'f': case 'F':
            if (!(wordIs(arg, "-f") || wordIs(arg, "-fast")))
                return Outcome::Usage;
            ctx->set.arraySize = 100;
            ctx->set.pageSize = 50000;
            ctx->set.rowPrefetch = 2;
            ctx->set.lobPrefetch = 16384;
            ctx->set.statementCache = 20;
            useStdioOutput(ctx);
            break;
        case 'l': case 'L':
            if (!(wordIs(arg, "-l") || wordIs(arg, "-logon")))
                return Outcome::Usage;
            s.attempts = 1;
            break;
        case 'm': case 'M':
            if (++i >= argc || !setMarkupFromCommandLine(ctx, argv[i]))
                return Outcome::Usage;
            // Only noted here: vqldrv begins the markup output after the whole option list has
            // been read.
            s.markupGiven = true;
            useStdioOutput(ctx);
            break;
        case 'n': case 'N':
            if (wordIs(arg, "-n"))
                ctx->runProfiles = 0;
            else if (wordIs(arg, "-nologintime"))
                ctx->noLoginTime = 1;
            else
                return Outcome::Usage;
            break;
        case 'p': case 'P':
            if (!(wordIs(arg, "-p") || wordIs(arg, "-prelim")))
                return Outcome::Usage;
            // Sets bit 0 and keeps the other bits of the field.
            ctx->session->preliminaryRequested |= 1;
            break;
        case 'r': case 'R': {
            if (!(wordIs(arg, "-r") || wordIs(arg, "-restrict")))
                return Outcome::Usage;
            if (++i >= argc)
                return Outcome::Usage;
            const char *level = argv[i];
            // Exactly one digit from 1 to 3: "12" fails on its second byte, and level 4, the web
            // edition's, cannot be asked for here.
            if (!(level[0] >= '1' && level[0] <= '3' && level[1] == '\0'))
                return Outcome::Usage;
            // "2" gives level 2 and so the mask 0x80 << 2 = 0x200, which is Restrict2. A repeated
            // option adds up: after "-r 3 -r 1" the rows of both levels are refused and the level
            // stays 3. The refusals are in force before the start script is handed to START.
            vqlcmxrstset(ctx, ctx->commandRegistry, level[0] - '0');
            break;
        }
        case 's': case 'S':
            if (wordIs(arg, "-s") || wordIs(arg, "-silent")) {
                ctx->silent = 1;
                ctx->set.echo = 0;
            } else if (wordIs(arg, "-static")) {
                if (ctx->dynamicEnvironment)
                    return Outcome::Usage;
                ctx->staticEnvironment = 1;
            } else {
                return Outcome::Usage;
            }
            break;
        case 'v': case 'V': {
            uint32_t packed = 0, full = 0;
            const char *status = nullptr, *version = nullptr;
            vqlvsn(ctx, &packed, &status, &full, &version);
            char release[kBannerSize];
            vqlvsnban(ctx, full, status, release, sizeof release);
            // The 11 counts what the format adds to the two strings: one line break after the
            // release, the 8 bytes of "Version " and two closing line breaks. A release of 40
            // bytes and a version of 10 make 61.
            if (ctx->set.trimSpool)
                ctx->printedLength = static_cast<uint32_t>(std::strlen(release) + std::strlen(version) + 11);
            vqlfmt(ctx, CHANNEL_BANNER, "%s\n%s%s\n\n", release, "Version ", version);
            return Outcome::End;
        }
        case 'x': case 'X':
            ctx->suppressBanners = 1;
            break;
        default:
            return Outcome::Usage;
        }
    }
    return Outcome::Go;
}

/* The logon words after the options, up to an argument beginning with '@'. */
Outcome parseLogon(ClientContext *ctx, int argc, char **argv, int &i, StartUp &s)
{
    // Without a logon word haveLogon stays false, which makes vqldrv hand over the script before
    // the logon instead of after it.
    if (i >= argc || argv[i][0] == '@')
        return Outcome::Go;
    s.logon = static_cast<LogonText *>(vqlaloe(ctx, sizeof(LogonText)));
    if (s.logon == nullptr)
        return Outcome::End;
    if (!vqldrvlogonfirst(ctx, argv[i], *s.logon))
        return Outcome::Usage;
    s.haveLogon = true;
    i++;
    bool sawAs = false;
    for (; i < argc && argv[i][0] != '@'; i++) {
        char first = argv[i][0];
        // From the second word on, a leading "e" always means the edition. Any word after it that
        // does not begin with '@' is refused by parseScript.
        if (first == 'e' || first == 'E') {
            if (!vqldrvedition(ctx, argv[i], *s.logon))
                return Outcome::Usage;
            i++;
            break; /* only the start script may follow */
        }
        if (!vqldrvlogonword(ctx, argv[i], *s.logon, sawAs))
            return Outcome::Usage;
    }
    return Outcome::Go;
}

bool appendText(char *buffer, uint32_t &length, const char *text, size_t n)
{
    // Text that does not fit leaves the buffer as it was. At length 4990, 9 more bytes are taken
    // and the terminator lands at index 4999, the last one; 10 bytes are refused.
    if (length + n >= kScriptTextSize)
        return false;
    std::memcpy(buffer + length, text, n);
    length += static_cast<uint32_t>(n);
    buffer[length] = '\0';
    return true;
}

/* The start script and its arguments, as START will read them. */
Outcome parseScript(ClientContext *ctx, int argc, char **argv, int &i, StartUp &s)
{
    if (i >= argc)
        return Outcome::Go;
    if (argv[i][0] != '@')
        return Outcome::Usage;
    const char *name = argv[i] + 1;
    // Both "@name" and "@ name" are accepted; in the second form the name is the next argument.
    if (*name == '\0') {
        if (++i >= argc)
            return Outcome::Usage;
        name = argv[i];
    }
    i++;
    uint32_t length = 0;
    s.script[0] = '\0';
    // The name is quoted whether or not it holds blanks. For @a.sql with the arguments x and two
    // words, the finished text is "a.sql" x "two words".
    bool ok = appendText(s.script, length, "\"", 1) && appendText(s.script, length, name, std::strlen(name)) &&
              appendText(s.script, length, "\"", 1);
    for (; ok && i < argc; i++) {
        const char *arg = argv[i];
        // The shell has removed its own quotes, so an argument with a blank needs new ones to stay
        // a single argument. One that already opens with a quote is left as it is.
        bool quote = std::strchr(arg, ' ') != nullptr && arg[0] != '\'' && arg[0] != '"';
        ok = appendText(s.script, length, " ", 1) && (!quote || appendText(s.script, length, "\"", 1)) &&
             appendText(s.script, length, arg, std::strlen(arg)) && (!quote || appendText(s.script, length, "\"", 1));
    }
    if (!ok) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 778, 0);
        return Outcome::Usage;
    }
    s.haveScript = true;
    return Outcome::Go;
}

void printBanner(ClientContext *ctx, StartUp &s)
{
    uint32_t packed = 0, full = 0;
    const char *status = nullptr, *version = nullptr;
    vqlvsn(ctx, &packed, &status, &full, &version);
    vqlvsnrel(ctx, full, status, s.banner, kBannerSize, version);
    // The banner is written with TAB off, and the user's setting is put back afterwards.
    uint32_t tab = ctx->set.tab;
    ctx->set.tab = 0;
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(std::strlen(s.banner));
    // What is opened here stays open across the logon; vqldrv closes it with the matching
    // vqlhtmend call.
    HtmlMarkupState *m = ctx->markup;
    if (vqlhtmout(ctx) && m->stdoutBegin)
        vqlhtm(ctx, 4);
    vqlfmt(ctx, CHANNEL_BANNER, "%s", s.banner);
    ctx->set.tab = tab;
}

/* The logon text given on the command line becomes the first reply to the
** user-name prompt, once it is known to parse. */
Outcome prepareLogon(ClientContext *ctx, StartUp &s)
{
    LogonText &logon = *s.logon;
    if (wordIs(logon.text, "/nolog")) {
        s.nolog = true;
        return Outcome::Go;
    }
    // No part can be longer than the whole text, so four areas of this size hold any split of it.
    size_t size = logon.length + 1;
    char *parts[4] = {};
    bool ok = true;
    for (char *&p : parts)
        ok = ok && (p = static_cast<char *>(vqlaloe(ctx, size))) != nullptr;
    int privilege = 0;
    // Empty text, or text of only blanks and tabs, passes without being parsed: for two blanks,
    // strspn returns 2, which equals the length.
    bool blank = std::strspn(logon.text, " \t") == logon.length;
    if (ok && !blank)
        ok = zlogon::logonParseSized(std::string_view(logon.text, logon.length), {parts[0], size}, {parts[1], size},
                                     {parts[2], size}, {parts[3], size}, &privilege) == zlogon::kOk;
    // The parse was only a test. Its parts can hold the password, so they are wiped as they are
    // freed.
    for (char *p : parts)
        vqlfrewipe(ctx, p, size);
    if (!ok) {
        ctx->exitStatus = 1;
        return Outcome::Usage;
    }
    // A pointer, not a copy: release clears it before the text behind it is freed.
    ctx->pendingLine = logon.text;
    return Outcome::Go;
}

Outcome logonLoop(ClientContext *ctx, StartUp &s)
{
    // An instance that is already connected skips the loop and goes straight on.
    for (int attempt = 0; attempt < s.attempts && !vqlsesconnected(ctx->session); attempt++) {
        int r = vqllon(ctx, "", s.attempts);
        // A result of 2 or an interrupt ends start-up at once, without the message about failed
        // attempts.
        if (r == 2 || vqlsasinterrupted(ctx))
            return Outcome::End;
    }
    if (vqlsesconnected(ctx->session))
        return Outcome::Go;
    if (s.attempts == 1)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 751, 0);
    else
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 157, 1, s.attempts);
    ctx->exitStatus = 1;
    return Outcome::End;
}

void afterLogon(ClientContext *ctx)
{
    if (ctx->silent || ctx->suppressBanners)
        return;
    if ((ctx->session->state & 0xF) == SESSION_PRELIMINARY) {
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 102, 0);
        return;
    }
    if (ctx->session->serverVersionParts[0] >= 12 && !ctx->noLoginTime)
        vqldrvlslt(ctx);
    const SubstitutionVariable *v = vqlfve(ctx, "_Z_VERSION");
    if (v != nullptr && v->type == VAR_CHAR) {
        if (v->length == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 701, 0);
            vqlfmt(ctx, CHANNEL_ERROR, "\n");
        } else {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 153, 1, v->value);
        }
    }
}

void release(ClientContext *ctx, StartUp &s)
{
    // The logon text can hold a password, so it is wiped before it is freed. The pending line is
    // dropped only if it still points there. Clearing the pointers lets release run again, as it
    // does when end follows the call made before the command loop.
    if (s.logon != nullptr) {
        vqlwipe(s.logon->text, sizeof s.logon->text);
        if (ctx->pendingLine == s.logon->text)
            ctx->pendingLine = nullptr;
        vqlfre(ctx, s.logon);
        s.logon = nullptr;
    }
    vqlfre(ctx, s.script);
    vqlfre(ctx, s.banner);
    s.script = s.banner = nullptr;
}

int end(ClientContext *ctx, StartUp &s)
{
    // Once StartUp exists, every return from vqldrv comes through here, so no caller has to free
    // its parts.
    release(ctx, s);
    return vqlcex(ctx, 0);
}

int usage(ClientContext *ctx, StartUp &s)
{
    vqldrvusage(ctx);
    return end(ctx, s);
}

} // namespace

extern "C" QUILLET_EXPORT int vqldrv(int argc, char **argv, OsContext *os, ClientContext *ctx)
{
    // A caller may pass its own operating-system context or instance; whichever is null is built
    // here. Failing that, the result is a plain 1, as there is no instance to report through.
    svqldrvsighndlr();
    if (os == nullptr)
        os = svqlcxa(OS_RUN_EXECUTABLE, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (os == nullptr)
        return 1;
    if (ctx == nullptr && (ctx = vqlini(os)) == nullptr)
        return 1;

    StartUp s;
    if (prescan(ctx, argc, argv) == Outcome::Usage)
        return usage(ctx, s);
    if (!vqlcntini(ctx)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 152, 0);
        ctx->exitStatus = 1;
        return end(ctx, s);
    }
    ctx->terminalInput = zfile::fileStdin(static_cast<zfile::FileLayer *>(ctx->vendor.fileLayer));
    ctx->primaryInput.kind = INPUT_FILE;
    ctx->primaryInput.file = ctx->terminalInput;
    ctx->primaryInput.opened = 0;
    vqlsas(ctx);

    if (ctx->validityMagic != CONTEXT_VALID) {
        vqlieri(ctx, 2550, 1, 0);
        ctx->exitStatus = 1;
        return end(ctx, s);
    }
    if (vqlqms(ctx, SCRATCH_ARENA_SIZE) == 0) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 146, 1, SCRATCH_ARENA_SIZE);
        ctx->exitStatus = 1;
        return end(ctx, s);
    }
    ctx->pendingLine = nullptr;
    s.script = static_cast<char *>(vqlaloe(ctx, kScriptTextSize));
    s.banner = static_cast<char *>(vqlaloe(ctx, kBannerSize));
    // One test covers all three, since release copes with whichever of the two areas was obtained.
    if (!vqlbufini(ctx) || s.script == nullptr || s.banner == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 359, 0);
        ctx->exitStatus = 1;
        return end(ctx, s);
    }
    s.script[0] = '\0';
    // These defaults must come before parseOptions: -x and -n change them, and setting them later
    // would undo the options.
    ctx->suppressBanners = 0;
    ctx->runProfiles = 1;

    int i = 1;
    Outcome o = parseOptions(ctx, argc, argv, i, s);
    if (o == Outcome::Usage)
        return usage(ctx, s);
    if (o == Outcome::End)
        return end(ctx, s);
    if (s.markupGiven && !ctx->csvMarkup)
        vqlhtmosbeg(ctx);

    o = parseLogon(ctx, argc, argv, i, s);
    if (o == Outcome::Go)
        o = parseScript(ctx, argc, argv, i, s);
    if (o == Outcome::Usage)
        return usage(ctx, s);
    if (o == Outcome::End)
        return end(ctx, s);

    // Printed only after all the words have been read, so a usage error found in them shows no
    // banner first.
    if (!ctx->silent && !ctx->suppressBanners)
        printBanner(ctx, s);

    // The script's place depends on the logon words. Without them it is handed to START before the
    // logon loop; with them it waits until the logon has succeeded or /nolog has skipped it.
    if (!s.haveLogon) {
        if (s.haveScript)
            pushScript(ctx, s.script);
    } else {
        o = prepareLogon(ctx, s);
        if (o == Outcome::Usage)
            return usage(ctx, s);
    }

    if (!s.nolog) {
        if (logonLoop(ctx, s) == Outcome::End)
            return end(ctx, s);
        afterLogon(ctx);
    }
    HtmlMarkupState *m = ctx->markup;
    if (vqlhtmout(ctx) && m->stdoutBegin && m->preOpen)
        vqlhtmend(ctx, 4);
    if (s.haveLogon && s.haveScript)
        pushScript(ctx, s.script);

    // START has had the text by now. The pointers are cleared because release, called twice more
    // below, frees the same two fields.
    vqlfre(ctx, s.script);
    vqlfre(ctx, s.banner);
    s.script = s.banner = nullptr;
    vqlconsfiles2(ctx);

    // The command loop starts with an empty SQL buffer as the current one. vqlcru relies on both
    // values: equal names spare it the switch of buffer, and a line count of 0 makes "/" report
    // message 103 instead of running anything.
    ctx->commandName[0] = '\0';
    ctx->lineCount = 0;
    ctx->bufferEnd = ctx->bufferText;
    ctx->currentBuffer = ctx->sqlBuffer;
    std::snprintf(ctx->currentBufferName, sizeof ctx->currentBufferName, "%s", ctx->sqlBufferName);
    // Comes before the loop so that the logon text does not stay in memory for the whole session.
    release(ctx, s);
    vqlcdr(ctx);
    return end(ctx, s);
}
