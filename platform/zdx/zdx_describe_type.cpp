// Describe-any of user-defined types; see zdx_describe_type.h.
#include "platform/zdx/zdx_describe_type.h"

#include <cstring>

#include "engine/codes.h"
#include "engine/identifier.h"
#include "engine/types.h"
#include "platform/zdx/zdx_objects.h"

namespace zdxi {
namespace {

// Builds the tree of parameters that describes a user-defined type and answers attribute reads
// from it. describeTypeAny finds the type, from a descriptor or a parsed name, and hands it to
// typeTree, which builds the entire tree at once: attributes, collection element, methods and
// their arguments. Later calls only read that tree: typeParamItem steps from a list to one of its
// items, and typeParamAttribute writes one property into the caller's variable. Texts and child
// parameters are handed out as pointers into the tree, so they last no longer than the tree does.
// The bool result of these entry points says whether the request was answered here; success or
// failure is in `status`.
template <class T>
void put(void* value, T v) {
    // Exactly sizeof(T) bytes are written, so the T chosen at each call is part of the interface:
    // put<uint16_t> fills two bytes and leaves the rest of a wider variable as it was. The memcpy
    // also spares `value` from having to be aligned for T.
    std::memcpy(value, &v, sizeof v);
}

// Hands out a pointer to the string's own characters, without a copy. The string must therefore
// outlive the caller's use of it: pass a member of the parameter or a static, never a local or a
// temporary.
void putText(void* value, uint32_t* size, const std::string& text) {
    *static_cast<const char**>(value) = text.c_str();
    // The size excludes the terminating zero; callers that do not want it pass null.
    if (size) *size = static_cast<uint32_t>(text.size());
}

// [schema.]name: the schema a user's name, the name a type's (any text
// in quotes, a doubled quote standing for one).
bool splitTypeName(std::string_view text, std::string& schema, std::string& name) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0')) text.remove_suffix(1);
    // Starts with one empty part, so parts.back() is valid from the first character on. A name
    // without a dot ends with one part, and `schema` then stays empty, which describeTypeAny takes
    // to mean that none was given.
    std::vector<std::string> parts(1);
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // Inside quotes, two quotes in a row give one quote character and the part stays
            // quoted: "a""b" in quotes becomes a"b. The extra ++i skips the second quote, which
            // would otherwise close the part.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                parts.back().push_back('"');
                ++i;
                continue;
            }
            quoted = !quoted;
            wasQuoted = true;
            continue;
        }
        if (c == '.' && !quoted) {
            parts.emplace_back();
            // Each part starts unquoted, so folding applies to it afresh: in "Ab".cd the first
            // part stays Ab and the second becomes CD.
            wasQuoted = false;
            continue;
        }
        // Only a to z are folded, by subtracting 32 ('a' 97 becomes 'A' 65), so bytes of
        // multi-byte characters pass unchanged. wasQuoted stays set until the next dot, which
        // means that text after a closing quote keeps its case as well.
        parts.back().push_back(quoted || wasQuoted ? c : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c));
    }
    // An unclosed quote, a second dot outside quotes (a.b.c) or an empty last part (a.) is no type
    // name. The caller then returns false instead of raising an error.
    if (quoted || parts.size() > 2 || parts.back().empty()) return false;
    schema.clear();
    if (parts.size() == 2 && !zeng::normaliseUserName(parts[0], schema)) {
        // A quoted schema part was unquoted above: it is a stored name already.
        if (!zeng::isStoredUserName(parts[0])) return false;
        schema = parts[0];
    }
    name = parts.back();
    return true;
}

// The parameter is not passed to adopt, so the environment's set of children does not know it. The
// unique_ptr chain from the top parameter is its sole owner, and freeEnv cannot delete it a second
// time.
std::unique_ptr<ZDXParam> newParam(ZDXEnv* env, uint8_t ptype, zeng::TypeRef type) {
    auto p = std::make_unique<ZDXParam>();
    p->type = ZDX_DTYPE_PARAM;
    p->env = env;
    p->ptype = ptype;
    p->typeParam = std::make_shared<TypeParam>();
    p->typeParam->type = std::move(type);
    return p;
}

// The column part of a parameter of declared type `t`, with its type's
// name and schema when it is a named type or REF.
void typedParam(ZDXParam& p, zeng::Session& s, const std::string& name, const zeng::ColumnType& t) {
    // Name and type go in before nameObjectParam is called, because that call gets nothing but the
    // parameter and the session to work from.
    p.column.name = name;
    p.column.type = t;
    p.column.nullable = true;
    nameObjectParam(p, s);
    p.typeParam->dataType = dataTypeOf(&s, t);
    p.typeParam->typeCode = typeCodeOf(&s, t);
}

// zeroBased decides how typeParamItem counts. Only the argument list in methodParam sets it, so
// that position 0 can stand for the result.
std::unique_ptr<ZDXParam> listOf(ZDXEnv* env, zeng::TypeRef type, bool zeroBased) {
    auto list = newParam(env, ZDX_PTYPE_LIST, std::move(type));
    list->typeParam->zeroBased = zeroBased;
    return list;
}

std::unique_ptr<ZDXParam> argument(ZDXEnv* env, zeng::Session& s, const zeng::TypeRef& type, uint8_t ptype,
                                   const std::string& name, const zeng::ColumnType& t, uint32_t mode, bool defaulted) {
    auto a = newParam(env, ptype, type);
    typedParam(*a, s, name, t);
    a->typeParam->mode = mode;
    a->typeParam->defaulted = defaulted;
    return a;
}

// The argument list has a fixed layout: the result, then SELF unless the method is static, then
// the declared parameters. A member function with two parameters gives four items, with the result
// at 0, SELF at 1 and the parameters at 2 and 3.
std::unique_ptr<ZDXParam> methodParam(ZDXEnv* env, zeng::Session& s, const zeng::TypeRef& type, const zeng::TypeMethod& m) {
    auto p = newParam(env, ZDX_PTYPE_TYPE_METHOD, type);
    p->column.name = m.name;
    // Points into the type's own vector of methods, so it is valid only while that type
    // information lives and its methods do not move.
    p->typeParam->method = &m;
    auto args = listOf(env, type, true);
    // A constructor returns the type itself and SELF is of that type too, so one column type built
    // here serves both.
    zeng::ColumnType self;
    self.type = zeng::kTypeNamed;
    self.typeId = type->id;
    self.sizeKnown = true;
    auto& items = args->typeParam->items;
    if (m.isFunction)
        items.push_back(argument(env, s, type, ZDX_PTYPE_TYPE_RESULT, "",
                                 m.kind == zeng::MethodKind::constructor ? self : m.result, 1, false));
    else
        items.emplace_back();   // no result
    if (m.kind != zeng::MethodKind::statik) {
        // SELF is IN (0) for a member function and IN OUT (2) for a member procedure or a
        // constructor.
        uint32_t mode = m.kind == zeng::MethodKind::member && m.isFunction ? 0 : 2;
        items.push_back(argument(env, s, type, ZDX_PTYPE_TYPE_ARG, "SELF", self, mode, false));
    }
    // The engine's parameter modes are renumbered for the describe interface: 2 becomes 1 (OUT), 3
    // becomes 2 (IN OUT), and anything else becomes 0 (IN).
    for (const auto& pm : m.params)
        items.push_back(argument(env, s, type, ZDX_PTYPE_TYPE_ARG, pm.name, pm.type,
                                 pm.mode == 2 ? 1u : pm.mode == 3 ? 2u : 0u, pm.defaulted));
    p->typeParam->arguments = std::move(args);
    return p;
}

std::unique_ptr<ZDXParam> typeTree(ZDXEnv* env, zeng::Session& s, const zeng::TypeRef& type) {
    auto top = newParam(env, ZDX_PTYPE_TYPE, type);
    top->column.name = type->name;
    top->typeName = type->name;
    top->schemaName = type->owner;
    top->column.type.type = type->isCollection() ? zeng::kTypeCodeCollection : zeng::kTypeNamed;
    top->column.type.typeId = type->id;
    TypeParam& tp = *top->typeParam;
    // The attribute and method lists are made even when they have no items, so the counts in
    // typeParamAttribute can dereference them without a test. Only `element` may be null, for a
    // type that is not a collection.
    tp.attributes = listOf(env, type, false);
    for (const auto& a : type->attrs) {
        auto p = newParam(env, ZDX_PTYPE_TYPE_ATTR, type);
        typedParam(*p, s, a.name, a.type);
        tp.attributes->typeParam->items.push_back(std::move(p));
    }
    if (type->isCollection()) {
        tp.element = newParam(env, ZDX_PTYPE_TYPE_COLL, type);
        typedParam(*tp.element, s, "", type->element.type);
        // A scalar element is named by its type's word ("DATE", "RAW"), as
        // a collection line shows it; its size is a length only where the
        // type has one.
        const zeng::ColumnType& et = type->element.type;
        // An empty typeName here means that nameObjectParam found no named type. The length is cut
        // off the word, so RAW(16) would become RAW, while the timestamp types keep their
        // parentheses.
        if (tp.element->typeName.empty()) {
            std::string word = zeng::typeDisplayName(et);
            if (et.type != zeng::kTypeTimestamp && et.type != zeng::kTypeTimestampTz &&
                et.type != zeng::kTypeTimestampLtz && word.find('(') != std::string::npos)
                word.resize(word.find('('));
            tp.element->typeName = word;
        }
        bool sized = et.type == zeng::kTypeVarchar2 || et.type == zeng::kTypeChar || et.type == zeng::kTypeRaw;
        // Named types and REFs keep the size they were declared with; other types without a length
        // report 0.
        if (!sized && et.type != zeng::kTypeNamed && et.type != zeng::kTypeRef) tp.element->column.type.size = 0;
        // Only a VARRAY has a limit. For a nested table the element reports 0.
        tp.element->typeParam->limit = type->kind == zeng::TypeKind::varray ? type->limit : 0;
    }
    tp.methods = listOf(env, type, false);
    for (const auto& m : type->methods) tp.methods->typeParam->items.push_back(methodParam(env, s, type, m));
    return top;
}

// Attributes of an attribute, element, argument or result: what its
// declared type tells.
bool typedAttribute(const ZDXParam* p, void* value, uint32_t* size, uint32_t attr) {
    const zeng::ColumnType& t = p->column.type;
    bool text = t.type == zeng::kTypeVarchar2 || t.type == zeng::kTypeChar;
    bool datetime = t.type == zeng::kTypeTimestamp || t.type == zeng::kTypeTimestampTz || t.type == zeng::kTypeTimestampLtz;
    static const std::string empty;
    switch (attr) {
    // The attribute is 16 bits wide, so larger sizes are capped instead of wrapping: 70000 is
    // reported as 65535, where a plain cast would give 4464.
    case ZDX_ATTR_DATA_SIZE: put<uint16_t>(value, static_cast<uint16_t>(t.size > 65535 ? 65535 : t.size)); return true;
    case ZDX_ATTR_PRECISION:
        put<uint8_t>(value, static_cast<uint8_t>(t.type == zeng::kTypeNumber && t.precision > 0 ? t.precision : 0));
        return true;
    // The scale is signed, so a NUMBER with scale -2 is reported as -2.
    case ZDX_ATTR_SCALE: put<int8_t>(value, static_cast<int8_t>(t.type == zeng::kTypeNumber ? t.scale : 0)); return true;
    case ZDX_ATTR_IS_NULL: put<uint8_t>(value, 1); return true;
    case ZDX_ATTR_TYPE_NAME: putText(value, size, p->typeName); return true;
    case ZDX_ATTR_SCHEMA_NAME: putText(value, size, p->schemaName); return true;
    case ZDX_ATTR_CHARSET_ID: put<uint16_t>(value, ZDX_CHARSET_UTF8); return true;
    case ZDX_ATTR_CHARSET_FORM: put<uint8_t>(value, text || t.type == zeng::kTypeClob ? t.form : 0); return true;
    case ZDX_ATTR_CHAR_USED: put<uint8_t>(value, text && t.charSemantics ? 1 : 0); return true;
    case ZDX_ATTR_CHAR_SIZE:
        // Counts characters under character semantics and bytes otherwise. With charLength 10 and
        // size 40 the answer is 10 if the column was declared in characters and 40 if not.
        put<uint16_t>(value, static_cast<uint16_t>(text ? (t.charSemantics ? t.charLength : t.size) : 0));
        return true;
    case ZDX_ATTR_FSPRECISION: put<uint8_t>(value, datetime ? t.fraction : 0); return true;
    case ZDX_ATTR_LFPRECISION: put<uint8_t>(value, 0); return true;
    case ZDX_ATTR_IS_XMLTYPE:
        put<uint8_t>(value, t.type == zeng::kTypeNamed && t.typeId == zeng::kXmlTypeId ? 1 : 0);
        return true;
    default: return false;
    }
}

}  // namespace

bool describeTypeAny(ZDXSvcCtx* svc, zeng::Session& s, const void* object, uint32_t objectLength, uint8_t objectKind,
                     uint8_t objectType, ZDXDescribe* describe, ZDXError* err, int32_t& status) {
    // A descriptor already carries its type information, so no lookup is made. An unusable
    // descriptor still counts as answered: the result is true and the status tells of the bad
    // handle.
    if (objectKind == ZDX_OTYPE_PTR) {
        auto* t = as<ZDXType>(object, kTypeHandle);
        if (!t) {
            status = ZDX_INVALID_HANDLE;
            return true;
        }
        describe->object = typeTree(svc->env, s, t->info);
        status = ZDX_SUCCESS;
        return true;
    }
    if (objectKind != ZDX_OTYPE_NAME || !object) return false;
    if (objectType != 0 && objectType != ZDX_PTYPE_TYPE) return false;
    std::string_view name(static_cast<const char*>(object), objectLength);
    std::string schema, type;
    if (!splitTypeName(name, schema, type)) return false;
    zeng::TypeRef info;
    zeng::Diag d;
    // The session's own name is passed as an empty schema, while `schema` itself keeps what the
    // caller wrote. A lookup that fails is reported and ends the call; a type that does not exist
    // may also come back as kOk with a null `info`, hence the test further down.
    if (zeng::findType(s, schema == s.user() ? std::string() : schema, type, info, d) != zeng::kOk) {
        status = report(err, d, ZDX_ERROR);
        return true;
    }
    // A name without a schema may only mean a type of the session's own user or of the system
    // schema. One found under another owner is dropped, and the call returns false as if nothing
    // had been found.
    if (schema.empty() && info && info->owner != s.user() && info->owner != zeng::kSysSchema) info.reset();
    if (!info) return false;
    describe->object = typeTree(svc->env, s, info);
    status = ZDX_SUCCESS;
    return true;
}

bool typeParamAttribute(const ZDXParam* p, void* value, uint32_t* size, uint32_t attr, ZDXError* err, int32_t& status) {
    // `p` must carry a typeParam, as each parameter made by newParam does; it is dereferenced
    // without a test.
    const TypeParam& tp = *p->typeParam;
    status = ZDX_SUCCESS;
    // The parameter kind and the name are answered before the switch, so they work for every kind,
    // lists included, whose name is empty.
    if (attr == ZDX_ATTR_PTYPE) {
        put<uint8_t>(value, p->ptype);
        return true;
    }
    if (attr == ZDX_ATTR_NAME) {
        putText(value, size, p->column.name);
        return true;
    }
    switch (p->ptype) {
    case ZDX_PTYPE_TYPE: {
        const zeng::TypeInfo& t = *tp.type;
        // Static because putText hands out a pointer to its characters, which the caller reads
        // after this function has returned.
        static const std::string empty;
        switch (attr) {
        case ZDX_ATTR_DATA_TYPE: put<uint16_t>(value, t.isCollection() ? zeng::kTypeCodeCollection : zeng::kTypeNamed); break;
        case ZDX_ATTR_TYPECODE: put<uint16_t>(value, t.typeCode()); break;
        case ZDX_ATTR_COLLECTION_TYPECODE:
            put<uint16_t>(value, t.kind == zeng::TypeKind::varray ? zeng::kTypeCodeVarray
                                 : t.kind == zeng::TypeKind::table ? zeng::kTypeCodeTable
                                                                   : 0);
            break;
        case ZDX_ATTR_COLLECTION_ELEMENT:
            // Asking a type that is not a collection for its element is a failure, not an unknown
            // attribute. The result is therefore true with an error status, and `value` is left
            // untouched.
            if (!tp.element) {
                status = fail(err, zeng::code::kNotObjectOrRef, "no collection type");
                return true;
            }
            *static_cast<const ZDXParam**>(value) = tp.element.get();
            break;
        case ZDX_ATTR_IS_PREDEFINED_TYPE: put<uint8_t>(value, 0); break;
        case 259:
        case 260: putText(value, size, empty); break;
        case ZDX_ATTR_IS_INCOMPLETE_TYPE: put<uint8_t>(value, t.kind == zeng::TypeKind::incomplete ? 1 : 0); break;
        case ZDX_ATTR_IS_FINAL_TYPE: put<uint8_t>(value, t.final ? 1 : 0); break;
        case ZDX_ATTR_IS_INSTANTIABLE_TYPE: put<uint8_t>(value, t.instantiable ? 1 : 0); break;
        case ZDX_ATTR_LIST_TYPE_ATTRS: *static_cast<const ZDXParam**>(value) = tp.attributes.get(); break;
        case ZDX_ATTR_NUM_TYPE_ATTRS:
            put<uint16_t>(value, static_cast<uint16_t>(tp.attributes->typeParam->items.size()));
            break;
        case ZDX_ATTR_LIST_TYPE_METHODS: *static_cast<const ZDXParam**>(value) = tp.methods.get(); break;
        case ZDX_ATTR_NUM_TYPE_METHODS:
            put<uint16_t>(value, static_cast<uint16_t>(tp.methods->typeParam->items.size()));
            break;
        case ZDX_ATTR_TYPE_NAME: putText(value, size, p->typeName); break;
        case ZDX_ATTR_SCHEMA_NAME: putText(value, size, p->schemaName); break;
        default: return false;
        }
        return true;
    }
    case ZDX_PTYPE_LIST:
        if (attr != ZDX_ATTR_NUM_PARAMS) return false;
        // Counts slots, not usable items: the argument list of a procedure includes its null
        // result slot, so a static procedure without parameters reports 1.
        put<uint16_t>(value, static_cast<uint16_t>(tp.items.size()));
        return true;
    case ZDX_PTYPE_TYPE_METHOD: {
        const zeng::TypeMethod& m = *tp.method;
        bool member = m.kind != zeng::MethodKind::statik;
        switch (attr) {
        // Counts SELF but not the result. A member function with two parameters answers 3 here,
        // while its argument list holds 4 items.
        case ZDX_ATTR_NUM_ARGS: put<uint32_t>(value, static_cast<uint32_t>(m.params.size() + (member ? 1 : 0))); break;
        case ZDX_ATTR_HAS_RESULT: put<uint8_t>(value, m.isFunction ? 1 : 0); break;
        case ZDX_ATTR_IS_MAP: put<uint8_t>(value, m.ordering == zeng::MethodOrdering::map ? 1 : 0); break;
        case ZDX_ATTR_IS_ORDER: put<uint8_t>(value, m.ordering == zeng::MethodOrdering::order ? 1 : 0); break;
        case ZDX_ATTR_IS_FINAL_METHOD: put<uint8_t>(value, m.final ? 1 : 0); break;
        case ZDX_ATTR_IS_INSTANTIABLE_METHOD: put<uint8_t>(value, m.instantiable ? 1 : 0); break;
        case ZDX_ATTR_HIDDEN_METHOD: put<uint8_t>(value, 0); break;
        case ZDX_ATTR_IS_CONSTRUCTOR: put<uint8_t>(value, m.kind == zeng::MethodKind::constructor ? 1 : 0); break;
        case ZDX_ATTR_IS_SELFISH: put<uint8_t>(value, m.kind == zeng::MethodKind::member ? 1 : 0); break;
        case ZDX_ATTR_LIST_ARGUMENTS: *static_cast<const ZDXParam**>(value) = tp.arguments.get(); break;
        default: return false;
        }
        return true;
    }
    case ZDX_PTYPE_TYPE_ARG:
    case ZDX_PTYPE_TYPE_RESULT:
        switch (attr) {
        case ZDX_ATTR_DATA_TYPE: put<uint16_t>(value, tp.dataType); return true;
        case ZDX_ATTR_HAS_DEFAULT: put<uint8_t>(value, tp.defaulted ? 1 : 0); return true;
        case ZDX_ATTR_IOMODE: put<uint32_t>(value, tp.mode); return true;
        case ZDX_ATTR_LEVEL: put<uint16_t>(value, 0); return true;
        case ZDX_ATTR_RADIX: put<uint8_t>(value, p->column.type.type == zeng::kTypeNumber ? 10 : 0); return true;
        case 10: {
            static const std::string empty;
            putText(value, size, empty);
            return true;
        }
        default: return typedAttribute(p, value, size, attr);
        }
    case ZDX_PTYPE_TYPE_ATTR:
    case ZDX_PTYPE_TYPE_COLL:
        switch (attr) {
        case ZDX_ATTR_DATA_TYPE: put<uint16_t>(value, tp.dataType); return true;
        case ZDX_ATTR_TYPECODE: put<uint16_t>(value, tp.typeCode); return true;
        case ZDX_ATTR_NUM_ELEMS:
            // Only a collection element has a limit to tell; for an attribute of an object type
            // the request goes back to the caller unanswered.
            if (p->ptype != ZDX_PTYPE_TYPE_COLL) return false;
            put<uint32_t>(value, tp.limit);
            return true;
        default: return typedAttribute(p, value, size, attr);
        }
    default: return false;
    }
}

bool typeParamItem(const ZDXParam* p, uint32_t position, void** parameter, ZDXError* err, int32_t& status) {
    if (p->ptype != ZDX_PTYPE_LIST) return false;
    const TypeParam& tp = *p->typeParam;
    // A list of three items takes positions 1 to 3, or 0 to 2 when zero-based. Position 0 in a
    // one-based list would wrap to 4294967295, so it is refused below before the index is used.
    size_t at = tp.zeroBased ? position : position - 1;
    if ((!tp.zeroBased && position == 0) || at >= tp.items.size() || !tp.items[at]) {
        status = fail(err, zeng::code::kArgumentInvalid, "position");
        return true;
    }
    *parameter = tp.items[at].get();
    status = ZDX_SUCCESS;
    return true;
}

}  // namespace zdxi
