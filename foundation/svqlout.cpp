/*
** The default output callback.  STAND-IN: the file layer is not built yet;
** every text goes to the standard output.
*/
#include <cstdio>

#include "vqlos.h"

int svqlout(OsContext *, OutputRequest *request)
{
    if (request->length == 0)
        return 0;
    if (std::fwrite(request->text, 1, request->length, stdout) != request->length) {
        request->status = 2;
        return 1;
    }
    return 0;
}
