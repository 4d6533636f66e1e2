// Type descriptors, instances, collection iterators, REFs, the scalar
// conversions of attribute values and XML pickler streams; see
// zdx_objects.h.  Everything a type tells comes from the engine's
// catalogue of types (engine/objtype.h) as the session may see it.
#include "platform/zdx/zdx_objects.h"

#include <cstring>

#include "engine/codes.h"
#include "engine/datefn.h"
#include "engine/numeric.h"
#include "engine/objfn.h"
#include "engine/objconv.h"
#include "platform/number/number.h"

using namespace zdxi;

namespace zdxi {

// Gives the type code of a column type. Four scalars have codes of their own, a named type is
// asked of the catalogue, and every other type passes through with its number unchanged. Without a
// session, or when the lookup fails, a named type counts as an object and the diagnostic is
// dropped.
uint16_t typeCodeOf(zeng::Session* s, const zeng::ColumnType& t) {
    switch (t.type) {
    case zeng::kTypeVarchar2: return 9;
    case zeng::kTypeChar: return 96;
    case zeng::kTypeNumber: return 2;
    case zeng::kTypeRaw: return 95;
    case zeng::kTypeNamed: {
        // The XMLTYPE id is settled before the catalogue is asked, so it comes out as opaque even
        // without a session.
        if (t.typeId == zeng::kXmlTypeId) return zeng::kTypeCodeOpaque;
        zeng::TypeRef info;
        zeng::Diag ignored;
        if (s && zeng::typeById(*s, t.typeId, info, ignored) == zeng::kOk && info) return info->typeCode();
        return zeng::kTypeCodeObject;
    }
    default: return t.type;
    }
}

// Tells collections apart from the other named types: an object and an XMLTYPE both give
// kTypeNamed. Scalars keep the engine's number here and are not mapped as in typeCodeOf, so a
// VARCHAR2 gives kTypeVarchar2 and not 9.
uint16_t dataTypeOf(zeng::Session* s, const zeng::ColumnType& t) {
    if (t.type != zeng::kTypeNamed) return t.type;
    uint16_t code = typeCodeOf(s, t);
    return code == zeng::kTypeCodeCollection ? zeng::kTypeCodeCollection : zeng::kTypeNamed;
}

namespace {

// Any missing link between service context and engine gives null, which callers must test. The
// pointer is borrowed; the session handle keeps ownership.
zeng::Session* engineOf(ZDXSvcCtx* svc) {
    return svc && svc->session && svc->session->engine ? svc->session->engine.get() : nullptr;
}

// Frees an attribute's or element's client form.
void clearPart(ClientValue& p) {
    // nested is a plain owning pointer, so it has to be deleted by hand before the assignment
    // overwrites it. The assignment frees the smart pointers and resets `made`, so the part would
    // be converted afresh.
    delete p.nested;
    p = ClientValue{};
}

// The client form of part k of an instance (an attribute, or an element
// of a collection).
ClientValue& partOf(ZDXObject* o, size_t k) {
    // Parts are converted on first use and then kept, so pointers handed to the caller stay the
    // same on later calls. They last until the instance is refilled or freed, which clears the
    // parts.
    ClientValue& p = o->parts[k];
    if (p.made) return p;
    // Marked before the conversion, so a part that could not be converted is not tried again.
    p.made = true;
    const zeng::ObjElem& e = o->value.elems[k];
    // All elements of a collection share the one element type, while each attribute of an object
    // has its own at the same index as its value.
    const zeng::ColumnType& t = o->info->isCollection() ? o->info->element.type : o->info->attrs[k].type;
    p.indicator = e.tag == zeng::ElemTag::null ? -1 : 0;
    // A NULL part gets the indicator -1 and no storage, so partPointers finds no value for it and
    // hands out a null pointer.
    if (e.tag == zeng::ElemTag::null) return p;
    switch (e.tag) {
    case zeng::ElemTag::number: {
        znum::Number n;
        size_t size = 0;
        // The stored bytes are a number key, not the client's image: they are decoded to a Number
        // first and then written out as the image.
        if (zeng::numberFromKey(e.bytes.data(), e.bytes.size(), n))
            znum::numToImage(n, p.number.bytes, sizeof p.number.bytes, &size);
        break;
    }
    case zeng::ElemTag::real:
        p.real = e.d;
        // Both widths are kept because partPointers must give a pointer to a real float for
        // BINARY_FLOAT and to a double otherwise.
        p.realFloat = static_cast<float>(e.d);
        break;
    case zeng::ElemTag::binary:
        // Binary data takes two client forms: a BLOB becomes a locator holding its own copy of the
        // bytes, anything else a RAW with its length in front.
        if (t.type == zeng::kTypeBlob) {
            p.lob = std::make_unique<ZDXLobLocator>();
            p.lob->type = ZDX_DTYPE_LOB;
            p.lob->env = o->env;
            p.lob->initialised = true;
            p.lob->clob = false;
            p.lob->data = e.bytes;
        } else {
            // Header and bytes share one allocation, which is why the storage is a char array
            // viewed as a ZDXRaw.
            p.raw.reset(new char[sizeof(ZDXRaw) + e.bytes.size()]);
            auto* raw = reinterpret_cast<ZDXRaw*>(p.raw.get());
            raw->size = static_cast<uint32_t>(e.bytes.size());
            std::memcpy(raw->bytes, e.bytes.data(), e.bytes.size());
        }
        break;
    case zeng::ElemTag::text:
        // Dates and timestamps are stored as ISO text, so it is the declared type, not the tag,
        // that separates them from strings, CLOBs and XMLTYPE.
        if (t.type == zeng::kTypeDate || t.type == zeng::kTypeTimestamp || t.type == zeng::kTypeTimestampTz ||
            t.type == zeng::kTypeTimestampLtz) {
            p.date = std::make_unique<ZDXDateTime>();
            p.date->type = ZDX_DTYPE_DATETIME;
            p.date->env = o->env;
            zdate::dateFromIso(e.bytes, p.date->value);
        } else if (t.type == zeng::kTypeClob) {
            p.lob = std::make_unique<ZDXLobLocator>();
            p.lob->type = ZDX_DTYPE_LOB;
            p.lob->env = o->env;
            p.lob->initialised = true;
            p.lob->clob = true;
            p.lob->data = e.bytes;
        } else if (t.type == zeng::kTypeNamed) {   // XMLTYPE
            zeng::TypeRef xml;
            zeng::Diag ignored;
            if (zeng::Session* s = engineOf(o->svc)) zeng::typeById(*s, zeng::kXmlTypeId, xml, ignored);
            // The null environment keeps instanceOf from adopting the new instance, since this
            // part owns it. Environment and parent are therefore set here; the parent is what
            // stops ZDXObjectMarkDelete from releasing it separately.
            p.nested = instanceOf(nullptr, o->svc, xml, e.bytes, nullptr);
            if (p.nested) {
                p.nested->env = o->env;
                p.nested->parent = o;
            }
        } else {
            p.string.reset(new char[sizeof(ZDXString) + e.bytes.size()]);
            auto* str = reinterpret_cast<ZDXString*>(p.string.get());
            // The size leaves out the terminator written below: for "ABC" it is 3 and the zero
            // byte stands at text[3].
            str->size = static_cast<uint32_t>(e.bytes.size());
            std::memcpy(str->text, e.bytes.data(), e.bytes.size());
            str->text[e.bytes.size()] = '\0';
        }
        break;
    case zeng::ElemTag::nested:
        if (t.type == zeng::kTypeRef) {
            // As with nested instances, the REF is made without an environment because the part
            // owns it, and environment and parent are filled in afterwards.
            p.ref.reset(refOf(nullptr, o->svc, e.bytes, nullptr));
            if (p.ref) {
                p.ref->env = o->env;
                p.ref->parent = o;
            }
        } else {
            zeng::TypeRef inner;
            zeng::Diag ignored;
            char kind = 0;
            uint32_t id = 0;
            // The type of a nested value comes from the id in its own encoded header, not from the
            // declared type. If the header cannot be read, or there is no session to look the id
            // up, the part stays without a nested instance.
            if (zeng::encodedHeader(e.bytes, kind, id))
                if (zeng::Session* s = engineOf(o->svc)) zeng::typeById(*s, id, inner, ignored);
            p.nested = inner ? instanceOf(nullptr, o->svc, inner, e.bytes, nullptr) : nullptr;
            if (p.nested) {
                p.nested->env = o->env;
                p.nested->parent = o;
            }
        }
        break;
    case zeng::ElemTag::null: break;
    }
    return p;
}

// What GetAttr and the iterator hand out for part k: the value pointer and
// the indicator or null structure.
void partPointers(ZDXObject* o, size_t k, void** value, void** nullStruct, int16_t* indicator) {
    // This call must come first, as it builds the client form that the choices below look for. The
    // element's tag decides which one of the forms was made; a NULL part has none, so v stays
    // null.
    ClientValue& p = partOf(o, k);
    const zeng::ObjElem& e = o->value.elems[k];
    const zeng::ColumnType& t = o->info->isCollection() ? o->info->element.type : o->info->attrs[k].type;
    void* v = nullptr;
    if (p.nested) v = p.nested;
    else if (p.ref) v = p.ref.get();
    else if (p.lob) v = p.lob.get();
    else if (p.date) v = p.date.get();
    else if (p.raw) v = p.raw.get();
    else if (p.string) v = p.string.get();
    else if (e.tag == zeng::ElemTag::number) v = &p.number;
    else if (e.tag == zeng::ElemTag::real) v = t.type == zeng::kTypeBinaryFloat ? static_cast<void*>(&p.realFloat) : &p.real;
    if (value) *value = v;
    if (indicator) *indicator = p.indicator;
    // A nested instance has a whole null structure, whose first entry speaks for the instance
    // itself. Any other part has just its single indicator.
    if (nullStruct) *nullStruct = p.nested ? static_cast<void*>(p.nested->nulls.data()) : &p.indicator;
}

}  // namespace

// Builds a descriptor with one element per attribute, or a single element for a collection. It is
// not adopted here: the caller either adopts it or keeps it itself, as ZDXObjectGetAttr does. info
// must not be null, as it is dereferenced at once.
ZDXType* newType(ZDXEnv* env, ZDXSvcCtx* svc, zeng::TypeRef info) {
    auto* t = new ZDXType;
    t->type = kTypeHandle;
    t->env = env;
    t->svc = svc;
    t->info = std::move(info);
    auto add = [&](const zeng::TypeElement& e) {
        auto x = std::make_unique<ZDXTypeElem>();
        x->type = kTypeElemHandle;
        x->env = env;
        x->elem = e;
        // Elements point back to their descriptor without owning it, and the descriptor owns them,
        // so an element handed out is good only while its descriptor lives.
        x->owner = t;
        t->elems.push_back(std::move(x));
    };
    if (t->info->isCollection()) add(t->info->element);
    else
        for (const auto& a : t->info->attrs) add(a);
    return t;
}

// Fills an instance from its encoded bytes, or from plain text for XMLTYPE. A fitting `reuse` is
// emptied and filled again, otherwise a new instance is made. With an environment a new one is
// adopted by it; with a null environment the caller takes ownership. Returns null if there is no
// type or the bytes do not fit it.
ZDXObject* instanceOf(ZDXEnv* env, ZDXSvcCtx* svc, const zeng::TypeRef& info, const std::string& bytes, void* reuse) {
    if (!info) return nullptr;
    auto* o = as<ZDXObject>(reuse, kObjectHandle);
    bool fresh = !o;
    if (fresh) {
        o = new ZDXObject;
        o->type = kObjectHandle;
        o->env = env;
    }
    // Each part is cleared singly because dropping the vector alone would not delete the nested
    // instances. All value pointers handed out from the earlier contents end here.
    for (auto& p : o->parts) clearPart(p);
    o->parts.clear();
    // This also frees the attribute type descriptors that ZDXObjectGetAttr lent out for the
    // earlier contents.
    o->types.clear();
    o->info = info;
    o->svc = svc;
    o->xml = info->id == zeng::kXmlTypeId;
    o->text.clear();
    o->value = zeng::ObjValue{};
    // Entry 0 is the indicator of the instance as a whole; those of the parts follow from entry 1.
    o->nulls.assign(1, 0);
    bool ok = true;
    if (o->xml) {
        o->text = bytes;
    } else {
        // The id inside the value must match the type asked for, because the parts are later read
        // by that type's attribute list.
        ok = zeng::decodeValue(bytes, o->value) && o->value.typeId == info->id;
        size_t n = info->isCollection() ? o->value.elems.size() : info->attrs.size();
        // partOf uses one index for both values and attributes, so an object with three attributes
        // must carry exactly three elements. A collection may have any number.
        if (ok && !info->isCollection() && o->value.elems.size() != n) ok = false;
        if (ok) {
            o->parts.resize(n);
            // For an object whose second of two attributes is NULL the entries become 0, 0, -1:
            // the object, then its attributes.
            for (const auto& e : o->value.elems) o->nulls.push_back(e.tag == zeng::ElemTag::null ? -1 : 0);
        }
    }
    if (!ok) {
        // Only an instance made here is deleted on failure. A reused one still belongs to its
        // holder and stays behind, emptied of its former contents.
        if (fresh) delete o;
        return nullptr;
    }
    // A reused instance already has an owner, so adopting is for new ones only.
    if (fresh && env) adopt(env, o);
    return o;
}

// Follows the ownership rules of instanceOf: `reuse` is refilled if it is a REF, a new one is
// adopted only when an environment is given, and on failure only a new one is deleted.
ZDXRef* refOf(ZDXEnv* env, ZDXSvcCtx* svc, const std::string& bytes, void* reuse) {
    auto* r = as<ZDXRef>(reuse, kRefHandle);
    bool fresh = !r;
    if (fresh) {
        r = new ZDXRef;
        r->type = kRefHandle;
        r->env = env;
    }
    r->svc = svc;
    // A REF decoded from data points to a stored object and not to a type, so a reused handle must
    // lose that mark; ZDXObjectPin and ZDXRefHexSize decide by it.
    r->typeRef = false;
    if (!zeng::decodeRef(bytes, r->ref)) {
        if (fresh) delete r;
        return nullptr;
    }
    if (fresh && env) adopt(env, r);
    return r;
}

// Writes column c of the current row into slot r of an object define, for REFs and for named
// types. The caller gets a pointer in df->objects, while the define keeps ownership through
// df->held.
int writeObjectColumn(ZDXStmt* st, ZDXDefine* df, size_t c, uint32_t r, zeng::Diag& d) {
    zeng::Statement& s = *st->st;
    const zeng::ColumnType& t = s.columns[c].type;
    if (t.type != zeng::kTypeNamed && t.type != zeng::kTypeRef)
        return zeng::raise(d, zeng::code::kInconsistentTypes, "an object define of a column of no object type");
    zeng::Cell cell;
    zeng::currentCell(s, c, cell);
    // An empty text counts as NULL, just like a real NULL.
    bool null = cell.type == SQLITE_NULL || (cell.type == SQLITE_TEXT && cell.n == 0);
    std::string bytes = cell.p ? std::string(cell.p, cell.n) : std::string();
    // The define holds one instance per row, filled anew by each fetch.
    if (df->held.size() <= r) df->held.resize(r + 1);
    void* held = df->held[r].get();
    if (t.type == zeng::kTypeRef) {
        // A NULL REF is handed out as a null pointer, but the instance in the slot is left there
        // for a later fetch to fill.
        auto* ref = null ? nullptr : refOf(nullptr, st->svc, bytes, held);
        if (!null && !ref) return zeng::raise(d, zeng::code::kInconsistentTypes, "expected REF");
        // The slot is replaced only when a new handle was made. Resetting it to the handle it
        // already holds must not happen, as the slot owns that handle.
        if (ref && ref != held) {
            ref->env = st->env;
            // Marks the define as owner, so that ZDXObjectMarkDelete and ZDXObjectFree leave the
            // handle alone.
            ref->heldByDefine = true;
            df->held[r].reset(ref);
        }
        df->objects[r] = ref;
        if (df->objectSizes) df->objectSizes[r] = ref ? static_cast<uint32_t>(sizeof(ZDXRef)) : 0;
        int16_t indicator = null ? -1 : 0;
        // The skip is a distance in bytes: with a skip of 8, row 2 writes at offset 16. The
        // product is formed in 64 bits, and the copy makes no demand on the alignment of the
        // caller's array.
        if (df->indicator) std::memcpy(static_cast<char*>(df->indicator) + uint64_t{r} * df->indicatorSkip, &indicator, 2);
        return zeng::kOk;
    }
    zeng::TypeRef info;
    if (zeng::typeById(*s.session, t.typeId, info, d) != zeng::kOk) return zeng::kError;
    if (!info) return zeng::raise(d, zeng::code::kObjectNotFound, "the type of " + s.columns[c].name);
    ZDXObject* o = nullptr;
    // Unlike a NULL REF, a NULL object still gives the caller an instance, because its null
    // structure is where the NULL is told.
    if (null) {
        // An atomically NULL object: its first indicator says so.
        o = as<ZDXObject>(held, kObjectHandle);
        if (!o) {
            o = new ZDXObject;
            o->type = kObjectHandle;
        }
        // The same emptying as in instanceOf, which cannot be used here as there are no bytes to
        // decode.
        for (auto& p : o->parts) clearPart(p);
        o->parts.clear();
        o->types.clear();
        o->info = info;
        o->svc = st->svc;
        o->xml = info->id == zeng::kXmlTypeId;
        o->text.clear();
        o->value = zeng::ObjValue{};
        // The single entry -1 marks the whole object as NULL. ZDXObjectGetAttr tests it before
        // touching any attribute, since there are no parts.
        o->nulls.assign(1, -1);
    } else {
        o = instanceOf(nullptr, st->svc, info, bytes, held);
        if (!o) return zeng::raise(d, zeng::code::kInconsistentTypes, "expected " + info->qualified());
    }
    // True only for an instance made in this call; one refilled in place already has its
    // environment, its mark and its slot.
    if (o != held) {
        o->env = st->env;
        o->heldByDefine = true;
        df->held[r].reset(o);
    }
    df->objects[r] = o;
    if (df->objectSizes) df->objectSizes[r] = static_cast<uint32_t>(sizeof(ZDXObject));
    // Taken only after the instance is filled, because filling may move the vector's storage. It
    // is renewed on every fetch for the same reason.
    if (df->nullStructs) df->nullStructs[r] = o->nulls.data();
    // The size is in bytes: an object with three attributes has four indicators and so gives 8.
    if (df->nullStructSizes) df->nullStructSizes[r] = static_cast<uint32_t>(o->nulls.size() * sizeof(int16_t));
    return zeng::kOk;
}

// Fills in the name and owner of the type behind an object or REF column. A failed lookup is not
// reported and leaves both names as they were.
void nameObjectParam(ZDXParam& p, zeng::Session& s) {
    const zeng::ColumnType& t = p.column.type;
    if (t.type != zeng::kTypeNamed && t.type != zeng::kTypeRef) return;
    zeng::TypeRef info;
    zeng::Diag ignored;
    if (zeng::typeById(s, t.typeId, info, ignored) != zeng::kOk || !info) return;
    p.typeName = info->name;
    p.schemaName = info->owner;
}

Header* newPickleStream() { return new ZDXPStream; }

}  // namespace zdxi

// Deleting a nested instance runs this destructor again, so the whole tree below goes. The other
// forms of a part are freed by their own smart pointers.
ZDXObject::~ZDXObject() {
    for (auto& p : parts) delete p.nested;
}

namespace {

// For calls that may come without an error handle. They report through their return value alone,
// so they never need one to put a message in.
bool started(ZDXError* err) { return err == nullptr || begin(err); }

ZDXType* typeOf(const void* h) { return as<ZDXType>(h, kTypeHandle); }
ZDXTypeElem* elemOf(const void* h) { return as<ZDXTypeElem>(h, kTypeElemHandle); }

// The attribute an element descriptor describes, with the session of the
// type it was read from.
zeng::Session* sessionOfType(const ZDXType* t) {
    // A null result is allowed: the type code functions then answer without the catalogue, while
    // ZDXTypeElemType reports that nobody is logged on.
    return t && t->svc && t->svc->session && t->svc->session->engine ? t->svc->session->engine.get() : nullptr;
}

}  // namespace

extern "C" {

// --- type descriptors ----------------------------------------------------------------

int32_t ZDXTypeByName(ZDXEnv* env, ZDXError* err, const ZDXSvcCtx* svc, const char* schema, uint32_t schemaLength,
                      const char* typeName, uint32_t typeNameLength, const char*, uint32_t, uint16_t, uint32_t,
                      ZDXType** type) {
    // The result is nulled before any check, so every failure leaves the caller with null and not
    // with an old pointer.
    if (type) *type = nullptr;
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV) || !type || !begin(err)) return ZDX_INVALID_HANDLE;
    auto* sc = as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX);
    if (!sc) return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(env, "ZDXTypeByName", err);
    zeng::Session* s = sessionOf(sc, err);
    if (!s) return ZDX_ERROR;
    if (!typeName || typeNameLength == 0) return fail(err, zeng::code::kInvalidIdentifier, "type name");
    // A missing schema is passed on as an empty owner, and the message below then gives the bare
    // type name instead of owner.name.
    std::string owner = schema ? std::string(schema, schemaLength) : std::string();
    std::string name(typeName, typeNameLength);
    zeng::TypeRef info;
    zeng::Diag d;
    if (zeng::findType(*s, owner, name, info, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    // A type that is declared but still incomplete is reported as not found.
    if (!info || info->kind == zeng::TypeKind::incomplete)
        return fail(err, zeng::code::kObjectNotFound, owner.empty() ? name : owner + "." + name);
    ZDXType* t = newType(env, sc, std::move(info));
    // The environment owns the descriptor from here on; the caller gives it back with
    // ZDXObjectUnpin.
    adopt(env, t);
    *type = t;
    return ZDX_SUCCESS;
}

uint16_t ZDXTypeTypeCode(ZDXEnv*, ZDXError* err, const ZDXType* type) {
    const ZDXType* t = typeOf(type);
    if (!t || !started(err)) return 0;
    return t->info->typeCode();
}

// The text belongs to the descriptor's type information and is not copied, so it must not be
// freed, nor used once the descriptor has gone. The length leaves out the terminator.
const char* ZDXTypeName(ZDXEnv*, ZDXError* err, const ZDXType* type, uint32_t* length) {
    const ZDXType* t = typeOf(type);
    if (!t || !started(err)) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = static_cast<uint32_t>(t->info->name.size());
    return t->info->name.c_str();
}

const char* ZDXTypeSchema(ZDXEnv*, ZDXError* err, const ZDXType* type, uint32_t* length) {
    const ZDXType* t = typeOf(type);
    if (!t || !started(err)) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = static_cast<uint32_t>(t->info->owner.size());
    return t->info->owner.c_str();
}

uint32_t ZDXTypeAttrs(ZDXEnv*, ZDXError* err, const ZDXType* type) {
    const ZDXType* t = typeOf(type);
    // A collection type counts no attributes; its element is reached through ZDXTypeCollElem.
    if (!t || !started(err) || t->info->isCollection()) return 0;
    return static_cast<uint32_t>(t->info->attrs.size());
}


int32_t ZDXTypeIterNew(ZDXEnv*, ZDXError* err, ZDXType* type, ZDXTypeIter** iter) {
    if (iter) *iter = nullptr;
    ZDXType* t = typeOf(type);
    if (!t || !iter || !begin(err)) return ZDX_INVALID_HANDLE;
    auto* it = new ZDXTypeIter;
    it->type = kTypeIterHandle;
    it->env = t->env;
    // The iterator only points to the type, so the descriptor must stay pinned as long as the
    // iterator is used.
    it->owner = t;
    adopt(t->env, it);
    *iter = it;
    return ZDX_SUCCESS;
}

// The next attribute of the type; 100 after the last.
int32_t ZDXTypeAttrNext(ZDXEnv*, ZDXError* err, ZDXTypeIter* iter, ZDXTypeElem** elem) {
    if (elem) *elem = nullptr;
    auto* it = as<ZDXTypeIter>(iter, kTypeIterHandle);
    if (!it || !elem || !begin(err)) return ZDX_INVALID_HANDLE;
    // The position moves on only after this check, so calls past the end keep giving the same
    // answer. A collection type ends at once, although its descriptor does hold an element.
    if (it->owner->info->isCollection() || it->next >= it->owner->elems.size()) return ZDX_NO_DATA;
    *elem = it->owner->elems[it->next++].get();
    return ZDX_SUCCESS;
}

int32_t ZDXTypeIterFree(ZDXEnv*, ZDXError* err, ZDXTypeIter* iter) {
    auto* it = as<ZDXTypeIter>(iter, kTypeIterHandle);
    if (!it || !started(err)) return ZDX_INVALID_HANDLE;
    // Elements already handed out stay usable, as they belong to the type descriptor and not to
    // the iterator.
    release(it);
    return ZDX_SUCCESS;
}

const char* ZDXTypeElemName(ZDXEnv*, ZDXError* err, const ZDXTypeElem* elem, uint32_t* length) {
    const ZDXTypeElem* e = elemOf(elem);
    if (!e || !started(err)) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = static_cast<uint32_t>(e->elem.name.size());
    return e->elem.name.c_str();
}

uint16_t ZDXTypeElemTypeCode(ZDXEnv*, ZDXError* err, const ZDXTypeElem* elem) {
    const ZDXTypeElem* e = elemOf(elem);
    if (!e || !started(err)) return 0;
    // The session is that of the type descriptor, needed here only to tell which kind of named
    // type the element has.
    return typeCodeOf(sessionOfType(e->owner), e->elem.type);
}

// The external type a value of the element is bound or defined with.
uint16_t ZDXTypeElemExtTypeCode(ZDXEnv*, ZDXError* err, const ZDXTypeElem* elem) {
    const ZDXTypeElem* e = elemOf(elem);
    if (!e || !started(err)) return 0;
    switch (e->elem.type.type) {
    case zeng::kTypeNumber: return ZDX_EXT_NUMBER;
    case zeng::kTypeVarchar2: return ZDX_EXT_VARCHAR2;
    case zeng::kTypeChar: return ZDX_EXT_CHAR;
    case zeng::kTypeRaw: return ZDX_EXT_RAW;
    // Named types end up here: a collection gives the collection code, while an object or XMLTYPE
    // gives kTypeNamed.
    default: return dataTypeOf(sessionOfType(e->owner), e->elem.type);
    }
}

// The named type of an object, collection, XMLTYPE or REF element, pinned
// for the caller (ZDXObjectUnpin).
int32_t ZDXTypeElemType(ZDXEnv* env, ZDXError* err, const ZDXTypeElem* elem, ZDXType** type) {
    if (type) *type = nullptr;
    const ZDXTypeElem* e = elemOf(elem);
    if (!e || !type || !begin(err)) return ZDX_INVALID_HANDLE;
    const zeng::ColumnType& t = e->elem.type;
    if (t.type != zeng::kTypeNamed && t.type != zeng::kTypeRef)
        return fail(err, zeng::code::kNotObjectOrRef, "a scalar attribute");
    zeng::Session* s = sessionOfType(e->owner);
    if (!s) return fail(err, zeng::code::kNotLoggedOn);
    zeng::TypeRef info;
    zeng::Diag d;
    if (zeng::typeById(*s, t.typeId, info, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    if (!info) return fail(err, zeng::code::kObjectNotFound, "the type of " + e->elem.name);
    // Without an environment from the caller the element's own one adopts the descriptor, so that
    // it always has an owner.
    ZDXEnv* owner = env ? env : e->env;
    ZDXType* out = newType(owner, e->owner->svc, std::move(info));
    adopt(owner, out);
    *type = out;
    return ZDX_SUCCESS;
}

// A text's or RAW's declared length in bytes; 0 for other types.
uint32_t ZDXTypeElemLength(ZDXEnv*, ZDXError* err, const ZDXTypeElem* elem) {
    const ZDXTypeElem* e = elemOf(elem);
    if (!e || !started(err)) return 0;
    const zeng::ColumnType& t = e->elem.type;
    // A text declared in characters gives its character count, and one declared in bytes gives its
    // byte size.
    if (t.type == zeng::kTypeVarchar2 || t.type == zeng::kTypeChar) return t.charSemantics ? t.charLength : t.size;
    if (t.type == zeng::kTypeRaw) return t.size;
    return 0;
}

uint8_t ZDXTypeElemCharSetForm(ZDXEnv*, ZDXError*, const void* element) {
    const ZDXTypeElem* e = elemOf(element);
    // A handle that is no element gives form 1. The error handle is not touched, so an earlier
    // message stays in place.
    return e ? e->elem.type.form : 1;
}

int32_t ZDXTypeCollElem(ZDXEnv*, ZDXError* err, const ZDXType* type, ZDXTypeElem** elem) {
    if (elem) *elem = nullptr;
    const ZDXType* t = typeOf(type);
    if (!t || !elem || !begin(err)) return ZDX_INVALID_HANDLE;
    // The element belongs to the descriptor and ends with it; the caller has nothing to release.
    if (!t->info->isCollection() || t->elems.empty()) return fail(err, zeng::code::kNotObjectOrRef, "no collection type");
    *elem = t->elems[0].get();
    return ZDX_SUCCESS;
}

uint16_t ZDXTypeCollTypeCode(ZDXEnv*, ZDXError* err, const ZDXType* type) {
    const ZDXType* t = typeOf(type);
    if (!t || !started(err)) return 0;
    if (t->info->kind == zeng::TypeKind::varray) return zeng::kTypeCodeVarray;
    if (t->info->kind == zeng::TypeKind::table) return zeng::kTypeCodeTable;
    return 0;
}

uint32_t ZDXTypeCollSize(ZDXEnv*, ZDXError* err, const ZDXType* type) {
    const ZDXType* t = typeOf(type);
    if (!t || !started(err)) return 0;
    // Only a VARRAY has a declared limit, so 0 means there is none, as for a nested table, or that
    // the handle was not valid.
    return t->info->kind == zeng::TypeKind::varray ? t->info->limit : 0;
}

// --- instances -----------------------------------------------------------------------------

// The attribute named by the path (one name per level of nested objects):
// its null indicator, null structure (a nested object's), value (in the
// client form of zdx_objects.h) and type (a nested object's, owned by the
// instance).
int32_t ZDXObjectGetAttr(ZDXEnv*, ZDXError* err, void* instance, void*, ZDXType*, const char** names,
                         const uint32_t* nameLengths, uint32_t pathLength, const uint32_t*, uint32_t,
                         int16_t* attrNull, void** attrNullStruct, void** attrValue, ZDXType** attrType) {
    if (attrValue) *attrValue = nullptr;
    if (attrNullStruct) *attrNullStruct = nullptr;
    if (attrType) *attrType = nullptr;
    auto* o = as<ZDXObject>(instance, kObjectHandle);
    if (!o || !names || !nameLengths || pathLength == 0 || !begin(err)) return ZDX_INVALID_HANDLE;
    // Each round looks up one name in o and, unless it is the last, steps into the nested
    // instance. For the path ADDR, CITY, round 0 finds ADDR and makes it the new o, and round 1
    // delivers CITY from it.
    for (uint32_t level = 0; level < pathLength; ++level) {
        // Checked at every level: an XMLTYPE, a collection or a NULL object has no attributes to
        // search, and a NULL object has no parts to index either.
        if (o->xml || o->info->isCollection() || o->nulls.empty() || o->nulls[0] == -1)
            return fail(err, zeng::code::kNotObjectOrRef, "an attribute of no object");
        // Names are compared by the given length and exactly, case included; they need no
        // terminator.
        std::string_view want(names[level], nameLengths[level]);
        size_t k = 0;
        while (k < o->info->attrs.size() && o->info->attrs[k].name != want) ++k;
        if (k == o->info->attrs.size()) return fail(err, zeng::code::kInvalidIdentifier, std::string(want));
        void* value = nullptr;
        void* nulls = nullptr;
        int16_t indicator = 0;
        // Needed on the way down as well, because it is this call that builds the nested instance
        // the next level steps into.
        partPointers(o, k, &value, &nulls, &indicator);
        if (level + 1 < pathLength) {
            ClientValue& p = o->parts[k];
            // No nested instance means the attribute is a scalar, a REF or NULL, so the path
            // cannot go on.
            if (!p.nested) return fail(err, zeng::code::kNotObjectOrRef, std::string(want));
            o = p.nested;
            continue;
        }
        if (attrNull) *attrNull = indicator;
        if (attrNullStruct) *attrNullStruct = nulls;
        if (attrValue) *attrValue = value;
        const zeng::ColumnType& t = o->info->attrs[k].type;
        if (attrType && (t.type == zeng::kTypeNamed || t.type == zeng::kTypeRef)) {
            zeng::Session* s = engineOf(o->svc);
            zeng::TypeRef info;
            zeng::Diag ignored;
            // The type is an extra: if it cannot be found, attrType stays null and the call still
            // succeeds with the value.
            if (s && zeng::typeById(*s, t.typeId, info, ignored) == zeng::kOk && info) {
                // Each call adds a further descriptor to the innermost object, which keeps them
                // until it is refilled or freed. The holder set next makes ZDXObjectUnpin leave
                // them alone.
                o->types.emplace_back(newType(o->env, o->svc, std::move(info)));
                o->types.back()->holder = o;
                *attrType = o->types.back().get();
            }
        }
    }
    return ZDX_SUCCESS;
}

// The client object cache keeps nothing: a marked instance goes at once.
// An attribute's instance belongs to its object and goes with it.
int32_t ZDXObjectMarkDelete(ZDXEnv*, ZDXError* err, void* instance) {
    if (!started(err)) return ZDX_INVALID_HANDLE;
    if (auto* o = as<ZDXObject>(instance, kObjectHandle)) {
        // An instance with a parent or held by a define has another owner that will delete it, so
        // releasing it here would free it twice. The caller is told success either way.
        if (!o->parent && !o->heldByDefine) release(o);
        return ZDX_SUCCESS;
    }
    if (auto* r = as<ZDXRef>(instance, kRefHandle)) {
        if (!r->parent && !r->heldByDefine) release(r);
        return ZDX_SUCCESS;
    }
    return ZDX_INVALID_HANDLE;
}

int32_t ZDXObjectFree(ZDXEnv* env, ZDXError* err, void* instance, uint16_t) {
    // Freeing and marking are the same here, and the flags are ignored.
    return ZDXObjectMarkDelete(env, err, instance);
}

// Unpins a type descriptor (which goes) or an instance (which stays until
// it is freed or marked).
int32_t ZDXObjectUnpin(ZDXEnv*, ZDXError* err, void* object) {
    if (!started(err)) return ZDX_INVALID_HANDLE;
    if (ZDXType* t = typeOf(object)) {
        // A descriptor lent by ZDXObjectGetAttr has a holder that will free it; one without a
        // holder was adopted by an environment and goes now.
        if (!t->holder) release(t);
        return ZDX_SUCCESS;
    }
    if (as<ZDXObject>(object, kObjectHandle) || as<ZDXRef>(object, kRefHandle)) return ZDX_SUCCESS;
    return ZDX_INVALID_HANDLE;
}

// Only a REF to receive an instance's type (type code 110) is made here.
int32_t ZDXObjectNew(ZDXEnv* env, ZDXError* err, const ZDXSvcCtx* svc, uint16_t typeCode, ZDXType*, void*, uint16_t,
                     int32_t, void** instance) {
    if (instance) *instance = nullptr;
    if (!as<ZDXEnv>(env, ZDX_HTYPE_ENV) || !instance || !begin(err)) return ZDX_INVALID_HANDLE;
    // The REF made here is the first step of a chain: ZDXObjectGetTypeRef puts an instance's type
    // into it, ZDXObjectPin turns it into a descriptor, and ZDXObjectUnpin gives that back.
    if (typeCode != zeng::kTypeRef) return fail(err, zeng::code::kUnimplemented, "new object instances");
    auto* r = new ZDXRef;
    r->type = kRefHandle;
    r->env = env;
    // The service context may be missing at this point, since ZDXObjectGetTypeRef fills it in from
    // the instance.
    r->svc = const_cast<ZDXSvcCtx*>(as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX));
    r->typeRef = true;
    adopt(env, r);
    *instance = r;
    return ZDX_SUCCESS;
}

int32_t ZDXObjectGetTypeRef(ZDXEnv*, ZDXError* err, void* instance, void* typeRef) {
    auto* o = as<ZDXObject>(instance, kObjectHandle);
    auto* r = as<ZDXRef>(typeRef, kRefHandle);
    if (!o || !r || !begin(err)) return ZDX_INVALID_HANDLE;
    r->typeRef = true;
    // Whatever the REF pointed to before is dropped; from now on only the type id counts.
    r->ref = zeng::RefValue{};
    r->ref.typeId = o->info->id;
    // ZDXObjectPin needs a session to look the type up, so a REF without a service context borrows
    // the instance's. One given at creation is kept.
    if (!r->svc) r->svc = o->svc;
    return ZDX_SUCCESS;
}

// Pins what a REF refers to: for a type REF the type (a new descriptor,
// unpinned by the caller).  Objects in tables are read by queries instead.
int32_t ZDXObjectPin(ZDXEnv* env, ZDXError* err, void* ref, void*, uint32_t, uint16_t, uint32_t, void** object) {
    if (object) *object = nullptr;
    auto* r = as<ZDXRef>(ref, kRefHandle);
    if (!r || !object || !begin(err)) return ZDX_INVALID_HANDLE;
    // A REF read from a column or an attribute has typeRef false and is turned away here.
    if (!r->typeRef) return fail(err, zeng::code::kUnimplemented, "pinning the object of a REF");
    zeng::Session* s = engineOf(r->svc);
    if (!s) return fail(err, zeng::code::kNotLoggedOn);
    zeng::TypeRef info;
    zeng::Diag d;
    if (zeng::typeById(*s, r->ref.typeId, info, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    if (!info) return fail(err, zeng::code::kObjectNotFound, "the type of the REF");
    ZDXEnv* owner = env ? env : r->env;
    ZDXType* t = newType(owner, r->svc, std::move(info));
    adopt(owner, t);
    *object = t;
    return ZDX_SUCCESS;
}

// --- collections ------------------------------------------------------------------------------

int32_t ZDXIterCreate(ZDXEnv*, ZDXError* err, const void* collection, ZDXIter** iter) {
    if (iter) *iter = nullptr;
    auto* o = as<ZDXObject>(collection, kObjectHandle);
    if (!o || !iter || !begin(err)) return ZDX_INVALID_HANDLE;
    if (o->xml || !o->info->isCollection()) return fail(err, zeng::code::kNotObjectOrRef, "no collection");
    auto* it = new ZDXIter;
    it->type = kCollIterHandle;
    it->env = o->env;
    // The iterator reads the collection in place and does not copy it, so the collection must
    // neither be freed nor refilled while the iterator is in use.
    it->coll = o;
    // The environment is the instance's own, which is why partOf and writeObjectColumn set it on
    // instances that were never adopted.
    adopt(o->env, it);
    *iter = it;
    return ZDX_SUCCESS;
}

// The next element: its value (the client form) and its indicator (a
// nested object's null structure); `atEnd` set, and 100, after the last.
int32_t ZDXIterNext(ZDXEnv*, ZDXError* err, ZDXIter* iter, void** element, void** indicator, int* atEnd) {
    if (element) *element = nullptr;
    if (indicator) *indicator = nullptr;
    auto* it = as<ZDXIter>(iter, kCollIterHandle);
    if (!it || !begin(err)) return ZDX_INVALID_HANDLE;
    // With three elements the calls deliver indexes 0, 1 and 2, and the fourth and every later one
    // ends here. A NULL collection has no elements and ends on the first call.
    if (it->next >= it->coll->value.elems.size()) {
        if (atEnd) *atEnd = 1;
        return ZDX_NO_DATA;
    }
    if (atEnd) *atEnd = 0;
    partPointers(it->coll, it->next++, element, indicator, nullptr);
    return ZDX_SUCCESS;
}

int32_t ZDXIterDelete(ZDXEnv*, ZDXError* err, ZDXIter** iter) {
    // Takes the address of the caller's pointer so that it can be nulled after the release.
    if (!iter || !started(err)) return ZDX_INVALID_HANDLE;
    auto* it = as<ZDXIter>(*iter, kCollIterHandle);
    if (!it) return ZDX_INVALID_HANDLE;
    release(it);
    *iter = nullptr;
    return ZDX_SUCCESS;
}

int32_t ZDXCollGetElem(ZDXEnv*, ZDXError* err, const void* collection, int32_t index, int* exists, void** element,
                       void** indicator) {
    if (exists) *exists = 0;
    if (element) *element = nullptr;
    if (indicator) *indicator = nullptr;
    auto* o = as<ZDXObject>(collection, kObjectHandle);
    if (!o || !begin(err)) return ZDX_INVALID_HANDLE;
    if (o->xml || !o->info->isCollection()) return fail(err, zeng::code::kNotObjectOrRef, "no collection");
    // Indexes start at 0, and one out of range is no error: with three elements, index 3 or -1
    // succeeds with `exists` 0 and null pointers.
    if (index < 0 || static_cast<size_t>(index) >= o->value.elems.size()) return ZDX_SUCCESS;
    if (exists) *exists = 1;
    partPointers(o, static_cast<size_t>(index), element, indicator, nullptr);
    return ZDX_SUCCESS;
}

// --- scalar values --------------------------------------------------------------------------------

// A number as text: through the number model `format` (the session's
// characters from `nls`, "NLS_NUMERIC_CHARACTERS='.,'" form, when given),
// else in its canonical form.  A value too large for the model is '#'s.
int32_t ZDXNumberToText(ZDXError* err, const ZDXNumber* number, const char* format, uint32_t formatLength,
                        const char* nls, uint32_t nlsLength, uint32_t* bufferSize, char* buffer) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    if (!number || !bufferSize || !buffer || *bufferSize == 0) return fail(err, zeng::code::kArgumentInvalid, "number");
    znum::Number n;
    if (znum::numFromImage(number->bytes, sizeof number->bytes, n) != znum::Status::ok)
        return fail(err, zeng::code::kInvalidNumber);
    std::string text;
    if (format && formatLength > 0) {
        znum::Format f;
        if (znum::numParseFormat(std::string_view(format, formatLength), f) != znum::Status::ok)
            return fail(err, zeng::code::kArgumentInvalid, "number format");
        znum::Settings settings;
        std::string_view p = nls ? std::string_view(nls, nlsLength) : std::string_view();
        auto eq = p.find('\'');
        // The two characters follow the first quote, whatever `eq` may suggest: in
        // NLS_NUMERIC_CHARACTERS='.,' the quote is at 23, the decimal sign at 24 and the group
        // separator at 25. A shorter or unquoted text leaves the default settings.
        if (eq != std::string_view::npos && eq + 2 < p.size()) {
            settings.decimal = p[eq + 1];
            settings.group = p[eq + 2];
        }
        text = znum::numFormatToString(n, f, settings);
    } else {
        text = znum::numToString(n);
    }
    // Room for the terminator is required but not counted in the result: "12.5" needs a buffer of
    // 5 and reports 4. If it does not fit, nothing is written and the size is left unchanged.
    if (text.size() + 1 > *bufferSize) return fail(err, zeng::code::kArgumentInvalid, "buffer size");
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferSize = static_cast<uint32_t>(text.size());
    return ZDX_SUCCESS;
}

// A DATE as text through a date model (the default model without one).
int32_t ZDXDateToText(ZDXError* err, const ZDXDateTime* date, const char* format, uint8_t formatLength, const char*,
                      uint32_t, uint32_t* bufferSize, char* buffer) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    auto* dt = as<ZDXDateTime>(date, ZDX_DTYPE_DATETIME);
    if (!dt || !bufferSize || !buffer) return ZDX_INVALID_HANDLE;
    zdate::DateModel m;
    // A null or zero-length format selects the default model. The language arguments are ignored.
    std::string_view f = format && formatLength ? std::string_view(format, formatLength)
                                                : std::string_view(zeng::kDefaultDateFormat);
    if (zdate::dateCompileFormat(f, m) != zdate::Status::ok) return fail(err, zeng::code::kDateFormatNotRecognised);
    size_t n = 0;
    // The text is written straight into the caller's buffer, with its size as the limit, and n
    // receives the length that is reported back.
    if (zdate::dateFormat(m, dt->value, buffer, *bufferSize, &n) != zdate::Status::ok)
        return fail(err, zeng::code::kArgumentInvalid, "buffer size");
    *bufferSize = static_cast<uint32_t>(n);
    return ZDX_SUCCESS;
}

// The engine has no INTERVAL values, so no attribute holds one.
int32_t ZDXIntervalToText(void*, ZDXError* err, const void*, uint8_t, uint8_t, uint32_t* bufferSize, char*) {
    if (!begin(err)) return ZDX_INVALID_HANDLE;
    // The length is zeroed so that a caller who overlooks the error reads an empty text.
    if (bufferSize) *bufferSize = 0;
    return fail(err, zeng::code::kUnimplemented, "INTERVAL values");
}

// A REF as hexadecimal text, two upper-case digits per byte of its form.
uint32_t ZDXRefHexSize(ZDXEnv*, const ZDXRef* ref) {
    auto* r = as<ZDXRef>(ref, kRefHandle);
    // A type REF has no hexadecimal form and gives 0, as does a handle that is no REF.
    if (!r || r->typeRef) return 0;
    return static_cast<uint32_t>(2 * zeng::encodeRef(r->ref).size());
}

int32_t ZDXRefToHex(ZDXEnv*, ZDXError* err, const ZDXRef* ref, char* hex, uint32_t* hexLength) {
    auto* r = as<ZDXRef>(ref, kRefHandle);
    if (!r || !hex || !hexLength || !begin(err)) return ZDX_INVALID_HANDLE;
    std::string bytes = zeng::encodeRef(r->ref);
    // Exactly two characters per byte are needed, as ZDXRefHexSize tells, and no terminator is
    // written. The caller has to go by the returned length.
    if (*hexLength < 2 * bytes.size()) return fail(err, zeng::code::kArgumentInvalid, "buffer size");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t k = 0; k < bytes.size(); ++k) {
        // Made unsigned before the shift, since a plain char may be negative and would then index
        // outside the digits. The byte 0xA7 gives 'A' and then '7'.
        auto b = static_cast<unsigned char>(bytes[k]);
        hex[2 * k] = kDigits[b >> 4];
        hex[2 * k + 1] = kDigits[b & 0xF];
    }
    *hexLength = static_cast<uint32_t>(2 * bytes.size());
    return ZDX_SUCCESS;
}

// --- XML pickler streams ---------------------------------------------------------------------

int32_t ZDXPStreamFromXMLType(ZDXError* err, void* stream, const void* xml, uint32_t) {
    auto* ps = as<ZDXPStream>(stream, ZDX_DTYPE_PSTREAM);
    auto* o = as<ZDXObject>(xml, kObjectHandle);
    if (!ps || !o || !begin(err)) return ZDX_INVALID_HANDLE;
    if (!o->xml) return fail(err, zeng::code::kInconsistentTypes, "expected SYS.XMLTYPE");
    // The stream takes its own copy of the text, so the instance may be refilled or freed while
    // the stream is being read. Using an open stream again starts it over from the new text.
    ps->text = o->text;
    ps->at = 0;
    ps->open = true;
    return ZDX_SUCCESS;
}

// With `format` set the text comes indented by `indent` blanks a level.
int32_t ZDXPStreamFromXMLType2(ZDXError* err, void* stream, const void* xml, uint8_t format, uint32_t indent,
                               uint32_t mode) {
    // The plain text is loaded first, with all the checks, and is replaced only if indenting was
    // asked for and works.
    int32_t rc = ZDXPStreamFromXMLType(err, stream, xml, mode);
    if (rc != ZDX_SUCCESS || !format) return rc;
    auto* ps = as<ZDXPStream>(stream, ZDX_DTYPE_PSTREAM);
    std::string shown;
    // If the text cannot be indented the stream keeps it as it was, and the call still succeeds.
    if (zeng::indentXml(ps->text, indent, shown) == 0) ps->text = std::move(shown);
    return ZDX_SUCCESS;
}

// Up to *length bytes of the text; *length 0 at its end.
int32_t ZDXPStreamRead(ZDXError* err, void* stream, void* buffer, uint64_t* length, uint32_t) {
    auto* ps = as<ZDXPStream>(stream, ZDX_DTYPE_PSTREAM);
    // A null buffer is accepted only together with a length of 0.
    if (!ps || !length || (!buffer && *length) || !begin(err)) return ZDX_INVALID_HANDLE;
    if (!ps->open) return fail(err, zeng::code::kFetchOutOfSequence);
    size_t left = ps->text.size() - ps->at;
    // Compared in 64 bits, and the result never exceeds what is left, so the cast loses nothing. A
    // text of 10 bytes read 4 at a time gives 4, 4, 2 and then 0.
    size_t n = left < *length ? left : static_cast<size_t>(*length);
    if (n) std::memcpy(buffer, ps->text.data() + ps->at, n);
    ps->at += n;
    *length = n;
    return ZDX_SUCCESS;
}

int32_t ZDXPStreamClose(ZDXError* err, void* stream) {
    auto* ps = as<ZDXPStream>(stream, ZDX_DTYPE_PSTREAM);
    if (!ps || !begin(err)) return ZDX_INVALID_HANDLE;
    // Only the contents go; the stream handle stays and can be opened again from another XMLTYPE.
    // Until then ZDXPStreamRead reports a fetch out of sequence.
    ps->open = false;
    ps->text.clear();
    ps->at = 0;
    return ZDX_SUCCESS;
}

}  // extern "C"
