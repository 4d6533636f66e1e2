/*
** The bind-variable list: records in declaration order, each with its value
** buffer or its descriptor, found by name without regard to case; the
** by-name context of internal statements; EXIT's reading of a variable as
** a status.
*/
#include <cmath>
#include <cstring>

#include "exec/vqlbnd.h"
#include "exec/vqlexec.h"
#include "foundation/vqlerr.h"
#include "foundation/vqllex.h"
#include "foundation/vqlmem.h"
#include "platform/number/number.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

// Returns 0 for a type without a descriptor. The cases have to match vqlbndisdesc, because
// vqlbndelem passes the result straight to vqlzdxGetLoc.
uint32_t descriptorType(uint16_t type)
{
    switch (type) {
    case BIND_REFCURSOR:
        return ZDX_DTYPE_RSET;
    case BIND_CLOB:
    case BIND_BLOB:
        return ZDX_DTYPE_LOB;
    case BIND_BFILE:
        return ZDX_DTYPE_FILE;
    default:
        return 0;
    }
}

// Leaves the record itself in place with a null value, so a second call finds nothing to release.
void freeDescriptor(ClientContext *ctx, BindVariable *v)
{
    uint32_t type = descriptorType(v->type);
    if (type != 0 && v->value != nullptr)
        vqlzdxLocFree(ctx, v->value, type);
    if (type != 0)
        v->value = nullptr;
}

// Does not unlink the record, so the caller must already have taken it off the list or never put
// it there. The type has to be set beforehand, since it decides how the value is released.
void freeVariable(ClientContext *ctx, BindVariable *v)
{
    if (v == nullptr)
        return;
    if (vqlbndisdesc(v->type))
        freeDescriptor(ctx, v);
    else
        vqlfre(ctx, v->value);
    vqlfre(ctx, v->name);
    vqlfre(ctx, v);
}

} // namespace

// Builds a record that is not yet on the list; the caller owns it. On failure everything obtained
// so far is released and null comes back. The name is copied as given, without folding its case.
BindVariable *vqlbndelem(ClientContext *ctx, const char *name, uint16_t type, uint8_t charsetForm,
                         uint32_t bufferSize, uint32_t declaredSize, uint16_t lengthSemantics)
{
    size_t n = std::strlen(name);
    auto *v = vqlalorec<BindVariable>(ctx);
    if (v == nullptr)
        return nullptr;
    v->name = static_cast<char *>(vqlaloe(ctx, n + 1));
    if (v->name == nullptr) {
        vqlfre(ctx, v);
        return nullptr;
    }
    std::memcpy(v->name, name, n + 1);
    v->type = type;
    v->charsetForm = charsetForm;
    v->bufferSize = bufferSize;
    v->declaredSize = declaredSize;
    v->lengthSemantics = lengthSemantics;
    if (vqlbndisdesc(type)) {
        v->indicator = 0;
        if (!vqlzdxGetLoc(ctx, &v->value, descriptorType(type))) {
            freeVariable(ctx, v);
            return nullptr;
        }
        return v;
    }
    // A fresh variable counts as NULL until something is stored, even though its buffer is zeroed
    // below.
    v->indicator = -1;
    // The size is widened before the addition: in 32 bits a bufferSize of 4294967295 plus 2 would
    // wrap to 1.
    v->value = vqlaloe(ctx, static_cast<uint64_t>(bufferSize) + 2);
    if (v->value == nullptr) {
        freeVariable(ctx, v);
        return nullptr;
    }
    std::memset(v->value, 0, static_cast<size_t>(bufferSize) + 2);
    return v;
}

// Declares a variable, replacing one of the same name at its place in the list. Names are compared
// exactly here, unlike in vqlbndfind, so they must arrive in lower case.
int vqlbndadd(ClientContext *ctx, const char *name, uint16_t type, uint8_t charsetForm, uint32_t bufferSize,
              uint32_t declaredSize, uint16_t lengthSemantics)
{
    // The new record is complete before the old one is touched, so a failure keeps the earlier
    // declaration.
    BindVariable *fresh = vqlbndelem(ctx, name, type, charsetForm, bufferSize, declaredSize, lengthSemantics);
    if (fresh == nullptr)
        return 0;
    // Walking the links rather than the records lets the head, a middle record and the end be
    // handled alike.
    BindVariable **link = &ctx->bindVariables;
    while (*link != nullptr) {
        if (std::strcmp((*link)->name, name) == 0) {
            BindVariable *old = *link;
            fresh->next = old->next;
            *link = fresh;
            // Pointers to the old record or its buffer are invalid from here on.
            freeVariable(ctx, old);
            return 1;
        }
        link = &(*link)->next;
    }
    *link = fresh;
    return 1;
}

BindVariable *vqlbndfind(ClientContext *ctx, const char *name, uint32_t length)
{
    if (name == nullptr)
        return nullptr;
    // The name need not be NUL-terminated. Lengths are compared first, so "ab" does not match
    // "abc" and the comparison stays within both texts.
    for (BindVariable *v = ctx->bindVariables; v != nullptr; v = v->next)
        if (std::strlen(v->name) == length && vqltknmemcmp(ctx, v->name, name, length) == 0)
            return v;
    return nullptr;
}

void vqlbndcls(ClientContext *ctx, BindVariable *variable, const char *name, uint32_t length)
{
    if (variable == nullptr)
        variable = vqlbndfind(ctx, name, length);
    if (variable != nullptr && vqlbndisdesc(variable->type))
        freeDescriptor(ctx, variable);
}

// Only forgets the pointer. Nothing is released here, so the value must be released by whoever
// else holds it.
void vqlbndnul(ClientContext *ctx, const char *name, uint32_t length)
{
    BindVariable *v = vqlbndfind(ctx, name, length);
    if (v != nullptr)
        v->value = nullptr;
}

uint16_t vqlbndtype(ClientContext *ctx, const char *name, uint32_t length)
{
    BindVariable *v = vqlbndfind(ctx, name, length);
    return v != nullptr ? v->type : 0;
}

// The size leaves out the two spare bytes, and the buffer still belongs to the record. A null
// result can mean an undeclared name or a variable without a value.
void *vqlbndbuf(ClientContext *ctx, const char *name, uint32_t length, uint32_t *sizeOut)
{
    BindVariable *v = vqlbndfind(ctx, name, length);
    if (sizeOut != nullptr)
        *sizeOut = v != nullptr ? v->bufferSize : 0;
    return v != nullptr ? v->value : nullptr;
}

// The result is written only when 1 is returned.
int vqlbndnsb4(ClientContext *ctx, const char *name, uint32_t length, int32_t *resultOut)
{
    // The colon is optional. A lone ":" shrinks to length 0 and ends in the error below.
    if (name != nullptr && length > 0 && name[0] == ':') {
        ++name;
        --length;
    }
    if (name == nullptr || length == 0) {
        vqlieri(ctx, 2155, 1, 0);
        return 3;
    }
    BindVariable *v = vqlbndfind(ctx, name, length);
    if (v == nullptr || v->value == nullptr || vqlbndisdesc(v->type))
        return 2;
    if (v->indicator == -1)
        return 3;
    double value = 0;
    switch (v->type) {
    case BIND_NUMBER: {
        znum::Number n;
        if (znum::numFromImage(static_cast<const uint8_t *>(v->value), v->bufferSize, n) != znum::Status::ok)
            return 3;
        if (znum::numToDouble(n, value) != znum::Status::ok)
            return 3;
        break;
    }
    case BIND_BINARY_FLOAT: {
        float f;
        std::memcpy(&f, v->value, sizeof f);
        value = f;
        break;
    }
    case BIND_BINARY_DOUBLE:
        std::memcpy(&value, v->value, sizeof value);
        break;
    default:
        return 3;
    }
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. The fraction is dropped: 3.9 gives 3 and 2147483647.5 still gives 2147483647,
    // while -2147483648.5 is refused.
    if (!std::isfinite(value) || value < -2147483648.0 || value >= 2147483648.0)
        return 3;
    *resultOut = static_cast<int32_t>(value);
    return 1;
}

// Gives 0, or -1 with the context emptied. The zeroed lengths make vqlbndnmbind skip each entry
// until the caller fills it in.
int vqlbndctxalloc(ClientContext *ctx, BindNameContext *names, uint16_t n)
{
    *names = BindNameContext{};
    // At least one element is requested, so a null pointer can only mean failure; count still
    // becomes 0.
    size_t count = n == 0 ? 1 : n;
    names->names = static_cast<const char **>(vqlaloe(ctx, count * sizeof(char *)));
    names->values = static_cast<char **>(vqlaloe(ctx, count * sizeof(char *)));
    names->lengths = static_cast<uint32_t *>(vqlaloe(ctx, count * sizeof(uint32_t)));
    if (names->names == nullptr || names->values == nullptr || names->lengths == nullptr) {
        vqlfre(ctx, names->names);
        vqlfre(ctx, names->values);
        vqlfre(ctx, names->lengths);
        *names = BindNameContext{};
        return -1;
    }
    std::memset(names->names, 0, count * sizeof(char *));
    std::memset(names->values, 0, count * sizeof(char *));
    std::memset(names->lengths, 0, count * sizeof(uint32_t));
    names->count = n;
    return 0;
}

// The value texts are released along with the arrays, so they must come from the same allocator.
// The name texts are not released and stay with the caller.
void vqlbndctxfree(ClientContext *ctx, BindNameContext *names)
{
    if (names->values != nullptr)
        for (uint16_t i = 0; i < names->count; ++i)
            vqlfre(ctx, names->values[i]);
    vqlfre(ctx, names->names);
    vqlfre(ctx, names->values);
    vqlfre(ctx, names->lengths);
    *names = BindNameContext{};
}

void vqlbnddestroy(ClientContext *ctx)
{
    // The list is emptied before the first record goes, so the context does not point at released
    // records.
    BindVariable *v = ctx->bindVariables;
    ctx->bindVariables = nullptr;
    while (v != nullptr) {
        BindVariable *next = v->next;
        freeVariable(ctx, v);
        v = next;
    }
}

void vqlbndfreeall(ClientContext *ctx)
{
    vqlbnddestroy(ctx);
}

// A value that is too large also gives 0 with result 0.
int vqlvar4atoi(ClientContext *, const char *text, uint32_t *resultOut)
{
    uint64_t n = 0;
    *resultOut = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        // Checking after each digit keeps n far below the 64-bit limit. 4294967295 passes;
        // 4294967296 is refused at its last digit.
        if (n > UINT32_MAX)
            return 0;
    }
    *resultOut = static_cast<uint32_t>(n);
    return 1;
}
