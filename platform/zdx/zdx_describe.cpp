// Parameter descriptors of select lists and the describe of named tables
// and views.
#include "engine/codes.h"
#include "engine/describe.h"
#include "platform/zdx/zdx_describe_type.h"
#include "platform/zdx/zdx_internal.h"
#include "platform/zdx/zdx_objects.h"

using namespace zdxi;

extern "C" {

int32_t ZDXParamGet(const void* handle, uint32_t type, ZDXError* err, void** parameter, uint32_t position) {
    if (!parameter || !begin(err)) return ZDX_INVALID_HANDLE;
    if (type == ZDX_HTYPE_STMT) {
        auto* st = as<ZDXStmt>(handle, type);
        if (!st) return ZDX_INVALID_HANDLE;
        ZDX_FAULT_POINT(st->env, "ZDXParamGet", err);
        if (!st->st || !st->st->executed) return fail(err, zeng::code::kNotExecuted);
        if (position == 0 || position > st->params.size()) return fail(err, zeng::code::kNotInSelectList);
        *parameter = st->params[position - 1].get();
        return ZDX_SUCCESS;
    }
    if (type == ZDX_DTYPE_PARAM) {
        auto* p = as<ZDXParam>(handle, type);
        if (!p) return ZDX_INVALID_HANDLE;
        int32_t typeStatus = ZDX_SUCCESS;
        if (p->typeParam && typeParamItem(p, position, parameter, err, typeStatus)) return typeStatus;
        if (position == 0 || position > p->list.size()) return fail(err, zeng::code::kArgumentInvalid, "position");
        *parameter = p->list[position - 1].get();
        return ZDX_SUCCESS;
    }
    if (type == ZDX_HTYPE_DESCRIBE) {
        auto* ds = as<ZDXDescribe>(handle, type);
        if (!ds) return ZDX_INVALID_HANDLE;
        if (!ds->object) return fail(err, zeng::code::kObjectNotFound, "described");
        *parameter = ds->object.get();
        return ZDX_SUCCESS;
    }
    return ZDX_INVALID_HANDLE;
}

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
    if (describeTypeAny(svc, *s, object, objectLength, objectKind, objectType, describe, err, typeStatus))
        return typeStatus;
    if (objectKind != ZDX_OTYPE_NAME || !object) return fail(err, zeng::code::kUnimplemented, "describe by reference");
    describe->object.reset();
    std::string_view name(static_cast<const char*>(object), objectLength);
    zeng::DescribedObject obj;
    zeng::Diag d;
    if (zeng::describeObject(*s, name, obj, d) != zeng::kOk) return report(err, d, ZDX_ERROR);
    if ((objectType == ZDX_PTYPE_TABLE && obj.view) || (objectType == ZDX_PTYPE_VIEW && !obj.view))
        return fail(err, zeng::code::kObjectNotFound, std::string(name));
    auto top = std::make_unique<ZDXParam>();
    top->type = ZDX_DTYPE_PARAM;
    top->env = svc->env;
    top->ptype = obj.view ? ZDX_PTYPE_VIEW : ZDX_PTYPE_TABLE;
    top->column.name = obj.name;
    top->schemaName = obj.schema;
    for (auto& c : obj.columns) {
        auto p = std::make_unique<ZDXParam>();
        p->type = ZDX_DTYPE_PARAM;
        p->env = svc->env;
        p->ptype = ZDX_PTYPE_COL;
        p->column = c;
        nameObjectParam(*p, *s);
        top->list.push_back(std::move(p));
    }
    describe->object = std::move(top);
    return ZDX_SUCCESS;
}

}  // extern "C"
