/*
** Gateway calls on statements: prepare, execute, fetch and release, the
** binds and defines of both widths, LONG pieces, implicit results and the
** describes of select lists and named objects.
*/
#include "foundation/vqlerr.h"
#include "vqlzdx.h"
#include "vqlzdxgrp.h"

// Runs the statement side of the gateway, from preparing the text through binds, execution,
// defines and fetches to release. Each case reads only the argument block of its own opcode, and
// handles, buffers and lengths stay the caller's, since nothing is copied or remembered here. The
// library's status is returned as it is, so a nonzero result from an execute or fetch is for the
// caller to interpret, and no call is repeated.
int32_t vqlzdxstmcall(ClientContext *ctx, CallRequest *r)
{
    switch (r->opcode) {
    case ZOP_STMT_PREPARE2: {
        const ZopStmtPrepare2 &a = r->args.stmtPrepare2;
        return ZDXStmtPrepare2(a.svc, a.stmt, a.err, a.text, a.length, a.key, a.keyLength, a.language, a.mode);
    }
    case ZOP_STMT_EXECUTE: {
        const ZopStmtExecute &a = r->args.stmtExecute;
        return ZDXStmtExecute(a.svc, a.stmt, a.err, a.iterations, a.rowOffset, a.snapshotIn, a.snapshotOut, a.mode);
    }
    case ZOP_STMT_FETCH2: {
        const ZopStmtFetch2 &a = r->args.stmtFetch2;
        // The cast makes the offset signed, so a backward offset can be carried in an unsigned
        // field: a stored 4294967295 arrives as -1. Values above 2147483647 therefore cannot be
        // used as forward offsets.
        return ZDXStmtFetch2(a.stmt, a.err, a.rows, a.orientation, static_cast<int32_t>(a.offset), a.mode);
    }
    case ZOP_STMT_RELEASE: {
        const ZopStmtRelease &a = r->args.stmtRelease;
        return ZDXStmtRelease(a.stmt, a.err, a.key, a.keyLength, a.mode);
    }
    case ZOP_STMT_GET_NEXT_RESULT: {
        const ZopStmtGetNextResult &a = r->args.stmtGetNextResult;
        return ZDXStmtGetNextResult(a.stmt, a.err, a.result, a.resultType, a.mode);
    }
    case ZOP_RESULT_SET_TO_STMT:
        return ZDXResultSetToStmt(r->args.resultSetToStmt.resultSet, r->args.resultSetToStmt.err);
    case ZOP_STMT_GET_PIECE_INFO: {
        const ZopStmtGetPieceInfo &a = r->args.stmtGetPieceInfo;
        return ZDXStmtGetPieceInfo(a.stmt, a.err, a.handle, a.type, a.direction, a.iteration, a.index, a.piece);
    }
    // Unlike the matching get, this call takes no statement: the piece is tied to the handle and
    // type given in the block. The error handle also moves from second to third place, which
    // matters when one case is modelled on the other.
    case ZOP_STMT_SET_PIECE_INFO: {
        const ZopStmtSetPieceInfo &a = r->args.stmtSetPieceInfo;
        return ZDXStmtSetPieceInfo(a.handle, a.type, a.err, a.buffer, a.length, a.piece, a.indicator, a.returnCode);
    }
    case ZOP_BIND_BY_POS: {
        const ZopBindByPos &a = r->args.bindByPos;
        return ZDXBindByPos(a.stmt, a.bind, a.err, a.position, a.value, a.valueSize, a.type, a.indicator, a.length,
                            a.returnCode, a.maxElements, a.currentElements, a.mode);
    }
    case ZOP_BIND_BY_NAME: {
        const ZopBindByName &a = r->args.bindByName;
        return ZDXBindByName(a.stmt, a.bind, a.err, a.name, a.nameLength, a.value, a.valueSize, a.type, a.indicator,
                             a.length, a.returnCode, a.maxElements, a.currentElements, a.mode);
    }
    // The second form of each bind and define has its own block type and its own args member.
    // Moving a caller from one form to the other means changing the opcode and the member
    // together; changing only the opcode would make this case read a block that was not filled.
    case ZOP_BIND_BY_POS2: {
        const ZopBindByPos2 &a = r->args.bindByPos2;
        return ZDXBindByPos2(a.stmt, a.bind, a.err, a.position, a.value, a.valueSize, a.type, a.indicator, a.length,
                             a.returnCode, a.maxElements, a.currentElements, a.mode);
    }
    case ZOP_BIND_BY_NAME2: {
        const ZopBindByName2 &a = r->args.bindByName2;
        return ZDXBindByName2(a.stmt, a.bind, a.err, a.name, a.nameLength, a.value, a.valueSize, a.type,
                              a.indicator, a.length, a.returnCode, a.maxElements, a.currentElements, a.mode);
    }
    // There is no statement or position here, only a bind handle, so the variable must already
    // have been bound by position or name. ZOP_DEFINE_OBJECT depends on an earlier define in the
    // same way.
    case ZOP_BIND_OBJECT: {
        const ZopBindObject &a = r->args.bindObject;
        return ZDXBindObject(a.bind, a.err, a.type, a.value, a.valueSize, a.indicator, a.indicatorSize);
    }
    // The arrays for names, lengths, duplicates and handles are the caller's and must suit the
    // size it passes, as no bound is checked on the way.
    case ZOP_STMT_GET_BIND_INFO: {
        const ZopStmtGetBindInfo &a = r->args.stmtGetBindInfo;
        return ZDXStmtGetBindInfo(a.stmt, a.err, a.size, a.start, a.found, a.names, a.nameLengths, a.indicatorNames,
                                  a.indicatorNameLengths, a.duplicates, a.handles);
    }
    case ZOP_DEFINE_BY_POS: {
        const ZopDefineByPos &a = r->args.defineByPos;
        return ZDXDefineByPos(a.stmt, a.define, a.err, a.position, a.value, a.valueSize, a.type, a.indicator,
                              a.length, a.returnCode, a.mode);
    }
    case ZOP_DEFINE_BY_POS2: {
        const ZopDefineByPos2 &a = r->args.defineByPos2;
        return ZDXDefineByPos2(a.stmt, a.define, a.err, a.position, a.value, a.valueSize, a.type, a.indicator,
                               a.length, a.returnCode, a.mode);
    }
    case ZOP_DEFINE_OBJECT: {
        const ZopDefineObject &a = r->args.defineObject;
        return ZDXDefineObject(a.define, a.err, a.type, a.value, a.valueSize, a.indicator, a.indicatorSize);
    }
    case ZOP_DESCRIBE_ANY: {
        const ZopDescribeAny &a = r->args.describeAny;
        return ZDXDescribeAny(a.svc, a.err, a.object, a.objectLength, a.objectKind, a.infoLevel, a.objectType,
                              a.describe);
    }
    // The handle comes with its type, and the two must agree, because the gateway passes both on
    // without comparing them.
    case ZOP_PARAM_GET: {
        const ZopParamGet &a = r->args.paramGet;
        return ZDXParamGet(a.handle, a.type, a.err, a.parameter, a.position);
    }
    // The same error number as in vqlzdx, with the opcode as its argument. The 0 that follows does
    // not mean that a statement call was made.
    default:
        vqlieri(ctx, 2140, 1, 1, r->opcode);
        return 0;
    }
}
