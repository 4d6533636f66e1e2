/*
** The describe of object, collection, REF and XMLTYPE select items: the
** column's type pinned and walked into TypeNodes, and the heading with
** the attribute structure.
**
** ATTRIBUTE settings are looked up as TYPE.ATTRIBUTE of the type that
** declares the attribute, also for the attributes of a nested object
** type: ATTRIBUTE point_t.x applies to X wherever a POINT_T stands.
*/
#include <cstdlib>
#include <cstring>

#include "exec/vqlobj.h"
#include "exec/vqlstm.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlmem.h"
#include "foundation/vqlpoe.h"
#include "platform/fp/fp.h"
#include "platform/number/number.h"
#include "report/vqlcol.h"
#include "vqlctx.h"
#include "vqlzdx.h"

namespace {

constexpr uint32_t kPinDuration = 11;

// The helpers here read ctx->handles without a check, and vqlhndfree clears those slots. Any call
// that pins, walks or unpins a type must therefore come while the handles still exist.
ZDXError *userError(const ClientContext *ctx)
{
    return static_cast<ZDXError *>(ctx->handles->error);
}

ZDXEnv *environmentOf(const ClientContext *ctx)
{
    return static_cast<ZDXEnv *>(ctx->handles->environment);
}

void reportStatus(ClientContext *ctx, int32_t status)
{
    vqlpoezdxerr(ctx, nullptr, userError(ctx), ZDX_HTYPE_ERROR, status);
}

// Consulted only from the default branch of vqlobdgai. A code missing from this list and from the
// cases there ends the describe with internal error 2232.
bool isNumberCode(uint16_t code)
{
    switch (code) {
    case 2: case 3: case 4: case 7: case 21: case 22: case 23: case 25: case 26: case 29: case 100: case 101:
    case 245: case 246:
        return true;
    default:
        return false;
    }
}

/* The ATTRIBUTE setting of the path text: only one made by ATTRIBUTE and
** switched ON counts. */
const ColumnFormatRecord *attributeSetting(ClientContext *ctx, const DynamicText *path)
{
    // With no column settings at all the lookup is skipped, and the caller sees the same null as
    // for a path that has no usable setting.
    if (ctx->columnFormats == nullptr || path->data == nullptr)
        return nullptr;
    const ColumnFormatRecord *r = vqlcollco(ctx, path->data, nullptr);
    if (r == nullptr || r->enabled == 0 || !(r->recordFlags & COLFMT_ATTRIBUTE))
        return nullptr;
    return r;
}

} // namespace

// Builds the descriptor for one select item: looks the type up by schema and name, starts the
// heading with the column name, then lets vqlobdiod walk the type and append the attribute
// structure. A column LOC of a type with attributes X and Y gets a heading of the form LOC(X, Y).
// Returns null on failure, with everything acquired so far released.
ObjectColumnDescriptor *vqlobdbcd(ClientContext *ctx, const SelectItemAttributes *a)
{
    auto *d = static_cast<ObjectColumnDescriptor *>(vqlaloe(ctx, sizeof(ObjectColumnDescriptor)));
    if (d == nullptr)
        return nullptr;
    *d = ObjectColumnDescriptor{};
    d->pinDuration = kPinDuration;
    d->headingText = vqlddtini(ctx);
    if (d->headingText == nullptr) {
        vqlobddcd(ctx, d);
        return nullptr;
    }
    ZDXType *type = nullptr;
    int32_t status = ZDXTypeByName(environmentOf(ctx), userError(ctx),
                                   static_cast<ZDXSvcCtx *>(ctx->handles->serviceContext), a->schemaName,
                                   a->schemaNameLength, a->typeName, a->typeNameLength, nullptr, 0,
                                   static_cast<uint16_t>(d->pinDuration), 0, &type);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        vqlobddcd(ctx, d);
        return nullptr;
    }
    // The column name must go in before the walk, because the walk appends its parentheses and
    // attribute names to the same text.
    if (vqlddtapp(ctx, d->headingText, a->name, a->nameLength, a->displaySize) == nullptr) {
        ZDXObjectUnpin(environmentOf(ctx), userError(ctx), type);
        vqlobddcd(ctx, d);
        return nullptr;
    }
    DynamicText *path = vqlddtini(ctx);
    uint32_t depth = 0;
    d->root = path != nullptr ? vqlobdiod(ctx, d, type, &depth, path) : nullptr;
    vqlddtfre(ctx, path);
    if (d->root == nullptr) {
        // vqlobdiod takes over the pin and drops it itself when it fails. Only when it was never
        // called, for want of a path, is the pin still held here; unpinning in both cases would
        // release it twice.
        if (path == nullptr)
            ZDXObjectUnpin(environmentOf(ctx), userError(ctx), type);
        vqlobddcd(ctx, d);
        return nullptr;
    }
    d->depth = depth > 0 ? depth : 1;
    return d;
}

// Makes the node for one pinned type and walks what lies below it. The node owns the pin from here
// on: vqlobdfod releases it, and a failed allocation releases it at once, so callers must not
// unpin after a failure. The path is overwritten with this type's own name and a dot, so a caller
// that still needs its own prefix has to write it again.
TypeNode *vqlobdiod(ClientContext *ctx, ObjectColumnDescriptor *d, void *typeDescriptor, uint32_t *depthOut,
                    DynamicText *path)
{
    if (ctx == nullptr || typeDescriptor == nullptr) {
        vqlieri(ctx, 2230, 1, 2, ctx != nullptr ? 1u : 0u, typeDescriptor != nullptr ? 1u : 0u);
        return nullptr;
    }
    auto *node = static_cast<TypeNode *>(vqlaloe(ctx, sizeof(TypeNode)));
    if (node == nullptr) {
        ZDXObjectUnpin(environmentOf(ctx), userError(ctx), typeDescriptor);
        return nullptr;
    }
    *node = TypeNode{};
    node->typeDescriptor = typeDescriptor;
    auto *type = static_cast<ZDXType *>(typeDescriptor);
    node->typeCode = ZDXTypeTypeCode(environmentOf(ctx), userError(ctx), type);
    node->typeName = ZDXTypeName(environmentOf(ctx), userError(ctx), type, &node->typeNameLength);
    /* Each type's attributes are looked up under its own name. */
    vqlddttnc(ctx, path, 0);
    if (vqlddtapp(ctx, path, node->typeName != nullptr ? node->typeName : "", node->typeNameLength, 0) == nullptr ||
        vqlddtapp(ctx, path, ".", 1, 0) == nullptr) {
        vqlobdfod(ctx, node);
        return nullptr;
    }
    int ok = 1;
    *depthOut = 1;
    // Each branch fills node->members and extends the heading. Any other type code yields a node
    // without members and a depth of 1.
    switch (node->typeCode) {
    case ZDX_TYPECODE_OBJECT: ok = vqlobdaat(ctx, d, node, depthOut, path); break;
    case ZDX_TYPECODE_NAMEDCOLLECTION: ok = vqlobdact(ctx, d, node, depthOut, path); break;
    case ZDX_TYPECODE_OPAQUE: ok = vqlobdaop(ctx, d, node, depthOut); break;
    default: break;
    }
    if (!ok) {
        // Works on a half-built node too, since members are zeroed before memberCount is set; this
        // also drops the pin.
        vqlobdfod(ctx, node);
        return nullptr;
    }
    return node;
}

// Walks the attributes of an object type in iterator order and writes them between parentheses,
// separated by commas. On entry the path must hold the type name and a dot, as vqlobdiod leaves
// it. The depth handed back is the largest found among the attributes: two scalars give 1, while a
// scalar beside an object of scalars gives 2.
int vqlobdaat(ClientContext *ctx, ObjectColumnDescriptor *d, TypeNode *node, uint32_t *depthOut, DynamicText *path)
{
    ZDXEnv *env = environmentOf(ctx);
    auto *type = static_cast<ZDXType *>(node->typeDescriptor);
    uint32_t count = ZDXTypeAttrs(env, userError(ctx), type);
    // An object type without attributes counts as a failure, so the loop below has at least one
    // member to describe.
    if (count == 0) {
        reportStatus(ctx, ZDX_ERROR);
        return 0;
    }
    node->members = static_cast<AttributeNode *>(vqlaloe(ctx, uint64_t{count} * sizeof(AttributeNode)));
    if (node->members == nullptr)
        return 0;
    std::memset(static_cast<void *>(node->members), 0, uint64_t{count} * sizeof(AttributeNode));
    // Set only after the array is zeroed, because vqlobdfod visits this many members and relies on
    // null nested and pickleStream pointers in those not yet reached.
    node->memberCount = count;
    if (vqlddtapp(ctx, d->headingText, "(", 1, 7 * count) == nullptr)
        return 0;
    ZDXTypeIter *iter = nullptr;
    int32_t status = ZDXTypeIterNew(env, userError(ctx), type, &iter);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        return 0;
    }
    uint32_t deepest = 1;
    int ok = 1;
    for (uint32_t i = 0; i < count && ok; ++i) {
        ZDXTypeElem *elem = nullptr;
        status = ZDXTypeAttrNext(env, userError(ctx), iter, &elem);
        if (status != ZDX_SUCCESS) {
            reportStatus(ctx, status);
            // Failures inside the loop clear ok and leave it instead of returning, so that the
            // iterator is still freed below.
            ok = 0;
            break;
        }
        if (i > 0 && vqlddtapp(ctx, d->headingText, ", ", 2, 0) == nullptr) {
            ok = 0;
            break;
        }
        AttributeNode &a = node->members[i];
        a.element = elem;
        a.name = ZDXTypeElemName(env, userError(ctx), elem, &a.nameLength);
        uint32_t depth = 1;
        ok = vqlobdgai(ctx, d, &a, &depth, path);
        if (depth > deepest)
            deepest = depth;
        /* Back to this type's own name (a nested type's walk wrote its own). */
        vqlddttnc(ctx, path, 0);
        // Without this the next lookup would be built on the previous attribute: after X the path
        // holds POINT_T.X, and Y would be sought as POINT_T.XY.
        if (vqlddtapp(ctx, path, node->typeName != nullptr ? node->typeName : "", node->typeNameLength, 0) == nullptr ||
            vqlddtapp(ctx, path, ".", 1, 0) == nullptr)
            ok = 0;
    }
    ZDXTypeIterFree(env, userError(ctx), iter);
    if (ok && vqlddtapp(ctx, d->headingText, ")", 1, 0) == nullptr)
        ok = 0;
    *depthOut = deepest;
    return ok;
}

// Describes a collection through a single member that stands for its element type. That member has
// an empty name, so it adds nothing of its own to the heading, and its setting is looked up under
// the collection's type name and the dot alone. The depth comes straight from the element: 1 for
// scalars, 2 for objects made of scalars.
int vqlobdact(ClientContext *ctx, ObjectColumnDescriptor *d, TypeNode *node, uint32_t *depthOut, DynamicText *path)
{
    ZDXEnv *env = environmentOf(ctx);
    auto *type = static_cast<ZDXType *>(node->typeDescriptor);
    ZDXTypeElem *elem = nullptr;
    int32_t status = ZDXTypeCollElem(env, userError(ctx), type, &elem);
    if (status != ZDX_SUCCESS) {
        reportStatus(ctx, status);
        return 0;
    }
    uint16_t kind = ZDXTypeCollTypeCode(env, userError(ctx), type);
    if (kind == ZDX_TYPECODE_VARRAY) {
        // Only a varray is checked for its size; a nested table passes without one, and any other
        // kind of collection is refused with message 678.
        if (ZDXTypeCollSize(env, userError(ctx), type) == 0) {
            vqlieri(ctx, 2233, 1, 0);
            return 0;
        }
    } else if (kind != ZDX_TYPECODE_TABLE) {
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 678, 0);
        return 0;
    }
    node->members = static_cast<AttributeNode *>(vqlaloe(ctx, sizeof(AttributeNode)));
    if (node->members == nullptr)
        return 0;
    std::memset(static_cast<void *>(node->members), 0, sizeof(AttributeNode));
    node->memberCount = 1;
    node->members[0].element = elem;
    node->members[0].name = "";
    return vqlobdgai(ctx, d, &node->members[0], depthOut, path);
}

// Opaque types are not walked further and show as an empty pair of parentheses. XMLTYPE alone,
// matched by exact length and upper case, gets one zeroed member; other opaque types keep none.
int vqlobdaop(ClientContext *ctx, ObjectColumnDescriptor *d, TypeNode *node, uint32_t *depthOut)
{
    if (node->typeNameLength == 7 && std::memcmp(node->typeName, "XMLTYPE", 7) == 0) {
        node->members = static_cast<AttributeNode *>(vqlaloe(ctx, sizeof(AttributeNode)));
        if (node->members == nullptr)
            return 0;
        std::memset(static_cast<void *>(node->members), 0, sizeof(AttributeNode));
        node->memberCount = 1;
    }
    if (vqlddtapp(ctx, d->headingText, "()", 2, 0) == nullptr)
        return 0;
    *depthOut = 1;
    return 1;
}

// Fills in one attribute or collection element: its type codes, its name in heading and path, and
// its display format and width, or the nested node when it is itself a composite type. The path
// must end in the declaring type's dot on entry, since the name is appended directly to form the
// lookup key.
int vqlobdgai(ClientContext *ctx, ObjectColumnDescriptor *d, AttributeNode *a, uint32_t *depthOut, DynamicText *path)
{
    ZDXEnv *env = environmentOf(ctx);
    auto *elem = static_cast<ZDXTypeElem *>(a->element);
    a->externalTypeCode = ZDXTypeElemExtTypeCode(env, userError(ctx), elem);
    a->typeCode = ZDXTypeElemTypeCode(env, userError(ctx), elem);
    if (vqlddtapp(ctx, d->headingText, a->name, a->nameLength, 128) == nullptr ||
        vqlddtapp(ctx, path, a->name, a->nameLength, 128) == nullptr)
        return 0;
    const ColumnFormatRecord *setting = attributeSetting(ctx, path);
    const char *format = setting != nullptr ? setting->format : nullptr;
    // A character format starts with A in either case. The same test serves both ways: character
    // types accept only such a format, number types reject it.
    auto characterFormat = [&](const char *f) { return f != nullptr && (f[0] == 'A' || f[0] == 'a'); };
    *depthOut = 1;
    switch (a->typeCode) {
    case 1: case 9: case 96: case 95: case 114:
        // For code 114 the length stays at the zero set when the members were cleared.
        if (a->typeCode != 114)
            a->length = ZDXTypeElemLength(env, userError(ctx), elem);
        if (characterFormat(format)) {
            a->formatText = format;
            a->formatLength = static_cast<uint32_t>(std::strlen(format));
            // The width is the number after the letter, so A20 gives 20. The format text is
            // borrowed from the setting, not copied, and vqlobdkat does not free it.
            a->width = static_cast<uint32_t>(std::strtoul(format + 1, nullptr, 10));
        }
        break;
    case 12: case 185: case 186: case 187: case 188: case 232: case 189: case 190: case 110: case 112: case 113:
    case 105:
        break;
    case ZDX_TYPECODE_OBJECT:
    case ZDX_TYPECODE_NAMEDCOLLECTION:
    case ZDX_TYPECODE_OPAQUE: {
        ZDXType *type = nullptr;
        int32_t status = ZDXTypeElemType(env, userError(ctx), elem, &type);
        if (status != ZDX_SUCCESS) {
            reportStatus(ctx, status);
            return 0;
        }
        uint32_t depth = 1;
        // The nested node takes over the pin on the type just fetched. The path holds the nested
        // type's name afterwards, and vqlobdaat puts its own back.
        a->nested = vqlobdiod(ctx, d, type, &depth, path);
        if (a->nested == nullptr)
            return 0;
        *depthOut = a->typeCode == ZDX_TYPECODE_OPAQUE ? depth : depth + 1;
        break;
    }
    case 115:
    case 32:
        vqlerrp(ctx, FACILITY_QU2, MSG_ERROR, 678, 0);
        return 0;
    case 283:
        reportStatus(ctx, ZDX_ERROR);
        return 0;
    default:
        if (!isNumberCode(a->typeCode)) {
            vqlieri(ctx, 2232, 1, 1, static_cast<uint32_t>(a->typeCode));
            return 0;
        }
        a->width = ctx->set.numWidth;
        // A setting that is missing or meant for characters gives way to the session's number
        // format, and when that is empty too the attribute keeps just numWidth.
        if (format == nullptr || characterFormat(format))
            format = ctx->set.numFormat[0] != '\0' ? ctx->set.numFormat : nullptr;
        if (format != nullptr) {
            int w = znum::numFormatWidth(format);
            // A format without a positive width is not used, and the attribute stays at the
            // default width.
            if (w > 0) {
                a->formatText = format;
                a->formatLength = static_cast<uint32_t>(std::strlen(format));
                a->width = static_cast<uint32_t>(w);
            }
            // These two codes also need the format in parsed form. If parsing fails, the text,
            // length and width set above are taken back, so the attribute ends up as if it had no
            // format.
            if (a->formatText != nullptr && (a->typeCode == 100 || a->typeCode == 101)) {
                znum::Format compiled{};
                if (znum::numParseFormat(format, compiled) == znum::Status::ok) {
                    std::memcpy(a->compiledFormat, &compiled, sizeof compiled);
                } else {
                    a->formatText = nullptr;
                    a->formatLength = 0;
                    a->width = ctx->set.numWidth;
                }
            }
        }
        break;
    }
    if (*depthOut == 0)
        *depthOut = 1;
    return 1;
}

// Releases what a member holds but not the member itself, which lies inside the array that
// vqlobdfod frees.
void vqlobdkat(ClientContext *ctx, AttributeNode *a)
{
    if (a == nullptr)
        return;
    vqlobdfod(ctx, a->nested);
    a->nested = nullptr;
    if (a->pickleStream != nullptr)
        ZDXDescriptorFree(a->pickleStream, ZDX_DTYPE_PSTREAM);
    a->pickleStream = nullptr;
}

// Frees a type tree from the bottom up, calling itself through vqlobdkat for nested types. Members
// have to be released before their array, and the unpin needs the environment and error handles,
// so this must run before vqlhndfree.
void vqlobdfod(ClientContext *ctx, TypeNode *node)
{
    if (node == nullptr)
        return;
    for (uint32_t i = 0; i < node->memberCount; ++i)
        vqlobdkat(ctx, &node->members[i]);
    vqlfre(ctx, node->members);
    if (node->typeDescriptor != nullptr)
        ZDXObjectUnpin(environmentOf(ctx), userError(ctx), node->typeDescriptor);
    vqlfre(ctx, node);
}

// Also serves the early exits of vqlobdbcd, where root is still null because the descriptor was
// cleared first and root is assigned only from a finished walk.
void vqlobddcd(ClientContext *ctx, ObjectColumnDescriptor *d)
{
    if (d == nullptr)
        return;
    vqlddtfre(ctx, d->headingText);
    vqlddtfre(ctx, d->valueText);
    vqlddtfre(ctx, d->scratchText);
    vqlfre(ctx, d->pathNames);
    vqlfre(ctx, d->pathLengths);
    vqlobdfod(ctx, d->root);
    vqlfre(ctx, d);
}
