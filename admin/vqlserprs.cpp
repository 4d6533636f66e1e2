/*
** The last object for SHOW ERRORS: after a CREATE or ALTER of a stored unit
** that compiled with errors, the kind words and the name as typed are kept
** ("PROCEDURE p", "PACKAGE BODY s.pkg"), so SHOW ERRORS alone can read them
** back as if they had been typed after it.  Only the kind words and the
** name are ever copied, never the rest of the statement, which may carry a
** password.
*/
#include <cstring>
#include <strings.h>

#include "admin/vqladm.h"
#include "exec/vqlstm.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "foundation/vqlstr.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr uint32_t kStartSize = 753;
constexpr uint32_t kJavaNameSize = 514;

bool nameStop(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == ',' ||
           c == ';';
}

/* Blanks, line feeds and comments before the next word. */
const char *skip(ClientContext *ctx, const char *p)
{
    return vqlstrcmt(ctx, p);
}

/* The keyword as a whole word at p (any case): the position after it, or
** null. */
const char *keyword(const char *p, const char *word)
{
    size_t n = std::strlen(word);
    if (strncasecmp(p, word, n) != 0)
        return nullptr;
    char c = p[n];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '$' || c == '#' || c == '"';
    return letter ? nullptr : p + n;
}

/* The remembered text under construction. */
struct Builder {
    ClientContext *ctx;
    LastObjectRecord *record;
    bool ok;
};

void append(Builder &b, const char *text, size_t n)
{
    if (!b.ok)
        return;
    LastObjectRecord *r = b.record;
    if (r->length + n + 1 > r->capacity) {
        uint64_t need = r->length + n + 1;
        if (need > UINT32_MAX) {
            b.ok = false;
            return;
        }
        auto *grown = static_cast<char *>(vqlaloe(b.ctx, need));
        if (grown == nullptr) {
            b.ok = false;
            return;
        }
        std::memcpy(grown, r->text, r->length);
        vqlfre(b.ctx, r->text);
        r->text = grown;
        r->capacity = static_cast<uint32_t>(need);
    }
    std::memcpy(r->text + r->length, text, n);
    r->length += n;
    r->text[r->length] = '\0';
}

/* Copies the word as typed and a blank; the position after the word. */
const char *kindWord(Builder &b, const char *p, const char *word)
{
    size_t n = std::strlen(word);
    append(b, p, n);
    append(b, " ", 1);
    return p + n;
}

/* The end of a [schema.]name: one or two dotted parts, each bare or in
** double quotes. */
const char *nameEnd(const char *p)
{
    for (int part = 0; part < 2; ++part) {
        if (*p == '"') {
            ++p;
            while (*p != '\0' && *p != '"')
                ++p;
            if (*p == '"')
                ++p;
        } else {
            while (!nameStop(*p) && *p != '.')
                ++p;
        }
        if (part == 1 || *p != '.')
            break;
        ++p;
    }
    return p;
}

/* Copies the name as typed, quotes kept. */
void copyName(Builder &b, const char *p)
{
    append(b, p, static_cast<size_t>(nameEnd(p) - p));
}

/* The class name the server gives the last Java DDL, in double quotes. */
struct JavaName {
    char value[kJavaNameSize];
    uint32_t length;
    int16_t indicator;
    const char *longName;
    uint32_t longNameLength;
};

int bindOne(ClientContext *ctx, StatementContext *statement, const char *name, void *value, int64_t size,
            uint32_t *length, int16_t *indicator)
{
    ZDXBind *bind = nullptr;
    CallRequest r{};
    r.opcode = ZOP_BIND_BY_NAME2;
    r.args.bindByName2 = {static_cast<ZDXStmt *>(statement->statementHandle),
                          &bind,
                          static_cast<ZDXError *>(ctx->handles->error),
                          name,
                          static_cast<int32_t>(std::strlen(name)),
                          value,
                          size,
                          1 /* character data */,
                          indicator,
                          length,
                          nullptr,
                          0,
                          nullptr,
                          0};
    int32_t status = vqlzdx(ctx, &r);
    if (status != ZDX_SUCCESS) {
        vqlpoezdxerr(ctx, nullptr, ctx->handles->error, ZDX_HTYPE_ERROR, status);
        return 0;
    }
    return 1;
}

/* Appends the quoted name the block answers, its trailing blanks cut; a
** failing block leaves the kind words alone. */
void appendJavaName(Builder &b, const char *block, JavaName &name, StatementCallback bindCallback)
{
    name.length = 0;
    name.indicator = -1;
    if (!vqlsstu(b.ctx, block, static_cast<uint32_t>(std::strlen(block)), STATEMENT_INTERNAL, bindCallback, &name))
        return;
    if (name.indicator == -1)
        return;
    uint32_t n = name.length < kJavaNameSize ? name.length : kJavaNameSize;
    while (n > 0 && name.value[n - 1] == ' ')
        --n;
    append(b, name.value, n);
}

} // namespace

int vqlsernameddl(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *name = static_cast<JavaName *>(argument);
    return bindOne(ctx, statement, ":JAVA_CLASS", name->value, kJavaNameSize, &name->length, &name->indicator);
}

int vqlsershortnm(ClientContext *ctx, StatementContext *statement, void *argument)
{
    auto *name = static_cast<JavaName *>(argument);
    uint32_t longLength = name->longNameLength;
    if (!bindOne(ctx, statement, ":LONG_NAME", const_cast<char *>(name->longName), longLength, nullptr, nullptr))
        return 0;
    return bindOne(ctx, statement, ":JAVA_CLASS", name->value, kJavaNameSize, &name->length, &name->indicator);
}

void vqlserclear(ClientContext *ctx)
{
    if (ctx->lastObject != nullptr && ctx->lastObject->text != nullptr) {
        ctx->lastObject->text[0] = '\0';
        ctx->lastObject->length = 0;
    }
}

int vqlserjvparse(ClientContext *ctx, const char *text, LastObjectRecord *record)
{
    Builder b{ctx, record, true};
    /* The name as typed without its double quotes. */
    char read[kJavaNameSize];
    uint32_t n = 0;
    bool quoted = false;
    const char *p = text;
    for (; !nameStop(*p); ++p) {
        if (*p == '"') {
            quoted = true;
            continue;
        }
        if (n + 1 < sizeof read)
            read[n++] = *p;
    }
    read[n] = '\0';
    if (!quoted) {
        append(b, read, n);
        return b.ok ? 1 : 0;
    }
    JavaName name{};
    name.longName = read;
    name.longNameLength = n;
    appendJavaName(b, "BEGIN SELECT '\"'|| dbms_java.shortname(:long_name) ||'\"' INTO :java_class FROM SYS.DUAL; END;",
                   name, vqlsershortnm);
    return b.ok ? 1 : 0;
}

int vqlserparse(ClientContext *ctx, const char *statement)
{
    if (statement == nullptr)
        return 0;
    if (ctx->lastObject == nullptr) {
        auto *record = static_cast<LastObjectRecord *>(vqlaloe(ctx, sizeof(LastObjectRecord)));
        if (record == nullptr)
            return 0;
        record->text = static_cast<char *>(vqlaloe(ctx, kStartSize));
        if (record->text == nullptr) {
            vqlfre(ctx, record);
            return 0;
        }
        record->capacity = kStartSize;
        ctx->lastObject = record;
    }
    LastObjectRecord *record = ctx->lastObject;
    std::memset(record->text, ' ', record->capacity - 1);
    record->text[record->capacity - 1] = '\0';
    record->length = 0;
    /* Until a name is found there is nothing to remember. */
    record->text[0] = '\0';
    Builder b{ctx, record, true};

    const char *p = skip(ctx, statement);
    const char *q;
    bool create = false;
    if ((q = keyword(p, "CREATE")) != nullptr) {
        create = true;
        p = skip(ctx, q);
        if ((q = keyword(p, "OR")) != nullptr) {
            p = skip(ctx, q);
            if ((q = keyword(p, "REPLACE")) == nullptr)
                return 0;
            p = skip(ctx, q);
        }
        if ((q = keyword(p, "AND")) != nullptr) {
            p = skip(ctx, q);
            if ((q = keyword(p, "RESOLVE")) == nullptr && (q = keyword(p, "COMPILE")) == nullptr)
                return 0;
            p = skip(ctx, q);
        }
        for (const char *word : {"NOFORCE", "FORCE"})
            if ((q = keyword(p, word)) != nullptr) {
                p = skip(ctx, q);
                break;
            }
        for (const char *word : {"EDITIONABLE", "NONEDITIONABLE", "EDITIONING"})
            if ((q = keyword(p, word)) != nullptr) {
                p = skip(ctx, q);
                break;
            }
        if ((q = keyword(p, "EDITIONING")) != nullptr)
            p = skip(ctx, q);
    } else if ((q = keyword(p, "ALTER")) != nullptr) {
        p = skip(ctx, q);
    } else {
        return 0;
    }

    if ((q = keyword(p, "JAVA")) != nullptr) {
        const char *kindStart = p;
        const char *second = skip(ctx, q);
        const char *word = keyword(second, "SOURCE") != nullptr ? "SOURCE"
                           : keyword(second, "CLASS") != nullptr ? "CLASS"
                                                                 : nullptr;
        if (word == nullptr)
            return 0;
        kindWord(b, kindStart, "JAVA");
        p = kindWord(b, second, word);
        if (create) {
            JavaName name{};
            appendJavaName(b, "BEGIN SELECT '\"'||\"NameFromLastDDL\"(0) ||'\"' INTO :java_class FROM SYS.DUAL; END;",
                           name, vqlsernameddl);
            return b.ok ? 1 : 0;
        }
        /* The builder's text may have moved: hand the record on. */
        if (!b.ok)
            return 0;
        return vqlserjvparse(ctx, skip(ctx, p), record);
    }

    /* PACKAGE and TYPE may be followed by BODY; ALTER of either says which
    ** part after COMPILE instead. */
    for (const char *family : {"PACKAGE", "TYPE"}) {
        if ((q = keyword(p, family)) == nullptr)
            continue;
        const char *familyStart = p;
        const char *next = skip(ctx, q);
        const char *body = keyword(next, "BODY");
        if (create || body != nullptr) {
            kindWord(b, familyStart, family);
            if (body != nullptr)
                p = skip(ctx, kindWord(b, next, "BODY"));
            else
                p = next;
            copyName(b, p);
            return b.ok && record->length > 0 ? 1 : 0;
        }
        /* ALTER PACKAGE name COMPILE [DEBUG] BODY: only a type reads DEBUG. */
        const char *nameStart = next;
        const char *afterName = nameEnd(nameStart);
        const char *r = skip(ctx, afterName);
        bool isBody = false;
        if ((q = keyword(r, "COMPILE")) != nullptr) {
            r = skip(ctx, q);
            if (std::strcmp(family, "TYPE") == 0 && (q = keyword(r, "DEBUG")) != nullptr)
                r = skip(ctx, q);
            isBody = keyword(r, "BODY") != nullptr;
        }
        kindWord(b, familyStart, family);
        if (isBody)
            append(b, "BODY ", 5);
        copyName(b, nameStart);
        return b.ok ? 1 : 0;
    }

    static constexpr const char *kTwoWords[][2] = {{"ATTRIBUTE", "DIMENSION"}, {"ANALYTIC", "VIEW"}};
    for (const auto &pair : kTwoWords) {
        if ((q = keyword(p, pair[0])) == nullptr)
            continue;
        const char *second = skip(ctx, q);
        if (keyword(second, pair[1]) == nullptr)
            return 0;
        kindWord(b, p, pair[0]);
        p = skip(ctx, kindWord(b, second, pair[1]));
        copyName(b, p);
        return b.ok ? 1 : 0;
    }
    static constexpr const char *kOneWord[] = {"PROCEDURE", "FUNCTION", "VIEW",      "LIBRARY",
                                               "ASSEMBLY",  "TRIGGER",  "DIMENSION", "HIERARCHY"};
    for (const char *word : kOneWord) {
        if ((q = keyword(p, word)) == nullptr)
            continue;
        p = skip(ctx, kindWord(b, p, word));
        copyName(b, p);
        return b.ok ? 1 : 0;
    }
    return 0;
}
