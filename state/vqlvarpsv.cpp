/*
** Storing a substitution variable: the name check and upper-casing, the
** update of an existing variable (vqlupv), the creation of a new one, the
** _DATE rule that makes an empty _DATE follow the clock, and the store of a
** predefined CHAR variable.  A failed store leaves the table as it was.
*/
#include <cstring>
#include <strings.h>

#include "platform/nls/nls.h"
#include "state/vqlbuf.h"
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "report/vqlrpt.h"
#include "foundation/vqlstr.h"
#include "state/vqlvar.h"

namespace {

/* Letters, digits and '_' by the session character set; any of them may
** come first, since the script arguments are named 1, 2, ... */
bool validName(ClientContext *ctx, const char *name)
{
    // Steps by character, not by byte, so a multibyte letter is judged whole. A character reported
    // as zero bytes refuses the name, which also keeps the loop from standing still.
    const znls::Language &lang = vqlstrlang(ctx);
    size_t length = std::strlen(name);
    if (length == 0)
        return false;
    size_t at = 0;
    while (at < length) {
        size_t bytes = 0;
        char32_t c = znls::nlsCharAt(lang, name + at, length - at, &bytes);
        if (bytes == 0)
            return false;
        if (c != U'_' && !znls::nlsWideIsAlpha(lang, c) && !znls::nlsWideIsDigit(lang, c))
            return false;
        at += bytes;
    }
    return true;
}

// These two names contain a '.', which validName refuses, so vqlpsv has to test for them before it
// checks the name.
bool isBufferName(const char *name)
{
    return strcasecmp(name, "sql.sql") == 0 || strcasecmp(name, "sql.command") == 0;
}

// Bytes of storage for a new variable. CHAR gets one more than its length for the closing NUL, so
// a length of 5 gives 6; the three numeric types have a fixed size whatever length the spec
// carries.
int16_t createdCapacity(const VariableSpec *spec)
{
    switch (spec->type) {
    case VAR_NUMBER:
        return 22;
    case VAR_BINARY_FLOAT:
        return 4;
    case VAR_BINARY_DOUBLE:
        return 8;
    case VAR_CHAR:
        return static_cast<int16_t>(spec->length + 1);
    default:
        return spec->length;
    }
}

// Content comes from one of two places: a VAR_BUFFER variable is copied from spec->value, every
// other type from the value argument. A null source still makes the variable, with zeroed storage.
int create(ClientContext *ctx, const VariableSpec *spec, const char *value)
{
    if (ctx->variableCount >= ctx->variableLimit || ctx->variableCount >= VARIABLE_LIMIT)
        return STORE_TABLE_FULL;
    if (spec->length < 0)
        return STORE_NO_MEMORY;
    /* The index grows first, so that once the record exists nothing can
    ** fail: a failed store leaves table and index as they were. */
    if (!vqlvaridxroom(ctx))
        return STORE_NO_MEMORY;
    int16_t capacity = createdCapacity(spec);
    /* A fixed-size type never takes more bytes than its storage holds. */
    if (value != nullptr && spec->type != VAR_BUFFER && spec->length > capacity)
        return STORE_NO_MEMORY;
    // The storage is used as a BufferValue record below, so it must hold at least one whatever
    // length was asked for.
    if (spec->type == VAR_BUFFER && capacity < static_cast<int16_t>(sizeof(BufferValue)))
        capacity = sizeof(BufferValue);
    size_t nameLength = std::strlen(spec->name);
    auto *v = static_cast<SubstitutionVariable *>(vqlaloe(ctx, sizeof(SubstitutionVariable)));
    auto *name = static_cast<char *>(vqlaloe(ctx, nameLength + 1));
    auto *storage = static_cast<char *>(vqlaloe(ctx, capacity > 0 ? static_cast<size_t>(capacity) : 1));
    if (v == nullptr || name == nullptr || storage == nullptr) {
        vqlfre(ctx, v);
        vqlfre(ctx, name);
        vqlfre(ctx, storage);
        return STORE_NO_MEMORY;
    }
    std::memset(v, 0, sizeof *v);
    // The zeroes terminate a CHAR value: length 3 has capacity 4, the copy below fills three bytes
    // and the fourth stays NUL. They also leave a buffer's data pointer null until vqlcbv sets it.
    std::memset(storage, 0, capacity > 0 ? static_cast<size_t>(capacity) : 1);
    std::memcpy(name, spec->name, nameLength + 1);
    v->name = name;
    v->value = storage;
    v->type = spec->type;
    v->length = spec->length;
    v->capacity = capacity;
    v->savedType = spec->savedType;
    v->nullFlag = spec->nullFlag;
    if (spec->type == VAR_BUFFER) {
        v->length = 0;
        if (spec->value != nullptr) {
            auto *buffer = reinterpret_cast<BufferValue *>(storage);
            if (vqlcbv(ctx, reinterpret_cast<const BufferValue *>(spec->value), buffer, spec->name) != 1) {
                vqlfre(ctx, buffer->data);
                vqlfre(ctx, storage);
                vqlfre(ctx, name);
                vqlfre(ctx, v);
                return STORE_NO_MEMORY;
            }
        }
    } else if (value != nullptr && spec->length > 0) {
        std::memcpy(storage, value, static_cast<size_t>(spec->length));
    }
    // The variable becomes visible only here, when its name and value are complete; the index
    // already has room for it.
    ctx->variables[ctx->variableCount++] = v;
    vqlvaridxput(ctx, v);
    vqlgsvd(ctx, v, 1);
    return STORE_OK;
}

} // namespace

// Order matters: buffer names first, then the name check, then folding, so that the update and the
// creation both see the upper-case name. The name is folded in place, so spec->name must be
// writable.
int vqlpsv(ClientContext *ctx, VariableSpec *spec, const char *value)
{
    if (spec == nullptr || spec->name == nullptr)
        return STORE_BAD_NAME;
    if (isBufferName(spec->name)) {
        if (spec->type != VAR_BUFFER)
            return STORE_BUFFER_MISMATCH;
        // Index 4 is the first character after "sql.": 's' means sql.sql, otherwise it is
        // sql.command.
        BufferValue *target = (spec->name[4] == 's' || spec->name[4] == 'S') ? ctx->sqlBuffer
                                                                                        : ctx->commandBuffer;
        if (spec->value != nullptr && target != nullptr)
            vqlcbv(ctx, reinterpret_cast<const BufferValue *>(spec->value), target, spec->name);
        return STORE_OK;
    }
    if (!validName(ctx, spec->name))
        return STORE_BAD_NAME;
    if (!vqlcca(ctx, spec->name, static_cast<uint32_t>(std::strlen(spec->name)), CASE_UPPER))
        return STORE_NO_MEMORY;
    // Only UPDATE_ABSENT leads on to creation; other results go back to the caller as the store's
    // own.
    int result = vqlupv(ctx, spec, value, spec->length, spec->type, spec->nullFlag);
    if (result == UPDATE_NO_VALUE)
        return STORE_OK;
    if (result != UPDATE_ABSENT)
        return result;
    return create(ctx, spec, value);
}

// Mode 1 decides whether the variable follows the clock: a CHAR _DATE of length 0 does. Other
// modes refresh the text of one that does. A refresh leaves a nonzero length, so a later mode 1
// call would take that text as fixed and clear the flag.
void vqlgsvd(ClientContext *ctx, SubstitutionVariable *v, int mode)
{
    if (v == nullptr || v->name == nullptr)
        return;
    bool isDate = strcasecmp(v->name, "_DATE") == 0;
    if (mode == 1) {
        v->dynamic = (isDate && v->type == VAR_CHAR && v->length == 0) ? 1 : 0;
        return;
    }
    if (v->dynamic != 1 || !isDate || ctx->sessionDateFormat == nullptr)
        return;
    SessionDateFormat *format = ctx->sessionDateFormat;
    // The negative test comes first because the cast would turn such a capacity into a huge one.
    // An empty _DATE starts with capacity 1, so a format width of 9 makes it grow to 10.
    if (v->capacity < 0 || static_cast<uint32_t>(v->capacity) < format->width + 1) {
        if (format->width + 1 > 0x7fff)
            return;
        auto *grown = static_cast<char *>(vqlaloe(ctx, format->width + 1));
        if (grown == nullptr) {
            vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 55, 1, v->name);
            vqlerrp(ctx, FACILITY_QU2, MSG_CONTINUATION, 56, 1, v->name);
            return;
        }
        // The old storage goes only once the new one exists, so a failed allocation keeps the
        // previous value. Nothing is copied over, as the date is written afresh below.
        vqlfre(ctx, v->value);
        v->value = grown;
        v->capacity = static_cast<int16_t>(format->width + 1);
    }
    uint32_t length = static_cast<uint32_t>(v->capacity);
    vqlgdtgdate(ctx, v->value, &length, format->text, static_cast<uint32_t>(strnlen(format->text, sizeof format->text)));
    // With capacity 10 a length of 9 leaves room for the NUL; 10 would not, and the value becomes
    // empty.
    if (length >= static_cast<uint32_t>(v->capacity))
        length = 0;
    v->value[length] = '\0';
    v->length = static_cast<int16_t>(length);
}

// Defines a CHAR variable from plain strings and returns 1 when stored, 0 otherwise. The name is
// copied to work because vqlpsv changes it in place. The value limit 0x7ffe (32766) lets length
// plus NUL, 32767, still fit an int16_t.
int vqldde(ClientContext *ctx, const char *name, const char *value)
{
    char work[VARIABLE_NAME_LIMIT + 1];
    size_t nameLength = std::strlen(name);
    size_t valueLength = std::strlen(value);
    if (nameLength > VARIABLE_NAME_LIMIT || valueLength > 0x7ffe)
        return 0;
    std::memcpy(work, name, nameLength + 1);
    VariableSpec spec{};
    spec.name = work;
    spec.type = VAR_CHAR;
    spec.length = static_cast<int16_t>(valueLength);
    spec.capacity = static_cast<int16_t>(valueLength + 1);
    return vqlpsv(ctx, &spec, value) == STORE_OK ? 1 : 0;
}
