/*
** Closing an input source.  A frame whose file the instance opened itself
** (a script) has that file closed through the file layer; a file the
** instance was handed (the standard input, a file of the embedding program)
** and texts held in memory belong to someone else and are left alone.
*/
#include "platform/file/file.h"
#include "vqlctx.h"
#include "driver/vqldrvi.h"

void vqlinpclose(ClientContext *, InputFrame *frame)
{
    if (frame == nullptr || !frame->opened)
        return;
    if (frame->kind == INPUT_FILE && frame->file != nullptr) {
        zfile::fileClose(static_cast<zfile::File *>(frame->file));
        frame->file = nullptr;
    }
    frame->opened = 0;
}
