/*
** Gateway calls on handles, descriptors, the environment, attributes and
** error records.  The environment is created in the form the instance
** needs: a web-edition instance always works in UTF-8, whatever the
** language of the process, so its environment is fixed to that set.
*/
#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

int32_t vqlzdxenvcall(ClientContext *ctx, CallRequest *r)
{
    switch (r->opcode) {
    case ZOP_HANDLE_ALLOC: {
        const ZopHandleAlloc &a = r->args.handleAlloc;
        return ZDXHandleAlloc(a.parent, a.handle, a.type, a.extraMemory, a.userMemory);
    }
    case ZOP_HANDLE_FREE:
        return ZDXHandleFree(r->args.handleFree.handle, r->args.handleFree.type);
    case ZOP_DESCRIPTOR_ALLOC: {
        const ZopDescriptorAlloc &a = r->args.descriptorAlloc;
        return ZDXDescriptorAlloc(a.parent, a.descriptor, a.type, a.extraMemory, a.userMemory);
    }
    case ZOP_DESCRIPTOR_FREE:
        return ZDXDescriptorFree(r->args.descriptorFree.descriptor, r->args.descriptorFree.type);
    case ZOP_ENV_CREATE: {
        const ZopEnvCreate &a = r->args.envCreate;
        if (ctx->webEdition)
            return ZDXEnvNlsCreate(a.env, a.mode, a.context, a.allocate, a.reallocate, a.release, a.extraMemory,
                                   a.userMemory, ZDX_CHARSET_UTF8, ZDX_CHARSET_UTF8);
        return ZDXEnvCreate(a.env, a.mode, a.context, a.allocate, a.reallocate, a.release, a.extraMemory,
                            a.userMemory);
    }
    case ZOP_ATTR_GET: {
        const ZopAttrGet &a = r->args.attrGet;
        return ZDXAttrGet(a.handle, a.type, a.value, a.size, a.attribute, a.err);
    }
    case ZOP_ATTR_SET: {
        const ZopAttrSet &a = r->args.attrSet;
        return ZDXAttrSet(a.handle, a.type, a.value, a.size, a.attribute, a.err);
    }
    case ZOP_ERROR_GET: {
        const ZopErrorGet &a = r->args.errorGet;
        return ZDXErrorGet(a.handle, a.recordNumber, a.sqlState, a.errorCode, a.buffer, a.bufferSize, a.type);
    }
    default:
        vqlieri(ctx, 2140, 1, 1, r->opcode);
        return 0;
    }
}
