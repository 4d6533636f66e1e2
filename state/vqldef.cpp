/*
** DEFINE: lists the substitution variables, shows one, or gives one a CHAR
** value.  vqldf1 is the CHAR store that DEFINE shares with the other
** commands that define a variable from text, and vqldefdve prints one
** listing line.
*/
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlfmt.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

constexpr uint32_t kValueLimit = 240;       /* characters of a DEFINE value */
constexpr size_t kFormattingBuffer = 10240; /* the output road's buffer */

constexpr const char *kCharLine = "DEFINE %-15s = \"%s\" (CHAR)\n";

void listLine(ClientContext *ctx, const char *name, SubstitutionVariable *v)
{
    if (v->nullFlag == 1 || v->type == VAR_CHAR) {
        /* A value too long for the formatting buffer shows its longest prefix
        ** of whole characters that fits; the variable keeps it all. */
        size_t nameLength = std::strlen(name);
        size_t room = kFormattingBuffer - std::strlen(kCharLine) - (nameLength < 15 ? 15 : nameLength) - 1;
        if (nameLength >= kFormattingBuffer / 2)
            room = 0;
        const char *value = v->value != nullptr ? v->value : "";
        size_t length = v->length > 0 ? static_cast<size_t>(v->length) : 0;
        if (length <= room && std::memchr(value, '\0', length) == nullptr && value[length] == '\0') {
            vqlfmt(ctx, CHANNEL_OUTPUT, kCharLine, name, value);
            return;
        }
        const znls::Language &lang = vqlstrlang(ctx);
        size_t cut = 0;
        while (cut < length && value[cut] != '\0') {
            uint32_t bytes = vqlstrclen(lang, value + cut);
            if (bytes == 0 || cut + bytes > room || cut + bytes > length)
                break;
            cut += bytes;
        }
        auto *copy = static_cast<char *>(vqlaloe(ctx, cut + 1));
        if (copy == nullptr)
            return;
        std::memcpy(copy, value, cut);
        copy[cut] = '\0';
        vqlfmt(ctx, CHANNEL_OUTPUT, kCharLine, name, copy);
        vqlfre(ctx, copy);
        return;
    }
    switch (v->type) {
    case VAR_NUMBER:
    case VAR_BINARY_FLOAT:
    case VAR_BINARY_DOUBLE: {
        char text[100];
        text[0] = '\0';
        int32_t width = vqlfvl(ctx, v, "");
        if (width >= 0 && width <= 99)
            vqlfmv(ctx, v, text, "", width);
        const char *format = v->type == VAR_NUMBER         ? "DEFINE %-15s = %s (NUMBER)\n"
                             : v->type == VAR_BINARY_FLOAT ? "DEFINE %-15s = %s (BINARY_FLOAT)\n"
                                                           : "DEFINE %-15s = %s (BINARY_DOUBLE)\n";
        vqlfmt(ctx, CHANNEL_OUTPUT, format, name, text);
        return;
    }
    case VAR_DATE:
    case VAR_BUFFER: {
        char *stand = vqlerrg(ctx, FACILITY_QU2, 142);
        /* The message text stands in for the value; it is an argument, not a
        ** format. */
        if (v->type == VAR_DATE)
            vqlfmt(ctx, CHANNEL_OUTPUT, "DEFINE %-15s = %s (DATE)\n", name, stand != nullptr ? stand : "");
        else
            vqlfmt(ctx, CHANNEL_OUTPUT, "DEFINE %-15s = %s (BUFFER)\n", name, stand != nullptr ? stand : "");
        vqlfre(ctx, stand);
        return;
    }
    default:
        vqlieri(ctx, 2650, 1, 1, static_cast<uint32_t>(v->type));
        return;
    }
}

} // namespace

void vqldefdve(ClientContext *ctx, SubstitutionVariable *variable)
{
    listLine(ctx, variable->name != nullptr ? variable->name : "", variable);
}

int vqldf1(ClientContext *ctx, const char *name, const char *value)
{
    char work[VARIABLE_NAME_LIMIT + 1];
    size_t nameLength = strnlen(name, VARIABLE_NAME_LIMIT);
    std::memcpy(work, name, nameLength);
    work[nameLength] = '\0';
    size_t valueLength = std::strlen(value);
    if (valueLength <= 0x7ffe) {
        VariableSpec spec{};
        spec.name = work;
        spec.type = VAR_CHAR;
        spec.length = static_cast<int16_t>(valueLength);
        spec.capacity = static_cast<int16_t>(valueLength + 1);
        vqlpsv(ctx, &spec, value);
    }
    /* The SQL.option records are not variables a CHAR value could go into:
    ** finding one does not mean the value was stored. */
    SubstitutionVariable *v = vqlgsv(ctx, work);
    if (v == nullptr || v == ctx->pseudoVariable) {
        vqlcca(ctx, work, static_cast<uint32_t>(std::strlen(work)), CASE_UPPER);
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 138, 1, work);
        return 0;
    }
    return 1;
}

int vqldef(ClientContext *ctx, const char *text)
{
    const char *p = vqlwsk(ctx, text != nullptr ? text : "");
    if (*p == '\0') {
        if (ctx->variableCount == 0) {
            vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 134, 0);
            return 1;
        }
        for (uint32_t i = 0; i < ctx->variableCount && i < VARIABLE_LIMIT; i++) {
            SubstitutionVariable *v = ctx->variables[i];
            vqlgsvd(ctx, v, 0);
            vqldefdve(ctx, v);
        }
        return 1;
    }
    char name[VARIABLE_NAME_LIMIT + 1];
    const char *after = vqlsym(ctx, name, p, 1);
    if (name[0] == '\0') {
        char word[VARIABLE_NAME_LIMIT + 1];
        size_t n = 0;
        while (p[n] != '\0' && !vqlstrspace(ctx, p[n]) && n < VARIABLE_NAME_LIMIT)
            n++;
        std::memcpy(word, p, n);
        word[n] = '\0';
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 553, 1, word);
        return 0;
    }
    /* SQL.option: the scanner stops at the dot (consuming it when it is the
    ** CONCAT character), so the option's name is read as a second name. */
    char full[VARIABLE_NAME_LIMIT + 8];
    const char *shown = name;
    if (strcasecmp(name, "sql") == 0 && (*after == '.' || after[-1] == '.')) {
        const char *second = *after == '.' ? after + 1 : after;
        char option[VARIABLE_NAME_LIMIT + 1];
        const char *end = vqlsym(ctx, option, second, 0);
        if (option[0] != '\0' && std::strlen(option) + 4 <= VARIABLE_NAME_LIMIT) {
            std::snprintf(full, sizeof full, "sql.%s", option);
            shown = full;
            after = end;
        }
    }
    p = vqlwsk(ctx, after);
    if (*p == '\0') {
        SubstitutionVariable *v = vqlgsv(ctx, shown);
        if (v == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 135, 1, shown);
            return 1;
        }
        if (v == ctx->pseudoVariable) {
            /* The pseudo-variable has no name of its own: it lists under
            ** the name it was asked by, in upper case. */
            char upper[sizeof full];
            std::snprintf(upper, sizeof upper, "%s", shown);
            vqlcca(ctx, upper, static_cast<uint32_t>(std::strlen(upper)), CASE_UPPER);
            listLine(ctx, upper, v);
        } else {
            vqldefdve(ctx, v);
        }
        return 1;
    }
    if (*p != '=') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 136, 0);
        return 0;
    }
    p = vqlwsk(ctx, p + 1);
    if (*p == '\0') {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 137, 0);
        return 0;
    }
    char value[kValueLimit + 1];
    int ok = 0;
    vqlstr(ctx, value, sizeof value, p, &ok);
    if (!ok)
        return 0;
    return vqldf1(ctx, shown, value);
}
