/*
** The database-call gateway.  Every ZDX call the client makes through a
** CallRequest passes here, so an unknown operation code is caught in one
** place: the table below says which group makes each call, and a code
** without an entry is an internal error, not a call.
*/
#include <array>

#include "foundation/vqlerr.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

namespace {

using GroupCall = int32_t (*)(ClientContext *, CallRequest *);

constexpr uint32_t kLastOpcode = 95;

constexpr std::array<GroupCall, kLastOpcode + 1> makeTable()
{
    std::array<GroupCall, kLastOpcode + 1> t{};
    for (uint32_t op : {ZOP_HANDLE_ALLOC, ZOP_HANDLE_FREE, ZOP_DESCRIPTOR_ALLOC, ZOP_DESCRIPTOR_FREE, ZOP_ENV_CREATE,
                        ZOP_ATTR_GET, ZOP_ATTR_SET, ZOP_ERROR_GET})
        t[op] = vqlzdxenvcall;
    for (uint32_t op : {ZOP_SERVER_ATTACH, ZOP_SERVER_DETACH, ZOP_SESSION_END, ZOP_SESSION_BEGIN, ZOP_PASSWORD_CHANGE,
                        ZOP_TRANS_COMMIT, ZOP_TRANS_ROLLBACK, ZOP_BREAK, ZOP_LOGON, ZOP_LOGOFF, ZOP_SERVER_RELEASE,
                        ZOP_CLIENT_VERSION, ZOP_IS_CONNECTSTRING_BEQ, ZOP_SERVER_RELEASE2})
        t[op] = vqlzdxsescall;
    for (uint32_t op : {ZOP_STMT_PREPARE2, ZOP_BIND_BY_POS, ZOP_BIND_BY_NAME, ZOP_BIND_OBJECT, ZOP_STMT_GET_PIECE_INFO,
                        ZOP_STMT_SET_PIECE_INFO, ZOP_STMT_EXECUTE, ZOP_DEFINE_BY_POS, ZOP_DEFINE_OBJECT,
                        ZOP_STMT_FETCH2, ZOP_STMT_GET_BIND_INFO, ZOP_DESCRIBE_ANY, ZOP_PARAM_GET,
                        ZOP_RESULT_SET_TO_STMT, ZOP_STMT_RELEASE, ZOP_STMT_GET_NEXT_RESULT, ZOP_DEFINE_BY_POS2,
                        ZOP_BIND_BY_POS2, ZOP_BIND_BY_NAME2})
        t[op] = vqlzdxstmcall;
    for (uint32_t op : {ZOP_LOB_GET_LENGTH2, ZOP_LOB_READ2, ZOP_LOB_IS_TEMPORARY, ZOP_LOB_FREE_TEMPORARY,
                        ZOP_OBJECT_NEW, ZOP_OBJECT_PIN, ZOP_OBJECT_GET_TYPE_REF, ZOP_OBJECT_FREE,
                        ZOP_ANY_DATA_GET_TYPE, ZOP_ANY_DATA_ACCESS, ZOP_NUMBER_TO_INT, ZOP_STRING_PTR,
                        ZOP_LOB_LOCATOR_IS_INIT, ZOP_LOB_FILE_GET_NAME, ZOP_OBJECT_UNPIN, ZOP_COLL_GET_ELEM,
                        ZOP_TYPE_BY_NAME, ZOP_STRING_SIZE, ZOP_TYPE_ELEM_CHARSET_FORM})
        t[op] = vqlzdxobjcall;
    return t;
}

constexpr std::array<GroupCall, kLastOpcode + 1> kGroups = makeTable();

} // namespace

int32_t vqlzdx(ClientContext *ctx, CallRequest *request)
{
    const uint32_t op = request->opcode;
    if (op > kLastOpcode || kGroups[op] == nullptr) {
        vqlieri(ctx, 2140, 1, 1, op);
        return 0;
    }
    return kGroups[op](ctx, request);
}
