/*
** Per-instance state of the input channel.
*/
#ifndef VQLINPST_H
#define VQLINPST_H

#include <cstdint>

struct InputChannelState {
    uint32_t reserved;
};

#endif
