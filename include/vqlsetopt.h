/*
** The values of the SET options, as the ClientContext keeps them.  The SET
** option table reaches each value through its offset in this record.
*/
#ifndef VQLSETOPT_H
#define VQLSETOPT_H

#include <cstdint>

struct SetOptionWords {
    uint32_t feedback;
    uint32_t flagger;
    uint32_t lineSize;
    uint32_t space;
    uint32_t termOut;
    uint32_t trimOut;
    uint32_t trimSpool;
    uint32_t tab;
    uint32_t flush;
    uint32_t exitCommit;
};

#endif
