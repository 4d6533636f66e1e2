/*
** Gateway calls on LOB locators, object values, collections, type
** descriptors and strings.  Four of them answer through the request
** itself, after the arguments, because the function gives back a value
** rather than a status.
*/
#include "foundation/vqlerr.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

// Carries out the object-side half of a call: vqlzdx picks this function by opcode, and the switch
// unpacks the one argument block that belongs to that opcode and passes its fields on unchanged.
// The const reference protects only the block itself; pointers inside it still let the library
// write into the caller's storage. In the plain cases the library's status goes straight back,
// neither interpreted nor reported here. The string and character-set cases differ, since their
// functions return a value and the status has to be made up.
int32_t vqlzdxobjcall(ClientContext *ctx, CallRequest *r)
{
    switch (r->opcode) {
    case ZOP_LOB_GET_LENGTH2: {
        const ZopLobGetLength2 &a = r->args.lobGetLength2;
        return ZDXLobGetLength2(a.svc, a.err, a.locator, a.length);
    }
    case ZOP_LOB_READ2: {
        const ZopLobRead2 &a = r->args.lobRead2;
        return ZDXLobRead2(a.svc, a.err, a.locator, a.byteAmount, a.charAmount, a.offset, a.buffer, a.bufferLength,
                           a.piece, a.callbackContext, a.callback, a.charsetId, a.charsetForm);
    }
    // This code and ZOP_LOB_LOCATOR_IS_INIT share the type ZopLobFlag but read different members
    // of args, so the caller must fill the member that matches its opcode. Both take the
    // environment, where the length, read and free calls take the service context.
    case ZOP_LOB_IS_TEMPORARY: {
        const ZopLobFlag &a = r->args.lobIsTemporary;
        return ZDXLobIsTemporary(a.env, a.err, a.locator, a.result);
    }
    case ZOP_LOB_FREE_TEMPORARY: {
        const ZopLobFreeTemporary &a = r->args.lobFreeTemporary;
        return ZDXLobFreeTemporary(a.svc, a.err, a.locator);
    }
    case ZOP_LOB_LOCATOR_IS_INIT: {
        const ZopLobFlag &a = r->args.lobLocatorIsInit;
        return ZDXLobLocatorIsInit(a.env, a.err, a.locator, a.result);
    }
    case ZOP_LOB_FILE_GET_NAME: {
        const ZopLobFileGetName &a = r->args.lobFileGetName;
        return ZDXLobFileGetName(a.env, a.err, a.file, a.directory, a.directoryLength, a.fileName, a.fileNameLength);
    }
    case ZOP_OBJECT_NEW: {
        const ZopObjectNew &a = r->args.objectNew;
        return ZDXObjectNew(a.env, a.err, a.svc, a.typeCode, a.type, a.table, a.duration, a.value, a.instance);
    }
    case ZOP_OBJECT_PIN: {
        const ZopObjectPin &a = r->args.objectPin;
        return ZDXObjectPin(a.env, a.err, a.ref, a.complexObject, a.pinOption, a.pinDuration, a.lockOption, a.object);
    }
    case ZOP_OBJECT_GET_TYPE_REF: {
        const ZopObjectGetTypeRef &a = r->args.objectGetTypeRef;
        return ZDXObjectGetTypeRef(a.env, a.err, a.instance, a.typeRef);
    }
    case ZOP_OBJECT_FREE: {
        const ZopObjectFree &a = r->args.objectFree;
        return ZDXObjectFree(a.env, a.err, a.instance, a.flags);
    }
    // vqlzdxTdoFree comes through here to let go of a type that vqlzdxTdoGet obtained, so the
    // object may be a type descriptor as well as a value.
    case ZOP_OBJECT_UNPIN: {
        const ZopObjectUnpin &a = r->args.objectUnpin;
        return ZDXObjectUnpin(a.env, a.err, a.object);
    }
    case ZOP_ANY_DATA_GET_TYPE: {
        const ZopAnyDataGetType &a = r->args.anyDataGetType;
        return ZDXAnyDataGetType(a.svc, a.err, a.data, a.typeCode, a.type);
    }
    case ZOP_ANY_DATA_ACCESS: {
        const ZopAnyDataAccess &a = r->args.anyDataAccess;
        return ZDXAnyDataAccess(a.svc, a.err, a.data, a.typeCode, a.type, a.indicator, a.value, a.length);
    }
    case ZOP_NUMBER_TO_INT: {
        const ZopNumberToInt &a = r->args.numberToInt;
        return ZDXNumberToInt(a.err, a.number, a.resultLength, a.resultFlag, a.result);
    }
    case ZOP_COLL_GET_ELEM: {
        const ZopCollGetElem &a = r->args.collGetElem;
        return ZDXCollGetElem(a.env, a.err, a.collection, a.index, a.exists, a.element, a.elementIndicator);
    }
    case ZOP_TYPE_BY_NAME: {
        const ZopTypeByName &a = r->args.typeByName;
        return ZDXTypeByName(a.env, a.err, a.svc, a.schema, a.schemaLength, a.typeName, a.typeNameLength, a.version,
                             a.versionLength, a.pinDuration, a.getOption, a.type);
    }
    case ZOP_STRING_PTR: {
        ZopStringPtr &a = r->args.stringPtr;
        // The pointer is left in the request, so the caller must read it from the same CallRequest
        // after the return. A null pointer gives -1; any other pointer gives 0, even for a string
        // of length zero.
        a.text = ZDXStringPtr(a.env, a.string);
        return a.text == nullptr ? -1 : 0;
    }
    case ZOP_STRING_SIZE: {
        ZopStringSize &a = r->args.stringSize;
        // The size also comes back in the request. It must not be returned as the status: a string
        // of size 5 would look like a failure to callers that test for nonzero.
        a.size = ZDXStringSize(a.env, a.string);
        return 0;
    }
    case ZOP_TYPE_ELEM_CHARSET_FORM: {
        const ZopTypeElemCharSetForm &a = r->args.typeElemCharSetForm;
        const uint8_t form = ZDXTypeElemCharSetForm(a.env, a.err, a.element);
        // The form goes to the caller's own variable, and a null pointer means the answer is
        // dropped although the call is still made.
        if (a.form != nullptr)
            *a.form = form;
        return 0;
    }
    // Every code makeTable assigns to this group has a case above, so this is reached only when
    // the table and the switch disagree or the function is called directly with a foreign code.
    default:
        vqlieri(ctx, 2140, 1, 1, r->opcode);
        return 0;
    }
}
