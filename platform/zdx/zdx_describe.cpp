// Parameter descriptors of select lists and the describe of named objects
// (ZDXDescribeAny): tables and views with their columns, procedures and
// functions with their arguments, packages with their subprograms,
// synonyms with what they stand for, and sequences.  The descriptors a
// describe makes live with its describe handle; the texts they hand out
// point into them.
#include <cstring>

#include "engine/codes.h"
#include "engine/describe.h"
#include "platform/zdx/zdx_describe_type.h"
#include "platform/zdx/zdx_internal.h"
#include "platform/zdx/zdx_objects.h"

using namespace zdxi;

namespace {

// The explicit T fixes the number of bytes written: the level takes two and the mode four. It must
// match the variable the caller supplies for that attribute.
template <class T>
void put(void* value, T v) {
    std::memcpy(value, &v, sizeof v);
}

void putText(void* value, uint32_t* size, const std::string& text) {
    *static_cast<const char**>(value) = text.c_str();
    if (size) *size = static_cast<uint32_t>(text.size());
}

// Sets what the other calls rely on: the type lets as<ZDXParam> recognise the descriptor, and
// described makes ZDXAttrGet ask describedParamGet before the shared column attributes.
std::unique_ptr<ZDXParam> newParam(ZDXEnv* env, uint8_t ptype) {
    auto p = std::make_unique<ZDXParam>();
    p->type = ZDX_DTYPE_PARAM;
    p->env = env;
    p->ptype = ptype;
    p->described = true;
    return p;
}

// Copies what it needs from the description, so the descriptor does not depend on it afterwards.
// An argument without fields keeps hasArguments unset, and its argument list then reads as null.
std::unique_ptr<ZDXParam> argumentParam(ZDXEnv* env, const zeng::DescribedArgument& a) {
    auto p = newParam(env, ZDX_PTYPE_ARG);
    p->column.name = a.name;
    p->column.type = a.type;
    p->typeName = a.typeName;
    p->mode = a.mode;
    p->hasDefault = a.hasDefault ? 1 : 0;
    p->level = a.level;
    // A record's fields are its own argument list.
    if (!a.fields.empty()) {
        p->hasArguments = true;
        // Calls itself for each field, so a record within a record becomes a deeper list of its
        // own.
        for (const auto& f : a.fields) p->list.push_back(argumentParam(env, f));
    }
    return p;
}

// A subprogram's argument list holds a function's result at position 0 and
// the arguments from 1.
std::unique_ptr<ZDXParam> subprogramParam(ZDXEnv* env, const zeng::DescribedSubprogram& sp) {
    auto p = newParam(env, sp.function ? ZDX_PTYPE_FUNC : ZDX_PTYPE_PROC);
    p->column.name = sp.name;
    // Set even when there are no arguments: the caller then gets a list with a count of 0 instead
    // of null.
    p->hasArguments = true;
    // ZDXParamGet subtracts this from the position asked for. Position 1 is thus the second entry
    // of a function's list, after the result, but the first entry of a procedure's.
    p->firstPosition = sp.function ? 0 : 1;
    for (const auto& a : sp.arguments) p->list.push_back(argumentParam(env, a));
    return p;
}

// Builds the whole tree of descriptors for one object; the caller owns the top, and each
// descriptor owns its list. Kinds other than synonyms get their name and schema at the end.
std::unique_ptr<ZDXParam> objectParam(ZDXEnv* env, zeng::Session& s, const zeng::DescribedObject& obj) {
    std::unique_ptr<ZDXParam> top;
    switch (obj.kind) {
    case zeng::DescribedKind::table:
    case zeng::DescribedKind::view:
        // The cast relies on the DescribedKind values being the same numbers as the ZDX_PTYPE
        // ones, as does the kind test in ZDXDescribeAny.
        top = newParam(env, static_cast<uint8_t>(obj.kind));
        for (const auto& c : obj.columns) {
            auto p = newParam(env, ZDX_PTYPE_COL);
            p->column = c;
            nameObjectParam(*p, s);   // a column of a named type names it
            top->list.push_back(std::move(p));
        }
        break;
    case zeng::DescribedKind::procedure:
    case zeng::DescribedKind::function:
        // A standalone procedure or function is described by its first subprogram entry, so the
        // list must not be empty here.
        top = subprogramParam(env, obj.subprograms.front());
        break;
    case zeng::DescribedKind::package:
        top = newParam(env, ZDX_PTYPE_PKG);
        // A package's subprograms are counted from 0, so position 0 is the first one.
        top->firstPosition = 0;
        for (const auto& sp : obj.subprograms) top->list.push_back(subprogramParam(env, sp));
        break;
    case zeng::DescribedKind::synonym:
        // A synonym's name and schema are those of the object it stands for.
        top = newParam(env, ZDX_PTYPE_SYN);
        top->column.name = obj.targetName;
        top->schemaName = obj.targetSchema;
        // Returns early, since the shared lines below would replace the target's name and schema
        // with the synonym's own.
        return top;
    case zeng::DescribedKind::sequence:
        top = newParam(env, ZDX_PTYPE_SEQ);
        break;
    }
    // For a procedure or function this replaces the name subprogramParam has set with the object's
    // name.
    top->column.name = obj.name;
    top->schemaName = obj.schema;
    return top;
}

// Types whose fraction is handed out as the fractional precision; for others that attribute reads
// 0.
bool timeType(uint16_t t) { return t == 185 || t == 186 || t == 187 || t == 188 || t == 232; }

}  // namespace

namespace zdxi {

// Answers the attributes that only described descriptors have, or that they give in another form.
// With answered false, getParam goes on to its own switch and ignores the returned status.
int32_t describedParamGet(const ZDXParam* p, void* value, uint32_t* size, uint32_t attr, ZDXError*,
                          bool& answered) {
    answered = true;
    const zeng::ColumnType& t = p->column.type;
    const bool relation = p->ptype == ZDX_PTYPE_TABLE || p->ptype == ZDX_PTYPE_VIEW;
    switch (attr) {
    // Unsigned here, so a negative precision reads as 0 and does not wrap: -1 would otherwise
    // become 255.
    case ZDX_ATTR_PRECISION: put<uint8_t>(value, static_cast<uint8_t>(t.precision < 0 ? 0 : t.precision)); break;
    case ZDX_ATTR_ENCRYPTED:
        // One attribute number has two meanings. A table or view gives its column count in two
        // bytes, anything else a one-byte 0, so the room needed depends on the descriptor.
        if (relation) put<uint16_t>(value, static_cast<uint16_t>(p->list.size()));
        else put<uint8_t>(value, 0);
        break;
    case ZDX_ATTR_FSPRECISION: put<uint8_t>(value, timeType(t.type) ? t.fraction : 0); break;
    case ZDX_ATTR_LFPRECISION: put<uint8_t>(value, 0); break;
    case ZDX_ATTR_SUB_NAME: putText(value, size, p->subName); break;
    case ZDX_ATTR_LINK: putText(value, size, p->link); break;
    // The descriptor is its own argument list, to be passed back to ZDXParamGet; null means it has
    // none.
    case ZDX_ATTR_LIST_ARGUMENTS: *static_cast<const ZDXParam**>(value) = p->hasArguments ? p : nullptr; break;
    case ZDX_ATTR_LIST_SUBPROGRAMS:
        *static_cast<const ZDXParam**>(value) = p->ptype == ZDX_PTYPE_PKG ? p : nullptr;
        break;
    case ZDX_ATTR_NUM_PARAMS: put<uint16_t>(value, static_cast<uint16_t>(p->list.size())); break;
    case ZDX_ATTR_LEVEL: put<uint16_t>(value, p->level); break;
    case ZDX_ATTR_HAS_DEFAULT: put<uint8_t>(value, p->hasDefault); break;
    case ZDX_ATTR_IOMODE: put<uint32_t>(value, p->mode); break;
    case ZDX_ATTR_RADIX: put<uint8_t>(value, t.type == zeng::kTypeNumber ? 10 : 0); break;
    // The attributes of object types and their attributes, methods and
    // collection elements (216, 217, 227 to 231, 234, 236, 240 to 245,
    // 258 to 260, 279 to 282, 325) go here with the describe of types.
    default:
        answered = false;
        return ZDX_SUCCESS;
    }
    return ZDX_SUCCESS;
}

}  // namespace zdxi

extern "C" {

// Hands out descriptors that stay owned by the statement, the parent descriptor or the describe
// handle. Nothing is allocated, so the caller has nothing to free.
int32_t ZDXParamGet(const void* handle, uint32_t type, ZDXError* err, void** parameter, uint32_t position) {
    if (!parameter || !begin(err)) return ZDX_INVALID_HANDLE;
    if (type == ZDX_HTYPE_STMT) {
        auto* st = as<ZDXStmt>(handle, type);
        if (!st) return ZDX_INVALID_HANDLE;
        ZDX_FAULT_POINT(st->env, "ZDXParamGet", err);
        if (!st->st || !st->st->executed) return fail(err, zeng::code::kNotExecuted);
        // Select-list positions start at 1: with three columns, 1 to 3 are valid and 0 and 4 are
        // refused. Testing for 0 also keeps position - 1 from wrapping.
        if (position == 0 || position > st->params.size()) return fail(err, zeng::code::kNotInSelectList);
        *parameter = st->params[position - 1].get();
        return ZDX_SUCCESS;
    }
    if (type == ZDX_DTYPE_PARAM) {
        auto* p = as<ZDXParam>(handle, type);
        if (!p) return ZDX_INVALID_HANDLE;
        ZDX_FAULT_POINT(p->env, "ZDXParamGet", err);
        int32_t typeStatus = ZDX_SUCCESS;
        if (p->typeParam && typeParamItem(p, position, parameter, err, typeStatus)) return typeStatus;
        // The lower bound is tested first because the subtraction is unsigned and would wrap. With
        // two arguments, a function takes positions 0 to 2 and a procedure 1 and 2.
        if (position < p->firstPosition || position - p->firstPosition >= p->list.size())
            return fail(err, zeng::code::kArgumentInvalid, "position");
        *parameter = p->list[position - p->firstPosition].get();
        return ZDX_SUCCESS;
    }
    if (type == ZDX_HTYPE_DESCRIBE) {
        auto* ds = as<ZDXDescribe>(handle, type);
        if (!ds) return ZDX_INVALID_HANDLE;
        // A describe handle has a single top descriptor, so position is not looked at.
        if (!ds->object) return fail(err, zeng::code::kObjectNotFound, "described");
        *parameter = ds->object.get();
        return ZDX_SUCCESS;
    }
    return ZDX_INVALID_HANDLE;
}

// Checks the handles, finds the session, refreshes its rights and then looks the object up by
// name. The resulting tree is kept on the describe handle, where ZDXAttrGet and ZDXParamGet find
// it.
int32_t ZDXDescribeAny(ZDXSvcCtx* svc, ZDXError* err, void* object, uint32_t objectLength, uint8_t objectKind,
                       uint8_t, uint8_t objectType, ZDXDescribe* describe) {
    if (!as<ZDXSvcCtx>(svc, ZDX_HTYPE_SVCCTX) || !as<ZDXDescribe>(describe, ZDX_HTYPE_DESCRIBE) || !begin(err))
        return ZDX_INVALID_HANDLE;
    ZDX_FAULT_POINT(svc->env, "ZDXDescribeAny", err);
    zeng::Session* s = sessionOf(svc, err);
    if (!s) return ZDX_ERROR;
    // What the session may see is what its user holds now.
    zeng::Diag rights;
    if (zeng::refreshRights(*s, rights) != zeng::kOk) return report(err, rights, ZDX_ERROR);
    int32_t typeStatus = ZDX_SUCCESS;
    // Gets the call before the test for a name, so it also sees object kinds which that test
    // refuses. A true result ends the describe with typeStatus.
    if (describeTypeAny(svc, *s, object, objectLength, objectKind, objectType, describe, err, typeStatus))
        return typeStatus;
    if (objectKind != ZDX_OTYPE_NAME || !object) return fail(err, zeng::code::kUnimplemented, "describe by reference");
    // Dropped before the lookup, so a failed describe leaves no object behind instead of the
    // previous one. Descriptors handed out from the earlier tree are invalid from here on.
    describe->object.reset();
    // The name is taken by its length and needs no closing zero.
    std::string_view name(static_cast<const char*>(object), objectLength);
    zeng::DescribedObject obj;
    zeng::Diag d;
    if (zeng::describeObject(*s, name, obj, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    // A describe for one kind finds nothing of another.
    if (objectType != ZDX_PTYPE_UNK && objectType != static_cast<uint8_t>(obj.kind))
        return fail(err, zeng::code::kObjectNotFound, std::string(name));
    describe->object = objectParam(svc->env, *s, obj);
    return ZDX_SUCCESS;
}

}  // extern "C"
