/*
** The default input callback.  STAND-IN: the file layer and the hidden
** prompt are not built yet; lines are read from the standard input.
*/
#include <cstdio>
#include <cstring>

#include "vqlos.h"

int svqlinp(OsContext *, InputRequest *request)
{
    if (request->mode != 1) {
        request->status = 4;
        return 1;
    }
    if (request->buffer == nullptr || request->size < 2 ||
        std::fgets(request->buffer, static_cast<int>(request->size), stdin) == nullptr) {
        request->status = std::feof(stdin) ? 1 : 3;
        return 1;
    }
    request->length = static_cast<uint32_t>(std::strlen(request->buffer));
    if (request->length == 0 || request->buffer[request->length - 1] != '\n') {
        request->status = 2;
        return 1;
    }
    return 0;
}
