/*
** The AUTOPRINT list: the bind variables a block referenced, printed after it.
*/
#ifndef VQLPRT_H
#define VQLPRT_H

#include <cstdint>

struct BindVariable;

struct AutoprintList {
    BindVariable **entries;
    uint32_t count;
    uint32_t capacity;
};

#endif
