/*
** Closing an input source.  STAND-IN: the file layer is not built yet and no
** source is opened by the instance, so there is nothing to close.
*/
#include "vqlctx.h"
#include "vqldrvi.h"

void vqlinpclose(ClientContext *, InputFrame *frame)
{
    if (frame != nullptr)
        frame->opened = 0;
}
