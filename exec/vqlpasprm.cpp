/*
** The prompts of a password change: a notice naming the user, then hidden
** reads of the old password (when it is needed), the new one and its
** repetition.  An answer never reaches the output: the input channel reads
** it without echo, and every ending other than a full set of answers
** leaves all three buffers empty.
*/
#include <cstring>

#include "vqlctx.h"
#include "foundation/vqlerr.h"
#include "foundation/vqlinp.h"
#include "foundation/vqlmsgf.h"
#include "exec/vqlpas.h"
#include "driver/vqldrvi.h"

namespace {

void wipe(char *buffer, uint32_t size)
{
    vqlwipe(buffer, size);
}

} // namespace

int svqlpasp(ClientContext *ctx, const char *prompt, char *buffer, uint32_t *length)
{
    uint32_t capacity = *length;
    if (capacity == 0)
        return 0;
    if (prompt == nullptr)
        prompt = "";
    uint32_t got = 0, status = 0;
    int failed = vqlinp(ctx, buffer, capacity, &got, prompt, static_cast<uint32_t>(std::strlen(prompt)),
                        INPUT_MODE_HIDDEN, nullptr, &status);
    if (failed || vqlsasinterrupted(ctx)) {
        wipe(buffer, capacity);
        *length = 0;
        return 0;
    }
    if (got >= capacity)
        got = capacity - 1;
    buffer[got] = '\0';
    /* the line feed that ends the reply is not part of the password */
    while (got > 0 && (buffer[got - 1] == '\n' || buffer[got - 1] == '\r'))
        buffer[--got] = '\0';
    *length = got;
    return 1;
}

int svqlpas(OsContext *os, const char *user, int askOld, char *oldPassword, uint32_t *oldLength,
            char *newPassword, uint32_t *newLength, char *repeated, uint32_t *repeatedLength)
{
    ClientContext *ctx = os != nullptr ? os->context : nullptr;
    if (ctx == nullptr)
        return 0;
    const uint32_t capacities[3] = {*oldLength, *newLength, *repeatedLength};
    vqlerrp(ctx, FACILITY_QU2, MSG_INFO, 647, 1, user != nullptr ? user : "");

    bool answered = true;
    if (askOld)
        answered = svqlpasp(ctx, vqlmsgtext(ctx, FACILITY_QU2, 660), oldPassword, oldLength) && !vqlsasinterrupted(ctx);
    answered = answered && svqlpasp(ctx, vqlmsgtext(ctx, FACILITY_QU2, 661), newPassword, newLength) &&
               !vqlsasinterrupted(ctx) &&
               svqlpasp(ctx, vqlmsgtext(ctx, FACILITY_QU2, 662), repeated, repeatedLength) && !vqlsasinterrupted(ctx);
    if (answered)
        return 1;

    wipe(oldPassword, capacities[0]);
    wipe(newPassword, capacities[1]);
    wipe(repeated, capacities[2]);
    *oldLength = 0;
    *newLength = 0;
    *repeatedLength = 0;
    return 0;
}
