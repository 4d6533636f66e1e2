/*
** Per-instance state of the lexical scanner (the WITH-clause scan state) and the compatibility version.
*/
#ifndef VQLLEXST_H
#define VQLLEXST_H

#include <cstdint>

struct LexerState {
    uint32_t reserved;
};

#endif
