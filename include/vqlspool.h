/*
** The SPOOL state: whether output is being copied to a spool file, and the file.
*/
#ifndef VQLSPOOL_H
#define VQLSPOOL_H

#include <cstdint>

struct SpoolState {
    uint32_t spooling;
    void *file;
};

#endif
