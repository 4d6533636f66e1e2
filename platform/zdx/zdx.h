// The ZDX call interface: the client library's functions for environments,
// servers, sessions, statements, binds, defines, fetches, describes,
// transactions, LOBs and error records.  It runs on the embedded engine
// (engine/), which it reaches through its own handles only.
//
// Every function has a C-compatible signature (C linkage) and returns a
// status (zdx_types.h): 0 success, 1 success with information, -1 error
// (the error handle then holds records "ZDL-nnnnn: text"), -2 invalid handle,
// 99 need data (LONG pieces), 100 no data.  Each call that takes an error
// handle clears its records first.  Handles and descriptors are opaque;
// freeing the environment frees everything under it.
//
// Object types, collections, REFs and XMLTYPE values: type descriptors
// read from the engine's catalogue of types, instances of fetched values
// in the client form of zdx_objects.h, collection iterators, REFs as
// hexadecimal text and XMLTYPE values through pickler streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/zdx/zdx_objtypes.h"
#include "platform/zdx/zdx_types.h"

struct ZDXEnv;
struct ZDXError;
struct ZDXSvcCtx;
struct ZDXStmt;
struct ZDXBind;
struct ZDXDefine;
struct ZDXDescribe;
struct ZDXServer;
struct ZDXSession;
struct ZDXParam;
struct ZDXLobLocator;
struct ZDXResultSet;
struct ZDXDateTime;
struct ZDXType;
struct ZDXTypeElem;
struct ZDXTypeIter;
struct ZDXIter;
struct ZDXRef;
struct ZDXString;
struct ZDXRaw;

// The decimal number's image: the length byte and up to 21 data bytes.
struct ZDXNumber {
    uint8_t bytes[22];
};

extern "C" {

using ZDXMallocFn = void* (*)(void* ctx, size_t size);
using ZDXReallocFn = void* (*)(void* ctx, void* memory, size_t size);
using ZDXFreeFn = void (*)(void* ctx, void* memory);
using ZDXLobReadCallback = int32_t (*)(void* ctx, const void* buffer, uint64_t length, uint8_t piece,
                                       void** changedBuffer, uint64_t* changedLength);

// --- environment, handles, descriptors, errors (ops 2-5, 37, 74) -------------
// The memory callbacks are accepted and not used: the library takes its
// memory from the ordinary heap.
int32_t ZDXEnvCreate(ZDXEnv** envp, uint32_t mode, void* ctx, ZDXMallocFn, ZDXReallocFn, ZDXFreeFn,
                     size_t extraMemory, void** userMemory);
int32_t ZDXEnvNlsCreate(ZDXEnv** envp, uint32_t mode, void* ctx, ZDXMallocFn, ZDXReallocFn, ZDXFreeFn,
                        size_t extraMemory, void** userMemory, uint16_t charset, uint16_t ncharset);
int32_t ZDXHandleAlloc(const void* parent, void** handle, uint32_t type, size_t extraMemory, void** userMemory);
int32_t ZDXHandleFree(void* handle, uint32_t type);
int32_t ZDXDescriptorAlloc(const void* parent, void** descriptor, uint32_t type, size_t extraMemory, void** userMemory);
int32_t ZDXDescriptorFree(void* descriptor, uint32_t type);
// Record `recordNumber` (from 1) of an error handle (type 2) or an
// environment (type 1): 0 with the code and text, 100 past the last.
int32_t ZDXErrorGet(void* handle, uint32_t recordNumber, char* sqlState, int32_t* errorCode, char* buffer,
                    uint32_t bufferSize, uint32_t type);

// --- attributes (ops 62, 63) ------------------------------------------------------
// Text attributes are read as a char* into `value` with the length in *size
// and set from a char* with its length; handle attributes (the server and
// session of a service context) are set from the handle itself; numbers
// are read and set through a pointer to a value of the attribute's width.
int32_t ZDXAttrGet(const void* handle, uint32_t type, void* value, uint32_t* size, uint32_t attribute, ZDXError* err);
int32_t ZDXAttrSet(void* handle, uint32_t type, void* value, uint32_t size, uint32_t attribute, ZDXError* err);

// --- servers and sessions (ops 7, 8, 10-12, 66, 67, 75, 95) ---------------------
int32_t ZDXServerAttach(ZDXServer* server, ZDXError* err, const char* identifier, int32_t length, uint32_t mode);
int32_t ZDXServerDetach(ZDXServer* server, ZDXError* err, uint32_t mode);
int32_t ZDXSessionBegin(ZDXSvcCtx* svc, ZDXError* err, ZDXSession* session, uint32_t credentials, uint32_t mode);
int32_t ZDXSessionEnd(ZDXSvcCtx* svc, ZDXError* err, ZDXSession* session, uint32_t mode);
int32_t ZDXPasswordChange(ZDXSvcCtx* svc, ZDXError* err, const char* user, uint32_t userLength, const char* oldPassword,
                          uint32_t oldLength, const char* newPassword, uint32_t newLength, uint32_t mode);
int32_t ZDXLogon(ZDXEnv* env, ZDXError* err, ZDXSvcCtx** svc, const char* user, uint32_t userLength,
                 const char* password, uint32_t passwordLength, const char* database, uint32_t databaseLength);
int32_t ZDXLogoff(ZDXSvcCtx* svc, ZDXError* err);
// The release text and the packed version (a<<24 | b<<16 | c<<12 | d<<4 | e).
int32_t ZDXServerRelease(void* handle, ZDXError* err, char* buffer, uint32_t bufferSize, uint8_t type, uint32_t* version);
int32_t ZDXServerRelease2(void* handle, ZDXError* err, char* buffer, uint32_t bufferSize, uint8_t type,
                          uint32_t* version, uint32_t mode);
int32_t ZDXPing(ZDXSvcCtx* svc, ZDXError* err, uint32_t mode);
// Stops the call running on the service context (from any thread); the
// call ends with ZDL-01013 and the connection stays usable.
int32_t ZDXBreak(void* handle, ZDXError* err);
int32_t ZDXClientVersion(int32_t* major, int32_t* minor, int32_t* update, int32_t* patch, int32_t* portUpdate);
// 1 when the identifier names a database on this host by path (or a
// bequeath descriptor), 0 for a name under the databases directory.
uint32_t ZDXPIsConnectstringBEQ(const char* connectString);

// --- transactions (ops 35, 36) -------------------------------------------------------
int32_t ZDXTransCommit(ZDXSvcCtx* svc, ZDXError* err, uint32_t flags);
int32_t ZDXTransRollback(ZDXSvcCtx* svc, ZDXError* err, uint32_t flags);

// --- statements (ops 13, 22, 29, 30, 65, 80, 90) --------------------------------------
// Prepare never fails on the SQL itself: errors and the error offset
// (attribute 129) come with the execute.  A statement cache of the size
// set on the service context (attribute 176) keeps released statements.
int32_t ZDXStmtPrepare2(ZDXSvcCtx* svc, ZDXStmt** stmt, ZDXError* err, const char* text, uint32_t length,
                        const char* key, uint32_t keyLength, uint32_t language, uint32_t mode);
int32_t ZDXStmtRelease(ZDXStmt* stmt, ZDXError* err, const char* key, uint32_t keyLength, uint32_t mode);
// Queries take 0 iterations (or n to fetch n rows at once); other
// statements run `iterations` times over the bind arrays.
int32_t ZDXStmtExecute(ZDXSvcCtx* svc, ZDXStmt* stmt, ZDXError* err, uint32_t iterations, uint32_t rowOffset,
                       const void* snapshotIn, void* snapshotOut, uint32_t mode);
// Fills up to `rows` rows into the defines; 100 with the last (possibly
// partial, possibly empty) batch.
int32_t ZDXStmtFetch2(ZDXStmt* stmt, ZDXError* err, uint32_t rows, uint16_t orientation, int32_t offset, uint32_t mode);
int32_t ZDXStmtGetPieceInfo(ZDXStmt* stmt, ZDXError* err, void** handle, uint32_t* type, uint8_t* direction,
                            uint32_t* iteration, uint32_t* index, uint8_t* piece);
int32_t ZDXStmtSetPieceInfo(void* handle, uint32_t type, ZDXError* err, const void* buffer, uint32_t* length,
                            uint8_t piece, const void* indicator, uint16_t* returnCode);
// Placeholders from `start` (1-based): names (upper case unless quoted),
// duplicate flags and existing bind handles; 100 when there are none left.
int32_t ZDXStmtGetBindInfo(ZDXStmt* stmt, ZDXError* err, uint32_t size, uint32_t start, int32_t* found,
                           char* names[], uint8_t nameLengths[], char* indicatorNames[],
                           uint8_t indicatorNameLengths[], uint8_t duplicates[], ZDXBind* handles[]);
int32_t ZDXStmtGetNextResult(ZDXStmt* stmt, ZDXError* err, void** result, uint32_t* resultType, uint32_t mode);
int32_t ZDXResultSetToStmt(ZDXResultSet* resultSet, ZDXError* err);

// --- binds (ops 14-16, 92, 93) -----------------------------------------------------------
// `position` counts placeholder occurrences from 1; occurrences of one name
// share its value.  Names compare without regard to case.
int32_t ZDXBindByPos(ZDXStmt* stmt, ZDXBind** bind, ZDXError* err, uint32_t position, void* value, int32_t valueSize,
                     uint16_t type, void* indicator, uint16_t* length, uint16_t* returnCode, uint32_t maxElements,
                     uint32_t* currentElements, uint32_t mode);
int32_t ZDXBindByPos2(ZDXStmt* stmt, ZDXBind** bind, ZDXError* err, uint32_t position, void* value, int64_t valueSize,
                      uint16_t type, void* indicator, uint32_t* length, uint16_t* returnCode, uint32_t maxElements,
                      uint32_t* currentElements, uint32_t mode);
int32_t ZDXBindByName(ZDXStmt* stmt, ZDXBind** bind, ZDXError* err, const char* name, int32_t nameLength, void* value,
                      int32_t valueSize, uint16_t type, void* indicator, uint16_t* length, uint16_t* returnCode,
                      uint32_t maxElements, uint32_t* currentElements, uint32_t mode);
int32_t ZDXBindByName2(ZDXStmt* stmt, ZDXBind** bind, ZDXError* err, const char* name, int32_t nameLength,
                       void* value, int64_t valueSize, uint16_t type, void* indicator, uint32_t* length,
                       uint16_t* returnCode, uint32_t maxElements, uint32_t* currentElements, uint32_t mode);
// Strides of bind arrays (default: the value size, 2, 4 and 2 bytes).
int32_t ZDXBindArrayOfStruct(ZDXBind* bind, ZDXError* err, uint32_t valueSkip, uint32_t indicatorSkip,
                             uint32_t lengthSkip, uint32_t returnCodeSkip);
int32_t ZDXBindObject(ZDXBind* bind, ZDXError* err, const ZDXType* type, void** value, uint32_t* valueSize,
                      void** indicator, uint32_t* indicatorSize);

// --- defines (ops 25, 26, 91) ---------------------------------------------------------------
// Rows land at value + row * stride (stride: the value size unless set by
// ZDXDefineArrayOfStruct), with i16 indicators (-1 NULL, >0 the length of a
// cut value) and returned lengths.  Mode ZDX_DYNAMIC_FETCH on a LONG column
// delivers the value in pieces (fetch status 99, ops 20 and 21).
int32_t ZDXDefineByPos(ZDXStmt* stmt, ZDXDefine** define, ZDXError* err, uint32_t position, void* value,
                       int32_t valueSize, uint16_t type, void* indicator, uint16_t* length, uint16_t* returnCode,
                       uint32_t mode);
int32_t ZDXDefineByPos2(ZDXStmt* stmt, ZDXDefine** define, ZDXError* err, uint32_t position, void* value,
                        int64_t valueSize, uint16_t type, void* indicator, uint32_t* length, uint16_t* returnCode,
                        uint32_t mode);
int32_t ZDXDefineArrayOfStruct(ZDXDefine* define, ZDXError* err, uint32_t valueSkip, uint32_t indicatorSkip,
                               uint32_t lengthSkip, uint32_t returnCodeSkip);
// A column of a named type (defined with type 108) or a REF (110): row i
// of the fetch puts its instance (ZDXObject, or ZDXRef) into value[i], its
// size into valueSize[i] and, for a named type, its null structure into
// indicator[i] and that structure's size into indicatorSize[i] (a REF's
// i16 indicators are those of the define).  An instance already in
// value[i] is filled anew; ZDXObjectMarkDelete lets it go.
int32_t ZDXDefineObject(ZDXDefine* define, ZDXError* err, const ZDXType* type, void** value, uint32_t* valueSize,
                        void** indicator, uint32_t* indicatorSize);

// --- describe (ops 31, 32) --------------------------------------------------------------------
// Parameter descriptors of a statement's select list (handle type 4), of a
// described table's column list, or of a describe handle.
int32_t ZDXParamGet(const void* handle, uint32_t type, ZDXError* err, void** parameter, uint32_t position);
int32_t ZDXDescribeAny(ZDXSvcCtx* svc, ZDXError* err, void* object, uint32_t objectLength, uint8_t objectKind,
                       uint8_t infoLevel, uint8_t objectType, ZDXDescribe* describe);

// --- LOBs (ops 45, 46, 68, 69, 81, 82) -------------------------------------------------------
// A fetched CLOB or BLOB locator holds its value as it was when fetched.
// Offsets are 1-based, in characters for a CLOB and bytes for a BLOB.
int32_t ZDXLobGetLength2(ZDXSvcCtx* svc, ZDXError* err, ZDXLobLocator* locator, uint64_t* length);
int32_t ZDXLobRead2(ZDXSvcCtx* svc, ZDXError* err, ZDXLobLocator* locator, uint64_t* byteAmount,
                    uint64_t* charAmount, uint64_t offset, void* buffer, uint64_t bufferLength, uint8_t piece,
                    void* ctx, ZDXLobReadCallback callback, uint16_t charsetId, uint8_t charsetForm);
int32_t ZDXLobIsTemporary(ZDXEnv* env, ZDXError* err, ZDXLobLocator* locator, int* isTemporary);
int32_t ZDXLobFreeTemporary(ZDXSvcCtx* svc, ZDXError* err, ZDXLobLocator* locator);
int32_t ZDXLobLocatorIsInit(ZDXEnv* env, ZDXError* err, const ZDXLobLocator* locator, int* isInitialised);
int32_t ZDXLobFileGetName(ZDXEnv* env, ZDXError* err, const ZDXLobLocator* file, char* directory,
                          uint16_t* directoryLength, char* fileName, uint16_t* fileNameLength);

// --- values ------------------------------------------------------------------------------------
uint32_t ZDXRawSize(ZDXEnv* env, const ZDXRaw* raw);
uint8_t* ZDXRawPtr(ZDXEnv* env, const ZDXRaw* raw);
char* ZDXStringPtr(ZDXEnv* env, const ZDXString* string);
uint32_t ZDXStringSize(ZDXEnv* env, const ZDXString* string);
// The number as an integer of `resultLength` bytes (1, 2, 4, 8), signed
// (flag 2) or unsigned (flag 0).
int32_t ZDXNumberToInt(ZDXError* err, const ZDXNumber* number, uint32_t resultLength, uint32_t resultFlag,
                       void* result);
// Formats a date-time descriptor (the last logon time) through a date model.
int32_t ZDXDateTimeToText(void* handle, ZDXError* err, const ZDXDateTime* value, const char* format,
                          uint8_t formatLength, uint8_t fractionDigits, const char* language, size_t languageLength,
                          uint32_t* bufferSize, char* buffer);
int32_t ZDXDateTimeAssign(void* handle, ZDXError* err, const ZDXDateTime* from, ZDXDateTime* to);

// --- object types ------------------------------------------------------------------------------
// A type descriptor (ZDXType) is pinned for its caller by ZDXTypeByName,
// ZDXTypeElemType and ZDXObjectPin and goes with ZDXObjectUnpin (or its
// environment).  Another user's type is there only with EXECUTE on it.
int32_t ZDXTypeByName(ZDXEnv* env, ZDXError* err, const ZDXSvcCtx* svc, const char* schema, uint32_t schemaLength,
                      const char* typeName, uint32_t typeNameLength, const char* version, uint32_t versionLength,
                      uint16_t pinDuration, uint32_t getOption, ZDXType** type);
// 108 object, 122 collection, 58 opaque (XMLTYPE).
uint16_t ZDXTypeTypeCode(ZDXEnv* env, ZDXError* err, const ZDXType* type);
const char* ZDXTypeName(ZDXEnv* env, ZDXError* err, const ZDXType* type, uint32_t* length);
const char* ZDXTypeSchema(ZDXEnv* env, ZDXError* err, const ZDXType* type, uint32_t* length);
uint32_t ZDXTypeAttrs(ZDXEnv* env, ZDXError* err, const ZDXType* type);
// The attributes in order: ZDXTypeAttrNext answers 100 after the last.
int32_t ZDXTypeIterNew(ZDXEnv* env, ZDXError* err, ZDXType* type, ZDXTypeIter** iter);
int32_t ZDXTypeAttrNext(ZDXEnv* env, ZDXError* err, ZDXTypeIter* iter, ZDXTypeElem** elem);
int32_t ZDXTypeIterFree(ZDXEnv* env, ZDXError* err, ZDXTypeIter* iter);
// An attribute or a collection's element.
const char* ZDXTypeElemName(ZDXEnv* env, ZDXError* err, const ZDXTypeElem* elem, uint32_t* length);
uint16_t ZDXTypeElemTypeCode(ZDXEnv* env, ZDXError* err, const ZDXTypeElem* elem);
uint16_t ZDXTypeElemExtTypeCode(ZDXEnv* env, ZDXError* err, const ZDXTypeElem* elem);
int32_t ZDXTypeElemType(ZDXEnv* env, ZDXError* err, const ZDXTypeElem* elem, ZDXType** type);
uint32_t ZDXTypeElemLength(ZDXEnv* env, ZDXError* err, const ZDXTypeElem* elem);
uint8_t ZDXTypeElemCharSetForm(ZDXEnv* env, ZDXError* err, const void* element);
int32_t ZDXTypeCollElem(ZDXEnv* env, ZDXError* err, const ZDXType* type, ZDXTypeElem** elem);
// 247 VARRAY, 248 TABLE; a VARRAY's limit (0 for a TABLE).
uint16_t ZDXTypeCollTypeCode(ZDXEnv* env, ZDXError* err, const ZDXType* type);
uint32_t ZDXTypeCollSize(ZDXEnv* env, ZDXError* err, const ZDXType* type);

// --- instances ------------------------------------------------------------------------------------
// A fetched object, collection or XMLTYPE value is an instance with a null
// structure of i16 indicators (the object's own first, then one per
// attribute); it goes with ZDXObjectMarkDelete or ZDXObjectFree (an
// attribute's instance goes with its object).  An attribute's value is a
// ZDXNumber*, ZDXString*, ZDXDateTime* (DATE, TIMESTAMP), double* or
// float*, ZDXRaw*, ZDXLobLocator* (CLOB, BLOB), ZDXRef* or, for an object,
// collection or XMLTYPE, its instance (with its null structure and type).
int32_t ZDXObjectGetAttr(ZDXEnv* env, ZDXError* err, void* instance, void* nullStruct, ZDXType* type,
                         const char** names, const uint32_t* nameLengths, uint32_t pathLength,
                         const uint32_t* indexes, uint32_t indexCount, int16_t* attrNull, void** attrNullStruct,
                         void** attrValue, ZDXType** attrType);
int32_t ZDXObjectMarkDelete(ZDXEnv* env, ZDXError* err, void* instance);
int32_t ZDXObjectFree(ZDXEnv* env, ZDXError* err, void* instance, uint16_t flags);
int32_t ZDXObjectUnpin(ZDXEnv* env, ZDXError* err, void* object);
// Type code 110 only: a REF that ZDXObjectGetTypeRef fills with an
// instance's type and ZDXObjectPin turns into its type descriptor.
int32_t ZDXObjectNew(ZDXEnv* env, ZDXError* err, const ZDXSvcCtx* svc, uint16_t typeCode, ZDXType* type, void* table,
                     uint16_t duration, int32_t value, void** instance);
int32_t ZDXObjectGetTypeRef(ZDXEnv* env, ZDXError* err, void* instance, void* typeRef);
int32_t ZDXObjectPin(ZDXEnv* env, ZDXError* err, void* ref, void* complexObject, uint32_t pinOption,
                     uint16_t pinDuration, uint32_t lockOption, void** object);
int32_t ZDXAnyDataGetType(ZDXSvcCtx* svc, ZDXError* err, void* data, uint16_t* typeCode, ZDXType** type);
int32_t ZDXAnyDataAccess(ZDXSvcCtx* svc, ZDXError* err, void* data, uint16_t typeCode, ZDXType* type, void* indicator,
                         void* value, uint32_t* length);

// --- collections --------------------------------------------------------------------------------------
// The elements in order, each a value as an attribute's with its indicator
// (an object element: its null structure); 100 and `atEnd` after the last.
int32_t ZDXIterCreate(ZDXEnv* env, ZDXError* err, const void* collection, ZDXIter** iter);
int32_t ZDXIterNext(ZDXEnv* env, ZDXError* err, ZDXIter* iter, void** element, void** indicator, int* atEnd);
int32_t ZDXIterDelete(ZDXEnv* env, ZDXError* err, ZDXIter** iter);
int32_t ZDXCollGetElem(ZDXEnv* env, ZDXError* err, const void* collection, int32_t index, int* exists, void** element,
                       void** elementIndicator);

// --- attribute values -------------------------------------------------------------------------------
// A number through a number model (`nls` may give the decimal and group
// characters as NLS_NUMERIC_CHARACTERS='dg'), or canonical without one.
int32_t ZDXNumberToText(ZDXError* err, const ZDXNumber* number, const char* format, uint32_t formatLength,
                        const char* nls, uint32_t nlsLength, uint32_t* bufferSize, char* buffer);
int32_t ZDXDateToText(ZDXError* err, const ZDXDateTime* date, const char* format, uint8_t formatLength,
                      const char* language, uint32_t languageLength, uint32_t* bufferSize, char* buffer);
int32_t ZDXIntervalToText(void* handle, ZDXError* err, const void* interval, uint8_t leadingPrecision,
                          uint8_t fractionPrecision, uint32_t* bufferSize, char* buffer);
uint32_t ZDXRefHexSize(ZDXEnv* env, const ZDXRef* ref);
int32_t ZDXRefToHex(ZDXEnv* env, ZDXError* err, const ZDXRef* ref, char* hex, uint32_t* hexLength);

// --- XML pickler streams (descriptor type 74) -------------------------------------------------------
// The XML text of an XMLTYPE instance, read in pieces; the second form
// indents it by `indent` blanks a level when `format` is set.
int32_t ZDXPStreamFromXMLType(ZDXError* err, void* stream, const void* xml, uint32_t mode);
int32_t ZDXPStreamFromXMLType2(ZDXError* err, void* stream, const void* xml, uint8_t format, uint32_t indent,
                               uint32_t mode);
int32_t ZDXPStreamRead(ZDXError* err, void* stream, void* buffer, uint64_t* length, uint32_t mode);
int32_t ZDXPStreamClose(ZDXError* err, void* stream);

#ifdef ZENDAL_TEST_HOOKS
// Test builds only: makes the next call of `function` (e.g. "ZDXStmtExecute")
// under this environment, after `skip` calls that pass, return `status` with
// one error record of `errorCode`.  `times` calls are affected (0: all later
// calls).  A null function clears every armed fault.
int32_t ZDXTestInjectFault(ZDXEnv* env, const char* function, uint32_t skip, uint32_t times, int32_t status,
                           int32_t errorCode);
#endif

}  // extern "C"
