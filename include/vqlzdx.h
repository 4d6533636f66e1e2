/*
** The database-call gateway: one request record for every ZDX call the
** client makes, the operation codes that select the call, and the small
** wrappers around handles, descriptors, type descriptors, RAW values and
** the legacy host data area.
**
** A caller fills a CallRequest on its own stack: the operation code and,
** in the member of `args` named after the function, that function's
** parameters in the function's order.  `vqlzdx` makes the one call and
** returns its status unchanged; reporting a failure is the caller's job.
*/
#ifndef VQLZDX_H
#define VQLZDX_H

#include <cstddef>
#include <cstdint>

#include "platform/zdx/zdx.h"

struct ClientContext;

/* Operation codes.  The numbers between them have no function. */
enum : uint32_t {
    ZOP_HANDLE_ALLOC = 2,
    ZOP_HANDLE_FREE = 3,
    ZOP_DESCRIPTOR_ALLOC = 4,
    ZOP_DESCRIPTOR_FREE = 5,
    ZOP_SERVER_ATTACH = 7,
    ZOP_SERVER_DETACH = 8,
    ZOP_SESSION_END = 10,
    ZOP_SESSION_BEGIN = 11,
    ZOP_PASSWORD_CHANGE = 12,
    ZOP_STMT_PREPARE2 = 13,
    ZOP_BIND_BY_POS = 14,
    ZOP_BIND_BY_NAME = 15,
    ZOP_BIND_OBJECT = 16,
    ZOP_STMT_GET_PIECE_INFO = 20,
    ZOP_STMT_SET_PIECE_INFO = 21,
    ZOP_STMT_EXECUTE = 22,
    ZOP_DEFINE_BY_POS = 25,
    ZOP_DEFINE_OBJECT = 26,
    ZOP_STMT_FETCH2 = 29,
    ZOP_STMT_GET_BIND_INFO = 30,
    ZOP_DESCRIBE_ANY = 31,
    ZOP_PARAM_GET = 32,
    ZOP_TRANS_COMMIT = 35,
    ZOP_TRANS_ROLLBACK = 36,
    ZOP_ERROR_GET = 37,
    ZOP_LOB_GET_LENGTH2 = 45,
    ZOP_LOB_READ2 = 46,
    ZOP_BREAK = 49,
    ZOP_ATTR_GET = 62,
    ZOP_ATTR_SET = 63,
    ZOP_RESULT_SET_TO_STMT = 65,
    ZOP_LOGON = 66,
    ZOP_LOGOFF = 67,
    ZOP_LOB_IS_TEMPORARY = 68,
    ZOP_LOB_FREE_TEMPORARY = 69,
    ZOP_OBJECT_NEW = 70,
    ZOP_OBJECT_PIN = 71,
    ZOP_OBJECT_GET_TYPE_REF = 72,
    ZOP_OBJECT_FREE = 73,
    ZOP_ENV_CREATE = 74,
    ZOP_SERVER_RELEASE = 75,
    ZOP_ANY_DATA_GET_TYPE = 76,
    ZOP_ANY_DATA_ACCESS = 77,
    ZOP_NUMBER_TO_INT = 78,
    ZOP_STRING_PTR = 79,
    ZOP_STMT_RELEASE = 80,
    ZOP_LOB_LOCATOR_IS_INIT = 81,
    ZOP_LOB_FILE_GET_NAME = 82,
    ZOP_CLIENT_VERSION = 83,
    ZOP_OBJECT_UNPIN = 84,
    ZOP_COLL_GET_ELEM = 85,
    ZOP_TYPE_BY_NAME = 86,
    ZOP_STRING_SIZE = 87,
    ZOP_TYPE_ELEM_CHARSET_FORM = 89,
    ZOP_STMT_GET_NEXT_RESULT = 90,
    ZOP_DEFINE_BY_POS2 = 91,
    ZOP_BIND_BY_POS2 = 92,
    ZOP_BIND_BY_NAME2 = 93,
    ZOP_IS_CONNECTSTRING_BEQ = 94,
    ZOP_SERVER_RELEASE2 = 95,
};

/* The argument blocks, one per function, each parameter in its own width. */
struct ZopHandleAlloc { const void *parent; void **handle; uint32_t type; size_t extraMemory; void **userMemory; };
struct ZopHandleFree { void *handle; uint32_t type; };
struct ZopDescriptorAlloc { const void *parent; void **descriptor; uint32_t type; size_t extraMemory; void **userMemory; };
struct ZopDescriptorFree { void *descriptor; uint32_t type; };
struct ZopServerAttach { ZDXError *err; const char *identifier; int32_t length; uint32_t mode; };
struct ZopServerDetach { ZDXError *err; uint32_t mode; };
struct ZopSessionEnd { ZDXSvcCtx *svc; ZDXError *err; ZDXSession *session; uint32_t mode; };
struct ZopSessionBegin { ZDXSvcCtx *svc; ZDXError *err; ZDXSession *session; uint32_t credentials; uint32_t mode; };
struct ZopPasswordChange {
    ZDXSvcCtx *svc; ZDXError *err; const char *user; uint32_t userLength; const char *oldPassword;
    uint32_t oldLength; const char *newPassword; uint32_t newLength; uint32_t mode;
};
struct ZopStmtPrepare2 {
    ZDXSvcCtx *svc; ZDXStmt **stmt; ZDXError *err; const char *text; uint32_t length; const char *key;
    uint32_t keyLength; uint32_t language; uint32_t mode;
};
struct ZopBindByPos {
    ZDXStmt *stmt; ZDXBind **bind; ZDXError *err; uint32_t position; void *value; int32_t valueSize; uint16_t type;
    void *indicator; uint16_t *length; uint16_t *returnCode; uint32_t maxElements; uint32_t *currentElements;
    uint32_t mode;
};
struct ZopBindByName {
    ZDXStmt *stmt; ZDXBind **bind; ZDXError *err; const char *name; int32_t nameLength; void *value;
    int32_t valueSize; uint16_t type; void *indicator; uint16_t *length; uint16_t *returnCode; uint32_t maxElements;
    uint32_t *currentElements; uint32_t mode;
};
struct ZopBindObject {
    ZDXBind *bind; ZDXError *err; const ZDXType *type; void **value; uint32_t *valueSize; void **indicator;
    uint32_t *indicatorSize;
};
struct ZopStmtGetPieceInfo {
    ZDXStmt *stmt; ZDXError *err; void **handle; uint32_t *type; uint8_t *direction; uint32_t *iteration;
    uint32_t *index; uint8_t *piece;
};
struct ZopStmtSetPieceInfo {
    void *handle; uint32_t type; ZDXError *err; const void *buffer; uint32_t *length; uint8_t piece;
    const void *indicator; uint16_t *returnCode;
};
struct ZopStmtExecute {
    ZDXSvcCtx *svc; ZDXStmt *stmt; ZDXError *err; uint32_t iterations; uint32_t rowOffset; const void *snapshotIn;
    void *snapshotOut; uint32_t mode;
};
struct ZopDefineByPos {
    ZDXStmt *stmt; ZDXDefine **define; ZDXError *err; uint32_t position; void *value; int32_t valueSize;
    uint16_t type; void *indicator; uint16_t *length; uint16_t *returnCode; uint32_t mode;
};
struct ZopDefineObject {
    ZDXDefine *define; ZDXError *err; const ZDXType *type; void **value; uint32_t *valueSize; void **indicator;
    uint32_t *indicatorSize;
};
/* The offset is kept in its own 16 bits and widened for the call. */
struct ZopStmtFetch2 { ZDXStmt *stmt; ZDXError *err; uint32_t rows; uint16_t orientation; int16_t offset; uint32_t mode; };
struct ZopStmtGetBindInfo {
    ZDXStmt *stmt; ZDXError *err; uint32_t size; uint32_t start; int32_t *found; char **names;
    uint8_t *nameLengths; char **indicatorNames; uint8_t *indicatorNameLengths; uint8_t *duplicates;
    ZDXBind **handles;
};
struct ZopDescribeAny {
    ZDXSvcCtx *svc; ZDXError *err; void *object; uint32_t objectLength; uint8_t objectKind; uint8_t infoLevel;
    uint8_t objectType; ZDXDescribe *describe;
};
struct ZopParamGet { const void *handle; uint32_t type; ZDXError *err; void **parameter; uint32_t position; };
struct ZopTrans { ZDXSvcCtx *svc; ZDXError *err; uint32_t flags; };
struct ZopErrorGet {
    void *handle; uint32_t recordNumber; char *sqlState; int32_t *errorCode; char *buffer; uint32_t bufferSize;
    uint32_t type;
};
struct ZopLobGetLength2 { ZDXSvcCtx *svc; ZDXError *err; ZDXLobLocator *locator; uint64_t *length; };
struct ZopLobRead2 {
    ZDXSvcCtx *svc; ZDXError *err; ZDXLobLocator *locator; uint64_t *byteAmount; uint64_t *charAmount;
    uint64_t offset; void *buffer; uint64_t bufferLength; uint8_t piece; void *callbackContext;
    ZDXLobReadCallback callback; uint16_t charsetId; uint8_t charsetForm;
};
struct ZopBreak { void *handle; ZDXError *err; };
struct ZopAttrGet { const void *handle; uint32_t type; void *value; uint32_t *size; uint32_t attribute; ZDXError *err; };
struct ZopAttrSet { void *handle; uint32_t type; void *value; uint32_t size; uint32_t attribute; ZDXError *err; };
struct ZopResultSetToStmt { ZDXResultSet *resultSet; ZDXError *err; };
struct ZopLogon {
    ZDXEnv *env; ZDXError *err; ZDXSvcCtx **svc; const char *user; uint32_t userLength; const char *password;
    uint32_t passwordLength; const char *database; uint32_t databaseLength;
};
struct ZopLogoff { ZDXSvcCtx *svc; ZDXError *err; };
struct ZopLobFlag { ZDXEnv *env; ZDXError *err; ZDXLobLocator *locator; int *result; };
struct ZopLobFreeTemporary { ZDXSvcCtx *svc; ZDXError *err; ZDXLobLocator *locator; };
struct ZopObjectNew {
    ZDXEnv *env; ZDXError *err; const ZDXSvcCtx *svc; uint16_t typeCode; ZDXType *type; void *table;
    uint16_t duration; int32_t value; void **instance;
};
struct ZopObjectPin {
    ZDXEnv *env; ZDXError *err; void *ref; void *complexObject; uint32_t pinOption; uint16_t pinDuration;
    uint32_t lockOption; void **object;
};
struct ZopObjectGetTypeRef { ZDXEnv *env; ZDXError *err; void *instance; void *typeRef; };
struct ZopObjectFree { ZDXEnv *env; ZDXError *err; void *instance; uint16_t flags; };
struct ZopEnvCreate {
    ZDXEnv **env; uint32_t mode; void *context; ZDXMallocFn allocate; ZDXReallocFn reallocate; ZDXFreeFn release;
    size_t extraMemory; void **userMemory;
};
struct ZopServerRelease {
    void *handle; ZDXError *err; char *buffer; uint32_t bufferSize; uint8_t type; uint32_t *version;
};
struct ZopAnyDataGetType { ZDXSvcCtx *svc; ZDXError *err; void *data; uint16_t *typeCode; ZDXType **type; };
struct ZopAnyDataAccess {
    ZDXSvcCtx *svc; ZDXError *err; void *data; uint16_t typeCode; ZDXType *type; void *indicator; void *value;
    uint32_t *length;
};
struct ZopNumberToInt { ZDXError *err; const ZDXNumber *number; uint32_t resultLength; uint32_t resultFlag; void *result; };
/* Results handed back through the request follow the arguments. */
struct ZopStringPtr { ZDXEnv *env; const ZDXString *string; char *text; };
struct ZopStmtRelease { ZDXStmt *stmt; ZDXError *err; const char *key; uint32_t keyLength; uint32_t mode; };
struct ZopLobFileGetName {
    ZDXEnv *env; ZDXError *err; const ZDXLobLocator *file; char *directory; uint16_t *directoryLength;
    char *fileName; uint16_t *fileNameLength;
};
struct ZopClientVersion { int32_t *major; int32_t *minor; int32_t *update; int32_t *patch; int32_t *portUpdate; };
struct ZopObjectUnpin { ZDXEnv *env; ZDXError *err; void *object; };
struct ZopCollGetElem {
    ZDXEnv *env; ZDXError *err; const void *collection; int32_t index; int *exists; void **element;
    void **elementIndicator;
};
struct ZopTypeByName {
    ZDXEnv *env; ZDXError *err; const ZDXSvcCtx *svc; const char *schema; uint32_t schemaLength;
    const char *typeName; uint32_t typeNameLength; const char *version; uint32_t versionLength;
    uint16_t pinDuration; uint32_t getOption; ZDXType **type;
};
struct ZopStringSize { ZDXEnv *env; const ZDXString *string; uint32_t size; };
struct ZopTypeElemCharSetForm { ZDXEnv *env; ZDXError *err; const void *element; uint8_t *form; };
struct ZopStmtGetNextResult { ZDXStmt *stmt; ZDXError *err; void **result; uint32_t *resultType; uint32_t mode; };
struct ZopDefineByPos2 {
    ZDXStmt *stmt; ZDXDefine **define; ZDXError *err; uint32_t position; void *value; int64_t valueSize;
    uint16_t type; void *indicator; uint32_t *length; uint16_t *returnCode; uint32_t mode;
};
struct ZopBindByPos2 {
    ZDXStmt *stmt; ZDXBind **bind; ZDXError *err; uint32_t position; void *value; int64_t valueSize; uint16_t type;
    void *indicator; uint32_t *length; uint16_t *returnCode; uint32_t maxElements; uint32_t *currentElements;
    uint32_t mode;
};
struct ZopBindByName2 {
    ZDXStmt *stmt; ZDXBind **bind; ZDXError *err; const char *name; int32_t nameLength; void *value;
    int64_t valueSize; uint16_t type; void *indicator; uint32_t *length; uint16_t *returnCode; uint32_t maxElements;
    uint32_t *currentElements; uint32_t mode;
};
struct ZopIsConnectstringBEQ { const char *connectString; uint32_t *answer; };
struct ZopServerRelease2 {
    void *handle; ZDXError *err; char *buffer; uint32_t bufferSize; uint8_t type; uint32_t *version; uint32_t mode;
};

/* One call: the code, the server handle (read by attach and detach only),
** and the arguments in the member that the code selects. */
struct CallRequest {
    uint32_t opcode;
    ZDXServer *server;
    union {
        /* First, so that `CallRequest r{}` clears the whole block. */
        uint64_t words[16];
        ZopHandleAlloc handleAlloc;
        ZopHandleFree handleFree;
        ZopDescriptorAlloc descriptorAlloc;
        ZopDescriptorFree descriptorFree;
        ZopServerAttach serverAttach;
        ZopServerDetach serverDetach;
        ZopSessionEnd sessionEnd;
        ZopSessionBegin sessionBegin;
        ZopPasswordChange passwordChange;
        ZopStmtPrepare2 stmtPrepare2;
        ZopBindByPos bindByPos;
        ZopBindByName bindByName;
        ZopBindObject bindObject;
        ZopStmtGetPieceInfo stmtGetPieceInfo;
        ZopStmtSetPieceInfo stmtSetPieceInfo;
        ZopStmtExecute stmtExecute;
        ZopDefineByPos defineByPos;
        ZopDefineObject defineObject;
        ZopStmtFetch2 stmtFetch2;
        ZopStmtGetBindInfo stmtGetBindInfo;
        ZopDescribeAny describeAny;
        ZopParamGet paramGet;
        ZopTrans transCommit;
        ZopTrans transRollback;
        ZopErrorGet errorGet;
        ZopLobGetLength2 lobGetLength2;
        ZopLobRead2 lobRead2;
        ZopBreak breakCall;
        ZopAttrGet attrGet;
        ZopAttrSet attrSet;
        ZopResultSetToStmt resultSetToStmt;
        ZopLogon logon;
        ZopLogoff logoff;
        ZopLobFlag lobIsTemporary;
        ZopLobFreeTemporary lobFreeTemporary;
        ZopObjectNew objectNew;
        ZopObjectPin objectPin;
        ZopObjectGetTypeRef objectGetTypeRef;
        ZopObjectFree objectFree;
        ZopEnvCreate envCreate;
        ZopServerRelease serverRelease;
        ZopAnyDataGetType anyDataGetType;
        ZopAnyDataAccess anyDataAccess;
        ZopNumberToInt numberToInt;
        ZopStringPtr stringPtr;
        ZopStmtRelease stmtRelease;
        ZopLobFlag lobLocatorIsInit;
        ZopLobFileGetName lobFileGetName;
        ZopClientVersion clientVersion;
        ZopObjectUnpin objectUnpin;
        ZopCollGetElem collGetElem;
        ZopTypeByName typeByName;
        ZopStringSize stringSize;
        ZopTypeElemCharSetForm typeElemCharSetForm;
        ZopStmtGetNextResult stmtGetNextResult;
        ZopDefineByPos2 defineByPos2;
        ZopBindByPos2 bindByPos2;
        ZopBindByName2 bindByName2;
        ZopIsConnectstringBEQ isConnectstringBEQ;
        ZopServerRelease2 serverRelease2;
    } args;
};
static_assert(sizeof(CallRequest::args) == sizeof(CallRequest::args.words),
              "the clearing member must cover every argument block");

/* The gateway: makes the call the request names and returns its status;
** an unknown code is internal error 2140 and returns 0. */
int32_t vqlzdx(ClientContext *ctx, CallRequest *request);

/* Allocates a handle of `type` under `parent` into *slot; the status. */
int32_t vqlcnthda(ClientContext *ctx, const void *parent, void **slot, uint32_t type);
/* Frees the handle in *slot and clears the slot whatever the status. */
int32_t vqlcnthdf(ClientContext *ctx, void **slot, uint32_t type);

/* A descriptor (LOB 50, result set 52, file 56) under the environment into
** *slot: 1 on success, 0 on failure (slot cleared, already reported). */
int vqlzdxGetLoc(ClientContext *ctx, void **slot, uint32_t type);
int32_t vqlzdxLocFree(ClientContext *ctx, void *descriptor, uint32_t type);
/* The type descriptor of a named type on the user's connection, or null. */
ZDXType *vqlzdxTdoGet(ClientContext *ctx, const char *name, uint32_t length, ZDXError *err);
int32_t vqlzdxTdoFree(ClientContext *ctx, ZDXType *type, ZDXError *err);
/* The byte size and data of a RAW value. */
void vqlzdxraw(ClientContext *ctx, const ZDXRaw *raw, uint32_t *size, uint8_t **data);
/* Service context to legacy host data area before a legacy call, and back
** after it; both do nothing while no server is attached. */
void vqlzdxs2h(ClientContext *ctx, void **serviceContextSlot, ZDXError *err);
void vqlzdxh2s(ClientContext *ctx, void **serviceContextSlot, ZDXError *err);
/* Frees the legacy host data area (teardown, before the handles). */
void vqlzdxhdafre(ClientContext *ctx);

#endif
