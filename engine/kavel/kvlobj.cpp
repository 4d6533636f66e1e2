// Object variables of the block language: reading and writing attributes
// of an object value (engine/objvalue.h) by their names, for v.attr,
// SELF.attr and the attributes a member method names as they are.
#include "engine/kavel/kvlobj.h"

#include "engine/codes.h"
#include "engine/objconv.h"
#include "engine/objtype.h"
#include "engine/objvalue.h"

namespace zeng::kavel {
namespace {

// Works on one encoded object value at a time: a value is decoded, its type fetched through the
// session, the name looked up among the type's attributes, and the same index used to pick the
// element of the value. Reading walks down a path of names in a loop and ends at the first null.
// Writing recurses to the last name, then encodes each level again on the way back, so the
// caller's value changes only when every level has succeeded.
inline constexpr int32_t kUninitialised = 6530;

// The object value in `bytes` and its type.
int objectOf(Session& s, const std::string& bytes, ObjValue& value, TypeRef& type, Diag& d) {
    if (!decodeValue(bytes, value) || value.kind != 'O') return raise(d, code::kNotObjectOrRef, "an attribute of no object");
    if (typeById(s, value.typeId, type, d) != kOk) return kError;
    if (!type) return raise(d, code::kObjectNotFound, "the type of an object");
    return kOk;
}

// Returns the number of attributes when the name is not there, so callers compare the result with
// the size. Names are compared as they stand, case included.
size_t attributeIndex(const TypeInfo& t, const std::string& name) {
    for (size_t k = 0; k < t.attrs.size(); ++k)
        if (t.attrs[k].name == name) return k;
    return t.attrs.size();
}

}  // namespace

int objectType(Session& s, const Value& v, TypeRef& out, Diag& d) {
    out.reset();
    char kind = 0;
    uint32_t id = 0;
    // A value of another storage type, bytes without a valid header and a value of kind 'R' all
    // leave `out` null without an error.
    if (v.type != SQLITE_BLOB || !encodedHeader(v.bytes, kind, id) || kind == 'R') return kOk;
    return typeById(s, id, out, d);
}

bool hasAttribute(Session& s, const Value& v, const std::string& name) {
    TypeRef t;
    Diag ignored;
    // A failed type lookup also counts as no attribute, since its record is dropped here.
    return objectType(s, v, t, ignored) == kOk && t && t->kind == TypeKind::object && attributeIndex(*t, name) < t->attrs.size();
}

int readAttribute(Session& s, const Value& v, const std::vector<std::string>& names, Value& out, Diag& d) {
    out = Value{};
    std::string bytes = v.bytes;
    if (v.type == SQLITE_NULL) return kOk;
    for (size_t level = 0; level < names.size(); ++level) {
        ObjValue o;
        TypeRef t;
        if (objectOf(s, bytes, o, t, d) != kOk) return kError;
        size_t k = attributeIndex(*t, names[level]);
        if (k >= t->attrs.size() || k >= o.elems.size())
            return raise(d, code::kInvalidIdentifier, names[level] + " of " + t->qualified());
        const ObjElem& e = o.elems[k];
        if (e.tag == ElemTag::null) return kOk;
        // For the path A, B the bytes of A become the object that the next round decodes, and only
        // B is converted to a Value.
        if (level + 1 < names.size()) {
            bytes = e.bytes;
            continue;
        }
        out = fromElement(t->attrs[k].type, e);
    }
    return kOk;
}

int writeAttribute(Session& s, Value& v, const std::vector<std::string>& names, size_t level, const Value& x, Diag& d) {
    if (v.type != SQLITE_BLOB || v.bytes.empty()) return raise(d, kUninitialised);
    ObjValue o;
    TypeRef t;
    if (objectOf(s, v.bytes, o, t, d) != kOk) return kError;
    size_t k = attributeIndex(*t, names[level]);
    if (k >= t->attrs.size() || k >= o.elems.size())
        return raise(d, code::kInvalidIdentifier, names[level] + " of " + t->qualified());
    const ColumnType& at = t->attrs[k].type;
    // The nested object is changed as a copy and put back as a whole, because the outer value
    // holds it in encoded form.
    if (level + 1 < names.size()) {
        Value inner = fromElement(at, o.elems[k]);
        if (writeAttribute(s, inner, names, level + 1, x, d) != kOk) return kError;
        ObjElem e;
        if (toElement(s, at, inner, names[level], e, d) != kOk) return kError;
        o.elems[k] = std::move(e);
    } else {
        std::string what = "\"" + t->owner + "\".\"" + t->name + "\".\"" + t->attrs[k].name + "\"";
        ObjElem e;
        if (toElement(s, at, x, what, e, d) != kOk) return kError;
        o.elems[k] = std::move(e);
    }
    v.bytes = encodeValue(o);
    return kOk;
}

int writeAttribute(Session& s, Value& v, const std::vector<std::string>& names, const Value& x, Diag& d) {
    if (names.empty()) return raise(d, code::kInvalidIdentifier, "an attribute");
    return writeAttribute(s, v, names, 0, x, d);
}

const TypeMethod* findMethod(const TypeInfo& t, const std::string& name, bool statik, size_t arguments) {
    for (const auto& m : t.methods) {
        bool isStatic = m.kind == MethodKind::statik;
        // Parameter types play no part: of two methods alike in name, staticness and number of
        // parameters, the first in the list is returned.
        if (m.name == name && isStatic == statik && m.params.size() == arguments) return &m;
    }
    return nullptr;
}

}  // namespace zeng::kavel
