/*
** Per-instance state of the command dispatcher beyond the fields the context lists directly.
*/
#ifndef VQLDISPST_H
#define VQLDISPST_H

#include <cstdint>

struct DispatcherState {
    uint32_t reserved;
};

#endif
