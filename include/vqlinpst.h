/*
** Per-instance state of the input channel.  The readers keep none of their
** own: the file position lives in the file layer, the in-memory cursors in
** the InputFrames, and endOfInput and callerTextEnded in the ClientContext.
** The record keeps its place in the context for what may join it.
*/
#ifndef VQLINPST_H
#define VQLINPST_H

#include <cstdint>

struct InputChannelState {
    uint32_t reserved;
};

#endif
