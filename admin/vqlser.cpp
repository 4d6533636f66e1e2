/*
** SHOW ERRORS: the compilation errors the server recorded for a stored
** unit, listed from ALL_ERRORS as an ordinary query report under a heading
** that names the unit.  Without operands the unit is the one last created
** or altered with errors (admin/vqlserprs.cpp remembers it).  The records
** of the last object and of the pending heading are made on first use; the
** context releases them.
*/
#include <cctype>
#include <cstring>
#include <strings.h>

#include "admin/vqladm.h"
#include "exec/vqlbnd.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "vqlctx.h"

namespace {

// One kind of unit SHOW ERRORS accepts: first and second are matched against the typed words,
// while text goes into both the query's TYPE condition and the heading.
struct ErrorKind {
    const char *first;
    const char *second; /* null: one word */
    const char *text;
    // Selects the Java rules: vqlser ends the name differently, and vqlsereso wraps the name in
    // DBMS_JAVA.SHORTNAME.
    bool java;
};

/* A one-word kind comes after the two-word kinds that start with it, so
** PACKAGE BODY is tried before PACKAGE. */
constexpr ErrorKind kKinds[] = {
    {"PROCEDURE", nullptr, "PROCEDURE", false},
    {"FUNCTION", nullptr, "FUNCTION", false},
    {"TRIGGER", nullptr, "TRIGGER", false},
    {"VIEW", nullptr, "VIEW", false},
    {"LIBRARY", nullptr, "LIBRARY", false},
    {"ASSEMBLY", nullptr, "ASSEMBLY", false},
    {"PACKAGE", "BODY", "PACKAGE BODY", false},
    {"PACKAGE", nullptr, "PACKAGE", false},
    {"JAVA", "SOURCE", "JAVA SOURCE", true},
    {"JAVA", "CLASS", "JAVA CLASS", true},
    {"TYPE", "BODY", "TYPE BODY", false},
    {"TYPE", nullptr, "TYPE", false},
    {"DIMENSION", nullptr, "DIMENSION", false},
    {"HIERARCHY", nullptr, "HIERARCHY", false},
    {"ATTRIBUTE", "DIMENSION", "ATTRIBUTE DIMENSION", false},
    {"ANALYTIC", "VIEW", "ANALYTIC VIEW", false},
};

const char *skipBlanks(const ClientContext *ctx, const char *p)
{
    while (vqlstrspace(ctx, *p))
        ++p;
    return p;
}

/* A word runs to a blank, "(", ")", "," or the end; a double-quoted run
** belongs to it whatever it holds. */
const char *wordEnd(const ClientContext *ctx, const char *p)
{
    // The result may equal p, when the text starts with a delimiter or is at its end; vqlser
    // relies on that to detect a missing name.
    while (*p != '\0' && !vqlstrspace(ctx, *p) && *p != '(' && *p != ')' && *p != ',') {
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"')
                ++p;
            // An unclosed quote runs to the end of the text; stopping here keeps the step below
            // from passing the terminating null.
            if (*p == '\0')
                break;
        }
        ++p;
    }
    return p;
}

// The word is not null-terminated, so the lengths are compared first. Abbreviations do not match:
// PROC is not PROCEDURE.
bool sameWord(const char *word, size_t length, const char *keyword)
{
    return length == std::strlen(keyword) && strncasecmp(word, keyword, length) == 0;
}

// One message in three parts: the continuation lines must directly follow the first.
void usage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 550, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 694, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 689, 0);
}

/* One dotted part of a name: bare up to the dot, or in double quotes. */
struct NamePart {
    // Points into the caller's name, without the quotes and without a terminating null; length is
    // needed to read it.
    const char *text;
    uint32_t length;
    bool quoted;
};

/* Splits the name into at most two parts; the number of parts, or 0 when
** the name is not a [schema.]name. */
int splitName(const char *name, uint32_t length, NamePart parts[2])
{
    const char *p = name;
    const char *end = name + length;
    int count = 0;
    for (;;) {
        // A third part is refused before it is stored, so a.b.c gives 0 and parts is never
        // overrun.
        if (count == 2)
            return 0;
        NamePart &part = parts[count++];
        if (p < end && *p == '"') {
            // Dots inside quotes belong to the part: "a.b".c splits into a.b, quoted, and c, bare.
            // A quote cannot be escaped; the next one closes the part.
            const char *close = static_cast<const char *>(std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1)));
            if (close == nullptr)
                return 0;
            part = {p + 1, static_cast<uint32_t>(close - p - 1), true};
            p = close + 1;
        } else {
            const char *start = p;
            while (p < end && *p != '.' && *p != '"')
                ++p;
            part = {start, static_cast<uint32_t>(p - start), false};
        }
        // Covers an empty name, a leading dot, two dots in a row and "".
        if (part.length == 0)
            return 0;
        if (p == end)
            return count;
        // Only a dot may follow a part. This refuses text after a closing quote, as in "a"b, and a
        // quote inside a bare part, as in a"b".
        if (*p != '.')
            return 0;
        ++p;
        if (p == end)
            return 0; /* a part must follow the dot */
    }
}

/* A copy of the part's text in an allocation the bind context frees. */
char *copyPart(ClientContext *ctx, const NamePart &part)
{
    // The length is widened before the 1 is added, so the sum cannot wrap at 32 bits.
    auto *copy = static_cast<char *>(vqlaloe(ctx, size_t{part.length} + 1));
    if (copy != nullptr) {
        std::memcpy(copy, part.text, part.length);
        copy[part.length] = '\0';
    }
    return copy;
}

/* Puts the heading "<message 0551 with kind and name>" in the pending
** heading record; 0 when memory is short. */
int setHeading(ClientContext *ctx, const char *kind, const char *name, uint32_t nameLength)
{
    char *format = vqlerrg(ctx, FACILITY_QU2, 551);
    if (format == nullptr)
        return 0;
    // An upper bound, because both %s are counted though they are replaced. A format of 20
    // characters with kind VIEW and name EMP needs 20 + 4 + 3 + 1 = 28 bytes, while only 24 are
    // written.
    size_t need = std::strlen(format) + std::strlen(kind) + nameLength + 1;
    // The record is made once and kept between commands; its text buffer is replaced only when a
    // longer heading comes.
    if (ctx->showErrorsHeading == nullptr) {
        ctx->showErrorsHeading = static_cast<ShowErrorsHeading *>(vqlaloe(ctx, sizeof(ShowErrorsHeading)));
        if (ctx->showErrorsHeading == nullptr) {
            vqlfre(ctx, format);
            return 0;
        }
        *ctx->showErrorsHeading = ShowErrorsHeading{};
    }
    ShowErrorsHeading *heading = ctx->showErrorsHeading;
    // The capacity is kept in 32 bits, so a larger need could not be recorded.
    if (need > UINT32_MAX) {
        vqlfre(ctx, format);
        return 0;
    }
    if (heading->capacity < need) {
        // The new buffer is obtained before the old one is freed, so on failure the record still
        // holds a matching text and capacity. The old text is not copied, as it is about to be
        // rewritten.
        auto *grown = static_cast<char *>(vqlaloe(ctx, need));
        if (grown == nullptr) {
            vqlfre(ctx, format);
            return 0;
        }
        vqlfre(ctx, heading->text);
        heading->text = grown;
        heading->capacity = static_cast<uint32_t>(need);
    }
    /* The message's two %s take the kind and the name, in that order; the
    ** rest of the text is copied as it stands. */
    const char *arguments[2] = {kind, name};
    uint32_t lengths[2] = {static_cast<uint32_t>(std::strlen(kind)), nameLength};
    size_t out = 0;
    int next = 0;
    for (const char *f = format; *f != '\0'; ++f) {
        // The test on next keeps the index within the two arguments; a further %s would be copied
        // literally. Names are copied by length and not scanned, so a %s inside a quoted name
        // stays as it is.
        if (f[0] == '%' && f[1] == 's' && next < 2) {
            std::memcpy(heading->text + out, arguments[next], lengths[next]);
            out += lengths[next++];
            ++f;
        } else {
            heading->text[out++] = *f;
        }
    }
    heading->text[out] = '\0';
    vqlfre(ctx, format);
    return 1;
}

// An empty text is what marks "no heading pending"; the buffer is kept for the next setHeading.
void clearHeading(ClientContext *ctx)
{
    if (ctx->showErrorsHeading != nullptr && ctx->showErrorsHeading->text != nullptr)
        ctx->showErrorsHeading->text[0] = '\0';
}

} // namespace

// Builds the ALL_ERRORS query and fills the binds it names. On 1 the caller owns *query and frees
// it with vqlfre; on 0 *query is null, but binds may already hold a copy, so the caller must free
// the bind context either way. A schema.name needs a context with two slots.
int vqlsereso(ClientContext *ctx, const char *name, uint32_t length, char **query, uint32_t *queryLength,
              const char *kind, int java, BindNameContext *binds)
{
    *query = nullptr;
    *queryLength = 0;
    int serverAtLeast = 0;
    int compatibleAtLeast = 0;
    // Both versions are needed before any text is built, because they choose the ORDER BY below.
    if (vqlvcusrv(ctx, "10.0", &serverAtLeast) != 0 || vqlvcus(ctx, "10.0", &compatibleAtLeast) != 0) {
        vqlieri(ctx, 2511, 1, 0);
        return 0;
    }
    uint32_t used = length;
    // A name that starts bare is cut at the first character that cannot belong to it, so EMP; is
    // looked up as EMP. One that starts with a quote is passed whole to splitName.
    if (length > 0 && name[0] != '"') {
        used = 0;
        while (used < length) {
            // isalnum is undefined for negative values, hence the unsigned char. Bytes from 0x80
            // up are accepted so that multibyte letters are not cut.
            unsigned char c = static_cast<unsigned char>(name[used]);
            if (!(std::isalnum(c) || c >= 0x80 || c == '.' || c == '"' || c == '_' || c == '$' || c == '#'))
                break;
            ++used;
        }
    }
    NamePart parts[2];
    int count = splitName(name, used, parts);
    if (count == 0) {
        // The message shows at most 199 bytes of the name as given, since the buffer also holds
        // the terminating null.
        char shown[200];
        uint32_t n = length < sizeof shown - 1 ? length : static_cast<uint32_t>(sizeof shown - 1);
        std::memcpy(shown, name, n);
        shown[n] = '\0';
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 564, 1, shown);
        return 0;
    }
    // The object is the last part; with two parts, parts[0] is the owner.
    const NamePart &object = parts[count - 1];
    // The server folds a bare name to upper case, while a quoted one must match exactly: emp finds
    // EMP, "emp" finds only emp.
    const char *objectExpression = object.quoted ? ":NMBIND_SHOW_OBJ" : "UPPER(:NMBIND_SHOW_OBJ)";
    const char *ownerExpression = count == 2 && parts[0].quoted ? ":NMBIND_SHOW_OWN" : "UPPER(:NMBIND_SHOW_OWN)";
    // The two extra sort columns are used only when the server and the compatibility setting both
    // reach 10.0.
    const char *order = serverAtLeast && compatibleAtLeast ? "ORDER BY LINE, POSITION, ATTRIBUTE, MESSAGE_NUMBER"
                                                           : "ORDER BY LINE, POSITION";
    static constexpr char kSelect[] =
        "SELECT TO_CHAR(LINE)||'/'||TO_CHAR(POSITION) \"LINE/COL\", TEXT \"ERROR\" FROM ALL_ERRORS A WHERE A.NAME = ";
    // The names travel as binds, but kind is pasted in as a literal, so it must be one of the
    // fixed texts of kKinds. For VIEW scott.emp the condition becomes A.NAME =
    // UPPER(:NMBIND_SHOW_OBJ) AND A.TYPE = 'VIEW' AND A.OWNER = UPPER(:NMBIND_SHOW_OWN). Without a
    // schema the owner is the session's current schema.
    const char *pieces[] = {
        kSelect,
        java ? "DBMS_JAVA.SHORTNAME(" : "",
        objectExpression,
        java ? ")" : "",
        " AND A.TYPE = '",
        kind,
        "' AND A.OWNER = ",
        count == 2 ? ownerExpression : "(SELECT (SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')) FROM SYS.DUAL)",
        " ",
        order,
    };
    // Starts at 1 for the terminating null. This loop and the copying loop must run over the same
    // pieces, or the buffer would not fit.
    size_t total = 1;
    for (const char *piece : pieces)
        total += std::strlen(piece);
    auto *text = static_cast<char *>(vqlaloe(ctx, total));
    if (text == nullptr)
        return 0;
    size_t out = 0;
    for (const char *piece : pieces) {
        size_t n = std::strlen(piece);
        std::memcpy(text + out, piece, n);
        out += n;
    }
    text[out] = '\0';

    // The bind names must match the placeholders in the expressions above.
    binds->names[0] = ":NMBIND_SHOW_OBJ";
    binds->values[0] = copyPart(ctx, object);
    binds->lengths[0] = binds->values[0] != nullptr ? object.length : 0;
    bool ok = binds->values[0] != nullptr;
    if (count == 2 && binds->count > 1) {
        binds->names[1] = ":NMBIND_SHOW_OWN";
        binds->values[1] = copyPart(ctx, parts[0]);
        binds->lengths[1] = binds->values[1] != nullptr ? parts[0].length : 0;
        ok = ok && binds->values[1] != nullptr;
    }
    // Only the text is freed here; a copy that did succeed stays in binds for the caller to
    // release.
    if (!ok) {
        vqlfre(ctx, text);
        return 0;
    }
    *query = text;
    *queryLength = static_cast<uint32_t>(out);
    return 1;
}

int vqlser(ClientContext *ctx, const char *argument)
{
    BindNameContext binds;
    // The binds are allocated before the session is checked, so every return below has to free
    // them, but only if the allocation worked.
    int made = vqlbndctxalloc(ctx, &binds, 2);
    if (made != 0)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 357, 0);
    if (made != 0 || !vqlsesconnected(ctx->session) || ctx->handles == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 640, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 641, 1, "SHOW ERRORS");
        if (made == 0)
            vqlbndctxfree(ctx, &binds);
        return 0;
    }
    const char *p = skipBlanks(ctx, argument != nullptr ? argument : "");
    if (*p == '\0') {
        /* The remembered unit reads as if it had been typed here. */
        if (ctx->lastObject == nullptr || ctx->lastObject->text == nullptr || ctx->lastObject->text[0] == '\0') {
            // Nothing remembered is not an error: the command reports it as information and
            // succeeds.
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 571, 0);
            vqlbndctxfree(ctx, &binds);
            return 1;
        }
        // From here p may point into the remembered text, so it is only read; "VIEW EMP" stored
        // there is parsed just like typed operands.
        p = skipBlanks(ctx, ctx->lastObject->text);
        if (*p == '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 571, 0);
            vqlbndctxfree(ctx, &binds);
            return 1;
        }
    }

    const ErrorKind *kind = nullptr;
    const char *firstEnd = wordEnd(ctx, p);
    size_t firstLength = static_cast<size_t>(firstEnd - p);
    const char *afterKind = firstEnd;
    for (const ErrorKind &k : kKinds) {
        // A quoted word is never a keyword.
        if (*p == '"' || !sameWord(p, firstLength, k.first))
            continue;
        if (k.second == nullptr) {
            kind = &k;
            break;
        }
        // For PACKAGE BODY P the second word matches and the name starts after BODY. For PACKAGE P
        // it does not, so the search goes on to the one-word entry and the name starts after
        // PACKAGE. PACKAGE "BODY" means a package with that name, because of the quote.
        const char *second = skipBlanks(ctx, firstEnd);
        const char *secondEnd = wordEnd(ctx, second);
        if (*second != '"' && sameWord(second, static_cast<size_t>(secondEnd - second), k.second)) {
            kind = &k;
            afterKind = secondEnd;
            break;
        }
    }
    if (kind == nullptr) {
        usage(ctx);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }

    const char *name = skipBlanks(ctx, afterKind);
    const char *nameEnd;
    bool quoted;
    // In a Java name a blank or delimiter ends the name even between quotes, and a quote anywhere
    // in it makes it count as quoted.
    if (kind->java) {
        nameEnd = name;
        while (*nameEnd != '\0' && !vqlstrspace(ctx, *nameEnd) && *nameEnd != '(' && *nameEnd != ')' && *nameEnd != ',')
            ++nameEnd;
        quoted = std::memchr(name, '"', static_cast<size_t>(nameEnd - name)) != nullptr;
    } else {
        nameEnd = wordEnd(ctx, name);
        quoted = *name == '"';
    }
    // A missing name, or anything but blanks after it, shows the usage. This also catches PACKAGE
    // BODY alone, where BODY was taken as part of the kind.
    if (nameEnd == name || *skipBlanks(ctx, nameEnd) != '\0') {
        usage(ctx);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    uint32_t nameLength = static_cast<uint32_t>(nameEnd - name);

    char *query = nullptr;
    uint32_t queryLength = 0;
    if (!vqlsereso(ctx, name, nameLength, &query, &queryLength, kind->text, kind->java ? 1 : 0, &binds)) {
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    // The heading gets its own copy, because the name lies in the caller's argument or the
    // remembered text and may have to be changed to upper case.
    auto *shownName = static_cast<char *>(vqlaloe(ctx, size_t{nameLength} + 1));
    if (shownName == nullptr) {
        vqlfre(ctx, query);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    std::memcpy(shownName, name, nameLength);
    shownName[nameLength] = '\0';
    if (!quoted && !vqlcca(ctx, shownName, nameLength, CASE_UPPER)) {
        vqlfre(ctx, shownName);
        vqlfre(ctx, query);
        vqlbndctxfree(ctx, &binds);
        return 0;
    }
    int result = 0;
    // The heading must be pending before the statement runs, so that vqlserdch can print it with
    // the report.
    if (setHeading(ctx, kind->text, shownName, nameLength)) {
        // Reset so that rows counted for an earlier command cannot suppress the message below.
        ctx->showErrorsRows = 0;
        result = vqlsstu(ctx, query, queryLength, STATEMENT_INTERNAL_QUERY, vqlbndnmbind, &binds);
        // Message 571 is given only when the query itself succeeded; a failed query just returns
        // 0.
        if (result && ctx->showErrorsRows == 0)
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 571, 0);
        // Cleared whether or not the query worked, or the heading would still be pending for the
        // next report.
        clearHeading(ctx);
    }
    vqlfre(ctx, shownName);
    vqlfre(ctx, query);
    vqlbndctxfree(ctx, &binds);
    return result;
}

// Prints the pending heading and leaves it pending; vqlser clears it once the statement is done.
void vqlserdch(ClientContext *ctx)
{
    ShowErrorsHeading *heading = ctx->showErrorsHeading;
    if (heading == nullptr || heading->text == nullptr || heading->text[0] == '\0')
        return;
    int length = static_cast<int>(std::strlen(heading->text));
    if (ctx->set.trimSpool)
        ctx->printedLength = static_cast<uint32_t>(length) + 20;
    // The heading is passed as an argument, not as the format, because a quoted name may contain a
    // percent sign.
    vqlfmt(ctx, CHANNEL_OUTPUT, "%.*s", length, heading->text);
}

// Answers 1 under exactly the conditions in which vqlserdch prints.
int vqlserpending(const ClientContext *ctx)
{
    return ctx->showErrorsHeading != nullptr && ctx->showErrorsHeading->text != nullptr &&
                   ctx->showErrorsHeading->text[0] != '\0'
               ? 1
               : 0;
}

// Each text is freed before the record that points to it. The pointers are then set to null, so a
// second call does nothing and setHeading can make a new record.
void vqlserfre(ClientContext *ctx)
{
    if (ctx->lastObject != nullptr) {
        vqlfre(ctx, ctx->lastObject->text);
        vqlfre(ctx, ctx->lastObject);
        ctx->lastObject = nullptr;
    }
    if (ctx->showErrorsHeading != nullptr) {
        vqlfre(ctx, ctx->showErrorsHeading->text);
        vqlfre(ctx, ctx->showErrorsHeading);
        ctx->showErrorsHeading = nullptr;
    }
}
