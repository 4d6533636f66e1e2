/*
** VARIABLE: declares a bind variable of a type and size, assigns it a value
** with "VARIABLE x = value", and lists one or all of them.  A CLOB or BLOB
** variable is given an empty LOB by the server as soon as it is declared.
*/
#include <cstdio>
#include <cstring>

#include "exec/vqlbnd.h"
#include "exec/vqlses.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlstr.h"
#include "foundation/vqlvcu.h"
#include "platform/fp/fp.h"
#include "platform/nls/nls.h"
#include "platform/number/number.h"
#include "report/vqlrpt.h"
#include "vqlctx.h"

namespace {

// A VARIABLE command is read from left to right by vqlvar, and what follows the name decides its
// path: nothing lists the variable, an equals sign assigns to it, and a type word declares it. A
// declaration takes its row from kTypes, lets sizeClause work out the buffer for the character
// types, adds the variable with vqlbndadd, and then runs the optional assignment and the LOB
// set-up. Listing walks the chain at ctx->bindVariables, and assignment writes straight into the
// variable's own buffer. Syntax is checked before vqlbndadd, so a malformed declaration adds
// nothing. The result of vqlvar is 1 on each path, while vqlvarassign returns 0 when it refuses a
// value.
constexpr uint32_t kValueLimit = 4000;
constexpr uint32_t kVarchar2Limit = 32767;
constexpr uint32_t kCharLimit = 2000;
constexpr uint32_t kNumberBuffer = 22;

// Form 2 marks the national character types. The buffer is a size in bytes; the 0 of the CHAR and
// VARCHAR2 rows is replaced by what sizeClause computes, while other rows hand theirs to vqlbndadd
// unchanged.
struct TypeWord {
    const char *word;
    uint16_t type;
    uint8_t form;
    uint32_t buffer;
};

// Rows are compared with strcmp, so a word here must match the text from vqltkn byte for byte,
// case included.
constexpr TypeWord kTypes[] = {
    {"number", BIND_NUMBER, 1, kNumberBuffer},
    {"char", BIND_CHAR, 1, 0},
    {"nchar", BIND_CHAR, 2, 0},
    {"varchar2", BIND_VARCHAR2, 1, 0},
    {"nvarchar2", BIND_VARCHAR2, 2, 0},
    {"refcursor", BIND_REFCURSOR, 1, 0},
    {"ref", BIND_REF, 1, 8},
    {"clob", BIND_CLOB, 1, 0},
    {"nclob", BIND_CLOB, 2, 0},
    {"blob", BIND_BLOB, 1, 0},
    {"bfile", BIND_BFILE, 1, 0},
    {"binary_float", BIND_BINARY_FLOAT, 1, 4},
    {"binary_double", BIND_BINARY_DOUBLE, 1, 8},
};

/* A word read with vqltkn and freed with the record. */
struct Word {
    ClientContext *ctx;
    char *text = nullptr;
    uint32_t length = 0;
    explicit Word(ClientContext *c) : ctx(c) {}
    ~Word() { vqlfre(ctx, text); }
    // The destructor frees the text, so a copy would free the same block twice.
    Word(const Word &) = delete;
    Word &operator=(const Word &) = delete;
    /* Reads the next word at p; returns the position after it. */
    const char *read(const char *p)
    {
        // The old word goes first, so one record can be read into repeatedly, and a read that
        // finds nothing leaves text null rather than stale.
        vqlfre(ctx, text);
        text = nullptr;
        length = 0;
        vqltkn(ctx, p, &text, &length, 1);
        // The new position is computed from the leading white space and the word's length. Without
        // a word p comes back unchanged, so the caller can look at the character that stopped the
        // read.
        return text != nullptr ? vqlwsk(ctx, p) + length : p;
    }
    bool is(const char *w) const { return text != nullptr && std::strcmp(text, w) == 0; }
};

void usage(ClientContext *ctx)
{
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 548, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 682, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 683, 0);
    vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 779, 0);
}

uint32_t maxBytesPerChar(ClientContext *ctx)
{
    // A width of 0 becomes 1 because sizeClause divides its limit by this number.
    uint32_t n = static_cast<uint32_t>(znls::nlsCharsetMaxWidth(vqlstrlang(ctx)));
    return n == 0 ? 1 : n;
}

bool validName(ClientContext *ctx, const char *name, uint32_t length)
{
    // The limit counts bytes, so a name in multibyte characters reaches it with fewer characters.
    if (length == 0 || length > BIND_NAME_LIMIT)
        return false;
    const znls::Language &lang = vqlstrlang(ctx);
    size_t at = 0;
    bool first = true;
    while (at < length) {
        size_t bytes = 0;
        char32_t c = znls::nlsCharAt(lang, name + at, length - at, &bytes);
        // A character of no bytes would never move the loop forward, so it makes the name invalid.
        if (bytes == 0)
            return false;
        // The first character must be a letter; digits and the three signs are allowed only after
        // it. So a_1$ passes and 1a fails.
        bool ok = first ? znls::nlsWideIsAlpha(lang, c)
                        : znls::nlsWideIsAlnum(lang, c) || c == U'_' || c == U'$' || c == U'#';
        if (!ok)
            return false;
        first = false;
        at += bytes;
    }
    return true;
}

/* The result of the size clause. */
struct Size {
    // The number as the user wrote it, counted in the unit that semantics gives; bytes is the room
    // that number needs in the buffer.
    uint32_t declared = 1;
    uint16_t semantics = BIND_BYTE;
    uint32_t bytes = 1;
};

/* Reads the size clause of a CHAR or VARCHAR2 type at *p; false after the
** usage text or the limit message. */
bool sizeClause(ClientContext *ctx, const TypeWord &t, const char **p, Size *size)
{
    bool national = t.form == 2;
    // National types start out counting characters whatever the session says; the others follow
    // the session's setting until a unit in the clause overrides it.
    uint16_t semantics = national ? static_cast<uint16_t>(BIND_CHARS) : ctx->lengthSemantics;
    uint32_t n = 1;
    const char *q = vqlwsk(ctx, *p);
    if (*q == '=') {
        // A VARCHAR2 must state its size before an assignment, while a CHAR may leave it out and
        // gets 1. With neither size nor assignment both types get 1.
        if (t.type == BIND_VARCHAR2) {
            usage(ctx);
            return false;
        }
    } else if (*q == '(') {
        Word number(ctx);
        q = number.read(q + 1);
        uint32_t value = 0;
        if (number.text == nullptr || !vqlvar4atoi(ctx, number.text, &value) || value == 0) {
            usage(ctx);
            return false;
        }
        n = value;
        q = vqlwsk(ctx, q);
        // Only the non-national types take a unit. For NCHAR(10 CHAR) this block is skipped, and
        // the test for the closing bracket then gives the usage text.
        if (*q != ')' && !national) {
            Word unit(ctx);
            q = unit.read(q);
            if (unit.is("char"))
                semantics = BIND_CHARS;
            else if (unit.is("byte"))
                semantics = BIND_BYTE;
            else {
                usage(ctx);
                return false;
            }
            q = vqlwsk(ctx, q);
        }
        if (*q != ')') {
            usage(ctx);
            return false;
        }
        ++q;
    } else if (*q != '\0') {
        usage(ctx);
        return false;
    }

    // The product is formed in 64 bits, so a huge count cannot wrap round and slip under the limit
    // below.
    uint64_t bytes = n;
    uint32_t perChar = maxBytesPerChar(ctx);
    if (national) {
        int compat = 0;
        int server = 0;
        if (vqlvcus(ctx, "8.2", &compat) != 0 || vqlvcusrv(ctx, "8.2", &server) != 0) {
            // A failed version test is reported and then handled as if the version were not
            // reached, which leaves the size in bytes.
            vqlieri(ctx, 2290, 1, 0);
            compat = server = 0;
        }
        /* The national set is the session set; without the version it has
        ** no fixed size, so the size is bytes. */
        if (compat && server)
            bytes = static_cast<uint64_t>(n) * perChar;
        else
            semantics = BIND_BYTE;
    } else if (semantics == BIND_CHARS) {
        bytes = static_cast<uint64_t>(n) * perChar;
    }
    uint32_t limit = t.type == BIND_VARCHAR2 ? kVarchar2Limit : kCharLimit;
    // The limit applies to bytes after the conversion, and the message gives it in the user's
    // unit. With 4 bytes a character, VARCHAR2(10000 CHAR) needs 40000 bytes, which is over 32767,
    // and the message names 32767 / 4 = 8191 characters.
    if (bytes > limit) {
        if (semantics == BIND_CHARS)
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 676, 2, static_cast<int>(limit / perChar), " characters\n");
        else
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 676, 2, static_cast<int>(limit), "\n");
        return false;
    }
    // The results and the new position are written only here, so after a false return the caller's
    // values are untouched.
    size->declared = n;
    size->semantics = semantics;
    size->bytes = static_cast<uint32_t>(bytes);
    *p = q;
    return true;
}

/* Gives a new CLOB or BLOB variable an empty LOB on the server. */
void initialiseLob(ClientContext *ctx, const char *name, uint16_t type)
{
    /* Without a session there is no server to ask; the variable stays an
    ** unset locator until a statement fills it. */
    if (!vqlsesconnected(ctx->session))
        return;
    // The block around the name has 30 characters, and one more byte holds the terminator. A name
    // of one letter gives 32 bytes. Changing the text below means changing this number as well.
    uint64_t size = std::strlen(name) + 31;
    char *text = static_cast<char *>(vqlaloe(ctx, size));
    if (text == nullptr) {
        char shown[24];
        std::snprintf(shown, sizeof shown, "%d", static_cast<int>(size));
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 591, 1, shown);
        return;
    }
    // The caller passes only the CLOB and BLOB types, so whatever is not a CLOB is taken as a
    // BLOB. An NCLOB has type BIND_CLOB and takes the first text.
    int n = std::snprintf(text, size, type == BIND_CLOB ? "BEGIN :%s := empty_clob();  END;"
                                                         : "BEGIN :%s := empty_blob();  END;",
                          name);
    if (n > 0)
        vqlsstu(ctx, text, static_cast<uint32_t>(n), STATEMENT_INTERNAL, vqlbndxbind, nullptr);
    vqlfre(ctx, text);
}

void keepLength(ClientContext *ctx, int n)
{
    // Each positive length replaces the one before, so after a list of pieces the length of the
    // last one remains.
    if (ctx->set.trimSpool && n > 0)
        ctx->printedLength = static_cast<uint32_t>(n);
}

void printPiece(ClientContext *ctx, const char *text)
{
    keepLength(ctx, vqlfmt(ctx, CHANNEL_OUTPUT, "%s", text));
}

void printSized(ClientContext *ctx, const BindVariable *v, const char *plain, const char *national)
{
    // The unit is shown only where the size would be misread without it. A VARCHAR2(20 CHAR)
    // prints as VARCHAR2(20) in a session that counts characters, and as VARCHAR2(20 CHAR) in one
    // that counts bytes. A size of 1 is left out, and national types never show a unit.
    const char *semantics = v->lengthSemantics == BIND_CHARS ? "CHAR" : "BYTE";
    int n;
    if (v->charsetForm == 2) {
        n = v->declaredSize == 1 ? vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", national)
                                 : vqlfmt(ctx, CHANNEL_OUTPUT, "%s(%d)\n", national, static_cast<int>(v->declaredSize));
    } else if (v->declaredSize == 1) {
        n = vqlfmt(ctx, CHANNEL_OUTPUT, "%s\n", plain);
    } else if (v->lengthSemantics == ctx->lengthSemantics) {
        n = vqlfmt(ctx, CHANNEL_OUTPUT, "%s(%d)\n", plain, static_cast<int>(v->declaredSize));
    } else {
        n = vqlfmt(ctx, CHANNEL_OUTPUT, "%s(%d %s)\n", plain, static_cast<int>(v->declaredSize), semantics);
    }
    keepLength(ctx, n);
}

void printEntry(ClientContext *ctx, const BindVariable *v, const char *label1, const char *label2)
{
    // The second label is printed without a line end, so the type printed by the switch completes
    // that line.
    keepLength(ctx, vqlfmt(ctx, CHANNEL_OUTPUT, "%s   %s\n%s   ", label1, v->name, label2));
    switch (v->type) {
    case BIND_NUMBER: printPiece(ctx, "NUMBER\n"); break;
    case BIND_BINARY_FLOAT: printPiece(ctx, "BINARY_FLOAT\n"); break;
    case BIND_BINARY_DOUBLE: printPiece(ctx, "BINARY_DOUBLE\n"); break;
    case BIND_REF: printPiece(ctx, "REF\n"); break;
    case BIND_CLOB: printPiece(ctx, v->charsetForm == 2 ? "NCLOB\n" : "CLOB\n"); break;
    case BIND_BLOB: printPiece(ctx, "BLOB\n"); break;
    case BIND_BFILE: printPiece(ctx, "BFILE\n"); break;
    case BIND_REFCURSOR: printPiece(ctx, "REFCURSOR\n"); break;
    case BIND_CHAR: printSized(ctx, v, "CHAR", "NCHAR"); break;
    case BIND_VARCHAR2: printSized(ctx, v, "VARCHAR2", "NVARCHAR2"); break;
    default: printPiece(ctx, "UNKNOWN\n"); break;
    }
}

} // namespace

void vqlvarprint(ClientContext *ctx, const char *name)
{
    if (ctx->bindVariables == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 568, 0);
        return;
    }
    // Both labels are fetched once for the whole list and freed after the loop. A null label is
    // printed as empty text.
    char *label1 = vqlerrg(ctx, FACILITY_QU2, 536);
    char *label2 = vqlerrg(ctx, FACILITY_QU2, 537);
    bool any = false;
    for (const BindVariable *v = ctx->bindVariables; v != nullptr; v = v->next) {
        if (name != nullptr && std::strcmp(v->name, name) != 0)
            continue;
        // The blank line stands between entries, so it comes before each one except the first.
        if (any)
            printPiece(ctx, "\n");
        if (vqlhtmout(ctx))
            vqlhtm(ctx, 5);
        printEntry(ctx, v, label1 != nullptr ? label1 : "", label2 != nullptr ? label2 : "");
        if (vqlhtmout(ctx))
            vqlhtm(ctx, 5);
        any = true;
    }
    vqlfre(ctx, label1);
    vqlfre(ctx, label2);
    // A name that matched nothing is an error, whereas an empty list has already been answered
    // with message 568 above.
    if (!any && name != nullptr)
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 552, 2, static_cast<int>(std::strlen(name)), name);
}

int vqlvarassign(ClientContext *ctx, const char *name, const char *text)
{
    const char *p = vqlwsk(ctx, text);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1657, 0);
        vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1656, 0);
        return 0;
    }
    char value[kValueLimit + 1];
    int ok = 0;
    vqlstr(ctx, value, sizeof value, p, &ok);
    if (!ok)
        return 0;
    uint32_t length = static_cast<uint32_t>(std::strlen(value));
    // An empty value counts as success and changes nothing. The lookup comes later, so the name is
    // not checked on this path.
    if (length == 0)
        return 1;
    BindVariable *v = vqlbndfind(ctx, name, static_cast<uint32_t>(std::strlen(name)));
    if (v == nullptr) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 552, 2, static_cast<int>(std::strlen(name)), name);
        return 0;
    }
    // The LOB, cursor and reference types cannot be given a value from text and are refused before
    // anything is written.
    switch (v->type) {
    case BIND_CLOB:
    case BIND_BLOB:
    case BIND_BFILE:
    case BIND_REFCURSOR:
    case BIND_REF:
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 1658, 0);
        return 0;
    case BIND_CHAR:
    case BIND_VARCHAR2:
        // A text that fills the buffer exactly is accepted, and a longer one is refused rather
        // than cut. No terminator is stored, so valueLength is what marks the end.
        if (length > v->bufferSize) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 631, 1, value);
            return 0;
        }
        std::memcpy(v->value, value, length);
        v->valueLength = length;
        break;
    case BIND_NUMBER: {
        znum::Number n;
        size_t used = 0;
        size_t size = 0;
        // The steps run in order and stop at the first failure. The first proves that the whole
        // text is a number, so 12abc fails because used is smaller than length; the second sets n
        // again under default settings; only the third writes to the variable.
        if (znum::numFromText(value, n, &used) != znum::Status::ok || used != length ||
            znum::numParseWithFormat(value, nullptr, znum::Settings{}, n) != znum::Status::ok ||
            znum::numToImage(n, static_cast<uint8_t *>(v->value), v->bufferSize, &size) != znum::Status::ok) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 425, 2, value, "NUMBER");
            return 0;
        }
        // The stored form of a number varies in length, so the size that was written is kept
        // rather than the buffer size.
        v->valueLength = static_cast<uint32_t>(size);
        break;
    }
    case BIND_BINARY_FLOAT: {
        float f = 0;
        size_t used = 0;
        // The text is converted into a local first, so a bad value or trailing characters leave
        // the variable's old value in place.
        if (zfp::fpTextToFloat(value, f, &used) != zfp::Status::ok || used != length) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 425, 2, value, "BINARY_FLOAT");
            return 0;
        }
        std::memcpy(v->value, &f, sizeof f);
        v->valueLength = v->bufferSize;
        break;
    }
    case BIND_BINARY_DOUBLE: {
        double d = 0;
        size_t used = 0;
        if (zfp::fpTextToDouble(value, d, &used) != zfp::Status::ok || used != length) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 425, 2, value, "BINARY_DOUBLE");
            return 0;
        }
        std::memcpy(v->value, &d, sizeof d);
        v->valueLength = v->bufferSize;
        break;
    }
    default:
        if (length > v->bufferSize)
            length = v->bufferSize;
        std::memcpy(v->value, value, length);
        v->valueLength = length;
        break;
    }
    // Only paths that have stored a value arrive here, so a refused assignment leaves the
    // indicator as it was.
    v->indicator = 0;
    return 1;
}

int vqlvar(ClientContext *ctx, const char *arguments)
{
    const char *p = arguments != nullptr ? arguments : "";
    Word name(ctx);
    p = name.read(p);
    if (name.text == nullptr) {
        // No word at the end of the text asks for the full list; no word with something still
        // there is a syntax error.
        if (*vqlwsk(ctx, p) == '\0') {
            vqlvarprint(ctx, nullptr);
            return 1;
        }
        usage(ctx);
        return 1;
    }
    if (!validName(ctx, name.text, name.length)) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 553, 1, name.text);
        return 1;
    }
    p = vqlwsk(ctx, p);
    if (*p == '=') {
        vqlvarassign(ctx, name.text, p + 1);
        return 1;
    }
    Word typeWord(ctx);
    p = typeWord.read(p);
    if (typeWord.text == nullptr) {
        if (*vqlwsk(ctx, p) == '\0')
            vqlvarprint(ctx, name.text);
        else
            usage(ctx);
        return 1;
    }
    const TypeWord *t = nullptr;
    for (const TypeWord &row : kTypes)
        if (typeWord.is(row.word))
            t = &row;
    if (t == nullptr) {
        usage(ctx);
        return 1;
    }
    Size size;
    // These values stand for types without a size clause: nothing declared, and the buffer size
    // from the table. For CHAR and VARCHAR2 sizeClause overwrites all three.
    size.declared = 0;
    size.bytes = t->buffer;
    size.semantics = ctx->lengthSemantics;
    if (t->type == BIND_CHAR || t->type == BIND_VARCHAR2) {
        if (!sizeClause(ctx, *t, &p, &size))
            return 1;
    }
    p = vqlwsk(ctx, p);
    const char *assignment = nullptr;
    if (*p == '=') {
        assignment = p + 1;
        // An assignment with nothing after the sign is caught before vqlbndadd, so it does not
        // leave a new variable behind.
        if (*vqlwsk(ctx, assignment) == '\0') {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 306, 0);
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 1656, 0);
            return 1;
        }
    } else if (*p != '\0') {
        usage(ctx);
        return 1;
    }
    // The variable has to exist first, because vqlvarassign finds it by name and the LOB block
    // refers to it by name. A value refused afterwards does not undo the declaration.
    if (!vqlbndadd(ctx, name.text, t->type, t->form, size.bytes, size.declared, size.semantics))
        return 1;
    if (assignment != nullptr && !vqlvarassign(ctx, name.text, assignment))
        return 1;
    if (t->type == BIND_CLOB || t->type == BIND_BLOB)
        initialiseLob(ctx, name.text, t->type);
    return 1;
}
