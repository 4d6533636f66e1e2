/*
** The COPY engine's record, made with the context and released with it.
*/
#ifndef VQLCPYENG_H
#define VQLCPYENG_H

#include <cstdint>

struct ClientContext;
struct CopyBufferNode;

constexpr uint32_t COPY_FIXED_STATEMENT_SIZE = 510;

struct CopyEngineRecord {
    uint32_t descriptorColumns;
    uint32_t descriptorNameLength;
    uint32_t statementTextCapacity;
    uint32_t insertTextCapacity;
    CopyBufferNode *buffers;
    uint32_t messageOpenCount;
    void *messageArea;
    void *messageCache;
    const char *sourceConnectIdentifier;
    const char *sourceUserPassword;
    const char *destinationConnectIdentifier;
    const char *destinationUserPassword;
    char *statementText;
    char *insertText;
    char *fixedStatement;       /* u16 length, then up to 508 bytes of text */
    ClientContext *owner;
    void *languageHandle;
    void *globalHandle;
    uint32_t numberToFloat;
};

CopyEngineRecord *cpygloini(ClientContext *ctx, void *nlsGlobal);
void cpyglofre(CopyEngineRecord *record);

#endif
