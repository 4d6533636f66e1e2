/*
** The COPY engine's record, made with the context and released with it,
** and the frame every engine step works in: tracked work buffers, the CPY
** message facility and the default commit callback.
*/
#ifndef VQLCPYENG_H
#define VQLCPYENG_H

#include <cstdint>

#include "platform/msg/msg.h"

struct ClientContext;
struct CopyRequestRecord;

constexpr uint32_t COPY_FIXED_STATEMENT_SIZE = 510;
constexpr uint32_t COPY_FIXED_TEXT_SIZE = 508;
constexpr uint32_t COPY_MESSAGE_CACHE_SIZE = 256;
/* The short text of a database error that the engine keeps (the runtime's 70
** bytes and a NUL). */
constexpr uint32_t COPY_ERROR_TEXT_SIZE = 71;

struct CopyBufferNode {
    CopyBufferNode *next;
    void *buffer;
    uint32_t size;
};

struct CopyEngineRecord {
    uint32_t descriptorColumns;
    uint32_t descriptorNameLength;
    uint32_t statementTextCapacity;
    uint32_t insertTextCapacity;
    CopyBufferNode *buffers;
    uint32_t messageOpenCount;
    zmsg::MessageHandle *messageArea;   /* the CPY facility while it is open */
    unsigned char messageCache[COPY_MESSAGE_CACHE_SIZE];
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
    /* The short text of the database error the request records: a later
    ** statement of the runtime must not change it under the request. */
    char errorText[COPY_ERROR_TEXT_SIZE];
    /* Of the last line read at command level: 0, or how a COPY command goes
    ** on in the next line as far as its logons go (vqlcpyshw). */
    uint8_t shownLineState;
};

CopyEngineRecord *cpygloini(ClientContext *ctx, void *nlsGlobal);
void cpyglolang(CopyEngineRecord *engine, void *languageHandle, void *globalHandle);
void cpyglofre(CopyEngineRecord *engine);

void *cpysqxalc(CopyEngineRecord *engine, uint32_t size);
int cpysqxfre(CopyEngineRecord *engine, void *block, uint32_t size);
void cpysqxtfr(CopyEngineRecord *engine);

int cpymst(CopyEngineRecord *engine, void *nlsGlobal);
const char *cpymtb(CopyEngineRecord *engine, uint32_t number);
void cpymtm(CopyEngineRecord *engine);

int cpyfbk(CopyRequestRecord *request);

#endif
