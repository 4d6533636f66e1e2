/*
** Per-instance state of the SQL buffer beyond the fields the context lists directly.
*/
#ifndef VQLBUFST_H
#define VQLBUFST_H

#include <cstdint>

struct SqlBufferState {
    uint32_t reserved;
};

#endif
